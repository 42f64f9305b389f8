/*
 * Checks settings files of sections and keys, comparing the answers with the exact bytes on disk.
 * Reading is not passive: a missing file is made by the constructor, and a missing key is written
 * with the default the caller gave. Typed reads and writes go through text forms for numbers,
 * dates and logic values. Section and key names match in any case.
 */
#include "core/inifile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/runtime/runtime_settings.h"
#include "platform/system/file_system.h"
#include "tests/support/settings_sandbox.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  // Must stay above the file member, whose initializer asks the sandbox for its folder.
  SettingsSandbox sandbox;
  std::string file = sandbox.temp() / "QIV.IIF";
};

TEST_F(IniFileTest, MakesTheFileItNamesWhenItIsMissing) {
  // A relative name is taken in the working folder (the temporary folder's own name holds a
  // dot, which would count).
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working folder belongs to the whole process, so the old one is put back once the relative
  // names are done.
  std::filesystem::current_path(sandbox.temp().path());
  INIFILE setup("SETUP");
  EXPECT_EQ(setup.NAME(), "SETUP.INI");
  // EXISTS tells what the constructor found: false here although the file is there afterwards,
  // true for the next object.
  EXPECT_FALSE(setup.EXISTS);
  EXPECT_EQ(readBytes(sandbox.temp() / "SETUP.INI"), "");
  EXPECT_TRUE(std::filesystem::exists(sandbox.temp() / "SETUP.INI"));
  EXPECT_TRUE(INIFILE("SETUP").EXISTS);
  EXPECT_TRUE(INIFILE("setup.ini").EXISTS) << "found whatever its case";
  EXPECT_TRUE(INIFILE("setup").SETSTRING("S", "K", "v"));
  EXPECT_EQ(readBytes(sandbox.temp() / "SETUP.INI"), "[S]\r\nK=v\r\n");
  std::filesystem::current_path(previous);

  // A dot anywhere, also in a folder name, means the name is taken as it is.
  const std::string dotted = sandbox.temp() / "v1.2/config";
  std::filesystem::create_directories(sandbox.temp() / "v1.2");
  // The dot in "v1.2" is enough to keep ".INI" from being added to "config".
  EXPECT_EQ(INIFILE(dotted).NAME(), dotted);
  EXPECT_TRUE(std::filesystem::exists(dotted));

  // Permissions do not bind the superuser: a file without write permission tells whether they
  // bind this process.
  const std::string probe = sandbox.temp() / "probe";
  writeBytes(probe, "");
  std::filesystem::permissions(probe, std::filesystem::perms::owner_read);
  if (sys::writeAccess(probe) != 0) {
    // The file is created read-only, so the write must report failure.
    INIFILE locked(sandbox.temp() / "LOCKED", INIFILE::ATTR_READONLY);
    EXPECT_FALSE(locked.SETSTRING("S", "K", "v"));
  }
}

TEST_F(IniFileTest, ReadsValuesOfAnyLengthAndNeverRewritesOneThatExists) {
  const std::string longValue(200, 'x');
  const std::string content = "[Install]\r\nLong=" + longValue + "\r\nPadded =   some text   \r\n";
  writeBytes(file, content);
  INIFILE ini(file);
  EXPECT_EQ(ini.GETSTRING("install", "LONG"), longValue);
  // Blanks around a stored value are trimmed, and the default is ignored because the key exists.
  EXPECT_EQ(ini.GETSTRING("Install", "Padded", "dflt"), "some text");
  EXPECT_EQ(readBytes(file), content) << "a read leaves existing values as they were";
}

TEST_F(IniFileTest, AMissingKeyIsAddedWithTheDefaultAndAnEmptyOneAnswersIt) {
  writeBytes(file, "[Install]\r\nEmpty=\r\n");
  INIFILE ini(file);
  EXPECT_EQ(ini.GETSTRING("Install", "Mode", "A"), "A");
  // The default is trimmed both in the answer and in the file. One made of blanks alone is kept
  // whole, as the next line shows.
  EXPECT_EQ(ini.GETSTRING("Install", "Padded", "  x  "), "x");
  EXPECT_EQ(ini.GETSTRING("Install", "Blank", "   "), "   ");
  // A key that is present but empty answers the default, yet its line in the file stays "Empty=".
  EXPECT_EQ(ini.GETSTRING("Install", "Empty", "d"), "d");
  EXPECT_EQ(ini.GETSTRING("Other", "Key"), "");
  EXPECT_EQ(readBytes(file), "[Install]\r\nEmpty=\r\nMode=A\r\nPadded=x\r\nBlank=   \r\n\r\n[Other]\r\nKey=\r\n");
}

