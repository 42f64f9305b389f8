#include "platform/table/cdx_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "platform/table/byte_order.h"
#include "platform/table/cdx_page.h"
#include "platform/table/table_error.h"
#include "manifest.h"
#include "test_support.h"

using xbase::CdxIndex;
using xbase::CdxTag;
using xbase::KeyEntry;
using xbase::TableError;
using xbase::TagInfo;
using xbase_test::readFile;
using xbase_test::TempDir;
using xbase_test::writeFile;

namespace {

using Entry = std::pair<std::string, uint32_t>;

std::vector<Entry> allEntries(CdxTag& tag) {
  std::vector<Entry> out;
  tag.forEach([&](const KeyEntry& e) {
    out.emplace_back(e.key, e.recno);
    return true;
  });
  return out;
}

std::vector<Entry> walkForward(CdxTag& tag) {
  std::vector<Entry> out;
  KeyEntry e;
  for (bool ok = tag.first(e); ok; ok = tag.next(KeyEntry(e), e)) out.emplace_back(e.key, e.recno);
  return out;
}

std::vector<Entry> walkBackward(CdxTag& tag) {
  std::vector<Entry> out;
  KeyEntry e;
  for (bool ok = tag.last(e); ok; ok = tag.prev(KeyEntry(e), e)) out.emplace_back(e.key, e.recno);
  std::reverse(out.begin(), out.end());
  return out;
}

TagInfo tagInfo(const std::string& name, const std::string& expression, int keyLength, char type = 'C') {
  TagInfo info;
  info.name = name;
  info.expression = expression;
  info.keyLength = uint16_t(keyLength);
  info.keyType = type;
  return info;
}

// A .DBF header with these fields and no records, so that an index beside it learns its
// tags' key types as a structural index does.
void writeTableHeader(const std::string& path, const std::vector<std::tuple<std::string, char, int>>& fields) {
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
std::vector<std::string> leafPages(const std::string& path, const std::string& tagName) {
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
void checkStructure(const std::string& path, const std::set<std::string>& zeroFillTags = {}, bool allowUnused = false) {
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

// ------------------------------------------------------------------------------------------
// The reference indexes written by the other engine

TEST(CdxReferenceTest, EveryTagReadsInTheManifestOrder) {
  auto tables = xbase_test::readManifest(xbase_test::referenceDir() + "manifest.txt");
  ASSERT_EQ(tables.size(), 4u);
  for (const auto& table : tables) {
    SCOPED_TRACE(table.name);
    auto index = CdxIndex::open(xbase_test::referenceDir() + table.name + ".cdx", true);
    EXPECT_FALSE(index->interruptedUpdateFound());
    ASSERT_EQ(index->tagCount(), int(table.tags.size()));
    for (int i = 0; i < index->tagCount(); ++i) {
      const auto& want = table.tags[size_t(i)];
      CdxTag& tag = index->tag(i);
      SCOPED_TRACE(want.name);
      EXPECT_EQ(tag.info().name, want.name);
      EXPECT_EQ(tag.info().expression, want.expression);
      EXPECT_EQ(tag.info().keyLength, want.keys[0].key.size());
      EXPECT_EQ(tag.info().keyType, want.name == "DELETED" ? 'L' : 'C');
      EXPECT_FALSE(tag.info().unique);
      EXPECT_EQ(index->findTag(want.name == "DELETED" ? "deleted" : want.name), &tag);
      std::vector<Entry> expected;
      for (const auto& k : want.keys) expected.emplace_back(k.key, k.recno);
      EXPECT_EQ(allEntries(tag), expected);
      EXPECT_EQ(walkForward(tag), expected);
      EXPECT_EQ(walkBackward(tag), expected);
      EXPECT_EQ(tag.keyCount(), expected.size());
      // Every key is found at its first and its last record.
      for (size_t j = 0; j < expected.size(); ++j) {
        KeyEntry e;
        const std::string& key = expected[j].first;
        size_t firstOf =
            size_t(std::find_if(expected.begin(), expected.end(), [&](const Entry& x) { return x.first == key; }) -
                   expected.begin());
        ASSERT_TRUE(tag.seek(key, 0, e));
        EXPECT_EQ(Entry(e.key, e.recno), expected[firstOf]);
        ASSERT_TRUE(tag.seekLast(key, 0xFFFFFFFF, e));
        size_t lastOf = firstOf;
        while (lastOf + 1 < expected.size() && expected[lastOf + 1].first == key) ++lastOf;
        EXPECT_EQ(Entry(e.key, e.recno), expected[lastOf]);
        j = lastOf;
      }
    }
    EXPECT_EQ(index->findTag("nosuch"), nullptr);
  }
}

TEST(CdxReferenceTest, AShorterKeySortsBeforeTheKeysItBegins) {
  auto index = CdxIndex::open(xbase_test::referenceDir() + "NoteKeep.cdx", true);
  CdxTag* source = index->findTag("Source");
  ASSERT_NE(source, nullptr);
  auto entries = allEntries(*source);
  auto firstWith =
      std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.first.rfind("QUOTE", 0) == 0; });
  ASSERT_NE(firstWith, entries.end());
  ASSERT_NE(firstWith, entries.begin());
  KeyEntry e;
  ASSERT_TRUE(source->seek("QUOTE", 0, e));
  EXPECT_EQ(Entry(e.key, e.recno), *firstWith);
  ASSERT_TRUE(source->seekLast("QUOTE", 0xFFFFFFFF, e));
  EXPECT_EQ(Entry(e.key, e.recno), *(firstWith - 1));
  EXPECT_FALSE(source->seek(std::string(20, '\xFF'), 0, e));
  EXPECT_FALSE(source->seekLast(std::string(1, '\x01'), 0, e));
}

TEST(CdxReferenceTest, ReadOnlyOpeningNeverWrites) {
  TempDir dir;
  xbase_test::copyReference("Attribs.cdx", dir.path());
  std::string path = dir.path() + "Attribs.cdx";
  std::string before = readFile(path);
  {
    auto index = CdxIndex::open(path, true);
    for (int i = 0; i < index->tagCount(); ++i) allEntries(index->tag(i));
    EXPECT_FALSE(index->refreshIfChanged());
    EXPECT_THROW(index->lockForUpdate(false), TableError);
  }
  EXPECT_EQ(readFile(path), before);
}

// Changes to a file the other engine wrote: its interior nodes split, its leaves empty out.
TEST(CdxReferenceTest, ChangesToAReferenceIndexReadBackAfterReopening) {
  TempDir dir;
  xbase_test::copyReference("NoteKeep.cdx", dir.path());
  xbase_test::copyReference("NoteKeep.dbf", dir.path());
  std::string path = dir.path() + "NoteKeep.cdx";
  std::set<Entry> model;
  {
    auto index = CdxIndex::open(path, false);
    CdxTag& code = *index->findTag("NOTECODE");
    for (const auto& e : allEntries(code)) model.insert(e);
    ASSERT_TRUE(index->lockForUpdate(false));
    for (uint32_t r = 301; r <= 1300; ++r) {
      char key[8];
      std::snprintf(key, sizeof key, "%06u", (r * 7919) % 100000);
      code.insert(std::string(key, 6), r);
      model.emplace(std::string(key, 6), r);
    }
    for (uint32_t r = 1; r <= 250; ++r) {
      char key[8];
      std::snprintf(key, sizeof key, "%06u", r);
      EXPECT_TRUE(code.remove(std::string(key, 6), r));
      model.erase(Entry(std::string(key, 6), r));
    }
    EXPECT_FALSE(code.remove("000001", 1));
    index->unlockAfterUpdate();
  }
  checkStructure(path, {"DELETED"});
  auto index = CdxIndex::open(path, true);
  std::vector<Entry> expected(model.begin(), model.end());
  EXPECT_EQ(allEntries(*index->findTag("NOTECODE")), expected);
  EXPECT_EQ(walkBackward(*index->findTag("NOTECODE")), expected);
  EXPECT_EQ(index->findTag("SOURCE")->keyCount(), 300u);  // the other tags are untouched
  EXPECT_FALSE(index->interruptedUpdateFound());
}

// What our bulk build writes for the reference keys is what the other engine wrote, leaf
// page for leaf page: the same compression, bit fields and filling.
TEST(CdxReferenceTest, BulkBuiltLeavesMatchTheOtherEngineByteForByte) {
  auto tables = xbase_test::readManifest(xbase_test::referenceDir() + "manifest.txt");
  TempDir dir;
  for (const auto& table : tables) {
    for (size_t t = 0; t < table.tags.size(); ++t) {
      const auto& want = table.tags[t];
      SCOPED_TRACE(table.name + " " + want.name);
      std::string refPath = xbase_test::referenceDir() + table.name + ".cdx";
      std::string ours = dir.path() + table.name + "_" + want.name + ".cdx";
      std::vector<KeyEntry> entries;
      for (const auto& k : want.keys) entries.push_back(KeyEntry{k.key, k.recno});
      {
        auto index = CdxIndex::create(ours);
        ASSERT_TRUE(index->lockForUpdate(false));
        CdxTag& tag = index->addTag(
            tagInfo(want.name, want.expression, int(want.keys[0].key.size()), want.name == "DELETED" ? 'L' : 'C'));
        tag.rebuild(entries);
        index->unlockAfterUpdate();
      }
      auto theirs = leafPages(refPath, want.name);
      auto mine = leafPages(ours, want.name);
      ASSERT_EQ(mine.size(), theirs.size());
      for (size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(mine[i], theirs[i]) << "leaf " << i;
    }
  }
}

// ------------------------------------------------------------------------------------------
// Writing

class CdxWriteTest : public ::testing::Test {
 protected:
  std::string path() const { return dir.path() + "notes.cdx"; }
  TempDir dir;
};

// Keys with long shared prefixes, trailing blanks and duplicates, record numbers beyond 2^24,
// and 8-byte numeric keys whose trailing zero bytes compress: inserted and removed at random
// in two tags of one file, checked against a model after reopening.
TEST_F(CdxWriteTest, RandomChangesMatchAModelAfterReopening) {
  writeTableHeader(dir.path() + "notes.dbf", {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10}});
  std::mt19937 rng(20240607);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const std::string prefixes[] = {"", "CHAPTER CHAPTER ", "A", "AAAAAAAAAAAAAAAAAAA", "\xE0\xE0\xE0"};
  auto charKey = [&] {
    std::string k = prefixes[pick(5)];
    int extra = pick(6);
    for (int i = 0; i < extra; ++i) k += " AZ\xE9\x01"[pick(5)];
    k.resize(20, ' ');
    return k;
  };
  auto numKey = [&] {
    std::string k(8, '\0');
    int n = 1 + pick(8);
    for (int i = 0; i < n; ++i) k[size_t(i)] = "\x00\x01\x80\xC1\xFF"[pick(5)];
    return k;
  };
  auto recno = [&] { return pick(10) < 6 ? uint32_t(1 + pick(3000)) : uint32_t(rng() % 0xFFFFFFF0u) + 1; };

  std::set<Entry> model[2];
  std::vector<Entry> live[2];
  {
    auto index = CdxIndex::create(path());
    ASSERT_TRUE(index->lockForUpdate(false));
    CdxTag* tags[2] = {&index->addTag(tagInfo("NAME", "Name", 20)),
                       &index->addTag(tagInfo("AMOUNT", "Amount", 8, 'N'))};
    for (int op = 0; op < 40000; ++op) {
      int t = pick(2);
      if (live[t].empty() || pick(100) < 62) {
        Entry e(t == 0 ? charKey() : numKey(), recno());
        if (!model[t].insert(e).second) continue;
        live[t].push_back(e);
        tags[t]->insert(e.first, e.second);
      } else if (pick(20) == 0) {
        Entry e(t == 0 ? charKey() : numKey(), recno());
        EXPECT_EQ(tags[t]->remove(e.first, e.second), model[t].erase(e) == 1);
        auto it = std::find(live[t].begin(), live[t].end(), e);
        if (it != live[t].end()) live[t].erase(it);
      } else {
        size_t i = size_t(pick(int(live[t].size())));
        Entry e = live[t][i];
        live[t][i] = live[t].back();
        live[t].pop_back();
        model[t].erase(e);
        ASSERT_TRUE(tags[t]->remove(e.first, e.second)) << op;
      }
      if (op % 700 == 699) {
        index->unlockAfterUpdate();
        ASSERT_TRUE(index->lockForUpdate(false));
      }
      if (op % 10000 == 9999) {
        for (int k = 0; k < 2; ++k)
          ASSERT_EQ(allEntries(*tags[k]), std::vector<Entry>(model[k].begin(), model[k].end())) << op;
      }
    }
    index->unlockAfterUpdate();
  }
  checkStructure(path(), {"AMOUNT"});
  auto index = CdxIndex::open(path(), false);
  EXPECT_EQ(index->tag(1).info().keyType, 'N');
  for (int t = 0; t < 2; ++t) {
    CdxTag& tag = index->tag(t);
    std::vector<Entry> expected(model[t].begin(), model[t].end());
    ASSERT_GT(expected.size(), 5000u);
    EXPECT_EQ(allEntries(tag), expected);
    EXPECT_EQ(walkForward(tag), expected);
    EXPECT_EQ(walkBackward(tag), expected);
    EXPECT_EQ(tag.keyCount(), expected.size());
    // Seeks, including shorter keys, and steps from entries that are not there.
    auto less = [](const Entry& a, const Entry& b) {
      return xbase::compareEntry(a.first, a.second, b.first, b.second) < 0;
    };
    for (int i = 0; i < 3000; ++i) {
      Entry probe(t == 0 ? charKey() : numKey(), recno());
      if (pick(3) == 0) probe.first.resize(size_t(pick(int(probe.first.size()))));
      KeyEntry got;
      auto lb = std::lower_bound(expected.begin(), expected.end(), probe, less);
      ASSERT_EQ(tag.seek(probe.first, probe.second, got), lb != expected.end());
      if (lb != expected.end()) {
        ASSERT_EQ(Entry(got.key, got.recno), *lb);
      }
      auto ub = std::upper_bound(expected.begin(), expected.end(), probe, less);
      ASSERT_EQ(tag.seekLast(probe.first, probe.second, got), ub != expected.begin());
      if (ub != expected.begin()) {
        ASSERT_EQ(Entry(got.key, got.recno), *(ub - 1));
      }
      if (probe.first.size() != tag.info().keyLength) continue;
      KeyEntry from{probe.first, probe.second};
      auto after = std::upper_bound(expected.begin(), expected.end(), probe, less);
      ASSERT_EQ(tag.next(from, got), after != expected.end());
      if (after != expected.end()) {
        ASSERT_EQ(Entry(got.key, got.recno), *after);
      }
      auto before = std::lower_bound(expected.begin(), expected.end(), probe, less);
      ASSERT_EQ(tag.prev(from, got), before != expected.begin());
      if (before != expected.begin()) {
        ASSERT_EQ(Entry(got.key, got.recno), *(before - 1));
      }
    }
  }
}

TEST_F(CdxWriteTest, EmptiedPagesAreReusedAndNextSkipsRemovedEntries) {
  auto index = CdxIndex::create(path());
  ASSERT_TRUE(index->lockForUpdate(false));
  CdxTag& tag = index->addTag(tagInfo("CODE", "Code", 6));
  auto key = [](uint32_t i) {
    char k[8];
    std::snprintf(k, sizeof k, "%06u", i);
    return std::string(k, 6);
  };
  for (uint32_t i = 1; i <= 20000; ++i) tag.insert(key(i), i);
  index->unlockAfterUpdate();
  uint64_t full = std::filesystem::file_size(path());

  // Removing the entry a reader stands on: its next is the entry after it.
  KeyEntry at, got;
  ASSERT_TRUE(tag.seek(key(777), 0, at));
  ASSERT_TRUE(index->lockForUpdate(false));
  for (uint32_t i = 700; i <= 900; ++i) ASSERT_TRUE(tag.remove(key(i), i));
  ASSERT_TRUE(tag.next(at, got));
  EXPECT_EQ(got.recno, 901u);
  ASSERT_TRUE(tag.prev(at, got));
  EXPECT_EQ(got.recno, 699u);

  for (uint32_t i = 1; i <= 20000; ++i) tag.remove(key(i), i);
  EXPECT_EQ(tag.keyCount(), 0u);
  EXPECT_FALSE(tag.first(got));
  EXPECT_FALSE(tag.last(got));
  EXPECT_FALSE(tag.seek("", 0, got));
  index->unlockAfterUpdate();

  ASSERT_TRUE(index->lockForUpdate(false));
  for (uint32_t i = 20000; i >= 1; --i) tag.insert(key(i), i);
  index->unlockAfterUpdate();
  EXPECT_LE(std::filesystem::file_size(path()), full + 512);
  index.reset();
  checkStructure(path());
  auto again = CdxIndex::open(path(), true);
  EXPECT_EQ(again->tag(0).keyCount(), 20000u);
  EXPECT_EQ(walkForward(again->tag(0)).back(), Entry(key(20000), 20000));
}

TEST_F(CdxWriteTest, BulkRebuildFillsTheLeavesAndReusesThePages) {
  std::vector<KeyEntry> entries;
  for (uint32_t i = 0; i < 100000; ++i) {
    char k[24];
    std::snprintf(k, sizeof k, "NOTE %07u", i / 3);
    entries.push_back(KeyEntry{std::string(k) + std::string(20 - std::strlen(k), ' '), i + 1});
  }
  auto index = CdxIndex::create(path());
  ASSERT_TRUE(index->lockForUpdate(false));
  CdxTag& tag = index->addTag(tagInfo("SOURCE", "Upper(PadR(Source,20))", 20));
  tag.insert(std::string(20, 'x'), 5);  // replaced by the rebuild
  tag.rebuild(entries);
  index->unlockAfterUpdate();
  uint64_t size = std::filesystem::file_size(path());
  // Each entry stores its last differing digits only: a handful of bytes.
  EXPECT_LT(size, 100000u * 7);

  ASSERT_TRUE(index->lockForUpdate(false));
  tag.rebuild(entries);
  index->unlockAfterUpdate();
  EXPECT_EQ(std::filesystem::file_size(path()), size);

  std::vector<KeyEntry> unsorted = {entries[1], entries[0]};
  ASSERT_TRUE(index->lockForUpdate(false));
  EXPECT_THROW(tag.rebuild(unsorted), TableError);
  tag.insert(entries[5].key, 999999);
  EXPECT_TRUE(tag.remove(entries[7].key, entries[7].recno));
  index->unlockAfterUpdate();
  index.reset();
  checkStructure(path());

  auto again = CdxIndex::open(path(), true);
  auto got = allEntries(again->tag(0));
  ASSERT_EQ(got.size(), entries.size());
  std::set<Entry> expected;
  for (const auto& e : entries) expected.emplace(e.key, e.recno);
  expected.emplace(entries[5].key, 999999);
  expected.erase(Entry(entries[7].key, entries[7].recno));
  EXPECT_EQ(got, std::vector<Entry>(expected.begin(), expected.end()));
}

// Bulk builds at the edges of their pages: no entry, one, a leaf filled exactly and one entry
// more, interior pages filled exactly and one leaf more, a unique tag whose duplicates cross
// leaves. Each must give the entries that inserting them one by one gives, a sound tree, and
// pages that read back and encode again to the very same bytes.
TEST_F(CdxWriteTest, BulkBuildsAtPageEdgesMatchInsertingOneByOne) {
  using namespace xbase::cdx;
  // One key for every entry: the first of a leaf stores 4 bytes, every other none, so each
  // leaf holds (488 - 4) / 3 entries and each interior page 500 / 16.
  const size_t perLeaf = (kLeafSpace - 4) / 3, perInterior = maxInteriorEntries(8);
  struct Case {
    const char* name;
    size_t count;
    bool unique;
  };
  const Case cases[] = {{"empty", 0, false},
                        {"one", 1, false},
                        {"one leaf filled", perLeaf, false},
                        {"one more than a leaf", perLeaf + 1, false},
                        {"one interior page filled", perLeaf * perInterior, false},
                        {"one leaf more than an interior page", perLeaf * perInterior + 1, false},
                        {"three levels", perLeaf * perInterior * 2 + 7, false},
                        {"unique", perLeaf * 5 + 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeyEntry> entries;
    for (uint32_t i = 0; i < c.count; ++i) {
      // Unique: runs of three equal keys, across leaf boundaries; else one key throughout.
      std::string key = c.unique ? "K" + std::to_string(1000000 + i / 3) : "NOTE    ";
      key.resize(8, ' ');
      entries.push_back(KeyEntry{key, i + 1});
    }
    std::vector<Entry> inserted;
    for (const char* way : {"bulk", "one by one"}) {
      std::string file = dir.path() + way + std::to_string(c.count) + ".cdx";
      {
        auto index = CdxIndex::create(file);
        ASSERT_TRUE(index->lockForUpdate(false));
        TagInfo info = tagInfo("NAME", "Name", 8);
        info.unique = c.unique;
        CdxTag& tag = index->addTag(info);
        if (std::string(way) == "bulk") {
          tag.insert("ZZZZZZZZ", 1);  // replaced by the build
          tag.rebuild(entries);
        } else {
          for (const KeyEntry& e : entries) tag.insert(e.key, e.recno);
        }
        index->unlockAfterUpdate();
      }
      checkStructure(file);
      auto index = CdxIndex::open(file, true);
      std::vector<Entry> got = allEntries(index->tag(0));
      EXPECT_EQ(walkBackward(index->tag(0)), got);
      if (inserted.empty() && std::string(way) == "bulk") {
        inserted = got;
      } else {
        EXPECT_EQ(got, inserted);
      }
      if (c.unique) {
        EXPECT_EQ(got.size(), (c.count + 2) / 3);
      } else {
        EXPECT_EQ(got.size(), c.count);
      }
      // Every page of the file reads back into a node that encodes to its very bytes.
      std::string bytes = readFile(file);
      size_t compared = 0;
      for (uint32_t off = 2560; off + 512 <= bytes.size(); off += 512) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + off);
        Node n;
        std::string error;
        if (!decodeNode(p, off, KeyLayout{8, ' '}, bytes.size(), n, error)) continue;  // header or free page
        Page again;
        ASSERT_TRUE(encodeNode(n, again.data()));
        EXPECT_EQ(std::memcmp(again.data(), p, 512), 0) << way << " page " << off;
        ++compared;
      }
      EXPECT_GE(compared, 1 + c.count / perLeaf / 2);
    }
  }
}

TEST_F(CdxWriteTest, LongKeysWithHighRecordNumbers) {
  auto index = CdxIndex::create(path());
  ASSERT_TRUE(index->lockForUpdate(false));
  CdxTag& wide = index->addTag(tagInfo("WIDE", "Title + Title + Title", 240));
  CdxTag& flag = index->addTag(tagInfo("DELETED", "Deleted()", 1, 'L'));
  std::set<Entry> wideModel, flagModel;
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::string k(240, ' ');
    for (int j = 0; j < 1 + int(rng() % 239); ++j) k[size_t(j)] = char('A' + rng() % 3);
    uint32_t r = 0xFFFFFFFFu - rng() % 100000;
    wide.insert(k, r);
    wideModel.emplace(k, r);
    std::string f = rng() % 2 ? "T" : "F";
    flag.insert(f, r);
    flagModel.emplace(f, r);
  }
  index->unlockAfterUpdate();
  index.reset();
  checkStructure(path(), {"DELETED"});
  auto again = CdxIndex::open(path(), true);
  EXPECT_EQ(allEntries(again->tag(0)), std::vector<Entry>(wideModel.begin(), wideModel.end()));
  EXPECT_EQ(allEntries(again->tag(1)), std::vector<Entry>(flagModel.begin(), flagModel.end()));
}

