/*
 * Checks the registry-style settings class against a sandboxed store: typed reads, defaults that
 * are written back, size limits, listing, deletion and the box shown when a change cannot be
 * saved. The helpers put and stored go to the SettingsStore directly, so a test can tell what lies
 * in the store from what the class makes of it. Calls leave their outcome in LASTERROR and
 * SUCCESS, so the tests read these before the next call on the same object. The bare codes in the
 * checks are 0 for success and 2 for something not found.
 */
#include "core/kelregistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/kellog.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/app_recorder.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kRoot = "SOFTWARE\\QuorvaSoftwareSystems";

class RegistryTest : public ::testing::Test {
 protected:
  SettingsSandbox sandbox;
  KELREGISTRY reg;

  // Stores a raw value below the default root path.
  void put(const std::string& section, const std::string& entry, const sys::SettingsValue& v) {
    ASSERT_EQ(sys::SettingsStore::current().setValue(HKEY_LOCAL_MACHINE, std::string(kRoot) + "\\" + section, entry, v),
              sys::ERROR_SUCCESS);
  }
  // The raw value below the default root path; type REG_NONE with no bytes when missing.
  sys::SettingsValue stored(const std::string& section, const std::string& entry,
                            sys::RootKey root = HKEY_LOCAL_MACHINE) {
    sys::SettingsValue v;
    sys::SettingsStore::current().getValue(root, std::string(kRoot) + "\\" + section, entry, v);
    return v;
  }
  // Takes the full path below the machine root; put and stored add kRoot themselves.
  bool keyExists(const std::string& path) {
    return sys::SettingsStore::current().checkKey(HKEY_LOCAL_MACHINE, path) == sys::ERROR_SUCCESS;
  }
};

TEST_F(RegistryTest, GetStringAnswersTrimmedTextOrNothing) {
  put("S", "Word", sys::SettingsValue::text("  word  "));
  put("S", "Blanks", sys::SettingsValue::text("    "));
  put("S", "Number", sys::SettingsValue::dword(42));
  // Read from the high byte down, 0, 0, 1, 0 is 256; in little-endian order it would be 65536. The
  // length 4 keeps the zero bytes in the string.
  put("S", "BigEndian", {REG_DWORD_BIG_ENDIAN, std::string("\0\0\1\0", 4)});
  put("S", "Expand", sys::SettingsValue::text("%HOME%\\x", REG_EXPAND_SZ));
  put("S", "Binary", {REG_BINARY, "ab"});
  put("S", "Qword", {11, std::string(8, '\1')});
  put("S", "Placeholder", sys::SettingsValue::text("<Unknown>"));
  // Empty text alone does not tell a blank value from a missing one; the code does, with 0 for
  // Blanks and Qword and 2 for Missing. The second row shows that section and entry names match
  // whatever their case.
  struct Case {
    const char* section;
    const char* entry;
    const char* text;
    long code;
  } cases[] = {
      {"S", "Word", "word", 0},
      {"s", "WORD", "word", 0},
      {"S", "Blanks", "", 0},
      {"S", "Number", "42", 0},
      {"S", "BigEndian", "256", 0},
      {"S", "Expand", "%HOME%\\x", 0},  // not expanded
      {"S", "Binary", "ab", 0},         // a last byte that is no terminating zero stays
      {"S", "Qword", "", 0},
      {"S", "Missing", "", 2},
      {"Nowhere", "Word", "", 2},
      // The placeholder a read with a default leaves is no value.
      {"S", "Placeholder", "", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reg.GETSTRING(c.section, c.entry), c.text) << c.entry;
    EXPECT_EQ(reg.LASTERROR(), c.code) << c.entry;
    EXPECT_EQ(reg.SUCCESS(), c.code == 0) << c.entry;
  }
}

