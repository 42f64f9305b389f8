// What a drop in the outliner does, decided from plain values before anything is written: a
// note from the notes panel becomes a note node under a branch; a tree item dropped onto another
// is archived, reinstated, copied into or out of the fragments, moved, or the user is asked
// whether to move or copy it, by the first of these rules that holds:
//   1. target in Archives: the source's whole outline is archived (asked first) unless the
//      source is in Archives or Fragments;
//   2. source in Archives: its whole outline is reinstated into the target's section (asked
//      first) unless the target is in Fragments;
//   3. target in Fragments: a copy of the source goes directly under the Fragments section,
//      unless the source is in Fragments or Archives;
//   4. source in Fragments: a copy goes under the target, unless the target is a section;
//   5. source and target in one outline: the source is moved under the target;
//   6. any other case: the user chooses move or copy.
// A rule whose condition holds decides even when it does nothing. The root and the sections
// are never dragged; nothing is dropped onto the root; a note node as target stands for its
// parent branch.
#pragma once

#include <string>
#include <vector>

#include "data/tree_node.h"

namespace data {

// One end of a drag, as the items above it place it.
struct OutlineDropEnd {
  bool root = false;        // the library root
  bool section = false;     // a section item
  bool note = false;        // a note node of the tree
  bool listNote = false;    // a note from the notes panel (a source only)
  std::string sectionName;  // CHILD of the section holding the item (a section: itself)
  std::string sectionTitle;
  std::string outlineName;   // CHILD of the outline (first-level branch) holding the item or
  std::string outlineTitle;  // being it; empty for a section
};

// The drop end of a tree item from the nodes on its path: the section first, then each node
// down to the item itself; an empty path is the root.
OutlineDropEnd outlineDropEnd(const std::vector<TreeNode>& path);
// The drop end of a note from the notes panel.
OutlineDropEnd panelNoteDropEnd();

enum class OutlineDropAction {
  None,             // nothing happens, nothing is said
  AddNote,          // the panel's note becomes a note node under the target
  Archive,          // ITEMADOPT (source section, source outline, Archives); the tree is read anew
  Reinstate,        // ITEMADOPT (source section, source outline, target section); read anew
  CopyToFragments,  // copyBranch (source branch, Fragments section, no level)
  CopyInto,         // copyBranch to copyPlace (target): under the target, one level deeper
  Move,             // ITEMADOPT (source's parent, source, target): the branch moves under it
  AskMoveOrCopy     // the move-or-copy question: Move or CopyInto by the answer
};

// What is selected once the action took place.
enum class OutlineDropSelect { Target, Source, Root };

struct OutlineDrop {
  OutlineDropAction action = OutlineDropAction::None;
  // The confirmation asked before Archive and Reinstate; empty for the other actions.
  std::string question;
  // The target is a note node: the action works on its parent branch instead.
  bool onTargetParent = false;
  OutlineDropSelect select = OutlineDropSelect::Target;
  // Select it expanded (after Archive and Reinstate, which read the tree anew).
  bool expand = false;
};

OutlineDrop decideDrop(const OutlineDropEnd& source, const OutlineDropEnd& target);

}  // namespace data
