// One 512-byte page of a compound .CDX decoded into a node, and encoded back: interior nodes
// of full keys, leaves compressed by shared-prefix and trailing-byte counts.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/table/byte_order.h"

namespace xbase::cdx {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kHeaderSize = 1024;  // a tag header takes two pages
constexpr uint32_t kNone = 0xFFFFFFFF;  // no sibling
constexpr int kMaxDepth = 64;
constexpr uint16_t kMaxKeyLength = 240;
constexpr uint16_t kTagNameLength = 10;
constexpr uint16_t kAttrRoot = 1;
constexpr uint16_t kAttrLeaf = 2;
constexpr size_t kLeafHeader = 24;
constexpr size_t kLeafSpace = kPageSize - kLeafHeader;
constexpr size_t kInteriorHeader = 12;
constexpr size_t kInteriorSpace = kPageSize - kInteriorHeader;

using Page = std::array<uint8_t, kPageSize>;

// What a tag's pages need to know about its keys: their length, and the byte that
// compressed leaves leave out at the end (a blank for character keys, 0 otherwise).
struct KeyLayout {
  uint16_t keyLength = 0;
  uint8_t fill = ' ';
};

inline size_t maxInteriorEntries(size_t keyLength) { return kInteriorSpace / (keyLength + 8); }

inline int bitsFor(uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }

// The bit fields of one leaf entry: record number, then the count of bytes shared with the
// previous key, then the count of trailing fill bytes. Three bytes when the record numbers
// allow it (as the reference files have them), more when they grow.
struct LeafLayout {
  int bytesPerEntry;
  int recBits;
  int dupBits;
  int trailBits;
};

inline LeafLayout leafLayoutFor(uint32_t maxRecno, size_t keyLength) {
  int kb = bitsFor(keyLength);
  int rb = std::max(bitsFor(maxRecno), 1);
  int bytes = std::max(3, (rb + 2 * kb + 7) / 8);
  int rec = std::min(32, bytes * 8 - 2 * kb);
  int extra = bytes * 8 - 2 * kb - rec;
  return LeafLayout{bytes, rec, kb + extra / 2, kb + extra - extra / 2};
}

// The most pages a tree of `entries` keys of `keyLength` bytes takes when built bottom-up
// (every leaf filled with uncompressed entries of the widest kind, every interior page full).
inline size_t pagesForAtMost(size_t entries, size_t keyLength) {
  const size_t widest = size_t(leafLayoutFor(0xFFFFFFFFu, keyLength).bytesPerEntry);
  const size_t perLeaf = std::max<size_t>(1, kLeafSpace / (widest + keyLength));
  const size_t perInterior = std::max<size_t>(2, maxInteriorEntries(keyLength));
  size_t level = std::max<size_t>(1, (entries + perLeaf - 1) / perLeaf);
  size_t pages = level;
  while (level > 1) {
    level = (level + perInterior - 1) / perInterior;
    pages += level;
  }
  return pages;
}

inline size_t trailingFill(const uint8_t* key, const KeyLayout& layout) {
  size_t n = layout.keyLength;
  const uint64_t fills = 0x0101010101010101ull * layout.fill;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, key + n - 8, 8);
    if (w != fills) break;
    n -= 8;
  }
  while (n > 0 && key[n - 1] == layout.fill) --n;
  return layout.keyLength - n;
}

