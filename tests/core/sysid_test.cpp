/*
 * Checks an identity object that holds a program's names and reads and writes its settings in
 * sections below them. Application values go to a fixed section, user values to one chosen by
 * USERSECTIONSETUP. A read through the identity writes "<Unknown>" where it finds nothing, so
 * direct reads, seeding and REGISTRYINIT must treat that marker as no value. The tests also look
 * at the raw store, to see what a call really left there.
 */
#include "core/sysid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kelregistry.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/app_recorder.h"

namespace {

constexpr const char* kAppData = "SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV\\AppData";

class IdentityTest : public ::testing::Test {
 protected:
  // Members are built in the order written, so the sandbox is in place before the identity settles
  // its developer flag.
  SettingsSandbox sandbox;
  SYSID id{"KEL", "QIV", "Scrivlane", "a superior Notes Manager, Outliner, and Report Generator", "4.44"};

  // The raw text stored at the full key path, or nothing when the value is missing.
  std::optional<std::string> raw(const std::string& path, const std::string& name) {
    sys::SettingsValue v;
    if (sys::SettingsStore::current().getValue(HKEY_LOCAL_MACHINE, path, name, v) != 0) return std::nullopt;
    // Stored text carries a closing zero byte, which is cut off before comparing.
    return v.data.substr(0, v.data.size() - 1);
  }
  void store(const std::string& path, const std::string& name, const std::string& text) {
    // A failing ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(sys::SettingsStore::current().setValue(HKEY_LOCAL_MACHINE, path, name, sys::SettingsValue::text(text)),
              0);
  }
};

TEST_F(IdentityTest, HoldsItsTextsAndBuildsItsCaptions) {
  EXPECT_EQ(id.ID(), "KEL");
  EXPECT_EQ(id.NAME(), "QIV");
  EXPECT_EQ(id.TITLE(), "Scrivlane");
  EXPECT_EQ(id.VERSION(), "4.44");
  EXPECT_EQ(id.NAMETITLE(true), "QIV Scrivlane");
  EXPECT_EQ(id.NAMETITLE(false), "QIV Scrivlane");
  EXPECT_EQ(id.NAMETITLEDESC(true), "QIV Scrivlane - a superior Notes Manager, Outliner, and Report Generator");
  EXPECT_EQ(id.USERSECTION(), "");
  EXPECT_FALSE(id.KEL.COMPANY.empty());
}

TEST_F(IdentityTest, TheMakersAddressLineJoinsCityStateAndZipFromTheRecord) {
  KEL maker;
  maker.CITY = "Lake Orr";
  maker.STATE = "MN";
  maker.ZIP = "55401";
  EXPECT_EQ(maker.CITYSTATEZIP(), "Lake Orr, MN.  55401");
}

TEST_F(IdentityTest, AReadAnswersAndLeavesTheUnknownMarkerForWhatIsNotStored) {
  store(kAppData, "BackupPath", "  /backup/  ");
  store(kAppData, "BackupMode", "   ");
  const std::vector<std::string> got = id.REGISTRYAPPGET({"BackupPath", "BackupMode", "InstallRoot"});
  // Blanks around a stored value are trimmed for the answer but stay in the store, while a value
  // of blanks only counts as missing and is overwritten with the marker.
  EXPECT_EQ(got, (std::vector<std::string>{"/backup/", "<Unknown>", "<Unknown>"}));
  EXPECT_EQ(raw(kAppData, "BackupPath"), "  /backup/  ");
  EXPECT_EQ(raw(kAppData, "BackupMode"), "<Unknown>");
  EXPECT_EQ(raw(kAppData, "InstallRoot"), "<Unknown>");

  // A section that does not exist yet is created with the marker in every value read.
  id.USERSECTIONSETUP("KEL");
  EXPECT_EQ(id.USERSECTION(), "UserData\\KEL");
  EXPECT_EQ(id.REGISTRYUSERGET({"Beep", "ShellSize"}), (std::vector<std::string>{"<Unknown>", "<Unknown>"}));
  EXPECT_EQ(raw("SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV\\UserData\\KEL", "ShellSize"), "<Unknown>");

  // No names: no access at all, not even a folder for the store.
  SettingsSandbox other;
  EXPECT_TRUE(id.REGISTRYGET({}, "AppData").empty());
  EXPECT_FALSE(std::filesystem::exists(other.settingsFolder()));
}

