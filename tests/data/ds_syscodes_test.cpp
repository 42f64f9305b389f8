#include "data/ds_syscodes.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime_settings.h"
#include "tests/data/kelserver_fixture.h"
#include "tests/data/system_tables_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"

namespace {

using data::DS_SYSCODES;
using systables::onDisk;
using systables::recordCount;

class SysCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wasHidden = runtime::setDeletedHidden(true);
    systables::makeSysCodes(dir.path());
  }
  void TearDown() override { runtime::setDeletedHidden(wasHidden); }

  std::string file() const { return dir / "SysCodes.DBF"; }
  void addCounter(const std::string& name, const std::string& code, int width) {
    systables::addRows(file(), {{{"PTRDEFINE", name}, {"PTRCODE", code}, {"PTRLEN", double(width)}}});
  }

  TempFolder dir;
  AppRecorder recorder;
  DataAppDouble app;
  bool wasHidden = true;
};

TEST_F(SysCodesTest, NewCounterStartsAtOneAndEveryCodeIsOnDiskBeforeItIsAnswered) {
  DS_SYSCODES codes(dir.path(), true);
  ASSERT_TRUE(codes.USED());
  EXPECT_EQ(codes.PTRNEXT("N"), "000001");
  EXPECT_EQ(onDisk(file(), 1, "PTRDEFINE"), "N");
  EXPECT_EQ(onDisk(file(), 1, "PTRLEN"), "6");
  EXPECT_EQ(codes.PTRNEXT("N"), "000002");
  EXPECT_EQ(onDisk(file(), 1, "PTRCODE"), "000002    ");
  EXPECT_EQ(codes.PTRNEXT("T"), "000001");
  EXPECT_EQ(recordCount(file()), 2u);
}

TEST_F(SysCodesTest, CodeKeepsTheWidthOfItsRow) {
  addCounter("4", "0099", 4);
  DS_SYSCODES codes(dir.path(), true);
  EXPECT_EQ(codes.PTRNEXT("4"), "0100");
}

TEST_F(SysCodesTest, TwoServersOnOneTableNeverHandOutTheSameCode) {
  DS_SYSCODES first(dir.path(), true);
  DS_SYSCODES second(dir.path(), true);
  EXPECT_EQ(first.PTRNEXT("N"), "000001");
  EXPECT_EQ(second.PTRNEXT("N"), "000002");  // sees the row the first one made
  EXPECT_EQ(first.PTRNEXT("N"), "000003");   // re-reads what the second one wrote
  EXPECT_EQ(second.PTRNEXT("N"), "000004");
  EXPECT_EQ(recordCount(file()), 1u);
}

TEST_F(SysCodesTest, LockedRowAnswersErrorAndAddsNoSecondRow) {
  addCounter("N", "000041", 6);
  xbase::DBSERVER other(file(), true);
  ASSERT_TRUE(other.GOTO(1) && other.RLOCK());
  DS_SYSCODES codes(dir.path(), true);
  EXPECT_EQ(codes.PTRNEXT("N"), "ERROR");
  EXPECT_EQ(recordCount(file()), 1u);
  EXPECT_EQ(onDisk(file(), 1, "PTRCODE"), "000041    ");
  other.UNLOCK();
  EXPECT_EQ(codes.PTRNEXT("N"), "000042");
}

TEST_F(SysCodesTest, NewCounterIsNotCreatedWhileTheTableIsLockedElsewhere) {
  xbase::DBSERVER other(file(), true);
  ASSERT_TRUE(other.FLOCK());
  DS_SYSCODES codes(dir.path(), true);
  EXPECT_EQ(codes.PTRNEXT("T"), "ERROR");
  EXPECT_EQ(recordCount(file()), 0u);
  EXPECT_FALSE(codes.PTRINIT("X", 6));
  EXPECT_EQ(recordCount(file()), 0u);
}

