// The installer and the uninstaller on a delivery, a root, a settings store and a desktop menu of
// the test's own: the set-up dialog, what an installation lays out and records, every way it
// fails, the checks of later starts, and the removal with its finishing script.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "core/kelregistry.h"
#include "data/appuser.h"
#include "platform/system/child_process.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/process_arguments.h"
#include "tests/support/environment.h"
#include "tests/support/test_app.h"
#include "tools/dlgsetupuser.h"
#include "tools/install.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kInstallAppData = "KEL\\QIV\\AppData";
constexpr const char* kInstallCompany = "QUORVA SOFTWARE SYSTEMS";

// Three folders to make (and one whose flag says not to), three files to copy, one more file
// for the finishing script; [backup] leaves out Device, which must not be written back.
const char* const kInstallIif =
    "; test delivery\r\n"
    "[sysinfo]\r\nnumber_dirs=4\r\nnumber_install=3\r\nnumber_uninstall=1\r\n"
    "[dirs]\r\ndir01=data\\,1\r\ndir02=system/,1\r\ndir03=kept\\,0\r\ndir04=media\\,1\r\n"
    "[install]\r\nfile01=data\\Notes.dbf\r\nfile02=media\\DING.wav\r\nfile03=system\\SysLocks.dbf\r\n"
    "[uninstall]\r\nfile01=extra file.txt\r\n"
    "[Backup]\r\nmode=A\r\nType=BH\r\nPath=\r\n";

std::vector<std::string> installLinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class Installer : public testing::Test {
 protected:
  void SetUp() override {
    sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
    fs::create_directories(delivery_);
    writeBytes(delivery_ + "QIV.IIF", kInstallIif);
    writeBytes(delivery_ + "Notes.dbf", "seed notes");
    writeBytes(delivery_ + "DING.wav", "ding");
    writeBytes(delivery_ + "SysLocks.dbf", "locks");
    data::APPUSER::setDeliveryFolder(delivery_);
  }

  std::string stored(const std::string& name) { return KELREGISTRY().GETSTRING(kInstallAppData, name); }
  std::string settings() { return readBytes(install_.settingsFolder() + "/settings.txt"); }
  // The setup log without its title line.
  std::vector<std::string> logLines() {
    std::vector<std::string> lines = installLinesOf(readBytes(root_ + "QIVSetup.log"));
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  bool start(std::vector<std::string> answers) {
    ModalDriver driver(std::move(answers));
    INSTALL installer(*app_, "QIV");
    const bool ok = installer.ISINSTALLED();
    seen_ = driver.seen;
    return ok;
  }
  bool installed() { return start({"&INSTALL", "&OK"}); }

  StartedApp<> run_;
  Installation& install_ = run_.install;
  std::unique_ptr<TestApp>& app_ = run_.app;
  // A root with a blank and a quote, as a user's folder may have.
  std::string home_ = install_.temp().path() + "Pat's share/";
  TestDataHome dataHome_{home_};
  std::string root_ = home_ + "QuorvaSoftwareSystems/QIV/";
  std::string delivery_ = install_.temp().path() + "delivery of qiv/";
  std::vector<SeenBox> seen_;
};

TEST_F(Installer, FirstStartInstallsFromTheDeliveryAndLaterStartsOnlyCheck) {
  ASSERT_TRUE(installed());
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].caption, "QUORVA SOFTWARE SYSTEMS - Setup for QIV Scrivlane");
  EXPECT_EQ(seen_[1].caption, kInstallCompany);
  EXPECT_EQ(seen_[1].text, "QIV Scrivlane has been INSTALLED on your Computer.");

  EXPECT_EQ(readBytes(root_ + "data/Notes.dbf"), "seed notes");
  EXPECT_EQ(readBytes(root_ + "media/DING.wav"), "ding");
  EXPECT_EQ(readBytes(root_ + "system/SysLocks.dbf"), "locks");
  EXPECT_FALSE(fs::exists(root_ + "kept")) << "a folder whose flag is not 1 is not made";
  EXPECT_EQ(readBytes(delivery_ + "QIV.IIF"), kInstallIif) << "the delivery is only read";
  EXPECT_TRUE(fs::exists(delivery_ + "Notes.dbf")) << "files are copied, not moved out of the delivery";

  const std::pair<const char*, std::string> values[] = {
      {"InstallRoot", root_},      {"InstallSound", "1"},          {"InstallProgram", delivery_},
      {"InstallNode", "01"},       {"InstallVersion", "4.44"},     {"InstallMedia", root_ + "media/"},
      {"BackupMode", "A"},         {"BackupDevice", ""},           {"BackupType", "BH"},
      {"BackupPath", ""},          {"LastUser", "KEL"}};
  for (const auto& [name, value] : values) EXPECT_EQ(stored(name), value) << name;

  const sys::DesktopLauncher launcher = INSTALL(*app_, "QIV").launcher();
  EXPECT_EQ(launcher.entryPath(), home_ + "applications/QuorvaSoftwareSystems-QIV.desktop");
  const std::string entry = readBytes(launcher.entryPath());
  EXPECT_NE(entry.find("\nName=QIV Scrivlane\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nName=QIV Scrivlane (remove only)\nExec="), std::string::npos) << entry;
  EXPECT_NE(entry.find(" \"UNINSTALL\"\n"), std::string::npos) << entry;
  EXPECT_TRUE(fs::exists(launcher.iconPath()));
  const std::string validator = sys::findProgram("desktop-file-validate");
  ASSERT_FALSE(validator.empty()) << "desktop-file-utils is not installed (scripts/setup.sh installs it)";
  const std::string report = install_.temp().path() + "validate.txt";
  EXPECT_TRUE(sys::runProgram(validator, {launcher.entryPath()}, std::chrono::seconds(30), report).succeeded())
      << readBytes(report);

  EXPECT_EQ(logLines(), (std::vector<std::string>{"Menu entry: " + launcher.entryPath(), "Registry entries: OK",
                                                  "Creating Folder: " + root_ + "data/",
                                                  "Creating Folder: " + root_ + "system/",
                                                  "Creating Folder: " + root_ + "media/"}));

  // A second start finds the installation complete and writes nothing at all.
  const std::string settingsBefore = settings();
  const std::string logBefore = readBytes(root_ + "QIVSetup.log");
  EXPECT_TRUE(start({}));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(settings(), settingsBefore);
  EXPECT_EQ(readBytes(root_ + "QIVSetup.log"), logBefore);
}