inline size_t sharedPrefix(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  // Eight bytes at a time; the first that differ are found from the lowest set bit of the
  // difference (the words are read in memory order, little-endian).
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + size_t(__builtin_ctzll(x ^ y) / 8);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// How a leaf entry is compressed: bytes shared with the previous key (low byte) and trailing
// fill bytes left out (high byte).
using Shape = uint16_t;
inline Shape shapeOf(const uint8_t* prev, const uint8_t* key, const KeyLayout& layout) {
  size_t trail = trailingFill(key, layout);
  size_t dup = prev ? sharedPrefix(prev, key, layout.keyLength - trail) : 0;
  return Shape(dup | (trail << 8));
}
inline size_t shapeDup(Shape s) { return s & 0xFF; }
inline size_t shapeTrail(Shape s) { return s >> 8; }
inline size_t shapeStored(Shape s, size_t keyLength) { return keyLength - shapeDup(s) - shapeTrail(s); }

// A page's bytes held apart from the node (copied with it), for nodes that are written.
struct PageImage {
  std::unique_ptr<Page> page;
  PageImage() = default;
  PageImage(const PageImage& other) : page(other.page ? std::make_unique<Page>(*other.page) : nullptr) {}
  PageImage& operator=(const PageImage& other) {
    if (this != &other) page = other.page ? std::make_unique<Page>(*other.page) : nullptr;
    return *this;
  }
  PageImage(PageImage&&) noexcept = default;
  PageImage& operator=(PageImage&&) noexcept = default;
};

struct Node {
  uint32_t offset = 0;
  uint16_t attr = 0;
  uint32_t left = kNone;
  uint32_t right = kNone;
  uint32_t count = 0;
  bool dirty = false;
  // Interior nodes: entry i's child was found to hold keys that lie between entry i - 1 and
  // entry i, its last key equal to entry i (Tag::child). Entries from the first one changed
  // since are not known to be checked.
  std::vector<uint8_t> childChecked;
  // Leaves: the sibling pointer that way was found to name the leaf the pages above lead to
  // next (Tag::chainStep).
  bool rightChecked = false;
  bool leftChecked = false;
  KeyLayout layout;
  std::vector<uint8_t> keys;  // count * keyLength bytes
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;  // interior nodes only
  // Leaves: an upper bound of the record numbers, the key bytes the page stores, and each
  // entry's compression, kept up to date by every change so that writing the page back does
  // not compare the keys again.
  uint32_t maxRecno = 0;
  size_t tailBytes = 0;
  std::vector<Shape> shapes;
  // The page as this handle last encoded it, and the first entry changed since (entries
  // before it are in the image as they are now): writing the page again re-encodes only from
  // there, so an entry added at the end of a page costs one entry's encoding, not the page's.
  PageImage image;
  uint32_t firstChanged = 0;

  void changedFrom(size_t entry) {
    if (entry < firstChanged) firstChanged = uint32_t(entry);
    if (entry < childChecked.size()) childChecked.resize(entry);
    dirty = true;
  }

  bool isLeaf() const { return attr & kAttrLeaf; }
  bool isRoot() const { return attr & kAttrRoot; }
  size_t keyLength() const { return layout.keyLength; }
  const uint8_t* key(size_t i) const { return keys.data() + i * layout.keyLength; }

  bool fits() const {
    return count * size_t(leafLayoutFor(maxRecno, keyLength()).bytesPerEntry) + tailBytes <= kLeafSpace;
  }
  void recompute() {
    maxRecno = 0;
    tailBytes = 0;
    shapes.clear();
    if (!isLeaf()) return;
    shapes.resize(count);
    const size_t kl = keyLength();
    for (size_t i = 0; i < count; ++i) {
      maxRecno = std::max(maxRecno, recnos[i]);
      shapes[i] = shapeOf(i ? key(i - 1) : nullptr, key(i), layout);
      tailBytes += shapeStored(shapes[i], kl);
    }
  }

  // Leaf changes keep the compression up to date: only the next entry's changes beside the
  // one inserted or removed.
  void insertEntry(size_t pos, const uint8_t* k, uint32_t recno) {
    const size_t kl = keyLength();
    const uint8_t* prev = pos ? key(pos - 1) : nullptr;
    Shape shape = shapeOf(prev, k, layout);
    if (pos < count) {
      tailBytes -= shapeStored(shapes[pos], kl);
      shapes[pos] = shapeOf(k, key(pos), layout);
      tailBytes += shapeStored(shapes[pos], kl);
    }
    tailBytes += shapeStored(shape, kl);
    keys.insert(keys.begin() + ptrdiff_t(pos * kl), k, k + kl);
    recnos.insert(recnos.begin() + ptrdiff_t(pos), recno);
    shapes.insert(shapes.begin() + ptrdiff_t(pos), shape);
    ++count;
    maxRecno = std::max(maxRecno, recno);
    changedFrom(pos);
  }
  void eraseEntry(size_t pos) {
    const size_t kl = keyLength();
    const uint8_t* prev = pos ? key(pos - 1) : nullptr;
    tailBytes -= shapeStored(shapes[pos], kl);
    if (pos + 1 < count) {
      tailBytes -= shapeStored(shapes[pos + 1], kl);
      shapes[pos + 1] = shapeOf(prev, key(pos + 1), layout);
      tailBytes += shapeStored(shapes[pos + 1], kl);
    }
    keys.erase(keys.begin() + ptrdiff_t(pos * kl), keys.begin() + ptrdiff_t((pos + 1) * kl));
    recnos.erase(recnos.begin() + ptrdiff_t(pos));
    shapes.erase(shapes.begin() + ptrdiff_t(pos));
    --count;
    changedFrom(pos);
  }
  void insertChild(size_t pos, const uint8_t* k, uint32_t recno, uint32_t child) {
    keys.insert(keys.begin() + ptrdiff_t(pos * keyLength()), k, k + keyLength());
    recnos.insert(recnos.begin() + ptrdiff_t(pos), recno);
    children.insert(children.begin() + ptrdiff_t(pos), child);
    ++count;
    changedFrom(pos);
  }
  void eraseChild(size_t pos) {
    keys.erase(keys.begin() + ptrdiff_t(pos * keyLength()), keys.begin() + ptrdiff_t((pos + 1) * keyLength()));
    recnos.erase(recnos.begin() + ptrdiff_t(pos));
    children.erase(children.begin() + ptrdiff_t(pos));
    --count;
    changedFrom(pos);
  }
  void setEntry(size_t i, const uint8_t* k, uint32_t recno) {
    if (k != key(i)) std::memmove(keys.data() + i * keyLength(), k, keyLength());
    recnos[i] = recno;
    changedFrom(i);
  }
  // Moves entries [0, k) into the empty node `dest`.
  void moveHeadTo(Node& dest, size_t k) {
    size_t kl = keyLength();
    dest.keys.assign(keys.begin(), keys.begin() + ptrdiff_t(k * kl));
    dest.recnos.assign(recnos.begin(), recnos.begin() + ptrdiff_t(k));
    keys.erase(keys.begin(), keys.begin() + ptrdiff_t(k * kl));
    recnos.erase(recnos.begin(), recnos.begin() + ptrdiff_t(k));
    if (!isLeaf()) {
      dest.children.assign(children.begin(), children.begin() + ptrdiff_t(k));
      children.erase(children.begin(), children.begin() + ptrdiff_t(k));
    }
    dest.count = uint32_t(k);
    count -= uint32_t(k);
    recompute();
    dest.recompute();
    changedFrom(0);
    dest.changedFrom(0);
  }
  void makeEmptyRootLeaf() {
    attr = kAttrRoot | kAttrLeaf;
    left = right = kNone;
    keys.clear();
    recnos.clear();
    shapes.clear();
    children.clear();
    count = 0;
    recompute();
    changedFrom(0);
  }
};

// How entry i of decoded node a sorts against entry j of b of the same tag (key bytes, then
// record number): below 0, 0 or above 0.
inline int compareEntries(const Node& a, size_t i, const Node& b, size_t j) {
  const int c = std::memcmp(a.key(i), b.key(j), a.layout.keyLength);
  if (c != 0) return c;
  return a.recnos[i] < b.recnos[j] ? -1 : a.recnos[i] > b.recnos[j] ? 1 : 0;
}

// Decodes the page at `offset`. Answers false with `error` naming the damage (key count
// beyond what fits, bit fields wider than an entry, pointers off the page grid or past
// `fileEnd`); never reads outside the page.
inline bool decodeNode(const uint8_t* p, uint32_t offset, const KeyLayout& layout, uint64_t fileEnd, Node& n,
                       std::string& error) {
  auto at = "the page at offset " + std::to_string(offset);
  auto bad = [&](const std::string& what) {
    error = at + " " + what;
    return false;
  };
  auto pointerOk = [&](uint32_t ptr) {
    return ptr % kPageSize == 0 && ptr >= kHeaderSize && uint64_t(ptr) + kPageSize <= fileEnd;
  };
  const size_t kl = layout.keyLength;
  n.offset = offset;
  n.layout = layout;
  n.attr = getLE16(p);
  n.count = getLE16(p + 2);
  n.left = getLE32(p + 4);
  n.right = getLE32(p + 8);
  n.dirty = false;
  if (n.attr > 3) return bad("has the unknown node type " + std::to_string(n.attr));
  if ((n.left != kNone && !pointerOk(n.left)) || (n.right != kNone && !pointerOk(n.right)))
    return bad("has a sibling pointer outside the file");
  if (n.left == offset || n.right == offset) return bad("is its own sibling");
  n.children.clear();
  n.childChecked.clear();
  n.rightChecked = n.leftChecked = false;
  if (!n.isLeaf()) {
    if (n.count == 0 || n.count > maxInteriorEntries(kl)) return bad("has " + std::to_string(n.count) + " keys");
    n.keys.resize(n.count * kl);
    n.recnos.resize(n.count);
    n.children.resize(n.count);
    const uint8_t* e = p + kInteriorHeader;
    for (size_t i = 0; i < n.count; ++i, e += kl + 8) {
      std::memcpy(n.keys.data() + i * kl, e, kl);
      n.recnos[i] = getBE32(e + kl);
      n.children[i] = getBE32(e + kl + 4);
      if (!pointerOk(n.children[i]) || n.children[i] == offset)
        return bad("points to offset " + std::to_string(n.children[i]) + ", which is not a page of the file");
      if (i > 0 && compareEntries(n, i - 1, n, i) >= 0)
        return bad("has keys out of order at entry " + std::to_string(i + 1));
    }
    n.recompute();
    return true;
  }
  uint32_t recMask = getLE32(p + 14);
  uint8_t dupMask = p[18], trailMask = p[19];
  int recBits = p[20], dupBits = p[21], trailBits = p[22], bytes = p[23];
  if (bytes < 1 || bytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
      recBits + dupBits + trailBits > bytes * 8)
    return bad("declares entry bit fields that do not fit its entries");
  // Each mask is its field's width in ones: a bit flipped in one reads wrong record numbers or
  // shared and trailing counts that still decode, and so lands seeks on other records or hides
  // keys without a word.
  const auto ones = [](int bits) { return bits >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bits) - 1; };
  if (recMask != ones(recBits) || dupMask != ones(dupBits) || trailMask != ones(trailBits))
    return bad("declares entry masks that are not its bit widths");
  if (n.count * size_t(bytes) > kLeafSpace) return bad("has " + std::to_string(n.count) + " keys");
  n.keys.resize(n.count * kl);
  n.recnos.resize(n.count);
  size_t entriesEnd = kLeafHeader + n.count * size_t(bytes);
  size_t tail = kPageSize;
  for (size_t i = 0; i < n.count; ++i) {
    uint64_t v = 0;
    const uint8_t* e = p + kLeafHeader + i * size_t(bytes);
    for (int b = bytes - 1; b >= 0; --b) v = (v << 8) | e[b];
    uint32_t recno = uint32_t(v & recMask);
    size_t dup = size_t((v >> recBits) & dupMask);
    size_t trail = size_t((v >> (recBits + dupBits)) & trailMask);
    if (dup + trail > kl || (i == 0 && dup > 0)) return bad("has a key that does not decode");
    size_t stored = kl - dup - trail;
    if (tail < entriesEnd + stored) return bad("has more key bytes than fit");
    tail -= stored;
    uint8_t* k = n.keys.data() + i * kl;
    if (dup) std::memcpy(k, k - kl, dup);
    std::memcpy(k + dup, p + tail, stored);
    std::memset(k + dup + stored, layout.fill, trail);
    n.recnos[i] = recno;
    // Keys out of order would be missed by every seek that halves the page and hidden from
    // walks that stop at the first step that goes backwards.
    if (i > 0 && compareEntries(n, i - 1, n, i) >= 0)
      return bad("has keys out of order at entry " + std::to_string(i + 1));
  }
  // The free bytes are what the entries and their keys leave: a count that disagrees (a count
  // of 0 over a full page) would hide keys without a word.
  const size_t freeBytes = getLE16(p + 12);
  if (freeBytes != tail - entriesEnd)
    return bad("has " + std::to_string(n.count) + " keys, which leave " + std::to_string(tail - entriesEnd) +
               " bytes free, not the " + std::to_string(freeBytes) + " it says");
  n.recompute();
  return true;
}

