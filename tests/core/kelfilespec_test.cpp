/*
 * Runs KELFILESPEC against real files in a temporary folder and checks the bytes left on disk as
 * well as the return values. The usual path is to write a file, construct the object with its
 * name, choose a mode, OPEN, read or write, CLOSE, and read the file back. The recorder in the
 * fixture takes the place of the running application: it hands out the answers queued for dialogs
 * and notes what was shown, printed or reported. Answers must be queued before the call that asks.
 */
#include "core/kelfilespec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "platform/system/child_process.h"
#include "platform/system/file_system.h"
#include "tests/support/app_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// Every test gets a new recorder and folder. The KELFILESPEC objects are locals of the test
// bodies, so they are gone, with their output committed, before these two members are.
class FileSpecTest : public ::testing::Test {
 protected:
  AppRecorder app;
  TempFolder dir;
};

TEST_F(FileSpecTest, OpenOfMissingFileCreatesItWithItsFoldersInOverwriteMode) {
  KELFILESPEC file(dir / "a/b/c/notes.txt");
  ASSERT_TRUE(file.OPEN());
  // The mode for .txt is append; it turns into overwrite because there was nothing to append to.
  EXPECT_EQ(file.OPENMODE, KELFILESPEC::MODE_OVERWRITE);
  // 5 characters and the CR LF that WRITE adds.
  EXPECT_EQ(file.WRITE("first"), 7u);
  file.WRITE("second");
  ASSERT_TRUE(file.CLOSE());
  EXPECT_EQ(readBytes(dir / "a/b/c/notes.txt"), "first\r\nsecond\r\n");
  EXPECT_TRUE(app.events.empty());
}

