// What a commit asks of the disk, in order: the memo's data and then the memo file's next free
// block before the record that points into them is written, the record before the index that
// lists it; index pages only while the index says on the disk that some of its pages may be
// waiting (closing clears that, last); a new index file before the table's flag says it exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/table/dbserver.h"
#include "platform/table/file_handle.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

struct Step {
  IoEvent event;
  std::string ext;  // "fpt", "dbf", "cdx"
  uint64_t offset;
};

class IoRecorder : public SeamsInForce {
 public:
  void io(IoEvent e, const std::string& path, uint64_t offset, uint64_t) override {
    std::string ext = path.substr(path.size() - 3);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (e != IoEvent::Read) steps.push_back(Step{e, ext, offset});
  }

  // Position of the first step at or after `from` that matches; -1 when none.
  long find(const std::function<bool(const Step&)>& match, long from = 0) const {
    for (size_t i = size_t(std::max(from, 0L)); i < steps.size(); ++i)
      if (match(steps[i])) return long(i);
    return -1;
  }
  long last(const std::function<bool(const Step&)>& match) const {
    for (size_t i = steps.size(); i-- > 0;)
      if (match(steps[i])) return long(i);
    return -1;
  }

  std::vector<Step> steps;
};

auto writeStep(
    const char* ext, std::function<bool(uint64_t)> where = [](uint64_t) { return true; }) {
  return [ext, where](const Step& s) { return s.event == IoEvent::Write && s.ext == ext && where(s.offset); };
}
auto syncStep(const char* ext) {
  return [ext](const Step& s) { return s.event == IoEvent::Sync && s.ext == ext; };
}

TEST(CommitOrder, EachFileReachesTheDiskBeforeTheOneThatRefersToIt) {
  TempDir temp;
  std::string path = temp.path() + "Notes.dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, {{"CODE", 'C', 6, 0}, {"TEXT", 'M', 10, 0}}));
  {
    IoRecorder r;
    DBSERVER db(path, true);
    ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
    // The new index is on the disk before the table's flag names it, and the flag after it.
    long cdxSynced = r.find(syncStep("cdx"));
    long flag = r.find(writeStep("dbf", [](uint64_t o) { return o == 28; }));
    ASSERT_GE(cdxSynced, 0);
    ASSERT_GT(flag, cdxSynced);
    EXPECT_GT(r.find(syncStep("dbf"), flag), flag);
    ASSERT_TRUE(db.APPEND());
    ASSERT_TRUE(db.FIELDPUT("CODE", std::string("000001")));
    ASSERT_TRUE(db.COMMIT());
  }
  DBSERVER db(path, true);
  ASSERT_TRUE(db.GOTO(1));
  ASSERT_TRUE(db.RLOCK());
  IoRecorder r;
  ASSERT_TRUE(db.FIELDPUT("CODE", std::string("000002")));
  ASSERT_TRUE(db.FIELDPUT("TEXT", std::string(300, 'm')));
  ASSERT_TRUE(db.COMMIT());

  // The memo: its data, then the next free block past it, both on the disk before the record
  // that points to them is written at all.
  long data = r.find(writeStep("fpt", [](uint64_t o) { return o >= 512; }));
  long nextFree = r.find(writeStep("fpt", [](uint64_t o) { return o == 0; }), data);
  long memoSynced = r.find(syncStep("fpt"), nextFree);
  long record = r.find(writeStep("dbf", [](uint64_t o) { return o > 32; }));
  ASSERT_GE(data, 0);
  EXPECT_LT(data, nextFree);
  EXPECT_LT(nextFree, memoSynced);
  EXPECT_LT(memoSynced, record);
  // Index pages are written only after the header says on the disk that pages may wait.
  long firstPage = r.find(writeStep("cdx", [](uint64_t o) { return o >= 1024; }));
  long waitingMark = r.find(writeStep("cdx", [](uint64_t o) { return o == 0x110; }));
  ASSERT_GE(firstPage, 0);
  ASSERT_GE(waitingMark, 0);
  long markSynced = r.find(syncStep("cdx"), waitingMark);
  EXPECT_LT(markSynced, firstPage);
  // The commit: the record's file, then the index after its last page.
  long recordSynced = r.find(syncStep("dbf"), record);
  long indexSynced = r.last(syncStep("cdx"));
  EXPECT_LT(record, recordSynced);
  EXPECT_LT(recordSynced, indexSynced);
  EXPECT_LT(r.last(writeStep("cdx", [](uint64_t o) { return o >= 1024; })), indexSynced);
  // Closing clears the mark, after everything reached the disk.
  r.steps.clear();
  ASSERT_TRUE(db.CLOSE());
  long cleared = r.last(writeStep("cdx", [](uint64_t o) { return o == 0x110; }));
  ASSERT_GE(cleared, 0);
  EXPECT_LT(r.last(syncStep("cdx")), cleared);
  EXPECT_EQ(r.last([](const Step& s) { return s.ext == "cdx"; }), cleared);
}

