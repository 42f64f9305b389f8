// The tree tables (Outlines.dbf and QLists.dbf share one layout) and their nodes as plain values.
//
//   PARENT C 7   the CHILD of the parent node; "!!!ROOT" for a top-level node
//   CHILD  C 7   the node's name: a level character ("0" top level, "1" to "9" deeper levels,
//                "X" a note node) followed by a six-character code
//   CARGO  C 10  extra key text; a note node's is "N" + the note's code. A node with cargo is
//                a leaf: no record names it as PARENT
//   ISELECT, IOVERLAY N 2   stored image and overlay image numbers
//   ISTATE N 2   state image: 1 alert, 2 warning
//   STYLE  N 2   bits: 1 disabled, 2 bold, 4 expanded
//   TITLE  C 80  the node's label
//
// The root of a tree ("!!!ROOT") is never stored. Siblings show in CHILD order (the order
// "Parent" is PARENT + CHILD), so a code handed out later sorts after its siblings. A new
// node's code comes from the record-code counter named after its level character; the two
// tables share the counters, so a code is never handed out twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace data {

class KELSERVER;

namespace tree {

inline constexpr const char* ROOT_PARENT = "!!!ROOT";
inline constexpr char LEVEL_TOP = '0';
inline constexpr char LEVEL_NOTE = 'X';
// CHILD and PARENT are this wide; TITLE is TITLE_WIDTH.
inline constexpr std::size_t CODE_WIDTH = 7;
inline constexpr std::size_t TITLE_WIDTH = 80;

inline constexpr int STYLE_DISABLED = 1;
inline constexpr int STYLE_BOLD = 2;
inline constexpr int STYLE_EXPANDED = 4;

inline constexpr int STATE_ALERT = 1;
inline constexpr int STATE_WARNING = 2;

// Said when a node cannot be made because no code could be had (the counter of its level is
// locked, damaged or full): nothing of it was written. A new node says it in the status bar, a
// copy of a branch in a box.
inline constexpr const char* NO_CODE_MESSAGE = "No new Record Code could be had: the item was NOT created.";

// Whether the character names a node level: "0" to "9" or "X".
bool isLevel(char level);
// Whether the text can be a CHILD: a level character and six more characters, none a blank.
// A node named after a failed counter ("1ERROR", or a cargo alone) is never written.
bool isChild(const std::string& child);
// Whether CHILD names a note node (level character "X").
bool isNoteNode(const std::string& child);
// The CARGO of the note node of a note code: "N" + the code.
std::string noteCargo(const std::string& noteCode);
// The note code a note node's CARGO names; "" when the cargo names no note.
std::string noteCodeOfCargo(const std::string& cargo);
// A new CHILD for a node of the level: the level character followed by the next code of that
// level's counter, never a CHILD the tree table (when given) holds already, and sorting after
// every CHILD of that level the table holds (the seeded ones of letters too), so the node shown
// last among its siblings is read back there. "" when the level
// is not one or the counter could not give a code: the caller then creates nothing and says
// NO_CODE_MESSAGE.
std::string newChild(char level, KELSERVER* tree = nullptr);
// New CHILD codes for many nodes at once, one per character of levels, in that order: every
// counter's block is reserved in one locked step that is on disk before the codes are used,
// never taking a CHILD the tree table (when given) holds already nor one sorting before it.
// Empty when any level is not one or the codes could not be had (nothing was reserved then).
std::vector<std::string> newChildren(const std::string& levels, KELSERVER* tree = nullptr);

}  // namespace tree

// One record of a tree table (a tree item) as plain values.
struct TreeNode {
  std::string parent;    // PARENT as stored (7 characters)
  std::string child;     // CHILD as stored (7 characters)
  std::string cargo;     // CARGO without trailing blanks
  uint16_t image = 0;    // ISELECT: the stored image number; the owner window maps it
  uint16_t overlay = 0;  // IOVERLAY
  uint16_t state = 0;    // ISTATE: 0 none, 1 alert, 2 warning
  // STYLE bits as the item has them: a disabled node is read collapsed, so bit 4 is never
  // set together with bit 1 in a node that was read.
  uint16_t style = 0;
  std::string title;   // TITLE without leading and trailing blanks
  uint32_t recno = 0;  // the record read, 0 for a node that was not read from the table

  // The item's name: CHILD + cargo (up to 17 characters). Children name it as their PARENT.
  std::string name() const { return child + cargo; }
  // The level character (first of CHILD); '\0' for an empty CHILD.
  char level() const { return child.empty() ? '\0' : child[0]; }
  // The counter value: characters 2 to 7 of CHILD.
  std::string code() const { return child.size() > 1 ? child.substr(1) : std::string(); }
  // The cargo without its first character: an outliner note node's note code.
  std::string cargoCode() const { return cargo.size() > 1 ? cargo.substr(1) : std::string(); }
  bool isNote() const { return level() == tree::LEVEL_NOTE; }
  bool bold() const { return (style & tree::STYLE_BOLD) != 0; }
  bool disabled() const { return (style & tree::STYLE_DISABLED) != 0; }
  bool expanded() const { return (style & tree::STYLE_EXPANDED) != 0; }
  void setStyle(int bit, bool set) { style = static_cast<uint16_t>(set ? (style | bit) : (style & ~bit)); }
};

// A part of a tree, depth first: each node before its children, children in sibling order.
// parent[i] is the index of node i's parent in nodes, or -1 for a node whose parent is not in
// the list (the children of the branch that was read, or the branch itself). focus is the
// index of the node the read was asked to select, -1 when none.
struct TreeBranch {
  std::vector<TreeNode> nodes;
  std::vector<int32_t> parent;
  int32_t focus = -1;

  std::size_t size() const { return nodes.size(); }
  bool empty() const { return nodes.empty(); }
  void add(TreeNode node, int32_t parentIndex) {
    nodes.push_back(std::move(node));
    parent.push_back(parentIndex);
  }
  // The depth of every node: 0 for a node without parent in the list, its parent's + 1 else.
  std::vector<uint16_t> depths() const;
  // The indices of node i's children, in sibling order (i = -1: the nodes without parent).
  std::vector<std::size_t> children(int32_t i) const;
};

}  // namespace data
