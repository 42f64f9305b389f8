// The engine among other programs of its format: one that appends the way a plain engine of
// the format does while our handle is open, a writer killed with rows written past the count,
// files cut short under an open handle, and a table shorter than its header's count.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/byte_order.h"
#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/file_handle.h"
#include "platform/table/fpt_file.h"
#include "platform/table/key_expression.h"
#include "platform/table/table_error.h"
#include "platform/table/wait_policy.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

const std::vector<FieldDef> kFields = {{"NAME", 'C', 8, 0}, {"N", 'N', 6, 0}, {"TEXT", 'M', 10, 0}};

// A table of `rows` records with two tags and a memo each ("memo of row i").
std::string makeTable(const std::string& dir, int rows) {
  const std::string path = dir + "Rows.dbf";
  DBFILESPEC spec;
  EXPECT_TRUE(spec.CREATE(path, kFields));
  DBSERVER db(path, false);
  EXPECT_TRUE(db.CREATEORDER("N", "", "N")) << db.LASTERROR();
  EXPECT_TRUE(db.CREATEORDER("Name", "", "Upper(Name)")) << db.LASTERROR();
  for (int i = 1; i <= rows; ++i) {
    EXPECT_TRUE(db.APPEND());
    db.FIELDPUT("NAME", "row" + std::to_string(i));
    db.FIELDPUT("N", double((i * 37) % rows));
    db.FIELDPUT("TEXT", "memo of row " + std::to_string(i) + std::string(size_t(i % 5) * 40, '.'));
  }
  EXPECT_TRUE(db.COMMIT());
  return path;
}

// What a plain engine of the format writes to append a record (docs/xbase-format.md): the
// record and the count under the header lock, then the record's key in every tag under the
// index's lock, with the change counter advanced. It knows nothing of our covered-records count.
uint32_t plainAppend(const std::string& path, const std::string& name, double n) {
  auto dbf = DbfFile::open(path, false);
  std::string record(dbf->recordLength(), ' ');
  const std::string number = std::to_string(static_cast<long>(n));
  record.replace(1, name.size(), name);
  record.replace(9 + 6 - number.size(), number.size(), number);
  EXPECT_TRUE(dbf->lockHeader(true));
  const uint32_t recno = dbf->appendRecord(record.data());
  dbf->unlockHeader();

  auto cdx = CdxIndex::open(path.substr(0, path.size() - 4) + ".cdx", false);
  EXPECT_TRUE(cdx->lockForUpdate(true));
  for (int i = 0; i < cdx->tagCount(); ++i) {
    std::string error, key;
    auto expr = KeyExpression::compile(cdx->tag(i).info().expression, dbf->fields(), &error);
    expr->evaluate(record.data(), key);
    cdx->tag(i).insert(key, recno);
  }
  cdx->unlockAfterUpdate();
  return recno;
}

// Another engine of the format as it writes beside ours (seen from outside with strace), played
// through our own file layer: memo blocks allocated under its lock on byte 0 of the .FPT; an
// append in two steps, a blank record and the new count under the header lock, then, still
// holding the record's lock, the data and then its keys under the index lock; a locked change
// of a record moving its keys.
// The index opened while other writers are at work, as our table opens it: the tag list read
// half-way through another's update (a root past the length measured) is tried again.
std::unique_ptr<CdxIndex> openIndexAmongWriters(const std::string& path) {
  std::unique_ptr<CdxIndex> index;
  std::exception_ptr failure;
  const bool opened = retryForAWhile(
      [&] {
        try {
          index = CdxIndex::open(path, false);
          return true;
        } catch (const TableError&) {
          failure = std::current_exception();
          return false;
        }
      },
      std::chrono::milliseconds(25));
  if (!opened) std::rethrow_exception(failure);
  return index;
}

class OtherEngine {
 public:
  explicit OtherEngine(const std::string& path)
      : dbf_(DbfFile::open(path, false)),
        cdx_(openIndexAmongWriters(path.substr(0, path.size() - 4) + ".cdx")),
        fpt_(FileHandle::open(path.substr(0, path.size() - 4) + ".fpt", FileHandle::Mode::ReadWrite)) {
    for (int i = 0; i < cdx_->tagCount(); ++i) {
      std::string error;
      exprs_.push_back(KeyExpression::compile(cdx_->tag(i).info().expression, dbf_->fields(), &error));
    }
  }

