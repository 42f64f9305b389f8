// The error log: where it lies, what an entry looks like on disk, what a failed write answers,
// and the "SYSTEM ERROR" box through which a long operation asks whether to go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "app/errormaster.h"
#include "app/errorreport.h"
#include "core/keldate.h"
#include "data/datamaster.h"
#include "tests/support/test_app.h"
#include "platform/table/dbserver.h"  // after every C header

namespace {

// The date line of an entry, as a pattern: "Error: Tuesday, December 9, 2003  3:15pm".
const std::string kHeader = "Error: [A-Z][a-z]+, [A-Z][a-z]+ [0-9]+, [0-9]{4} +[0-9]+:[0-9]{2}([ap]m)?\r\n";

class ErrorLog : public testing::Test {
 protected:
  // The data folders laid out below the installation root, as start-up does.
  void layOutDataFolders() {
    install_.recordRoot();
    ASSERT_TRUE(::layOutDataFolders(*app_));
  }
  ERRORMASTER& errors() { return *app_->ERRORMASTER; }

  StartedApp<> run_;
  Installation& install_ = run_.install;
  std::unique_ptr<TestApp>& app_ = run_.app;
};

TEST_F(ErrorLog, LiesInTheDataMastersErrorFolderNamedByStationAndDay) {
  layOutDataFolders();
  std::filesystem::remove_all(app_->DATAMASTER->PATHERR());  // gone since: made again
  ASSERT_TRUE(errors().SETUP("3"));
  EXPECT_EQ(errors().ERRLOGFOLDER, install_.root() + "error/");
  EXPECT_EQ(errors().ERRLOGFILE, "QIV-3-" + KELDATE().DTOS(2) + ".ERR");
  EXPECT_TRUE(errors().ERRLOGWRITE("first"));
  EXPECT_TRUE(std::filesystem::exists(install_.root() + "error/" + errors().ERRLOGFILE));
}

TEST_F(ErrorLog, WithoutDataFoldersLiesInTheWorkingFoldersErrorSubfolderOrTheWorkingFolder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  TempFolder working;
  std::filesystem::current_path(working.path());
  errors().SETUP("");
  EXPECT_EQ(errors().ERRLOGFOLDER, sys::resolvePath(working.path()));
  EXPECT_EQ(errors().ERRLOGFILE, "QIV--" + KELDATE().DTOS(2) + ".ERR");  // empty station
  std::filesystem::create_directory(working.path() + "error");
  errors().SETUP("");
  EXPECT_EQ(errors().ERRLOGFOLDER, sys::resolvePath(working.path()) + "error/");
  std::filesystem::current_path(previous);
}

TEST_F(ErrorLog, PlainEntriesOfOneDayGoIntoOneFileWithTheirLinesUnchanged) {
  layOutDataFolders();
  errors().SETUP("3");
  ASSERT_TRUE(errors().ERRLOGWRITE("first text"));
  ASSERT_TRUE(errors().ERRLOGWRITE("a report\r\nof two lines"));
  const std::string log = readBytes(errors().logPath());
  EXPECT_TRUE(
      std::regex_match(log, std::regex(kHeader + "first text\r\n\r\n" + kHeader + "a report\r\nof two lines\r\n\r\n")))
      << log;
}

// Someone who can write the error folder puts a link where today's log goes: the entry is not
// written through it; and of the folder's "*.ERR" entries only the plain files the error master
// names count as its reports (the exit mail and the suggestion box attach those alone).
TEST_F(ErrorLog, ALinkIsNeitherWrittenThroughNorTakenForAReport) {
  layOutDataFolders();
  errors().SETUP("3");
  const std::string folder = errors().ERRLOGFOLDER;
  const std::string bashrc = install_.temp().path() + "bashrc";
  writeBytes(bashrc, "mine\n");
  std::filesystem::create_symlink(bashrc, errors().logPath());
  EXPECT_FALSE(errors().ERRLOGWRITE("an entry"));
  EXPECT_EQ(readBytes(bashrc), "mine\n");

  for (const char* name :
       {"QIV-01-261213.ERR", "qiv-A7-261213.err", "QIV--261213.ERR", "QIV-12345678-010101.ERR", "notes.ERR",
        "QIV-1-2612.ERR", "QIV-1-26121x.ERR", "QIVX-1-261213.ERR", "QIV-123456789-261213.ERR", "QIV-1-261213.ERR.txt"})
    writeBytes(folder + name, "x");
  std::filesystem::create_directory(folder + "QIV-2-261213.ERR");
  std::filesystem::create_hard_link(bashrc, folder + "QIV-3-261213.ERR");
  const std::vector<std::string> expected{folder + "QIV--261213.ERR", folder + "QIV-01-261213.ERR",
                                          folder + "QIV-12345678-010101.ERR", folder + "qiv-A7-261213.err"};
  std::vector<std::string> found;
  for (const auto& report : ERRORMASTER::REPORTFILES(folder, "QIV")) found.push_back(report->path());
  std::sort(found.begin(), found.end());
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(found, sorted) << "the link " << errors().ERRLOGFILE << " is no report";
}

TEST_F(ErrorLog, AWriteThatDoesNotReachTheFileAnswersFalseAndLeavesNoWritingFlag) {
  // A folder that cannot exist: one of its parents is a file.
  writeBytes(install_.temp().path() + "plain.txt", "x");
  errors().ERRLOGFOLDER = install_.temp().path() + "plain.txt/error/";
  errors().ERRLOGFILE = "QIV-1-010101.ERR";
  EXPECT_FALSE(errors().ERRLOGWRITE("lost"));
  EXPECT_FALSE(errors().ERRLOGWRITING);
  EXPECT_FALSE(errors().ERRLOGWRITECRITICAL("lost too"));
  // The next write to a good log goes through.
  errors().ERRLOGFOLDER = install_.temp().path();
  EXPECT_TRUE(errors().ERRLOGWRITE("kept"));
}

// The start reports before it knows its station (the data set-up's finishing of an interrupted
// backup, a refused outliner update): those entries are held with their own time and written
// first once the log is named; a start that ends before that names it without a station. A log
// named and let go again (the exit's CLEANUP) holds nothing more.
TEST_F(ErrorLog, EntriesMadeBeforeTheLogIsNamedReachItOnceItIs) {
  install_.recordRoot();
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named by the start" : "the start ended before");
    run_.app.reset();
    run_.app = std::make_unique<TestApp>();
    setUpMasters(*app_);
    ASSERT_TRUE(::layOutDataFolders(*app_));
    ASSERT_TRUE(errors().ERRLOGWRITE("INTERRUPTED BACKUP\r\nAn interrupted backup was undone."));
    ASSERT_TRUE(errors().INFOLOGWRITE("noted early"));
    ASSERT_TRUE(errors().ERRLOGWRITE("second"));
    EXPECT_EQ(errors().heldEntries(), 3u);
    if (named) {
      errors().SETUP("3");
      ASSERT_TRUE(errors().ERRLOGWRITE("after"));
    } else {
      ASSERT_TRUE(errors().writeHeldEntries());
    }
    EXPECT_EQ(errors().heldEntries(), 0u);
    EXPECT_EQ(errors().logPath(),
              install_.root() + "error/QIV-" + (named ? "3" : "") + "-" + KELDATE().DTOS(2) + ".ERR");
    const std::string log = readBytes(errors().logPath());
    EXPECT_TRUE(std::regex_match(
        log, std::regex(kHeader + "INTERRUPTED BACKUP\r\nAn interrupted backup was undone\\.\r\n\r\n" + kHeader +
                        "second\r\n\r\n" + (named ? kHeader + "after\r\n\r\n" : std::string()))))
        << log;
    EXPECT_NE(readBytes(errors().repairLogPath()).find("noted early"), std::string::npos);
    std::filesystem::remove(errors().logPath());
    std::filesystem::remove(errors().repairLogPath());
  }
  errors().CLEANUP();
  EXPECT_FALSE(errors().ERRLOGWRITE("after the exit"));
  EXPECT_EQ(errors().heldEntries(), 0u);
}

