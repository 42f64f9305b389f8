// Record reuse, deletion, transfer, archives and uniqueness of the table server.
#include "data/kelserver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/date.h"
#include "platform/runtime/text_basics.h"
#include "tests/data/kelserver_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"

namespace {

using data::KELSERVER;
using kelfixture::note;
using kelfixture::Row;
using kelfixture::text;

// Ten notes with records 3 and 7 deleted. QTY, MEMO and DATENOTE hold real values, so a record
// that was reused without being blanked, or blanked when it should not be, shows up in the checks.
class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<Row> rows = kelfixture::notes(10);
    for (Row& row : rows) {
      row.push_back({"QTY", 42.0});
      row.push_back({"MEMO", std::string("old memo text")});
      row.push_back({"DATENOTE", xbase::Date::fromYmd(2020, 1, 2)});
    }
    testkit::makeTable(dir.path(), "Notes", kelfixture::noteFields(), kelfixture::noteTags(), rows, {7, 3});
  }
  std::string file() const { return dir / "Notes.DBF"; }
  std::string order(KELSERVER& s) { return text(s.ORDERINFO(xbase::DBOI_NAME)); }

  TempFolder dir;
  AppRecorder recorder;
  DataAppDouble app;
  kelfixture::DeletedHidden hidden;
};

// Three calls in a row take record 3, then 7, then append 11. The first runs with the Title order
// and a scope active: the blanked record no longer has a title inside the scope, yet it stays
// current, and order, scope and the hiding of deleted records are as before.
TEST_F(RecordsTest, ReuseTakesTheLowestDeletedRecordBlankAndLockedAndRestoresTheView) {
  KELSERVER s(file());
  KELSERVER other(file());
  s.SETORDER("Title");
  s.SETSCOPE("NOTE");
  ASSERT_TRUE(s.APPENDFROMDELETED());
  EXPECT_EQ(s.RECNO(), 3u);
  EXPECT_FALSE(s.DELETED());
  EXPECT_EQ(text(s.FIELDGET("TITLE")), std::string(20, ' '));
  EXPECT_EQ(std::get<double>(s.FIELDGET("QTY")), 0.0);
  EXPECT_EQ(text(s.FIELDGET("MEMO")), "");
  EXPECT_TRUE(std::get<xbase::Date>(s.FIELDGET("DATENOTE")).empty());
  EXPECT_EQ(order(s), "TITLE");
  EXPECT_EQ(text(s.ORDERSCOPE(0, xbase::Value(std::string("NOTE")))), "NOTE") << "the scope is kept";
  EXPECT_TRUE(SetDeleted()) << "deleted records hidden again";
  other.GOTO(3);
  EXPECT_FALSE(other.NETLOCK("3", -14)) << "held for the caller";
  EXPECT_EQ(s.LASTREC(), 10u);
  ASSERT_TRUE(s.NETUNLOCK("3"));

  ASSERT_TRUE(s.APPENDFROMDELETED());
  EXPECT_EQ(s.RECNO(), 7u);
  ASSERT_TRUE(s.APPENDFROMDELETED());
  EXPECT_EQ(s.RECNO(), 11u) << "no deleted record left: appended";
  EXPECT_TRUE(recorder.events.empty());
}

// The lock other holds on record 3 makes reuse pass on to 7 without touching 3. For third, 3 is
// locked and 7 is no longer free, so it appends 11.
TEST_F(RecordsTest, ReuseNeverTakesACandidateAnotherServerHolds) {
  KELSERVER s(file());
  KELSERVER other(file());
  SetDeleted(false);
  other.GOTO(3);
  ASSERT_TRUE(other.NETLOCK("3", -14));
  SetDeleted(true);
  ASSERT_TRUE(s.APPENDFROMDELETED());
  EXPECT_EQ(s.RECNO(), 7u);
  other.GOTO(3);
  EXPECT_TRUE(other.DELETED()) << "the held record was not recalled";
  EXPECT_EQ(text(other.FIELDGET("TITLE")).substr(0, 6), "Note 3");

  KELSERVER third(file());
  ASSERT_TRUE(third.APPENDFROMDELETED());
  EXPECT_EQ(third.RECNO(), 11u) << "3 held by other, 7 by s";
}

