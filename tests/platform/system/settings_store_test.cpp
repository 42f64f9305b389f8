#include "platform/system/settings_store.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/environment.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/special_files.h"

namespace sys {
// Failures show the type and the bytes in hex.
inline void PrintTo(const SettingsValue& v, std::ostream* os) {
  *os << "type " << v.type << " bytes";
  for (char c : v.data) *os << ' ' << std::hex << (static_cast<unsigned>(c) & 0xFF) << std::dec;
}
}  // namespace sys

using namespace sys;

namespace {

constexpr const char* kApp = "SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV\\AppData";

class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsSandbox sandbox;
  SettingsStore& store = SettingsStore::current();

  std::string text(RootKey root, const std::string& path, const std::string& name) {
    SettingsValue v;
    EXPECT_EQ(store.getValue(root, path, name, v), ERROR_SUCCESS) << path << " " << name;
    return v.data.empty() ? std::string() : v.data.substr(0, v.data.size() - 1);
  }
};

TEST_F(SettingsStoreTest, NamesMatchWhateverTheirCaseAndKeepTheCaseTheyWereCreatedWith) {
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, kApp, "InstallRoot", SettingsValue::text("/a")), ERROR_SUCCESS);
  // Another spelling finds the same key and value, and replacing keeps the first spelling.
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "software\\QUORVASOFTWARESYSTEMS\\kel\\qiv\\appdata", "INSTALLROOT",
                           SettingsValue::text("/b")),
            ERROR_SUCCESS);
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, kApp, "installroot"), "/b");

  std::vector<std::string> keys;
  ASSERT_EQ(store.subKeyNames(HKEY_LOCAL_MACHINE, "software", keys), ERROR_SUCCESS);
  EXPECT_EQ(keys, std::vector<std::string>{"QuorvaSoftwareSystems"});
  std::vector<NamedSettingsValue> values;
  ASSERT_EQ(store.values(HKEY_LOCAL_MACHINE, kApp, values), ERROR_SUCCESS);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "InstallRoot");

  // The four roots are separate trees; any other handle is refused.
  EXPECT_EQ(store.checkKey(HKEY_CURRENT_USER, kApp), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.checkKey(HKEY_CLASSES_ROOT, kApp), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.checkKey(HKEY_USERS, kApp), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.checkKey(0x80000004u, ""), ERROR_INVALID_HANDLE);
  EXPECT_EQ(store.createKey(0x12345u, "X"), ERROR_INVALID_HANDLE);
}

TEST_F(SettingsStoreTest, KeyPathsAreCheckedBeforeAnythingIsCreated) {
  const std::string longLevel(256, 'k');
  struct Case {
    std::string path;
    long code;
  } cases[] = {
      {"A\\B\\", ERROR_SUCCESS},       // one trailing backslash is ignored
      {"\\A", ERROR_BAD_PATHNAME},     // leading backslash: an empty level
      {"A\\\\B", ERROR_BAD_PATHNAME},  // doubled backslash
      {"A\\" + longLevel, ERROR_INVALID_PARAMETER},
      {"A\\" + std::string(255, 'k'), ERROR_SUCCESS},
      {std::string("A\\B\nC"), ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.createKey(HKEY_CURRENT_USER, c.path), c.code) << c.path;
    EXPECT_EQ(store.checkKey(HKEY_CURRENT_USER, c.path), c.code == ERROR_SUCCESS ? ERROR_SUCCESS : c.code) << c.path;
  }
  std::vector<std::string> keys;
  store.subKeyNames(HKEY_CURRENT_USER, "A", keys);
  EXPECT_EQ(keys.size(), 2u);  // B and the 255-character key, nothing from the refused paths
}