TEST_F(ErrorLog, ANestedPlainWriteIsNotMadeAndSaysSo) {
  layOutDataFolders();
  errors().SETUP("1");
  errors().ERRLOGWRITING = true;  // a write is running
  EXPECT_FALSE(errors().ERRLOGWRITE("nested"));
  EXPECT_FALSE(std::filesystem::exists(errors().logPath()));
}

TEST_F(ErrorLog, ACriticalEntryListsTheOpenWorkAreasDownwardsThenTheMemoryLines) {
  layOutDataFolders();
  errors().SETUP("1");
  const std::string folder = install_.temp().path();
  std::vector<std::unique_ptr<xbase::DBSERVER>> open;
  for (const char* name : {"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON"}) {
    ASSERT_TRUE(xbase::DBFILESPEC(folder + name + ".DBF").CREATE(folder + name + ".DBF", {{"CODE", 'C', 6, 0}}));
    open.push_back(std::make_unique<xbase::DBSERVER>(folder + name + ".DBF", true));
  }
  ASSERT_EQ(open[4]->AREA(), 5);
  open[2]->CLOSE();
  open[3]->CLOSE();
  ASSERT_TRUE(errors().ERRLOGWRITECRITICAL("the report"));
  std::string expected = kHeader + "WorkArea 5: EPSILON\r\nWorkArea 2: BETA\r\nWorkArea 1: ALPHA\r\n";
  for (int i = 0; i < 25; ++i) expected += " *[A-Za-z_() /0-9]+: [0-9]+\r\n";
  expected += "the report\r\n\r\n";
  const std::string log = readBytes(errors().logPath());
  EXPECT_TRUE(std::regex_match(log, std::regex(expected))) << log;
  EXPECT_NE(log.find("          Activation Stack Table (bytes): 0\r\n"), std::string::npos);
  EXPECT_NE(log.find("      System Memory in Windows Resources: 0\r\n"), std::string::npos);
}

