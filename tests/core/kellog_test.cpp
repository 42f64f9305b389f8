/*
 * Checks the append-only text log by the bytes it leaves on disk: title line, line formats,
 * stamps, links and two writers at once. The fixture gives a test a folder and a recorder, so a
 * write that fails shows up as a recorded error. Tests that need exact bytes switch the stamp off;
 * the stamped ones read the clock before and after the write and accept either reading. The log
 * adds the extension ".log" itself, so names are normally passed without it.
 */
#include "core/kellog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "core/keldate.h"
#include "platform/system/forked_process.h"
#include "tests/support/app_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  AppRecorder app;
  TempFolder dir;
};

// The stamp is taken when the line is written; a minute may turn meanwhile.
bool isStampedLine(const std::string& content, const std::string& text, const std::string& before,
                   const std::string& after) {
  // Comparing the whole content also shows that the file holds this one line and nothing else.
  return content == text + " (" + before + ")\r\n" || content == text + " (" + after + ")\r\n";
}

TEST_F(LogTest, ANewLogStartsWithOneStampedTitleLine) {
  const std::string before = KELDATE().SAYDATEWITHDAYTIME();
  KELLOG log(dir / "logs/setup", "SETUP LOG");
  const std::string after = KELDATE().SAYDATEWITHDAYTIME();
  EXPECT_EQ(log.FULLPATH(), dir / "logs/setup.log");
  EXPECT_EQ(log.OPENMODE, KELFILESPEC::MODE_APPEND_LOG);
  // The title is on disk while the log is not open, so a written line does not wait for a later
  // close.
  EXPECT_FALSE(log.ISOPEN());
  EXPECT_TRUE(isStampedLine(readBytes(dir / "logs/setup.log"), "SETUP LOG", before, after))
      << readBytes(dir / "logs/setup.log");

  KELLOG defaultTitle(dir / "other");
  const std::string later = KELDATE().SAYDATEWITHDAYTIME();
  EXPECT_TRUE(isStampedLine(readBytes(dir / "other.log"), "LOG FILE", after, later));
}

TEST_F(LogTest, AnExistingLogGetsNoTitleAndIsNeverEmptied) {
  writeBytes(dir / "setup.log", "earlier\r\n");
  KELLOG log(dir / "setup");
  log.OPENMODESET(KELFILESPEC::MODE_OVERWRITE);  // a log ignores the mode
  log.WRITELOG("later", false);
  EXPECT_EQ(readBytes(dir / "setup.log"), "earlier\r\nlater\r\n");
  EXPECT_TRUE(app.events.empty());
}

TEST_F(LogTest, LineFormatsByKeyAndStamp) {
  // An empty file counts as an existing log, so no title line comes before the four expected
  // lines.
  writeBytes(dir / "x.log", "");
  KELLOG log(dir / "x");
  log.WRITEERR("disk full", false);
  log.WRITELOG("plain", false);
  log.WRITELINE("keyed", "KEY", false);
  log.WRITELINE("no key", "", false);
  EXPECT_EQ(readBytes(dir / "x.log"), "ERR: disk full\r\nplain\r\nKEY: keyed\r\nno key\r\n");

  writeBytes(dir / "x.log", "");
  const std::string before = KELDATE().SAYDATEWITHDAYTIME();
  log.WRITEERR("stamped", true);
  const std::string after = KELDATE().SAYDATEWITHDAYTIME();
  EXPECT_TRUE(isStampedLine(readBytes(dir / "x.log"), "ERR: stamped", before, after));
}

TEST_F(LogTest, ANameEndingInLogGetsASecondExtension) {
  KELLOG log(dir / "setup.log");
  EXPECT_EQ(log.FILENAME(), "setup.log.log");
}

TEST_F(LogTest, AnUnwritableLogReportsEachAttemptAndLosesTheLine) {
  writeBytes(dir / "blocked", "a file where the folder should be");
  KELLOG log(dir / "blocked/sub/events");
  log.WRITELOG("lost", false);
  const auto errors = app.errors();
  ASSERT_EQ(errors.size(), 2u);  // the title line of INIT and this line
  // The error names the level that could not be made, blocked/, not the folder sub below it.
  EXPECT_EQ(errors[1].text, "(" + dir / "blocked/" + ") ERROR: File exists");
  EXPECT_EQ(errors[1].sound, "ALERT");
}

// A log that someone replaced with a link to another of the user's files is refused, whether
// the file it leads to exists or not: nothing is appended through it.
TEST_F(LogTest, ALogThatIsALinkIsNeverWrittenThrough) {
  writeBytes(dir / "bashrc", "alias ll='ls -l'\n");
  std::filesystem::create_symlink(dir / "bashrc", dir / "setup.log");
  // Opening this dangling link for appending would create its target, which is why nowhere must
  // still be missing afterwards.
  std::filesystem::create_symlink(dir / "nowhere", dir / "other.log");
  KELLOG log(dir / "setup", "SETUP LOG");
  log.WRITELOG("a line", false);
  KELLOG other(dir / "other", "OTHER LOG");
  other.WRITELOG("a line", false);
  EXPECT_EQ(readBytes(dir / "bashrc"), "alias ll='ls -l'\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  EXPECT_GE(app.errors().size(), 2u);
}

TEST(LogSafe, ControlCharactersOfANameAreWrittenEscaped) {
  EXPECT_EQ(logSafe("plain name.dbf"), "plain name.dbf");
  EXPECT_EQ(logSafe("a\nb\rc\x1b[2J\x7f"), "a\\x0Ab\\x0Dc\\x1B[2J\\x7F");
  // The explicit length 4 keeps the zero byte in the string; built from the bare literal it would
  // end after nul.
  EXPECT_EQ(logSafe(std::string("nul\0", 4)), "nul\\x00");
  EXPECT_EQ(logSafe("caf\xE9"), "caf\xE9") << "Windows-1252 letters stay";
}

TEST_F(LogTest, TwoProcessesAppendingAtOnceKeepEveryLineWhole) {
  const std::string name = dir / "shared";
  // The title is written before a child starts, so both children find an existing log and neither
  // adds a title in the middle.
  KELLOG(name, "TITLE");
  constexpr int kLines = 300;
  std::unique_ptr<sys::ForkedProcess> children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = std::make_unique<sys::ForkedProcess>([&, c](sys::ForkedProcess::Lines&) {
      KELLOG log;
      log.INIT(name);
      for (int i = 0; i < kLines; ++i)
        log.WRITELOG("process " + std::to_string(c) + " line " + std::to_string(i) + std::string(100, 'x'), false);
      return 0;
    });
    ASSERT_TRUE(children[c]->started());
  }
  for (const auto& child : children) EXPECT_EQ(child->wait(), 0);
  std::istringstream in(readBytes(name + ".log"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.rfind("TITLE (", 0), 0u);
  std::set<std::string> seen;
  // Lines are split at the line feed, so a whole one ends in a carriage return.
  while (std::getline(in, line)) {
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r');
    seen.insert(line);
  }
  // The texts differ by process and number, so 600 distinct entries are expected; a lost line or
  // two joined into one would lower the count.
  EXPECT_EQ(seen.size(), 2u * kLines);
}

}  // namespace
