// TREEVIEWSERVER: the server of a tree table (data/tree_node.h), through which a tree view
// reads the whole tree once and writes every change at once. DS_OUTLINES and DS_QUICKLIST
// derive from it; it works in the order "Parent".
//
// Nodes travel as plain values (TreeNode); the tree view maps stored image numbers to its
// images itself and hands nodes back with stored numbers. Reading a tree:
//   server.INITITEMFOCUS = focus;                 // PARENT + CHILD of the item to select
//   data::TreeBranch all = server.READTREE(data::tree::ROOT_PARENT);
//   // all.nodes depth first, all.parent[i] the index of node i's parent (-1: under the root),
//   // all.focus the index of the focus node or -1
// or, item by item, through the owner interface: server.TREEOWNER = this;
// server.ITEMREADRECURSIVE(code).
//
// Every write locks what it writes and commits before it answers; a failure answers false
// and writes nothing of that node. The server shows no messages of its own, except the error
// box of a failed append (KELSERVER::APPENDFROMDELETED) and of a failed delete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/kelserver.h"
#include "data/tree_node.h"
#include "data/tree_read.h"

namespace data {

// What the server needs of the tree view that reads through ITEMREADRECURSIVE.
class TreeViewOwner {
 public:
  virtual ~TreeViewOwner() = default;
  // Appends an item for the node as the last child of the item named parentName.
  virtual void ADDITEM(const std::string& parentName, const TreeNode& node) = 0;
  // Makes the item of the node (added just before) visible and selects it: the node that
  // INITITEMFOCUS names.
  virtual void BRANCH_FOCUS(const TreeNode& node) = 0;
};

// A top-level node written into an empty table: its six-character name, title and image.
struct TreeDefault {
  std::string name;
  std::string title;
  uint16_t image = 0;
};

// What APPENDBRANCH wrote.
struct TreeAppend {
  // The nodes written, depth first as given, with their new codes and parents; after a failed
  // write, the ones written before it (parents come before their children).
  TreeBranch nodes;
  bool ok = false;       // every node was written
  bool noCodes = false;  // no codes could be had: nothing was written (say tree::NO_CODE_MESSAGE)
};

class TREEVIEWSERVER : public KELSERVER {
 public:
  // The activity the server's locks name ("updating Outline").
  static constexpr int32_t ACTIVITY = 6;

  // Opens the table as KELSERVER does (file, sharing, read-only, driver, the server's label)
  // and makes "Parent" its order.
  TREEVIEWSERVER(const std::string& file, std::optional<bool> shared, bool readOnly, const std::string& driver,
                 const std::string& name);
  ~TREEVIEWSERVER() override;

  // The tree view that ITEMREADRECURSIVE fills; not owned.
  TreeViewOwner* TREEOWNER = nullptr;
  // PARENT + CHILD (14 characters) of the node a read selects.
  std::string INITITEMFOCUS;

  // ---- reading ----
  // Whether a live record parent + child exists (both non-empty); it becomes the current one.
  bool ITEMEXISTS(const std::string& parent, const std::string& child);
  // The current record as a node.
  TreeNode ITEMREAD();
  // Every descendant of the node named code, depth first, siblings in CHILD order, parents
  // indexed in the branch (-1 for the code's own children), the INITITEMFOCUS node as focus.
  // The root's code reads the whole table in one pass; another code reads its branch with one
  // seek per node that may have children. A node with cargo is a leaf. A record whose CHILD
  // was read already (a damaged table whose record is its own ancestor, or a code twice) is
  // skipped and logged, so every read ends. Records no path from the code reaches are not read.
  TreeBranch READTREE(const std::string& code);
  // READTREE kept compact: the nodes are made one by one when asked for, so that a tree view
  // makes items only for the branches it shows.
  TreeRead READTREEKEPT(const std::string& code);
  // The node parent + child followed by its descendants as READTREE reads them; empty when the
  // node does not exist.
  TreeBranch READBRANCH(const std::string& parent, const std::string& child);
  // READTREE (code), handed to TREEOWNER item by item (ADDITEM under code for the code's own
  // children), BRANCH_FOCUS right after the focus node's ADDITEM; ends at the top of the table.
  void ITEMREADRECURSIVE(const std::string& code);

