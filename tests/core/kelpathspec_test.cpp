/*
 * Checks path formatting and the folder operations: creating a missing folder, picking one, and
 * deleting files, folders or a whole tree. Deletions are judged by what is left on disk and mostly
 * also by the lines in a deletion log, which sits beside the folder being deleted and so outlives
 * it. DIRDELETE goes on past a file it cannot remove, while DIRDELETEALL___ stops at the first
 * failure; the tests pin that difference, the order of the deletions and the treatment of links.
 */
#include "core/kelpathspec.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/app_recorder.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class FolderTest : public ::testing::Test {
 protected:
  AppRecorder app;
  TempFolder dir;

  // The deletion log's lines after its title line.
  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    const std::string content = readBytes(dir / "deletion.log");
    std::size_t start = content.find("\r\n");  // skip the title line
    if (start == std::string::npos) return lines;
    start += 2;
    // Text after the last line end is left out: "T\r\nA\r\nB" gives just "A".
    for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(content.substr(start, end - start));
    return lines;
  }
  // On POSIX, removing a file needs write permission on its folder, not on the file, so the
  // refusals the tests expect must come from a check in the deleting code.
  void makeReadOnly(const std::string& path) { fs::permissions(path, fs::perms(0444)); }
};

TEST(FormatPath, TrimsAndEndsWithExactlyOneSlash) {
  // Blanks at the ends go, blanks inside stay, and a run of closing slashes shrinks to one. Empty
  // or blank text comes out as "/", which names the root folder.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", "/"},           {"   ", "/"},          {"/", "/"},
               {"/data", "/data/"}, {"/data//", "/data/"}, {"  /a b/c/  ", "/a b/c/"},
               {"rel", "rel/"}};
  for (const Case& c : cases) EXPECT_EQ(FORMATPATH(c.in), c.out) << '"' << c.in << '"';
}

TEST_F(FolderTest, ValidateCreatesAMissingFolderLevelByLevel) {
  KELPATHSPEC folder(dir / "a/b/c");
  // The last name counts as a folder even without a closing slash, so the file name stays empty.
  EXPECT_EQ(folder.PATHPART(), dir / "a/b/c/");
  EXPECT_EQ(folder.FILENAME(), "");
  EXPECT_TRUE(folder.DIRVALIDATE());
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(folder.DIRVALIDATE());
  EXPECT_TRUE(app.events.empty());
}

TEST_F(FolderTest, ValidateFindsAFolderWhateverItsCase) {
  fs::create_directory(dir / "Backup");
  EXPECT_TRUE(KELPATHSPEC(dir / "backup").DIRVALIDATE());
  // On a case-sensitive file system this shows that Backup was accepted as it is and no second
  // folder was made beside it.
  EXPECT_FALSE(fs::exists(dir / "backup"));
}

TEST_F(FolderTest, ValidateReportsTheLevelThatFailsAndTheFolder) {
  writeBytes(dir / "file", "x");
  EXPECT_FALSE(KELPATHSPEC(dir / "file/sub").DIRVALIDATE());
  const auto errors = app.errors();
  // Two reports come from one failure: first the level where creation stopped, file/, then the
  // full folder that was asked for.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].text, "(" + dir / "file/" + ") ERROR: File exists");
  EXPECT_EQ(errors[0].sound, "ALERT");
  EXPECT_EQ(errors[1].text, "Could not create Directory " + dir / "file/sub/");
  EXPECT_EQ(errors[1].sound, "ERROR");
}

TEST_F(FolderTest, PickChangesTheFolderAndACancelLeavesItAlone) {
  KELPATHSPEC folder(dir / "start");
  app.folderAnswers = {"/chosen/place", ""};
  folder.DIRPICK();
  EXPECT_EQ(folder.PATHPART(), "/chosen/place/");
  folder.DIRPICK();
  EXPECT_EQ(folder.PATHPART(), "/chosen/place/");
  ASSERT_EQ(app.pickerStarts.size(), 2u);
  EXPECT_EQ(app.pickerStarts[0], dir / "start/");
  EXPECT_EQ(app.of("pickFolder")[0].text, "SELECT a Directory");
  EXPECT_EQ(DIRECTORYPICKER("T", "/x/"), "");  // no answer scripted: cancelled
}

TEST_F(FolderTest, DeleteRemovesThePlainFilesAndTheFolderAndLogsEach) {
  // b.txt is made first, so the log below shows that deletion goes by name and not by creation.
  writeBytes(dir / "gone/b.txt", "x");
  writeBytes(dir / "gone/a.dbf", "x");
  KELLOG log(dir / "deletion");
  KELPATHSPECLOG folder(dir / "gone", log);
  EXPECT_EQ(folder.DIRBACKSLASHOFF(), dir / "gone");
  EXPECT_TRUE(folder.DIRDELETE());
  EXPECT_FALSE(fs::exists(dir / "gone"));
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{"File removed: " + dir / "gone/a.dbf", "File removed: " + dir / "gone/b.txt",
                                      "Path removed: " + dir / "gone"}));
}

TEST_F(FolderTest, AReadOnlyFileIsLoggedTheOthersGoAndTheFolderStays) {
  writeBytes(dir / "f/a.txt", "x");
  writeBytes(dir / "f/b.txt", "x");
  writeBytes(dir / "f/c.txt", "x");
  makeReadOnly(dir / "f/b.txt");
  KELLOG log(dir / "deletion");
  KELPATHSPECLOG folder(dir / "f", log);
  EXPECT_FALSE(folder.DIRDELETE());
  EXPECT_TRUE(fs::exists(dir / "f/b.txt"));
  EXPECT_FALSE(fs::exists(dir / "f/a.txt"));
  EXPECT_FALSE(fs::exists(dir / "f/c.txt"));
  // Work goes on after b.txt fails, but no line about the path follows, since a file is left in
  // the folder.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"File removed: " + dir / "f/a.txt",
                                                  "File Deletion Error for " + dir / "f/b.txt" + ": Permission denied",
                                                  "File removed: " + dir / "f/c.txt"}));
}