// The type of the default decides how stored text is read. These first reads find no key, so each
// also writes its default.
TEST_F(IniFileTest, TypedReadsAndWritesUseTheirPictures) {
  runtime::resetDefaults();     // date format "mm/dd/yy"
  runtime::setDateEpoch(1950);  // two-digit years 50 to 49: 1999 and 2003 both read back
  INIFILE ini(file);
  // Zero is stored as empty text, and an empty number reads back as 0.
  EXPECT_EQ(ini.GET("S", "Zero", Value(0)), Value(0));
  EXPECT_EQ(ini.GET("S", "Count", Value(12)), Value(12));
  EXPECT_EQ(ini.GET("S", "When", Value(Date(1999, 12, 9))), Value(Date(1999, 12, 9)));
  EXPECT_EQ(ini.GET("S", "Flag", Value(true)), Value(true));
  EXPECT_EQ(ini.GET("S", "Text", Value("  abc  ")), Value("abc"));
  EXPECT_EQ(readBytes(file), "[S]\r\nZero=\r\nCount=12\r\nWhen=12/09/99\r\nFlag=T\r\nText=abc\r\n");

  ini.SET("T", "Zero", Value(0));
  ini.SET("T", "Minus", Value(-5));
  ini.SET("T", "Flag", Value(false));
  ini.SET("T", "When", Value(Date(2003, 1, 2)));
  ini.SET("T", "Text", Value("  padded "));
  const std::string written = readBytes(file);
  // The file already holds section S from the reads above, so the comparison starts at "[T]".
  EXPECT_EQ(written.substr(written.find("[T]")),
            "[T]\r\nZero=\r\nMinus=-5\r\nFlag=F\r\nWhen=01/02/03\r\nText=padded\r\n");
  EXPECT_EQ(ini.GET("T", "Minus", Value(0)), Value(-5));
  // The empty date serves to ask for a date; "03" becomes 2003 through the epoch set above.
  EXPECT_EQ(ini.GET("T", "When", Value(Date())), Value(Date(2003, 1, 2)));
  runtime::resetDefaults();
}

// The whole word must match, so "yes!" is false, and so is "1". The default is true, which means a
// false answer can come only from the stored text.
TEST_F(IniFileTest, LogicReadsTheUsualWordsForTrueInAnyCase) {
  struct Case {
    const char* stored;
    bool expected;
  } cases[] = {{"T", true},  {"true", true}, {".t.", true}, {"Yes", true}, {"y", true},
               {"N", false}, {"no", false},  {"F", false},  {"1", false},  {"yes!", false}};
  std::string content = "[L]\r\n";
  int n = 0;
  for (const Case& c : cases) content += "K" + std::to_string(n++) + "=" + c.stored + "\r\n";
  writeBytes(file, content);
  INIFILE ini(file);
  // Counting restarts so that each case meets the key written for it, K0 to K9.
  n = 0;
  for (const Case& c : cases)
    EXPECT_EQ(ini.GET("L", "K" + std::to_string(n++), Value(true)), Value(c.expected)) << c.stored;
}

TEST_F(IniFileTest, ListsASectionAsFarAsItsNamesFitTheBuffer) {
  writeBytes(file, "[dirs]\r\nData=data\\\r\nSystem=system\\\r\nError=error\\\r\n");
  const std::string before = readBytes(file);
  INIFILE ini(file);
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ini.GETSECTIONASARRAY("DIRS"), (Pairs{{"Data", "data\\"}, {"System", "system\\"}, {"Error", "error\\"}}));
  // "Data\0System\0" and the closing zero take 13 bytes: "Error" no longer fits, and no
  // cut-off name turns into a new key.
  EXPECT_EQ(ini.GETSECTIONASARRAY("dirs", 13), (Pairs{{"Data", "data\\"}, {"System", "system\\"}}));
  // One byte less leaves no room for the closing zero after "System", so that name is dropped
  // whole.
  EXPECT_EQ(ini.GETSECTIONASARRAY("dirs", 12), (Pairs{{"Data", "data\\"}}));
  EXPECT_TRUE(ini.GETSECTIONASARRAY("missing").empty());
  // Listing writes nothing, not even for a missing section, unlike reading a single key.
  EXPECT_EQ(readBytes(file), before);
}

// The object reports an empty name and EXISTS as false, while its reads and writes go to win.ini.
// A second object finds the value the first one stored.
TEST_F(IniFileTest, AnEmptyNameIsTheSystemProfileInTheSettingsFolder) {
  INIFILE profile("");
  EXPECT_EQ(profile.NAME(), "");
  EXPECT_FALSE(profile.EXISTS);
  EXPECT_TRUE(profile.SETSTRING("Windows", "Device", "printer"));
  EXPECT_EQ(readBytes(sandbox.settingsFolder() + "/win.ini"), "[Windows]\r\nDevice=printer\r\n");
  EXPECT_EQ(INIFILE("").GETSTRING("windows", "device"), "printer");
}

TEST_F(IniFileTest, StripZeroRemovesEveryZeroByte) {
  // The length is passed explicitly, as a plain literal would end at its first zero byte.
  EXPECT_EQ(INIFILE::STRIPZERO(std::string("\0a\0\0b\0", 6)), "ab");
  EXPECT_EQ(INIFILE::STRIPZERO(""), "");
  writeBytes(file, std::string("[S]\r\nK=a\0b\r\n", 12));
  // GET removes the zero byte inside the stored value, so "a", zero, "b" arrives as "ab".
  EXPECT_EQ(INIFILE(file).GET("S", "K"), Value("ab"));
}

}  // namespace
