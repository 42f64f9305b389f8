/*
 * Exercises DS_SYSTABLES on a SysTable.DBF made afresh for each test: the lists of one type's
 * entries, the lookups between code and description, and the import of descriptions from a text
 * file. Rows are written into the file before the server opens it, and after an import the tests
 * read the file back through onDisk and recordCount, so what was stored is checked apart from what
 * the server shows. New codes come from the app double: the tests set its nextCodes or codeSource
 * beforehand and read reservations and codesGiven afterwards. Messages to the user are read from
 * the recorder.
 */
#include "data/ds_systables.h"

#include <gtest/gtest.h>

#include "core/kelfilespec.h"
#include "platform/runtime/runtime_settings.h"
#include "tests/data/system_tables_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"

namespace {

using data::CodeEntry;
using data::CodeList;
using data::DS_SYSTABLES;
using systables::onDisk;
using systables::recordCount;

// The pair keyed "*" is the row's deletion mark, so a row can lie deleted in the file before the
// server opens it.
systables::Row entry(const std::string& type, const std::string& code, const std::string& mark, const std::string& sort,
                     const std::string& desc, bool deleted = false) {
  return {{"SYSTYPE", type}, {"SYSCODE", code}, {"SYSMARK", mark},
          {"SYSSORT", sort}, {"SYSDESC", desc}, {"*", deleted}};
}

// Gives a text as SYSDESC stores it: "Zebra" is followed by 35 blanks. Values from onDisk and
// untrimmed lists match only in this form; a text longer than width would be cut.
std::string descPadded(const std::string& text, std::size_t width = 40) {
  std::string out = text;
  out.resize(width, ' ');
  return out;
}

class SysTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setting outlives a single test, so the former value is kept here and put back by
    // TearDown.
    wasHidden = runtime::setDeletedHidden(true);
    systables::makeSysTable(dir.path());
  }
  void TearDown() override { runtime::setDeletedHidden(wasHidden); }

  std::string file() const { return dir / "SysTable.DBF"; }
  // ORDERINFO answers a variant; std::get throws if it holds anything but a string, which fails
  // the test.
  std::string currentOrder(DS_SYSTABLES& server) { return std::get<std::string>(server.ORDERINFO(xbase::DBOI_NAME)); }
  // The import file, opened for reading from its start.
  void importFile(KELFILESPEC& source, const std::string& bytes) {
    writeBytes(dir / "import.txt", bytes);
    source.INIT(dir / "import.txt");
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not
    // the test that called it.
    ASSERT_TRUE(source.OPEN());
    source.GOTOP();
  }

  TempFolder dir;
  AppRecorder recorder;
  DataAppDouble app;
  bool wasHidden = true;
};

TEST_F(SysTablesTest, EmptyTableWithNoneAnswersTheNoneEntryOnly) {
  DS_SYSTABLES tables(dir.path(), true);
  ASSERT_TRUE(tables.USED());
  EXPECT_EQ(tables.FILLUSINGARRAYGET("AT", "", true, "", false), (CodeList{{"<none>", "000000"}}));
  EXPECT_EQ(tables.FILLUSINGARRAYGET("AT", "(any)", true, "", false), (CodeList{{"(any)", "000000"}}));
  EXPECT_TRUE(tables.FILLUSINGARRAYGET("AT", "", false, "", false).empty());
}