TEST_F(FileSpecTest, OpenModeDecidesBetweenAppendAndOverwriteOfAnExistingFile) {
  struct Case {
    int mode;
    const char* expected;
    // The mode is checked after the close too: MODE_OVERWRITE_ONCE comes back as 2, the same as
    // MODE_OVERWRITE.
    int modeAfter;
  } cases[] = {
      {KELFILESPEC::MODE_APPEND, "old\r\nnew\r\n", 1},
      {KELFILESPEC::MODE_APPEND_LOG, "old\r\nnew\r\n", 4},
      {KELFILESPEC::MODE_OVERWRITE, "new\r\n", 2},
      {KELFILESPEC::MODE_OVERWRITE_ONCE, "new\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    writeBytes(dir / "f.txt", "old\r\n");
    KELFILESPEC file(dir / "f.txt");
    file.OPENMODESET(c.mode);
    ASSERT_TRUE(file.OPEN());
    file.WRITE("new");
    ASSERT_TRUE(file.CLOSE());
    EXPECT_EQ(readBytes(dir / "f.txt"), c.expected);
    EXPECT_EQ(file.OPENMODE, c.modeAfter);
  }
  EXPECT_TRUE(app.options.empty());
}

TEST_F(FileSpecTest, AskModeAsksTheUserAndLeavingTheDialogTouchesNothing) {
  struct Case {
    // 1 is append, 2 overwrite, and 0 stands for a dialog left without a choice. The answer itself
    // is stored as the new OPENMODE, so a file refused with 0 has mode 0 afterwards.
    int answer;
    bool opens;
    const char* expected;
  } cases[] = {{1, true, "old\r\nnew\r\n"}, {2, true, "new\r\n"}, {0, false, "old\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    writeBytes(dir / "Report.txt", "old\r\n");
    KELFILESPEC file(dir / "Report.txt");
    file.OPENMODESET(KELFILESPEC::MODE_ASK);
    app.optionsAnswers.push_back(c.answer);
    EXPECT_EQ(file.OPEN(), c.opens);
    EXPECT_EQ(file.OPENMODE, c.answer);
    if (c.opens) file.WRITE("new");
    file.CLOSE();
    EXPECT_EQ(readBytes(dir / "Report.txt"), c.expected);
  }
  ASSERT_EQ(app.options.size(), 3u);
  const core::OptionsRequest& asked = app.options[0];
  EXPECT_EQ(asked.caption, "FILE: Report.txt");
  EXPECT_EQ(asked.groupCaption, "File already exists");
  EXPECT_EQ(asked.firstChoice, "&Append new Text to File");
  EXPECT_EQ(asked.secondChoice, "Over&write current File");
  EXPECT_EQ(asked.icon, "Icon_Paper");
}

TEST_F(FileSpecTest, OpenOfAnOpenFileAnswersTrueWithoutAsking) {
  writeBytes(dir / "f.txt", "x\r\n");
  KELFILESPEC file(dir / "f.txt");
  file.OPENMODESET(KELFILESPEC::MODE_ASK);
  app.optionsAnswers.push_back(1);
  ASSERT_TRUE(file.OPEN());
  EXPECT_TRUE(file.OPEN());
  EXPECT_EQ(app.options.size(), 1u);
}

TEST_F(FileSpecTest, InitChoosesTheOpenModeByExtension) {
  struct Case {
    // The mode is chosen from the name in the constructor; none of these files exists. Case
    // doesn't count, and x.pd shows that more than the exact ending pdf is taken, while page.html
    // is not caught by htm.
    const char* name;
    int mode;
  } cases[] = {{"report.pdf", 3}, {"REPORT.HTM", 3}, {"x.wpd", 3},  {"x.pd", 3},
               {"report.txt", 1}, {"page.html", 1},  {"README", 1}, {".hidden", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KELFILESPEC(dir / c.name).OPENMODE, c.mode);
  }
}

TEST_F(FileSpecTest, AnExistingFileIsFoundAndAppendedToWhateverTheCaseOfItsName) {
  writeBytes(dir / "Data/Notes.TXT", "old\r\n");
  KELFILESPEC file(dir / "data/notes.txt");
  EXPECT_TRUE(file.FIND());
  EXPECT_EQ(file.SIZE(), 5u);
  ASSERT_TRUE(file.OPEN());
  file.WRITE("new");
  file.CLOSE();
  EXPECT_EQ(readBytes(dir / "Data/Notes.TXT"), "old\r\nnew\r\n");
  // A lookup that respected case would have made a second folder here and written a new file in
  // it.
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

TEST_F(FileSpecTest, ReadingAcceptsCrLfAndLfAndKeepsTheRawBytesForReadFile) {
  writeBytes(dir / "in.txt", "one\r\ntwo\nthree");
  KELFILESPEC file(dir / "in.txt");
  ASSERT_TRUE(file.OPEN());
  EXPECT_TRUE(file.ISEOF());  // opened at its end
  // GOTOP is needed before reading, because an existing .txt file opens in append position.
  file.GOTOP();
  EXPECT_EQ(file.READLINE(), "one");
  EXPECT_EQ(file.READLINE(), "two");
  EXPECT_FALSE(file.ISEOF());
  EXPECT_EQ(file.READLINE(), "three");
  EXPECT_TRUE(file.ISEOF());
  // FILEASSTRING starts from the top although the position is at the end, and puts CR LF after
  // every line, including the last, which has none on disk. READFILE gives the bytes as stored.
  EXPECT_EQ(file.FILEASSTRING(), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(file.READFILE(), "one\r\ntwo\nthree");
  EXPECT_EQ(file.GOBOTTOM(), 14u);
}

TEST_F(FileSpecTest, ReadLineCrossesTheReadAheadBoundary) {
  const std::string longLine(200000, 'x');
  writeBytes(dir / "long.txt", "a\r\n" + longLine + "\r\nb\r\n");
  KELFILESPEC file(dir / "long.txt");
  ASSERT_TRUE(file.OPEN());
  file.GOTOP();
  EXPECT_EQ(file.READLINE(), "a");
  EXPECT_EQ(file.READLINE(), longLine);
  EXPECT_EQ(file.READLINE(), "b");
  EXPECT_TRUE(file.ISEOF());
}

TEST_F(FileSpecTest, FileAsArrayCutsLongLinesAfterTheirLastBreakCharacter) {
  struct Case {
    std::string line;
    unsigned width;
    // The last place to cut within the width is taken, and the break character stays with the
    // piece before it: at width 8, "three four" is cut after the blank at 6. A line with no such
    // character is left whole even when too long, as the 25 letters are.
    std::vector<std::string> expected;
  } cases[] = {
      {std::string(25, 'a'), 10, {std::string(25, 'a')}},
      {"abcd efgh ijkl", 10, {"abcd efgh ", "ijkl"}},
      {"short", 10, {"short"}},
      {"one,two;three four", 8, {"one,two;", "three ", "four"}},
      {"", 10, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    writeBytes(dir / "w.txt", c.line + "\r\n");
    KELFILESPEC file(dir / "w.txt");
    ASSERT_TRUE(file.OPEN());
    EXPECT_EQ(file.FILEASARRAY(c.width), c.expected);
    file.CLOSE();
  }
}

TEST_F(FileSpecTest, AnIndentedLongLineIsCutWithoutRepeatingAnyCharacter) {
  const std::string line = "      alpha beta gamma delta epsilon zeta eta theta";
  writeBytes(dir / "w.txt", line + "\r\n");
  KELFILESPEC file(dir / "w.txt");
  ASSERT_TRUE(file.OPEN());
  const std::vector<std::string> pieces = file.FILEASARRAY(12);
  // The 45 characters after the indent need at least four pieces of 12, so this makes sure the
  // line was really cut.
  ASSERT_GT(pieces.size(), 3u);
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_LE(piece.size(), 12u) << piece;
    joined += piece;
  }
  EXPECT_EQ(joined, line.substr(6));
}

TEST_F(FileSpecTest, WriteOverReplacesTheStartAndKeepsTheRestOfTheFile) {
  writeBytes(dir / "f.txt", "ABCDEFGHIJ\r\nsecond\r\n");
  KELFILESPEC file(dir / "f.txt");
  ASSERT_TRUE(file.OPEN());
  // xy and its CR LF take four bytes, so ABCD goes and EFGHIJ stays. APPEND then writes at the end
  // of the file, wherever WRITEOVER stopped.
  file.WRITEOVER("xy");
  file.APPEND("last");
  file.CLOSE();
  EXPECT_EQ(readBytes(dir / "f.txt"), "xy\r\nEFGHIJ\r\nsecond\r\nlast\r\n");
}

TEST_F(FileSpecTest, WriteMemoWritesTrimmedIndentedDisplayLinesAndSkipsBlankOnes) {
  KELFILESPEC file(dir / "memo.txt");
  ASSERT_TRUE(file.OPEN());
  // The width of 10 holds for the text alone: "the quick" is cut after the blank at 10, trimmed,
  // and then indented by 2, which makes a line of 11. Lines that are empty or blank write nothing.
  file.WRITEMEMO("the quick brown fox\r\n\r\n   \r\n\tend  ", 10, 4, true, 2);
  file.CLOSE();
  EXPECT_EQ(readBytes(dir / "memo.txt"), "  the quick\r\n  brown fox\r\n  end\r\n");
}

TEST_F(FileSpecTest, OverwritingReplacesTheFileOnlyWhenItIsClosed) {
  writeBytes(dir / "f.txt", "old content\r\n");
  KELFILESPEC file(dir / "f.txt");
  file.OPENMODESET(KELFILESPEC::MODE_OVERWRITE);
  ASSERT_TRUE(file.OPEN());
  file.WRITE("new");
  // Until the close a reader (or a crash) finds the old file whole.
  EXPECT_EQ(readBytes(dir / "f.txt"), "old content\r\n");
  ASSERT_TRUE(file.CLOSE());
  EXPECT_EQ(readBytes(dir / "f.txt"), "new\r\n");
  // One entry in the folder: whatever held the new text until the close is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(FileSpecTest, AnObjectDroppedWhileOpenCommitsWhatItWrote) {
  writeBytes(dir / "f.txt", "old\r\n");
  {
    // The inner block ends the object's life with no CLOSE call, so its destructor has to finish
    // the work.
    KELFILESPEC file(dir / "f.txt");
    file.OPENMODESET(KELFILESPEC::MODE_OVERWRITE);
    ASSERT_TRUE(file.OPEN());
    file.WRITE("new");
  }
  EXPECT_EQ(readBytes(dir / "f.txt"), "new\r\n");
}

TEST_F(FileSpecTest, FailuresAreReportedOnTheStatusBarWithTheirSounds) {
  // An existing name that cannot be opened: a socket, which stays when the program that
  // made it has ended.
  const std::string socketPath = dir / "sock";
  // A file made unreadable by its mode would still open for root; a socket fails for any user,
  // with the error text expected below.
  ASSERT_TRUE(sys::runProgram("python3",
                              {"-c", "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])", socketPath},
                              std::chrono::seconds(60))
                  .succeeded());

  KELFILESPEC unopenable(socketPath);
  EXPECT_FALSE(unopenable.OPEN());
  EXPECT_FALSE(unopenable.ISOPEN());

  std::filesystem::create_directory(dir / "folder.txt");
  KELFILESPEC folderInTheWay(dir / "folder.txt");
  EXPECT_FALSE(folderInTheWay.CREATE());

  writeBytes(dir / "plain", "x");
  KELFILESPEC levelIsAFile(dir / "plain/sub/f.txt");
  EXPECT_FALSE(levelIsAFile.OPEN());

  const auto errors = app.errors();
  // The errors come in the order of the three attempts. A failed open sounds ERROR, a failed
  // creation of a file or folder ALERT.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].text, "Could not open " + socketPath + ": No such device or address");
  EXPECT_EQ(errors[0].sound, "ERROR");
  EXPECT_EQ(errors[1].text, "Could not create " + dir / "folder.txt" + ": Is a directory");
  EXPECT_EQ(errors[1].sound, "ALERT");
  EXPECT_EQ(errors[2].text, "(" + dir / "plain/" + ") ERROR: File exists");
  EXPECT_EQ(errors[2].sound, "ALERT");
}

// An output file whose name someone made a link (to a file of the user's, or to nothing yet):
// neither appending, nor overwriting, nor creating writes through it or replaces it, and the
// status bar names the link.
TEST_F(FileSpecTest, AnOutputFileThatIsALinkIsRefused) {
  for (const bool dangling : {false, true}) {
    for (const int mode : {KELFILESPEC::MODE_APPEND, KELFILESPEC::MODE_OVERWRITE}) {
      SCOPED_TRACE(std::string(dangling ? "dangling, mode " : "to a file, mode ") + std::to_string(mode));
      std::filesystem::remove_all(dir / "home");
      std::filesystem::remove(dir / "out.txt");
      std::filesystem::create_directories(dir / "home");
      if (!dangling) writeBytes(dir / "home/thesis.txt", "my thesis");
      std::filesystem::create_symlink(dir / "home/thesis.txt", dir / "out.txt");
      app.events.clear();
      KELFILESPEC file(dir / "out.txt");
      file.OPENMODESET(mode);
      // The checks hold whether the refusal comes from OPEN or later, so WRITE is tried if the
      // file did open.
      if (file.OPEN()) file.WRITE("planted");
      file.CLOSE();
      EXPECT_FALSE(file.ISOPEN());
      if (dangling) EXPECT_FALSE(std::filesystem::exists(dir / "home/thesis.txt"));
      else EXPECT_EQ(readBytes(dir / "home/thesis.txt"), "my thesis");
      EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.txt"));
      const auto errors = app.errors();
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].text.find(dir / "out.txt is a symbolic link: nothing is written through it"),
                std::string::npos)
          << errors[0].text;
    }
  }
}

TEST_F(FileSpecTest, FolderCreationAsksFirstWhenNotAutomatic) {
  // The answer is the number of the button, 1 for CREATE. It comes last because it makes the
  // folder, after which there would be nothing left to ask about.
  for (int answer : {2, 0, 1}) {
    SCOPED_TRACE(answer);
    KELFILESPEC file(dir / "new/sub/f.txt");
    file.AUTOCREATEDIR = false;
    app.infoBoxAnswers.push_back(answer);
    EXPECT_EQ(file.OPEN(), answer == 1);
    EXPECT_EQ(std::filesystem::exists(dir / "new/sub"), answer == 1);
    file.CLOSE();
  }
  ASSERT_EQ(app.boxes.size(), 3u);
  const core::InfoBoxRequest& box = app.boxes[0];
  EXPECT_EQ(box.text, "CREATE DIRECTORY " + dir / "new/sub/" + "?");
  EXPECT_EQ(box.caption, "ADD NEW FOLDER");
  ASSERT_EQ(box.buttons.size(), 2u);
  EXPECT_EQ(box.buttons[0].caption, "&CREATE");
  EXPECT_EQ(box.buttons[1].caption, "&SKIP");
  EXPECT_EQ(box.sound, "CLICK");
}

TEST_F(FileSpecTest, PathTreeClimbsFolderLevels) {
  KELFILESPEC file("/A/B/x.txt");
  EXPECT_EQ(file.PATHPART(), "/A/B/");
  EXPECT_EQ(file.FILENAME(), "x.txt");
  // Level 0 is the file's own folder and each step takes one name off. Above the root, or above
  // the first name of a relative path, the result is empty.
  EXPECT_EQ(file.PATHTREE(0), "/A/B/");
  EXPECT_EQ(file.PATHTREE(1), "/A/");
  EXPECT_EQ(file.PATHTREE(2), "/");
  EXPECT_EQ(file.PATHTREE(3), "");
  EXPECT_EQ(KELFILESPEC("rel/x.txt").PATHTREE(1), "");
  EXPECT_EQ(KELFILESPEC("x.txt").PATHTREE(0), "");
}

TEST_F(FileSpecTest, StampIsTheLocalDosDateAndTimeOfTheLastWrite) {
  writeBytes(dir / "old.txt", "x");
  writeBytes(dir / "new.txt", "x");
  std::tm when{};
  // tm counts years from 1900 and months from 0, so 11 is December; an isdst of -1 lets mktime
  // work out daylight saving time.
  when.tm_year = 2003 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 9;
  when.tm_hour = 15;
  when.tm_min = 14;
  when.tm_sec = 42;
  when.tm_isdst = -1;
  const std::time_t t = std::mktime(&when);
  std::filesystem::last_write_time(dir / "old.txt",
                                   std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t)));

  // The DOS form has the year since 1980 (23), month and day in 7, 4 and 5 bits, and the time as
  // hours, minutes and two-second steps in 5, 6 and 5: 42 seconds become 21.
  const std::uint32_t dosDate = (23u << 9) | (12u << 5) | 9u;
  const std::uint32_t dosTime = (15u << 11) | (14u << 5) | 21u;
  EXPECT_EQ(KELFILESPEC(dir / "old.txt").STAMPGET(), (dosDate << 16) | dosTime);
  EXPECT_EQ(KELFILESPEC(dir / "missing.txt").STAMPGET(), 0u);
  EXPECT_EQ(KELFILESPEC(dir.path()).STAMPGET(), 0u);

  EXPECT_TRUE(KELFILESPEC(dir / "new.txt").STAMPCOMPARE(dir / "old.txt"));
  EXPECT_FALSE(KELFILESPEC(dir / "old.txt").STAMPCOMPARE(dir / "new.txt"));
  // A missing file has stamp 0, so an existing one counts as newer.
  EXPECT_TRUE(KELFILESPEC(dir / "old.txt").STAMPCOMPARE(dir / "missing.txt"));
}