TEST_F(RegistryTest, GetStringExWritesTheDefaultOnlyWhereNothingIsStored) {
  put("S", "Blanks", sys::SettingsValue::text("   "));
  put("S", "Real", sys::SettingsValue::text(" value "));
  put("S", "Placeholder", sys::SettingsValue::text("<Unknown>"));
  // A value of blanks counts as nothing stored, so the default replaces it in the store as well.
  EXPECT_EQ(reg.GETSTRINGEX("S", "Blanks", "dflt"), "dflt");
  EXPECT_EQ(stored("S", "Blanks"), sys::SettingsValue::text("dflt"));
  EXPECT_EQ(reg.GETSTRINGEX("S", "Real", "dflt"), "value");
  // Trimming affects the answer; the stored text keeps its blanks.
  EXPECT_EQ(stored("S", "Real"), sys::SettingsValue::text(" value "));
  EXPECT_EQ(reg.GETSTRINGEX("S", "Placeholder", "dflt"), "dflt");
  // A default equal to the placeholder is answered and stored with code 0, yet GETSTRING treats
  // such an entry as missing.
  EXPECT_EQ(reg.GETSTRINGEX("New\\Section", "Entry", "<Unknown>"), "<Unknown>");
  EXPECT_EQ(stored("New\\Section", "Entry"), sys::SettingsValue::text("<Unknown>"));
  EXPECT_EQ(reg.LASTERROR(), 0);
}