TEST_F(IdentityTest, TheUnknownMarkerNeverReadsAsARealValue) {
  // A first read through the identity leaves the marker behind ...
  id.REGISTRYAPPGET({"InstallRoot", "InstallNode"});
  // ... which a direct read must not take for an installation root or a station number.
  KELREGISTRY registry;
  EXPECT_EQ(registry.GETSTRING("KEL\\QIV\\AppData", "InstallRoot"), "");
  EXPECT_EQ(registry.GETSTRING("KEL\\QIV\\AppData", "InstallNode"), "");
  // True means the value still needs a default; the answer turns false below once a real value is
  // stored.
  EXPECT_TRUE(id.REGISTRYINIT("InstallRoot", "AppData"));
  // Seeding defaults is not stopped by it either.
  id.REGISTRYAPPSETINIT({{"InstallRoot", "/data/"}});
  EXPECT_EQ(registry.GETSTRING("KEL\\QIV\\AppData", "InstallRoot"), "/data/");
  EXPECT_FALSE(id.REGISTRYINIT("InstallRoot", "AppData"));
}

TEST_F(IdentityTest, SeedingLooksOnlyAtTheFirstPair) {
  struct Case {
    const char* name;
    // An existing first value stops the whole list, even if the second is missing; a missing or
    // blank first value lets both pairs be written, so "old" becomes "d2".
    std::optional<std::string> first;  // stored before seeding, if anything
    std::optional<std::string> second;
    std::optional<std::string> firstAfter;
    std::optional<std::string> secondAfter;
  } cases[] = {
      {"first exists, second missing: nothing", "1", std::nullopt, "1", std::nullopt},
      {"first missing: both, replacing the second", std::nullopt, "old", "d1", "d2"},
      {"first blank: both", "  ", std::nullopt, "d1", "d2"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A section per case keeps one case's values from deciding the next.
    const std::string section = "UserData\\U" + std::to_string(n++);
    const std::string path = "SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV\\" + section;
    if (c.first) store(path, "First", *c.first);
    if (c.second) store(path, "Second", *c.second);
    id.REGISTRYUSERSETINIT({{"First", "d1"}, {"Second", "d2"}}, section);
    EXPECT_EQ(raw(path, "First"), c.firstAfter) << c.name;
    EXPECT_EQ(raw(path, "Second"), c.secondAfter) << c.name;
  }
  id.REGISTRYAPPSETINIT({});  // an empty list writes nothing
  EXPECT_EQ(raw(kAppData, "First"), std::nullopt);
  // An empty name also answers true.
  EXPECT_TRUE(id.REGISTRYINIT("", "AppData"));
}

TEST_F(IdentityTest, WritesPairsIntoTheSectionsAndUsersSectionBeforeLogOnIsTheNameLevel) {
  id.REGISTRYAPPSET({{"LastUser", "KEL"}, {"InstallNode", "01"}});
  EXPECT_EQ(raw(kAppData, "LastUser"), "KEL");
  EXPECT_EQ(raw(kAppData, "InstallNode"), "01");
  id.REGISTRYUSERSET({{"Beep", "1"}});
  // No user section is set yet, so the value lands directly under the program's name and not in
  // UserData.
  EXPECT_EQ(raw("SOFTWARE\\QuorvaSoftwareSystems\\KEL\\QIV", "Beep"), "1");
  EXPECT_EQ(id.REGISTRYUSERGET({"Beep"}), std::vector<std::string>{"1"});
  id.USERSECTIONSETUP("ABC");
  id.REGISTRYUSERSET({{"Beep", "0"}, {"ZoomFontSize", "10"}});
  // Answers come in the order asked, and names match without regard to case.
  EXPECT_EQ(id.REGISTRYUSERGET({"ZOOMFONTSIZE", "beep"}), (std::vector<std::string>{"10", "0"}));
}

TEST_F(IdentityTest, TheDeveloperFlagIsDecidedOnceWhenTheIdentityIsMade) {
  EXPECT_FALSE(id.KELSYSTEM);
  // The file is empty: its existence is enough, but only for an identity made afterwards.
  writeBytes(sandbox.settingsFolder() + "/developer", "");
  EXPECT_FALSE(id.KELSYSTEM) << "fixed for the whole run";
  EXPECT_TRUE(SYSID("KEL", "QIV", "T", "D", "1").KELSYSTEM);
}

TEST_F(IdentityTest, AsksTheInstallerWhetherStartUpMayGoOn) {
  AppRecorder app;
  EXPECT_TRUE(id.ISSETUPIIF(app, "QIV")) << "no installer set: nothing to stop start-up";
  std::string askedFor;
  core::AppInterface* askedApp = nullptr;
  // The installer is set for the class, not for one object, and this one holds references to
  // locals, so it must be removed before the test returns.
  SYSID::setInstaller([&](core::AppInterface& a, const std::string& name) {
    askedApp = &a;
    askedFor = name;
    return false;
  });
  EXPECT_FALSE(id.ISSETUPIIF(app, "QIV"));
  EXPECT_EQ(askedFor, "QIV");
  EXPECT_EQ(askedApp, &app);
  SYSID::setInstaller(nullptr);
}

}  // namespace
