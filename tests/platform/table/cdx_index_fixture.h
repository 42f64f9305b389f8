// The index tests' readers of a tag's entries and their checks of a whole .CDX file against the
// format's invariants, shared by the tests of the reference indexes, of writing and of damage.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/table/byte_order.h"
#include "platform/table/cdx_index.h"
#include "platform/table/cdx_page.h"
#include "test_support.h"

namespace cdxtest {

using xbase::CdxTag;
using xbase::KeyEntry;
using xbase::TagInfo;
using xbase_test::readFile;
using xbase_test::writeFile;

using Entry = std::pair<std::string, uint32_t>;

inline std::vector<Entry> allEntries(CdxTag& tag) {
  std::vector<Entry> out;
  tag.forEach([&](const KeyEntry& e) {
    out.emplace_back(e.key, e.recno);
    return true;
  });
  return out;
}

inline std::vector<Entry> walkForward(CdxTag& tag) {
  std::vector<Entry> out;
  KeyEntry e;
  for (bool ok = tag.first(e); ok; ok = tag.next(KeyEntry(e), e)) out.emplace_back(e.key, e.recno);
  return out;
}

inline std::vector<Entry> walkBackward(CdxTag& tag) {
  std::vector<Entry> out;
  KeyEntry e;
  for (bool ok = tag.last(e); ok; ok = tag.prev(KeyEntry(e), e)) out.emplace_back(e.key, e.recno);
  std::reverse(out.begin(), out.end());
  return out;
}

inline TagInfo tagInfo(const std::string& name, const std::string& expression, int keyLength, char type = 'C') {
  TagInfo info;
  info.name = name;
  info.expression = expression;
  info.keyLength = uint16_t(keyLength);
  info.keyType = type;
  return info;
}

// A .DBF header with these fields and no records, so that an index beside it learns its
// tags' key types as a structural index does.
inline void writeTableHeader(const std::string& path, const std::vector<std::tuple<std::string, char, int>>& fields) {
  std::string h(32, '\0');
  h[0] = 0x03;
  int recordLength = 1;
  for (const auto& [name, type, length] : fields) {
    std::string d(32, '\0');
    std::memcpy(d.data(), name.data(), name.size());
    d[11] = type;
    d[16] = char(length);
    h += d;
    recordLength += length;
  }
  h += '\x0D';
  xbase::putLE16(h.data() + 8, uint16_t(h.size()));
  xbase::putLE16(h.data() + 10, uint16_t(recordLength));
  writeFile(path, h);
}

// The leaf pages of a tag from left to right, each from its key count on, without the
// sibling pointers (which depend on where pages lie in the file).
inline std::vector<std::string> leafPages(const std::string& path, const std::string& tagName) {
  using namespace xbase::cdx;
  std::string b = readFile(path);
  auto page = [&](uint32_t off) { return reinterpret_cast<const uint8_t*>(b.data() + off); };
  Node list;
  std::string error;
  uint32_t listRoot = xbase::getLE32(b.data());
  EXPECT_TRUE(decodeNode(page(listRoot), listRoot, KeyLayout{10, ' '}, b.size(), list, error)) << error;
  EXPECT_TRUE(list.isLeaf());
  uint32_t header = 0;
  for (size_t i = 0; i < list.count; ++i) {
    std::string name(reinterpret_cast<const char*>(list.key(i)), 10);
    if (name == (tagName + std::string(10, ' ')).substr(0, 10)) header = list.recnos[i];
  }
  EXPECT_NE(header, 0u);
  uint16_t keyLength = xbase::getLE16(page(header) + 12);
  uint32_t off = xbase::getLE32(page(header));
  while (!(xbase::getLE16(page(off)) & kAttrLeaf)) off = xbase::getBE32(page(off) + 12 + keyLength + 4);
  std::vector<std::string> pages;
  for (int guard = 0; guard < 1000; ++guard) {
    pages.push_back(b.substr(off + 2, 2) + b.substr(off + 12, 500));
    off = xbase::getLE32(page(off) + 8);
    if (off == kNone) break;
  }
  return pages;
}

// Checks the whole file against the format's invariants: every interior entry is its
// child's highest entry, the pages of each level are linked both ways in key order, all
// leaves lie at one depth, and every page of the file is used exactly once, by a header,
// a tree or the free-page list (nothing leaks, nothing is shared).
inline void checkStructure(const std::string& path, const std::set<std::string>& zeroFillTags = {},
                           bool allowUnused = false) {
  using namespace xbase::cdx;
  std::string b = readFile(path);
  ASSERT_EQ(b.size() % 512, 0u);
  std::vector<int> use(b.size() / 512, 0);
  auto claim = [&](uint32_t off, const std::string& by) {
    ASSERT_LT(off / 512, use.size()) << by;
    EXPECT_EQ(use[off / 512]++, 0) << "page " << off << " used twice, again by " << by;
  };
  auto page = [&](uint32_t off) { return reinterpret_cast<const uint8_t*>(b.data() + off); };
  auto tree = [&](uint32_t header, const KeyLayout& layout, const std::string& name) {
    std::vector<std::vector<Node>> levels;
    int leafDepth = -1;
    std::function<Entry(uint32_t, int)> walk = [&](uint32_t off, int depth) -> Entry {
      claim(off, name);
      Node n;
      std::string error;
      EXPECT_TRUE(decodeNode(page(off), off, layout, b.size(), n, error)) << error;
      if (int(levels.size()) <= depth) levels.resize(size_t(depth) + 1);
      levels[size_t(depth)].push_back(n);
      EXPECT_EQ(n.isRoot(), depth == 0) << name << " page " << off;
      Entry last;
      for (size_t i = 0; i < n.count; ++i) {
        Entry e(std::string(reinterpret_cast<const char*>(n.key(i)), layout.keyLength), n.recnos[i]);
        if (i > 0) {
          EXPECT_LT(last, e) << name << " page " << off;
        }
        if (!n.isLeaf()) {
          EXPECT_EQ(walk(n.children[i], depth + 1), e) << name << " page " << off << " entry " << i;
        }
        last = e;
      }
      if (n.isLeaf()) {
        if (leafDepth < 0) leafDepth = depth;
        EXPECT_EQ(depth, leafDepth) << name;
        EXPECT_TRUE(n.count > 0 || depth == 0) << name << ": empty leaf " << off;
      }
      return last;
    };
    claim(header, name + " header");
    claim(header + 512, name + " header");
    walk(xbase::getLE32(page(header)), 0);
    for (const auto& level : levels) {
      for (size_t i = 0; i < level.size(); ++i) {
        EXPECT_EQ(level[i].left, i == 0 ? kNone : level[i - 1].offset) << name;
        EXPECT_EQ(level[i].right, i + 1 == level.size() ? kNone : level[i + 1].offset) << name;
      }
    }
    return levels.empty() ? std::vector<Node>() : levels.back();
  };
  auto tagLeaves = tree(0, KeyLayout{10, ' '}, "tag list");
  for (const Node& leaf : tagLeaves) {
    for (size_t i = 0; i < leaf.count; ++i) {
      std::string name(reinterpret_cast<const char*>(leaf.key(i)), 10);
      name.erase(name.find_last_not_of(' ') + 1);
      uint32_t header = leaf.recnos[i];
      KeyLayout layout{xbase::getLE16(page(header) + 12), uint8_t(zeroFillTags.count(name) ? 0 : ' ')};
      tree(header, layout, name);
    }
  }
  for (uint32_t off = xbase::getLE32(page(4)); off != 0 && off != kNone; off = xbase::getLE32(page(off)))
    claim(off, "the free list");
  for (size_t i = 0; i < use.size(); ++i) {
    if (!(allowUnused && use[i] == 0)) {
      EXPECT_EQ(use[i], 1) << "page " << i * 512 << " is used " << use[i] << " times";
    }
  }
}

}  // namespace cdxtest
