// Tables of the four reference layouts written through our engine: after appends, updates
// (key fields too), deletes, recalls and memo rewrites, every record reads back as written
// and every tag holds exactly the keys recomputed (independently of the engine's key
// expressions) from the records. With XBASE_KEEP_DIR set the finished tables stay there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "reference_layouts.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

void checkTable(DBSERVER& db, const Layout& layout, const std::map<uint32_t, std::pair<Row, bool>>& model) {
  ASSERT_EQ(db.LASTREC(), model.size());
  ASSERT_TRUE(db.SETORDER(0));
  for (const auto& [recno, entry] : model) {
    ASSERT_TRUE(db.GOTO(recno));
    EXPECT_EQ(db.DELETED(), entry.second) << "record " << recno;
    for (const auto& [name, value] : entry.first) {
      Value got = db.FIELDGET(name);
      ASSERT_TRUE(got == value) << layout.table << " record " << recno << " field " << name;
    }
  }
  for (size_t t = 0; t < layout.tags.size(); ++t) {
    SCOPED_TRACE(std::string("tag ") + layout.tags[t].name);
    std::vector<KeyEntry> expected;
    for (const auto& [recno, entry] : model) expected.push_back({layout.tags[t].key(entry.first, entry.second), recno});
    std::sort(expected.begin(), expected.end(),
              [](const KeyEntry& a, const KeyEntry& b) { return compareEntry(a.key, a.recno, b.key, b.recno) < 0; });
    int order = db.table()->orderNumber(layout.tags[t].name);
    ASSERT_GT(order, 0);
    std::vector<KeyEntry> stored = db.table()->orderEntries(order);
    ASSERT_EQ(stored.size(), expected.size());
    for (size_t i = 0; i < stored.size(); ++i) {
      ASSERT_EQ(stored[i].recno, expected[i].recno) << "position " << i;
      ASSERT_EQ(stored[i].key, expected[i].key) << "position " << i;
    }
    // Navigation in that order visits the same records.
    ASSERT_TRUE(db.SETORDER(layout.tags[t].name));
    db.GOTOP();
    for (size_t i = 0; i < expected.size(); ++i, db.SKIP(1)) ASSERT_EQ(db.RECNO(), expected[i].recno);
    EXPECT_TRUE(db.EOF());
  }
}

}  // namespace

TEST(WrittenTables, EveryTagAgreesWithTheRecordsAfterEveryKindOfChange) {
  TempDir temp;
  const char* keep = std::getenv("XBASE_KEEP_DIR");
  std::string dir = keep && *keep ? std::string(keep) + "/" : temp.path();
  std::filesystem::create_directories(dir);
  bool hidden = SetDeleted(false);
  std::mt19937 rng(20261212);

  for (const Layout& layout : referenceLayouts()) {
    SCOPED_TRACE(layout.table);
    std::string path = dir + layout.table + ".dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(path, layout.fields, "DBFCDX")) << spec.LASTERROR();
    std::map<uint32_t, std::pair<Row, bool>> model;
    {
      DBSERVER db(path, true);
      ASSERT_TRUE(db.USED()) << db.LASTERROR();
      for (const TagSpec& tag : layout.tags)
        ASSERT_TRUE(db.CREATEORDER(tag.name, "", tag.expression)) << db.LASTERROR();
      ASSERT_TRUE(db.SETORDER(1));

      auto writeRandom = [&](uint32_t recno, bool all) {
        Row& row = model[recno].first;
        for (const FieldDef& f : layout.fields) {
          if (!all && rng() % 2) continue;
          Value v = randomValue(f, rng);
          ASSERT_TRUE(db.FIELDPUT(f.name, v)) << db.LASTERROR();
          row[f.name] = v;
        }
      };
      for (int step = 0; step < 1500; ++step) {
        int op = model.empty() ? 0 : static_cast<int>(rng() % 10);
        if (op <= 3) {
          ASSERT_TRUE(db.APPEND()) << db.LASTERROR();
          uint32_t recno = db.RECNO();
          model[recno] = {Row{}, false};
          writeRandom(recno, true);
          ASSERT_TRUE(db.UNLOCK());
          continue;
        }
        uint32_t recno = 1 + rng() % model.size();
        ASSERT_TRUE(db.GOTO(recno));
        ASSERT_TRUE(db.RLOCK());
        if (op <= 6) {
          writeRandom(recno, false);
        } else if (op == 7) {
          ASSERT_TRUE(db.DELETE());
          model[recno].second = true;
        } else {
          ASSERT_TRUE(db.RECALL());
          model[recno].second = false;
        }
        ASSERT_TRUE(db.UNLOCK(recno));
      }
      ASSERT_TRUE(db.COMMIT());
      checkTable(db, layout, model);
      ASSERT_TRUE(db.CLOSE());
    }
    // What reached the files reads back the same through a fresh handle.
    DBSERVER again(path, true);
    ASSERT_TRUE(again.USED()) << again.LASTERROR();
    EXPECT_FALSE(again.table()->indexWasRebuilt());
    checkTable(again, layout, model);
  }
  SetDeleted(hidden);
}

