/*
 * Builds the item list of a new outline, from a fixed standard list or a template text file, turns
 * such a list into tree nodes, and writes an outline back out as text. standardOutline and
 * readOutlineTemplate both yield lists in which a parent stands before its children and is named
 * by index; createOutlineItems hands such a list to the tree server as one branch. Export goes the
 * other way through templateItemLines. Reader and writer each spell out the line layout
 * themselves, so a change to one needs the same change in the other.
 */
#include "data/outline_templates.h"

#include <algorithm>
#include <utility>

#include "core/app_interface.h"
#include "core/kelfilespec.h"
#include "core/string_functions.h"
#include "output/paramsprint.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/text_basics.h"
#include "data/treeviewserver.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

// Counted from 0: the "File ID: " that exportOutlineTemplate writes fills positions 0 to 8.
constexpr std::size_t kIdAt = 9;  // characters 10 to 28 of line 2
constexpr std::size_t kIdLength = 19;

bool isItemLine(const std::string& line) { return line.compare(0, 3, "XPT") == 0; }

// The level of an item line: its two digits 01 to 09; 0 for anything else.
int levelOf(const std::string& line) {
  // The length test comes first, so a short line such as "XPT1" yields 0 instead of being indexed
  // past its end.
  if (line.size() < 5 || line[3] < '0' || line[3] > '9' || line[4] < '0' || line[4] > '9') return 0;
  const int level = (line[3] - '0') * 10 + (line[4] - '0');
  return level <= 9 ? level : 0;
}

}  // namespace

std::vector<OutlineItem> standardOutline(const std::string& sectionTitle) {
  const std::string section = runtime::Cp1252::upper(sectionTitle);
  const std::string unit = section == "BOOKS" ? "Chapter" : "Section";
  // Drops the last letter, whatever it is: "Books" gives "<NEW BOOK: Rename, Add, Delete
  // Chapters>".
  const std::string singular = section.empty() ? section : section.substr(0, section.size() - 1);
  const std::string theme = "<" + unit + " Theme>";
  const std::string topic = "<Add Topic>";
  const std::string subject = "<Add Subject and/or more outline>";
  const std::string notes = "<" + unit + " Notes>";
  // The last column is a position in this same list: 2 is the first theme, 5 the first topic, 7
  // the first subject. Inserting or moving a row means renumbering the parents.
  return {{'1', "<NEW " + singular + ": Rename, Add, Delete " + unit + "s>", -1},
          {'2', "Introduction", 0},
          {'2', theme, 0},
          {'2', theme, 0},
          {'2', "Conclusion", 0},
          {'3', topic, 2},
          {'3', topic, 2},
          {'4', subject, 5},
          {'4', subject, 5},
          {'5', notes, 7},
          {'5', notes, 7}};
}

std::string OutlineTemplate::errorText(const std::string& path) {
  return path + " Is Invalid, not Found or Corrupted, Outline Template cannot be imported.";
}

OutlineTemplate readOutlineTemplate(const std::string& path, const std::string& fileId) {
  OutlineTemplate result;
  if (path.empty()) return result;
  KELFILESPEC file(path);
  if (!file.FIND()) return result;
  file.OPENATTRIBUTES = 0x40;  // read only
  file.OPENMODE = KELFILESPEC::MODE_APPEND;
  if (!file.OPEN()) return result;  // the file object has said why
  std::vector<std::string> lines;
  for (file.GOTOP(); !file.ISEOF();) lines.push_back(file.READLINE());
  file.CLOSE();

  // The length is tested before compare, which throws when its start lies beyond the end of the
  // string.
  if (lines.size() < 2 || lines[1].size() < kIdAt + kIdLength || lines[1].compare(kIdAt, kIdLength, fileId) != 0 ||
      fileId.size() != kIdLength) {
    result.status = OutlineTemplate::Status::Invalid;
    return result;
  }
  // Levels first, over every item line of the file: a file the exporter cannot have written
  // makes nothing at all.
  bool first = true;
  // Lines that are no items are passed over here, so a bad level after a stray line still refuses
  // the file, although the second pass would have stopped before reaching it.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (!isItemLine(lines[i])) continue;
    const int level = levelOf(lines[i]);
    if (level == 0 || (first && level != 1)) {
      result.status = OutlineTemplate::Status::Refused;
      return result;
    }
    first = false;
  }

  // The level table: {level, item} in the order the levels were first met, one per level.
  std::vector<std::pair<int, int32_t>> table;
  int previous = 0;
  int32_t kept = -1;
  result.status = OutlineTemplate::Status::Valid;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (text::trim(line).empty()) continue;
    if (!isItemLine(line)) {
      result.status = OutlineTemplate::Status::Invalid;
      break;
    }
    const int level = levelOf(line);
    const auto index = static_cast<int32_t>(result.items.size());
    int32_t parent = -1;
    if (level == 1) {
      table.assign(1, {1, index});
    } else {
      // The parent is kept, not looked up again, for a run of one level. With levels 01, 03, 02,
      // 03, 03 the first 03 after the 02 finds item 2 and then erases level 2 from the table; a
      // new search for the last 03 would wrongly give item 0.
      if (level != previous) {
        kept = -1;
        for (int below = level - 1; below >= 1 && kept < 0; --below) {
          auto found = std::find_if(table.begin(), table.end(), [&](const auto& p) { return p.first == below; });
          if (found != table.end()) kept = found->second;
        }
      }
      auto at = std::find_if(table.begin(), table.end(), [&](const auto& p) { return p.first == level; });
      if (at != table.end()) {
        at->second = index;
        // Entries behind this level belong to the branch just left. After 01, 02, 03 a further 02
        // becomes item 3 and drops the 03, so a following 04 hangs under item 3, not item 2.
        table.erase(at + 1, table.end());
      } else {
        table.push_back({level, index});
      }
      parent = kept;
    }
    previous = level;
    result.items.push_back({static_cast<char>('0' + level), line.size() > 6 ? line.substr(6) : std::string(), parent});
  }
  return result;
}