  // The allocation in two halves, so that a test can hold the lock between them.
  uint32_t beginMemo() {
    EXPECT_TRUE(fpt_.lock(0, 1, true, true));
    uint8_t head[8];
    fpt_.readExact(0, head, sizeof head);
    blockSize_ = getBE16(&head[6]);
    return getBE32(head);
  }
  void endMemo(uint32_t block, const std::string& text) {
    std::string bytes(8, '\0');
    putBE32(&bytes[0], 1);
    putBE32(&bytes[4], uint32_t(text.size()));
    bytes += text;
    bytes.resize((bytes.size() + blockSize_ - 1) / blockSize_ * blockSize_, '\0');
    fpt_.write(uint64_t(block) * blockSize_, bytes.data(), bytes.size());
    uint8_t next[4];
    putBE32(next, uint32_t(block + bytes.size() / blockSize_));
    fpt_.write(0, next, sizeof next);
    fpt_.unlock(0, 1);
  }
  uint32_t storeMemo(const std::string& text) {
    const uint32_t block = beginMemo();
    endMemo(block, text);
    return block;
  }

  // The first step of an append: answers the new record, locked.
  uint32_t appendBlank() {
    EXPECT_TRUE(dbf_->lockHeader(true));
    dbf_->refresh();
    const uint32_t recno = dbf_->recordCount() + 1;
    EXPECT_TRUE(dbf_->lockRecord(recno));
    const std::string blank(dbf_->recordLength(), ' ');
    EXPECT_EQ(dbf_->appendRecord(blank.data()), recno);
    dbf_->unlockHeader();
    return recno;
  }
  // The second: the data, then the keys, then the record's lock goes.
  void finishAppend(uint32_t recno, const std::string& name, long n, uint32_t memo) {
    std::string record = row(name, n, memo);
    dbf_->writeRecord(recno, record.data());
    EXPECT_TRUE(cdx_->lockForUpdate(true));
    for (int i = 0; i < cdx_->tagCount(); ++i) cdx_->tag(i).insert(keyOf(i, record), recno);
    cdx_->unlockAfterUpdate();
    dbf_->unlockRecord(recno);
  }

  // N of record `recno` plus one, under the record's lock; false when it could not be had.
  bool increment(uint32_t recno) {
    if (!dbf_->lockRecord(recno)) return false;
    std::string before(dbf_->recordLength(), ' ');
    dbf_->readRecord(recno, before.data());
    std::string after = before;
    const std::string number = std::to_string(std::stol(before.substr(9, 6)) + 1);
    after.replace(9, 6, std::string(6 - number.size(), ' ') + number);
    EXPECT_TRUE(cdx_->lockForUpdate(true));
    dbf_->writeRecord(recno, after.data());
    for (int i = 0; i < cdx_->tagCount(); ++i) {
      EXPECT_TRUE(cdx_->tag(i).remove(keyOf(i, before), recno)) << "record " << recno;
      cdx_->tag(i).insert(keyOf(i, after), recno);
    }
    cdx_->unlockAfterUpdate();
    dbf_->unlockRecord(recno);
    return true;
  }

  // A record of the test table: NAME C8, N N6, TEXT M10.
  std::string row(const std::string& name, long n, uint32_t memo) const {
    std::string record(dbf_->recordLength(), ' ');
    const std::string number = std::to_string(n), block = memo ? std::to_string(memo) : "";
    record.replace(1, name.size(), name);
    record.replace(9 + 6 - number.size(), number.size(), number);
    record.replace(15 + 10 - block.size(), block.size(), block);
    return record;
  }

 private:
  std::string keyOf(int tag, const std::string& record) const {
    std::string key;
    exprs_[size_t(tag)]->evaluate(record.data(), key);
    return key;
  }

  std::unique_ptr<DbfFile> dbf_;
  std::unique_ptr<CdxIndex> cdx_;
  FileHandle fpt_;
  uint16_t blockSize_ = 64;
  std::vector<std::unique_ptr<KeyExpression>> exprs_;
};

}  // namespace

