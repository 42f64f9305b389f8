// An outline branch written as a draft in one of five forms, through the output writer that the
// notes output dialog prepared (its CODETYPE the form, its DETAIL the note details, its SOURCE
// the target):
//   "1" skeletal         each item's title, indented four blanks per depth (note nodes too)
//   "2" full notes       branch titles indented, each note's details and text at its depth
//   "3" numbered         as 2, each item led by its label (output/outline_numbering.h)
//   "4" draft            branch titles without indent, each note's text followed by an empty line
//   "5" draft with an automatic introduction below the form title, then as "4"
// The trailer "*** <name>: <count> Items printed ***" follows when the count is above 0 (after an
// empty line, but in the numbered form). The count is the writer's COUNT: one per note text
// written, plus one per line forms 1 to 3 write themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/tree_node.h"

class PARAMSPRINT;

namespace data {

class DS_NOTES;

// The draft's kind: the section's title without its last letter, each word capitalised
// ("Papers" -> "Paper"); the notes output dialog shows it too.
std::string draftKind(const std::string& sectionTitle);

// "(Auto) Introduction to " + title + CR LF, then " " + each child's title; a note node's
// introduction has no children part.
std::string draftIntroduction(const TreeNode& item, const std::vector<std::string>& childTitles);

// Writes the branch (branch.nodes[0] and its descendants, depth first, as READBRANCH or the tree
// view gives them) with the notes found by code in notes. numbering: 2 outline labels, any other
// value legal numbers (the numbered form only). The writer is the notes server's PRINTPARAMS for
// the run and is gone when this returns, whatever happened. Answers whether the output reached
// its target; false when the writer could not open it (nothing written).
bool printOutlineDraft(DS_NOTES& notes, std::unique_ptr<PARAMSPRINT> writer, const TreeBranch& branch,
                       const std::string& kind, uint16_t numbering);

}  // namespace data
