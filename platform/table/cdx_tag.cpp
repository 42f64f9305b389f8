#include "platform/table/cdx_tag.h"

#include <stdexcept>
#include <unordered_set>

#include "platform/table/table_error.h"

namespace xbase::cdx {

// ------------------------------------------------------------------------------------------
// Tag: navigation

Node& Tag::load(uint32_t offset) { return ix_.node(offset, layout_); }

Node& Tag::loadSibling(uint32_t offset, const Node& from) {
  ix_.checkPointer(offset, "a sibling pointer");
  Node& n = load(offset);
  if (n.isLeaf() != from.isLeaf())
    ix_.damage("the page at offset " + std::to_string(from.offset) + " has a sibling of another level");
  return n;
}

Node& Tag::descend(const Probe& probe, bool after, int& pos) {
  depth_ = 0;
  const size_t kl = layout_.keyLength;
  Node* n = &load(root_);
  for (;;) {
    int lo = 0, hi = int(n->count);
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int c = probe.compare(n->key(size_t(mid)), n->recnos[size_t(mid)], kl);
      if (after ? c >= 0 : c > 0) lo = mid + 1;
      else hi = mid;
    }
    if (n->isLeaf()) {
      pos = lo;
      return *n;
    }
    if (depth_ >= kMaxDepth - 1)
      ix_.damage("tag " + info_.name + " is deeper than " + std::to_string(kMaxDepth) + " levels");
    if (lo == int(n->count)) lo = int(n->count) - 1;
    path_[size_t(depth_++)] = Step{n, lo};
    n = &child(*n, lo);
  }
}

Node& Tag::child(Node& parent, int index) {
  Node& n = load(parent.children[size_t(index)]);
  if (parent.childChecked.size() < parent.count) parent.childChecked.resize(parent.count, 0);
  if (!parent.childChecked[size_t(index)]) {
    checkAgainstParent(n, parent, index);
    parent.childChecked[size_t(index)] = 1;
  }
  return n;
}

// Each page holds the keys between its parent's entry for it and the entry before: a key count
// lowered (with the free bytes made to match) would hide keys from every walk, and an entry
// that leads to another child, or keys moved across pages, would make seeks miss.
void Tag::checkAgainstParent(const Node& n, const Node& parent, int index) {
  const auto page = [&](uint32_t offset) { return "the page at offset " + std::to_string(offset); };
  if (n.count == 0)
    ix_.damage("tag " + info_.name + ": " + page(n.offset) + " holds no keys, yet " + page(parent.offset) +
               " points to it");
  if (compareEntries(n, n.count - 1, parent, size_t(index)) != 0)
    ix_.damage("tag " + info_.name + ": " + page(n.offset) + " does not end at the key " + page(parent.offset) +
               " holds for it (keys are hidden or out of place)");
  if (index > 0 && compareEntries(n, 0, parent, size_t(index - 1)) <= 0)
    ix_.damage("tag " + info_.name + ": " + page(n.offset) + " begins with a key that belongs before the key " +
               page(parent.offset) + " holds for the page before it (keys are hidden or out of place)");
}

Node* Tag::treeNeighbour(bool right) {
  int d = depth_ - 1;
  while (d >= 0 &&
         (right ? path_[size_t(d)].index + 1 >= int(path_[size_t(d)].node->count) : path_[size_t(d)].index == 0))
    --d;
  if (d < 0) return nullptr;
  Node* n = path_[size_t(d)].node;
  int i = path_[size_t(d)].index + (right ? 1 : -1);
  for (int level = d;; ++level) {
    if (level >= kMaxDepth - 1)
      ix_.damage("tag " + info_.name + " is deeper than " + std::to_string(kMaxDepth) + " levels");
    Node& c = child(*n, i);
    if (c.isLeaf()) return &c;
    n = &c;
    i = right ? 0 : int(c.count) - 1;
  }
}

