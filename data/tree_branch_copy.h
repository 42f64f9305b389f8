// A copy of a branch of a tree table with new codes: the branch (a node and its descendants, as
// TREEVIEWSERVER::READBRANCH or the tree view gives them) is written again under another parent,
// each node with a new code from the counter of its new level, its title, images, state,
// overlay and style kept. Note nodes (the exception level) keep their level and cargo; every
// other node gets an empty cargo and its level shifted by the difference between the target
// level and the branch's own level, within "0" and the deepest level.
//
// All codes are reserved in one locked step before anything is written (tree::newChildren), and
// the copy is appended in one batch, so a copy of a thousand nodes costs one counter commit and
// one table commit. The caller adds items for the nodes the result holds, after the write:
// nothing is shown that has no record.
#pragma once

#include <string>

#include "data/tree_levels.h"
#include "data/tree_node.h"
#include "data/treeviewserver.h"  // last: the table header withdraws the C library's EOF macro

namespace data {

// The copies written (the first node's parent is the target parent), whether all were, and
// whether no codes could be had (nothing written).
using TreeCopy = TreeAppend;

// Where a copy dropped onto target goes: under it, one level deeper; beside it (under its
// parent, at the target's own level) when the target is at the deepest level or a note node.
struct TreeCopyPlace {
  std::string parent;  // the CHILD of the node the copy goes under
  char level = '\0';   // the copy's level character
};
TreeCopyPlace copyPlace(const TreeNode& target, const TreeNode& targetParent, const TreeLevels& levels);

// Copies the branch (source.nodes[0] and its descendants) under targetParent. targetLevel is
// the copy's level character; '\0' keeps every level as it is.
TreeCopy copyBranch(TREEVIEWSERVER& server, const TreeBranch& source, const std::string& targetParent, char targetLevel,
                    const TreeLevels& levels);

}  // namespace data
