// Removals that make a leaf grow: a leaf keeps each key as what it does not share with the key
// before it, less its trailing blanks, so removing a key whose trailing blanks the next key shares
// as inner blanks (a padded name before a date) makes the next key store more than the removal
// freed. The page is split then, as an insertion splits it, for every kind of tag; and a failure
// at the end of an index update reaches the caller as an error, with the index marked to be built
// anew, instead of ending the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/table/byte_order.h"
#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/key_expression.h"
#include "platform/table/table.h"
#include "platform/table/table_error.h"
#include "platform/table/table_seams.h"
#include "cdx_index_fixture.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

// Named, not anonymous: the test files are compiled in batches, and the helpers of one file must
// not meet another's.
namespace index_removals {

std::string cdxOf(const std::string& dbf) { return dbf.substr(0, dbf.size() - 4) + ".cdx"; }

// The in-update mark of the index (nonzero: the next writer builds it anew).
uint32_t updateMark(const std::string& dbf) {
  const std::string cdx = readFile(cdxOf(dbf));
  return getLE32(cdx.data() + 0x100);
}

// A tag as another program of the format makes it (a FOR condition, DESCENDING, a candidate
// key), added empty: REINDEX then fills it by the engine's own rules.
struct OtherTag {
  std::string name, expression, condition;
  bool descending = false, unique = false;
};

void addOtherTags(const std::string& dbf, const std::vector<OtherTag>& tags) {
  auto table = DbfFile::open(dbf, true);
  auto cdx = CdxIndex::open(cdxOf(dbf), false);
  ASSERT_TRUE(cdx->lockForUpdate(true));
  for (const OtherTag& t : tags) {
    std::string error;
    auto expr = KeyExpression::compile(t.expression, table->fields(), &error);
    ASSERT_TRUE(expr) << error;
    TagInfo info;
    info.name = t.name;
    info.expression = t.expression;
    info.forExpression = t.condition;
    info.keyLength = uint16_t(expr->length());
    info.keyType = expr->keyType();
    info.descending = t.descending;
    info.unique = t.unique;
    cdx->addTag(info);
  }
  cdx->unlockAfterUpdate();
}

// Every tag holds exactly the keys of its records: each tag's entries as they are, against the
// same tags built anew by a re-index of a copy of the files. A unique tag keeps one record of each
// key, and which one depends on the order of the changes (the record that held a key gives it up
// without another taking it over, as the format's engines keep them): there each entry's key must
// be its record's key as it stands now, and no key may appear twice. Also the file's pages keep
// the format's rules (each used once, every interior entry its child's highest), and no update
// was left marked as failed.
void expectIndexHoldsItsRecords(const std::string& dbf) {
  SCOPED_TRACE(dbf);
  EXPECT_EQ(updateMark(dbf), 0u);
  cdxtest::checkStructure(cdxOf(dbf));
  TempDir copies;
  const std::string copy = copies.path() + std::filesystem::path(dbf).filename().string();
  std::filesystem::copy_file(dbf, copy);
  std::filesystem::copy_file(cdxOf(dbf), cdxOf(copy));
  DBSERVER db(dbf, true, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  DBSERVER rebuilt(copy, false);
  ASSERT_TRUE(rebuilt.USED() && rebuilt.REINDEX()) << rebuilt.LASTERROR();
  ASSERT_EQ(db.table()->orderCount(), rebuilt.table()->orderCount());
  auto index = CdxIndex::open(cdxOf(dbf), true);
  for (int order = 1; order <= db.table()->orderCount(); ++order) {
    const std::string name = std::get<std::string>(db.ORDERINFO(DBOI_NAME, order));
    SCOPED_TRACE(name);
    const std::vector<KeyEntry> held = db.table()->orderEntries(order);
    const std::vector<KeyEntry> built = rebuilt.table()->orderEntries(order);
    const auto asPairs = [](const std::vector<KeyEntry>& v) {
      std::vector<std::pair<std::string, uint32_t>> out;
      for (const KeyEntry& e : v) out.emplace_back(e.key, e.recno);
      return out;
    };
    CdxTag* tag = index->findTag(name);
    ASSERT_TRUE(tag);
    if (!tag->info().unique) {
      EXPECT_EQ(asPairs(held), asPairs(built));
      continue;
    }
    std::set<std::string> keys;
    ASSERT_TRUE(db.SETORDER(order));
    for (const KeyEntry& e : held) {
      EXPECT_TRUE(keys.insert(e.key).second) << "the key of record " << e.recno << " twice";
      ASSERT_TRUE(db.GOTO(e.recno));
      EXPECT_EQ(db.table()->orderKeyVal(), e.key) << "record " << e.recno;
    }
  }
}

// The error reporter's messages while it lives (the reporter is put back even when a test ends
// early).
struct Heard {
  std::vector<std::string> messages;
  Heard() {
    DBSERVER::setErrorReporter([this](const std::string& message) { messages.push_back(message); });
  }
  ~Heard() { DBSERVER::setErrorReporter(nullptr); }
  Heard(const Heard&) = delete;
  Heard& operator=(const Heard&) = delete;
};

const std::vector<FieldDef> kNameAndDate = {{"NAME", 'C', 30, 0}, {"DT", 'D', 8, 0}};

Date day(int n) { return Date(Date::fromYmd(2021, 3, 1).julian() + n); }

// The testers' table: 40 "ALPHA" records with dates, one "BRAVO" with an empty date, then 70
// "BRAVO" with dates, under the tag UPPER(NAME)+DTOS(DT) (with a FOR condition when given).
// Answers the empty-date record's number.
uint32_t testersTable(const std::string& dbf, const std::string& condition) {
  DBFILESPEC spec;
  EXPECT_TRUE(spec.CREATE(dbf, kNameAndDate)) << spec.LASTERROR();
  {
    DBSERVER db(dbf, false);
    EXPECT_TRUE(db.CREATEORDER("PLAIN", "", "DTOS(DT)")) << db.LASTERROR();
    const auto add = [&](const std::string& name, const Date& date) {
      EXPECT_TRUE(db.APPEND() && db.FIELDPUT("NAME", name) && db.FIELDPUT("DT", date)) << db.LASTERROR();
    };
    for (int i = 0; i < 40; ++i) add("ALPHA", day(i));
    add("BRAVO", Date());
    for (int i = 0; i < 70; ++i) add("BRAVO", day(i));
    EXPECT_TRUE(db.COMMIT()) << db.LASTERROR();
  }
  addOtherTags(dbf, {{"NAMEDT", "UPPER(NAME)+DTOS(DT)", condition}});
  DBSERVER db(dbf, false);
  EXPECT_TRUE(db.REINDEX()) << db.LASTERROR();
  return 41;
}

// The testers' two ways to it: a key changed (the empty-date record's name), and a deletion under
// a FOR !DELETED() tag. Each removes the key "BRAVO" + blanks, whose 33 trailing blanks the next
// key "BRAVO" + 25 blanks + a date shares as inner ones: that key then stores 38 bytes instead of
// 8, and its leaf, full before, no longer holds it.
TEST(IndexRemovalsTest, ARemovalThatMakesALeafGrowSplitsIt) {
  struct Case {
    const char* what;
    const char* condition;
    bool deletes;
  };
  for (const Case& c : {Case{"name changed", "", false}, Case{"deleted under FOR", "!DELETED()", true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string dbf = dir.path() + "People.dbf";
    const uint32_t empty = testersTable(dbf, c.condition);
    {
      DBSERVER db(dbf, true);
      ASSERT_TRUE(db.USED()) << db.LASTERROR();
      ASSERT_TRUE(db.GOTO(empty) && db.RLOCK()) << db.LASTERROR();
      if (c.deletes) {
        ASSERT_TRUE(db.DELETE()) << db.LASTERROR();
      } else {
        ASSERT_TRUE(db.FIELDPUT("NAME", std::string("CHARLIE"))) << db.LASTERROR();
      }
      ASSERT_TRUE(db.UNLOCK()) << db.LASTERROR();
      ASSERT_TRUE(db.COMMIT()) << db.LASTERROR();
      EXPECT_EQ(db.table()->indexRepairs(), 0);
      ASSERT_TRUE(db.SETORDER("NAMEDT"));
      const std::vector<uint32_t> order = walk(db);
      if (c.deletes) {
        EXPECT_EQ(order.size(), 110u);
      } else {
        ASSERT_EQ(order.size(), 111u);
        EXPECT_EQ(order.back(), empty);
      }
    }
    expectIndexHoldsItsRecords(dbf);
  }
}

// Random edits (names, cities, dates and IDs changed, often to empty; deletions, recalls,
// appends) on tags of padded fields followed by other fields, of every kind: plain, FOR, UNIQUE,
// DESCENDING, and a candidate key (unique, FOR !DELETED()). No edit fails, and afterwards every
// tag holds exactly the keys of its records. Seeded: the same edits every run, among them
// removals that overflow a leaf of the FOR, UNIQUE, DESCENDING and candidate tags (the plain
// tag's is the testers' case above). A bigger sweep belongs in the fuzz replay.
TEST(IndexRemovalsTest, RandomEditsOfPaddedKeysKeepEveryKindOfTag) {
  const std::vector<FieldDef> fields = {
      {"NAME", 'C', 24, 0}, {"CITY", 'C', 12, 0}, {"DT", 'D', 8, 0}, {"ID", 'C', 5, 0}};
  const std::string names[] = {"", "A", "ALPHA", "BRAVO", "BRAVO", "BRAVO", "BRAVO B", "CHARLIE"};
  const std::string cities[] = {"", "", "OSLO", "OSLO", "RIO"};
  std::mt19937 rng(21);
  const auto pick = [&](size_t n) { return size_t(rng() % uint32_t(n)); };
  const auto date = [&] { return pick(3) == 0 ? Date() : day(int(pick(12))); };
  // A unique tag's record that gives up a key another record shares leaves that key out of the
  // tag, and the other record's change then finds it missing and builds the index anew, saying
  // so (as it has always done): such notices may name the unique tags, CITYU and CAND (whose
  // emptied IDs make keys alike), and no other.
  Heard heard;
  for (int sequence = 0; sequence < 4; ++sequence) {
    SCOPED_TRACE(sequence);
    TempDir dir;
    const std::string dbf = dir.path() + "Places.dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(dbf, fields)) << spec.LASTERROR();
    int nextId = 0;
    const auto id = [&] {
      std::string s = std::to_string(++nextId);
      return std::string(5 - s.size(), '0') + s;
    };
    {
      DBSERVER db(dbf, false);
      ASSERT_TRUE(db.CREATEORDER("NAMEDT", "", "UPPER(NAME)+DTOS(DT)")) << db.LASTERROR();
      ASSERT_TRUE(db.CREATEORDER("CITYU", "", "CITY+NAME+DTOS(DT)", Value(), true)) << db.LASTERROR();
      for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(db.APPEND() && db.FIELDPUT("NAME", names[pick(8)]) && db.FIELDPUT("CITY", cities[pick(5)]) &&
                    db.FIELDPUT("DT", date()) && db.FIELDPUT("ID", id()))
            << db.LASTERROR();
      }
      ASSERT_TRUE(db.COMMIT()) << db.LASTERROR();
    }
    addOtherTags(dbf, {{"NAMEFOR", "NAME+CITY+DTOS(DT)", "!DELETED()"},
                       {"DTDESC", "NAME+DTOS(DT)+CITY", "", true},
                       {"CAND", "NAME+ID", "!DELETED()", false, true}});
    {
      DBSERVER db(dbf, true);
      ASSERT_TRUE(db.USED() && db.REINDEX()) << db.LASTERROR();
      for (int edit = 0; edit < 200; ++edit) {
        SCOPED_TRACE(edit);
        const size_t what = pick(20);
        if (what < 3) {
          ASSERT_TRUE(db.APPEND() && db.FIELDPUT("NAME", names[pick(8)]) && db.FIELDPUT("DT", date()) &&
                      db.FIELDPUT("ID", id()) && db.UNLOCK())
              << db.LASTERROR();
          continue;
        }
        ASSERT_TRUE(db.GOTO(uint32_t(1 + pick(size_t(db.LASTREC())))) && db.RLOCK()) << db.LASTERROR();
        if (what < 6) {
          ASSERT_TRUE(db.DELETED() ? db.RECALL() : db.DELETE()) << db.LASTERROR();
        } else {
          bool put = true;
          if (what < 12) put = put && db.FIELDPUT("NAME", names[pick(8)]);
          if (what >= 10 && what < 15) put = put && db.FIELDPUT("CITY", cities[pick(5)]);
          if (what >= 14 && what < 18) put = put && db.FIELDPUT("DT", date());
          if (what >= 17) put = put && db.FIELDPUT("ID", pick(2) ? id() : std::string());
          ASSERT_TRUE(put) << db.LASTERROR();
        }
        ASSERT_TRUE(db.UNLOCK()) << db.LASTERROR();
      }
      ASSERT_TRUE(db.COMMIT()) << db.LASTERROR();
    }
    for (const std::string& notice : heard.messages) {
      EXPECT_TRUE(notice.find("tag CITYU lacked the key") != std::string::npos ||
                  notice.find("tag CAND lacked the key") != std::string::npos)
          << notice;
    }
    heard.messages.clear();
    expectIndexHoldsItsRecords(dbf);
  }
}

// A failure at the end of an index update (here the page writes refused once, through the
// engine's seam) reaches the caller as a false answer naming it, and the error reporter hears it;
// the record stands as written, the index keeps its in-update mark, and the next write builds it
// anew from the records, after which every tag agrees with them again.
TEST(IndexRemovalsTest, AFailedIndexUpdateIsTheCallersErrorAndMarksTheIndex) {
  struct RefuseOnce : TableSeams {
    int left = 1;
    void beforeIndexPagesWritten() override {
      if (left == 0) return;
      --left;
      throw TableError("People.cdx: the disk refused the pages");
    }
  } seams;
  TempDir dir;
  const std::string dbf = dir.path() + "People.dbf";
  const uint32_t empty = testersTable(dbf, "");
  Heard heard;
  {
    DBSERVER db(dbf, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    ASSERT_TRUE(db.GOTO(empty) && db.RLOCK() && db.FIELDPUT("NAME", std::string("DELTA"))) << db.LASTERROR();
    TableSeams* const idle = TableSeams::use(&seams);
    const bool unlocked = db.UNLOCK();
    TableSeams::use(idle);
    EXPECT_FALSE(unlocked);
    const std::string error = db.LASTERROR();
    EXPECT_NE(error.find("the disk refused the pages"), std::string::npos) << error;
    EXPECT_NE(error.find("record 41 was written"), std::string::npos) << error;
    EXPECT_NE(error.find("built anew from the records"), std::string::npos) << error;
    ASSERT_EQ(heard.messages.size(), 1u);
    EXPECT_EQ(heard.messages[0], error);
    EXPECT_NE(updateMark(dbf), 0u);
    // The buffer shows the record as the file holds it.
    EXPECT_EQ(std::get<std::string>(db.FIELDGET("NAME")).substr(0, 5), "DELTA");
    {
      DBSERVER reader(dbf, DBSERVER::WithoutIndex{});
      ASSERT_TRUE(reader.GOTO(empty)) << reader.LASTERROR();
      EXPECT_EQ(std::get<std::string>(reader.FIELDGET("NAME")).substr(0, 5), "DELTA");
    }
    // The next write takes the index's lock, finds the mark and builds every tag anew first;
    // its own key then splits a leaf of the rebuilt tag, whose leaves are full, and the page
    // split off must outlive the cut after the rebuild.
    ASSERT_TRUE(db.GOTO(1) && db.RLOCK() && db.FIELDPUT("NAME", std::string("ALPHA B")) && db.UNLOCK())
        << db.LASTERROR();
    EXPECT_TRUE(db.table()->indexWasRebuilt());
    ASSERT_TRUE(db.COMMIT()) << db.LASTERROR();
  }
  EXPECT_EQ(heard.messages.size(), 1u);
  expectIndexHoldsItsRecords(dbf);
}

}  // namespace index_removals