// A sibling pointer that skips a leaf, or names one of another tree, hides keys from walks that
// way without breaking the order of the keys met: so the first step each way out of each leaf
// (while it is cached) goes down from the root to the leaf and over to its neighbour by the
// pages above, and the leaf reached must be the one the pointer names. Every step checks the
// neighbour's pointer back.
Node* Tag::chainStep(Node& leaf, bool right) {
  const uint32_t to = right ? leaf.right : leaf.left;
  bool& checked = right ? leaf.rightChecked : leaf.leftChecked;
  const auto page = [&](uint32_t offset) { return "the leaf at offset " + std::to_string(offset); };
  if (!checked) {
    Node* expected = nullptr;
    if (!leaf.isRoot()) {
      if (leaf.count == 0)
        ix_.damage("tag " + info_.name + ": " + page(leaf.offset) + " holds no keys inside the chain of leaves");
      const Probe p{leaf.key(leaf.count - 1), layout_.keyLength, leaf.recnos[leaf.count - 1]};
      int pos;
      if (&descend(p, false, pos) != &leaf || pos != int(leaf.count) - 1)
        ix_.damage("tag " + info_.name + ": " + page(leaf.offset) +
                   " is not where the pages above it lead (keys are hidden or out of place)");
      expected = treeNeighbour(right);
    }
    if ((expected ? expected->offset : kNone) != to) {
      const std::string side = right ? "right" : "left";
      ix_.damage("tag " + info_.name + ": " + page(leaf.offset) + " names " +
                 (to == kNone ? std::string("no leaf") : "the page at offset " + std::to_string(to)) + " as its " +
                 side + " neighbour, where the pages above lead to " +
                 (expected ? "the leaf at offset " + std::to_string(expected->offset) : std::string("none")) +
                 " (keys are hidden or out of place)");
    }
    checked = true;
  }
  if (to == kNone) return nullptr;
  Node& next = loadSibling(to, leaf);
  if ((right ? next.left : next.right) != leaf.offset)
    ix_.damage("tag " + info_.name + ": " + page(next.offset) + ", the " + (right ? "right" : "left") +
               " neighbour of " + page(leaf.offset) + ", names the page at offset " +
               std::to_string(right ? next.left : next.right) + " in its place");
  return &next;
}

// Stepping into a sibling checks that the keys go on in order, so that sibling pointers in a
// loop end in an error instead of an endless walk.
bool Tag::forward(Node*& leaf, int& pos) {
  ++pos;
  if (pos < int(leaf->count)) return true;
  const Node* from = leaf->count ? leaf : nullptr;
  uint64_t guard = ix_.pageCount();
  while (pos >= int(leaf->count)) {
    if (guard-- == 0) ix_.damage("the leaves of tag " + info_.name + " form a loop");
    Node* next = chainStep(*leaf, true);
    if (!next) return false;
    leaf = next;
    pos = 0;
  }
  if (from && compareEntries(*from, from->count - 1, *leaf, 0) >= 0)
    ix_.damage("the leaves of tag " + info_.name + " are out of order or form a loop at offset " +
               std::to_string(leaf->offset));
  return true;
}

bool Tag::backward(Node*& leaf, int& pos) {
  --pos;
  if (pos >= 0) return true;
  const Node* from = leaf->count ? leaf : nullptr;
  uint64_t guard = ix_.pageCount();
  while (pos < 0) {
    if (guard-- == 0) ix_.damage("the leaves of tag " + info_.name + " form a loop");
    Node* next = chainStep(*leaf, false);
    if (!next) return false;
    leaf = next;
    pos = int(leaf->count) - 1;
  }
  if (from && compareEntries(*leaf, leaf->count - 1, *from, 0) >= 0)
    ix_.damage("the leaves of tag " + info_.name + " are out of order or form a loop at offset " +
               std::to_string(leaf->offset));
  return true;
}

bool Tag::seekFirstAtOrAfter(const Probe& probe, Node*& leaf, int& pos) {
  leaf = &descend(probe, false, pos);
  --pos;
  return forward(leaf, pos);
}

bool Tag::seekLastAtOrBefore(const Probe& probe, Node*& leaf, int& pos) {
  leaf = &descend(probe, true, pos);
  return backward(leaf, pos);
}

bool Tag::answer(Node* leaf, int pos, KeyEntry& out) {
  cursor_ = leaf;
  cursorPos_ = pos;
  cursorGen_ = ix_.generation();
  out.key.assign(reinterpret_cast<const char*>(leaf->key(size_t(pos))), layout_.keyLength);
  out.recno = leaf->recnos[size_t(pos)];
  return true;
}

bool Tag::first(KeyEntry& out) {
  return ix_.reading([&] {
    Probe p{nullptr, 0, 0};
    Node* leaf;
    int pos;
    return seekFirstAtOrAfter(p, leaf, pos) && answer(leaf, pos, out);
  });
}

bool Tag::last(KeyEntry& out) {
  return ix_.reading([&] {
    // Past every key: a probe longer than the keys, of bytes 0xFF.
    std::array<uint8_t, kMaxKeyLength + 1> top;
    top.fill(0xFF);
    Probe p{top.data(), size_t(layout_.keyLength) + 1, kNone};
    Node* leaf;
    int pos;
    return seekLastAtOrBefore(p, leaf, pos) && answer(leaf, pos, out);
  });
}

