// Writing an index: random changes against a model, page reuse, bulk builds, unique tags, tag
// definitions, other handles, and the update mark an interrupted updater leaves.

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
// Writing

class CdxWriteTest : public ::testing::Test {
 protected:
  // The file name is appended directly, so the directory path must already end in a separator.
  std::string path() const { return dir.path() + "notes.cdx"; }
  // GoogleTest builds a new fixture object for each test, so no test finds an index that another
  // one left behind.
  TempDir dir;
};

// Keys with long shared prefixes, trailing blanks and duplicates, record numbers beyond 2^24,
// and 8-byte numeric keys whose trailing zero bytes compress: inserted and removed at random
// in two tags of one file, checked against a model after reopening.
TEST_F(CdxWriteTest, RandomChangesMatchAModelAfterReopening) {
  // The table lies beside the index under the same base name and declares AMOUNT as N, the key
  // type that the reopened tag is expected to report below.
  writeTableHeader(dir.path() + "notes.dbf", {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10}});
  // A fixed seed repeats the same operations on each run, so the op number printed with a failure
  // leads back to the same state.
  std::mt19937 rng(20240607);
  // Answers 0 to n - 1. n must not be 0, which would divide by zero.
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const std::string prefixes[] = {"", "CHAPTER CHAPTER ", "A", "AAAAAAAAAAAAAAAAAAA", "\xE0\xE0\xE0"};
  // resize cuts as well as pads: nineteen A's plus five extra bytes make 24, cut to 20, so that
  // prefix yields just five different keys and many duplicates. The bytes 0x01 and 0xE9 sort below
  // the blank and above the letters, which shows up a comparison of signed bytes or one that
  // treats padding as the lowest value.
  auto charKey = [&] {
    std::string k = prefixes[pick(5)];
    int extra = pick(6);
    for (int i = 0; i < extra; ++i) k += " AZ\xE9\x01"[pick(5)];
    k.resize(20, ' ');
    return k;
  };
  // The key starts as eight zero bytes and only the first n are overwritten, so n = 3 leaves at
  // least five trailing zeros to compress.
  auto numKey = [&] {
    std::string k(8, '\0');
    int n = 1 + pick(8);
    for (int i = 0; i < n; ++i) k[size_t(i)] = "\x00\x01\x80\xC1\xFF"[pick(5)];
    return k;
  };
  // Six in ten numbers fall in 1 to 3000, so that equal keys and whole entries meet often. The
  // others reach from 1 to 0xFFFFFFF0; adding 1 after the modulus keeps 0 out and cannot overflow.
  auto recno = [&] { return pick(10) < 6 ? uint32_t(1 + pick(3000)) : uint32_t(rng() % 0xFFFFFFF0u) + 1; };

  // The set gives the expected order and refuses duplicates; the vector holds the same entries
  // unordered, so that one can be drawn by position. Both must change together, or a later remove
  // would ask for an entry that is gone.
  std::set<Entry> model[2];
  std::vector<Entry> live[2];
  {
    auto index = CdxIndex::create(path());
    ASSERT_TRUE(index->lockForUpdate(false));
    // These pointers are used after the second addTag and across many unlocks, so the test relies
    // on a tag staying at its address.
    CdxTag* tags[2] = {&index->addTag(tagInfo("NAME", "Name", 20)),
                       &index->addTag(tagInfo("AMOUNT", "Amount", 8, 'N'))};
    for (int op = 0; op < 40000; ++op) {
      int t = pick(2);
      // About 62 of 100 operations insert, so the tags grow over the run. An empty tag has nothing
      // to remove and must insert, which also keeps pick from being called with 0 below.
      if (live[t].empty() || pick(100) < 62) {
        Entry e(t == 0 ? charKey() : numKey(), recno());
        // An entry already in the model is not offered to the index. The continue also passes over
        // the two periodic steps at the end of the loop for that operation.
        if (!model[t].insert(e).second) continue;
        live[t].push_back(e);
        tags[t]->insert(e.first, e.second);
      } else if (pick(20) == 0) {
        // A freshly made entry is mostly absent, so this tries the remove that finds nothing. The
        // answer must agree with the model either way, and a chance hit has to leave the live list
        // too.
        Entry e(t == 0 ? charKey() : numKey(), recno());
        EXPECT_EQ(tags[t]->remove(e.first, e.second), model[t].erase(e) == 1);
        auto it = std::find(live[t].begin(), live[t].end(), e);
        if (it != live[t].end()) live[t].erase(it);
      } else {
        size_t i = size_t(pick(int(live[t].size())));
        Entry e = live[t][i];
        // The last entry fills the gap, which saves shifting the rest; the order of this list
        // carries no meaning. The entry was copied first because its slot is overwritten here.
        live[t][i] = live[t].back();
        live[t].pop_back();
        model[t].erase(e);
        ASSERT_TRUE(tags[t]->remove(e.first, e.second)) << op;
      }
      // Ending and restarting the update every 700 operations spreads the changes over many
      // commits, so later ones work on pages that were already written out.
      if (op % 700 == 699) {
        index->unlockAfterUpdate();
        ASSERT_TRUE(index->lockForUpdate(false));
      }
      // These checks fall at operations 9999, 19999, 29999 and 39999, none of which is also a
      // multiple of the 700 step, so the tags are read with changes still pending under the lock.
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
      // The index's own comparison is used because some probes are shorter than the stored keys.
      // The bounds found with it are right only if the expected entries are sorted by the same
      // rule.
      return xbase::compareEntry(a.first, a.second, b.first, b.second) < 0;
    };
    for (int i = 0; i < 3000; ++i) {
      Entry probe(t == 0 ? charKey() : numKey(), recno());
      // The new length runs from 0 to one less than the full length, so an empty key is among the
      // probes.
      if (pick(3) == 0) probe.first.resize(size_t(pick(int(probe.first.size()))));
      KeyEntry got;
      // seek must give the first entry at or after the probe, which is the lower bound, and fail
      // when the probe lies past the last entry.
      auto lb = std::lower_bound(expected.begin(), expected.end(), probe, less);
      ASSERT_EQ(tag.seek(probe.first, probe.second, got), lb != expected.end());
      if (lb != expected.end()) {
        ASSERT_EQ(Entry(got.key, got.recno), *lb);
      }
      // seekLast must give the last entry at or before the probe, one step back from the upper
      // bound. At the beginning there is nothing to step back to, and it must answer false.
      auto ub = std::upper_bound(expected.begin(), expected.end(), probe, less);
      ASSERT_EQ(tag.seekLast(probe.first, probe.second, got), ub != expected.begin());
      if (ub != expected.begin()) {
        ASSERT_EQ(Entry(got.key, got.recno), *(ub - 1));
      }
      // The steps below start from a complete entry, so shortened probes end here.
      if (probe.first.size() != tag.info().keyLength) continue;
      KeyEntry from{probe.first, probe.second};
      // next is strictly after its start and prev strictly before it, whether or not the start
      // exists. With entries 10 and 20, a start at 15 gives 20 and 10, and a start at 10 gives 20
      // as its next.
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

// Fills a tag upwards, empties it and fills it again downwards. The file size after the second
// filling shows whether the emptied pages were taken up again.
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
  // Measured after the unlock, since pending changes reach the file only then.
  uint64_t full = std::filesystem::file_size(path());

  // Removing the entry a reader stands on: its next is the entry after it.
  KeyEntry at, got;
  // The entry is held by value, so it still names key 000777 and record 777 after the tag has lost
  // it.
  ASSERT_TRUE(tag.seek(key(777), 0, at));
  ASSERT_TRUE(index->lockForUpdate(false));
  // Removing 700 to 900 takes away the reader's entry and its neighbours on both sides, so the
  // steps must reach 901 and 699 from a place that no longer exists.
  for (uint32_t i = 700; i <= 900; ++i) ASSERT_TRUE(tag.remove(key(i), i));
  ASSERT_TRUE(tag.next(at, got));
  EXPECT_EQ(got.recno, 901u);
  ASSERT_TRUE(tag.prev(at, got));
  EXPECT_EQ(got.recno, 699u);

  // The result is not checked here because 700 to 900 are already gone and answer false.
  for (uint32_t i = 1; i <= 20000; ++i) tag.remove(key(i), i);
  EXPECT_EQ(tag.keyCount(), 0u);
  EXPECT_FALSE(tag.first(got));
  EXPECT_FALSE(tag.last(got));
  // An empty key with record 0 sorts before anything stored, so a failure here can only mean that
  // the tag is empty.
  EXPECT_FALSE(tag.seek("", 0, got));
  index->unlockAfterUpdate();

  ASSERT_TRUE(index->lockForUpdate(false));
  // Inserting from the top down makes the tree grow at its left edge, unlike the first filling.
  // The unsigned counter ends at 0 because the condition asks for at least 1.
  for (uint32_t i = 20000; i >= 1; --i) tag.insert(key(i), i);
  index->unlockAfterUpdate();
  // The second filling may cost at most one 512-byte page more than the first.
  EXPECT_LE(std::filesystem::file_size(path()), full + 512);
  // The handle is closed before the file is examined from outside.
  index.reset();
  checkStructure(path());
  auto again = CdxIndex::open(path(), true);
  EXPECT_EQ(again->tag(0).keyCount(), 20000u);
  EXPECT_EQ(walkForward(again->tag(0)).back(), Entry(key(20000), 20000));
}

// Builds a tag in one go, builds it again over itself, and then checks that a refused build leaves
// the tag intact and open to single changes.
TEST_F(CdxWriteTest, BulkRebuildFillsTheLeavesAndReusesThePages) {
  std::vector<KeyEntry> entries;
  for (uint32_t i = 0; i < 100000; ++i) {
    char k[24];
    // Dividing by 3 gives runs of three equal keys: records 1 to 3 share NOTE 0000000 and 4 to 6
    // share NOTE 0000001. Key and record number rise together, the order that rebuild demands.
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
  // An equal size shows that the second build took back the pages of the tree it replaced;
  // otherwise the file would have grown by a whole tree.
  EXPECT_EQ(std::filesystem::file_size(path()), size);

  // Both entries have the same key, with records 2 and 1, so the order is broken by the record
  // number alone.
  std::vector<KeyEntry> unsorted = {entries[1], entries[0]};
  ASSERT_TRUE(index->lockForUpdate(false));
  EXPECT_THROW(tag.rebuild(unsorted), TableError);
  // Record 999999 lands behind records 4 to 6 of the same key, inside a full leaf. With one entry
  // added and one removed, the total below is again that of the original list.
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
  // With 488 bytes of leaf space a leaf takes (488 - 4) / 3 = 161 entries and an interior page 500
  // / 16 = 31. The counts are therefore 0, 1, 161, 162, 4991, 4992, 9989 and, for the unique tag,
  // 808.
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
      // The counts all differ, so way and count together give each build its own file.
      std::string file = dir.path() + way + std::to_string(c.count) + ".cdx";
      {
        auto index = CdxIndex::create(file);
        ASSERT_TRUE(index->lockForUpdate(false));
        TagInfo info = tagInfo("NAME", "Name", 8);
        info.unique = c.unique;
        CdxTag& tag = index->addTag(info);
        if (std::string(way) == "bulk") {
          // Gives the build an old tree to replace. In the empty case the build must remove this
          // entry and leave nothing.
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
      // The bulk pass comes first and its result is kept for the other pass to match. Testing the
      // way as well matters when count is 0: the kept list is still empty then, and without that
      // test the second pass would be stored instead of compared.
      if (inserted.empty() && std::string(way) == "bulk") {
        inserted = got;
      } else {
        EXPECT_EQ(got, inserted);
      }
      if (c.unique) {
        // One entry remains for each run of three, rounded up for a last run that is incomplete:
        // 808 entries give 270.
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
        // The layout is that of this tag's 8-byte keys, and a page that does not decode under it
        // is passed over. The count of compared pages keeps this from hiding a file in which
        // nothing decodes.
        if (!decodeNode(p, off, KeyLayout{8, ' '}, bytes.size(), n, error)) continue;  // header or free page
        Page again;
        ASSERT_TRUE(encodeNode(n, again.data()));
        EXPECT_EQ(std::memcmp(again.data(), p, 512), 0) << way << " page " << off;
        ++compared;
      }
      // Half the number of full leaves, plus one: 9989 entries make 62 full leaves, so at least 32
      // pages must have been compared. The halving allows for a tag that drops its duplicates.
      EXPECT_GE(compared, 1 + c.count / perLeaf / 2);
    }
  }
}

// Covers the two extremes of key length, 240 bytes and 1 byte, with record numbers that need all
// 32 bits.
TEST_F(CdxWriteTest, LongKeysWithHighRecordNumbers) {
  auto index = CdxIndex::create(path());
  ASSERT_TRUE(index->lockForUpdate(false));
  CdxTag& wide = index->addTag(tagInfo("WIDE", "Title + Title + Title", 240));
  // Only T and F occur as keys here, so the order within the tag rests almost wholly on the record
  // numbers.
  CdxTag& flag = index->addTag(tagInfo("DELETED", "Deleted()", 1, 'L'));
  std::set<Entry> wideModel, flagModel;
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::string k(240, ' ');
    for (int j = 0; j < 1 + int(rng() % 239); ++j) k[size_t(j)] = char('A' + rng() % 3);
    // Runs from 4294867296 up to 4294967295, the largest 32-bit value.
    uint32_t r = 0xFFFFFFFFu - rng() % 100000;
    wide.insert(k, r);
    wideModel.emplace(k, r);
    std::string f = rng() % 2 ? "T" : "F";
    // Three thousand draws from 200000 pairs of flag and record will repeat some. The set ignores
    // a repeat, so the index must hold such an entry once as well.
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
  // The build replaces what the inserts left, so AAA and BBB disappear. Of the two CCC entries the
  // first, record 1, stays.
  tag.rebuild({{"CCC", 1}, {"CCC", 2}, {"DDD", 3}});
  index->unlockAfterUpdate();
  index.reset();
  auto again = CdxIndex::open(path(), true);
  EXPECT_TRUE(again->tag(0).info().unique);
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // further macro arguments.
  EXPECT_EQ(allEntries(again->tag(0)), (std::vector<Entry>{{"CCC", 1}, {"DDD", 3}}));
}

// Tags are numbered in the order they were added, not by name, and their names read back in upper
// case.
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
    // Each of these definitions breaks one rule: a name of eleven characters, a blank in the name,
    // a key of 241 bytes, an expression of 600. The tag count of 3 after reopening shows that none
    // of them left a tag behind.
    EXPECT_THROW(index->addTag(tagInfo("ELEVENCHARS", "Code", 6)), TableError);
    EXPECT_THROW(index->addTag(tagInfo("A B", "Code", 6)), TableError);
    EXPECT_THROW(index->addTag(tagInfo("WIDE", "Code", 241)), TableError);
    EXPECT_THROW(index->addTag(tagInfo("LONG", std::string(600, 'x'), 6)), TableError);
    // A key must have the tag's full length, here 10 bytes; padding is left to the caller.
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
  // Empties the tags but keeps their definitions, which the last line confirms through a second
  // handle reading the file.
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
  // The odd records go and 1500 even ones stay; with record 9999 added under an existing key, b
  // must count 1501. Key 101500 belongs to record 1500, which is even and survives.
  for (uint32_t i = 1; i <= 3000; i += 2) ASSERT_TRUE(a->tag(0).remove(std::to_string(100000 + i), i));
  a->tag(0).insert("101500", 9999);
  a->addTag(tagInfo("OTHER", "Code", 6));
  a->unlockAfterUpdate();

  EXPECT_TRUE(b->refreshIfChanged());
  // The first refresh took over the change, so a second finds nothing new.
  EXPECT_FALSE(b->refreshIfChanged());
  ASSERT_EQ(b->tagCount(), 2);
  EXPECT_EQ(b->tag(0).keyCount(), 1501u);
  ASSERT_TRUE(b->tag(0).seek("101500", 0, e));
  EXPECT_EQ(e.recno, 1500u);
  // The same object is start and result, so next must be done with its start before it fills in
  // the answer.
  ASSERT_TRUE(b->tag(0).next(e, e));
  EXPECT_EQ(e.recno, 9999u);

  // And the other way round, with b taking the lock.
  ASSERT_TRUE(b->lockForUpdate(false));
  // This tag was added through a, so b can write to it only because it has refreshed its list of
  // tags.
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
  // Kept to show at the end that the abandoned update changed nothing beyond the first 512 bytes.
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
  // Clears only what this handle remembers; the mark stays in the file, which is why taking the
  // lock reports it again.
  index->clearInterrupted();
  EXPECT_FALSE(index->interruptedUpdateFound());
  // Taking the lock over the mark tells it again; a finished update clears it.
  ASSERT_TRUE(index->lockForUpdate(false));
  EXPECT_TRUE(index->interruptedUpdateFound());
  index->unlockAfterUpdate();
  index->clearInterrupted();
  EXPECT_FALSE(CdxIndex::open(path(), false)->interruptedUpdateFound());
  EXPECT_EQ(readFile(path()).substr(0x100, 4), std::string(4, '\0'));
  // The first 512 bytes hold the header with its mark and may differ. The later update changed no
  // entry, so the rest must be identical.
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
    // Taking 1001 neighbouring entries out of A empties whole leaves, which puts pages on the free
    // list.
    for (uint32_t i = 1000; i <= 2000; ++i) a.remove(key(i), i);
    index->unlockAfterUpdate();
  }
  std::string bytes = readFile(path());
  for (uint32_t off = 1024; off + 1024 <= bytes.size(); off += 512) {
    // Later matches overwrite earlier ones, so the header found last in the file remains, that of
    // B, which was added second.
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
  // A is built first, while the list still names B's root as free. Both builds belong to one
  // update, so no tree from before the crash remains in use after it.
  index->tag(0).rebuild(entries);
  index->tag(1).rebuild(entries);
  index->unlockAfterUpdate();
  index->clearInterrupted();
  ASSERT_TRUE(index->lockForUpdate(false));
  // These removals free pages and the insertions take pages for both tags. A page handed out twice
  // would now be overwritten by one tree while the other still needs it.
  for (uint32_t i = 1; i <= 3000; i += 2) index->tag(0).remove(key(i), i);
  for (uint32_t i = 3001; i <= 4500; ++i) {
    index->tag(0).insert(key(i), i);
    index->tag(1).insert(key(i), i);
  }
  index->unlockAfterUpdate();
  index.reset();
  checkStructure(path(), {}, true);
  auto again = CdxIndex::open(path(), true);
  // The build gave A 3000 entries, of which 1500 were removed before 1500 new ones came in; B only
  // gained, from 3000 to 4500.
  EXPECT_EQ(again->tag(0).keyCount(), 1500u + 1500u);
  EXPECT_EQ(again->tag(1).keyCount(), 4500u);
  EXPECT_EQ(allEntries(again->tag(1)).back(), Entry(key(4500), 4500));
}

// No updater is alive here, so the mark must count as a sign of an interrupted update, for a
// read-only handle as well as for a writing one.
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
}  // namespace