// The read-only attribute is set on the file itself: a link at the name is refused and the
// file it leads to (a key of the user's) keeps its mode.
TEST_F(FileSpecTest, AttributesAreNeverSetThroughALink) {
  writeBytes(dir / "key", "private");
  std::filesystem::permissions(dir / "key", std::filesystem::perms(0600));
  std::filesystem::create_symlink(dir / "key", dir / "notes.txt");
  EXPECT_FALSE(KELFILESPEC(dir / "notes.txt").ATTRIBUTESSET(KELFILESPEC::ATTR_READONLY));
  EXPECT_FALSE(KELFILESPEC(dir / "notes.txt").ATTRIBUTESSET(0));
  EXPECT_EQ(std::filesystem::status(dir / "key").permissions(), std::filesystem::perms(0600));
}

TEST_F(FileSpecTest, ReadOnlyAttributeFollowsTheWritePermission) {
  writeBytes(dir / "f.txt", "x");
  KELFILESPEC file(dir / "f.txt");
  EXPECT_EQ(file.ATTRIBUTESGET(), KELFILESPEC::ATTR_NORMAL);
  EXPECT_TRUE(file.ATTRIBUTESSET(KELFILESPEC::ATTR_READONLY));
  EXPECT_EQ(file.ATTRIBUTESGET(), KELFILESPEC::ATTR_READONLY);
  EXPECT_EQ(sys::fileStatus(dir / "f.txt").permissions & 0222, 0u);
  EXPECT_TRUE(file.ATTRIBUTESSET(0));
  EXPECT_EQ(file.ATTRIBUTESGET(), KELFILESPEC::ATTR_NORMAL);
  EXPECT_EQ(KELFILESPEC(dir / "missing").ATTRIBUTESGET(), KELFILESPEC::ATTR_INVALID);
  EXPECT_FALSE(KELFILESPEC(dir / "missing").ATTRIBUTESSET(0));
  EXPECT_EQ(KELFILESPEC(dir / ".hidden").ATTRIBUTESGET(), KELFILESPEC::ATTR_INVALID);
  writeBytes(dir / ".hidden", "x");
  EXPECT_EQ(KELFILESPEC(dir / ".hidden").ATTRIBUTESGET(), KELFILESPEC::ATTR_HIDDEN);

  KELFILESPEC created(dir / "ro.txt");
  // The attribute must not get in the way of the object that creates the file: 34 characters and
  // CR LF go in, and the file is read-only when looked at after the close.
  created.CREATEATTRIBUTES = KELFILESPEC::ATTR_READONLY;
  ASSERT_TRUE(created.CREATE());
  EXPECT_EQ(created.WRITE("still writable through its creator"), 36u);
  ASSERT_TRUE(created.CLOSE());
  EXPECT_EQ(created.ATTRIBUTESGET(), KELFILESPEC::ATTR_READONLY);
}

