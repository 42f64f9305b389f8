// A tag's tree read: the way down from the root, the steps along the leaves (each checked
// against the pages above), seeks, and counts and places by position.
#include "platform/table/cdx_tag.h"

namespace xbase::cdx {

Node& Tag::load(uint32_t offset) { return ix_.node(offset, layout_); }

Node& Tag::loadSibling(uint32_t offset, const Node& from) {
  ix_.checkPointer(offset, "a sibling pointer");
  Node& n = load(offset);
  if (n.isLeaf() != from.isLeaf())
    ix_.damage("the page at offset " + std::to_string(from.offset) + " has a sibling of another level");
  return n;
}

// The page the tag's header names: a pointer changed to another page of the tree (a bit
// flipped) would make every walk and seek start below the root, meeting part of the keys only,
// without breaking anything beneath.
Node& Tag::rootPage() {
  Node& n = load(root_);
  if (!n.isRoot() || n.left != kNone || n.right != kNone)
    ix_.damage("tag " + info_.name + ": its header names the page at offset " + std::to_string(root_) +
               " as its root, which is not one (keys are hidden)");
  return n;
}

Node& Tag::descend(const Probe& probe, bool after, int& pos) {
  depth_ = 0;
  const size_t kl = layout_.keyLength;
  Node* n = &rootPage();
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

// A seek that lands before a leaf's first entry may have been sent there by an interior entry
// lowered below its own child's keys: the upper part of that child then seems to belong here,
// this leaf is sound, and the seek misses without a word. The leaf before, reached through the
// pages above, shows it (once per leaf while cached; the first leaf must have none). So too the
// other way round for a seek that lands past a leaf's last entry.
bool Tag::seekFirstAtOrAfter(const Probe& probe, Node*& leaf, int& pos) {
  leaf = &descend(probe, false, pos);
  if (pos == 0 && !leaf->leftChecked) chainStep(*leaf, false);
  --pos;
  return forward(leaf, pos);
}

bool Tag::seekLastAtOrBefore(const Probe& probe, Node*& leaf, int& pos) {
  leaf = &descend(probe, true, pos);
  if (pos == int(leaf->count) && !leaf->rightChecked) chainStep(*leaf, true);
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

bool Tag::holdsEntry(const KeyEntry& e, uint32_t records) {
  uint32_t leafAt = 0;
  const bool there = ix_.reading([&] {
    Probe p{reinterpret_cast<const uint8_t*>(e.key.data()), e.key.size(), e.recno};
    Node* leaf;
    int pos;
    if (!seekFirstAtOrAfter(p, leaf, pos) ||
        p.compare(leaf->key(size_t(pos)), leaf->recnos[size_t(pos)], layout_.keyLength) != 0)
      return false;
    leafAt = leaf->offset;
    return true;
  });
  if (!there) return false;
  if (e.recno != 0 && e.recno <= records) return true;
  ix_.damageStands("tag " + info_.name + ": the leaf at offset " + std::to_string(leafAt) + " names record " +
                   std::to_string(e.recno) + ", which the table of " + std::to_string(records) + " records lacks");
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

}  // namespace xbase::cdx
