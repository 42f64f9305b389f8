// The engine among other programs of its format: one that appends the way a plain engine of
// the format does while our handle is open, a writer killed with rows written past the count,
// files cut short under an open handle, and a table shorter than its header's count.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/dbserver.h"
#include "platform/table/key_expression.h"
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
// its files; then the handle reads through a tag, memos included, or writes a record with a
// memo and appends one. Runs in a child process, since a fault would end the test run, and
// answers the errors the handle reported, one per line, then "size" and the cut file's length.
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
    setWaitForOthers(std::chrono::milliseconds(0));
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