TEST_F(CdxWriteTest, UniqueTagKeepsTheFirstRecordOfEachKey) {
  auto index = CdxIndex::create(path());
  ASSERT_TRUE(index->lockForUpdate(false));
  TagInfo info = tagInfo("CODE", "Code", 3);
  info.unique = true;
  CdxTag& tag = index->addTag(info);
  tag.insert("AAA", 5);
  tag.insert("AAA", 2);
  tag.insert("BBB", 1);
  tag.rebuild({{"CCC", 1}, {"CCC", 2}, {"DDD", 3}});
  index->unlockAfterUpdate();
  index.reset();
  auto again = CdxIndex::open(path(), true);
  EXPECT_TRUE(again->tag(0).info().unique);
  EXPECT_EQ(allEntries(again->tag(0)), (std::vector<Entry>{{"CCC", 1}, {"DDD", 3}}));
}

TEST_F(CdxWriteTest, TagsKeepTheirDefinitionsOrderAndNames) {
  {
    auto index = CdxIndex::create(path());
    EXPECT_THROW(index->addTag(tagInfo("CODE", "Code", 6)), TableError);  // no update lock
    ASSERT_TRUE(index->lockForUpdate(false));
    TagInfo descending = tagInfo("zeta", "Upper(Name)", 10);
    descending.descending = true;
    descending.forExpression = "!Deleted()";
    index->addTag(descending);
    index->addTag(tagInfo("Alpha", "Code", 6));
    index->addTag(tagInfo("Mid", "Deleted()", 1, 'L'));
    EXPECT_THROW(index->addTag(tagInfo("ELEVENCHARS", "Code", 6)), TableError);
    EXPECT_THROW(index->addTag(tagInfo("A B", "Code", 6)), TableError);
    EXPECT_THROW(index->addTag(tagInfo("WIDE", "Code", 241)), TableError);
    EXPECT_THROW(index->addTag(tagInfo("LONG", std::string(600, 'x'), 6)), TableError);
    EXPECT_THROW(index->tag(0).insert("short", 1), TableError);
    index->tag(1).insert("000001", 1);
    index->tag(2).insert("F", 1);
    // Replacing a tag empties it and keeps its place.
    index->addTag(tagInfo("ALPHA", "Code + Code", 12));
    index->tag(1).insert("000002000002", 2);
    index->unlockAfterUpdate();
  }
  auto index = CdxIndex::open(path(), false);
  ASSERT_EQ(index->tagCount(), 3);
  EXPECT_EQ(index->tag(0).info().name, "ZETA");
  EXPECT_TRUE(index->tag(0).info().descending);
  EXPECT_EQ(index->tag(0).info().forExpression, "!Deleted()");
  EXPECT_EQ(index->tag(1).info().name, "ALPHA");
  EXPECT_EQ(index->tag(1).info().expression, "Code + Code");
  EXPECT_EQ(index->tag(1).info().keyLength, 12);
  EXPECT_EQ(index->tag(2).info().name, "MID");
  EXPECT_EQ(index->tag(2).info().keyType, 'L');
  EXPECT_EQ(allEntries(index->tag(1)), (std::vector<Entry>{{"000002000002", 2}}));
  EXPECT_EQ(index->findTag("alpha"), &index->tag(1));

  ASSERT_TRUE(index->lockForUpdate(false));
  index->zap();
  index->unlockAfterUpdate();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(index->tag(i).keyCount(), 0u);
  checkStructure(path(), {"MID"});
  EXPECT_EQ(CdxIndex::open(path(), true)->tag(1).info().expression, "Code + Code");
}

