// A tag's tree changed in place: keys inserted and removed, pages split when full (after a
// removal too), emptied pages taken out of the tree.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/table/cdx_tag.h"
#include "platform/table/table_error.h"

namespace xbase::cdx {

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

// The page split off takes its place among the siblings just before the page it came from.
void Tag::linkBefore(Node& page, Node& left) {
  left.left = page.left;
  left.right = page.offset;
  if (page.left != kNone) {
    Node& l = loadSibling(page.left, page);
    l.right = left.offset;
    l.dirty = true;
  }
  page.left = left.offset;
}

namespace {

// Where to cut a leaf that no longer fits: entries [0, k) go to one page, [k, n) stay in the
// other. The first entry of each page stores its whole key but the trailing fill, so a cut can
// make the second part larger than its entries were: a padded field followed by another (a
// name before a date) shares the blanks of the entry before it as inner bytes. `preferred`
// when both parts fit there, else the cut that leaves the fuller part least full; when no cut
// leaves both fitting (long keys that share much), the longest head that fits, and `whole`
// false: the rest is cut again.
size_t leafCut(Node& leaf, size_t preferred, bool& whole) {
  if (leaf.shapes.size() != leaf.count) leaf.recompute();
  const size_t n = leaf.count, kl = leaf.keyLength();
  std::vector<size_t> stored(n + 1, 0);
  std::vector<uint32_t> maxBefore(n + 1, 0), maxFrom(n + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    stored[i + 1] = stored[i] + shapeStored(leaf.shapes[i], kl);
    maxBefore[i + 1] = std::max(maxBefore[i], leaf.recnos[i]);
  }
  for (size_t i = n; i-- > 0;) maxFrom[i] = std::max(maxFrom[i + 1], leaf.recnos[i]);
  const auto width = [&](uint32_t maxRecno) { return size_t(leafLayoutFor(maxRecno, kl).bytesPerEntry); };
  const auto head = [&](size_t k) { return stored[k] + k * width(maxBefore[k]); };
  const auto rest = [&](size_t k) {
    return kl - shapeTrail(leaf.shapes[k]) + stored[n] - stored[k + 1] + (n - k) * width(maxFrom[k]);
  };
  whole = true;
  if (preferred > 0 && preferred < n && head(preferred) <= kLeafSpace && rest(preferred) <= kLeafSpace)
    return preferred;
  size_t best = 0, bestFuller = SIZE_MAX, longestHead = 1;
  for (size_t k = 1; k < n; ++k) {
    const size_t h = head(k), r = rest(k);
    if (h <= kLeafSpace) longestHead = k;
    if (h <= kLeafSpace && r <= kLeafSpace && std::max(h, r) < bestFuller) {
      best = k;
      bestFuller = std::max(h, r);
    }
  }
  if (best != 0) return best;
  whole = false;
  return longestHead;
}

}  // namespace

// Inserting into a full leaf splits it, and so does a removal that makes the next key store
// more bytes than the removed one freed (see leafCut).
void Tag::splitLeaf(Node& leaf, int insertedAt) {
  Node* page = &leaf;
  for (int guard = 0; guard < int(kLeafSpace); ++guard) {
    const int n = int(page->count);
    // Appending at either end (ascending codes, record numbers) leaves the old page full.
    const int preferred = insertedAt == n - 1 ? n - 1 : insertedAt == 0 ? 1 : n / 2;
    bool whole = true;
    const size_t k = leafCut(*page, size_t(preferred), whole);
    Node& left = ix_.newNode(layout_, true);
    page->moveHeadTo(left, k);
    linkBefore(*page, left);
    if (page->isRoot()) {
      page->attr = kAttrLeaf;
      newRoot(left, *page);
    } else {
      addToParent(depth_ - 1, left);
    }
    if (whole) return;
    // The rest is cut again; the split above may have moved it under another parent, so the
    // way down to it is found anew (its last entry, and so its parent's entry, stayed).
    const Probe last{page->key(page->count - 1), layout_.keyLength, page->recnos[page->count - 1]};
    int pos;
    page = &descend(last, false, pos);
    insertedAt = -1;
  }
  ix_.damage("tag " + info_.name + ": a leaf could not be split into pages that hold its keys");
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
  linkBefore(node, left);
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
    } else {
      if (pos == int(leaf.count) && leaf.count > 0 && depth_ > 0) propagateMax(depth_ - 1, leaf);
      // The key after the one removed now shares only what the key before it shares: where the
      // removed key's trailing blanks were that key's inner blanks (a padded name before a
      // date), it stores more than the removal freed, and the page may no longer hold it.
      if (!leaf.fits()) {
        leaf.recompute();  // the exact record numbers, which may allow narrower entries
        if (!leaf.fits()) splitLeaf(leaf, -1);
      }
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

}  // namespace xbase::cdx