// A record whose lock another handle holds could be neither filled nor deleted: no append is
// made then, and no blank record is left behind.
TEST_F(RecordsTest, NoRecordIsAppendedWhoseLockAnotherHandleHolds) {
  testkit::makeTable(dir.path(), "Plain", kelfixture::noteFields(), {{"Code", "CODE"}}, kelfixture::notes(3), {});
  KELSERVER s(dir / "Plain.DBF");
  KELSERVER other(dir / "Plain.DBF");
  // Record 4 does not exist yet: the lock is on the number the next append to these three records
  // would get.
  ASSERT_TRUE(other.RLOCK(4));
  EXPECT_FALSE(s.appendLockable());
  EXPECT_FALSE(s.APPENDFROMDELETED());
  // Two refusals but one box: appendLockable just answers false, and APPENDFROMDELETED does the
  // reporting.
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{"System could not Append Record: " + s.NAME()});
  EXPECT_EQ(other.LASTREC(), 3u);
  other.UNLOCK(4);
  ASSERT_TRUE(s.APPENDFROMDELETED());
  EXPECT_EQ(s.RECNO(), 4u);
}

// Record 2 is deleted, but the table has only the Code tag. Reuse finds its candidates through the
// deletion order, so without that order the new record is number 4.
TEST_F(RecordsTest, TableWithoutDeletionOrderAlwaysAppends) {
  testkit::makeTable(dir.path(), "Plain", kelfixture::noteFields(), {{"Code", "CODE"}}, kelfixture::notes(3), {2});
  KELSERVER s(dir / "Plain.DBF");
  ASSERT_TRUE(s.APPENDFROMDELETED());
  EXPECT_EQ(s.RECNO(), 4u);
}

// The server is opened with its third argument true, and both appending and deleting are then
// refused. The failure path must also put the hiding of deleted records back, which the last check
// looks at.
TEST_F(RecordsTest, AppendAndDeleteFailuresAreReportedInErrorBoxes) {
  KELSERVER s(file(), true, true, "", "DS_READER");
  ASSERT_TRUE(s.USED());
  EXPECT_FALSE(s.APPENDMSG());
  s.GOTO(2);
  EXPECT_FALSE(s.DELETEMSG());
  EXPECT_FALSE(s.APPENDFROMDELETED());
  EXPECT_EQ(app.boxTexts(), (std::vector<std::string>{"System could not Append Record: DS_READER",
                                                      "System could not Delete Record# 2, Server: DS_READER",
                                                      "System could not Append Record: DS_READER"}));
  EXPECT_TRUE(SetDeleted());
}

// Deleting 5 in Code order steps back to 4. Record 1 has none before it, so the pointer goes to 2.
// Deleting a record that is already deleted counts as success and sends no notice.
TEST_F(RecordsTest, DeleteMovesBackOrToTheNewFirstRecordAndTellsTheWindows) {
  KELSERVER s(file());
  kelfixture::Observer window;
  s.REGISTERCLIENT(&window);
  s.SETORDER("Code");
  s.GOTO(5);
  ASSERT_TRUE(s.DELETEMSG());
  EXPECT_EQ(s.RECNO(), 4u);
  EXPECT_EQ(window.codes.back(), xbase::NotifyFileChange);
  s.GOTOP();
  ASSERT_EQ(s.RECNO(), 1u);
  ASSERT_TRUE(s.DELETEMSG());
  EXPECT_EQ(s.RECNO(), 2u) << "the new first record";
  s.GOTO(3);
  window.codes.clear();
  EXPECT_TRUE(s.DELETEMSG()) << "already deleted";
  EXPECT_TRUE(window.codes.empty());
  EXPECT_TRUE(app.errorBoxes.empty());
  // window is declared after s and is destroyed first, so it has to be unregistered while it still
  // exists.
  s.UNREGISTERCLIENT(&window);
}