TEST_F(SysTablesTest, ListsHoldOneTypeInTheGivenOrderAndTheOrderComesBack) {
  // Of these six rows three belong in the AT lists: the CA and CB rows are of other types and
  // "Gone" is deleted. An extended code joins code, mark and sort, so Zebra's is 000012MD.
  systables::addRows(file(), {entry("AT", "000012", "M", "D", "Zebra"), entry("CA", "000001", "M", "M", "Work"),
                              entry("AT", "000003", "R", "W", "apple"), entry("AT", "000005", "G", "M", "Mango"),
                              entry("AT", "000007", "M", "M", "Gone", true), entry("CB", "000009", "M", "M", "After")});
  DS_SYSTABLES tables(dir.path(), true);
  EXPECT_EQ(currentOrder(tables), "TYPEDESC");

  // Sort group D before M before W, each group by upper-case description; extended codes.
  EXPECT_EQ(
      tables.FILLUSINGARRAYEXGET("AT", "", false, "SortDesc", false),
      (CodeList{
          {descPadded("Zebra"), "000012MD"}, {descPadded("Mango"), "000005GM"}, {descPadded("apple"), "000003RW"}}));
  // The list above was built in the SortDesc order, so the server had to switch orders and switch
  // back.
  EXPECT_EQ(currentOrder(tables), "TYPEDESC");
  // With the last argument true the descriptions come without their padding.
  EXPECT_EQ(tables.FILLUSINGARRAYGET("AT", "", false, "TypeCode", true),
            (CodeList{{"apple", "000003"}, {"Mango", "000005"}, {"Zebra", "000012"}}));
  // No order given: the default one, by description.
  EXPECT_EQ(tables.FILLUSINGARRAYGET("AT", "", true, "", true),
            (CodeList{{"<none>", "000000"}, {"apple", "000003"}, {"Mango", "000005"}, {"Zebra", "000012"}}));
  EXPECT_EQ(tables.FILLUSINGARRAYGET("CA", "", false, "TypeCode", true), (CodeList{{"Work", "000001"}}));
  EXPECT_TRUE(tables.FILLUSINGARRAYGET("XX", "", false, "TypeCode", true).empty());
}

TEST_F(SysTablesTest, DescriptionIsFoundOnlyForTheWholeCodeAndTheViewStaysAsItWas) {
  systables::addRows(file(), {entry("AT", "000012", "M", "D", "Zebra"), entry("AT", "000120", "M", "M", "Lion")});
  DS_SYSTABLES tables(dir.path(), true);
  tables.SETSCOPE("AT");
  // The step leaves the record SETSCOPE stood on, so a lookup that reset the position instead of
  // restoring it would be noticed below.
  tables.SKIP();
  const uint32_t stoodOn = tables.RECNO();

  EXPECT_EQ(tables.DESCGET("AT", "000012"), descPadded("Zebra"));
  // The extended code is the code 000120 followed by its mark M and its sort M.
  EXPECT_EQ(tables.DESCEXGET("AT", "000120MM"), descPadded("Lion"));
  EXPECT_EQ(tables.DESCGET("AT", "999999"), "<unknown>");
  EXPECT_EQ(tables.DESCGET("AT", "00012"), "<unknown>");  // would begin "000120"
  EXPECT_EQ(tables.DESCGET("CA", "000012"), "<unknown>");

  EXPECT_EQ(currentOrder(tables), "TYPEDESC");
  EXPECT_EQ(tables.RECNO(), stoodOn);
  EXPECT_EQ(std::get<std::string>(tables.ORDERSCOPE(0, std::string("AT"))), "AT");  // scope kept
}

