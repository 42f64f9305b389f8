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
#include "cdx_index_fixture.h"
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

using cdxtest::allEntries;
using cdxtest::checkStructure;
using cdxtest::Entry;
using cdxtest::leafPages;
using cdxtest::tagInfo;
using cdxtest::walkBackward;
using cdxtest::walkForward;
using cdxtest::writeTableHeader;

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
      // The last leaf's right pointer: the pages above lead to no leaf after it.
      {"leaves in a loop", [](std::string& b) { xbase::putLE32(&b[0x1008], 0xA00); },
       "names the page at offset 2560 as its right neighbour, where the pages above lead to none"},
      {"sibling of another level", [](std::string& b) { xbase::putLE32(&b[0x1008], 0xE00); },
       "names the page at offset 3584 as its right neighbour"},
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

// Another handle reads its pages through a mapping of the file, which shows zeros past the end
// of a file cut short inside its last system page: a page the cut left short is reported as
// missing, as a read of the file reports it, and never taken for a page of zeros.
TEST(CdxDamageTest, APageCutShortUnderAnOpenReaderIsReportedMissing) {
  TempDir dir;
  std::string path = dir.path() + "cut.cdx";
  {
    auto index = CdxIndex::create(path);
    ASSERT_TRUE(index->lockForUpdate(false));
    CdxTag& tag = index->addTag(tagInfo("CODE", "Code", 6));
    for (uint32_t i = 1; i <= 3000; ++i) tag.insert(std::to_string(100000 + i), i);
    index->unlockAfterUpdate();
  }
  auto reader = CdxIndex::open(path, false);
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 412);
  std::string error;
  try {
    allEntries(reader->tag(0));
    reader->tag(0).keyCount();
  } catch (const TableError& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("lies beyond the end of the file"), std::string::npos) << error;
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
