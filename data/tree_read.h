// A tree table's nodes kept compact: the records a read took (TreeRecords) and a whole tree in
// the order a tree view shows it (TreeRead). A node is made a TreeNode only when it is asked
// for, so that a view of a hundred thousand nodes makes items only for the branches it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/tree_node.h"
#include "platform/runtime/scratch_memory.h"

namespace data {

// Records of a tree table as a read took them: the texts of every record one after the other,
// only as long as they are (a record's blanks are most of it), and per record its numbers and
// where its texts lie.
class TreeRecords {
 public:
  struct Place {
    uint64_t parent = 0, child = 0;  // the codes packed into one number each (packed)
    uint32_t recno = 0;
    uint32_t text = 0;  // where its texts begin in the texts
    // The lengths of its texts: PARENT and CHILD as stored, CARGO without trailing blanks,
    // TITLE without leading and trailing ones, as ITEMREAD reads them.
    uint8_t parentLength = 0, childLength = 0;
    uint16_t cargoLength = 0, titleLength = 0;
    uint16_t image = 0, overlay = 0, state = 0, style = 0;
  };

  // A code of at most eight characters as one number: codes compare as their numbers do.
  static uint64_t packed(std::string_view code);

  void reserve(std::size_t records, std::size_t textBytes);
  // Keeps a record; a disabled one is kept collapsed, as ITEMREAD reads it.
  void add(uint32_t recno, std::string_view parent, std::string_view child, std::string_view cargo,
           std::string_view title, uint16_t image, uint16_t overlay, uint16_t state, uint16_t style);
  // Keeps a node read one by one.
  void add(const TreeNode& node) {
    add(node.recno, node.parent, node.child, node.cargo, node.title, node.image, node.overlay, node.state, node.style);
  }
  void clear();

  std::size_t size() const { return places_.size(); }
  const Place& place(std::size_t at) const { return places_[at]; }
  TreeNode node(std::size_t at) const;
  // PARENT + CHILD as stored: the key of the order "Parent".
  std::string_view key(std::size_t at) const;
  std::string_view title(std::size_t at) const;
  // A record with cargo is a leaf: no record names it as PARENT.
  bool leaf(std::size_t at) const { return places_[at].cargoLength != 0; }

  // Puts the records in the order "Parent" gives them (PARENT, CHILD, equal keys by record
  // number), which makes each parent's children one run.
  void sortByParent();
  // The run [first, last) of the children of the packed parent code, after sortByParent.
  std::pair<std::size_t, std::size_t> childrenOf(uint64_t parent) const;

 private:
  // A whole table's records are some ten megabytes read at once: they live on huge pages.
  runtime::ScratchArray<Place> places_;
  runtime::ScratchArray<char> texts_;
};

// A tree read whole, depth first: each node before its children, children in sibling order.
// Node i's descendants are the nodes i + 1 up to end(i); its children are the first of them and
// then each next one at the end of the one before.
class TreeRead {
 public:
  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  TreeNode node(std::size_t i) const { return records_.node(nodes_[i].at); }
  std::string_view title(std::size_t i) const { return records_.title(nodes_[i].at); }
  uint16_t state(std::size_t i) const { return records_.place(nodes_[i].at).state; }
  // The index of node i's parent, -1 for a node whose parent is the code that was read.
  int32_t parent(std::size_t i) const { return nodes_[i].parent; }
  // One past node i's last descendant.
  std::size_t end(std::size_t i) const { return nodes_[i].end; }
  bool hasChildren(std::size_t i) const { return nodes_[i].end > i + 1; }
  // The index of the node the read was asked to select, -1 when none.
  int32_t focus = -1;

  // Room for count nodes, before the first is added.
  void reserve(std::size_t count) { nodes_.reserve(count); }
  // Adds the record at of the records read as the next node, under the node of index parent.
  void add(std::size_t at, int32_t parent);
  // Takes the records the nodes were added from; each node's end is found from the parents.
  void close(TreeRecords records);

 private:
  struct Node {
    uint32_t at;     // its record among the records
    int32_t parent;  // its parent's index
    uint32_t end;    // one past its last descendant's index
  };
  TreeRecords records_;
  runtime::ScratchArray<Node> nodes_;
};

}  // namespace data