// The fixed part of every page: node type, key count and the two siblings; the rest zero.
inline void encodePageHead(uint8_t* p, uint16_t attr, size_t count, uint32_t left, uint32_t right) {
  std::memset(p, 0, kPageSize);
  putLE16(p, attr);
  putLE16(p + 2, uint16_t(count));
  putLE32(p + 4, left);
  putLE32(p + 8, right);
}

// The entries of an interior page: key(i), record(i) and child(i) for i below `count`.
template <class KeyAt, class RecAt, class ChildAt>
inline void encodeInteriorEntries(uint8_t* p, size_t count, size_t kl, KeyAt key, RecAt record, ChildAt child) {
  uint8_t* e = p + kInteriorHeader;
  for (size_t i = 0; i < count; ++i, e += kl + 8) {
    std::memcpy(e, key(i), kl);
    putBE32(e + kl, record(i));
    putBE32(e + kl + 4, child(i));
  }
}

// The entries of a leaf page, compressed as shape(i) says against the entry before; maxRecno
// is the highest record number among them, which decides the entry width. Answers false when
// they do not fit the page (`p` is then unusable).
// Entries before `from` are left as they are, their key bytes above `tail`.
template <class KeyAt, class RecAt, class ShapeAt>
inline bool encodeLeafEntries(uint8_t* p, size_t count, size_t kl, uint32_t maxRecno, KeyAt key, RecAt record,
                              ShapeAt shape, size_t from = 0, size_t tail = kPageSize) {
  LeafLayout L = leafLayoutFor(maxRecno, kl);
  putLE32(p + 14, L.recBits == 32 ? 0xFFFFFFFFu : (uint32_t(1) << L.recBits) - 1);
  p[18] = uint8_t((1u << L.dupBits) - 1);
  p[19] = uint8_t((1u << L.trailBits) - 1);
  p[20] = uint8_t(L.recBits);
  p[21] = uint8_t(L.dupBits);
  p[22] = uint8_t(L.trailBits);
  p[23] = uint8_t(L.bytesPerEntry);
  const size_t bpe = size_t(L.bytesPerEntry);
  size_t entriesEnd = kLeafHeader + count * bpe;
  const int dupShift = L.recBits, trailShift = L.recBits + L.dupBits;
  constexpr bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  for (size_t i = from; i < count; ++i) {
    const uint8_t* k = key(i);
    const Shape s = shape(i);
    const size_t dup = shapeDup(s), trail = shapeTrail(s);
    size_t stored = kl - dup - trail;
    if (tail < entriesEnd + stored) return false;
    uint64_t v = uint64_t(record(i)) | (uint64_t(dup) << dupShift) | (uint64_t(trail) << trailShift);
    uint8_t* e = p + kLeafHeader + i * bpe;
    if (littleEndian && kLeafHeader + i * bpe + 8 <= tail) {
      // One store: the bytes past the entry are the next entry's or free space, written after.
      std::memcpy(e, &v, 8);
    } else {
      for (size_t b = 0; b < bpe; ++b, v >>= 8) e[b] = uint8_t(v);
    }
    tail -= stored;
    const uint8_t* from = k + dup;
    uint8_t* to = p + tail;
    if (stored <= 16) {
      for (size_t b = 0; b < stored; ++b) to[b] = from[b];
    } else {
      std::memcpy(to, from, stored);
    }
  }
  putLE16(p + 12, uint16_t(tail - entriesEnd));
  return true;
}