bool Tag::seek(std::string_view key, uint32_t recno, KeyEntry& out) {
  return ix_.reading([&] {
    Probe p{reinterpret_cast<const uint8_t*>(key.data()), key.size(), recno};
    Node* leaf;
    int pos;
    return seekFirstAtOrAfter(p, leaf, pos) && answer(leaf, pos, out);
  });
}

bool Tag::seekLast(std::string_view key, uint32_t recno, KeyEntry& out) {
  return ix_.reading([&] {
    Probe p{reinterpret_cast<const uint8_t*>(key.data()), key.size(), recno};
    Node* leaf;
    int pos;
    return seekLastAtOrBefore(p, leaf, pos) && answer(leaf, pos, out);
  });
}

bool Tag::cursorAt(const KeyEntry& at) const {
  return cursor_ && cursorGen_ == ix_.generation() && cursorPos_ < int(cursor_->count) &&
         cursor_->recnos[size_t(cursorPos_)] == at.recno && at.key.size() == layout_.keyLength &&
         std::memcmp(cursor_->key(size_t(cursorPos_)), at.key.data(), at.key.size()) == 0;
}

bool Tag::stepped(const KeyEntry& from, Node* leaf, int pos, bool forwards, KeyEntry& out) {
  // Every step goes the whole way in the tag's order, so that every walk ends: keys out of
  // order inside a page, or interior keys that disagree with the leaves, could otherwise lead
  // a walk round in a circle.
  const Probe p{reinterpret_cast<const uint8_t*>(from.key.data()), from.key.size(), from.recno};
  const int c = p.compare(leaf->key(size_t(pos)), leaf->recnos[size_t(pos)], layout_.keyLength);
  if (forwards ? c >= 0 : c <= 0)
    ix_.damage("the keys of tag " + info_.name + " are out of order in the page at offset " +
               std::to_string(leaf->offset));
  return answer(leaf, pos, out);
}

bool Tag::next(const KeyEntry& from, KeyEntry& out) {
  return ix_.reading([&] {
    Node* leaf;
    int pos;
    if (cursorAt(from)) {
      leaf = cursor_;
      pos = cursorPos_;
    } else {
      // Re-find the place: the entry itself, or the first one after where it was.
      Probe p{reinterpret_cast<const uint8_t*>(from.key.data()), from.key.size(), from.recno};
      if (!seekFirstAtOrAfter(p, leaf, pos)) return false;
      if (p.compare(leaf->key(size_t(pos)), leaf->recnos[size_t(pos)], layout_.keyLength) != 0)
        return stepped(from, leaf, pos, true, out);
    }
    return forward(leaf, pos) && stepped(from, leaf, pos, true, out);
  });
}

bool Tag::prev(const KeyEntry& from, KeyEntry& out) {
  return ix_.reading([&] {
    Node* leaf;
    int pos;
    if (cursorAt(from)) {
      leaf = cursor_;
      pos = cursorPos_;
    } else {
      Probe p{reinterpret_cast<const uint8_t*>(from.key.data()), from.key.size(), from.recno};
      if (!seekLastAtOrBefore(p, leaf, pos)) return false;
      if (p.compare(leaf->key(size_t(pos)), leaf->recnos[size_t(pos)], layout_.keyLength) != 0)
        return stepped(from, leaf, pos, false, out);
    }
    return backward(leaf, pos) && stepped(from, leaf, pos, false, out);
  });
}

template <class Visit>
uint64_t Tag::walkLeafCounts(Visit visit) {
  Probe p{nullptr, 0, 0};
  int pos;
  const Node& firstLeaf = descend(p, false, pos);
  uint32_t offset = firstLeaf.offset;
  uint32_t count = firstLeaf.count;
  uint32_t right = firstLeaf.right;
  uint64_t n = 0;
  uint64_t guard = ix_.pageCount();
  if (firstLeaf.left != kNone)
    ix_.damage("tag " + info_.name + ": the leaf at offset " + std::to_string(offset) +
               ", the first the pages above lead to, names a left neighbour");
  for (;;) {
    visit(offset, n);
    n += count;
    if (right == kNone) break;
    if (guard-- == 0) ix_.damage("the leaves of tag " + info_.name + " form a loop");
    ix_.checkPointer(right, "a sibling pointer");
    const uint32_t from = offset;
    offset = right;
    PageStore::LeafHead h = ix_.leafHead(offset);
    // A pointer that skips a leaf leaves its keys uncounted: the leaf reached must point back.
    if (h.left != from)
      ix_.damage("tag " + info_.name + ": the leaf at offset " + std::to_string(offset) + ", the right neighbour of " +
                 "the leaf at offset " + std::to_string(from) + ", names the page at offset " + std::to_string(h.left) +
                 " in its place");
    count = h.count;
    right = h.right;
    // Only a root leaf is ever empty: one inside the chain hides the keys it held.
    if (count == 0)
      ix_.damage("tag " + info_.name + ": the leaf at offset " + std::to_string(offset) +
                 " holds no keys inside the chain of leaves");
  }
  return n;
}