// ------------------------------------------------------------------------------------------
// Handles, the update lock and the in-update mark

TEST_F(CdxWriteTest, AnotherHandleSeesChangesAfterRefreshing) {
  auto a = CdxIndex::create(path());
  ASSERT_TRUE(a->lockForUpdate(false));
  a->addTag(tagInfo("CODE", "Code", 6));
  for (uint32_t i = 1; i <= 3000; ++i) a->tag(0).insert(std::to_string(100000 + i), i);
  a->unlockAfterUpdate();

  auto b = CdxIndex::open(path(), false);
  KeyEntry e;
  ASSERT_TRUE(b->tag(0).seek("101500", 0, e));  // b's cache now holds those pages
  EXPECT_FALSE(b->refreshIfChanged());

  ASSERT_TRUE(a->lockForUpdate(false));
  EXPECT_FALSE(b->lockForUpdate(false));  // one updater at a time
  for (uint32_t i = 1; i <= 3000; i += 2) ASSERT_TRUE(a->tag(0).remove(std::to_string(100000 + i), i));
  a->tag(0).insert("101500", 9999);
  a->addTag(tagInfo("OTHER", "Code", 6));
  a->unlockAfterUpdate();

  EXPECT_TRUE(b->refreshIfChanged());
  EXPECT_FALSE(b->refreshIfChanged());
  ASSERT_EQ(b->tagCount(), 2);
  EXPECT_EQ(b->tag(0).keyCount(), 1501u);
  ASSERT_TRUE(b->tag(0).seek("101500", 0, e));
  EXPECT_EQ(e.recno, 1500u);
  ASSERT_TRUE(b->tag(0).next(e, e));
  EXPECT_EQ(e.recno, 9999u);

  // And the other way round, with b taking the lock.
  ASSERT_TRUE(b->lockForUpdate(false));
  b->tag(1).insert("000001", 1);
  b->unlockAfterUpdate();
  EXPECT_TRUE(a->refreshIfChanged());
  EXPECT_EQ(a->tag(1).keyCount(), 1u);
}