TEST_F(SettingsStoreTest, ListsSubKeysInNameOrderAndValuesInTheOrderStored) {
  for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2"})
    ASSERT_EQ(store.createKey(HKEY_LOCAL_MACHINE, std::string("K\\") + name), ERROR_SUCCESS);
  for (const char* name : {"z", "a", "M"})
    ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", name, SettingsValue::dword(1)), ERROR_SUCCESS);
  std::vector<std::string> keys;
  ASSERT_EQ(store.subKeyNames(HKEY_LOCAL_MACHINE, "K", keys), ERROR_SUCCESS);
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));
  std::vector<NamedSettingsValue> values;
  ASSERT_EQ(store.values(HKEY_LOCAL_MACHINE, "K", values), ERROR_SUCCESS);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].name, "z");
  EXPECT_EQ(values[1].name, "a");
  EXPECT_EQ(values[2].name, "M");
  EXPECT_EQ(store.values(HKEY_LOCAL_MACHINE, "Missing", values), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(values.empty());
}

TEST_F(SettingsStoreTest, DeletesOneKeyOnlyWithoutSubKeysAndATreeWhole) {
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "A\\B\\C", "v", SettingsValue::text("1")), ERROR_SUCCESS);
  ASSERT_EQ(store.createKey(HKEY_LOCAL_MACHINE, "A\\D"), ERROR_SUCCESS);

  EXPECT_EQ(store.deleteKey(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_ACCESS_DENIED);  // C is below
  EXPECT_EQ(store.checkKey(HKEY_LOCAL_MACHINE, "A\\B\\C"), ERROR_SUCCESS);
  EXPECT_EQ(store.deleteKey(HKEY_LOCAL_MACHINE, "a\\b\\c"), ERROR_SUCCESS);
  EXPECT_EQ(store.deleteKey(HKEY_LOCAL_MACHINE, "A\\B\\C"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.deleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);  // a root stays

  ASSERT_EQ(store.createKey(HKEY_LOCAL_MACHINE, "A\\B\\C\\E"), ERROR_SUCCESS);
  EXPECT_EQ(store.deleteTree(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_SUCCESS);
  EXPECT_EQ(store.checkKey(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.checkKey(HKEY_LOCAL_MACHINE, "A\\D"), ERROR_SUCCESS);

  EXPECT_EQ(store.deleteValue(HKEY_LOCAL_MACHINE, "A\\D", "none"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.deleteValue(HKEY_LOCAL_MACHINE, "A\\X", "none"), ERROR_FILE_NOT_FOUND);
}

TEST_F(SettingsStoreTest, TheFileIsReadableTextThatKeepsEveryByteOfEveryValue) {
  struct Entry {
    std::string name;
    SettingsValue value;
  };
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  const std::vector<Entry> entries = {
      {"InstallRoot", SettingsValue::text("/home/user/QIV/")},
      {"", SettingsValue::text("the unnamed value")},
      {"Quote\"Back\\slash", SettingsValue::text("line1\r\nline2\ttab \"q\" \\ \x7f \xe9t\xe9")},
      {"Blank", SettingsValue::text("   ")},
      {"Expand", SettingsValue::text("%HOME%\\x", REG_EXPAND_SZ)},
      {"Count", SettingsValue::dword(42)},
      {"Binary", {REG_BINARY, allBytes}},
      {"Unterminated", {REG_SZ, "abc"}},
      {"InnerZero", {REG_SZ, std::string("a\0b\0", 4)}},
      {"Multi", {REG_MULTI_SZ, std::string("a\0b\0\0", 5)}},
      {"Empty", {REG_NONE, ""}},
      {"Qword", {11, std::string("\1\2\3\4\5\6\7\x08", 8)}},
      {"ShortDword", {REG_DWORD, "\x2a"}},
  };
  for (const Entry& e : entries)
    ASSERT_EQ(store.setValue(HKEY_CURRENT_USER, "Software\\Odd ]Name", e.name, e.value), ERROR_SUCCESS) << e.name;
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, kApp, "InstallRoot", SettingsValue::text("/home/user/QIV/")),
            ERROR_SUCCESS);
  ASSERT_EQ(store.createKey(HKEY_LOCAL_MACHINE, "Empty\\Key", "MyClass"), ERROR_SUCCESS);

  // A person can read it.
  const std::string file = readBytes(sandbox.settingsFile());
  EXPECT_NE(file.find("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV\\AppData]"
                      "\r\n\"InstallRoot\"=\"/home/user/QIV/\"\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("\"Count\"=dword:0000002a\r\n"), std::string::npos);
  EXPECT_NE(file.find("@=\"the unnamed value\"\r\n"), std::string::npos);
  EXPECT_EQ(file.find("\n\n"), std::string::npos) << "every line ends with CR LF";

  // Another store object on the folder reads back exactly what was stored.
  SettingsStore fresh(sandbox.settingsFolder());
  for (const Entry& e : entries) {
    SettingsValue v;
    ASSERT_EQ(fresh.getValue(HKEY_CURRENT_USER, "software\\odd ]name", e.name, v), ERROR_SUCCESS) << e.name;
    EXPECT_EQ(v, e.value) << e.name;
  }
  // Empty keys and key classes survive too.
  EXPECT_EQ(fresh.checkKey(HKEY_LOCAL_MACHINE, "Empty\\Key"), ERROR_SUCCESS);
  std::string keyClass;
  fresh.read([&](const SettingsTree& t) { return t.keyClass(HKEY_LOCAL_MACHINE, "Empty\\Key", keyClass); });
  EXPECT_EQ(keyClass, "MyClass");
  // And the text form is stable: parsing and writing again gives the same file.
  std::size_t bad = 99;
  EXPECT_EQ(SettingsTree::fromText(file, &bad).toText(), file);
  EXPECT_EQ(bad, 0u);
}

TEST_F(SettingsStoreTest, SeesWhatAnotherStoreObjectWroteSinceItLastLooked) {
  SettingsStore other(sandbox.settingsFolder());
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("one")), ERROR_SUCCESS);
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, "K", "v"), "one");
  ASSERT_EQ(other.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("two")), ERROR_SUCCESS);
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, "K", "v"), "two");
  // A change by this object lands on top of the other's, not on its own older picture.
  ASSERT_EQ(other.setValue(HKEY_LOCAL_MACHINE, "K", "w", SettingsValue::text("x")), ERROR_SUCCESS);
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "u", SettingsValue::text("y")), ERROR_SUCCESS);
  std::vector<NamedSettingsValue> values;
  other.values(HKEY_LOCAL_MACHINE, "K", values);
  EXPECT_EQ(values.size(), 3u);
}