uint64_t Tag::keyCount() {
  return ix_.reading([&] {
    // After any change (this handle's or another's) the leaves are walked again; a count is
    // followed by a place among the keys (a grid's row count, then its current row), so the
    // one walk keeps the leaf map as well.
    mapLeaves();
    return count_;
  });
}

void Tag::mapLeaves() {
  if (leafMapGen_ == ix_.generation()) return;
  leafOffsets_.clear();
  leafFirst_.clear();
  leafAt_.clear();
  count_ = walkLeafCounts([&](uint32_t offset, uint64_t before) {
    leafAt_.emplace(offset, leafOffsets_.size());
    leafOffsets_.push_back(offset);
    leafFirst_.push_back(before);
  });
  leafMapGen_ = ix_.generation();
}

uint64_t Tag::countBefore(std::string_view key, uint32_t recno) {
  return ix_.reading([&] {
    mapLeaves();
    Probe p{reinterpret_cast<const uint8_t*>(key.data()), key.size(), recno};
    int pos;
    Node& leaf = descend(p, false, pos);
    auto at = leafAt_.find(leaf.offset);
    if (at == leafAt_.end()) ix_.damage("tag " + info_.name + " reaches a leaf outside its leaf chain");
    return leafFirst_[at->second] + uint64_t(pos);
  });
}

bool Tag::entryAt(uint64_t n, KeyEntry& out) {
  return ix_.reading([&] {
    mapLeaves();
    if (n >= count_) return false;
    auto it = std::upper_bound(leafFirst_.begin(), leafFirst_.end(), n);
    size_t i = size_t(it - leafFirst_.begin()) - 1;
    // Empty leaves share their first count with the next: take the last leaf that starts there.
    Node& leaf = load(leafOffsets_[i]);
    int pos = int(n - leafFirst_[i]);
    if (pos >= int(leaf.count)) ix_.damage("tag " + info_.name + " changed its leaves while counting");
    return answer(&leaf, pos, out);
  });
}

void Tag::forEach(const std::function<bool(const KeyEntry&)>& visit) {
  ix_.reading([&] {
    KeyEntry e;
    Probe p{nullptr, 0, 0};
    Node* leaf;
    int pos;
    bool more = seekFirstAtOrAfter(p, leaf, pos);
    while (more) {
      e.key.assign(reinterpret_cast<const char*>(leaf->key(size_t(pos))), layout_.keyLength);
      e.recno = leaf->recnos[size_t(pos)];
      uint64_t gen = ix_.generation();
      if (!visit(e)) break;
      // The visitor may have changed the index: carry on from the entry just visited.
      if (gen != ix_.generation()) {
        Probe at{reinterpret_cast<const uint8_t*>(e.key.data()), e.key.size(), e.recno};
        if (!seekFirstAtOrAfter(at, leaf, pos)) break;
        if (at.compare(leaf->key(size_t(pos)), leaf->recnos[size_t(pos)], layout_.keyLength) != 0) continue;
      }
      more = forward(leaf, pos);
    }
  });
}

void Tag::entries(std::vector<KeyEntry>& out) {
  out.clear();
  Probe p{nullptr, 0, 0};
  Node* leaf;
  int pos;
  bool more = seekFirstAtOrAfter(p, leaf, pos);
  while (more) {
    out.push_back(KeyEntry{std::string(reinterpret_cast<const char*>(leaf->key(size_t(pos))), layout_.keyLength),
                           leaf->recnos[size_t(pos)]});
    more = forward(leaf, pos);
  }
}

// ------------------------------------------------------------------------------------------
// Tag: changes