TEST(MemoryReport, TwentyFiveLinesWithLabelsRightAlignedInForty) {
  const std::vector<std::string> lines = MEMORYREPORT();
  ASSERT_EQ(lines.size(), 25u);
  for (const std::string& line : lines) EXPECT_EQ(line.substr(40, 2), ": ") << line;
  EXPECT_EQ(lines[0].substr(0, 42), "          Activation Stack Table (bytes): ");
  EXPECT_EQ(lines[17].substr(0, 42), "    Size of Sequence Table (bytes/64Max): ");
}

TEST_F(ErrorLog, ARuntimeErrorIsLoggedAsItsReportHeadedByTheApplication) {
  layOutDataFolders();
  errors().SETUP("1");
  const runtime::RuntimeError error(runtime::GenCode::Write, "disk full", std::source_location{});
  errors().ERROBJECTWRITE(error);
  EXPECT_EQ(readBytes(errors().logPath()).substr(readBytes(errors().logPath()).find("\r\n") + 2),
            ERR_ASSTRING(error, "KEL:QIV, v4.44") + "\r\n\r\n");
}

TEST_F(ErrorLog, TheAskingBoxRemembersAnAbortUntilTheOperationAsks) {
  layOutDataFolders();
  errors().SETUP("1");
  ModalDriver user({"&ABORT", "&CONTINUE", ""});
  errors().ERRBOX("Index damaged", true, true);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "SYSTEM ERROR");
  EXPECT_EQ(user.seen[0].text, "Index damaged");
  EXPECT_EQ(user.seen[0].buttons, (std::vector<std::string>{"&CONTINUE", "&ABORT"}));
  EXPECT_TRUE(errors().ERRBREAK());
  EXPECT_FALSE(errors().ERRBREAK());

  errors().ERRBOX("second", true, true);  // the user goes on
  EXPECT_FALSE(errors().ERRBREAK());
  errors().ERRBOX("third", true, true);  // closed without a button: abort
  EXPECT_TRUE(errors().ERRBREAK());
  EXPECT_NE(readBytes(errors().logPath()).find("Index damaged\r\n\r\n"), std::string::npos);
}

TEST_F(ErrorLog, AnUnshownBoxOnlyLogsAndLeavesAnEarlierBreakPending) {
  layOutDataFolders();
  errors().SETUP("1");
  errors().BREAKPENDING = true;
  ModalDriver user;
  errors().ERRBOX("only logged", false, false);
  EXPECT_TRUE(user.seen.empty());
  EXPECT_TRUE(errors().ERRBREAK());
  EXPECT_NE(readBytes(errors().logPath()).find("only logged"), std::string::npos);
}

TEST_F(ErrorLog, UnattendedRunsShowNothingAndTakeTheAutomaticAnswer) {
  layOutDataFolders();
  errors().SETUP("1");
  app_->AUTOPILOT = true;
  errors().AUTOBREAKONERROR = true;
  ModalDriver user;
  errors().ERRBOX("unattended", true, true);
  EXPECT_TRUE(user.seen.empty());
  EXPECT_TRUE(errors().ERRBREAK());
}

TEST_F(ErrorLog, TheQuestionOfLongDataWorkStopsAnUnattendedRunAndKeepsTheBreakFlag) {
  layOutDataFolders();
  errors().SETUP("1");
  data::DataApp& side = app_->dataSide();
  ModalDriver user({"&CONTINUE", "&ABORT"});
  EXPECT_FALSE(side.ERRBOXBREAK("tag failed"));
  EXPECT_TRUE(side.ERRBOXBREAK("tag failed again"));
  EXPECT_EQ(user.seen.size(), 2u);

  app_->AUTOPILOT = true;
  errors().AUTOBREAKONERROR = false;
  EXPECT_TRUE(side.ERRBOXBREAK("unattended"));
  EXPECT_EQ(user.seen.size(), 2u);
  EXPECT_FALSE(errors().AUTOBREAKONERROR);
  EXPECT_FALSE(errors().ERRBREAK());
  EXPECT_NE(readBytes(errors().logPath()).find("unattended"), std::string::npos);
}

TEST_F(ErrorLog, APlainBoxHasTheDefaultButtonsAndChangesNoPendingBreak) {
  layOutDataFolders();
  errors().SETUP("1");
  ModalDriver user({"&OK"});
  errors().ERRBOX("told", true, false);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].buttons, (std::vector<std::string>{"&OK", "E&XIT"}));
  EXPECT_FALSE(errors().ERRBREAK());
}

}  // namespace