TEST_F(SettingsStoreTest, ADamagedFileIsReadAsFarAsPossibleAndKeptBeforeItIsReplaced) {
  const std::string damaged =
      "[HKEY_LOCAL_MACHINE\\K]\r\n"
      "\"good\"=\"kept\"\r\n"
      "\"broken\"=dword:\r\n"
      "garbage line\r\n"
      "[HKEY_NOWHERE\\X]\r\n"
      "\"lost\"=\"x\"\r\n"
      "[HKEY_LOCAL_MACHINE\\K\\Sub]\r\n"
      "\"also\"=\"kept\"\r\n";
  writeBytes(sandbox.settingsFile(), damaged);
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, "K", "good"), "kept");
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, "K\\Sub", "also"), "kept");
  SettingsValue v;
  EXPECT_EQ(store.getValue(HKEY_LOCAL_MACHINE, "K", "broken", v), ERROR_FILE_NOT_FOUND);

  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "new", SettingsValue::text("n")), ERROR_SUCCESS);
  EXPECT_EQ(readBytes(sandbox.settingsFolder() + "/settings.txt.damaged"), damaged);
  SettingsStore fresh(sandbox.settingsFolder());
  EXPECT_EQ(fresh.getValue(HKEY_LOCAL_MACHINE, "K", "good", v), ERROR_SUCCESS);
  EXPECT_EQ(fresh.getValue(HKEY_LOCAL_MACHINE, "K", "new", v), ERROR_SUCCESS);
}