// The index key is NOTECODE+SYSCODE, so the value 000002 is the front part of two neighbouring
// keys, records 2 and 3. The run ends at 000003. Record order is active before the call and must
// be active after it.
TEST_F(RecordsTest, DeleteSetRemovesTheRunOfEqualValuesOnly) {
  testkit::makeTable(dir.path(), "Links", {{"NOTECODE", 'C', 6, 0}, {"SYSCODE", 'C', 6, 0}},
                     {{"NoteCode", "NOTECODE+SYSCODE"}},
                     {{{"NOTECODE", "000001"}, {"SYSCODE", "A"}},
                      {{"NOTECODE", "000002"}, {"SYSCODE", "A"}},
                      {{"NOTECODE", "000002"}, {"SYSCODE", "B"}},
                      {{"NOTECODE", "000003"}, {"SYSCODE", "A"}},
                      {{"NOTECODE", "000020"}, {"SYSCODE", "A"}}});
  KELSERVER s(dir / "Links.DBF");
  s.SETORDER(0);
  s.DELETESET("NOTECODE", xbase::Value(std::string("000002")), "NoteCode");
  std::vector<uint32_t> left;
  for (bool more = s.GOTOP(); more && !s.EOF(); more = s.SKIP()) left.push_back(s.RECNO());
  EXPECT_EQ(left, (std::vector<uint32_t>{1, 4, 5}));
  EXPECT_EQ(order(s), "") << "the order before the call";
}

// ISUNIQUE tests the active order and counts a key that starts with the value, so AB is taken
// because of ABC. ISUNIQUEBYORDER compares the whole key: AB is free, while ABC matches the stored
// code despite its padding to six characters. Neither may move the pointer or change the order.
TEST_F(RecordsTest, UniquenessByPrefixOrByWholeKey) {
  testkit::makeTable(dir.path(), "Codes", kelfixture::noteFields(), kelfixture::noteTags(),
                     {note("ABC", "x"), note("XY", "y")});
  KELSERVER s(dir / "Codes.DBF");
  s.SETORDER("Code");
  s.GOTO(2);
  EXPECT_FALSE(s.ISUNIQUE(xbase::Value(std::string("AB")))) << "a key that begins with it counts";
  EXPECT_TRUE(s.ISUNIQUEBYORDER(xbase::Value(std::string("AB")), "Code"));
  EXPECT_FALSE(s.ISUNIQUEBYORDER(xbase::Value(std::string("ABC")), "Code"));
  EXPECT_TRUE(s.ISUNIQUE(xbase::Value(std::string("Q"))));
  EXPECT_EQ(s.RECNO(), 2u);
  EXPECT_EQ(order(s), "CODE");
  EXPECT_TRUE(recorder.events.empty());

  // With Title active, the order searched is the one named in the call. XYZ is free although XY
  // exists; the two refusals give two errors, the second with the default wording.
  s.SETORDER("Title");
  EXPECT_FALSE(s.ISUNIQUEMSG(xbase::Value(std::string("XY")), "Code", "Note Code"));
  EXPECT_TRUE(s.ISUNIQUEMSG(xbase::Value(std::string("XYZ")), "Code"));
  EXPECT_FALSE(s.ISUNIQUEMSG(xbase::Value(std::string("ABC")), "Code"));
  ASSERT_EQ(recorder.errors().size(), 2u);
  EXPECT_EQ(recorder.errors()[0].text, "Note Code must be Unique!");
  EXPECT_EQ(recorder.errors()[0].sound, "CLICK");
  EXPECT_EQ(recorder.errors()[1].text, "Field Value must be Unique!");
  EXPECT_EQ(order(s), "TITLE");
}