TEST_F(RegistryTest, GetIntSeedsAMissingSectionButNotAMissingValue) {
  // The section is missing, so the default is both answered and stored, while the code still says
  // 2.
  EXPECT_EQ(reg.GETINT("Fresh", "Count", 7), 7);
  EXPECT_EQ(reg.LASTERROR(), 2);
  EXPECT_EQ(stored("Fresh", "Count"), sys::SettingsValue::dword(7));

  // Now the section exists, so a missing value gives 0 instead of the default 9 and stores
  // nothing.
  EXPECT_EQ(reg.GETINT("Fresh", "Other", 9), 0);
  EXPECT_EQ(reg.LASTERROR(), 2);
  EXPECT_EQ(stored("Fresh", "Other").data, "") << "nothing written";

  reg.WRITEINT("Fresh", "Big", 0x1'2345'6789LL);  // the low 32 bits
  EXPECT_EQ(reg.GETINT("Fresh", "Big"), 0x2345'6789);
  // The stored 32 bits carry no sign, so -1 is read back as 4294967295.
  reg.WRITEINT("Fresh", "Minus", -1);
  EXPECT_EQ(reg.GETINT("Fresh", "Minus"), 0xFFFF'FFFFLL);
  // A text value is not converted: the answer is neither 12 nor the default 5 but 0.
  put("Fresh", "Text", sys::SettingsValue::text("12"));
  EXPECT_EQ(reg.GETINT("Fresh", "Text", 5), 0);
  put("Fresh", "BE", {REG_DWORD_BIG_ENDIAN, std::string("\0\0\0\x2a", 4)});
  EXPECT_EQ(reg.GETINT("Fresh", "BE"), 42);
}

// A text longer than a setting holds is refused whole, never cut (a folder cut inside its name
// names another folder, and the next start set up an empty library there): nothing of the change
// is stored, the setting keeps what it held, and a box names it. 2,048 bytes are kept whole.
TEST_F(RegistryTest, ATextLongerThanASettingHoldsIsRefusedWithABoxNeverCut) {
  AppRecorder app;
  const std::string fits(KELREGISTRY::kMaxTextLength, 'x');
  // Six bytes of "/home/" plus the limit of 2048 make the 2054 bytes that the box text must name.
  const std::string tooLong = "/home/" + std::string(KELREGISTRY::kMaxTextLength, 'y');
  struct Case {
    const char* what;
    std::function<void(KELREGISTRY&, const std::string&)> write;
  } cases[] = {
      {"WRITESTRING", [](KELREGISTRY& r, const std::string& v) { r.WRITESTRING("A\\B\\C", "Long", v); }},
      {"writeStrings, with another value",
       [](KELREGISTRY& r, const std::string& v) {
         // Other comes before the long value, so a write made pair by pair would already have
         // changed it when Long is refused.
         r.writeStrings("A\\B\\C", {{"Other", "new"}, {"Long", v}});
       }},
      {"WRITEVALUE", [](KELREGISTRY& r, const std::string& v) { r.WRITEVALUE("A\\B\\C", "Long", Value(v)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("A\\B\\C", "Long", sys::SettingsValue::text("kept"));
    put("A\\B\\C", "Other", sys::SettingsValue::text("old"));
    app.boxes.clear();
    c.write(reg, fits);
    EXPECT_TRUE(reg.SUCCESS());
    EXPECT_EQ(reg.GETSTRING("A\\B\\C", "Long"), fits);
    EXPECT_TRUE(app.boxes.empty());

    put("A\\B\\C", "Long", sys::SettingsValue::text("kept"));
    put("A\\B\\C", "Other", sys::SettingsValue::text("old"));
    c.write(reg, tooLong);
    EXPECT_EQ(reg.LASTERROR(), sys::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.GETSTRING("A\\B\\C", "Long"), "kept");
    EXPECT_EQ(reg.GETSTRING("A\\B\\C", "Other"), "old") << "the change lands whole or not at all";
    ASSERT_EQ(app.boxes.size(), 1u);
    EXPECT_EQ(app.boxes[0].caption, "SETTINGS NOT SAVED");
    EXPECT_NE(app.boxes[0].text.find("\"Long\" could NOT be saved: its value is 2054 bytes long"), std::string::npos)
        << app.boxes[0].text;
    EXPECT_NE(app.boxes[0].text.find(std::string(kRoot) + "\\A\\B\\C"), std::string::npos) << app.boxes[0].text;
    EXPECT_NE(app.boxes[0].text.find(tooLong), std::string::npos) << "the value shown whole";
  }
  // A default too long to be stored is answered, and not written.
  app.boxes.clear();
  EXPECT_EQ(reg.GETSTRINGEX("A\\B\\C", "Missing", tooLong), tooLong);
  EXPECT_EQ(reg.LASTERROR(), sys::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(stored("A\\B\\C", "Missing").data, "");
  EXPECT_EQ(app.boxes.size(), 1u);
}

TEST_F(RegistryTest, WriteStringCreatesTheKeyWithItsClass) {
  reg.WRITESTRING("A\\B\\C", "Short", "x");
  EXPECT_TRUE(reg.SUCCESS());
  std::string keyClass;
  // Reads the class of the middle level A\B, which WRITESTRING had to create on the way to C.
  sys::SettingsStore::current().read([&](const sys::SettingsTree& t) {
    return t.keyClass(HKEY_LOCAL_MACHINE, std::string(kRoot) + "\\A\\B", keyClass);
  });
  EXPECT_EQ(keyClass, reg.KEYCLASS());
  EXPECT_FALSE(reg.KEYCLASS().empty());

  // The escapes leave two backslashes in a row, a path with an empty level name, which is refused.
  reg.WRITESTRING("Bad\\\\Path", "E", "v");
  EXPECT_EQ(reg.LASTERROR(), sys::ERROR_BAD_PATHNAME);
}

TEST_F(RegistryTest, TheRootKeyIsOneOfTheFourOrStaysAsItWas) {
  EXPECT_EQ(reg.USEKEY(), HKEY_LOCAL_MACHINE);
  // An unknown root key is ignored and the former one stays; in the constructor, where there is no
  // former one, the machine root is used.
  reg.USEKEY(0x80000005u);
  EXPECT_EQ(reg.USEKEY(), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(KELREGISTRY("X", 42).USEKEY(), HKEY_LOCAL_MACHINE);

  KELREGISTRY user("Software\\Microsoft", HKEY_CURRENT_USER);
  user.WRITESTRING("Internet Account Manager", "Default Mail Account", "00000001");
  EXPECT_EQ(user.GETSTRING("internet account manager", "default mail account"), "00000001");
  // Same path as user but still under the machine root: the two root keys hold separate trees, so
  // the value appears after USEKEY switches.
  reg.REGROOTSET("Software\\Microsoft");
  EXPECT_EQ(reg.GETSTRING("Internet Account Manager", "Default Mail Account"), "");
  reg.USEKEY(HKEY_CURRENT_USER);
  EXPECT_EQ(reg.GETSTRING("Internet Account Manager", "Default Mail Account"), "00000001");
  EXPECT_EQ(reg.COMMIT(), 0);
}

TEST_F(RegistryTest, GetValueConvertsByTheTypeAndSeedsTheDefaultsTextForm) {
  const Date day(2003, 12, 9);
  // The type of the default decides how the text is converted, here to a date. A missing value is
  // seeded as text: the date as year, month and day, a logic value as .T., a number as its digits.
  EXPECT_EQ(reg.GETVALUE("V", "When", Value(day)), Value(day));
  EXPECT_EQ(stored("V", "When"), sys::SettingsValue::text("20031209"));
  EXPECT_EQ(reg.GETVALUE("V", "Flag", Value(true)), Value(true));
  EXPECT_EQ(stored("V", "Flag"), sys::SettingsValue::text(".T."));
  EXPECT_EQ(reg.GETVALUE("V", "Count", Value(12)), Value(12));
  EXPECT_EQ(stored("V", "Count"), sys::SettingsValue::text("12"));
  EXPECT_EQ(reg.GETVALUE("V", "Plain"), Value(" "));  // the default default: one blank

  // Leading blanks are dropped and abc ends the number; the whole number types give -12, not a
  // rounded -13. Text that is no date gives an empty date, and an unknown type such as 99 gives an
  // empty value.
  put("V", "Mixed", sys::SettingsValue::text("  -12.75abc"));
  struct Case {
    int type;
    Value expected;
  } cases[] = {
      {UsualType::STRING, Value("-12.75abc")}, {UsualType::LONG, Value(-12)},     {UsualType::WORD, Value(-12)},
      {UsualType::FLOAT, Value(-12.75)},       {UsualType::REAL8, Value(-12.75)}, {UsualType::LOGIC, Value(false)},
      {UsualType::DATE, Value(Date())},        {UsualType::NIL, Value()},         {99, Value()},
  };
  for (const Case& c : cases) EXPECT_EQ(reg.GETVALUE("V", "Mixed", Value(""), c.type), c.expected) << c.type;
  put("V", "True", sys::SettingsValue::text(".t."));
  EXPECT_EQ(reg.GETVALUE("V", "True", Value(false)), Value(true));

  reg.WRITEVALUE("V", "Out", Value(day));
  EXPECT_EQ(reg.GETSTRING("V", "Out"), "20031209");
  reg.WRITEVALUE("V", "Out", Value(false));
  EXPECT_EQ(reg.GETSTRING("V", "Out"), ".F.");
}

TEST_F(RegistryTest, ListsSectionsEntriesAndValues) {
  put("S", "Text", sys::SettingsValue::text("t"));
  put("S", "Num", sys::SettingsValue::dword(5));
  put("S", "Qword", {11, std::string(8, '\0')});
  put("S", "Bin", {REG_BINARY, std::string("b\0", 2)});
  put("S\\Sub1", "x", sys::SettingsValue::text("1"));
  put("T", "x", sys::SettingsValue::text("1"));

  EXPECT_EQ(reg.GETSECTIONS(), (std::vector<std::string>{"S", "T"}));
  EXPECT_EQ(reg.GETENTRIES("S"), (std::vector<std::string>{"Text", "Num", "Qword", "Bin"}));
  const Array section = reg.GETSECTION("S");
  // Four entries are stored but three rows come back: the Qword has no row, though GETENTRIES
  // names it.
  ASSERT_EQ(section.size(), 3u);
  // A row holds name, converted value and store type: 1 for text, 4 for a number, 3 for binary.
  EXPECT_EQ(section[0], Value(Array{Value("Text"), Value("t"), Value(1)}));
  EXPECT_EQ(section[1], Value(Array{Value("Num"), Value(5), Value(4)}));
  // The closing zero byte of binary data is dropped, so "b\0" is answered as "b".
  EXPECT_EQ(section[2], Value(Array{Value("Bin"), Value("b"), Value(3)}));

  EXPECT_TRUE(reg.GETENTRIES("Missing").empty());
  EXPECT_EQ(reg.LASTERROR(), 2);
  reg.REGROOTSET("NoSuchRoot");
  EXPECT_TRUE(reg.GETSECTIONS().empty());
  EXPECT_EQ(reg.LASTERROR(), 2);
}

TEST_F(RegistryTest, DeletesEntriesAndWholeSections) {
  put("S\\A\\B", "x", sys::SettingsValue::text("1"));
  put("S\\A\\C", "x", sys::SettingsValue::text("1"));
  put("S\\D", "x", sys::SettingsValue::text("1"));
  put("S", "x", sys::SettingsValue::text("1"));
  put("Keep", "x", sys::SettingsValue::text("1"));

  reg.DELETEENTRY("S", "X");
  EXPECT_TRUE(reg.SUCCESS());
  reg.DELETEENTRY("S", "X");
  EXPECT_EQ(reg.LASTERROR(), 2);

  // Removes the section with its nested levels A\B, A\C and D in one call; the sibling Keep is
  // untouched.
  EXPECT_TRUE(reg.DELETESECTION("s"));
  EXPECT_FALSE(keyExists(std::string(kRoot) + "\\S"));
  EXPECT_TRUE(keyExists(std::string(kRoot) + "\\Keep"));
  EXPECT_FALSE(reg.DELETESECTION("S"));
  EXPECT_EQ(reg.LASTERROR(), 2);
}

// A change the store cannot write is told to the user in an error box with the store's words,
// once for each failure however many writes meet it; a change refused for what it asks (a bad
// path, a section whose sub-keys go first) failed no write and is left to its caller.
TEST_F(RegistryTest, AWriteTheStoreCannotMakeIsToldOnceInItsWords) {
  AppRecorder app;
  put("S\\A\\B", "x", sys::SettingsValue::text("1"));
  reg.WRITESTRING("Bad\\\\Path", "E", "v");
  EXPECT_TRUE(reg.DELETESECTION("S"));
  EXPECT_TRUE(app.boxes.empty());

  // The settings file a link: neither read nor written through.
  put("Kept", "x", sys::SettingsValue::text("1"));
  const std::string file = sandbox.settingsFile();
  const std::string target = sandbox.temp() / "elsewhere.txt";
  // The file is moved and a link put in its place, so valid settings still lie behind a name the
  // store must refuse.
  std::filesystem::rename(file, target);
  std::filesystem::create_symlink(target, file);
  // Five methods meet the same failure here in 34 calls, and one box is expected for them
  // together.
  for (int i = 0; i < 30; ++i) reg.WRITESTRING("Options", "V" + std::to_string(i), "1");
  reg.WRITEINT("Options", "N", 1);
  reg.writeStrings("Options", {{"A", "1"}, {"B", "2"}});
  EXPECT_EQ(reg.GETSTRINGEX("Options", "Missing", "dflt"), "dflt");
  reg.DELETEENTRY("Kept", "x");
  EXPECT_FALSE(reg.SUCCESS());
  EXPECT_EQ(reg.GETSTRING("Kept", "x"), "");
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].caption, "SETTINGS NOT SAVED");
  EXPECT_EQ(app.boxes[0].text, "Your settings could NOT be saved: " + file +
                                   " is a symbolic link: nothing is read through it, so no change was written.\r\n"
                                   "What you change now is used until the program ends, but will not be there at the "
                                   "next start.");
  EXPECT_EQ(app.boxes[0].colourKind, 7);
  EXPECT_EQ(app.boxes[0].sound, "ERROR");

  // Another failure is another box, once too: a file where the settings folder belongs.
  writeBytes(sandbox.temp() / "blocker", "x");
  {
    // With a plain file as settings folder the failure has a new text, so a box appears again; the
    // second write repeats that failure and adds none.
    ScopedEnv blocked("QIV_SETTINGS_DIR", sandbox.temp() / "blocker");
    reg.WRITESTRING("Options", "V", "1");
    reg.WRITESTRING("Options", "W", "1");
  }
  ASSERT_EQ(app.boxes.size(), 2u);
  EXPECT_NE(app.boxes[1].text.find(sandbox.temp() / "blocker: Not a directory."), std::string::npos)
      << app.boxes[1].text;
}

// Adds a setup log in the sandbox's temporary folder, so a test can check which levels DELETECHAIN
// removed and in what order. The log name is built from the sandbox of the base class, which
// exists before the members here.
class RegistryChainTest : public RegistryTest {
 protected:
  AppRecorder app;
  std::string logName = sandbox.temp() / "setup";

  // The log's lines after its title line.
  std::vector<std::string> logLines() {
    const std::string text = readBytes(logName + ".log");
    std::vector<std::string> lines;
    // Counts on a title line being there, which the tests ensure by building a KELLOG first.
    std::size_t start = text.find("\r\n") + 2;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
};

TEST_F(RegistryChainTest, RemovesTheApplicationAndEveryLevelLeftEmptyButTheFirst) {
  put("KEL\\QIV\\AppData", "InstallRoot", sys::SettingsValue::text("/x/"));
  put("KEL\\QIV\\UserData\\KEL", "Beep", sys::SettingsValue::text("1"));
  KELLOG log(logName, "SETUP LOG");
  EXPECT_TRUE(reg.DELETECHAIN("SOFTWARE", "QuorvaSoftwareSystems", "KEL", "QIV", &log));
  EXPECT_FALSE(keyExists("SOFTWARE\\QuorvaSoftwareSystems"));
  EXPECT_TRUE(keyExists("SOFTWARE"));
  // Removing runs from the deepest level up and moves the root path with it, so it ends at
  // SOFTWARE, the first level, which stays even when it is empty.
  EXPECT_EQ(reg.ROOTPATH(), "SOFTWARE");
  EXPECT_EQ(logLines(), (std::vector<std::string>{"Removing Registry entry: SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV",
                                                  "Removing Registry entry: SOFTWARE\\QuorvaSoftwareSystems\\KEL",
                                                  "Removing Registry entry: SOFTWARE\\QuorvaSoftwareSystems"}));
}

TEST_F(RegistryChainTest, StopsAtTheFirstLevelThatHoldsAnotherApplication) {
  put("KEL\\QIV\\AppData", "InstallRoot", sys::SettingsValue::text("/x/"));
  put("KEL\\OTHER\\AppData", "InstallRoot", sys::SettingsValue::text("/y/"));
  KELLOG log(logName, "SETUP LOG");
  EXPECT_TRUE(reg.DELETECHAIN("SOFTWARE", "QuorvaSoftwareSystems", "KEL", "QIV", &log));
  EXPECT_FALSE(keyExists("SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV"));
  EXPECT_TRUE(keyExists("SOFTWARE\\QuorvaSoftwareSystems\\KEL\\OTHER\\AppData"));
  // KEL still holds OTHER, so the climb stops there; the answer is true because QIV itself was
  // removed.
  EXPECT_EQ(reg.ROOTPATH(), "SOFTWARE\\QuorvaSoftwareSystems\\KEL");
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{"Removing Registry entry: SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV"}));

  // Nothing left to remove: a failure, and no log needed.
  EXPECT_FALSE(reg.DELETECHAIN("SOFTWARE", "QuorvaSoftwareSystems", "KEL", "QIV", nullptr));
  EXPECT_EQ(reg.LASTERROR(), 2);
  EXPECT_TRUE(keyExists("SOFTWARE\\QuorvaSoftwareSystems\\KEL\\OTHER"));
}

}  // namespace