// A counter that has no code left, or whose row is damaged, hands out nothing and says why in
// the error log; the row stays as it was.
TEST_F(SysCodesTest, ExhaustedOrDamagedCounterAnswersErrorWithALogLine) {
  struct Case {
    std::string code;
    int width;
    std::string logged;
  } cases[] = {{"999999", 6, "Counter A has no code left after 999999"},
               {"9999", 4, "Counter A has no code left after 9999"},
               {"12A456", 6, "Counter A is damaged: code \"12A456    \""},
               {"000001", 0, "Counter A is damaged: code \"000001    \""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + " width " + std::to_string(c.width));
    TempFolder own;
    systables::makeSysCodes(own.path());
    systables::addRows(own / "SysCodes.DBF",
                       {{{"PTRDEFINE", std::string("A")}, {"PTRCODE", c.code}, {"PTRLEN", double(c.width)}}});
    app.logEntries.clear();
    DS_SYSCODES codes(own.path(), true);
    EXPECT_EQ(codes.PTRNEXT("A"), "ERROR");
    EXPECT_EQ(app.logEntries, std::vector<std::string>{c.logged});
    std::string stored = c.code;
    stored.resize(10, ' ');
    EXPECT_EQ(onDisk(own / "SysCodes.DBF", 1, "PTRCODE"), stored);
    EXPECT_EQ(recordCount(own / "SysCodes.DBF"), 1u);
  }
}

TEST_F(SysCodesTest, InitCreatesOnlyAMissingCounterAndSetAnswersThePreviousCode) {
  addCounter("X", "000042", 6);
  DS_SYSCODES codes(dir.path(), true);
  EXPECT_TRUE(codes.PTRINIT("X", 6));
  EXPECT_EQ(recordCount(file()), 1u);
  EXPECT_EQ(codes.PTRSET("X", "123"), "000042    ");
  EXPECT_EQ(onDisk(file(), 1, "PTRCODE"), "000123    ");
  EXPECT_EQ(codes.PTRSET("X", ""), "000123    ");  // empty value: only answers
  EXPECT_EQ(onDisk(file(), 1, "PTRCODE"), "000123    ");
  EXPECT_EQ(codes.PTRNEXT("X"), "000124");

  EXPECT_TRUE(codes.PTRINIT("3", 4));
  EXPECT_EQ(onDisk(file(), 2, "PTRCODE"), "0000      ");
  EXPECT_EQ(codes.PTRNEXT("3"), "0001");

  EXPECT_EQ(codes.PTRSET("Q", "5"), "<?>");  // a counter that does not exist is not created
  EXPECT_EQ(recordCount(file()), 2u);
}

TEST_F(SysCodesTest, SetRefusesAValueThatIsNoCodeOfTheCountersWidth) {
  addCounter("X", "000042", 6);
  DS_SYSCODES codes(dir.path(), true);
  for (const std::string bad : {"12a", "1234567", " "}) {
    SCOPED_TRACE(bad);
    app.logEntries.clear();
    EXPECT_EQ(codes.PTRSET("X", bad), "000042    ");
    EXPECT_EQ(onDisk(file(), 1, "PTRCODE"), "000042    ");
    EXPECT_EQ(app.logEntries.size(), 1u);
  }
  EXPECT_EQ(codes.PTRSET("X", "0000999"), "000042    ");  // leading zeros beyond the width fit
  EXPECT_EQ(onDisk(file(), 1, "PTRCODE"), "000999    ");
}

TEST_F(SysCodesTest, FindAnswersTheGreatestValueAndKeepsTheOtherServersPosition) {
  TempFolder notes;
  testkit::makeTable(notes.path(), "Notes", {{"NOTECODE", 'C', 6, 0}, {"DAYS", 'N', 4, 0}}, {});
  systables::addRows(notes / "Notes.DBF", {{{"NOTECODE", std::string("000120")}, {"DAYS", 9.0}},
                                           {{"NOTECODE", std::string("000907")}, {"DAYS", 10.0}},
                                           {{"NOTECODE", std::string("000031")}, {"DAYS", 2.0}}});
  DS_SYSCODES codes(dir.path(), true);
  data::KELSERVER other(notes / "Notes.DBF", true);
  ASSERT_TRUE(other.GOTO(2));
  EXPECT_EQ(codes.PTRFIND(other, "NOTECODE"), "000907");
  EXPECT_EQ(codes.PTRFIND(other, "DAYS"), "10");  // numbers by value, not as text
  EXPECT_EQ(codes.PTRFIND(other, "NOSUCH"), "");
  EXPECT_EQ(other.RECNO(), 2u);

  TempFolder empty;
  testkit::makeTable(empty.path(), "Notes", {{"NOTECODE", 'C', 6, 0}}, {});
  data::KELSERVER none(empty / "Notes.DBF", true);
  EXPECT_EQ(codes.PTRFIND(none, "NOTECODE"), "");
}

