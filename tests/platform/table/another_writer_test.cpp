// Another writer at work beside our handles: a program that empties and fills the table under its
// table lock while ours open, walk and seek; an index that grows while a handle reads it again;
// another program's tag with a FOR condition after our writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/key_expression.h"
#include "platform/table/table_seams.h"
#include "platform/table/wait_policy.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

const std::vector<FieldDef> kWriterFields = {{"NAME", 'C', 8, 0}, {"N", 'N', 6, 0}};

// A table of `rows` records, NAME "row<i>" and N i, with the tags N and Name.
std::string tableOfRows(const std::string& dir, int rows) {
  const std::string path = dir + "Rows.dbf";
  DBFILESPEC spec;
  EXPECT_TRUE(spec.CREATE(path, kWriterFields));
  DBSERVER db(path, false);
  EXPECT_TRUE(db.CREATEORDER("N", "", "N")) << db.LASTERROR();
  EXPECT_TRUE(db.CREATEORDER("Name", "", "Upper(Name)")) << db.LASTERROR();
  EXPECT_TRUE(db.BATCHBEGIN());
  for (int i = 1; i <= rows; ++i) {
    EXPECT_TRUE(db.APPEND());
    db.FIELDPUT("NAME", "row" + std::to_string(i));
    db.FIELDPUT("N", double(i));
  }
  EXPECT_TRUE(db.BATCHEND()) << db.LASTERROR();
  return path;
}

std::string cdxOf(const std::string& path) { return path.substr(0, path.size() - 4) + ".cdx"; }

// A record of the table of rows as another program writes it: NAME `name`, N `n`.
std::string rowRecord(const DbfFile& dbf, const std::string& name, int n) {
  std::string record(dbf.recordLength(), ' ');
  const std::string number = std::to_string(n);
  record.replace(1, name.size(), name);
  record.replace(9 + 6 - number.size(), number.size(), number);
  return record;
}

// Every record has its key in every tag, and no tag holds more: read through a read-only open,
// which adds nothing (a writable open would catch up the keys a record lacks).
void expectEveryRecordKeyed(const std::string& path) {
  DBSERVER db(path, true, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  const uint32_t count = db.LASTREC();
  for (int order = 1; order <= db.table()->orderCount(); ++order) {
    std::set<uint32_t> keyed;
    for (const KeyEntry& e : db.table()->orderEntries(order)) keyed.insert(e.recno);
    EXPECT_EQ(keyed.size(), count) << "tag " << db.table()->orderName(order);
    EXPECT_TRUE(keyed.empty() || (*keyed.begin() == 1 && *keyed.rbegin() == count)) << db.table()->orderName(order);
  }
}

// Another program of the format emptying the table and filling it again under its table lock,
// in a child process: the count to 0 and the file cut, then (after `pause`, the window our
// handles meet) the index emptied under its update lock, then `refill` records appended with
// their keys, then the table lock given up. It waits for the parent's word before it begins.
pid_t emptyAndFillElsewhere(const std::string& path, int goPipe, int emptiedPipe, int refill, useconds_t pause) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  char c;
  if (read(goPipe, &c, 1) != 1) _exit(2);
  auto dbf = DbfFile::open(path, false);
  auto cdx = CdxIndex::open(cdxOf(path), false);
  if (!dbf->lockTable()) _exit(3);
  dbf->zap();
  if (write(emptiedPipe, "e", 1) != 1) _exit(4);
  usleep(pause);
  if (!cdx->lockForUpdate(true)) _exit(5);
  cdx->zap();
  cdx->unlockAfterUpdate();
  AppendElsewhere other(*dbf, *cdx);
  for (int r = 1; r <= refill; ++r)
    if (other.append(rowRecord(*dbf, "new" + std::to_string(r), r)) == 0) _exit(6);
  dbf->unlockTable();
  _exit(0);
}

}  // namespace

