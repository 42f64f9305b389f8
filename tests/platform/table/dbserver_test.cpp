// The table class as the servers use it: seeks, scopes, filters, deleted records,
// notifications, relations, work areas and the structural operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <vector>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/byte_order.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/file_handle.h"
#include "platform/table/work_areas.h"
#include "platform/table/write_bar.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

class DbServer : public ::testing::Test {
 protected:
  void SetUp() override {
    hidden_ = SetDeleted(false);
    path_ = temp_.path() + "Codes.dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(path_, {{"TYPE", 'C', 2, 0}, {"CODE", 'C', 6, 0}, {"DONE", 'L', 1, 0}}));
    DBSERVER db(path_, false);
    ASSERT_TRUE(db.CREATEORDER("TypeCode", "", "Type + Code")) << db.LASTERROR();
    ASSERT_TRUE(db.CREATEORDER("Done", "", "Done")) << db.LASTERROR();
    const char* rows[][2] = {{"AT", "000003"}, {"CA", "000001"}, {"AT", "000001"}, {"AX", "000002"}, {"CA", "000002"}};
    for (auto& r : rows) {
      ASSERT_TRUE(db.APPEND());
      db.FIELDPUT("TYPE", std::string(r[0]));
      db.FIELDPUT("CODE", std::string(r[1]));
      db.FIELDPUT("DONE", std::string(r[0]) == "CA");
    }
    ASSERT_TRUE(db.COMMIT());
  }
  void TearDown() override { SetDeleted(hidden_); }

  TempDir temp_;
  std::string path_;
  bool hidden_ = false;
};

TEST_F(DbServer, SeekFindsExactPrefixSoftLogicalAndCutsLongKeys) {
  DBSERVER db(path_, true);
  ASSERT_EQ(std::get<std::string>(db.ORDERINFO(DBOI_NAME)), "TYPECODE");  // first tag controls
  struct Case {
    Value key;
    bool soft;
    bool found;
    uint32_t recno;  // 0: at EOF
  } cases[] = {
      {std::string("AT000001"), false, true, 3},
      {std::string("AT"), false, true, 3},                 // a shorter key matches its prefix
      {std::string("AT000001 and more"), false, true, 3},  // cut to the key length
      {std::string("AU"), false, false, 0},
      {std::string("AU"), true, false, 4},  // soft: the next key
      {std::string("ZZ"), true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::get<std::string>(c.key));
    EXPECT_EQ(db.SEEK(c.key, c.soft), c.found);
    EXPECT_EQ(db.FOUND(), c.found);
    if (c.recno == 0) {
      EXPECT_TRUE(db.EOF());
    } else {
      EXPECT_EQ(db.RECNO(), c.recno);
    }
  }
  ASSERT_TRUE(db.SETORDER("done"));  // names in any case
  EXPECT_TRUE(db.SEEK(true));
  EXPECT_EQ(db.RECNO(), 2u);
}

TEST_F(DbServer, ScopesArePrefixesAndSkipStopsAtTheirEdges) {
  DBSERVER db(path_, true);
  db.ORDERSCOPE(0, std::string("AT"));
  db.ORDERSCOPE(1, std::string("AT"));
  EXPECT_EQ(walk(db), (std::vector<uint32_t>{3, 1}));
  db.GOBOTTOM();
  EXPECT_EQ(db.RECNO(), 1u);
  EXPECT_FALSE(db.SKIP(1));
  EXPECT_TRUE(db.EOF());
  db.GOTOP();
  EXPECT_FALSE(db.SKIP(-1));
  EXPECT_TRUE(db.BOF());
  EXPECT_EQ(db.RECNO(), 3u);                                     // stays on the first record
  EXPECT_TRUE(std::get<std::string>(db.ORDERSCOPE(1)) == "AT");  // answers the old scope and clears it
  EXPECT_EQ(walk(db), (std::vector<uint32_t>{3, 1, 4, 2, 5}));
}