// Writes the node into `p` (512 bytes). Answers false when a leaf does not fit (a page read
// from another engine's narrower entries, for instance); `p` is then unusable.
inline bool encodeNode(Node& n, uint8_t* p);

// The node's page image brought up to date: entries from the first one changed on are
// encoded again into the image of the last encoding, when that image has the same entry
// layout; otherwise the page is encoded whole. The bytes are those encodeNode gives. Answers
// nullptr when a leaf does not fit (as encodeNode).
inline const uint8_t* encodeImage(Node& n) {
  const size_t kl = n.keyLength();
  if (!n.image.page) {
    n.image.page = std::make_unique<Page>();
    n.firstChanged = 0;
  }
  uint8_t* p = n.image.page->data();
  const size_t from = std::min<size_t>(n.firstChanged, n.count);
  // Until it succeeds, the image counts as holding nothing (a failed encoding leaves it unusable).
  n.firstChanged = 0;
  // What the image held when it was last encoded.
  const size_t before = getLE16(p + 2);
  bool whole = from == 0;
  LeafLayout L{};
  size_t tail = kPageSize;
  if (!whole && n.isLeaf()) {
    uint32_t maxRecno = 0;
    for (uint32_t r : n.recnos) maxRecno = std::max(maxRecno, r);
    L = leafLayoutFor(maxRecno, kl);
    n.maxRecno = maxRecno;
    if (n.shapes.size() != n.count) n.recompute();
    // The key bytes of the entries kept lie at the end of the page, the first entry's last:
    // all the page's key bytes but those of the entries changed.
    size_t changedBytes = 0;
    for (size_t i = from; i < n.count; ++i) changedBytes += shapeStored(n.shapes[i], kl);
    tail = kPageSize - (n.tailBytes - changedBytes);
    whole = p[20] != L.recBits || p[21] != L.dupBits || p[22] != L.trailBits || p[23] != L.bytesPerEntry ||
            getLE16(p) != n.attr || tail < kLeafHeader + from * size_t(L.bytesPerEntry);
  } else if (!whole) {
    whole = getLE16(p) != n.attr;
  }
  if (whole) {
    if (!encodeNode(n, p)) return nullptr;
  } else if (!n.isLeaf()) {
    putLE16(p + 2, uint16_t(n.count));
    putLE32(p + 4, n.left);
    putLE32(p + 8, n.right);
    const size_t entry = kl + 8;
    encodeInteriorEntries(
        p + from * entry, n.count - from, kl, [&](size_t i) { return n.key(from + i); },
        [&](size_t i) { return n.recnos[from + i]; }, [&](size_t i) { return n.children[from + i]; });
    if (before > n.count) std::memset(p + kInteriorHeader + n.count * entry, 0, (before - n.count) * entry);
  } else {
    // From the first changed entry's bits down to the kept entries' key bytes everything is
    // encoded anew or becomes free space, which is zero.
    const size_t clearFrom = kLeafHeader + from * size_t(L.bytesPerEntry);
    std::memset(p + clearFrom, 0, tail - clearFrom);
    putLE16(p + 2, uint16_t(n.count));
    putLE32(p + 4, n.left);
    putLE32(p + 8, n.right);
    if (!encodeLeafEntries(
            p, n.count, kl, n.maxRecno, [&](size_t i) { return n.key(i); }, [&](size_t i) { return n.recnos[i]; },
            [&](size_t i) { return n.shapes[i]; }, from, tail))
      return nullptr;
  }
  n.firstChanged = n.count;
#ifndef NDEBUG
  Page check;
  Node copy;
  copy.attr = n.attr;
  copy.count = n.count;
  copy.left = n.left;
  copy.right = n.right;
  copy.layout = n.layout;
  copy.keys = n.keys;
  copy.recnos = n.recnos;
  copy.children = n.children;
  copy.shapes = n.shapes;
  if (!encodeNode(copy, check.data()) || check != *n.image.page)
    throw std::logic_error("the page image at offset " + std::to_string(n.offset) + " differs from its encoding");
#endif
  return p;
}

inline bool encodeNode(Node& n, uint8_t* p) {
  const size_t kl = n.keyLength();
  encodePageHead(p, n.attr, n.count, n.left, n.right);
  if (!n.isLeaf()) {
    encodeInteriorEntries(
        p, n.count, kl, [&](size_t i) { return n.key(i); }, [&](size_t i) { return n.recnos[i]; },
        [&](size_t i) { return n.children[i]; });
    return true;
  }
  // The exact record-number range decides the entry width (removals may have lowered it).
  uint32_t maxRecno = 0;
  for (uint32_t r : n.recnos) maxRecno = std::max(maxRecno, r);
  n.maxRecno = maxRecno;
  if (n.shapes.size() != n.count) n.recompute();
  return encodeLeafEntries(
      p, n.count, kl, maxRecno, [&](size_t i) { return n.key(i); }, [&](size_t i) { return n.recnos[i]; },
      [&](size_t i) { return n.shapes[i]; });
}

}  // namespace xbase::cdx