// The other program has emptied the table (its count 0, its file cut) and not yet its index
// when our handles open, walk and seek: each waits for it to finish instead of calling the index
// damaged, sees the table as it then is, and a writable handle's writes afterwards keep every
// record keyed. The other program's pause is the window; our wait for it is bounded far beyond.
TEST(AnotherWriterTest, ATableEmptiedAndFilledUnderItsTableLockIsNeverCalledDamaged) {
  const SeamsInForce bound(std::chrono::milliseconds(20000));
  struct Case {
    const char* what;
    bool openBefore;  // our handle is open (standing on record 7 in natural order) before the emptying
    std::function<void(const std::string& path, std::unique_ptr<DBSERVER>& db)> meet;
  };
  const auto walkByName = [](DBSERVER& db) {
    ASSERT_TRUE(db.SETORDER("Name"));
    ASSERT_TRUE(db.GOTOP()) << db.LASTERROR();
    std::vector<uint32_t> seen;
    while (!db.EOF()) {
      seen.push_back(db.RECNO());
      ASSERT_TRUE(db.SKIP(1) || db.EOF()) << db.LASTERROR();
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3})) << "the walk after the other program's refill";
  };
  const Case cases[] = {
      {"a read-only open that walks", false,
       [&](const std::string& path, std::unique_ptr<DBSERVER>& db) {
         db = std::make_unique<DBSERVER>(path, true, true);
         ASSERT_TRUE(db->USED()) << db->LASTERROR();
         walkByName(*db);
       }},
      {"a writable open that walks", false,
       [&](const std::string& path, std::unique_ptr<DBSERVER>& db) {
         db = std::make_unique<DBSERVER>(path, true);
         ASSERT_TRUE(db->USED()) << db->LASTERROR();
         walkByName(*db);
       }},
      {"an open handle skipping on in natural order", true,
       [&](const std::string&, std::unique_ptr<DBSERVER>& db) {
         ASSERT_TRUE(db->SKIP(1) || db->EOF()) << db->LASTERROR();
         EXPECT_TRUE(db->EOF()) << "record 8 was emptied away";
         walkByName(*db);
       }},
      {"an open handle seeking", true,
       [&](const std::string&, std::unique_ptr<DBSERVER>& db) {
         ASSERT_TRUE(db->SETORDER("Name"));
         EXPECT_FALSE(db->SEEK(std::string("ROW1"))) << db->LASTERROR();
         EXPECT_TRUE(db->LASTERROR().empty()) << db->LASTERROR();
         EXPECT_TRUE(db->SEEK(std::string("NEW2"))) << db->LASTERROR();
         EXPECT_EQ(db->RECNO(), 2u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = tableOfRows(dir.path(), 20);
    int go[2], emptied[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(emptied), 0);
    const pid_t pid = emptyAndFillElsewhere(path, go[0], emptied[1], 3, 400000);
    std::unique_ptr<DBSERVER> db;
    if (c.openBefore) {
      db = std::make_unique<DBSERVER>(path, true);
      ASSERT_TRUE(db->USED()) << db->LASTERROR();
      ASSERT_TRUE(db->SETORDER(0) && db->GOTO(7)) << db->LASTERROR();
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    char e;
    ASSERT_EQ(read(emptied[0], &e, 1), 1);
    c.meet(path, db);
    EXPECT_EQ(waitFor(pid), 0);
    ASSERT_TRUE(db && db->USED());
    // A writable handle that met the other program's work writes with keys afterwards.
    if (db->table()->mode() != OpenMode::ReadOnly) {
      ASSERT_TRUE(db->APPEND()) << db->LASTERROR();
      ASSERT_TRUE(db->FIELDPUT("NAME", std::string("ours")));
      ASSERT_TRUE(db->UNLOCK()) << db->LASTERROR();
      ASSERT_TRUE(db->COMMIT()) << db->LASTERROR();
    }
    db.reset();
    expectEveryRecordKeyed(path);
    for (int fd : {go[0], go[1], emptied[0], emptied[1]}) close(fd);
  }
}

// A writable open catches up the keys of a record another program appended without them, and
// counts the records for it; another program's ZAP lands between that count and the measure of
// the file (the count to 0, the file cut, under its table lock; its index after, once our catch-up
// lets the update lock go). The open is tried again and opens, never calling the table damaged
// ("the header counts 77 records but the file holds only 0"); the other program then finishes and
// fills the table, and our handle walks and writes it with every record keyed.
TEST(AnotherWriterTest, AnOpenWhoseCatchUpMeetsAnotherProgramsZapIsTriedAgainNotCalledDamaged) {
  TempDir dir;
  const std::string path = tableOfRows(dir.path(), 76);
  {
    // Record 77 without its keys, as a writer killed between the two leaves it.
    auto dbf = DbfFile::open(path, false);
    ASSERT_TRUE(dbf->lockHeader(true));
    ASSERT_EQ(dbf->appendRecord(rowRecord(*dbf, "row77", 77).data()), 77u);
    dbf->unlockHeader();
  }
  int go[2], emptied[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(emptied), 0);
  const pid_t pid = emptyAndFillElsewhere(path, go[0], emptied[1], 3, 0);
  struct ZapBetween : SeamsInForce {
    int go, emptied, met = 0;
    ZapBetween(int g, int e) : go(g), emptied(e) {}
    void keysBetweenCountAndLength() override {
      if (++met > 1) return;
      char c;
      ASSERT_EQ(write(go, "g", 1), 1);
      ASSERT_EQ(read(emptied, &c, 1), 1);
    }
  };
  {
    ZapBetween seams(go[1], emptied[0]);
    DBSERVER db(path, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    EXPECT_EQ(db.LASTERROR(), "");
    EXPECT_EQ(seams.met, 1) << "the catch-up did not count the records before its measure of the file";
    EXPECT_EQ(waitFor(pid), 0);
    ASSERT_TRUE(db.SETORDER("Name"));
    EXPECT_EQ(walk(db), (std::vector<uint32_t>{1, 2, 3})) << db.LASTERROR();
    ASSERT_TRUE(db.APPEND() && db.FIELDPUT("NAME", std::string("ours")) && db.FIELDPUT("N", 4.0)) << db.LASTERROR();
    ASSERT_TRUE(db.UNLOCK() && db.COMMIT()) << db.LASTERROR();
  }
  for (int fd : {go[0], go[1], emptied[0], emptied[1]}) close(fd);
  expectTagsAgree(path);
  expectEveryRecordKeyed(path);
}

// Damage that stands with no writer at work is still named: a key of a record the table lacks
// (every engine adds keys after the count), and a record the file lacks. A handle that met the
// damaged index refuses to append, rather than publish a record no tag could be given a key for.
TEST(AnotherWriterTest, DamageThatStandsIsNamedAndAHandleThatMetItAppendsNothing) {
  TempDir dir;
  const std::string path = tableOfRows(dir.path(), 20);
  {
    auto cdx = CdxIndex::open(cdxOf(path), false);
    ASSERT_TRUE(cdx->lockForUpdate(true));
    cdx->findTag("NAME")->insert("ZZZZZZZZ", 999);
    cdx->unlockAfterUpdate();
  }
  DBSERVER db(path, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  ASSERT_TRUE(db.SETORDER("Name"));
  EXPECT_FALSE(db.GOBOTTOM());
  EXPECT_NE(db.LASTERROR().find("names record 999, which the table of 20 records lacks"), std::string::npos)
      << db.LASTERROR();
  EXPECT_FALSE(db.APPEND()) << "a record was published that could not be given its keys";
  EXPECT_NE(db.LASTERROR().find("damaged"), std::string::npos) << db.LASTERROR();
  EXPECT_EQ(db.LASTREC(), 20u);

  // A header that counts more records than the file holds, with nobody writing.
  TempDir other;
  const std::string shortPath = tableOfRows(other.path(), 20);
  {
    auto dbf = DbfFile::open(shortPath, false);
    dbf->file().truncate(dbf->headerLength() + 10ull * dbf->recordLength());
  }
  DBSERVER cut(shortPath, true, true);
  ASSERT_TRUE(cut.USED()) << cut.LASTERROR();
  ASSERT_TRUE(cut.SETORDER(0) && cut.GOTO(10));
  EXPECT_FALSE(cut.SKIP(1));
  EXPECT_NE(cut.LASTERROR().find("record 11 is missing"), std::string::npos) << cut.LASTERROR();
}

// A writer reads the index again (an ordered SKIP after another handle's change) while another
// handle grows the file and moves its counter, between the reader's two looks at the file: the
// handle's next update takes the new pages for what they are, not for damage.
TEST(AnotherWriterTest, AReloadThatMeetsAGrowingIndexLeavesTheIndexWritable) {
  TempDir dir;
  const std::string path = tableOfRows(dir.path(), 300);
  DBSERVER reader(path, true), grower(path, true);
  ASSERT_TRUE(reader.USED() && grower.USED()) << reader.LASTERROR() << grower.LASTERROR();
  ASSERT_TRUE(reader.SETORDER("Name") && reader.GOTOP());
  const uint64_t before = std::filesystem::file_size(cdxOf(path));
  ASSERT_TRUE(grower.APPEND() && grower.FIELDPUT("NAME", std::string("zz000")) && grower.COMMIT());
  bool grown = false;
  std::function<void()> grow;
  struct GrowOnReload : SeamsInForce {
    std::function<void()>& grow;
    explicit GrowOnReload(std::function<void()>& g) : grow(g) {}
    void reloadBetweenCounterAndSize() override { grow(); }
  };
  grow = [&] {
    if (grown) return;
    grown = true;
    // Only tag N grows, at its end: every third record's number moves past all others, so its
    // last leaf splits into pages appended to the file (no leaf empties, the free list stays
    // empty) and its root points at them. The skip walks tag Name alone and meets none of
    // them: nothing but the reader's next update of tag N reads those pages.
    for (uint32_t r = 3; r <= 300; r += 3) {
      ASSERT_TRUE(grower.GOTO(r) && grower.RLOCK()) << grower.LASTERROR();
      ASSERT_TRUE(grower.FIELDPUT("N", double(10000 + r)));
      ASSERT_TRUE(grower.UNLOCK()) << grower.LASTERROR();
    }
    ASSERT_TRUE(grower.COMMIT()) << grower.LASTERROR();
  };
  bool skipped = false;
  {
    const GrowOnReload seams(grow);
    skipped = reader.SKIP(1);
  }
  ASSERT_TRUE(skipped) << reader.LASTERROR();
  ASSERT_TRUE(grown) << "the skip did not read the index again";
  ASSERT_GT(std::filesystem::file_size(cdxOf(path)), before);
  // Keys past the grower's, through tag N's root and into the leaves its growth made.
  for (uint32_t r = 1; r <= 2; ++r) {
    ASSERT_TRUE(reader.GOTO(r) && reader.RLOCK()) << reader.LASTERROR();
    ASSERT_TRUE(reader.FIELDPUT("N", double(20000 + r)));
    ASSERT_TRUE(reader.UNLOCK()) << reader.LASTERROR();
  }
  ASSERT_TRUE(reader.COMMIT()) << reader.LASTERROR();
  ASSERT_TRUE(reader.SETORDER("N") && reader.SEEK(20002.0)) << reader.LASTERROR();
  EXPECT_EQ(reader.RECNO(), 2u);
  reader.CLOSE();
  grower.CLOSE();
  expectEveryRecordKeyed(path);
}

namespace {

// Adds to the table's index a tag with a FOR condition as another program writes one: the
// condition in the tag header, and keys only for the records that meet it (`meets`).
void addForTag(const std::string& path, const std::string& name, const std::string& expression,
               const std::string& condition, const std::function<bool(uint32_t recno)>& meets) {
  auto dbf = DbfFile::open(path, true);
  auto cdx = CdxIndex::open(cdxOf(path), false);
  std::string error;
  auto expr = KeyExpression::compile(expression, dbf->fields(), &error);
  ASSERT_TRUE(expr) << error;
  TagInfo info;
  info.name = name;
  info.expression = expression;
  info.forExpression = condition;
  info.keyLength = uint16_t(expr->length());
  info.keyType = expr->keyType();
  ASSERT_TRUE(cdx->lockForUpdate(true));
  CdxTag& tag = cdx->addTag(info);
  std::string record(dbf->recordLength(), ' '), key;
  for (uint32_t r = 1; r <= dbf->recordCount(); ++r) {
    dbf->readRecord(r, record.data());
    if (!meets(r)) continue;
    expr->evaluate(record.data(), key);
    tag.insert(key, r);
  }
  cdx->unlockAfterUpdate();
}

// Appends records as a writer killed before their keys leaves them: counted, not keyed.
void appendWithoutKeys(const std::string& path, const std::vector<std::pair<std::string, int>>& rows) {
  auto dbf = DbfFile::open(path, false);
  ASSERT_TRUE(dbf->lockHeader(true));
  for (const auto& [name, n] : rows) {
    std::string record(dbf->recordLength(), ' ');
    const std::string number = std::to_string(n);
    record.replace(1, name.size(), name);
    record.replace(9 + 6 - number.size(), number.size(), number);
    dbf->appendRecord(record.data());
  }
  dbf->unlockHeader();
}

}  // namespace

// Another program's tag SMALL (Name FOR N < 10 .AND. !DELETED()) after our writes: the catch-up
// of records a killed writer left keyless at our open, our appends, our changes into and out of
// the condition, a deletion and a re-index each leave keys for exactly the records that meet it.
TEST(AnotherWriterTest, AnotherProgramsForTagKeepsOnlyTheRecordsThatMeetItsCondition) {
  TempDir dir;
  const std::string path = tableOfRows(dir.path(), 20);
  addForTag(path, "SMALL", "Upper(Name)", "N < 10 .AND. !DELETED()", [](uint32_t r) { return r < 10; });
  appendWithoutKeys(path, {{"late5", 5}, {"late50", 50}});
  const auto expectSmall = [&](const char* after) {
    SCOPED_TRACE(after);
    DBSERVER db(path, true, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    const int order = db.table()->orderNumber("SMALL");
    ASSERT_GT(order, 0);
    std::set<uint32_t> want;
    for (uint32_t r = 1; r <= db.LASTREC(); ++r) {
      ASSERT_TRUE(db.GOTO(r));
      if (std::get<double>(db.FIELDGET("N")) < 10 && !db.DELETED()) want.insert(r);
    }
    std::set<uint32_t> keyed;
    ASSERT_TRUE(db.SETORDER(order));
    for (const KeyEntry& e : db.table()->orderEntries(order)) {
      EXPECT_TRUE(keyed.insert(e.recno).second) << "record " << e.recno << " keyed twice";
      ASSERT_TRUE(db.GOTO(e.recno));
      EXPECT_EQ(db.table()->orderKeyVal(), e.key) << "record " << e.recno;
    }
    EXPECT_EQ(keyed, want);
  };
  {
    DBSERVER db(path, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    db.CLOSE();
  }
  expectSmall("our open's catch-up");
  {
    DBSERVER db(path, true);
    ASSERT_TRUE(db.APPEND() && db.FIELDPUT("NAME", std::string("app3")) && db.FIELDPUT("N", 3.0) && db.UNLOCK());
    ASSERT_TRUE(db.APPEND() && db.FIELDPUT("NAME", std::string("app30")) && db.FIELDPUT("N", 30.0) && db.UNLOCK());
    ASSERT_TRUE(db.GOTO(2) && db.RLOCK() && db.FIELDPUT("N", 12.0) && db.UNLOCK()) << db.LASTERROR();  // out
    ASSERT_TRUE(db.GOTO(15) && db.RLOCK() && db.FIELDPUT("N", 1.0) && db.UNLOCK()) << db.LASTERROR();  // in
    ASSERT_TRUE(db.GOTO(4) && db.RLOCK() && db.FIELDPUT("NAME", std::string("moved")) && db.UNLOCK());
    ASSERT_TRUE(db.GOTO(5) && db.RLOCK() && db.DELETE() && db.UNLOCK()) << db.LASTERROR();
    ASSERT_TRUE(db.COMMIT()) << db.LASTERROR();
  }
  expectSmall("our appends, changes and deletion");
  {
    DBSERVER db(path, false);
    ASSERT_TRUE(db.REINDEX()) << db.LASTERROR();
  }
  expectSmall("our re-index");
  {
    DBSERVER db(path, true, true);
    ASSERT_TRUE(db.SETORDER("SMALL") && db.SEEK(std::string("APP3"))) << db.LASTERROR();
    EXPECT_FALSE(db.SEEK(std::string("APP30")));
  }
}

// A FOR condition this engine cannot evaluate: a writable open is refused naming the tag (its
// keys could not be kept), as for a key expression it does not know; a read-only open reads it.
TEST(AnotherWriterTest, AForConditionThatCannotBeEvaluatedOpensOnlyForReading) {
  TempDir dir;
  const std::string path = tableOfRows(dir.path(), 5);
  addForTag(path, "ODD", "Upper(Name)", "Mod(N, 2) = 1", [](uint32_t r) { return r % 2 == 1; });
  {
    DBSERVER db(path, true);
    EXPECT_FALSE(db.USED());
    EXPECT_NE(db.LASTERROR().find("tag ODD cannot be kept up to date"), std::string::npos) << db.LASTERROR();
    EXPECT_NE(db.LASTERROR().find("MOD"), std::string::npos) << db.LASTERROR();
  }
  DBSERVER db(path, true, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  ASSERT_TRUE(db.SETORDER("ODD"));
  EXPECT_EQ(walk(db), (std::vector<uint32_t>{1, 3, 5}));
}