  // ---- writing ----
  // A CHILD that is not a level character and six more characters (tree::isChild) is refused
  // by every write: a node without a code is never written.
  //
  // Writes a node from plain values: the record parent + childCargo's first 7 characters is
  // rewritten, or a deleted one reused or one appended with that key; CARGO := childCargo from
  // its 8th character, TITLE := title (cut to the field), ISELECT := image when image > 0,
  // STYLE's bold bit := bold.
  bool ITEMWRITETEXT(const std::string& parent, const std::string& childCargo, const std::string& title, uint16_t image,
                     bool bold);
  // The same with every attribute from the node: CARGO, TITLE (leading blanks removed),
  // ISELECT (the node's stored image number), ISTATE, IOVERLAY and STYLE.
  bool ITEMWRITETVI(const std::string& parent, const std::string& childCargo, const TreeNode& node);
  // TITLE := title of the existing record; false when there is none.
  bool ITEMRENAME(const std::string& parent, const std::string& child, const std::string& title);
  // Deletes the existing record (it stays in the file for reuse); false when there is none or
  // the delete failed.
  bool ITEMDELETE(const std::string& parent, const std::string& child);
  // Deletes the records of a branch as READBRANCH gives it, each node after its parent, under
  // one table lock with one commit. A node whose record is missing or cannot be deleted keeps
  // its branch, as deleting it item by item would. Answers the indices of the nodes deleted, in
  // order; none when the table lock was refused.
  std::vector<std::size_t> BRANCHDELETE(const TreeBranch& branch);
  // Re-parents one record under its record lock: its descendants keep their PARENT and so move
  // with it; its own CHILD stays. False when it does not exist or the lock is refused.
  bool ITEMADOPT(const std::string& parent, const std::string& child, const std::string& newParent);
  // Whether SWITCH may exchange two nodes: different siblings (one parent) of one level
  // character. Codes are exchanged whole, so nodes of two level characters would exchange
  // their kinds (a branch would become a note node); the tree view plays "CLICK" instead.
  static bool SWITCHABLE(const TreeNode& item, const TreeNode& sibling);
  // Exchanges the codes of two switchable siblings under the table lock, each keeping its own
  // children: the two swap places among their siblings. False, with nothing written, when they
  // are not switchable, the lock is refused or either record is missing.
  bool SWITCH(const TreeNode& item, const TreeNode& sibling);
  // Sets or clears one STYLE bit of the node's record from the node (bold 2, disabled 1,
  // expanded 4); ISTATE := the node's state. False when the record is missing or locked.
  bool UPDATEBOLD(const TreeNode& node);
  bool UPDATEDISABLED(const TreeNode& node);
  bool UPDATEEXPANDED(const TreeNode& node);
  bool UPDATESTATE(const TreeNode& node);
  // Sets or clears one STYLE bit of the current record, under its lock; whether it was written.
  bool STYLEUPDATE(bool set, int bit);
  // When the table holds no live record, writes each default as a bold top-level node
  // (PARENT "!!!ROOT", CHILD top + name) and answers whether all were written; a table that
  // holds any record gets nothing (false).
  bool SEEDDEFAULTS(const std::vector<TreeDefault>& defaults, char top);
  // Appends a new branch with new codes: each node's CHILD gives only its level character (the
  // first); all codes are reserved at once (tree::newChildren), each node goes under the node
  // its parent index names, or under topParent, and the records, the record count and the index
  // are written once, in one batch, and committed.
  TreeAppend APPENDBRANCH(TreeBranch branch, const std::string& topParent);

  // The index key of a node: PARENT + CHILD, each 7 characters.
  static std::string key(const std::string& parent, const std::string& child);

 private:
  // Finds or makes the record of parent + childCargo, locked, fills it and commits.
  template <typename Fill>
  bool writeNode(const std::string& parent, const std::string& childCargo, Fill fill);
  // Runs change on the existing record of the node under its lock, then commits.
  template <typename Change>
  bool changeNode(const std::string& parent, const std::string& child, Change change);
  // The live records whose PARENT is code, in CHILD order, by one seek.
  std::vector<TreeNode> childrenBySeek(const std::string& code);
  // Appends nodes whose keys do not exist yet in one batch; how many were written, in order (0
  // when the batch could not be written at all or a node has no parent or code).
  std::size_t appendNodes(const std::vector<TreeNode>& nodes);
  void skipped(const TreeNode& node);
  // Every live record of the table, in the order "Parent" gives them: read in bulk, or walked
  // when they cannot be.
  void readWhole(TreeRecords& records);
  // READTREE's walk: reserve(n) when the whole table's n nodes are known, then hand(records, at,
  // parent index) for each node in the branch's order, then done(records) with every record
  // taken; answers the focus node's index.
  template <typename Reserve, typename Hand, typename Done>
  int32_t readTree(const std::string& code, Reserve reserve, Hand hand, Done done);

  // Where each field lies in a stored record; a length of 0 for a field the table lacks.
  struct StoredField {
    uint16_t offset = 0, length = 0;
  };
  struct StoredFields {
    StoredField parent, child, cargo, image, overlay, state, style, title;
  };
  StoredFields stored_;

  int posParent_ = 0, posChild_ = 0, posCargo_ = 0, posImage_ = 0, posOverlay_ = 0, posState_ = 0, posStyle_ = 0,
      posTitle_ = 0;
};

}  // namespace data