// The bulk paths against the incremental one, key for key: a table changed record by record
// (its keys inserted and removed one at a time), then rebuilt bottom-up from its sorted keys;
// and the same rows appended to a new table in one batch, whose keys go in at its end.
TEST(WrittenTables, BulkRebuildAndBatchesGiveTheIncrementalIndexKeyForKey) {
  TempDir temp;
  bool hidden = SetDeleted(false);
  std::mt19937 rng(7);
  for (const Layout& layout : referenceLayouts()) {
    SCOPED_TRACE(layout.table);
    std::string path = temp.path() + layout.table + ".dbf";
    std::string copy = temp.path() + layout.table + "_batch.dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(path, layout.fields)) << spec.LASTERROR();
    ASSERT_TRUE(spec.CREATE(copy, layout.fields)) << spec.LASTERROR();
    for (const std::string& p : {path, copy}) {
      DBSERVER db(p, false);
      for (const TagSpec& tag : layout.tags)
        ASSERT_TRUE(db.CREATEORDER(tag.name, "", tag.expression)) << db.LASTERROR();
    }
    std::vector<std::vector<KeyEntry>> incremental;
    std::vector<std::pair<Row, bool>> rows;
    {
      DBSERVER db(path, true);
      for (int step = 0; step < 2500; ++step) {
        uint32_t count = db.LASTREC();
        bool append = count == 0 || rng() % 3 == 0;
        if (append) {
          ASSERT_TRUE(db.APPEND());
        } else {
          ASSERT_TRUE(db.GOTO(1 + rng() % count) && db.RLOCK());
        }
        for (const FieldDef& f : layout.fields) {
          if (append || rng() % 3 == 0) {
            ASSERT_TRUE(db.FIELDPUT(f.name, randomValue(f, rng)));
          }
        }
        if (!append && rng() % 7 == 0) {
          ASSERT_TRUE(rng() % 2 ? db.DELETE() : db.RECALL());
        }
        ASSERT_TRUE(db.UNLOCK());
      }
      for (size_t t = 1; t <= layout.tags.size(); ++t) incremental.push_back(db.table()->orderEntries(int(t)));
      db.SETORDER(0);
      for (db.GOTOP(); !db.EOF(); db.SKIP()) {
        Row row;
        for (const FieldDef& f : layout.fields) row[f.name] = db.FIELDGET(f.name);
        rows.emplace_back(row, db.DELETED());
      }
    }
    uint64_t before = std::filesystem::file_size(temp.path() + layout.table + ".cdx");
    {
      DBSERVER ex(path, false);
      ASSERT_TRUE(ex.REINDEX()) << ex.LASTERROR();
      for (size_t t = 1; t <= layout.tags.size(); ++t) {
        std::vector<KeyEntry> bulk = ex.table()->orderEntries(int(t));
        ASSERT_EQ(bulk.size(), incremental[t - 1].size()) << layout.tags[t - 1].name;
        for (size_t i = 0; i < bulk.size(); ++i) {
          ASSERT_EQ(bulk[i].key, incremental[t - 1][i].key) << layout.tags[t - 1].name << " at " << i;
          ASSERT_EQ(bulk[i].recno, incremental[t - 1][i].recno) << layout.tags[t - 1].name << " at " << i;
        }
      }
    }
    // Filled leaves: the rebuilt file is no larger than the one that grew key by key.
    EXPECT_LE(std::filesystem::file_size(temp.path() + layout.table + ".cdx"), before);
    {
      DBSERVER db(copy, true);
      ASSERT_TRUE(db.BATCHBEGIN()) << db.LASTERROR();
      for (const auto& [row, deleted] : rows) {
        ASSERT_TRUE(db.APPEND());
        for (const auto& [name, value] : row) ASSERT_TRUE(db.FIELDPUT(name, value));
        if (deleted) {
          ASSERT_TRUE(db.DELETE());
        }
      }
      ASSERT_TRUE(db.BATCHEND()) << db.LASTERROR();
    }
    DBSERVER batch(copy, true);
    ASSERT_EQ(batch.LASTREC(), rows.size());
    for (size_t t = 1; t <= layout.tags.size(); ++t) {
      std::vector<KeyEntry> got = batch.table()->orderEntries(int(t));
      ASSERT_EQ(got.size(), incremental[t - 1].size()) << layout.tags[t - 1].name;
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].key, incremental[t - 1][i].key) << layout.tags[t - 1].name << " at " << i;
        ASSERT_EQ(got[i].recno, incremental[t - 1][i].recno) << layout.tags[t - 1].name << " at " << i;
      }
    }
  }
  SetDeleted(hidden);
}