// Our handle keeps the table open while another program appends a record with its keys; when
// our handle then changes that record's key field, the key the other program wrote goes.
TEST(OtherProgramsTest, AKeyAnotherProgramAddedGoesWhenOurHandleChangesTheRecord) {
  TempDir dir;
  const std::string path = makeTable(dir.path(), 3);
  DBSERVER ours(path, true);
  ASSERT_TRUE(ours.USED()) << ours.LASTERROR();
  ASSERT_EQ(plainAppend(path, "PLAIN", 7), 4u);

  ASSERT_TRUE(ours.GOTO(4) && ours.RLOCK()) << ours.LASTERROR();
  ASSERT_TRUE(ours.FIELDPUT("NAME", std::string("changed")));
  ASSERT_TRUE(ours.FIELDPUT("N", 8.0));
  ASSERT_TRUE(ours.UNLOCK()) << ours.LASTERROR();

  expectTagsAgree(path);
  ASSERT_TRUE(ours.SETORDER("Name"));
  EXPECT_FALSE(ours.SEEK(std::string("PLAIN")));
  EXPECT_TRUE(ours.SEEK(std::string("CHANGED")));
  EXPECT_EQ(ours.RECNO(), 4u);
  EXPECT_EQ(ours.table()->indexRepairs(), 0);
}

// The other engine has taken its memo allocation lock and read the next free block when our
// handle stores a memo: ours waits for that lock instead of taking the same block, so each
// record keeps its own text.
TEST(OtherProgramsTest, OurMemoWaitsForTheOtherEnginesAllocation) {
  TempDir dir;
  const std::string path = makeTable(dir.path(), 3);
  OtherEngine other(path);
  const uint32_t theirs = other.beginMemo();
  const pid_t pid = fork();
  if (pid == 0) {
    DBSERVER db(path, true);
    const bool ok = db.USED() && db.GOTO(1) && db.RLOCK() &&
                    db.FIELDPUT("TEXT", std::string("ours, written meanwhile")) && db.COMMIT() && db.UNLOCK();
    _exit(ok ? 0 : 1);
  }
  // Time for our writer to reach the allocation: it must not finish while the lock is held.
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 50 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) usleep(10000);
  }
  EXPECT_EQ(done, 0) << "our memo was stored while the other engine allocated";
  other.endMemo(theirs, "theirs, allocated first");
  if (done == 0) {
    EXPECT_EQ(waitFor(pid), 0);
  }

  DBSERVER db(path, true);
  ASSERT_TRUE(db.GOTO(1));
  EXPECT_EQ(std::get<std::string>(db.FIELDGET("TEXT")), "ours, written meanwhile");
  EXPECT_EQ(FptFile::open(dir.path() + "Rows.fpt", true)->read(theirs), "theirs, allocated first");
}