TEST_F(Installer, FileStandingInTheRootIsNeverReplaced) {
  fs::create_directories(root_ + "data");
  writeBytes(root_ + "data/NOTES.DBF", "the user's notes");
  ASSERT_TRUE(installed());
  EXPECT_EQ(readBytes(root_ + "data/NOTES.DBF"), "the user's notes");
  EXPECT_FALSE(fs::exists(root_ + "data/Notes.dbf"));
  EXPECT_EQ(readBytes(root_ + "system/SysLocks.dbf"), "locks");
}

// Each way an installation fails: the box, the log line, and whether the root was recorded.
TEST_F(Installer, FailedInstallationSaysWhyAndStartUpEnds) {
  struct Case {
    const char* name;
    std::function<void(const std::string& delivery, const std::string& root)> arrange;
    std::vector<std::string> answers;
    std::string box;
    std::string logLine;  // "" : none expected beyond the box's text
    bool recorded;
  };
  const std::string nt = "QIV SCRIVLANE";
  const Case cases[] = {
      {"quit", [](auto&, auto&) {}, {"&QUIT", "&OK"}, nt + " Installation abandoned by User.", "", false},
      {"no install-information file", [](auto& d, auto&) { fs::remove(d + "QIV.IIF"); }, {"&OK"},
       "INVALID Installation IIF File.  You must download DemoQIV.ZIP again from Quorva Software Systems at "
       "http://www.quorva.example/",
       "", false},
      {"missing file", [](auto& d, auto&) { fs::remove(d + "DING.wav"); }, {"&INSTALL", "&OK"},
       nt + " had Missing File(s) and could NOT be Installed!", "Missing File: media/DING.wav", true},
      {"nothing to install",
       [](auto& d, auto&) {
         std::string iif = kInstallIif;
         iif.replace(iif.find("number_install=3"), 16, "number_install=0");
         writeBytes(d + "QIV.IIF", iif);
       },
       {"&INSTALL", "&OK"}, nt + " had Missing File(s) and could NOT be Installed!", "", true},
      {"folder that cannot be made",
       [](auto&, auto& r) {
         fs::create_directories(r);
         writeBytes(r + "system", "a file where the folder goes");
       },
       {"&INSTALL", "&OK"}, nt + " failed to create required Directories and could NOT be Installed!",
       "ERROR creating Folder: ", true},
      {"failed copy",
       [](auto& d, auto&) {
         std::string iif = kInstallIif;
         iif.replace(iif.find("file02=media\\DING.wav"), 21, "file02=sounds\\DING.wav");
         writeBytes(d + "QIV.IIF", iif);
       },
       {"&INSTALL", "&OK"}, nt + " failed to copy required File(s) and could NOT be Installed!",
       "FILE ERROR on " + delivery_ + "DING.wav: No such file or directory", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation fresh;  // a settings store of its own
    const std::string base = fresh.temp().path();
    const std::string root = base + "share/QuorvaSoftwareSystems/QIV/";
    TestDataHome home(base + "share");
    SetUp();
    c.arrange(delivery_, root);
    EXPECT_FALSE(start(c.answers));
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.back().caption, kInstallCompany);
    EXPECT_EQ(seen_.back().text, c.box);
    EXPECT_EQ(stored("InstallRoot"), c.recorded ? root : "");
    const std::string log = readBytes(root + "QIVSetup.log");
    EXPECT_NE(log.find(c.box + "\r\n"), std::string::npos) << log;
    if (!c.logLine.empty()) {
      EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("Missing File: ") != std::string::npos, std::string(c.name) == "missing file") << log;
    if (std::string(c.name) == "failed copy") {
      EXPECT_NE(log.find("\r\nFILE COPY/DELETE SECTION ("), std::string::npos) << log;
    }
  }
}