// A memo is never rewritten where its record still points (a crash would leave the old record
// with the new memo): the new text goes to other blocks and the record's write switches to it.
// The blocks given up are taken again by the record's next memo while the same handle holds
// it, so editing a note back and forth does not keep growing the memo file.
TEST(WrittenTables, MemoRewriteMovesAndThenReusesTheBlocksTheRecordGaveUp) {
  TempDir temp;
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(temp.path() + "m.dbf", {{"TEXT", 'M', 10, 0}}));
  DBSERVER db(temp.path() + "m", true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  ASSERT_TRUE(db.APPEND());
  auto size = [&] { return std::filesystem::file_size(temp.path() + "m.fpt"); };
  auto pointer = [&] { return db.table()->fieldRaw(0); };
  ASSERT_TRUE(db.FIELDPUT("TEXT", std::string(100, 'a')));
  ASSERT_TRUE(db.COMMIT());
  const uint64_t first = size();
  const std::string atFirst = pointer();
  ASSERT_TRUE(db.FIELDPUT("TEXT", std::string(50, 'b')));
  ASSERT_TRUE(db.COMMIT());
  EXPECT_EQ(size(), first + 64);  // one block elsewhere
  const std::string atSecond = pointer();
  EXPECT_NE(atSecond, atFirst);
  ASSERT_TRUE(db.FIELDPUT("TEXT", std::string(60, 'c')));
  ASSERT_TRUE(db.COMMIT());
  EXPECT_EQ(pointer(), atFirst);  // back in the blocks the record gave up
  ASSERT_TRUE(db.FIELDPUT("TEXT", std::string(40, 'd')));
  ASSERT_TRUE(db.COMMIT());
  EXPECT_EQ(pointer(), atSecond);
  EXPECT_EQ(size(), first + 64);
  ASSERT_TRUE(db.FIELDPUT("TEXT", std::string(5000, 'e')));
  ASSERT_TRUE(db.COMMIT());
  EXPECT_GT(size(), first + 4900);
  EXPECT_EQ(std::get<std::string>(db.FIELDGET("TEXT")), std::string(5000, 'e'));
  db.GOTO(1);
  EXPECT_EQ(std::get<std::string>(db.FIELDGET("TEXT")), std::string(5000, 'e'));
}