// A key line that lost its "]" still names its key, so the options below it survive; the
// damage is told once, with where the file as it was is kept, before anything replaced it.
TEST_F(SettingsStoreTest, AKeyLineWithoutItsBracketKeepsItsValuesAndTheDamageIsToldOnce) {
  const std::string damaged =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV\\AppData\r\n"
      "\"InstallRoot\"=\"/home/pat/QIV/\"\r\n"
      "\"BackupMode\"=\"A\"\r\n"
      "garbage line\r\n";
  writeBytes(sandbox.settingsFile(), damaged);
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, kApp, "InstallRoot"), "/home/pat/QIV/");
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, kApp, "BackupMode"), "A");
  const auto report = store.takeDamageReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->lines, 2u);
  EXPECT_EQ(report->copy.string(), sandbox.settingsFolder() + "/settings.txt.damaged");
  EXPECT_EQ(readBytes(report->copy.string()), damaged) << "kept before anything replaced it";
  EXPECT_FALSE(store.takeDamageReport().has_value()) << "told once";

  writeBytes(sandbox.settingsFile(), "[HKEY_LOCAL_MACHINE\\K]\r\n\"good\"=\"kept\"\r\n");
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, "K", "good"), "kept");
  EXPECT_FALSE(store.takeDamageReport().has_value()) << "a sound file is nothing to tell";
}

// Keys deeper than 512 levels are refused as damaged lines: a small file cannot make a tree of
// unbounded depth, nor a rewrite of it hundreds of megabytes.
TEST_F(SettingsStoreTest, KeysDeeperThan512LevelsAreRefused) {
  std::string deepest = "K";
  for (std::size_t i = 1; i < kMaxKeyDepth; ++i) deepest += "\\K";
  const std::string tooDeep = deepest + "\\K";
  std::string hostile = "[HKEY_LOCAL_MACHINE\\" + deepest + "]\r\n\"ok\"=\"1\"\r\n";
  std::string path = "K";
  for (int i = 1; i < 20000; ++i) path += "\\K";
  hostile += "[HKEY_LOCAL_MACHINE\\" + path + "]\r\n\"deep\"=\"1\"\r\n";
  writeBytes(sandbox.settingsFile(), hostile);
  EXPECT_EQ(text(HKEY_LOCAL_MACHINE, deepest, "ok"), "1");
  EXPECT_EQ(store.checkKey(HKEY_LOCAL_MACHINE, tooDeep), ERROR_INVALID_PARAMETER);
  const auto report = store.takeDamageReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->lines, 2u) << "the key line and its value";
  EXPECT_EQ(store.createKey(HKEY_LOCAL_MACHINE, tooDeep), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "new", SettingsValue::text("n")), ERROR_SUCCESS);
  // The deepest key allowed is one line, never the hundreds of megabytes a 20,000-level one
  // made.
  EXPECT_LT(readBytes(sandbox.settingsFile()).size(), 4096u);
}