TEST_F(CdxWriteTest, AnUpdaterThatDiesLeavesTheMarkAndItsChangesUnwritten) {
  {
    auto index = CdxIndex::create(path());
    ASSERT_TRUE(index->lockForUpdate(false));
    index->addTag(tagInfo("CODE", "Code", 6)).insert("000001", 1);
    index->unlockAfterUpdate();
  }
  std::string committed = readFile(path());
  {
    auto dying = CdxIndex::open(path(), false);
    ASSERT_TRUE(dying->lockForUpdate(false));
    dying->tag(0).insert("000002", 2);
    // While the updater lives, its mark is no sign of trouble.
    EXPECT_FALSE(CdxIndex::open(path(), true)->interruptedUpdateFound());
  }  // gone without unlockAfterUpdate
  auto index = CdxIndex::open(path(), false);
  EXPECT_TRUE(index->interruptedUpdateFound());
  EXPECT_EQ(allEntries(index->tag(0)), (std::vector<Entry>{{"000001", 1}}));
  index->clearInterrupted();
  EXPECT_FALSE(index->interruptedUpdateFound());
  // Taking the lock over the mark tells it again; a finished update clears it.
  ASSERT_TRUE(index->lockForUpdate(false));
  EXPECT_TRUE(index->interruptedUpdateFound());
  index->unlockAfterUpdate();
  index->clearInterrupted();
  EXPECT_FALSE(CdxIndex::open(path(), false)->interruptedUpdateFound());
  EXPECT_EQ(readFile(path()).substr(0x100, 4), std::string(4, '\0'));
  EXPECT_EQ(readFile(path()).substr(512), committed.substr(512));
}