TEST_F(DbServer, DeletedRecordsHideWhileSetDeletedSaysSoAndFiltersAskPerRecord) {
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.GOTO(4));
  ASSERT_TRUE(db.RLOCK());
  ASSERT_TRUE(db.DELETE());
  db.UNLOCK();
  EXPECT_EQ(walk(db), (std::vector<uint32_t>{3, 1, 4, 2, 5}));
  SetDeleted(true);
  EXPECT_EQ(walk(db), (std::vector<uint32_t>{3, 1, 2, 5}));
  EXPECT_EQ(db.LASTREC(), 5u);  // counts deleted records
  int asked = 0;
  db.SETFILTER(
      [&] {
        ++asked;
        return std::get<std::string>(db.FIELDGET("TYPE")) == "CA";
      },
      "Type = 'CA'");
  EXPECT_EQ(walk(db), (std::vector<uint32_t>{2, 5}));
  EXPECT_GT(asked, 0);
  EXPECT_EQ(db.DBFILTER(), "Type = 'CA'");
  db.CLEARFILTER();
  EXPECT_EQ(walk(db).size(), 4u);
}

// A filter that knows records by their number alone (a search's hits) refuses them before they
// are read: in an order and in natural order, forwards and backwards, by seek, top and bottom.
TEST_F(DbServer, AFilterRecordTestPassesOverTheRecordsItRefusesWithoutReadingThem) {
  DBSERVER db(path_, true);
  std::vector<uint32_t> evaluated;
  db.SETFILTER(
      [&] {
        evaluated.push_back(db.RECNO());
        return std::get<std::string>(db.FIELDGET("TYPE")) != "AX";
      },
      "Type <> 'AX'", [](uint32_t recno) { return recno != 3 && recno != 5; });
  for (int order : {1, 0}) {
    SCOPED_TRACE(order);
    ASSERT_TRUE(db.SETORDER(order));
    evaluated.clear();
    const uint64_t read = db.RECORDSREAD();
    const std::vector<uint32_t> shown = walk(db);
    EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(db.RECORDSREAD() - read, 3u) << "records 1, 2 and 4 only";
    for (uint32_t refused : {3u, 5u})
      EXPECT_EQ(std::count(evaluated.begin(), evaluated.end(), refused), 0) << "record " << refused << " was read";
    ASSERT_TRUE(db.GOBOTTOM());
    EXPECT_EQ(db.RECNO(), 2u);
    EXPECT_FALSE(db.SKIP());
    EXPECT_TRUE(db.EOF());
    ASSERT_TRUE(db.GOBOTTOM());
    ASSERT_TRUE(db.SKIP(-1));
    EXPECT_EQ(db.RECNO(), 1u);
  }
  ASSERT_TRUE(db.SETORDER(1));
  EXPECT_FALSE(db.SEEK(std::string("AT000001"))) << "record 3 is refused by its number";
  EXPECT_TRUE(db.SEEK(std::string("AT")));
  EXPECT_EQ(db.RECNO(), 1u);
  // A record the test refuses is not shown even when the table stands on it.
  ASSERT_TRUE(db.GOTO(3));
  EXPECT_FALSE(db.SKIP(-1)) << "nothing shown before it";
  db.CLEARFILTER();
  EXPECT_EQ(walk(db).size(), 5u);
}

// Every shown record as stored, in record order, read in pieces whatever the order and filter.
TEST_F(DbServer, RecordScanGivesEveryShownRecordAsStoredInRecordOrder) {
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.GOTO(4));
  ASSERT_TRUE(db.RLOCK());
  ASSERT_TRUE(db.DELETE());
  ASSERT_TRUE(db.UNLOCK());
  db.SETFILTER([] { return false; }, ".F.");
  for (bool hidden : {false, true}) {
    SetDeleted(hidden);
    std::vector<std::string> seen;
    ASSERT_TRUE(db.RECORDSCAN(
        [&](uint32_t recno, std::string_view record) { seen.push_back(std::to_string(recno) + std::string(record)); }));
    std::vector<std::string> want{"1 AT000003F", "2 CA000001T", "3 AT000001F", "4*AX000002F", "5 CA000002T"};
    if (hidden) want.erase(want.begin() + 3);
    EXPECT_EQ(seen, want);
  }
}

using Entries = std::vector<std::pair<std::string, uint32_t>>;