// Fields are matched by name, so the different field order does not matter, and EXTRA, which the
// source lacks, is left alone. A source memo of three blanks counts as empty for
// RECORDTRANSFERMEMO, which keeps the target's memo, but RECORDTRANSFER writes the blanks over it.
TEST_F(RecordsTest, TransferCopiesFieldsByNameAndTheMemoVariantKeepsATargetMemo) {
  testkit::makeTable(dir.path(), "Target",
                     {{"TITLE", 'C', 10, 0}, {"CODE", 'C', 6, 0}, {"MEMO", 'M', 10, 0}, {"EXTRA", 'C', 3, 0}}, {},
                     {{{"TITLE", "keep"}, {"MEMO", std::string("target memo")}, {"EXTRA", "abc"}}});
  KELSERVER source(file());
  KELSERVER target(dir / "Target.DBF");
  source.GOTO(2);
  source.FIELDPUT("MEMO", xbase::Value(std::string("   ")));
  source.COMMIT();
  target.GOTO(1);
  ASSERT_TRUE(source.RECORDTRANSFERMEMO(target, false));
  EXPECT_EQ(text(target.FIELDGET("MEMO")), "target memo");
  EXPECT_EQ(text(target.FIELDGET("CODE")), "000002");
  EXPECT_EQ(text(target.FIELDGET("TITLE")), "Note 2    ") << "cut to the target's width";
  ASSERT_TRUE(source.RECORDTRANSFER(target, false));
  EXPECT_EQ(text(target.FIELDGET("MEMO")), "   ") << "overwritten";
  EXPECT_EQ(text(target.FIELDGET("EXTRA")), "abc");

  source.GOTO(4);
  source.FIELDPUT("MEMO", xbase::Value(std::string("  text  ")));
  // With true a new target record is added, here number 2, where false filled the current one. The
  // memo arrives trimmed.
  ASSERT_TRUE(source.RECORDTRANSFERMEMO(target, true));
  EXPECT_EQ(target.RECNO(), 2u);
  EXPECT_EQ(text(target.FIELDGET("MEMO")), "text");
}

// Record 4 is locked by other for the rest of the test, so both the date stamp and RECORDBLANK are
// refused there and the values from SetUp remain. A successful touch gives its own lock back.
TEST_F(RecordsTest, TouchStampsTodayOnlyUnderTheRecordLock) {
  KELSERVER s(file());
  KELSERVER other(file());
  const Date today = Date::today();
  s.GOTO(2);
  ASSERT_TRUE(s.RECORDTOUCH("DATENOTE"));
  EXPECT_EQ(std::get<xbase::Date>(s.FIELDGET("DATENOTE")),
            xbase::Date::fromYmd(today.year(), today.month(), today.day()));
  EXPECT_TRUE(s.DBRLOCKLIST().empty());
  other.GOTO(4);
  ASSERT_TRUE(other.NETLOCK("4", -15));
  s.GOTO(4);
  EXPECT_FALSE(s.RECORDTOUCH("DATENOTE"));
  EXPECT_EQ(std::get<xbase::Date>(s.FIELDGET("DATENOTE")), xbase::Date::fromYmd(2020, 1, 2));
  EXPECT_FALSE(s.RECORDTOUCH("NOSUCH"));

  s.GOTO(5);
  ASSERT_TRUE(s.RECORDBLANK());
  EXPECT_EQ(std::get<double>(s.FIELDGET("QTY")), 0.0);
  s.GOTO(4);
  EXPECT_FALSE(s.RECORDBLANK());
  EXPECT_EQ(std::get<double>(s.FIELDGET("QTY")), 42.0);
}