// After a crash half-way through writing pages, a page may sit on the free list while a
// tree uses it. The rebuild that follows must not hand it out a second time.
TEST_F(CdxWriteTest, RebuildAfterAnInterruptedUpdateTrustsNoOldPage) {
  auto key = [](uint32_t i) { return std::to_string(100000 + i); };
  std::vector<KeyEntry> entries;
  for (uint32_t i = 1; i <= 3000; ++i) entries.push_back(KeyEntry{key(i), i});
  uint32_t headerB = 0;
  {
    auto index = CdxIndex::create(path());
    ASSERT_TRUE(index->lockForUpdate(false));
    CdxTag& a = index->addTag(tagInfo("A", "Code", 6));
    CdxTag& b = index->addTag(tagInfo("B", "Code", 6));
    for (const auto& e : entries) {
      a.insert(e.key, e.recno);
      b.insert(e.key, e.recno);
    }
    for (uint32_t i = 1000; i <= 2000; ++i) a.remove(key(i), i);
    index->unlockAfterUpdate();
  }
  std::string bytes = readFile(path());
  for (uint32_t off = 1024; off + 1024 <= bytes.size(); off += 512) {
    if (uint8_t(bytes[off + 14]) == 0x60) headerB = off;  // the last tag header
  }
  ASSERT_NE(xbase::getLE32(&bytes[4]), 0u);  // pages were freed
  // The crash: B's root page is also the head of the free list, and the mark is still set.
  std::memcpy(&bytes[4], &bytes[headerB], 4);
  bytes[0x100] = 1;
  writeFile(path(), bytes);

  auto index = CdxIndex::open(path(), false);
  ASSERT_TRUE(index->interruptedUpdateFound());
  ASSERT_TRUE(index->lockForUpdate(false));
  index->tag(0).rebuild(entries);
  index->tag(1).rebuild(entries);
  index->unlockAfterUpdate();
  index->clearInterrupted();
  ASSERT_TRUE(index->lockForUpdate(false));
  for (uint32_t i = 1; i <= 3000; i += 2) index->tag(0).remove(key(i), i);
  for (uint32_t i = 3001; i <= 4500; ++i) {
    index->tag(0).insert(key(i), i);
    index->tag(1).insert(key(i), i);
  }
  index->unlockAfterUpdate();
  index.reset();
  checkStructure(path(), {}, true);
  auto again = CdxIndex::open(path(), true);
  EXPECT_EQ(again->tag(0).keyCount(), 1500u + 1500u);
  EXPECT_EQ(again->tag(1).keyCount(), 4500u);
  EXPECT_EQ(allEntries(again->tag(1)).back(), Entry(key(4500), 4500));
}

