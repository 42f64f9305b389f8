/*
 * Checks how APPUSER turns a registry section into typed fields and when it writes defaults back.
 * Most tests store texts through KELREGISTRY, construct an APPUSER on the same section, then
 * compare its fields or the stored entries. The last two tests look at the cursor file search and
 * at how the client and date masters reach their application.
 */
#include "data/appuser.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/kelregistry.h"
#include "data/clientmaster.h"
#include "data/datemaster.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"

namespace {

using data::APPUSER;

const std::string kSection = "KEL\\QIV\\UserData\\KEL";

class AppUserTest : public ::testing::Test {
 protected:
  // Reads through a KELREGISTRY of its own, so a test sees what was stored, not what an APPUSER
  // holds in its fields.
  std::vector<std::string> storedNames() { return KELREGISTRY().GETENTRIES(kSection); }
  std::string stored(const std::string& name) { return KELREGISTRY().GETSTRING(kSection, name); }

  // gtest builds a new fixture object for each test, so this is made anew too; the first log-on
  // test needs kSection to start without entries.
  SettingsSandbox sandbox;
};

TEST_F(AppUserTest, FirstLogOnWritesEveryDefaultAndASecondWritesNothing) {
  APPUSER first(kSection, "QIV");
  const std::vector<std::string> expected{
      "Beep",        "StatusBarOpen", "StatusBarTimeOut", "DisplayTime",   "DisplayKeyboard", "DisplayMemory",
      "ShellSize",   "ShellBitmap",   "Flat97Toolbar",    "ActionPointer", "ZoomFontSize",    "OutputExt",
      "EnableMsg24", "EnableSound",   "NotesBrushType",   "BrowserStyle",  "ColorMode"};
  std::vector<std::string> names = storedNames();
  // Both lists are sorted because only the set of names matters, not the order in which the
  // registry returns them.
  std::sort(names.begin(), names.end());
  std::vector<std::string> sortedExpected = expected;
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(names, sortedExpected);
  EXPECT_EQ(stored("ShellBitmap"), APPUSER::programFolder() + "media/QIV.BMP2!");
  EXPECT_EQ(stored("OutputExt"), ".txt");
  EXPECT_EQ(stored("NotesBrushType"), "C");
  EXPECT_TRUE(first.BEEP && first.STATUSBAROPEN && first.DISPLAYTIME && first.DISPLAYKEYBOARD && first.DISPLAYMEMORY &&
              first.FLAT97TOOLBAR);
  EXPECT_EQ(first.STATUSBARTIMEOUT, 10);
  EXPECT_EQ(first.SHELLSIZE, "Z_0_0_0_0");

  KELREGISTRY().WRITESTRING(kSection, "StatusBarOpen", "0");
  KELREGISTRY().WRITESTRING(kSection, "ZoomFontSize", "14");
  // Beep is present by now, so the constructor must keep the changed entries: StatusBarOpen stays
  // "0" and reads as false, although its default is true.
  APPUSER second(kSection, "QIV");
  EXPECT_FALSE(second.STATUSBAROPEN);
  EXPECT_EQ(stored("ZoomFontSize"), "14");
}

TEST_F(AppUserTest, MissingBeepBringsBackEveryDefault) {
  { APPUSER first(kSection, "QIV"); }
  KELREGISTRY().WRITESTRING(kSection, "DisplayTime", "0");
  KELREGISTRY().WRITESTRING(kSection, "ColorMode", "2");
  // Beep stands for the whole set: with it gone, the next construction overwrites even the entries
  // that still exist, here "0" and "2".
  KELREGISTRY().DELETEENTRY(kSection, "Beep");
  APPUSER again(kSection, "QIV");
  EXPECT_TRUE(again.DISPLAYTIME);
  EXPECT_EQ(stored("ColorMode"), "0");
  EXPECT_EQ(stored("Beep"), "1");
}

TEST_F(AppUserTest, StoredTextsBecomeFieldValues) {
  // Leading digits count and the rest is dropped, so "15 s" gives 15. Text without digits gives 0,
  // not the default 10. A value too large for 16 bits stops at 65535; plain truncation would turn
  // 99999 into 34463.
  struct Case {
    std::string timeout;
    uint16_t expected;
  } cases[] = {{"30", 30}, {"abc", 0}, {"", 0}, {"15 s", 15}, {"99999", 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    // Beep has to be among the entries, or the constructor would replace the timeout under test
    // with its default.
    KELREGISTRY().writeStrings(kSection, {{"Beep", ".T."}, {"StatusBarTimeOut", c.timeout}, {"DisplayMemory", "yes"}});
    APPUSER user(kSection, "QIV");
    EXPECT_EQ(user.STATUSBARTIMEOUT, c.expected);
    EXPECT_TRUE(user.BEEP);            // ".T." counts as true
    EXPECT_FALSE(user.DISPLAYMEMORY);  // only "1" and ".T." do
  }
}

TEST_F(AppUserTest, BusyPointerIsTheFirstHourglassFileFound) {
  const TempFolder& cursors = sandbox.temp();
  EXPECT_EQ(APPUSER::CURSORFILEINIT(cursors.path()), "");
  writeBytes(cursors / "HOURGLA3.ANI", "RIFF");
  EXPECT_EQ(APPUSER::CURSORFILEINIT(cursors.path()), cursors / "HOURGLA3.ANI");
  // Both files exist from here on, so the result shows that Hourglas.ani is preferred, even though
  // HOURGLA3.ANI was there first.
  writeBytes(cursors / "Hourglas.ani", "RIFF");
  EXPECT_EQ(APPUSER::CURSORFILEINIT(cursors.path()), cursors / "Hourglas.ani");
}

TEST(MastersTest, MastersReachTheApplicationAndTheClientKeepsItsNames) {
  // Declared before both masters, so it is destroyed after them and is already there when the date
  // master looks for a running application.
  DataAppDouble app;
  app.kelSystem = true;
  data::CLIENTMASTER client(&app);
  client.SETUP("QIV User", "QIV Dept");
  EXPECT_EQ(client.COMPANY, "QIV User");
  EXPECT_EQ(client.DEPARTMENT, "QIV Dept");
  EXPECT_TRUE(client.KELSYSTEM());
  data::DATEMASTER dates;  // no application given: the running one
  EXPECT_EQ(dates.APP, &app);
  EXPECT_TRUE(dates.KELSYSTEM());
}

}  // namespace