void Tag::checkKey(std::string_view key) const {
  if (key.size() != layout_.keyLength)
    throw TableError(ix_.name() + ": a key of " + std::to_string(key.size()) + " bytes for tag " + info_.name +
                     ", whose keys have " + std::to_string(layout_.keyLength));
}

void Tag::insert(std::string_view key, uint32_t recno) {
  ix_.requireUpdate();
  checkKey(key);
  ix_.writing([&] {
    Probe p{reinterpret_cast<const uint8_t*>(key.data()), key.size(), recno};
    if (info_.unique) {
      // A unique tag keeps the first record of each key only.
      Probe anyRec{p.key, p.length, 0};
      Node* leaf;
      int pos;
      if (seekFirstAtOrAfter(anyRec, leaf, pos) && std::memcmp(leaf->key(size_t(pos)), key.data(), key.size()) == 0)
        return;
    }
    int pos;
    Node& leaf = descend(p, false, pos);
    if (pos < int(leaf.count) && p.compare(leaf.key(size_t(pos)), leaf.recnos[size_t(pos)], key.size()) == 0)
      return;  // already there
    insertAt(leaf, pos, p.key, recno);
  });
}

void Tag::insertAt(Node& leaf, int pos, const uint8_t* key, uint32_t recno) {
  leaf.insertEntry(size_t(pos), key, recno);
  ix_.changed();
  if (pos == int(leaf.count) - 1 && depth_ > 0) propagateMax(depth_ - 1, leaf);
  if (!leaf.fits()) splitLeaf(leaf, pos);
}

void Tag::propagateMax(int depth, const Node& child) {
  const Node* c = &child;
  for (int d = depth; d >= 0; --d) {
    Step& s = path_[size_t(d)];
    s.node->setEntry(size_t(s.index), c->key(c->count - 1), c->recnos[c->count - 1]);
    if (s.index != int(s.node->count) - 1) break;
    c = s.node;
  }
}

void Tag::splitLeaf(Node& leaf, int insertedAt) {
  int n = int(leaf.count);
  // Appending at either end (ascending codes, record numbers) leaves the old page full.
  int k = insertedAt == n - 1 ? n - 1 : insertedAt == 0 ? 1 : n / 2;
  if (leaf.leafBytes(0, size_t(k)) > kLeafSpace || leaf.leafBytes(size_t(k), size_t(n)) > kLeafSpace) k = n / 2;
  Node& left = ix_.newNode(layout_, true);
  leaf.moveHeadTo(left, size_t(k));
  left.left = leaf.left;
  left.right = leaf.offset;
  if (leaf.left != kNone) {
    Node& l = loadSibling(leaf.left, leaf);
    l.right = left.offset;
    l.dirty = true;
  }
  leaf.left = left.offset;
  if (leaf.isRoot()) {
    leaf.attr = kAttrLeaf;
    newRoot(left, leaf);
  } else {
    addToParent(depth_ - 1, left);
  }
}

// The page split off holds the lower entries and goes in before the page it came from, whose
// entry in the parent (its highest key) stays as it is.
void Tag::addToParent(int depth, Node& left) {
  Step& s = path_[size_t(depth)];
  Node& parent = *s.node;
  parent.insertChild(size_t(s.index), left.key(left.count - 1), left.recnos[left.count - 1], left.offset);
  if (parent.count > maxInteriorEntries(layout_.keyLength)) splitInterior(depth, s.index);
}

void Tag::splitInterior(int depth, int insertedAt) {
  Node& node = *path_[size_t(depth)].node;
  int n = int(node.count);
  int k = insertedAt >= n - 2 ? n - 1 : insertedAt == 0 ? 1 : n / 2;
  Node& left = ix_.newNode(layout_, false);
  node.moveHeadTo(left, size_t(k));
  left.left = node.left;
  left.right = node.offset;
  if (node.left != kNone) {
    Node& l = loadSibling(node.left, node);
    l.right = left.offset;
    l.dirty = true;
  }
  node.left = left.offset;
  if (node.isRoot()) {
    node.attr = 0;
    newRoot(left, node);
  } else {
    addToParent(depth - 1, left);
  }
}

void Tag::newRoot(Node& left, Node& right) {
  Node& root = ix_.newNode(layout_, false);
  root.attr = kAttrRoot;
  root.insertChild(0, left.key(left.count - 1), left.recnos[left.count - 1], left.offset);
  root.insertChild(1, right.key(right.count - 1), right.recnos[right.count - 1], right.offset);
  root_ = root.offset;
  rootDirty_ = true;
}

