/*
 * Checks that making a unique name also creates the file, which keeps a second object or process
 * from getting the same one. A name is a prefix, a five-digit number and an extension, and the
 * lowest free number is taken. The object can then open, write and close its file. When no name
 * can be had, the full path is empty and an error reaches the application recorder; INIT may then
 * be called again with another folder or prefix.
 */
#include "core/uniquefilename.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "platform/system/forked_process.h"
#include "platform/system/open_file.h"

#include "tests/support/app_recorder.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class UniqueNameTest : public ::testing::Test {
 protected:
  AppRecorder app;
  TempFolder dir;
};

TEST_F(UniqueNameTest, TheFirstFreeNameIsChosenAndReserved) {
  UNIQUEFILENAME first(dir.path());
  EXPECT_EQ(first.FULLPATH(), dir / "UNIQ_00001.TMP");
  EXPECT_TRUE(fs::exists(dir / "UNIQ_00001.TMP"));
  EXPECT_EQ(first.OPENMODE, KELFILESPEC::MODE_OVERWRITE);
  EXPECT_FALSE(first.ISOPEN());
  // Two objects made one after the other never share a name.
  UNIQUEFILENAME second(dir.path());
  EXPECT_EQ(second.FULLPATH(), dir / "UNIQ_00002.TMP");
}

TEST_F(UniqueNameTest, GapsAreReusedAndOtherCasesCountAsTaken) {
  writeBytes(dir / "UNIQ_00001.TMP", "");
  writeBytes(dir / "uniq_00002.tmp", "");
  writeBytes(dir / "UNIQ_00004.TMP", "");
  // The temporary object ends here but its file remains, so with 2 freed and filled again the
  // third call goes past 3 and 4 to 5.
  EXPECT_EQ(UNIQUEFILENAME(dir.path()).FILENAME(), "UNIQ_00003.TMP");
  fs::remove(dir / "uniq_00002.tmp");
  EXPECT_EQ(UNIQUEFILENAME(dir.path()).FILENAME(), "UNIQ_00002.TMP");
  EXPECT_EQ(UNIQUEFILENAME(dir.path()).FILENAME(), "UNIQ_00005.TMP");
}

TEST_F(UniqueNameTest, PrefixExtensionAndFolderAreNormalised) {
  struct Case {
    std::string folder;
    // A prefix is cut to five characters, a missing one becomes "UNIQ_" and a missing extension
    // ".TMP"; blanks around the folder are dropped and missing folders are made.
    std::optional<std::string> prefix, extension;
    std::string expected;
  } cases[] = {
      {dir.path(), "TxtPrn", std::nullopt, dir / "TxtPr00001.TMP"},
      {dir.path(), "ARC", ".TXT", dir / "ARC00001.TXT"},
      {"  " + dir / "sub" + "  ", std::nullopt, std::nullopt, dir / "sub/UNIQ_00001.TMP"},
      {dir / "new/deeper", std::nullopt, ".x", dir / "new/deeper/UNIQ_00001.x"},
  };
  for (const Case& c : cases) {
    UNIQUEFILENAME name(c.folder, c.prefix, c.extension);
    EXPECT_EQ(name.FULLPATH(), c.expected);
    EXPECT_TRUE(fs::exists(c.expected)) << c.expected;
  }
  EXPECT_EQ(UNIQUEFILENAME(dir.path(), "ARC").NAMEPREFIX, "ARC");
}

TEST_F(UniqueNameTest, TheReservedFileIsWrittenThroughTheObject) {
  UNIQUEFILENAME name(dir.path(), "OUT", ".TXT");
  ASSERT_TRUE(name.OPEN());
  name.WRITE("report line");
  ASSERT_TRUE(name.CLOSE());
  EXPECT_EQ(readBytes(dir / "OUT00001.TXT"), "report line\r\n");
  // A single entry shows that the text went into the reserved file and no second one was made.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(UniqueNameTest, ProcessesCreatingNamesAtOnceNeverShareOne) {
  constexpr int kChildren = 4, kNames = 40;
  std::unique_ptr<sys::ForkedProcess> children[kChildren];
  for (int c = 0; c < kChildren; ++c) {
    children[c] = std::make_unique<sys::ForkedProcess>([&, c](sys::ForkedProcess::Lines&) {
      for (int i = 0; i < kNames; ++i) {
        UNIQUEFILENAME name(dir.path());
        // A failed check inside the child would not be counted in the parent, so failure travels
        // as the exit code that wait returns.
        if (!name.OPEN()) return 1;
        name.WRITE(std::to_string(c));
        name.CLOSE();
      }
      return 0;
    });
    ASSERT_TRUE(children[c]->started());
  }
  for (const auto& child : children) EXPECT_EQ(child->wait(), 0);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
    // One digit plus CR LF makes three bytes.
    EXPECT_EQ(readBytes(entry.path().string()).size(), 3u) << entry.path();
  }
  // Four children with 40 names each make 160 files, and a highest number of 160 shows that no
  // number was left out.
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kChildren * kNames));
  EXPECT_EQ(*names.rbegin(), "UNIQ_00160.TMP");
}

TEST_F(UniqueNameTest, WhenEveryNameIsTakenTheSearchStopsWithAFailure) {
  // The search gives up after 65535, so filling 1 to 65535 leaves no free name.
  for (unsigned n = 1; n <= 65535; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05u.T", n);
    ASSERT_EQ(sys::createNewFile(dir / name), 0);
  }
  UNIQUEFILENAME name(dir.path(), "F", ".T");
  EXPECT_EQ(name.FULLPATH(), "");
  const auto errors = app.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "Could not create " + dir / "F?????.T" + ": every name is taken");
  EXPECT_FALSE(name.INIT(dir.path(), "F", ".T"));
  // Numbers are taken per prefix, so another prefix still finds a free name in the same folder.
  EXPECT_TRUE(name.INIT(dir.path(), "G", ".T"));
}

TEST_F(UniqueNameTest, AFolderThatCannotBeMadeGivesNoName) {
  writeBytes(dir / "file", "x");
  // "file" is an ordinary file, so no folder can be made below it.
  UNIQUEFILENAME name(dir / "file/sub");
  EXPECT_EQ(name.FULLPATH(), "");
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_EQ(app.errors()[0].text, "(" + dir / "file/" + ") ERROR: File exists");
  EXPECT_EQ(name.failure(),
            "Could not make the folder " + dir / "file/sub/" + ": " + dir / "file" + " is not a folder");

  EXPECT_TRUE(name.INIT(dir.path()));
  EXPECT_EQ(name.failure(), "") << "a name given clears the failure";
}

}  // namespace
