// A branch of a tree printed as a list (the quick lists' print): the writer's header is the
// root's title and the moment, each item one line indented four blanks per level below the
// printed one, and, when anything was written, an empty line and "*** <name>: <count> Items
// printed ***". Only the list form (code type "1") writes items; the outliner prints its own
// forms (data/outline_draft.h).
#pragma once

#include <memory>
#include <string>

#include "data/tree_node.h"

class PARAMSPRINT;

namespace data {

// Prints the branch (branch.nodes[0] and its descendants, depth first) through the writer (its
// SOURCE the target, its CODETYPE the form), asking first when a file target exists. Answers
// whether the output reached its target.
bool printTreeBranch(std::unique_ptr<PARAMSPRINT> writer, const TreeBranch& branch, const std::string& rootTitle);

}  // namespace data