bool Tag::remove(std::string_view key, uint32_t recno) {
  ix_.requireUpdate();
  checkKey(key);
  return ix_.writing([&] {
    Probe p{reinterpret_cast<const uint8_t*>(key.data()), key.size(), recno};
    int pos;
    Node& leaf = descend(p, false, pos);
    if (pos >= int(leaf.count) || p.compare(leaf.key(size_t(pos)), leaf.recnos[size_t(pos)], key.size()) != 0)
      return false;
    leaf.eraseEntry(size_t(pos));
    ix_.changed();
    if (leaf.count == 0 && !leaf.isRoot()) {
      unlinkAndFree(leaf);
      removeFromParent(depth_ - 1);
    } else if (pos == int(leaf.count) && leaf.count > 0 && depth_ > 0) {
      propagateMax(depth_ - 1, leaf);
    }
    collapseRoot();
    return true;
  });
}

void Tag::unlinkAndFree(Node& node) {
  if (node.left != kNone) {
    Node& l = loadSibling(node.left, node);
    l.right = node.right;
    l.dirty = true;
  }
  if (node.right != kNone) {
    Node& r = loadSibling(node.right, node);
    r.left = node.left;
    r.dirty = true;
  }
  ix_.freePage(node.offset);
}

void Tag::removeFromParent(int depth) {
  Step& s = path_[size_t(depth)];
  Node& parent = *s.node;
  parent.eraseChild(size_t(s.index));
  if (parent.count == 0) {
    if (parent.isRoot()) {
      parent.makeEmptyRootLeaf();
    } else {
      unlinkAndFree(parent);
      removeFromParent(depth - 1);
    }
  } else if (s.index == int(parent.count) && depth > 0) {
    propagateMax(depth - 1, parent);
  }
}

void Tag::collapseRoot() {
  for (int guard = 0; guard < kMaxDepth; ++guard) {
    Node& root = load(root_);
    if (root.isLeaf() || root.count != 1) return;
    ix_.checkPointer(root.children[0], "a child pointer");
    Node& child = load(root.children[0]);
    child.attr |= kAttrRoot;
    child.left = child.right = kNone;
    child.dirty = true;
    uint32_t old = root_;
    root_ = child.offset;
    rootDirty_ = true;
    ix_.freePage(old);
  }
}

void Tag::collectPages(std::vector<uint32_t>& out) {
  std::unordered_set<uint32_t> seen;
  std::vector<uint32_t> level{root_}, below;
  for (int depth = 0; !level.empty(); ++depth) {
    if (depth >= kMaxDepth)
      ix_.damage("tag " + info_.name + " is deeper than " + std::to_string(kMaxDepth) + " levels");
    below.clear();
    bool leaves = false;
    for (uint32_t offset : level) {
      if (!seen.insert(offset).second) continue;
      out.push_back(offset);
      if (leaves) continue;
      Node& n = load(offset);
      if (n.isLeaf()) {
        // Every page of one level is alike: the rest of this level need not be read.
        leaves = true;
        continue;
      }
      for (uint32_t c : n.children) below.push_back(c);
    }
    level.swap(below);
  }
}

void Tag::clear() {
  if (ix_.distrustOldPages()) {
    Node& root = ix_.newNode(layout_, true);
    root.attr = kAttrRoot | kAttrLeaf;
    root_ = root.offset;
    rootDirty_ = true;
    return;
  }
  std::vector<uint32_t> pages;
  collectPages(pages);
  for (uint32_t p : pages) {
    if (p != root_) ix_.freePage(p);
  }
  load(root_).makeEmptyRootLeaf();
  ix_.changed();
}

namespace {

// Entry i of a list of entries.
struct EntryAt {
  const std::vector<KeyEntry>& entries;
  std::pair<const uint8_t*, uint32_t> operator()(size_t i) const {
    return {reinterpret_cast<const uint8_t*>(entries[i].key.data()), entries[i].recno};
  }
};

// Entry i of sorted keys.
struct FlatAt {
  const SortedKeys& sorted;
  size_t keyLength;
  std::pair<const uint8_t*, uint32_t> operator()(size_t i) const {
    const size_t slot = sorted.slot(i);
    return {reinterpret_cast<const uint8_t*>(sorted.keys) + slot * keyLength, sorted.recnos[slot]};
  }
  // Sorted keys are gathered from all over the key buffer: asking for them a few entries
  // ahead hides the wait for memory behind the work on the entries before them.
  void prefetch(size_t i) const {
    const size_t slot = sorted.slot(i);
    const char* key = sorted.keys + slot * keyLength;
    __builtin_prefetch(key);
    __builtin_prefetch(key + keyLength - 1);
    __builtin_prefetch(sorted.recnos + slot);
  }
};

FlatAt flatAt(const SortedKeys& k, size_t keyLength) { return FlatAt{k, keyLength}; }

}  // namespace