// Keys deep and long: the file written holds a line for each key that holds something (or
// ends a path), not one for every level above it, so a rewrite is about the size of what it
// holds; a file written the old way, a line per level, reads the same.
TEST_F(SettingsStoreTest, TheFileGrowsWithWhatItHoldsNotWithTheDepthOfItsKeys) {
  std::string oldForm;
  std::size_t held = 0;  // the paths and values the file must hold
  for (int key = 0; key < 8; ++key) {
    std::string path;
    for (int level = 0; path.size() + 10 <= 600; ++level) {
      path += (path.empty() ? "" : "\\") + std::string(8, static_cast<char>('a' + key)) + std::to_string(level % 10);
      oldForm += "\r\n[HKEY_CURRENT_USER\\" + path + "]\r\n";
    }
    oldForm += "\"v\"=\"" + std::to_string(key) + "\"\r\n";
    held += path.size() + 30;
  }
  oldForm += "\r\n[HKEY_CURRENT_USER\\Empty\\Leaf]\r\n";
  writeBytes(sandbox.settingsFile(), oldForm);
  ASSERT_GT(oldForm.size(), 20 * held) << "written the old way, every level is a line";
  EXPECT_FALSE(store.takeDamageReport().has_value());

  ASSERT_EQ(store.setValue(HKEY_CURRENT_USER, "New", "v", SettingsValue::text("n")), ERROR_SUCCESS);
  const std::string written = readBytes(sandbox.settingsFile());
  EXPECT_LT(written.size(), held + 1024) << "about the size of what it holds";
  EXPECT_NE(written.find("[HKEY_CURRENT_USER\\Empty\\Leaf]\r\n"), std::string::npos) << "an empty key is kept";
  EXPECT_EQ(written.find("[HKEY_CURRENT_USER\\Empty]"), std::string::npos) << "its parent is implied";
  // What was read the old way is all there in the new file.
  std::size_t bad = 99;
  EXPECT_TRUE(SettingsTree::fromText(written, &bad) ==
              SettingsTree::fromText(oldForm + "\r\n[HKEY_CURRENT_USER\\New]\r\n\"v\"=\"n\"\r\n"));
  EXPECT_EQ(bad, 0u);

  // A path longer than the limit is refused, as a level too long is.
  std::string tooLong(kMaxKeyPathLength + 1, 'k');
  for (std::size_t i = 200; i < tooLong.size(); i += 201) tooLong[i] = '\\';
  EXPECT_EQ(store.createKey(HKEY_CURRENT_USER, tooLong), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(store.createKey(HKEY_CURRENT_USER, tooLong.substr(0, kMaxKeyPathLength)), ERROR_SUCCESS);
}

// A file larger than the limit is refused whole at the start, as a damaged line is: none of it
// is read, and it is kept by moving it aside, never copied (a sparse file of gigabytes took
// 45 s and wrote its size again at every start); no change may grow the file past the limit.
// A second refused file is kept under a name of its own beside the first.
TEST_F(SettingsStoreTest, AFileOverTheLimitIsMovedAsideUnreadAndNeverCopied) {
  const auto sparse = [&](std::uint64_t size) {
    writeBytes(sandbox.settingsFile(), "[HKEY_LOCAL_MACHINE\\K]\r\n\"small\"=\"1\"\r\n");
    EXPECT_EQ(::truncate(sandbox.settingsFile().c_str(), static_cast<off_t>(size)), 0);
    struct stat st {};
    EXPECT_EQ(::stat(sandbox.settingsFile().c_str(), &st), 0);
    return st;
  };
  constexpr std::uint64_t kHuge = 4ull << 30;
  const struct stat first = sparse(kHuge);
  SettingsValue v;
  EXPECT_EQ(store.getValue(HKEY_LOCAL_MACHINE, "K", "small", v), ERROR_FILE_NOT_FOUND);
  const auto report = store.takeDamageReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->refusedSize, kHuge);
  const std::string kept = sandbox.settingsFile() + ".damaged";
  EXPECT_EQ(report->copy.string(), kept);
  EXPECT_EQ(report->text(sandbox.settingsFile()),
            "The settings file " + sandbox.settingsFile() +
                " was refused: it holds 4294967296 bytes, more than the 262144 a settings file may hold, and none of "
                "its settings were read.  The file as it was is kept as " +
                kept + ".");
  struct stat moved {};
  ASSERT_EQ(::stat(kept.c_str(), &moved), 0);
  EXPECT_EQ(moved.st_ino, first.st_ino) << "the file itself, renamed, not a copy of it";
  EXPECT_EQ(static_cast<std::uint64_t>(moved.st_size), kHuge);
  EXPECT_FALSE(std::filesystem::exists(sandbox.settingsFile()));
  EXPECT_FALSE(store.takeDamageReport().has_value()) << "told once";

  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "new", SettingsValue::text("n")), ERROR_SUCCESS);
  EXPECT_LT(readBytes(sandbox.settingsFile()).size(), 1024u);
  const std::string before = readBytes(sandbox.settingsFile());
  EXPECT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "huge", {REG_BINARY, std::string(kMaxSettingsFileSize / 3, 'h')}),
            ERROR_NOT_ENOUGH_QUOTA);
  EXPECT_EQ(readBytes(sandbox.settingsFile()), before);
  EXPECT_NE(store.writeFailure().find(sandbox.settingsFile()), std::string::npos) << store.writeFailure();
  EXPECT_EQ(store.getValue(HKEY_LOCAL_MACHINE, "K", "huge", v), ERROR_FILE_NOT_FOUND);

  // The next refused file goes beside the first, which stays as it was.
  const struct stat second = sparse(kMaxSettingsFileSize + 1);
  const auto again = store.takeDamageReport();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->copy.string(), kept + "-2");
  struct stat secondKept {};
  ASSERT_EQ(::stat((kept + "-2").c_str(), &secondKept), 0);
  EXPECT_EQ(secondKept.st_ino, second.st_ino);
  ASSERT_EQ(::stat(kept.c_str(), &moved), 0);
  EXPECT_EQ(moved.st_ino, first.st_ino);
}