TEST(CdxProtocolTest, AMarkLeftInTheHeaderIsFoundAtOpen) {
  TempDir dir;
  xbase_test::copyReference("SysTable.cdx", dir.path());
  std::string path = dir.path() + "SysTable.cdx";
  std::string bytes = readFile(path);
  bytes[0x100] = 1;
  writeFile(path, bytes);
  EXPECT_TRUE(CdxIndex::open(path, true)->interruptedUpdateFound());
  EXPECT_TRUE(CdxIndex::open(path, false)->interruptedUpdateFound());
}

// ------------------------------------------------------------------------------------------
// Damaged files

// Opens the index and reads every tag both ways; answers the error, "" when all went well.
// After a failure the handle must refuse to change the file.
std::string readEverything(const std::string& path) {
  std::unique_ptr<CdxIndex> index;
  try {
    index = CdxIndex::open(path, false);
    for (int i = 0; i < index->tagCount(); ++i) {
      allEntries(index->tag(i));
      walkBackward(index->tag(i));
      index->tag(i).keyCount();
    }
    return "";
  } catch (const TableError& e) {
    if (index) {
      EXPECT_THROW(index->lockForUpdate(false), TableError);
    }
    return e.what();
  }
}

TEST(CdxDamageTest, BrokenPagesGiveATableErrorAndAreNotWritten) {
  // NoteKeep.cdx: tag NOTECODE's header at 0x600, interior root at 0xE00 over the leaves at
  // 0xA00, 0xC00, 0x1000 (keys of 6 bytes, entries of 3 bytes).
  struct Case {
    const char* what;
    std::function<void(std::string&)> breakIt;
    const char* message;
  } cases[] = {
      {"leaf key count", [](std::string& b) { xbase::putLE16(&b[0xA02], 900); }, "page at offset 2560 has 900 keys"},
      // The keys would be hidden: every entry still there, the count saying none or fewer.
      {"leaf key count 0", [](std::string& b) { xbase::putLE16(&b[0xA02], 0); },
       "page at offset 2560 has 0 keys, which leave 488"},
      {"leaf key count one short", [](std::string& b) { xbase::putLE16(&b[0xA02], xbase::getLE16(&b[0xA02]) - 1); },
       "bytes free, not the"},
      {"leaf bit widths", [](std::string& b) { b[0xA00 + 20] = 30; }, "bit fields"},
      {"leaf entry size", [](std::string& b) { b[0xA00 + 23] = 0; }, "bit fields"},
      {"first key shares bytes", [](std::string& b) { b[0xA00 + 24 + 2] |= 0x08; }, "does not decode"},
      {"child off the page grid", [](std::string& b) { xbase::putBE32(&b[0xE00 + 12 + 6 + 4], 0xA01); }, "not a page"},
      {"child past the end", [](std::string& b) { xbase::putBE32(&b[0xE00 + 12 + 6 + 4], 0x100000); }, "not a page"},
      {"child is itself", [](std::string& b) { xbase::putBE32(&b[0xE00 + 12 + 6 + 4], 0xE00); }, "not a page"},
      {"leaf its own sibling", [](std::string& b) { xbase::putLE32(&b[0xC08], 0xC00); }, "own sibling"},
      {"leaves in a loop", [](std::string& b) { xbase::putLE32(&b[0x1008], 0xA00); }, "loop"},
      {"sibling of another level", [](std::string& b) { xbase::putLE32(&b[0x1008], 0xE00); }, "another level"},
      {"interior key count", [](std::string& b) { xbase::putLE16(&b[0xE02], 40); }, "has 40 keys"},
      {"node type", [](std::string& b) { xbase::putLE16(&b[0xE00], 9); }, "unknown node type"},
      {"tag key length", [](std::string& b) { xbase::putLE16(&b[0x600 + 12], 0); }, "keys of 0 bytes"},
      {"tag expression outside", [](std::string& b) { xbase::putLE16(&b[0x600 + 508], 510); }, "expression outside"},
      {"tag root outside", [](std::string& b) { xbase::putLE32(&b[0x600], 0x7FFFFE00); }, "not a page"},
      {"free list outside", [](std::string& b) { xbase::putLE32(&b[4], 0x123); }, "free-page list"},
      {"not a compound index", [](std::string& b) { xbase::putLE16(&b[12], 30); }, "not that of a compound index"},
      {"cut short", [](std::string& b) { b.resize(1000); }, "too short"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    xbase_test::copyReference("NoteKeep.cdx", dir.path());
    std::string path = dir.path() + "NoteKeep.cdx";
    std::string bytes = readFile(path);
    c.breakIt(bytes);
    writeFile(path, bytes);
    std::string error = readEverything(path);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.rfind("NoteKeep.cdx: ", 0), 0u) << error;
    EXPECT_EQ(readFile(path), bytes);
  }
}

