// Outline templates: a new outline starts from the standard outline of its section or from an
// outline template file, and any outline can be written out as such a file.
//
// Template file (CR LF lines, named "OTF_" + the outline's title + ".txt" by default):
//   *** <name and title> ExportFile Template ***
//   File ID: <the application's file ID> (Do NOT Remove!)
//   (empty)
//   XPT01 <the outline's title>
//   XPT02 <a branch> ...          "XPT", the item's depth as two digits, a blank, the title
// Note nodes are never written. The depth is written (the outline 01, each child one more, at
// most 09), never the stored level character, which a move leaves as it was: a rearranged
// outline reads back in the shape it shows.
//
// Reading: line 2 must carry the file ID in characters 10 to 28; blank lines are skipped; the
// first line that does not begin with "XPT" ends the reading and makes the file invalid, the
// items before it stay. A file whose first item line is not level 01, or that holds a level 00
// or above 09 (or a level that is no two digits), is refused whole before anything is made.
// An item hangs under the item of the nearest shallower level entered last; lines of the same
// level one after another share the parent found for the first of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/tree_node.h"

namespace data {

class TREEVIEWSERVER;

// One item of an outline to make: level character ("1" to "9"), title, and the index of its
// parent item in the list (-1: the section).
struct OutlineItem {
  char level = '1';
  std::string title;
  int32_t parent = -1;
};

// The standard outline of a section (Papers, Reports: "Section"s; Books: "Chapter"s): an
// outline, four branches, two topics under the first theme, two subjects under the first
// topic and two notes branches under the first subject, in the order their codes are drawn.
std::vector<OutlineItem> standardOutline(const std::string& sectionTitle);

struct OutlineTemplate {
  enum class Status {
    Missing,  // no path, no such file, or it could not be read (the file said why): no box
    Valid,    // read to its end
    Invalid,  // wrong file ID, or a line that is no item line: the items before it are kept
    Refused   // a level outside 01 to 09, or a first item that is not 01: nothing is made
  };
  Status status = Status::Missing;
  std::vector<OutlineItem> items;

  // The error box of an Invalid or Refused file (TEMPLATE_ERROR_CAPTION).
  static std::string errorText(const std::string& path);
};
inline constexpr const char* TEMPLATE_ERROR_CAPTION = "TEMPLATE IMPORT ERROR";

// Reads a template file; fileId is the application's file ID (19 characters).
OutlineTemplate readOutlineTemplate(const std::string& path, const std::string& fileId);

struct OutlineCreation {
  // The nodes made, depth first as listed, parents indexed in it; the items with parent -1
  // stand under the section. Empty when nothing was made.
  TreeBranch nodes;
  // The index in nodes of the last outline (level "1" item) made, -1 when none: it is selected.
  int32_t outline = -1;
  bool ok = false;       // every item was made
  bool noCodes = false;  // no codes could be had: nothing was made (say tree::NO_CODE_MESSAGE)
};

// Makes the items under the section (its CHILD) with new codes of their levels, all reserved at
// once, each with the image, not bold, appended in one batch.
OutlineCreation createOutlineItems(TREEVIEWSERVER& server, const std::vector<OutlineItem>& items,
                                   const std::string& sectionName, uint16_t image);

// The item lines of an outline (outline.nodes[0] and its descendants, as READBRANCH gives them).
std::vector<std::string> templateItemLines(const TreeBranch& outline);
// The file name proposed for an outline: "OTF_" + the title with each word capitalised and the
// characters " ' < > , : / \ | $ + - and blanks removed, + ".txt".
std::string templateFileName(const std::string& outlineTitle);
// Writes the outline as a template file through the output writer (overwriting it, no offer to
// open it) and says "Template "<path>" write SUCCESS." in the status bar. False when the file
// could not be written (the writer has said why).
bool exportOutlineTemplate(const std::string& path, const TreeBranch& outline, const std::string& fileId);

}  // namespace data
