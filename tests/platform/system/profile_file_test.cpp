/*
 * Tests reading and editing INI-style files through ProfileFile, mostly by comparing whole files
 * byte for byte, so that a stray change to another line shows. The tests share a fixture that
 * gives them a fresh folder; they plant a file there with writeBytes or let the first write create
 * it. The later ones look at how a write reaches the disk: the file is replaced whole, and writes
 * from two processes at once must all survive.
 */
#include "platform/system/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/settings_sandbox.h"

using sys::ProfileFile;

namespace {

// A file as Windows programs write them: CR LF, comments, spacing, quotes, mixed case.
const std::string kWindowsFile =
    "; install information\r\n"
    "[SysInfo]\r\n"
    "  Name = QIV  \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "no equals sign here\r\n"
    ";Name=commented out\r\n"
    "name=second of the same name\r\n"
    "\r\n"
    "[ dirs ]\r\n"
    "Data=data\\\r\n"
    "\r\n"
    "[SYSINFO]\r\n"
    "Late=in a second section of the same name\r\n";

class ProfileFileTest : public ::testing::Test {
 protected:
  SettingsSandbox sandbox;
  // Must stay below sandbox: members are initialised in declaration order, and this one asks
  // sandbox for its folder.
  std::string path = sandbox.temp() / "setup.iif";
};

TEST_F(ProfileFileTest, ReadsSectionsAndKeysWhateverTheirCase) {
  writeBytes(path, kWindowsFile);
  const ProfileFile file(path);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"sysinfo", "NAME", "QIV"},           // trimmed; the first of two keys counts
      {"SysInfo", "quoted", "  padded  "},  // one pair of quotes comes off, blanks inside stay
      {"SysInfo", "Single", "x"},
      {"SysInfo", "Empty", ""},
      {"DIRS", "data", "data\\"},         // blanks inside the brackets are not part of it
      {"SysInfo", "Late", std::nullopt},  // only the first section of a name counts
      {"SysInfo", "no equals sign here", std::nullopt},
      {"Missing", "Name", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(file.read(c.section, c.key), c.value) << c.section << "/" << c.key;
  // Listed names keep the file's spelling and order. The second name, the commented line, the line
  // without an equals sign and Late from the second section are left out.
  EXPECT_EQ(file.keyNames("SYSINFO"), (std::vector<std::string>{"Name", "Quoted", "Single", "Empty"}));
  EXPECT_EQ(file.sectionNames(), (std::vector<std::string>{"SysInfo", "dirs"}));

  // Lines ended by LF alone read the same.
  std::string unixText = kWindowsFile;
  unixText.erase(std::remove(unixText.begin(), unixText.end(), '\r'), unixText.end());
  writeBytes(path, unixText);
  EXPECT_EQ(ProfileFile(path).read("sysinfo", "name"), "QIV");

  EXPECT_EQ(ProfileFile(sandbox.temp() / "none.ini").read("a", "b"), std::nullopt);
}

TEST_F(ProfileFileTest, FindsAnExistingFileWhateverTheCaseOfItsName) {
  writeBytes(sandbox.temp() / "SETUP.INI", "[A]\r\nB=1\r\n");
  ProfileFile file(sandbox.temp() / "Setup.ini");
  EXPECT_TRUE(file.exists());
  EXPECT_EQ(file.read("a", "b"), "1");
  EXPECT_TRUE(file.write("A", "C", "2"));
  EXPECT_EQ(readBytes(sandbox.temp() / "SETUP.INI"), "[A]\r\nB=1\r\nC=2\r\n");
}

TEST_F(ProfileFileTest, AWriteChangesOnlyItsOwnLine) {
  writeBytes(path, kWindowsFile);
  ProfileFile file(path);

  // Replacing a value keeps the key's spelling and every other line as it was.
  ASSERT_TRUE(file.write("SYSINFO", "NAME", "QIV2"));
  std::string expected = kWindowsFile;
  // The 14 characters are the whole line without its CR LF: the blanks around key and value go
  // too, since the line is rewritten as key=value.
  expected.replace(expected.find("  Name = QIV  "), 14, "Name=QIV2");
  EXPECT_EQ(readBytes(path), expected);

  // A new key goes to the end of its section, before the blank line that ends it.
  ASSERT_TRUE(file.write("dirs", "Backup", "backup\\"));
  // Adding 2 steps over the CR LF that ends the Data line, so the new key stands before the blank
  // line.
  expected.insert(expected.find("\r\n\r\n[SYSINFO]") + 2, "Backup=backup\\\r\n");
  EXPECT_EQ(readBytes(path), expected);

  // A new section goes to the end of the file.
  ASSERT_TRUE(file.write("Install", "Done", "1"));
  expected += "\r\n[Install]\r\nDone=1\r\n";
  EXPECT_EQ(readBytes(path), expected);

  // Removing.
  ASSERT_TRUE(file.removeKey("install", "DONE"));
  // Done=1 and its CR LF are 8 bytes; the emptied [Install] header stays.
  expected.erase(expected.size() - 8);
  EXPECT_EQ(readBytes(path), expected);
  ASSERT_TRUE(file.removeSection("Dirs"));
  EXPECT_EQ(file.read("dirs", "data"), std::nullopt);
  EXPECT_EQ(file.read("sysinfo", "single"), "x");
}

TEST_F(ProfileFileTest, CreatesAMissingFileWithCrLfLinesAndKeepsValuesOfAnyLength) {
  ProfileFile file(sandbox.temp() / "new.ini");
  // Long enough to show up a fixed-size line buffer, also when the second write has to carry this
  // line over to add Short.
  const std::string longValue(100000, 'v');
  ASSERT_TRUE(file.write("S", "Long", longValue));
  ASSERT_TRUE(file.write("S", "Short", "1"));
  EXPECT_EQ(readBytes(sandbox.temp() / "new.ini"), "[S]\r\nLong=" + longValue + "\r\nShort=1\r\n");
  EXPECT_EQ(file.read("S", "Long"), longValue);
}

TEST_F(ProfileFileTest, RefusesNamesAndValuesThatWouldBreakTheFileAndChangesNothing) {
  writeBytes(path, kWindowsFile);
  ProfileFile file(path);
  // Written as they are, these would not read back as given: K=V would split at its first equals
  // sign, ;K would become a comment, and a line break in the section name would start another
  // header.
  struct Case {
    std::string section, key, value;
  } cases[] = {
      {"S", "K", "two\r\nlines"},
      {"S", "K", "new\nline"},
      {"S", "K", std::string("zero\0byte", 9)},
      {"S", "K=V", "x"},
      {"S", "  ", "x"},
      {"S", "", "x"},
      {"S", "[K]", "x"},
      {"S", ";K", "x"},
      {"S]", "K", "x"},
      {"", "K", "x"},
      {"S\r\n[T", "K", "x"},
  };
  for (const Case& c : cases) EXPECT_FALSE(file.write(c.section, c.key, c.value)) << c.key;
  EXPECT_EQ(readBytes(path), kWindowsFile);
}

TEST_F(ProfileFileTest, ReplacesTheFileWholeAndLeavesNoTemporaryFiles) {
  writeBytes(path, kWindowsFile);
  ::chmod(path.c_str(), 0640);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ProfileFile file(path);
  ASSERT_TRUE(file.write("SysInfo", "Name", "Other"));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A new inode shows that the content came in another file put in the old one's place, not
  // written over it.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u) << "the file keeps its permissions";
  // A write that changes nothing leaves the file alone.
  ASSERT_TRUE(file.write("SysInfo", "Name", "Other"));
  struct stat same {};
  ASSERT_EQ(::stat(path.c_str(), &same), 0);
  EXPECT_EQ(same.st_ino, after.st_ino);

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.temp().path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"setup.iif"});
}

// The file does not exist at first, so the children also race to create it and its two sections.
// Each writes 40 keys with its own number in the name, 20 odd and 20 even, so a lost update shows
// as fewer than 80 keys.
TEST_F(ProfileFileTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kKeys = 40;
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit: going on would run the rest of the test a second time,
    // and a plain exit would run the handlers inherited from the parent.
    if (pid == 0) {
      ProfileFile file(path);
      bool ok = true;
      for (int i = 0; i < kKeys && ok; ++i)
        ok = file.write(i % 2 ? "Odd" : "Even", "P" + std::to_string(child) + "K" + std::to_string(i),
                        std::to_string(i));
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ProfileFile file(path);
  EXPECT_EQ(file.keyNames("Odd").size() + file.keyNames("Even").size(), static_cast<std::size_t>(2 * kKeys));
  EXPECT_EQ(file.read("odd", "P1K39"), "39");
}

TEST_F(ProfileFileTest, TheSystemProfileLivesInTheSettingsFolder) {
  // The sandbox has pointed QIV_SETTINGS_DIR at its own folder, so the expected path lies there.
  EXPECT_EQ(ProfileFile::systemProfilePath(), sandbox.settingsFolder() + "/win.ini");
}

}  // namespace
