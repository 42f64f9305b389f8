// Text output of records: the record scopes through the output writer, field lists into a
// text file, one record as a line.
#include "data/kelserver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/kelfilespec.h"
#include "platform/runtime/text_basics.h"
#include "tests/data/kelserver_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"
#include "output/paramsprint.h"

namespace {

using data::KELSERVER;
using kelfixture::Row;
using kelfixture::text;

// Writes each record as its indented title, its memo and, when asked, an empty line; lets
// through the records with an odd code once its filter is installed.
class PrintingServer : public KELSERVER {
 public:
  using KELSERVER::KELSERVER;
  // For record 3 and indent 2 this writes "  Note 3", "  memo 3" and an empty line, the block that
  // record(3) spells out. It needs the writer held in PRINTPARAMS, so it can run only before
  // PRINTSTART lets that go.
  void PRINTDETAIL(uint16_t indent, bool blankLine) override {
    PRINTPARAMS->WRITE(std::string(indent, ' ') + text::trim(kelfixture::text(FIELDGET("TITLE"))));
    PRINTPARAMS->WRITEMEMO(kelfixture::text(FIELDGET("MEMO")), 20, 3, true, indent);
    if (blankLine) PRINTPARAMS->WRITE("");
  }
  // The last character decides: code 000003 gives 3, which is odd, and passes. A blank code ends
  // in a space, 32 - 48 = -16, which is even and is kept out. The empty test comes first because
  // back() needs at least one character.
  bool FILTERCOMPLEX() override {
    const std::string code = kelfixture::text(FIELDGET("CODE"));
    return !code.empty() && (code.back() - '0') % 2 == 1;
  }
};

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.pathRpt = dir / "reports/";
    std::vector<Row> rows = kelfixture::notes(5);
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].push_back({"MEMO", std::string("memo ") + std::to_string(i + 1)});
      rows[i].push_back({"QTY", double(i * 7)});
    }
    // Records 2 and 3 are tagged, and the odd-code filter admits only 3 of them. That is what
    // tells the tagged scopes apart: scope 2 prints record 3, scope 4 prints both.
    rows[1].push_back({"TAG", std::string("X")});
    rows[2].push_back({"TAG", std::string("X")});
    testkit::makeTable(dir.path(), "Notes", kelfixture::noteFields(), kelfixture::noteTags(), rows);
  }
  std::string file() const { return dir / "Notes.DBF"; }
  // Runs one output of the scope and answers the file's lines after the first (the first line
  // carries the moment of the output).
  std::string print(KELSERVER& s, const std::string& scope, uint16_t indent = 2) {
    // A fresh writer is needed for each output, since PRINTSTART releases the one it used, even
    // when it fails.
    s.PRINTPARAMS = data::newOutputWriter();
    s.PRINTPARAMS->SOURCE(dir / "out.txt");
    s.PRINTPARAMS->CODETYPE(scope);
    // An earlier file must not be read back as the result of this output.
    std::filesystem::remove(dir / "out.txt");
    EXPECT_TRUE(s.PRINTSTART(indent));
    EXPECT_FALSE(s.PRINTPARAMS) << "released";
    const std::string bytes = readBytes(dir / "out.txt");
    const size_t firstEnd = bytes.find("\r\n");
    EXPECT_EQ(bytes.substr(0, 17), "QIV Notes OUTPUT ");
    return firstEnd == std::string::npos ? bytes : bytes.substr(firstEnd + 2);
  }
  static std::string record(int n) {
    return "  Note " + std::to_string(n) + "\r\n  memo " + std::to_string(n) + "\r\n\r\n";
  }
  static std::string eofLine(int count) {
    return "*** EOF: " + std::to_string(count) + " QIV Note(s) printed ***\r\n\r\n";
  }
  // Walks the active order from the top, so it moves the record pointer: check RECNO before
  // calling it.
  std::vector<uint32_t> view(KELSERVER& s) {
    std::vector<uint32_t> seen;
    for (bool more = s.GOTOP(); more && !s.EOF(); more = s.SKIP()) seen.push_back(s.RECNO());
    return seen;
  }

  TempFolder dir;
  AppRecorder recorder;
  DataAppDouble app;
  kelfixture::DeletedHidden hidden;
};