// Two damaged files in turn: each is kept under a name of its own, and neither replaces the
// other (a 362 KB copy was lost to the next 2 KB one); a file that stays damaged is kept once,
// however often it is read.
TEST_F(SettingsStoreTest, EachDamagedFileIsKeptUnderANameOfItsOwn) {
  const std::string one = "[HKEY_LOCAL_MACHINE\\K]\r\n\"a\"=\"1\"\r\nfirst garbage\r\n";
  const std::string two = "[HKEY_LOCAL_MACHINE\\K]\r\n\"b\"=\"2\"\r\nsecond garbage\r\n";
  const std::string kept = sandbox.settingsFile() + ".damaged";
  writeBytes(sandbox.settingsFile(), one);
  auto report = store.takeDamageReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->copy.string(), kept);
  // Read again by the next start, unchanged: no second copy.
  SettingsStore nextStart(sandbox.settingsFolder());
  report = nextStart.takeDamageReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->copy.string(), kept);
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "c", SettingsValue::text("3")), ERROR_SUCCESS);

  writeBytes(sandbox.settingsFile(), two);
  report = store.takeDamageReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->copy.string(), kept + "-2");
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "d", SettingsValue::text("4")), ERROR_SUCCESS);
  EXPECT_EQ(readBytes(kept), one);
  EXPECT_EQ(readBytes(kept + "-2"), two);
  EXPECT_FALSE(std::filesystem::exists(kept + "-3"));
}

// What may stand at the file's name besides a file: each is refused at once (a pipe used to
// hold the start for good), nothing is read or written through a link, and the start is told
// what stands there and how to mend it.
TEST_F(SettingsStoreTest, APipeALinkOrAFolderAtTheFilesNameIsNamedNeverWaitedOnNorReadThrough) {
  const std::string other = sandbox.temp() / "my-settings.txt";
  const std::string otherText = "[HKEY_LOCAL_MACHINE\\K]\r\n\"v\"=\"theirs\"\r\n";
  writeBytes(other, otherText);
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> plant;
    std::string named;
  };
  const std::vector<Case> cases = {
      {"pipe", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, " is a named pipe, not a file"},
      {"link to /dev/zero", [](const std::string& f) { std::filesystem::create_symlink("/dev/zero", f); },
       " is a symbolic link to /dev/zero: the settings are never read or written through a link"},
      {"link to a file", [&](const std::string& f) { std::filesystem::create_symlink(other, f); },
       " is a symbolic link to " + other + ": the settings are never read or written through a link"},
      {"folder", [](const std::string& f) { std::filesystem::create_directory(f); }, " is a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = sandbox.temp() / (std::string("case-") + std::to_string(&c - cases.data()));
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/settings.txt";
    c.plant(file);
    // In a copy of the process, so that an open that waits fails the test instead of hanging it.
    const auto answer = special::answerWithin([&] {
      SettingsStore at(folder);
      SettingsValue v;
      const long read = at.getValue(HKEY_LOCAL_MACHINE, "K", "v", v);
      const long written = at.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("mine"));
      return std::vector<std::string>{std::to_string(read), std::to_string(written), at.writeFailure(),
                                      at.startProblem()};
    });
    ASSERT_TRUE(answer.has_value()) << "the store waited on what stands there";
    ASSERT_EQ(answer->size(), 4u);
    EXPECT_EQ((*answer)[0], std::to_string(ERROR_CANTREAD));
    EXPECT_EQ((*answer)[1], std::to_string(ERROR_CANTREAD));
    EXPECT_EQ((*answer)[2].rfind(file, 0), 0u) << (*answer)[2];
    EXPECT_EQ((*answer)[3].rfind("The settings file " + file + c.named, 0), 0u) << (*answer)[3];
    EXPECT_NE((*answer)[3].find("To mend it"), std::string::npos) << (*answer)[3];
  }
  EXPECT_EQ(readBytes(other), otherText) << "nothing written through the link";
}

