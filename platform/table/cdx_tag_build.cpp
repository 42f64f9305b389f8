// A tag's tree built whole: from sorted keys, level by level into page bytes, or freed and
// left as one empty root leaf.
#include "platform/table/cdx_tag.h"

#include <stdexcept>
#include <unordered_set>

#include "platform/table/table_error.h"

namespace xbase::cdx {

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