TEST_F(SysTablesTest, ImportAddsEachNewLineOnceWithACounterCodeAndEndsScopedWhereItStood) {
  systables::addRows(file(), {entry("CA", "000001", "M", "M", "Work"), entry("AT", "000004", "D", "D", "Art"),
                              entry("AT", "000009", "M", "M", "Old", true)});
  // Three new lines will take the codes 000031 to 000033.
  app.nextCodes["T"] = 31;
  DS_SYSTABLES tables(dir.path(), true);
  // Record 1 is the CA row, which lies outside the AT scope the import leaves behind.
  ASSERT_TRUE(tables.GOTO(1));

  KELFILESPEC source;
  // "Ar" is a description of its own, not the beginning of Art; " art " is Art; a line keeps
  // no blanks around it.
  importFile(source, "Biology\r\n  biology\r\n\r\n   \r\nAr\r\n art \nChemistry\r\n");
  // Of the seven lines two are blank, one repeats Biology in another case and one is Art, already
  // in the table; three remain. The line ended by a bare LF counts like the others.
  EXPECT_EQ(tables.FILEINSERT(source, "AT", "T"), 3u);

  // Biology went into the deleted record 3, Ar and Chemistry were appended; the codes were
  // taken in one block.
  EXPECT_EQ(recordCount(file()), 5u);
  EXPECT_EQ(onDisk(file(), 3, "SYSDESC"), descPadded("Biology"));
  EXPECT_EQ(onDisk(file(), 3, "SYSCODE"), "000031");
  EXPECT_EQ(onDisk(file(), 3, "SYSMARK") + onDisk(file(), 3, "SYSSORT"), "MM");
  EXPECT_FALSE(systables::deletedOnDisk(file(), 3));
  EXPECT_EQ(onDisk(file(), 4, "SYSDESC"), descPadded("Ar"));
  EXPECT_EQ(onDisk(file(), 5, "SYSDESC"), descPadded("Chemistry"));
  EXPECT_EQ(onDisk(file(), 5, "SYSCODE"), "000033");
  // A reservation reads as counter, first code and number of codes. codesGiven stays empty because
  // no code was drawn singly.
  EXPECT_EQ(app.reservations, (std::vector<std::string>{"T:000031+3"}));
  EXPECT_TRUE(app.codesGiven.empty());

  // The position comes back even though this record is not in the new scope; only the GOTOP below
  // moves into the AT entries.
  EXPECT_EQ(tables.RECNO(), 1u);
  EXPECT_EQ(currentOrder(tables), "TYPEDESC");
  EXPECT_EQ(tables.CURRENTSCOPE, "AT");
  tables.GOTOP();
  EXPECT_EQ(std::get<std::string>(tables.FIELDGET("SYSTYPE")), "AT");  // the category is out of view
  EXPECT_TRUE(recorder.errors().empty());
}

TEST_F(SysTablesTest, ImportWhoseBlockTheTableHoldsTakesItsCodesOneAtATime) {
  // A table brought from elsewhere holds 000032 of the block the counter would give.
  systables::addRows(file(), {entry("AT", "000032", "M", "M", "Art")});
  // Two lines would get the block 000031 to 000032, whose second code Art already has.
  app.nextCodes["T"] = 31;
  int next = 40;
  app.codeSource = [&](const std::string&, const data::CodeHolder* holder) {
    EXPECT_TRUE(holder != nullptr);
    // Four zeros and a two-digit number make the six characters of a code: 40 gives 000040. The
    // counter is captured by reference, so it moves on with every call.
    return "0000" + std::to_string(next++);
  };
  DS_SYSTABLES tables(dir.path(), true);
  KELFILESPEC source;
  importFile(source, "Biology\r\nChemistry\r\n");
  EXPECT_EQ(tables.FILEINSERT(source, "AT", "T"), 2u);
  // The whole block is given up: 000031 is not used either, although no row holds it.
  EXPECT_EQ(app.codesGiven, (std::vector<std::string>{"T:000040", "T:000041"}));
  EXPECT_EQ(onDisk(file(), 2, "SYSCODE"), "000040");
  EXPECT_EQ(onDisk(file(), 3, "SYSCODE"), "000041");
}

TEST_F(SysTablesTest, DescriptionExistsOnlyWhenWholeAndTrimmed) {
  systables::addRows(file(), {entry("AT", "000001", "M", "M", "Arts"), entry("CA", "000002", "M", "M", "Art")});
  DS_SYSTABLES tables(dir.path(), true);
  // In AT "art" is only the beginning of Arts, and the Art of type CA does not count for AT.
  EXPECT_FALSE(tables.DESCEXISTS("AT", "art"));
  EXPECT_TRUE(tables.DESCEXISTS("AT", "  arts "));
  EXPECT_FALSE(tables.DESCEXISTS("AT", "arts and crafts"));
  EXPECT_TRUE(tables.DESCEXISTS("CA", "ART"));
  EXPECT_EQ(tables.DESCKEY("  Poetry  "), "POETRY");
  // The key is cut to the 40 characters of the description, so 45 letters give 40, in upper case.
  EXPECT_EQ(tables.DESCKEY(std::string(45, 'q')), std::string(40, 'Q'));
}