template <class At>
void Tag::checkOrder(size_t count, At at) const {
  const size_t kl = layout_.keyLength;
  for (size_t i = 1; i < count; ++i) {
    auto [a, ra] = at(i - 1);
    auto [b, rb] = at(i);
    int c = std::memcmp(a, b, kl);
    if (c > 0 || (c == 0 && ra >= rb))
      throw TableError(ix_.name() + ": the entries for rebuilding tag " + info_.name + " are not in order at " +
                       std::to_string(i + 1));
  }
}

void Tag::freeTree() {
  if (ix_.distrustOldPages()) return;
  std::vector<uint32_t> pages;
  collectPages(pages);
  for (uint32_t p : pages) ix_.freePage(p);
}

void Tag::rebuild(const std::vector<KeyEntry>& sorted) {
  ix_.requireUpdate();
  for (const KeyEntry& e : sorted) checkKey(e.key);
  EntryAt at{sorted};
  checkOrder(sorted.size(), at);
  ix_.writing([&] {
    freeTree();
    buildFrom(sorted.size(), at);
    ix_.changed();
  });
}

void Tag::rebuild(const SortedKeys& sorted) {
  ix_.requireUpdate();
  auto at = flatAt(sorted, layout_.keyLength);
  ix_.writing([&] {
    freeTree();
    buildFrom(sorted.count, at);
    ix_.changed();
  });
}

void Tag::buildAfresh(const SortedKeys& sorted) {
  ix_.requireUpdate();
  auto at = flatAt(sorted, layout_.keyLength);
  ix_.writing([&] {
    buildFrom(sorted.count, at);
    ix_.changed();
  });
}

void Tag::insertSorted(const SortedKeys& add) {
  ix_.requireUpdate();
  if (add.count == 0) return;
  const size_t kl = layout_.keyLength;
  const auto at = flatAt(add, kl);
  // A few go in one by one; the tree is counted only when it may be worth building anew.
  const uint64_t have = add.count < 256 ? UINT64_MAX : keyCount();
  if (add.count * 4 < have) {
    for (size_t i = 0; i < add.count; ++i) {
      const auto [k, recno] = at(i);
      insert(std::string_view(reinterpret_cast<const char*>(k), kl), recno);
    }
    return;
  }
  // Many at once: one pass merging the tree's entries with the new ones, then a bulk build.
  std::vector<char> keys;
  std::vector<uint32_t> recnos;
  keys.reserve((have + add.count) * kl);
  recnos.reserve(have + add.count);
  size_t next = 0;
  auto takeNew = [&] {
    const auto [k, recno] = at(next);
    keys.insert(keys.end(), k, k + kl);
    recnos.push_back(recno);
    ++next;
  };
  forEach([&](const KeyEntry& e) {
    while (next < add.count) {
      const auto [k, recno] = at(next);
      int c = compareEntry(std::string_view(reinterpret_cast<const char*>(k), kl), recno, e.key, e.recno);
      if (c > 0) break;
      if (c == 0) {
        ++next;  // already there
        continue;
      }
      takeNew();
    }
    keys.insert(keys.end(), e.key.begin(), e.key.end());
    recnos.push_back(e.recno);
    return true;
  });
  while (next < add.count) takeNew();
  SortedKeys merged{keys.data(), recnos.data(), recnos.size()};
  rebuild(merged);
}

