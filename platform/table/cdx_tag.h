// The B-tree of one tag of a compound .CDX: navigation in key order, insertion and removal
// with page splits and merges, and the bulk build from sorted keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/table/cdx_index.h"
#include "platform/table/cdx_page.h"
#include "platform/table/cdx_page_store.h"

namespace xbase::cdx {

class Index;

// A position to search for: a key (possibly shorter or longer than the tag's keys) and a
// record number. Answers < 0 when the probe sorts before the entry.
struct Probe {
  const uint8_t* key;
  size_t length;
  uint32_t recno;

  int compare(const uint8_t* entryKey, uint32_t entryRec, size_t keyLength) const {
    size_t n = std::min(length, keyLength);
    int c = n ? std::memcmp(key, entryKey, n) : 0;
    if (c != 0) return c;
    if (length != keyLength) return length < keyLength ? -1 : 1;
    if (recno != entryRec) return recno < entryRec ? -1 : 1;
    return 0;
  }
};

class Tag final : public CdxTag {
 public:
  Tag(PageStore& index, uint32_t headerOffset) : ix_(index), header_(headerOffset) {}

  const TagInfo& info() const override { return info_; }
  void insert(std::string_view key, uint32_t recno) override;
  bool remove(std::string_view key, uint32_t recno) override;
  bool first(KeyEntry& out) override;
  bool last(KeyEntry& out) override;
  bool seek(std::string_view key, uint32_t recno, KeyEntry& out) override;
  bool seekLast(std::string_view key, uint32_t recno, KeyEntry& out) override;
  bool next(const KeyEntry& from, KeyEntry& out) override;
  bool prev(const KeyEntry& from, KeyEntry& out) override;
  uint64_t keyCount() override;
  uint64_t countBefore(std::string_view key, uint32_t recno) override;
  bool entryAt(uint64_t n, KeyEntry& out) override;
  bool holdsEntry(const KeyEntry& e, uint32_t records) override;
  void forEach(const std::function<bool(const KeyEntry&)>& visit) override;
  void rebuild(const std::vector<KeyEntry>& sorted) override;
  void rebuild(const SortedKeys& sorted) override;
  void insertSorted(const SortedKeys& sorted) override;

  // For the index.
  void define(const TagInfo& info, uint32_t root) {
    info_ = info;
    root_ = root;
    layout_ = KeyLayout{info.keyLength, uint8_t(info.keyType == 'C' ? ' ' : 0)};
    cursor_ = nullptr;
  }
  uint32_t headerOffset() const { return header_; }
  uint32_t root() const { return root_; }
  bool rootDirty() const { return rootDirty_; }
  void rootWritten() { rootDirty_ = false; }
  const KeyLayout& layout() const { return layout_; }
  // Every page of the tree, each once.
  void collectPages(std::vector<uint32_t>& out);
  // Frees every page and leaves one empty root leaf.
  void clear();
  // Builds the tree from these entries in pages the store hands out (a repack), forgetting
  // the old tree without freeing its pages.
  void buildAfresh(const SortedKeys& sorted);
  // The entries in order, for the tag list.
  void entries(std::vector<KeyEntry>& out);

 private:
  struct Step {
    Node* node;
    int index;
  };

  Node& load(uint32_t offset);
  Node& loadSibling(uint32_t offset, const Node& from);
  // The root page, checked to be one.
  Node& rootPage();
  // Walks from the root to the leaf for `probe`, remembering the interior steps in path_.
  // Answers the leaf and the position of the first entry >= probe (> probe when `after`).
  Node& descend(const Probe& probe, bool after, int& pos);
  // The child of entry `index`, checked against the entry once while the parent is cached.
  Node& child(Node& parent, int index);
  // Damage unless page n, reached from entry `index` of its parent, holds keys that end at that
  // entry and begin after the one before.
  void checkAgainstParent(const Node& n, const Node& parent, int index);
  // The leaf beside the one the last descend reached, as the pages above lead; nullptr at the
  // end of the tree that way.
  Node* treeNeighbour(bool right);
  // The leaf a walk reaches from `leaf` that way along the chain (nullptr at its end), checked
  // to be the tree's neighbour of `leaf` and to point back to it.
  Node* chainStep(Node& leaf, bool right);
  bool seekFirstAtOrAfter(const Probe& probe, Node*& leaf, int& pos);
  bool seekLastAtOrBefore(const Probe& probe, Node*& leaf, int& pos);
  bool forward(Node*& leaf, int& pos);
  bool backward(Node*& leaf, int& pos);
  bool answer(Node* leaf, int pos, KeyEntry& out);
  // answer() for a step from `from`, which must have moved in that direction.
  bool stepped(const KeyEntry& from, Node* leaf, int pos, bool forwards, KeyEntry& out);
  bool cursorAt(const KeyEntry& at) const;

  void insertAt(Node& leaf, int pos, const uint8_t* key, uint32_t recno);
  void linkBefore(Node& page, Node& left);
  void splitLeaf(Node& leaf, int insertedAt);
  void splitInterior(int depth, int insertedAt);
  void addToParent(int depth, Node& left);
  void newRoot(Node& left, Node& right);
  void propagateMax(int depth, const Node& child);
  void removeFromParent(int depth);
  void unlinkAndFree(Node& node);
  void collapseRoot();
  // The bulk build; `at(i)` gives entry i as its key bytes and record number.
  template <class At>
  void buildFrom(size_t count, At at);
  template <class At>
  void checkOrder(size_t count, At at) const;
  void freeTree();
  void checkKey(std::string_view key) const;
  // The leaves in key order with the number of entries before each, for this generation.
  void mapLeaves();
  // Walks the leaf chain from the first leaf by page headers alone, giving each leaf's
  // offset and key count; answers the total.
  template <class Visit>
  uint64_t walkLeafCounts(Visit visit);

  PageStore& ix_;
  uint32_t header_;
  TagInfo info_;
  uint32_t root_ = 0;
  bool rootDirty_ = false;
  KeyLayout layout_;
  std::array<Step, kMaxDepth> path_{};
  int depth_ = 0;
  // The last leaf visited and the position in it, valid while the index generation holds.
  Node* cursor_ = nullptr;
  int cursorPos_ = 0;
  uint64_t cursorGen_ = 0;
  uint64_t count_ = 0;
  uint64_t leafMapGen_ = ~uint64_t(0);
  std::vector<uint32_t> leafOffsets_;
  std::vector<uint64_t> leafFirst_;  // entries before each leaf
  std::unordered_map<uint32_t, size_t> leafAt_;
  std::vector<uint32_t> scratchPages_;

  friend class Index;
};

}  // namespace xbase::cdx