TEST_F(FolderTest, AFolderWithASubfolderKeepsItAndLogsThePathError) {
  writeBytes(dir / "f/a.txt", "x");
  writeBytes(dir / "f/.hidden", "x");
  fs::create_directory(dir / "f/sub");
  KELLOG log(dir / "deletion");
  KELPATHSPECLOG folder(dir / "f", log);
  EXPECT_FALSE(folder.DIRDELETE());
  EXPECT_TRUE(fs::exists(dir / "f/sub"));
  EXPECT_TRUE(fs::exists(dir / "f/.hidden"));  // hidden files are not plain files here
  // The one plain file went, so removal of the folder is tried and fails on what is left, sub and
  // .hidden.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"File removed: " + dir / "f/a.txt",
                                                  "Path deletion Error for " + dir / "f" + ": Directory not empty"}));
}

TEST_F(FolderTest, DeletingTheFilesOfAnEmptyFolderSucceedsWithoutLogging) {
  fs::create_directory(dir / "empty");
  KELLOG log(dir / "deletion");
  KELPATHSPECLOG folder(dir / "empty", log);
  EXPECT_TRUE(folder.DIRDELETEFILES());
  EXPECT_TRUE(logLines().empty());
}

TEST_F(FolderTest, DeleteAllEmptiesTheWholeTreeDepthFirstAndKeepsTheFolders) {
  writeBytes(dir / "t/a/deep/1.txt", "x");
  writeBytes(dir / "t/a/2.txt", "x");
  writeBytes(dir / "t/.3", "x");
  writeBytes(dir / "t/b.txt", "x");
  KELLOG log(dir / "deletion");
  KELPATHSPECLOG folder(dir / "t", log);
  EXPECT_TRUE(folder.DIRDELETEALL___(dir / "t"));
  EXPECT_TRUE(fs::is_directory(dir / "t/a/deep"));
  // This iterator visits dot files too, so a count of 2 shows that .3 and the other files are
  // gone.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir / "t"), fs::recursive_directory_iterator()),
            2);  // the folders a and deep
  // A subfolder is worked through at its place in the name order: a/ with its contents comes
  // before b.txt.
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{"File deleted: " + dir / "t/.3", "File deleted: " + dir / "t/a/2.txt",
                                      "File deleted: " + dir / "t/a/deep/1.txt", "File deleted: " + dir / "t/b.txt"}));
}

TEST_F(FolderTest, DeleteAllStopsAtTheFirstFailureAndTheNextCallStartsAfresh) {
  writeBytes(dir / "t/a.txt", "x");
  writeBytes(dir / "t/b.txt", "x");
  writeBytes(dir / "t/c.txt", "x");
  makeReadOnly(dir / "t/b.txt");
  KELLOG log(dir / "deletion");
  KELPATHSPECLOG folder(dir / "t", log);
  EXPECT_FALSE(folder.DIRDELETEALL___(dir / "t"));
  EXPECT_TRUE(fs::exists(dir / "t/c.txt"));
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{"File deleted: " + dir / "t/a.txt",
                                      "File deletion Error for " + dir / "t/b.txt" + ": Permission denied"}));

  fs::permissions(dir / "t/b.txt", fs::perms(0644));
  // a.txt is already gone, so this call starts with b.txt; the earlier failure leaves no mark on
  // the object.
  EXPECT_TRUE(folder.DIRDELETEALL___(dir / "t"));
  EXPECT_FALSE(fs::exists(dir / "t/b.txt"));
  EXPECT_FALSE(fs::exists(dir / "t/c.txt"));
  EXPECT_TRUE(folder.DIRDELETEALL___(""));
}

TEST_F(FolderTest, DeleteAllRemovesALinkedFolderAsALinkWithoutFollowingIt) {
  writeBytes(dir / "outside/keep.txt", "x");
  fs::create_directory(dir / "t");
  fs::create_directory_symlink(dir / "outside", dir / "t/link");
  // Built without a log, the object still deletes.
  KELPATHSPECLOG folder;
  EXPECT_TRUE(folder.DIRDELETEALL___(dir / "t"));
  EXPECT_TRUE(fs::exists(dir / "outside/keep.txt"));
  // symlink_status looks at the link itself, so a link left behind would be seen even if its
  // target were missing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "t/link")));
}

// A folder kept on another disk through a link: the link goes, the files it leads to stay; a
// name's line end reaches the log escaped, so it cannot pose as a line of its own.
TEST_F(FolderTest, DeleteRemovesALinkedFolderAsTheLinkAndLogsNamesEscaped) {
  writeBytes(dir / "disk/notes.dbf", "mine");
  fs::create_symlink(dir / "disk", dir / "data");
  writeBytes(dir / "odd/a\nrm -rf ~.dbf", "x");
  KELLOG log(dir / "deletion");
  EXPECT_TRUE(KELPATHSPECLOG(dir / "data", log).DIRDELETE());
  EXPECT_TRUE(KELPATHSPECLOG(dir / "odd", log).DIRDELETE());
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "data")));
  EXPECT_EQ(readBytes(dir / "disk/notes.dbf"), "mine");
  // For the link there is a single line and none for notes.dbf, since the folder behind it is not
  // entered.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"Link removed: " + dir / "data",
                                                  "File removed: " + dir / "odd/a\\x0Arm -rf ~.dbf",
                                                  "Path removed: " + dir / "odd"}));
}

}  // namespace