// The entries an order holds, and the ones it should hold for the records as they stand: key
// and record number in key order, ties by record number.
Entries entriesOf(DBSERVER& db, int order) {
  Entries out;
  for (const KeyEntry& e : db.table()->orderEntries(order)) out.emplace_back(e.key, e.recno);
  return out;
}
Entries entriesOf(DBSERVER& db, const std::function<std::string()>& key) {
  Entries out;
  for (uint32_t recno = 1; recno <= db.LASTREC(); ++recno) {
    db.GOTO(recno);
    out.emplace_back(key(), recno);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Rewrites of existing records in a batch under the table lock: one hold of the index for the
// run (not a lock per record), the keys moved in memory where an ordered move inside the batch
// finds them, a tag whose keys change for much of the table built anew; every tag exact after,
// and a walk that reads ahead sees this handle's own writes.
TEST_F(DbServer, ABatchOfRewritesHoldsTheIndexOnceAndLeavesEveryTagExact) {
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.BATCHBEGIN());
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(db.APPEND());
    db.FIELDPUT("TYPE", std::string("BB"));
    db.FIELDPUT("CODE", std::to_string(100000 + i));
    db.FIELDPUT("DONE", false);
  }
  ASSERT_TRUE(db.BATCHEND());
  auto text = [&](const char* field) { return std::get<std::string>(db.FIELDGET(field)); };
  auto done = [&] { return std::get<bool>(db.FIELDGET("DONE")); };

  for (const bool many : {false, true}) {
    SCOPED_TRACE(many ? "every record" : "five records");
    ASSERT_TRUE(db.FLOCK());
    const uint64_t locks = ioCounters().locks;
    ASSERT_TRUE(db.BATCHBEGIN());
    ASSERT_TRUE(db.SETORDER(0));
    for (bool more = db.GOTOP(); more && !db.EOF() && (many || db.RECNO() <= 5); more = db.SKIP())
      ASSERT_TRUE(db.FIELDPUT("DONE", many || !done()));
    // A record far ahead of the walk, rewritten: the walk from the top sees it as written.
    ASSERT_TRUE(db.GOTO(200));
    ASSERT_TRUE(db.FIELDPUT("CODE", std::string("ZZZZZZ")));
    ASSERT_TRUE(db.GOTO(1));
    uint32_t walked = 0;
    for (bool more = true; more && !db.EOF(); more = db.SKIP()) walked += db.RECNO() == 200 && text("CODE") == "ZZZZZZ";
    EXPECT_EQ(walked, 1u);
    // Ordered moves inside the batch find the keys as the rewrites left them.
    ASSERT_TRUE(db.SETORDER("Done"));
    EXPECT_EQ(db.SEEK(false), !many);
    if (!many) {
      EXPECT_EQ(db.RECNO(), 2u);
    }
    ASSERT_TRUE(db.SEEK(std::string("T")));
    EXPECT_EQ(db.RECNO(), 1u);
    ASSERT_TRUE(db.BATCHEND());
    EXPECT_LT(ioCounters().locks - locks, 10u) << "the index is locked once for the run";
    ASSERT_TRUE(db.UNLOCK());
    ASSERT_TRUE(db.GOTO(200));
    ASSERT_TRUE(db.RLOCK());
    ASSERT_TRUE(db.FIELDPUT("CODE", std::to_string(100195)));
    ASSERT_TRUE(db.UNLOCK());

    DBSERVER fresh(path_, true);
    EXPECT_EQ(entriesOf(fresh, 1), entriesOf(fresh, [&] {
                return std::get<std::string>(fresh.FIELDGET("TYPE")) + std::get<std::string>(fresh.FIELDGET("CODE"));
              }));
    EXPECT_EQ(entriesOf(fresh, 2),
              entriesOf(fresh, [&] { return std::string(std::get<bool>(fresh.FIELDGET("DONE")) ? "T" : "F"); }));
  }
}