TEST_F(SysTablesTest, ImportCutsLongLinesToTheDescriptionSoASecondImportAddsNothing) {
  const std::string longLine(55, 'q');
  DS_SYSTABLES tables(dir.path(), true);
  // The second round meets the 40 characters stored by the first. The line of 55 must be cut
  // before it is compared, or it would match nothing and be added again.
  for (int round = 0; round < 2; ++round) {
    KELFILESPEC source;
    importFile(source, longLine + "\r\n");
    EXPECT_EQ(tables.FILEINSERT(source, "AT", "T"), round == 0 ? 1u : 0u);
  }
  EXPECT_EQ(recordCount(file()), 1u);
  EXPECT_EQ(onDisk(file(), 1, "SYSDESC"), std::string(40, 'q'));
}

// The tables hold Windows-1252: UTF-8 is converted, a character 1252 cannot hold and every
// control character refuse their line, and bytes that are no UTF-8 are 1252 already (as an
// export writes them). One message counts both.
TEST_F(SysTablesTest, ImportConvertsUtf8AndRefusesControlCharactersAndWhatTheCodePageCannotHold) {
  DS_SYSTABLES tables(dir.path(), true);
  KELFILESPEC source;
  // The length of 74 is passed because the text holds a NUL, at which a plain C string would end
  // and lose the lines after it.
  importFile(source, std::string("Caf\xC3\xA9\r\n"       // UTF-8: converted
                                 "Na\xEFve\r\n"          // 1252 already
                                 "Bad\x1b[31m\r\n"       // ESC
                                 "Nul\0byte\r\n"         // NUL
                                 "Tab\there\r\n"         // TAB
                                 "Bell\rCR\r\n"          // CR
                                 "\xE4\xB8\xAD\r\n"      // no 1252 character
                                 "\xE2\x82\xAC uro\r\n"  // the euro sign: converted
                                 "Plain\r\n",
                                 74));
  // Five of the nine lines are refused: those with ESC, NUL, TAB or a CR inside, and the one
  // without a 1252 character. The inner CR does not end its line, so "Bell" and "CR" are not
  // stored as two entries.
  EXPECT_EQ(tables.FILEINSERT(source, "AT", "T"), 4u);
  EXPECT_EQ(recordCount(file()), 4u);
  EXPECT_EQ(onDisk(file(), 1, "SYSDESC"), descPadded("Caf\xE9"));
  // The encoding is judged line by line: this byte stays as it is between lines that are
  // converted, and so it is missing from the count of two below.
  EXPECT_EQ(onDisk(file(), 2, "SYSDESC"), descPadded("Na\xEFve"));
  // The three UTF-8 bytes of the euro sign become the single byte 80 hex.
  EXPECT_EQ(onDisk(file(), 3, "SYSDESC"), descPadded("\x80 uro"));
  EXPECT_EQ(onDisk(file(), 4, "SYSDESC"), descPadded("Plain"));
  ASSERT_EQ(recorder.errors().size(), 1u);
  EXPECT_EQ(recorder.errors()[0].text,
            "5 imported lines were refused: control characters, or characters the tables' code page (Windows-1252) "
            "cannot hold; 2 converted from UTF-8.");
}

TEST_F(SysTablesTest, ImportWithoutCodesAddsNothingAndSaysSo) {
  app.nextCodes["T"] = 999999;  // one code left: no block of three
  DS_SYSTABLES tables(dir.path(), true);
  KELFILESPEC source;
  importFile(source, "Alpha\r\nBeta\r\nGamma\r\n");
  // The import is all or nothing: the one code left would do for Alpha, yet no line is stored.
  EXPECT_EQ(tables.FILEINSERT(source, "AT", "T"), 0u);
  EXPECT_EQ(recordCount(file()), 0u);
  ASSERT_EQ(recorder.errors().size(), 1u);
  EXPECT_EQ(recorder.errors()[0].text, "Nothing was imported: no new codes could be had for 3 lines.");
  EXPECT_EQ(recorder.errors()[0].sound, "ERROR");
}

}  // namespace