// As an ordinary user: a settings file nobody may read, and a settings folder in a folder of
// another user, are named with whose they are and the command that mends them. (The
// superuser reads and writes them all, so these cannot be made as root.)
TEST_F(SettingsStoreTest, SettingsTheUserMayNotReadOrWriteAreNamedWithTheirMend) {
  if (::geteuid() == 0) GTEST_SKIP() << "as root every permission check passes: these cases need an ordinary user";
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("1")), ERROR_SUCCESS);
  EXPECT_EQ(store.startProblem(), "");
  ASSERT_EQ(::chmod(sandbox.settingsFile().c_str(), 0), 0);
  SettingsStore unreadable(sandbox.settingsFolder());
  SettingsValue v;
  EXPECT_EQ(unreadable.getValue(HKEY_LOCAL_MACHINE, "K", "v", v), ERROR_CANTREAD);
  const std::string me = ::getpwuid(::geteuid())->pw_name;
  EXPECT_EQ(unreadable.startProblem(), "The settings file " + sandbox.settingsFile() +
                                           " cannot be read: Permission denied.  It is mode 0000, owned by " + me +
                                           ".  To mend it:  chmod u+rw " + sandbox.settingsFile() +
                                           "  and start again.");
  ::chmod(sandbox.settingsFile().c_str(), 0600);

  // A folder of root's where the settings folder is to be made, inside the home folder (as
  // ~/.config is after a start under sudo).
  ScopedEnv home("HOME", "/usr");
  SettingsStore foreign("/usr/share/QuorvaSoftwareSystems-test");
  EXPECT_EQ(foreign.startProblem(),
            "The settings folder /usr/share/QuorvaSoftwareSystems-test cannot be made: /usr/share cannot be written: "
            "Permission denied.  It is mode 0755, owned by root, as a start under sudo leaves it.  To "
            "mend it, give it back to yourself:  sudo chown -R " +
                me + ": /usr/share  and start again.");
}

TEST_F(SettingsStoreTest, AFailedWriteChangesNothingAndSaysWhy) {
  // A settings folder that cannot be made: a file stands where a folder must be.
  writeBytes(sandbox.temp() / "blocker", "x");
  SettingsStore blocked(sandbox.temp() / "blocker/settings");
  EXPECT_EQ(blocked.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("1")), ERROR_CANTWRITE);
  SettingsValue v;
  EXPECT_EQ(blocked.getValue(HKEY_LOCAL_MACHINE, "K", "v", v), ERROR_FILE_NOT_FOUND);
  // The words the user is told name the folder, whether the file stands at it or above it.
  EXPECT_EQ(blocked.writeFailure(), sandbox.temp() / "blocker/settings: Not a directory");
  SettingsStore fileAsFolder(sandbox.temp() / "blocker");
  EXPECT_EQ(fileAsFolder.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("1")), ERROR_CANTWRITE);
  EXPECT_EQ(fileAsFolder.writeFailure(), sandbox.temp() / "blocker: Not a directory");

  // A failed edit leaves the file as it was.
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("1")), ERROR_SUCCESS);
  const std::string before = readBytes(sandbox.settingsFile());
  EXPECT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K\\\\X", "v", SettingsValue::text("2")), ERROR_BAD_PATHNAME);
  EXPECT_EQ(readBytes(sandbox.settingsFile()), before);
  EXPECT_EQ(store.writeFailure(), "") << "an edit refused for what it asked failed no write";
}