// The archive file as the engine must write it: the header of a table with a memo and no
// index, the field list, then the records.
std::string expectedArchiveHeader() {
  // Bytes 4 to 7 stay zero, the record count of an empty table. The archive test compares them
  // apart once a record is added.
  std::string h(32, '\0');
  h[0] = static_cast<char>(0xF5);
  const Date today = Date::today();
  h[1] = static_cast<char>(today.year() - 1900);
  h[2] = static_cast<char>(today.month());
  h[3] = static_cast<char>(today.day());
  const int fields = static_cast<int>(kelfixture::noteFields().size());
  // Nine fields give 32 + 288 + 2 = 322, hex 0142, so byte 8 is 42 and byte 9 is 01. The 2 covers
  // the two bytes added after the field list.
  const int headerLength = 32 + 32 * fields + 2;
  h[8] = static_cast<char>(headerLength & 0xFF);
  h[9] = static_cast<char>(headerLength >> 8);
  // Starts at 1 for the deletion flag ahead of the fields: 1 + 113 = 114. The offsets below start
  // at 1 for the same reason: CODE 1, TITLE 7, BODY 27.
  int recordLength = 1;
  for (const auto& f : kelfixture::noteFields()) recordLength += f.length;
  h[10] = static_cast<char>(recordLength & 0xFF);
  h[11] = static_cast<char>(recordLength >> 8);
  h[29] = 0x03;
  int offset = 1;
  for (const auto& f : kelfixture::noteFields()) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[12] = static_cast<char>(offset & 0xFF);
    d[13] = static_cast<char>(offset >> 8);
    d[16] = static_cast<char>(f.length);
    h += d;
    offset += f.length;
  }
  h += '\x0D';
  h += '\0';
  return h;
}

TEST_F(RecordsTest, ArchiveIsCreatedOnceWithTheTableStructureAndReopenedAfterwards) {
  const std::string folder = dir / "archive/";
  std::filesystem::create_directories(folder);
  KELSERVER s(file());
  {
    std::unique_ptr<KELSERVER> archive = s.ARCHIVECREATE(folder);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->NAME(), "DS_ARC_Notes");
    EXPECT_EQ(archive->FILESPEC().FULLPATH(), folder + "Arc_Notes.dbf");
    EXPECT_EQ(archive->LASTREC(), 0u);
    archive->CLOSE();
    EXPECT_EQ(readBytes(folder + "Arc_Notes.dbf"), expectedArchiveHeader() + "\x1A");
    EXPECT_TRUE(std::filesystem::exists(folder + "Arc_Notes.fpt"));
  }
  {
    std::unique_ptr<KELSERVER> archive = s.ARCHIVECREATE(folder);
    ASSERT_TRUE(archive);
    KELSERVER other(folder + "Arc_Notes.dbf", true);
    EXPECT_FALSE(other.USED()) << "the archive is opened exclusively";
    s.GOTO(2);
    ASSERT_TRUE(s.RECORDTRANSFER(*archive, true));
    archive->CLOSE();
  }
  std::unique_ptr<KELSERVER> again = s.ARCHIVECREATE(folder);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->LASTREC(), 1u) << "the structure was not copied over it";
  again->CLOSE();
  const std::string bytes = readBytes(folder + "Arc_Notes.dbf");
  const std::string header = expectedArchiveHeader();
  ASSERT_GT(bytes.size(), header.size());
  // The header is compared in three pieces because the record count in bytes 4 to 7 is the one
  // part that differs from the empty archive: 1, lowest byte first.
  EXPECT_EQ(bytes.substr(0, 4), header.substr(0, 4));
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x01\0\0\0", 4)) << "one record";
  EXPECT_EQ(bytes.substr(8, header.size() - 8), header.substr(8));
  // Takes the deletion flag and the eight fields before MEMO, 104 bytes. The memo's ten characters
  // are left out because they refer to a place in the memo file.
  const std::string record = bytes.substr(header.size(), 1 + 6 + 20 + 40 + 1 + 3 + 8 + 20 + 5);
  EXPECT_EQ(record, std::string(" 000002Note 2") + std::string(14, ' ') + std::string(40, ' ') + " " + "  0" +
                        "20200102" + std::string(20, ' ') + "   42");
  EXPECT_FALSE(s.ARCHIVECREATE(dir / "no such folder/")) << "the structure cannot be copied";
}

}  // namespace