class NotifyRecorder : public TableObserver {
 public:
  void tableNotify(int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

TEST_F(DbServer, NotificationsCanBeSuspendedNestedAndAskForAFullReread) {
  DBSERVER db(path_, true);
  NotifyRecorder r;
  db.REGISTERCLIENT(&r);
  db.SUSPENDNOTIFICATION();
  db.SUSPENDNOTIFICATION();
  db.GOTOP();
  db.RESETNOTIFICATION();
  db.SKIP();
  EXPECT_TRUE(r.codes.empty());
  db.RESETNOTIFICATION();
  db.NOTIFY(NotifyFileChange);
  db.SKIP();
  EXPECT_EQ(r.codes, (std::vector<int>{NotifyFileChange, NotifyRecordChange}));
  db.UNREGISTERCLIENT(&r);
}

TEST_F(DbServer, NaturalOrderStillKeepsEveryTagAndZapEmptiesThem) {
  {
    DBSERVER db(path_, true);
    ASSERT_TRUE(db.SETINDEX());
    EXPECT_EQ(std::get<double>(db.ORDERINFO(DBOI_NUMBER)), 0.0);
    ASSERT_TRUE(db.GOTO(1));
    ASSERT_TRUE(db.RLOCK());
    ASSERT_TRUE(db.FIELDPUT("TYPE", std::string("AA")));
    ASSERT_TRUE(db.UNLOCK());
    ASSERT_TRUE(db.SETINDEX(path_.substr(0, path_.size() - 4) + ".cdx"));
    ASSERT_TRUE(db.SEEK(std::string("AA")));
    EXPECT_EQ(db.RECNO(), 1u);
  }
  DBSERVER ex(path_, false);
  ASSERT_TRUE(ex.USED()) << ex.LASTERROR();
  ASSERT_TRUE(ex.ZAP());
  EXPECT_EQ(ex.LASTREC(), 0u);
  EXPECT_TRUE(ex.table()->orderEntries(1).empty());
  EXPECT_TRUE(ex.table()->orderEntries(2).empty());
  ex.GOTOP();
  EXPECT_TRUE(ex.EOF());
}

TEST_F(DbServer, SelectiveRelationScopesTheChildToTheParentsKey) {
  std::string childPath = temp_.path() + "Links.dbf";
  DBSERVER parent(path_, true);
  ASSERT_TRUE(parent.COPYSTRUCTURE(childPath));
  DBSERVER child(childPath, true);
  ASSERT_TRUE(child.USED()) << child.LASTERROR();
  EXPECT_EQ(child.FCOUNT(), 3);
  ASSERT_TRUE(child.CREATEORDER("Code", "", "Code")) << child.LASTERROR();
  for (const char* code : {"000001", "000002", "000001"}) {
    child.APPEND();
    child.FIELDPUT("CODE", std::string(code));
    child.UNLOCK();
  }
  ASSERT_TRUE(parent.SETSELECTIVERELATION(
      &child, [&] { return parent.FIELDGET("CODE"); }, "Code"));
  ASSERT_TRUE(parent.SEEK(std::string("CA000002")));
  EXPECT_EQ(walk(child), (std::vector<uint32_t>{2}));
  ASSERT_TRUE(parent.SEEK(std::string("AT000001")));
  EXPECT_EQ(walk(child), (std::vector<uint32_t>{1, 3}));
  ASSERT_TRUE(parent.SETSELECTIVERELATION());
  EXPECT_EQ(walk(child).size(), 3u);
}

TEST_F(DbServer, WorkAreasGiveAliasesAndCloseTwiceIsHarmless) {
  DBSERVER a(path_, true), b(path_, true);
  EXPECT_EQ(a.ALIAS(), "CODES");
  EXPECT_EQ(b.ALIAS(), "CODES_1");
  EXPECT_EQ(WorkAreas::instance().areaOf("codes_1"), b.AREA());
  EXPECT_TRUE(a.CLOSE());
  EXPECT_TRUE(a.CLOSE());
  EXPECT_FALSE(a.USED());
  EXPECT_EQ(WorkAreas::instance().areaOf("CODES"), 0);
}

TEST_F(DbServer, CreateOrderFailsCleanlyNamingWhatItCannotEvaluate) {
  DBSERVER db(path_, false);
  EXPECT_FALSE(db.CREATEORDER("Bad", "", "Str( Code )"));
  EXPECT_NE(db.LASTERROR().find("STR"), std::string::npos) << db.LASTERROR();
  EXPECT_FALSE(db.CREATEORDER("Bad", "", "Nosuch + Code"));
  EXPECT_NE(db.LASTERROR().find("NOSUCH"), std::string::npos) << db.LASTERROR();
  EXPECT_EQ(std::get<double>(db.ORDERINFO(DBOI_ORDERCOUNT)), 2.0);
}

TEST_F(DbServer, AnOrderConditionsBlockRunsEveryStepRecordsOfEachBuild) {
  DBSERVER db(path_, false);
  for (int i = 0; i < 2000 - 5; ++i) ASSERT_TRUE(db.APPEND());
  ASSERT_TRUE(db.COMMIT());
  int calls = 0;
  db.ORDERCONDITION([&] { ++calls; }, 200);
  ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
  EXPECT_EQ(calls, 10);
  ASSERT_TRUE(db.CREATEORDER("Type", "", "Type")) << db.LASTERROR();
  EXPECT_EQ(calls, 20);  // the condition stays for the next build
  db.ORDERCONDITION([&] { ++calls; }, 0);
  ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
  EXPECT_EQ(calls, 2020);
  db.ORDERCONDITION();
  ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
  EXPECT_EQ(calls, 2020);
}

TEST_F(DbServer, AnErasedIndexIsBuiltAnewWithOnlyTheOrdersCreatedAfter) {
  {
    DBSERVER shared(path_, true);
    EXPECT_FALSE(shared.INDEXERASE());
    EXPECT_EQ(std::get<double>(shared.ORDERINFO(DBOI_ORDERCOUNT)), 2.0);
  }
  {
    DBSERVER db(path_, false);
    ASSERT_TRUE(db.INDEXERASE()) << db.LASTERROR();
    EXPECT_FALSE(std::filesystem::exists(temp_.path() + "Codes.cdx"));
    EXPECT_EQ(std::get<double>(db.ORDERINFO(DBOI_ORDERCOUNT)), 0.0);
    ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
  }
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  EXPECT_EQ(std::get<double>(db.ORDERINFO(DBOI_ORDERCOUNT)), 1.0);
  std::vector<uint32_t> order;
  for (db.GOTOP(); !db.EOF(); db.SKIP()) order.push_back(db.RECNO());
  EXPECT_EQ(order, (std::vector<uint32_t>{2, 3, 4, 5, 1}));
}

// A table whose index file went missing keeps its flag and is refused; taking the flag back
// opens it again without orders. Nothing changes while the index is there, while someone
// holds the table, or for a table without the flag.
TEST_F(DbServer, ATableWhoseIndexFileIsGoneOpensAgainOnceItsFlagIsTakenBack) {
  const auto flag = [&] { return readFile(path_)[28] & 0x01; };
  DBFILESPEC spec(path_);
  ASSERT_TRUE(spec.forgetMissingIndex()) << spec.LASTERROR();
  EXPECT_EQ(flag(), 0x01);
  ASSERT_TRUE(std::filesystem::remove(temp_.path() + "Codes.cdx"));
  EXPECT_FALSE(DBSERVER(path_, true).USED());
  {
    std::unique_ptr<DbfFile> holder = DbfFile::open(path_, true);
    ASSERT_TRUE(holder->lockPresence(false));
    EXPECT_FALSE(spec.forgetMissingIndex());
    EXPECT_NE(spec.LASTERROR().find("in use elsewhere"), std::string::npos) << spec.LASTERROR();
    EXPECT_EQ(flag(), 0x01);
  }
  ASSERT_TRUE(spec.forgetMissingIndex()) << spec.LASTERROR();
  EXPECT_EQ(flag(), 0x00);
  EXPECT_TRUE(spec.forgetMissingIndex());
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  EXPECT_EQ(std::get<double>(db.ORDERINFO(DBOI_ORDERCOUNT)), 0.0);
  EXPECT_EQ(db.LASTREC(), 5u);
  DBFILESPEC missing(temp_.path() + "Missing");
  EXPECT_FALSE(missing.forgetMissingIndex());
  EXPECT_NE(missing.LASTERROR().find("no such table"), std::string::npos) << missing.LASTERROR();
}

// Whatever fails below the table class, the caller hears it as the engine's failure naming
// the file: a window bound to the table that runs out of memory while being told, too.
TEST_F(DbServer, EveryFailureReachesTheCallerAsTheEnginesError) {
  struct Throwing : TableObserver {
    void tableNotify(int) override { throw std::bad_alloc(); }
  } throwing;
  struct Broken : TableObserver {
    void tableNotify(int) override { throw std::logic_error("broken observer"); }
  } broken;
  DBSERVER db(path_, true);
  for (TableObserver* o : std::vector<TableObserver*>{&throwing, &broken}) {
    db.REGISTERCLIENT(o);
    EXPECT_FALSE(db.SKIP());
    EXPECT_EQ(db.LASTERROR().rfind("Codes: ", 0), 0u) << db.LASTERROR();
    EXPECT_FALSE(db.GOTOP());
    EXPECT_FALSE(db.LASTERROR().empty());
    db.UNREGISTERCLIENT(o);
  }
  EXPECT_TRUE(db.SKIP());
}

// A header counting far more records than the file holds, with the index marked as left
// half-way: the rebuild that opening for writing starts checks the count against the file
// before anything is sized by it, reports the damage and changes nothing.
TEST_F(DbServer, ADamagedRecordCountIsReportedBeforeTheRebuildSizesAnythingByIt) {
  std::string dbfPath = path_, cdxPath = temp_.path() + "Codes.cdx";
  std::string dbf = readFile(dbfPath), cdx = readFile(cdxPath);
  putLE32(&dbf[4], 0x7FFFFFFF);
  cdx[0x100] = 1;
  writeFile(dbfPath, dbf);
  writeFile(cdxPath, cdx);
  DBSERVER db(path_, true);
  EXPECT_FALSE(db.USED());
  EXPECT_NE(db.LASTERROR().find("counts 2147483647 records but the file holds only 5"), std::string::npos)
      << db.LASTERROR();
  EXPECT_EQ(readFile(dbfPath), dbf);
  EXPECT_EQ(readFile(cdxPath), cdx);
  DBSERVER reader(path_, true, true);
  ASSERT_TRUE(reader.USED()) << reader.LASTERROR();
  EXPECT_TRUE(reader.GOTO(5));
}

// A table barred as damaged is refused to every open for writing, in either mode and whatever
// case its name is given in, before a byte is written; it still opens to be read, and alone for
// a new index; lifted, it opens as before.
TEST_F(DbServer, ABarredTableIsOpenedOnlyToBeReadOrForANewIndexUntilTheBarIsLifted) {
  const std::string cdxPath = temp_.path() + "Codes.cdx";
  std::string dbf = readFile(path_);
  putLE32(&dbf[4], 7);  // two records more than the file holds: an open for writing catches the index up
  writeFile(path_, dbf);
  const std::string cdx = readFile(cdxPath);
  WriteBar::bar(temp_.path() + "CODES.DBF", "Codes.dbf: record 7 cannot be read");
  for (const bool shared : {true, false}) {
    DBSERVER db(path_, shared);
    EXPECT_FALSE(db.USED()) << shared;
    EXPECT_EQ(db.LASTERROR(),
              "Codes.dbf: not opened for writing while it is damaged (Codes.dbf: record 7 cannot be read)");
  }
  EXPECT_EQ(readFile(path_), dbf);
  EXPECT_EQ(readFile(cdxPath), cdx);
  {
    DBSERVER reader(temp_.path() + "codes", true, true);
    ASSERT_TRUE(reader.USED()) << reader.LASTERROR();
    EXPECT_TRUE(reader.GOTO(5));
  }
  {
    DBSERVER alone(path_, DBSERVER::ForNewIndex{});
    EXPECT_TRUE(alone.USED()) << alone.LASTERROR();
  }
  EXPECT_EQ(WriteBar::reasonFor(temp_.path() + "Codes"), "Codes.dbf: record 7 cannot be read");
  WriteBar::lift(path_);
  EXPECT_EQ(WriteBar::reasonFor(path_), "");
  putLE32(&dbf[4], 5);
  writeFile(path_, dbf);
  DBSERVER db(path_, true);
  EXPECT_TRUE(db.USED()) << db.LASTERROR();
}

}  // namespace