TEST_F(SettingsStoreTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles) {
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("1")), ERROR_SUCCESS);
  struct stat first {};
  ASSERT_EQ(::stat(sandbox.settingsFile().c_str(), &first), 0);
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("2")), ERROR_SUCCESS);
  struct stat second {};
  ASSERT_EQ(::stat(sandbox.settingsFile().c_str(), &second), 0);
  EXPECT_NE(first.st_ino, second.st_ino) << "the new content goes into a new file";
  // Writing what is already stored does not touch the file.
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "K", "v", SettingsValue::text("2")), ERROR_SUCCESS);
  struct stat third {};
  ASSERT_EQ(::stat(sandbox.settingsFile().c_str(), &third), 0);
  EXPECT_EQ(second.st_ino, third.st_ino);

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.settingsFolder()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"settings.lock", "settings.txt"}));
}

TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kRounds = 60;
  ASSERT_EQ(store.setValue(HKEY_LOCAL_MACHINE, "Shared", "Counter", SettingsValue::dword(0)), ERROR_SUCCESS);
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each process uses its own store object, as two programs would.
      SettingsStore mine(sandbox.settingsFolder());
      bool ok = true;
      for (int i = 0; i < kRounds && ok; ++i) {
        // A value of its own, and a read-modify-write of a value both change.
        ok = mine.setValue(HKEY_LOCAL_MACHINE, "Shared\\P" + std::to_string(child), "V" + std::to_string(i),
                           SettingsValue::dword(i)) == ERROR_SUCCESS;
        ok = ok && mine.modify([](SettingsTree& t, bool& changed) {
          SettingsValue v;
          if (const long code = t.getValue(HKEY_LOCAL_MACHINE, "Shared", "Counter", v)) return code;
          const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(v.data[0]) |
                                                    static_cast<unsigned char>(v.data[1]) << 8);
          return t.setValue(HKEY_LOCAL_MACHINE, "Shared", "Counter", SettingsValue::dword(n + 1), changed);
        }) == ERROR_SUCCESS;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SettingsStore fresh(sandbox.settingsFolder());
  SettingsValue counter;
  ASSERT_EQ(fresh.getValue(HKEY_LOCAL_MACHINE, "Shared", "Counter", counter), ERROR_SUCCESS);
  EXPECT_EQ(counter, SettingsValue::dword(2 * kRounds));
  for (int child = 0; child < 2; ++child) {
    std::vector<NamedSettingsValue> values;
    ASSERT_EQ(fresh.values(HKEY_LOCAL_MACHINE, "Shared\\P" + std::to_string(child), values), ERROR_SUCCESS);
    EXPECT_EQ(values.size(), static_cast<std::size_t>(kRounds));
  }
}

TEST(SettingsFolderTest, ComesFromTheEnvironmentOrTheUsersConfigFolder) {
  SettingsSandbox sandbox;  // restores QIV_SETTINGS_DIR afterwards
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";

  EXPECT_EQ(SettingsStore::configuredFolder(), sandbox.settingsFolder());
  ::unsetenv("QIV_SETTINGS_DIR");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(SettingsStore::configuredFolder(), "/cfg/QuorvaSoftwareSystems");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(SettingsStore::configuredFolder(), "/home/someone/.config/QuorvaSoftwareSystems");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(SettingsStore::configuredFolder(), "/home/someone/.config/QuorvaSoftwareSystems");

  if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