// The other engine has appended a blank record and holds its lock while our handle updates the
// index: our catch-up of records beyond the covered count leaves that record to its appender,
// so it ends with one key in each tag, not the blank record's as well.
TEST(OtherProgramsTest, ARecordTheOtherEngineIsStillAppendingGetsItsKeysOnce) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path, std::unique_ptr<DBSERVER>& ours)> inBetween;
  };
  const Case cases[] = {
      {"our append",
       [](const std::string&, std::unique_ptr<DBSERVER>& ours) {
         ASSERT_TRUE(ours->APPEND()) << ours->LASTERROR();
         ASSERT_TRUE(ours->FIELDPUT("NAME", std::string("ours")));
         ASSERT_TRUE(ours->COMMIT()) << ours->LASTERROR();
       }},
      {"our change of record 1",
       [](const std::string&, std::unique_ptr<DBSERVER>& ours) {
         ASSERT_TRUE(ours->GOTO(1) && ours->RLOCK()) << ours->LASTERROR();
         ASSERT_TRUE(ours->FIELDPUT("N", 99.0));
         ASSERT_TRUE(ours->UNLOCK()) << ours->LASTERROR();
       }},
      {"our open for writing",
       [](const std::string& path, std::unique_ptr<DBSERVER>& ours) {
         ours = std::make_unique<DBSERVER>(path, true);
         ASSERT_TRUE(ours->USED()) << ours->LASTERROR();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = makeTable(dir.path(), 3);
    // Three records covered, and a fourth appended by a killed writer of ours without keys:
    // the catch-up has work to do before the other engine's record.
    {
      const pid_t pid = fork();
      if (pid == 0) {
        DBSERVER db(path, true);
        _exit(db.USED() && db.APPEND() ? 0 : 1);
      }
      ASSERT_EQ(waitFor(pid), 0);
    }
    std::unique_ptr<DBSERVER> ours;
    if (std::string(c.what) != "our open for writing") {
      ours = std::make_unique<DBSERVER>(path, true);
      ASSERT_TRUE(ours->USED()) << ours->LASTERROR();
    }
    OtherEngine other(path);
    const uint32_t recno = other.appendBlank();
    ASSERT_EQ(recno, 5u);
    c.inBetween(path, ours);
    bool known = false;
    EXPECT_EQ(CdxIndex::open(dir.path() + "Rows.cdx", true)->coveredRecordsNow(known), 4u)
        << "the covered count does not stop before the record being appended";
    other.finishAppend(recno, "PLAIN", 7, other.storeMemo("plain memo"));
    ours.reset();
    expectTagsAgree(path);
    DBSERVER db(path, true);
    ASSERT_TRUE(db.SETORDER("Name"));
    EXPECT_TRUE(db.SEEK(std::string("PLAIN")));
    EXPECT_EQ(db.RECNO(), 5u);
    EXPECT_EQ(std::get<std::string>(db.FIELDGET("TEXT")), "plain memo");
  }
}

// Two writers of ours and two of the other engine on one table, each appending records with
// memos and incrementing a shared counter under its record's lock: afterwards every record holds
// its own memo, the counter every increment, and every tag one key per record.
TEST(OtherProgramsTest, FourWritersOfTwoEnginesLoseNothing) {
  TempDir dir;
  const std::string path = makeTable(dir.path(), 1);
  {
    DBSERVER db(path, true);
    ASSERT_TRUE(db.GOTO(1) && db.RLOCK() && db.FIELDPUT("N", 0.0) && db.UNLOCK()) << db.LASTERROR();
  }
  constexpr int kRounds = 120;
  auto memoOf = [](const std::string& name) { return "memo of " + name + std::string(name.size() * 7 % 150, '+'); };
  std::vector<pid_t> writers;
  for (int w = 0; w < 4; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      const SeamsInForce longWait(std::chrono::seconds(30));
      bool ok = true;
      const bool plain = w >= 2;
      std::unique_ptr<OtherEngine> other;
      std::unique_ptr<DBSERVER> db;
      if (plain) {
        other = std::make_unique<OtherEngine>(path);
      } else {
        db = std::make_unique<DBSERVER>(path, true);
        ok = db->USED();
      }
      for (int i = 0; i < kRounds && ok; ++i) {
        const std::string name = (plain ? "p" : "o") + std::to_string(w) + "r" + std::to_string(i);
        if (plain) {
          const uint32_t memo = other->storeMemo(memoOf(name));
          const uint32_t recno = other->appendBlank();
          other->finishAppend(recno, name, i, memo);
          for (int tries = 0; !other->increment(1); ++tries) {
            if (tries == 100000) _exit(2);
            usleep(200);
          }
        } else {
          ok = db->APPEND() && db->FIELDPUT("NAME", name) && db->FIELDPUT("N", double(i)) &&
               db->FIELDPUT("TEXT", memoOf(name)) && db->COMMIT() && db->UNLOCK();
          if (!ok) break;
          for (int tries = 0; !(db->GOTO(1) && db->RLOCK()); ++tries) {
            if (tries == 100000) _exit(2);
            usleep(200);
          }
          ok = db->FIELDPUT("N", std::get<double>(db->FIELDGET("N")) + 1) && db->UNLOCK();
        }
      }
      if (!ok && db) fprintf(stderr, "writer %d: %s\n", w, db->LASTERROR().c_str());
      _exit(ok && !::testing::Test::HasFailure() ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) EXPECT_EQ(waitFor(pid), 0);

  DBSERVER db(path, true);
  ASSERT_EQ(db.LASTREC(), 1u + 4 * kRounds);
  ASSERT_TRUE(db.GOTO(1));
  EXPECT_EQ(std::get<double>(db.FIELDGET("N")), 4.0 * kRounds);
  std::set<std::string> names;
  for (uint32_t r = 2; r <= db.LASTREC(); ++r) {
    ASSERT_TRUE(db.GOTO(r)) << db.LASTERROR();
    std::string name = std::get<std::string>(db.FIELDGET("NAME"));
    name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_TRUE(names.insert(name).second) << "record " << r << " repeats " << name;
    EXPECT_EQ(std::get<std::string>(db.FIELDGET("TEXT")), memoOf(name)) << "record " << r << ": " << db.LASTERROR();
  }
  EXPECT_EQ(names.size(), size_t(4 * kRounds));
  db.CLOSE();
  expectTagsAgree(path);
}

// A table copied while it grew, or restored from a cut copy, holds fewer records than its
// header counts. A walk through a tag reports each missing record once and ends.
TEST(OtherProgramsTest, AWalkThroughATagOfAShortTableReportsEachMissingRecordOnceAndEnds) {
  TempDir dir;
  const std::string path = makeTable(dir.path(), 200);
  auto dbf = DbfFile::open(path, true);
  const uint64_t cut = dbf->headerLength() + uint64_t(150) * dbf->recordLength();
  dbf.reset();
  std::filesystem::resize_file(path, cut);

  DBSERVER db(path, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  for (const char* order : {"N", "Name"}) {
    SCOPED_TRACE(order);
    ASSERT_TRUE(db.SETORDER(order));
    std::vector<uint32_t> shown;
    int errors = 0;
    int steps = 0;
    for (bool ok = db.GOTOP(); !db.EOF() && steps < 1000; ok = db.SKIP(), ++steps) {
      if (!ok) {
        ++errors;
        EXPECT_NE(db.LASTERROR().find("Rows.dbf: record"), std::string::npos) << db.LASTERROR();
        EXPECT_NE(db.LASTERROR().find("is missing"), std::string::npos) << db.LASTERROR();
        continue;
      }
      shown.push_back(db.RECNO());
    }
    EXPECT_TRUE(db.EOF()) << "the walk did not end";
    EXPECT_EQ(shown.size(), 150u);
    EXPECT_EQ(errors, 50);
  }
}

// A flipped bit in the header's count can make it 0xFFFFFFFF: a writable open refuses the
// table at once, naming the damage (a shared one had looked at the lock bytes of every record
// the count names, one by one, down to the last the lock scheme has); a read-only one opens and
// reports the first missing record it meets.
TEST(OtherProgramsTest, ACountOfEveryRecordNumberIsNamedByEveryOpen) {
  TempDir dir;
  const std::string path = makeTable(dir.path(), 20);
  std::string bytes = readFile(path);
  putLE32(&bytes[4], 0xFFFFFFFF);
  writeFile(path, bytes);
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    DBSERVER db(path, shared);
    EXPECT_FALSE(db.USED());
    EXPECT_NE(db.LASTERROR().find("Rows.dbf: the header counts 4294967295 records but the file holds only 20"),
              std::string::npos)
        << db.LASTERROR();
  }
  DBSERVER reader(path, true, true);
  ASSERT_TRUE(reader.USED()) << reader.LASTERROR();
  reader.GOTO(21);
  EXPECT_NE(reader.LASTERROR().find("Rows.dbf: record 21 is missing"), std::string::npos) << reader.LASTERROR();
  EXPECT_EQ(readFile(path), bytes);
}

// Another program cuts a file inside a page while our handle has it mapped: the bytes past the
// new end read as zeros through the mapping, and must be reported as missing, not shown as a
// record or a memo. A memo that holds a zero byte of its own still reads whole.
TEST(OtherProgramsTest, RecordsAndMemosPastACutInsideAPageAreReportedNotReadAsZeros) {
  TempDir dir;
  const std::string path = makeTable(dir.path(), 200);
  const std::string fpt = dir.path() + "Rows.fpt";
  const std::string withZero = std::string("before") + '\0' + "after";
  {
    DBSERVER db(path, true);
    ASSERT_TRUE(db.GOTO(3) && db.RLOCK() && db.FIELDPUT("TEXT", withZero) && db.COMMIT()) << db.LASTERROR();
  }
  // A record that starts inside a page, the cut a few bytes before it in the same page; a memo
  // whose header and text lie in one page, the cut in the middle of its text.
  uint32_t cutRecord = 0, cutMemo = 0;
  uint64_t recordCut = 0, memoCut = 0;
  {
    auto dbf = DbfFile::open(path, true);
    std::string record(dbf->recordLength(), ' ');
    for (uint32_t r = 100; r <= 200; ++r) {
      const uint64_t at = dbf->headerLength() + uint64_t(r - 1) * dbf->recordLength();
      if (cutRecord == 0 && r >= 150 && at % 4096 >= 5 && at % 4096 + dbf->recordLength() <= 4096) {
        cutRecord = r;
        recordCut = at - 5;
      }
      dbf->readRecord(r, record.data());
      const uint64_t memo = std::stoull(record.substr(record.size() - 10)) * 64;
      const uint64_t length = std::string("memo of row " + std::to_string(r)).size() + (r % 5) * 40;
      if (cutMemo == 0 && r < 150 && length > 40 && memo % 4096 + 8 + length <= 4096) {
        cutMemo = r;
        memoCut = memo + 8 + length / 2;
      }
    }
  }
  ASSERT_NE(cutRecord, 0u);
  ASSERT_NE(cutMemo, 0u);

  DBSERVER db(path, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  ASSERT_TRUE(db.GOTO(3));
  EXPECT_EQ(std::get<std::string>(db.FIELDGET("TEXT")), withZero);

  std::filesystem::resize_file(path, recordCut);
  for (uint32_t r : {cutRecord - 1, cutRecord}) {
    SCOPED_TRACE(r);
    EXPECT_FALSE(db.GOTO(r)) << "record read as \"" << std::get<std::string>(db.FIELDGET("NAME")) << "\"";
    EXPECT_NE(db.LASTERROR().find("Rows.dbf: record " + std::to_string(r) + " is missing"), std::string::npos)
        << db.LASTERROR();
  }

  std::filesystem::resize_file(fpt, memoCut);
  ASSERT_TRUE(db.GOTO(cutMemo)) << db.LASTERROR();
  const Value text = db.FIELDGET("TEXT");
  EXPECT_NE(db.LASTERROR().find("Rows.fpt"), std::string::npos)
      << "read as " << std::get<std::string>(text).size() << " bytes: " << db.LASTERROR();
}

namespace {

// A writer that dies in the middle of a batch: three rows with their memos written past the
// count, a fourth reserved. The file also ends with a copy of record 1, as a program that packs
// the table leaves it when it dies after moving its rows down and before cutting the file.
void leaveStrayRows(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    DBSERVER db(path, true);
    if (!db.USED() || !db.BATCHBEGIN()) _exit(1);
    for (int i = 1; i <= 4; ++i) {
      if (!db.APPEND()) _exit(1);
      db.FIELDPUT("NAME", "stray" + std::to_string(i));
      db.FIELDPUT("TEXT", "stray memo " + std::to_string(i) + std::string(100, '~'));
    }
    _exit(0);  // no end of the batch, nothing closed
  }
  ASSERT_EQ(waitFor(pid), 0);
  std::string bytes = readFile(path);
  auto dbf = DbfFile::open(path, true);
  const size_t first = dbf->headerLength(), reclen = dbf->recordLength();
  ASSERT_EQ(bytes.size(), first + (dbf->recordCount() + 3) * reclen + 1);
  bytes.insert(bytes.size() - 1, bytes.substr(first, reclen));
  writeFile(path, bytes);
  ASSERT_NE(readFile(path.substr(0, path.size() - 4) + ".fpt").find("stray memo 3"), std::string::npos);
}

}  // namespace

// Rows past the count are invisible to this engine, but a program that counts records by the
// file's length shows them, memos and all, with tags that lack their keys. The next writer that
// takes the append lock cuts them off, and clears the memo blocks only they used.
TEST(OtherProgramsTest, RowsAKilledWriterLeftPastTheCountAreCutByTheNextWriter) {
  enum Who { kSharedOpen, kExclusiveOpen, kAppendOfAnEarlierHandle };
  for (Who who : {kSharedOpen, kExclusiveOpen, kAppendOfAnEarlierHandle}) {
    SCOPED_TRACE(who);
    TempDir dir;
    const std::string path = makeTable(dir.path(), 3);
    auto earlier = std::make_unique<DBSERVER>(path, true);
    leaveStrayRows(path);
    uint32_t count = 3;
    if (who == kAppendOfAnEarlierHandle) {
      ASSERT_TRUE(earlier->APPEND()) << earlier->LASTERROR();
      ASSERT_TRUE(earlier->FIELDPUT("NAME", std::string("after")));
      ASSERT_TRUE(earlier->COMMIT());
      count = 4;
    }
    earlier.reset();
    {
      DBSERVER db(path, who != kExclusiveOpen);
      ASSERT_TRUE(db.USED()) << db.LASTERROR();
      EXPECT_EQ(db.LASTREC(), count);
    }
    const std::string bytes = readFile(path);
    auto dbf = DbfFile::open(path, true);
    EXPECT_EQ(bytes.size(), dbf->headerLength() + count * dbf->recordLength() + 1);
    EXPECT_EQ(bytes.back(), '\x1A');
    const std::string memos = readFile(dir.path() + "Rows.fpt");
    EXPECT_EQ(memos.find("stray memo"), std::string::npos);
    DBSERVER db(path, true);
    ASSERT_TRUE(db.GOTO(1));
    EXPECT_EQ(std::get<std::string>(db.FIELDGET("TEXT")), "memo of row 1" + std::string(40, '.'));
    expectTagsAgree(path);
  }
}

namespace {

struct Cut {
  const char* file;  // which of the table's files
  bool toNothing;    // to 0 bytes, else to half its header
  bool writing;      // what our handle does next
};

// Our handle has the table open (and has read through it) when another program cuts one of
// its files; then the handle counts the records and reads through a tag, memos included, or
// writes a record with a memo and appends one. Runs in a child process, since a fault would end
// the test run, and answers the errors the handle reported, one per line, then "size" and the
// cut file's length.
std::string runCut(const Cut& c, const std::string& dir) {
  const std::string path = makeTable(dir, 120);
  const std::string cut = dir + "Rows" + c.file;
  const uint64_t headers[] = {DbfFile::open(path, true)->headerLength(), 1024, 512};
  const uint64_t header = headers[std::string(".dbf.cdx.fpt").find(c.file) / 4];
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const SeamsInForce noWait(std::chrono::milliseconds(0));
    std::string report;
    {
      DBSERVER db(path, true);
      auto note = [&](bool ok) {
        if (!ok && !db.LASTERROR().empty()) report += db.LASTERROR() + "\n";
      };
      note(db.USED() && db.GOTO(5));
      std::filesystem::resize_file(cut, c.toNothing ? 0 : header / 2);
      if (c.writing) {
        note(db.RLOCK());
        note(db.FIELDPUT("NAME", std::string("changed")) && db.FIELDPUT("TEXT", std::string(300, 'w')) && db.COMMIT());
        note(db.APPEND() && db.FIELDPUT("TEXT", std::string("new")) && db.COMMIT());
      } else {
        db.LASTREC();
        note(db.LASTERROR().empty());
        note(db.SETORDER("Name"));
        int steps = 0;
        for (note(db.GOTOP()); !db.EOF() && steps < 200; ++steps) {
          db.FIELDGET("TEXT");
          note(db.LASTERROR().empty());
          note(db.SKIP());
        }
        note(db.SEEK(std::string("ROW7")));
      }
    }
    report += "size " + std::to_string(std::filesystem::file_size(cut));
    ssize_t n = write(fds[1], report.data(), report.size());
    (void)n;
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) report.append(buf, size_t(n));
  close(fds[0]);
  const int status = waitFor(pid);
  EXPECT_EQ(status, 0) << "the handle ended the process";
  EXPECT_NE(report.find("size " + std::to_string(c.toNothing ? 0 : header / 2)), std::string::npos)
      << "written past the end of the cut file: " << report;
  return report;
}

}  // namespace

// Another program cuts one of the files while our handle has it mapped: every access of the
// handle ends in the engine's error naming that file, never in a fault, and nothing is
// written past the end of the cut file.
TEST(OtherProgramsTest, AFileCutUnderAnOpenHandleIsReportedNamingIt) {
  for (const char* file : {".dbf", ".cdx", ".fpt"}) {
    for (bool toNothing : {true, false}) {
      for (bool writing : {false, true}) {
        const Cut c{file, toNothing, writing};
        SCOPED_TRACE(std::string(file) + (toNothing ? " cut to nothing, " : " cut to half its header, ") +
                     (writing ? "writing" : "reading"));
        TempDir dir;
        const std::string report = runCut(c, dir.path());
        EXPECT_NE(report.find("Rows" + std::string(file) + ": "), std::string::npos) << report;
      }
    }
  }
}
