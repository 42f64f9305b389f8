/*
 * Keeps table records in two arrays, fixed-size places and one run of texts, and builds a TreeNode
 * from them on request. For a whole tree the records are added, sorted, then searched with
 * childrenOf; TreeRead lists them by index in walk order, and close takes them over and finds
 * where each subtree ends. Sorting moves places but not texts, so text offsets stay valid while
 * record indices taken earlier do not.
 */
#include "data/tree_read.h"

#include <algorithm>

namespace data {

uint64_t TreeRecords::packed(std::string_view code) {
  uint64_t key = 0;
  // The first character takes the highest byte and a short code is filled up with zeros, so "1"
  // sorts before "10", as it does as text.
  for (std::size_t i = 0; i < 8; ++i) key = (key << 8) | (i < code.size() ? static_cast<unsigned char>(code[i]) : 0u);
  return key;
}

void TreeRecords::reserve(std::size_t records, std::size_t textBytes) {
  places_.reserve(records);
  texts_.reserve(textBytes);
}

void TreeRecords::add(uint32_t recno, std::string_view parent, std::string_view child, std::string_view cargo,
                      std::string_view title, uint16_t image, uint16_t overlay, uint16_t state, uint16_t style) {
  // Cut to what the uint8_t and uint16_t lengths can hold: a wrapped length would make node() read
  // the later texts from the wrong place.
  parent = parent.substr(0, 255);
  child = child.substr(0, 255);
  cargo = cargo.substr(0, 0xFFFF);
  title = title.substr(0, 0xFFFF);
  Place place;
  place.parent = packed(parent);
  place.child = packed(child);
  place.recno = recno;
  place.text = static_cast<uint32_t>(texts_.size());
  place.parentLength = static_cast<uint8_t>(parent.size());
  place.childLength = static_cast<uint8_t>(child.size());
  place.cargoLength = static_cast<uint16_t>(cargo.size());
  place.titleLength = static_cast<uint16_t>(title.size());
  place.image = image;
  place.overlay = overlay;
  place.state = state;
  // A disabled item never opens by itself: it is read collapsed.
  place.style = (style & tree::STYLE_DISABLED) ? static_cast<uint16_t>(style & ~tree::STYLE_EXPANDED) : style;
  places_.push_back(place);
  // node, key and title step through the texts in this order: with lengths 7, 7 and 4, the title
  // begins at text + 18.
  for (std::string_view text : {parent, child, cargo, title}) texts_.append(text.data(), text.size());
}

void TreeRecords::clear() {
  places_.clear();
  texts_.clear();
}

TreeNode TreeRecords::node(std::size_t at) const {
  const Place& place = places_[at];
  TreeNode node;
  const char* text = texts_.begin() + place.text;
  node.parent.assign(text, place.parentLength);
  text += place.parentLength;
  node.child.assign(text, place.childLength);
  text += place.childLength;
  node.cargo.assign(text, place.cargoLength);
  text += place.cargoLength;
  node.title.assign(text, place.titleLength);
  node.image = place.image;
  node.overlay = place.overlay;
  node.state = place.state;
  node.style = place.style;
  node.recno = place.recno;
  return node;
}

std::string_view TreeRecords::key(std::size_t at) const {
  const Place& place = places_[at];
  // PARENT and CHILD lie side by side, so one view covers both; it holds only until the texts move
  // or are cleared.
  return std::string_view(texts_.begin() + place.text, std::size_t(place.parentLength) + place.childLength);
}

std::string_view TreeRecords::title(std::size_t at) const {
  const Place& place = places_[at];
  return std::string_view(texts_.begin() + place.text + place.parentLength + place.childLength + place.cargoLength,
                          place.titleLength);
}

namespace {

bool before(const TreeRecords::Place& a, const TreeRecords::Place& b) {
  // The record number settles equal keys, since std::sort alone may leave them in either order.
  return a.parent != b.parent ? a.parent < b.parent : a.child != b.child ? a.child < b.child : a.recno < b.recno;
}

// Places by their PARENT alone, for a parent's run of children.
struct ParentOrder {
  bool operator()(const TreeRecords::Place& a, uint64_t parent) const { return a.parent < parent; }
  bool operator()(uint64_t parent, const TreeRecords::Place& a) const { return parent < a.parent; }
};

}  // namespace

void TreeRecords::sortByParent() {
  // A table whose records were written in key order, as most are, needs no sort.
  if (!std::is_sorted(places_.begin(), places_.end(), before)) std::sort(places_.begin(), places_.end(), before);
}

std::pair<std::size_t, std::size_t> TreeRecords::childrenOf(uint64_t parent) const {
  // Needs the places sorted; a parent without children gives two equal indices, an empty run.
  const auto [first, last] = std::equal_range(places_.begin(), places_.end(), parent, ParentOrder());
  return {static_cast<std::size_t>(first - places_.begin()), static_cast<std::size_t>(last - places_.begin())};
}

void TreeRead::add(std::size_t at, int32_t parent) {
  const auto index = static_cast<uint32_t>(nodes_.size());
  // A node starts as its own whole subtree; close raises the end.
  nodes_.push_back({static_cast<uint32_t>(at), parent, index + 1});
}

void TreeRead::close(TreeRecords records) {
  records_ = std::move(records);
  // Every node comes after its parent, so a node's end is final before it reaches its parent.
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    const int32_t up = nodes_[i].parent;
    if (up >= 0) {
      uint32_t& end = nodes_[static_cast<std::size_t>(up)].end;
      // In a chain 0, 1, 2, node 2 ends at 3 and raises node 1 to 3, which then raises node 0.
      end = std::max(end, nodes_[i].end);
    }
  }
}

}  // namespace data