TEST_F(Installer, InstallationFromAnotherDeliveryIsADuplicate) {
  install_.recordRoot();  // the kit's root, installed from the kit's delivery
  fs::create_directories(install_.system());
  writeBytes(install_.system() + "SysLocks.DBF", "");
  const std::string before = settings();
  EXPECT_FALSE(start({"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "DUPLICATE INSTALLATION");
  EXPECT_EQ(seen_[0].text.rfind("QIV Scrivlane already exists in " + install_.root() + ".  Hello.  You must use", 0), 0u)
      << seen_[0].text;
  EXPECT_NE(seen_[0].text.find("BEFORE CHANGING FOLDERS!!"), std::string::npos);
  EXPECT_EQ(settings(), before);
}

// A root recorded before installations named their delivery (the data master makes the locks
// table as "SysLocks.DBF") is taken over by the delivery that starts it.
TEST_F(Installer, RootRecordedWithoutItsDeliveryIsAdopted) {
  install_.setAppValue("InstallRoot", install_.root());
  fs::create_directories(install_.system());
  writeBytes(install_.system() + "SysLocks.DBF", "");
  EXPECT_TRUE(start({}));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(stored("InstallProgram"), delivery_);
  EXPECT_EQ(stored("InstallRoot"), install_.root());
}

// ---- the uninstaller --------------------------------------------------------------------------

class Uninstaller : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    ASSERT_TRUE(installed());
    writeBytes(root_ + "data/more.dbf", "");
    fs::create_directories(root_ + "kept");
    sys::ProcessArguments::set(std::vector<std::string>{"qiv", "Uninstall"});
  }
};

TEST_F(Uninstaller, CancelRemovesNothingAndStartUpEnds) {
  const std::string before = settings();
  EXPECT_FALSE(start({"&CANCEL"}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "QUORVA SOFTWARE SYSTEMS: Uninstall Application");
  EXPECT_EQ(settings(), before);
  EXPECT_TRUE(fs::exists(root_ + "data/Notes.dbf"));
  const std::vector<std::string> lines = logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back().rfind("Uninstallation CANCELLED by User... (", 0), 0u) << lines.back();
}

TEST_F(Uninstaller, ConfirmedRemovesSettingsMenuEntryAndFoldersAndLeavesAScript) {
  const sys::DesktopLauncher launcher = INSTALL(*app_, "QIV").launcher();
  writeBytes(root_ + "FINISH.sh", "an older script\n");
  EXPECT_FALSE(start({"&UNINSTALL", "&OK"}));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].caption, "APPLICATION UNINSTALL");
  const std::string script = root_ + "FINISH.sh";
  EXPECT_EQ(seen_[1].text.rfind("STEP 1: Completed\n\nSTEP 2: You now need to Run (or doubleclick) the file " + script +
                                    " to complete the process.  After that, you may manually delete the Folder " +
                                    root_ + " along with FINISH.sh and the Setup Log File.",
                                0),
            0u)
      << seen_[1].text;

  EXPECT_EQ(stored("InstallRoot"), "");
  EXPECT_FALSE(fs::exists(launcher.entryPath()));
  EXPECT_FALSE(fs::exists(launcher.iconPath()));
  for (const char* folder : {"data", "system", "media"}) EXPECT_FALSE(fs::exists(root_ + folder)) << folder;
  EXPECT_TRUE(fs::exists(root_ + "kept")) << "a folder whose flag is not 1 is not removed";
  const std::string log = readBytes(root_ + "QIVSetup.log");
  for (const std::string& line : {"Path removed: " + root_ + "data", "File removed: " + root_ + "data/more.dbf",
                                  "File removed: " + launcher.entryPath()})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // The script: each name quoted so that the blank and the quote of the root stay in the name.
  const std::string quotedRoot = "'" + home_.substr(0, home_.find("Pat")) + "Pat'\\''s share/QuorvaSoftwareSystems/QIV/";
  std::vector<std::string> expected{"#!/bin/sh"};
  for (const char* name : {"QIV.EXE", "QIV.LOG", "QIV.DOC", "QIV.IIF", "QIV.TXT", "QIV.BAT", "QIV.DAT",
                                  "QIV.ICO", "QIV.BMP", "extra file.txt", "UNQIV.bat", "DemoQIV.ZIP", "QIVSetup.ZIP"})
    expected.push_back("rm -f -- " + quotedRoot + name + "'");
  EXPECT_EQ(installLinesOf(readBytes(script)), expected);
  EXPECT_EQ(readBytes(script).find('\r'), std::string::npos);
  EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);

  // Run, it removes what it names and nothing else.
  writeBytes(root_ + "QIV.IIF", "");
  writeBytes(root_ + "extra file.txt", "");
  writeBytes(root_ + "other.txt", "");
  ASSERT_TRUE(sys::runProgram("/bin/sh", {script}, std::chrono::seconds(30)).succeeded());
  EXPECT_FALSE(fs::exists(root_ + "QIV.IIF"));
  EXPECT_FALSE(fs::exists(root_ + "extra file.txt"));
  EXPECT_TRUE(fs::exists(root_ + "other.txt"));
}