// A table copied or restored from elsewhere may hold codes its counter has not reached. Given
// that table and its code order, the counter never hands such a code out: the code it would
// answer is sought in the order and, when held, the counter moves past the highest code of its
// width in use (the table's own prefix in front: a topic's type), under its row lock. The
// server is left as it stood, and so is a counter whose next code is free.
TEST_F(SysCodesTest, ACodeTheTableHoldsMovesTheCounterPastTheHighestCodeInUse) {
  TempFolder notesDir;
  testkit::makeTable(notesDir.path(), "Notes", {{"NOTECODE", 'C', 6, 0}, {"SOURCE", 'C', 10, 0}},
                     {{"NoteCode", "NOTECODE"}, {"Source", "UPPER(SOURCE)"}});
  systables::addRows(notesDir / "Notes.DBF", {{{"NOTECODE", std::string("000001")}},
                                              {{"NOTECODE", std::string("000002")}},
                                              {{"NOTECODE", std::string("000005")}},
                                              {{"NOTECODE", std::string("00009X")}},
                                              {{"NOTECODE", std::string("")}}});
  TempFolder topicsDir;
  systables::makeSysTable(topicsDir.path());
  systables::addRows(topicsDir / "SysTable.DBF",
                     {{{"SYSTYPE", std::string("AT")}, {"SYSCODE", std::string("000001")}},
                      {{"SYSTYPE", std::string("AT")}, {"SYSCODE", std::string("000004")}},
                      {{"SYSTYPE", std::string("CA")}, {"SYSCODE", std::string("000009")}}});
  data::KELSERVER notes(notesDir / "Notes.DBF", true);
  data::KELSERVER topics(topicsDir / "SysTable.DBF", true);
  const data::CodeHolder noteCodes{&notes, "NoteCode", "", ""};
  const data::CodeHolder topicCodes{&topics, "TypeCode", "AT", ""};

  struct Case {
    const char* what;
    std::string counter, stored;  // stored "": the counter does not exist yet
    const data::CodeHolder* holder;
    std::string answer;
    bool logged;
  } cases[] = {
      {"next code held: past the highest", "N", "000001", &noteCodes, "000006", true},
      {"next code free: no move", "N", "000002", &noteCodes, "000003", false},
      {"past every code", "N", "000007", &noteCodes, "000008", false},
      {"new counter over a full table", "N", "", &noteCodes, "000006", true},
      {"topics: only their own type counts", "T", "", &topicCodes, "000005", true},
      {"without a holder the counter alone", "N", "000001", nullptr, "000002", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder own;
    systables::makeSysCodes(own.path());
    if (!c.stored.empty())
      systables::addRows(own / "SysCodes.DBF", {{{"PTRDEFINE", c.counter}, {"PTRCODE", c.stored}, {"PTRLEN", 6.0}}});
    ASSERT_TRUE(notes.SETORDER(std::string_view("Source")));
    ASSERT_TRUE(notes.GOTO(2));
    app.logEntries.clear();
    app.repairEntries.clear();
    DS_SYSCODES codes(own.path(), true);
    EXPECT_EQ(codes.PTRNEXT(c.counter, c.holder), c.answer);
    EXPECT_EQ(onDisk(own / "SysCodes.DBF", 1, "PTRCODE"), c.answer + "    ");
    // Moving past the table's codes is a repair, logged apart from the errors that are mailed.
    EXPECT_EQ(app.repairEntries.size(), c.logged ? 1u : 0u);
    EXPECT_TRUE(app.logEntries.empty());
    EXPECT_EQ(notes.RECNO(), 2u);
    EXPECT_EQ(kelfixture::text(notes.ORDERINFO(xbase::DBOI_NAME)), "SOURCE");
  }

  // A table holding the last code of the width: nothing is handed out, the counter stays.
  ASSERT_TRUE(notes.APPEND());
  ASSERT_TRUE(notes.FIELDPUT("NOTECODE", xbase::Value(std::string("999999"))));
  ASSERT_TRUE(notes.COMMIT() && notes.UNLOCK());
  addCounter("N", "999998", 6);
  DS_SYSCODES codes(dir.path(), true);
  EXPECT_EQ(codes.PTRNEXT("N", &noteCodes), "ERROR");
  EXPECT_EQ(onDisk(file(), 1, "PTRCODE"), "999998    ");
}

}  // namespace