TEST_F(FileSpecTest, ShowClosesHandsTheFileToTheDesktopAndReopensAtTheEnd) {
  writeBytes(dir / "Shown.txt", "a\r\n");
  KELFILESPEC file(dir / "shown.txt");
  file.OPENMODESET(KELFILESPEC::MODE_OVERWRITE);
  ASSERT_TRUE(file.OPEN());
  file.WRITE("b");
  // SHOW has to close first, as an overwrite reaches the disk with the close. It reopens in append
  // mode; in the old mode c would replace b.
  file.SHOW();
  ASSERT_EQ(app.of("showFile").size(), 1u);
  EXPECT_EQ(app.of("showFile")[0].text, dir / "Shown.txt");
  EXPECT_TRUE(file.ISOPEN());
  EXPECT_EQ(file.OPENMODE, KELFILESPEC::MODE_APPEND);
  file.WRITE("c");
  file.CLOSE();
  EXPECT_EQ(readBytes(dir / "Shown.txt"), "b\r\nc\r\n");

  KELFILESPEC closed(dir / "Shown.txt");
  closed.SHOW();
  EXPECT_FALSE(closed.ISOPEN());
}

TEST_F(FileSpecTest, PrintSendsTheLinesCutToTheJobsLineLength) {
  writeBytes(dir / "p.txt", "abcd efgh ijkl\r\nshort\r\n");
  app.printLineLength = 10;
  KELFILESPEC file(dir / "p.txt");
  file.PRINT();  // not open: nothing
  EXPECT_TRUE(app.printed.empty());
  ASSERT_TRUE(file.OPEN());
  file.PRINT();
  file.CLOSE();
  ASSERT_EQ(app.printed.size(), 1u);
  EXPECT_EQ(app.printed[0], (std::vector<std::string>{"abcd efgh ", "ijkl", "short"}));
  EXPECT_EQ(app.of("printLines")[0].text, "p.txt") << "a job without a name of its own is named after the file";

  app.printerValid = false;
  file.PRINTFILE();
  EXPECT_EQ(app.printed.size(), 1u);
}