TEST_F(OutputTest, EachScopeWritesItsRecordsByteForByte) {
  struct Case {
    const char* scope;
    std::string body;
  };
  const std::vector<Case> cases{
      {"1", "CURRENT RECORD ONLY\r\n\r\n" + record(3) + eofLine(1) + "\r\n"},
      {"2", "ALL TAGGED FILTERED-VIEW RECORDS\r\n\r\n" + record(3) + eofLine(1) + "\r\n"},
      {"3", "ALL FILTERED-VIEW RECORDS\r\n\r\n" + record(1) + record(3) + record(5) + eofLine(3) + "\r\n"},
      {"4", "ALL TAGGED RECORDS\r\n\r\n" + record(2) + record(3) + eofLine(2) + "\r\n"},
      {"5", "ALL RECORDS\r\n\r\n" + record(1) + record(2) + record(3) + record(4) + record(5) + eofLine(5) + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    PrintingServer s(file());
    s.SETORDER("Code");
    s.FILTERSET();
    s.GOTO(3);
    EXPECT_EQ(print(s, c.scope), c.body);
    EXPECT_EQ(s.RECNO(), 3u) << "back on the record";
    EXPECT_EQ(s.DBFILTER(), "FilterComplex()");
    EXPECT_EQ(view(s), (std::vector<uint32_t>{1, 3, 5})) << "the view as it was";
    EXPECT_EQ(text(s.ORDERINFO(xbase::DBOI_NAME)), "CODE");
  }
  EXPECT_TRUE(recorder.of("showFile").empty());
}

// Scopes 4 and 5 reach beyond the filtered view, so PRINTSTART has to put the filter back
// afterwards. With none set beforehand, the result must again be no filter and all five records.
TEST_F(OutputTest, AllRecordsAndAllTaggedLeaveAnUnfilteredViewUnfiltered) {
  for (const char* scope : {"4", "5"}) {
    PrintingServer s(file());
    print(s, scope);
    EXPECT_EQ(s.DBFILTER(), "") << scope;
    EXPECT_EQ(view(s).size(), 5u) << scope;
  }
}

// TAGACTIONALL(0) clears the marks of records 2 and 3. The output still succeeds, but it ends
// without an EOF line instead of printing a count of 0.
TEST_F(OutputTest, NoTaggedRecordGivesTheHeaderLinesOnly) {
  PrintingServer s(file());
  ASSERT_TRUE(s.TAGACTIONALL(0));
  EXPECT_EQ(print(s, "2"), "ALL TAGGED FILTERED-VIEW RECORDS\r\n\r\n\r\n");
}

// PRINTPARAMS is empty after the failed first call, so the last PRINTSTART runs without a writer
// and must answer false too.
TEST_F(OutputTest, OutputThatCannotOpenWritesNothingMovesNothingAndReleasesTheWriter) {
  PrintingServer s(file());
  s.GOTO(4);
  writeBytes(dir / "blocker", "a file where the reports folder should be");
  app.pathRpt = dir / "blocker/reports/";  // no temporary file can be made
  s.PRINTPARAMS = data::newOutputWriter();
  s.PRINTPARAMS->CODETYPE("5");
  EXPECT_FALSE(s.PRINTSTART(0));
  EXPECT_FALSE(s.PRINTPARAMS);
  EXPECT_EQ(s.RECNO(), 4u);
  EXPECT_FALSE(recorder.errors().empty());
  EXPECT_TRUE(recorder.printed.empty());
  EXPECT_FALSE(s.PRINTSTART(0)) << "no writer given";
}

// The reports path is left usable, so the failure comes from the target alone; the writer must
// still be released.
TEST_F(OutputTest, OutputWhoseTargetCannotBeWrittenAnswersFalse) {
  writeBytes(dir / "blocker", "x");  // a file where the target's folder would be
  PrintingServer s(file());
  s.PRINTPARAMS = data::newOutputWriter();
  s.PRINTPARAMS->SOURCE(dir / "blocker/out.txt");
  s.PRINTPARAMS->CODETYPE("5");
  EXPECT_FALSE(s.PRINTSTART(0));
  EXPECT_FALSE(s.PRINTPARAMS) << "released";
  EXPECT_FALSE(recorder.of("ERR24").empty()) << "the user is told why";
}

// In the item list a string names a field and a number gives that many blanks. Limit 0 writes all
// records without numbers; a limit of 12 numbers the lines and stops after 12. The blank fourth
// record has no line in the first form but takes 04 in the second, so there it counts towards the
// limit.
TEST_F(OutputTest, FieldListsGoIntoATextFileOneLinePerRecord) {
  std::vector<Row> rows = kelfixture::notes(15);
  rows[3] = kelfixture::note("", "", "");  // all blank: no line
  testkit::makeTable(dir.path(), "List", kelfixture::noteFields(), kelfixture::noteTags(), rows);
  KELSERVER s(dir / "List.DBF");
  s.SETORDER(0);  // record order: the blank record stays fourth
  s.GOTO(6);
  auto write = [&](const std::vector<KELSERVER::TextItem>& items, uint32_t limit) {
    KELFILESPEC out(dir / "list.txt");
    out.OPENMODE = KELFILESPEC::MODE_OVERWRITE;
    EXPECT_TRUE(out.OPEN());
    s.FIELD2TEXT(out, items, limit);
    out.CLOSE();
    return readBytes(dir / "list.txt");
  };
  std::string expected;
  for (int i = 1; i <= 15; ++i) {
    if (i == 4) continue;
    std::string code = std::to_string(i);
    code.insert(0, 6 - code.size(), '0');
    expected += code + "   Note " + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(write({std::string("CODE"), 3, std::string("TITLE")}, 0), expected);
  EXPECT_EQ(s.RECNO(), 6u);

  expected.clear();
  for (int i = 1; i <= 12; ++i) {
    char number[4];
    std::snprintf(number, sizeof number, "%02d", i);
    expected += std::string(number) + ") " + (i == 4 ? "" : "Note " + std::to_string(i)) + "\r\n";
  }
  EXPECT_EQ(write({std::string("TITLE")}, 12), expected);
  EXPECT_EQ(s.RECNO(), 6u);
}

TEST_F(OutputTest, RecordAsColumnsAndMemoAsLines) {
  KELSERVER s(file());
  s.GOTO(2);
  // Each value is cut or padded to its width and a blank joins the columns: "Note 2" in 5 is "Note
  // ", then the blank, then "7  ", nine characters in all.
  EXPECT_EQ(s.RECORDASSTRING({{"TITLE", 5}, {"QTY", 3}}), "Note  7  ");
  EXPECT_EQ(s.RECORDASSTRING({{"CODE", 8}}), "000002  ");
  EXPECT_TRUE(KELSERVER::MEMO2ARRAY("").empty());
  EXPECT_EQ(KELSERVER::MEMO2ARRAY("aaa bbb ccc", 7), (std::vector<std::string>{"aaa bbb", "ccc"}));
  // A tab runs to the next multiple of 3: from column 1 to 3, two blanks.
  EXPECT_EQ(KELSERVER::MEMO2ARRAY("a\tb", 80, 3), (std::vector<std::string>{"a  b"}));
  // The 1 passes over the first entry and the 2 indents the rest.
  s.PRINTARRAYADD({"a", "b", "c"}, 1, 2);
  EXPECT_EQ(s.lineBuffer, (std::vector<std::string>{"  b", "  c"}));
}

}  // namespace