TEST_F(Uninstaller, FolderThatCannotBeRemovedIsReportedAndNoScriptIsWritten) {
  fs::create_directories(root_ + "data/inner");
  EXPECT_FALSE(start({"&UNINSTALL", "&OK", "&OK"}));
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[1].caption, "APPLICATION UNINSTALL");
  EXPECT_EQ(seen_[1].text.rfind("*** UNINSTALL ERROR ***\n\nApparently you are trying to remove", 0), 0u) << seen_[1].text;
  EXPECT_EQ(seen_[2].text, "Application NOT correctly uninstalled:  See QIV.LOG File");
  EXPECT_TRUE(fs::exists(root_ + "data/inner"));
  EXPECT_FALSE(fs::exists(root_ + "system")) << "the other folders are still removed";
  EXPECT_FALSE(fs::exists(root_ + "FINISH.sh"));
  EXPECT_NE(readBytes(root_ + "QIVSetup.log").find("Path deletion Error for " + root_ + "data"), std::string::npos);
}

// ---- the set-up dialog -------------------------------------------------------------------------

class SetupPickingApp : public TestApp {
 public:
  std::string picked;
  std::string pickFolder(const std::string& /*title*/, const std::string& /*start*/) override { return picked; }
};

TEST(SetUpDialog, OfferedFolderIsShownGreyedAndTakenAsItIs) {
  StartedApp<> run;
  DLGSETUPUSER dialog(nullptr, "/home/pat/.local/share/QuorvaSoftwareSystems/QIV/");
  EXPECT_EQ(dialog.windowTitle().toStdString(), "QUORVA SOFTWARE SYSTEMS - Setup for QIV Scrivlane");
  EXPECT_EQ(dialog._TEXT_DIRINSTALL->text().toStdString(), "Where do you wish to Install QIV Scrivlane?");
  EXPECT_EQ(dialog._TEXTSHOW_INFO->text().toStdString(),
            "QIV Scrivlane\nThis screen will install it on your computer, ready for use.");
  EXPECT_FALSE(dialog._SLE_DIRINSTALL->isEnabled());
  EXPECT_FALSE(dialog.layouts::_dlgSetupUser::_PB_BROWSE->isEnabled());
  dialog._PB_INSTALL();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(dialog.USERPATH, "/home/pat/.local/share/QuorvaSoftwareSystems/QIV/");
  EXPECT_EQ(dialog.USERSOUND, "1");

  ModalDriver user({"&OK"});
  dialog._PB_HELP();
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "APPLICATION SETUP");
  EXPECT_EQ(user.seen[0].text,
            "The DIRECTORY PATH shown is where QIV Scrivlane keeps your Notes Library: its tables, system files, "
            "sounds and backups.  It lies in your own data folder, which only you can change and which your backups "
            "of your home folder include.  The program itself stays where it was installed and is not copied.");
}