// A writer's changed pages go through a mapping of the file, where touching a page past the
// end of the file would be a fault: an index cut short under an open writer (by anything
// that does not keep to the lock) is written past its end instead, and the writer goes on.
TEST(CdxDamageTest, AnIndexCutUnderAnOpenWriterIsNoFault) {
  TempDir dir;
  std::string path = dir.path() + "cut.cdx";
  auto index = CdxIndex::create(path);
  ASSERT_TRUE(index->lockForUpdate(false));
  CdxTag& tag = index->addTag(tagInfo("CODE", "Code", 6));
  for (uint32_t i = 1; i <= 2000; ++i) tag.insert(std::to_string(100000 + i), i);
  index->unlockAfterUpdate();
  std::filesystem::resize_file(path, 2048);
  ASSERT_TRUE(index->lockForUpdate(false));
  for (uint32_t i = 2001; i <= 2100; ++i) tag.insert(std::to_string(100000 + i), i);
  index->unlockAfterUpdate();
  EXPECT_GT(std::filesystem::file_size(path), 2048u);
}

// A child pointer back to the root of a deep tree: the root met again below ends the way down.
TEST(CdxDamageTest, ACycleThroughTheRootEndsInAnError) {
  TempDir dir;
  std::string path = dir.path() + "deep.cdx";
  {
    auto index = CdxIndex::create(path);
    ASSERT_TRUE(index->lockForUpdate(false));
    CdxTag& tag = index->addTag(tagInfo("WIDE", "Title", 120));
    std::vector<KeyEntry> entries;
    for (uint32_t i = 0; i < 400; ++i)
      entries.push_back(KeyEntry{std::to_string(100000 + i) + std::string(114, '#'), i + 1});
    tag.rebuild(entries);
    index->unlockAfterUpdate();
  }
  std::string bytes = readFile(path);
  uint32_t header = 0;
  for (uint32_t off = 1024; off + 1024 <= bytes.size(); off += 512) {
    if (uint8_t(bytes[off + 14]) == 0x60) header = off;
  }
  uint32_t root = xbase::getLE32(&bytes[header]);
  // Root -> child -> grandchild: point the grandchild's first child at the root.
  uint32_t child = xbase::getBE32(&bytes[root + 12 + 120 + 4]);
  ASSERT_EQ(xbase::getLE16(&bytes[child]) & 2, 0);
  uint32_t grandchild = xbase::getBE32(&bytes[child + 12 + 120 + 4]);
  ASSERT_EQ(xbase::getLE16(&bytes[grandchild]) & 2, 0);
  xbase::putBE32(&bytes[grandchild + 12 + 120 + 4], root);
  writeFile(path, bytes);
  EXPECT_NE(readEverything(path).find("does not end at the key"), std::string::npos);
}

}  // namespace