template <class At>
void Tag::buildFrom(size_t count, At at) {
  const size_t kl = layout_.keyLength;
  // The pages go straight into their bytes, level by level, each filled before the next is
  // begun; a page remembers the entry that is its highest, which its parent repeats.
  struct Built {
    size_t slot;  // among the index's bulk pages
    size_t last;  // the page's highest entry
  };
  std::vector<Built> level, above;
  ix_.reserveBulkPages(pagesForAtMost(count, kl));
  size_t prevSlot = SIZE_MAX;
  auto startPage = [&](uint16_t attr, size_t entries) {
    const size_t slot = ix_.newBulkPage();
    const uint32_t left = prevSlot == SIZE_MAX ? kNone : ix_.bulkOffset(prevSlot);
    if (prevSlot != SIZE_MAX) putLE32(ix_.bulkPage(prevSlot) + 8, ix_.bulkOffset(slot));
    encodePageHead(ix_.bulkPage(slot), attr, entries, left, kNone);
    prevSlot = slot;
    return slot;
  };
  // The entries of the leaf being filled (positions in `at`; a unique tag leaves some out).
  // An entry takes at least 3 bytes, so a leaf holds at most kLeafSpace / 3 of them.
  std::array<uint32_t, kLeafSpace / 3 + 1> members;
  std::array<Shape, kLeafSpace / 3 + 1> shapes;
  size_t inLeaf = 0;
  size_t used = 0;  // tail bytes of the current leaf
  uint32_t maxRec = 0;
  size_t entryBytes = 0;
  uint32_t widestFitting = 0;  // the highest record number entries of entryBytes hold
  auto widthFor = [&](uint32_t maxRecno) {
    LeafLayout L = leafLayoutFor(maxRecno, kl);
    entryBytes = size_t(L.bytesPerEntry);
    widestFitting = L.recBits >= 32 ? UINT32_MAX : (uint32_t(1) << L.recBits) - 1;
  };
  widthFor(0);
  const uint8_t* prevKey = nullptr;
  size_t prevTrail = 0;
  auto finishLeaf = [&] {
    const size_t slot = startPage(kAttrLeaf, inLeaf);
    const bool fits = encodeLeafEntries(
        ix_.bulkPage(slot), inLeaf, kl, maxRec, [&](size_t j) { return at(members[j]).first; },
        [&](size_t j) { return at(members[j]).second; }, [&](size_t j) { return shapes[j]; });
    if (!fits) throw std::logic_error(ix_.name() + ": a leaf of tag " + info_.name + " was filled past its page");
    level.push_back(Built{slot, inLeaf ? members[inLeaf - 1] : SIZE_MAX});
  };
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < count; ++i) {
    if constexpr (requires { at.prefetch(i); })
      if (i + kAhead < count) at.prefetch(i + kAhead);
    auto [key, recno] = at(i);
    // Sorted keys repeat often (a flag, a date): a key like the last one has its trailing fill.
    const size_t shared = prevKey ? sharedPrefix(prevKey, key, kl) : 0;
    const bool same = prevKey && shared == kl;
    if (info_.unique && same) continue;
    const size_t trail = same ? prevTrail : trailingFill(key, layout_);
    uint32_t newMax = std::max(maxRec, recno);
    size_t newEntryBytes = entryBytes;
    if (newMax > widestFitting) newEntryBytes = size_t(leafLayoutFor(newMax, kl).bytesPerEntry);
    size_t dup = inLeaf ? std::min(shared, kl - trail) : 0;
    if (inLeaf > 0 && (inLeaf + 1) * newEntryBytes + used + (kl - dup - trail) > kLeafSpace) {
      finishLeaf();
      inLeaf = 0;
      used = 0;
      newMax = recno;
      widthFor(newMax);
      newEntryBytes = entryBytes;
      dup = 0;
    } else if (newEntryBytes != entryBytes) {
      widthFor(newMax);
    }
    members[inLeaf] = uint32_t(i);
    shapes[inLeaf] = Shape(dup | (trail << 8));
    ++inLeaf;
    used += kl - dup - trail;
    maxRec = newMax;
    prevKey = key;
    prevTrail = trail;
  }
  finishLeaf();
  // Interior levels, bottom up, each page filled.
  const size_t perPage = maxInteriorEntries(kl);
  for (int depth = 0; level.size() > 1; ++depth) {
    if (depth >= kMaxDepth) throw TableError(ix_.name() + ": tag " + info_.name + " grows too deep");
    above.clear();
    prevSlot = SIZE_MAX;
    for (size_t first = 0; first < level.size(); first += perPage) {
      const size_t n = std::min(perPage, level.size() - first);
      const Built* children = level.data() + first;
      const size_t slot = startPage(0, n);
      encodeInteriorEntries(
          ix_.bulkPage(slot), n, kl, [&](size_t j) { return at(children[j].last).first; },
          [&](size_t j) { return at(children[j].last).second; },
          [&](size_t j) { return ix_.bulkOffset(children[j].slot); });
      above.push_back(Built{slot, children[n - 1].last});
    }
    level.swap(above);
  }
  uint8_t* rootPage = ix_.bulkPage(level[0].slot);
  putLE16(rootPage, uint16_t(getLE16(rootPage) | kAttrRoot));
  root_ = ix_.bulkOffset(level[0].slot);
  rootDirty_ = true;
}

}  // namespace xbase::cdx