// A rebuild prepares its pages while the header's mark that pages may wait goes to the disk:
// the mark is still flushed before the first page is written.
TEST(CommitOrder, ARebuildFlushesTheWaitingMarkBeforeItsFirstPage) {
  TempDir temp;
  std::string path = temp.path() + "Notes.dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, {{"CODE", 'C', 6, 0}}));
  {
    DBSERVER db(path, false);
    ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(db.APPEND());
      ASSERT_TRUE(db.FIELDPUT("CODE", std::to_string(900000 - i)));
    }
  }  // closing clears the mark
  DBSERVER ex(path, false);
  IoRecorder r;
  ASSERT_TRUE(ex.REINDEX()) << ex.LASTERROR();
  long waitingMark = r.find(writeStep("cdx", [](uint64_t o) { return o == 0x110; }));
  long firstPage = r.find(writeStep("cdx", [](uint64_t o) { return o >= 1024; }));
  ASSERT_GE(waitingMark, 0);
  ASSERT_GE(firstPage, 0);
  long markSynced = r.find(syncStep("cdx"), waitingMark);
  ASSERT_GE(markSynced, 0);
  EXPECT_LT(markSynced, firstPage);
  ASSERT_TRUE(ex.SETORDER("Code"));
  ASSERT_TRUE(ex.GOTOP());
  EXPECT_EQ(std::get<std::string>(ex.FIELDGET("CODE")), "899701");
}

// A handle that committed and closes later flushes once more before it clears the mark when
// another handle changed the index in between: the other's pages may still wait for the disk.
TEST(CommitOrder, ClosingAfterAnotherHandlesChangeFlushesBeforeClearingTheMark) {
  TempDir temp;
  std::string path = temp.path() + "Notes.dbf";
  DBFILESPEC spec;
  ASSERT_TRUE(spec.CREATE(path, {{"CODE", 'C', 6, 0}}));
  DBSERVER a(path, true);
  ASSERT_TRUE(a.CREATEORDER("Code", "", "Code")) << a.LASTERROR();
  ASSERT_TRUE(a.APPEND());
  ASSERT_TRUE(a.FIELDPUT("CODE", std::string("000001")));
  ASSERT_TRUE(a.COMMIT());
  ASSERT_TRUE(a.UNLOCK());
  {
    DBSERVER b(path, true);
    ASSERT_TRUE(b.GOTO(1) && b.RLOCK());
    ASSERT_TRUE(b.FIELDPUT("CODE", std::string("000002")));
    ASSERT_TRUE(b.UNLOCK());
    IoRecorder r;
    ASSERT_TRUE(a.CLOSE());
    long cleared = r.last(writeStep("cdx", [](uint64_t o) { return o == 0x110; }));
    ASSERT_GE(cleared, 0);
    long synced = r.last(syncStep("cdx"));
    ASSERT_GE(synced, 0);
    EXPECT_LT(synced, cleared);
  }
}

}  // namespace