TEST_F(FileSpecTest, PrintFileOfAJustWrittenFilePrintsItInsteadOfEmptyingIt) {
  KELFILESPEC file(dir / "out.txt");
  ASSERT_TRUE(file.OPEN());  // missing: created, mode 2
  file.WRITE("keep me");
  file.CLOSE();
  // The mode is still overwrite here, and opening with it would empty the file. PRINTFILE reads it
  // without that and leaves the mode as it was.
  file.PRINTFILE();
  ASSERT_EQ(app.printed.size(), 1u);
  EXPECT_EQ(app.printed[0], std::vector<std::string>{"keep me"});
  EXPECT_EQ(readBytes(dir / "out.txt"), "keep me\r\n");
  EXPECT_EQ(file.OPENMODE, KELFILESPEC::MODE_OVERWRITE);
  EXPECT_FALSE(file.ISOPEN());
}

TEST_F(FileSpecTest, MakeFileCreatesOnlyAMissingFile) {
  KELFILESPEC file(dir / "sub/made.txt");
  file.MAKEFILE();
  EXPECT_TRUE(std::filesystem::exists(dir / "sub/made.txt"));
  EXPECT_FALSE(file.ISOPEN());
  writeBytes(dir / "sub/made.txt", "content");
  file.MAKEFILE();
  EXPECT_EQ(readBytes(dir / "sub/made.txt"), "content");
}

TEST_F(FileSpecTest, WithoutAnApplicationEverythingStaysSilent) {
  AppRecorder* recorder = &app;
  core::setRunningApp(nullptr);
  KELFILESPEC file(dir / "plain/f.txt");
  // A file where a folder is needed makes OPEN fail, which would be reported if an application
  // were set.
  writeBytes(dir / "plain", "x");
  EXPECT_FALSE(file.OPEN());
  // The recorder goes back in before its events are read, so the fixture ends as it began.
  core::setRunningApp(recorder);
  EXPECT_TRUE(app.events.empty());
}

}  // namespace