TEST(SetUpDialog, ChosenFolderEndsWithTheNameAndIsMadeWhenConfirmed) {
  StartedApp<SetupPickingApp> run;
  run.app->INSTALLPATHBROWSE = true;
  const std::string base = run.install.temp().path();
  DLGSETUPUSER dialog(nullptr, base + "offered/");
  EXPECT_TRUE(dialog._SLE_DIRINSTALL->isEnabled());
  EXPECT_EQ(dialog._SLE_DIRINSTALL->text().toStdString(), base + "offered/");

  const std::pair<std::string, std::string> browsed[] = {
      {base + "Tools", base + "Tools/QIV"}, {base + "Tools/", base + "Tools/QIV"}, {base + "apps/qiv", base + "apps/qiv"}};
  for (const auto& [picked, shown] : browsed) {
    run.app->picked = picked;
    dialog._PB_BROWSE();
    EXPECT_EQ(dialog._SLE_DIRINSTALL->text().toStdString(), shown) << picked;
  }
  run.app->picked = "";
  dialog._PB_BROWSE();
  EXPECT_EQ(dialog._SLE_DIRINSTALL->text().toStdString(), base + "apps/qiv") << "a cancelled browser changes nothing";

  {
    ModalDriver user({"&OK"});
    dialog._SLE_DIRINSTALL->setText("  ");
    dialog._PB_INSTALL();
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, "SETUP");
    EXPECT_EQ(user.seen[0].text, "DIRECTORY PATH may not contain Blank Spaces in this Version!");
    EXPECT_TRUE(dialog.USERPATH.empty());
  }

  dialog._SLE_DIRINSTALL->setText(QString::fromStdString(base + "new/QIV///"));
  dialog._PB_INSTALL();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(dialog.USERPATH, base + "new/QIV/");
  EXPECT_TRUE(fs::is_directory(base + "new/QIV"));

  // A developer's machine is offered its work folder.
  ScopedEnv home("HOME", base + "pat");
  run.app->SYSID->KELSYSTEM = true;
  DLGSETUPUSER developer(nullptr, base + "offered/");
  EXPECT_EQ(developer._SLE_DIRINSTALL->text().toStdString(), base + "pat/work/kel/QIV");
}

}  // namespace