OutlineCreation createOutlineItems(TREEVIEWSERVER& server, const std::vector<OutlineItem>& items,
                                   const std::string& sectionName, uint16_t image) {
  OutlineCreation made;
  if (items.empty()) {
    made.ok = true;
    return made;
  }
  TreeBranch fresh;
  for (const OutlineItem& item : items) {
    TreeNode node;
    node.child = std::string(1, item.level);
    node.title = item.title;
    node.image = image;
    fresh.add(std::move(node), item.parent);
  }
  TreeAppend written = server.APPENDBRANCH(std::move(fresh), sectionName);
  made.ok = written.ok;
  made.noCodes = written.noCodes;
  made.nodes = std::move(written.nodes);
  // Searched in the returned nodes, whose order need not be that of items; with several outlines
  // the last one wins.
  for (std::size_t i = 0; i < made.nodes.size(); ++i)
    if (made.nodes.nodes[i].level() == '1') made.outline = static_cast<int32_t>(i);
  return made;
}

std::vector<std::string> templateItemLines(const TreeBranch& outline) {
  std::vector<std::string> lines;
  const std::vector<uint16_t> depth = outline.depths();
  for (std::size_t i = 0; i < outline.size(); ++i) {
    if (outline.nodes[i].isNote()) continue;
    // The cap keeps the number to one digit, as the fixed "XPT0" requires. Depth 0 gives 01;
    // depths 8 and 9 both give 09, so a tenth-level item reads back beside its parent.
    const int level = std::min<int>(depth[i] + 1, 9);
    lines.push_back("XPT0" + std::to_string(level) + " " + outline.nodes[i].title);
  }
  return lines;
}

std::string templateFileName(const std::string& outlineTitle) {
  std::string proper = outlineTitle;
  bool wordStart = true;
  for (char& c : proper) {
    // Capitalising precedes the removal below because blanks mark the word starts: "my book: part
    // ONE" becomes "OTF_MyBookPartOne.txt".
    c = wordStart ? static_cast<char>(runtime::Cp1252::upper(static_cast<unsigned char>(c))) : text::lower(c);
    wordStart = c == ' ';
  }
  return "OTF_" + STRREMOVE(proper, "\"'<>,:/\\|$+- ") + ".txt";
}

bool exportOutlineTemplate(const std::string& path, const TreeBranch& outline, const std::string& fileId) {
  std::unique_ptr<PARAMSPRINT> writer = newOutputWriter();
  writer->SOURCE(path);
  writer->FILESHOW = false;
  writer->HEADER = "*** " + dataApp().SYSIDNAMETITLE() + " ExportFile Template ***";
  writer->HEADERSUB = "File ID: " + fileId + " (Do NOT Remove!)\r\n";
  if (!writer->FILEOPEN(KELFILESPEC::MODE_OVERWRITE)) return false;
  for (const std::string& line : templateItemLines(outline)) writer->WRITE(line);
  // Closing can fail too, so success is reported only after it.
  if (!writer->FILECLOSE()) return false;
  core::runningApp().MSG24("Template \"" + path + "\" write SUCCESS.");
  return true;
}

}  // namespace data
