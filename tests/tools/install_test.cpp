// The installer and the uninstaller on a delivery, a root, a settings store and a desktop menu of
// the test's own: the set-up dialog, what an installation lays out and records, every way it
// fails, the checks of later starts, and the removal with its finishing script.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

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

// Four folders to make (and one whose flag says not to), three files to copy, one more file
// for the finishing script; [backup] leaves out Device, which must not be written back.
const char* const kInstallIif =
    "; test delivery\r\n"
    "[sysinfo]\r\nnumber_dirs=5\r\nnumber_install=3\r\nnumber_uninstall=1\r\n"
    "[dirs]\r\ndir01=data\\,1\r\ndir02=system/,1\r\ndir03=kept\\,0\r\ndir04=media\\,1\r\ndir05=backup\\,1\r\n"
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
      {"InstallRoot", root_}, {"InstallSound", "1"},      {"InstallProgram", delivery_},
      {"InstallNode", "01"},  {"InstallVersion", "4.44"}, {"InstallMedia", root_ + "media/"},
      {"BackupMode", "A"},    {"BackupDevice", ""},       {"BackupType", "BH"},
      {"BackupPath", ""},     {"LastUser", "KEL"}};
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

  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "Menu entry: " + launcher.entryPath(), "Station: 01", "Registry entries: OK",
                            "Creating Folder: " + root_ + "data/", "Creating Folder: " + root_ + "system/",
                            "Creating Folder: " + root_ + "media/", "Creating Folder: " + root_ + "backup/"}));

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
      {"no install-information file",
       [](auto& d, auto&) { fs::remove(d + "QIV.IIF"); },
       {"&OK"},
       "INVALID Installation IIF File.  You must download DemoQIV.ZIP again from Quorva Software Systems at "
       "http://www.quorva.example/",
       "",
       false},
      {"missing file",
       [](auto& d, auto&) { fs::remove(d + "DING.wav"); },
       {"&INSTALL", "&OK"},
       nt + " had Missing File(s) and could NOT be Installed!",
       "Missing File: media/DING.wav",
       true},
      {"nothing to install",
       [](auto& d, auto&) {
         std::string iif = kInstallIif;
         iif.replace(iif.find("number_install=3"), 16, "number_install=0");
         writeBytes(d + "QIV.IIF", iif);
       },
       {"&INSTALL", "&OK"},
       nt + " had Missing File(s) and could NOT be Installed!",
       "",
       true},
      {"folder that cannot be made",
       [](auto&, auto& r) {
         fs::create_directories(r);
         writeBytes(r + "system", "a file where the folder goes");
       },
       {"&INSTALL", "&OK"},
       nt + " failed to create required Directories and could NOT be Installed!",
       "ERROR creating Folder: ",
       true},
      {"failed copy",
       [](auto& d, auto&) {
         std::string iif = kInstallIif;
         iif.replace(iif.find("file02=media\\DING.wav"), 21, "file02=sounds\\DING.wav");
         writeBytes(d + "QIV.IIF", iif);
       },
       {"&INSTALL", "&OK"},
       nt + " failed to copy required File(s) and could NOT be Installed!",
       "FILE ERROR on " + delivery_ + "DING.wav: No such file or directory",
       true},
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
  EXPECT_EQ(seen_[0].text.rfind("QIV Scrivlane already exists in " + install_.root() + ".  Hello.  You must use", 0),
            0u)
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

// The program moved (or the folder of an older version was removed after a newer one was
// unpacked elsewhere): the recorded delivery no longer holds it, and this one takes over. While
// it still does, a second delivery is a second copy on the same data and is refused.
TEST_F(Installer, MovedProgramTakesTheInstallationOver) {
  const std::string gone = install_.temp().path() + "old version/";
  install_.recordRoot();
  install_.setAppValue("InstallProgram", gone);
  fs::create_directories(install_.system());
  writeBytes(install_.system() + "SysLocks.dbf", "");
  fs::create_directories(root_);
  EXPECT_TRUE(start({}));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(stored("InstallProgram"), delivery_);
  EXPECT_EQ(stored("InstallRoot"), install_.root());

  // The old folder back with its program: two copies again, the second refused.
  fs::create_directories(gone);
  writeBytes(gone + "QIV.IIF", "");
  install_.setAppValue("InstallProgram", gone);
  EXPECT_FALSE(start({"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "DUPLICATE INSTALLATION");
  EXPECT_EQ(stored("InstallProgram"), gone);
}

// A re-installation over the user's notes table that lost its index: the delivered index would
// not match the user's records, so no file of that table's family is laid beside it.
TEST_F(Installer, TableFileIsNeverLaidBesideAnotherFamilysFiles) {
  std::string iif = kInstallIif;
  iif.replace(iif.find("number_install=3"), 16, "number_install=5");
  iif.replace(iif.find("[uninstall]"), 11, "file04=data\\Notes.cdx\r\nfile05=data\\Notes.fpt\r\n[uninstall]");
  writeBytes(delivery_ + "QIV.IIF", iif);
  writeBytes(delivery_ + "Notes.cdx", "seed index");
  writeBytes(delivery_ + "Notes.fpt", "seed memos");
  fs::create_directories(root_ + "data");
  writeBytes(root_ + "data/NOTES.DBF", "the user's notes");
  ASSERT_TRUE(installed());
  EXPECT_EQ(readBytes(root_ + "data/NOTES.DBF"), "the user's notes");
  EXPECT_FALSE(fs::exists(root_ + "data/Notes.cdx"));
  EXPECT_FALSE(fs::exists(root_ + "data/Notes.fpt"));
  EXPECT_EQ(readBytes(root_ + "system/SysLocks.dbf"), "locks") << "other tables are laid out as delivered";

  // A fresh root gets the delivered family whole.
  Installation fresh;
  TestDataHome home(fresh.temp().path() + "share");
  const std::string root = fresh.temp().path() + "share/QuorvaSoftwareSystems/QIV/";
  SetUp();
  writeBytes(delivery_ + "QIV.IIF", iif);
  writeBytes(delivery_ + "Notes.cdx", "seed index");
  writeBytes(delivery_ + "Notes.fpt", "seed memos");
  ASSERT_TRUE(installed());
  EXPECT_EQ(readBytes(root + "data/Notes.dbf"), "seed notes");
  EXPECT_EQ(readBytes(root + "data/Notes.cdx"), "seed index");
  EXPECT_EQ(readBytes(root + "data/Notes.fpt"), "seed memos");
}

// Install-information entries that leave the root are refused: no folder is made and no file
// copied outside it.
TEST_F(Installer, EntriesThatLeaveTheRootAreRefused) {
  std::string iif = kInstallIif;
  iif.replace(iif.find("dir03=kept\\,0"), 13, "dir03=..\\..\\escape\\,1");
  writeBytes(delivery_ + "QIV.IIF", iif);
  ASSERT_TRUE(installed());
  EXPECT_FALSE(fs::exists(home_ + "escape"));
  EXPECT_NE(readBytes(root_ + "QIVSetup.log").find("Folder refused, it leaves the Installation Folder: ../../escape"),
            std::string::npos);

  Installation fresh;
  TestDataHome home(fresh.temp().path() + "share");
  const std::string root = fresh.temp().path() + "share/QuorvaSoftwareSystems/QIV/";
  SetUp();
  iif = kInstallIif;
  iif.replace(iif.find("file02=media\\DING.wav"), 21, "file02=../../../DING.wav");
  writeBytes(delivery_ + "QIV.IIF", iif);
  EXPECT_FALSE(start({"&INSTALL", "&OK"}));
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_.back().text, "QIV SCRIVLANE had Missing File(s) and could NOT be Installed!");
  EXPECT_FALSE(fs::exists(fresh.temp().path() + "DING.wav"));
  EXPECT_NE(readBytes(root + "QIVSetup.log").find("Refused File, it leaves the Installation Folder: ../../../DING.wav"),
            std::string::npos);
}

// A setup log that is a link to another file is never written through.
TEST_F(Installer, SetupLogThatIsALinkIsNotWrittenThrough) {
  const std::string bashrc = install_.temp().path() + "bashrc";
  writeBytes(bashrc, "alias ll='ls -l'\n");
  fs::create_directories(root_);
  fs::create_symlink(bashrc, root_ + "QIVSetup.log");
  ASSERT_TRUE(installed());
  EXPECT_EQ(readBytes(bashrc), "alias ll='ls -l'\n");
  EXPECT_TRUE(fs::is_symlink(root_ + "QIVSetup.log"));
}

// Two stations installed on one root (each with a settings store of its own) get numbers of
// their own; a re-installation keeps its number.
TEST_F(Installer, EachInstallationOnARootGetsAStationNumberOfItsOwn) {
  ASSERT_TRUE(installed());
  EXPECT_EQ(stored("InstallNode"), "01");
  {
    Installation second;  // another settings store, the same data home and so the same root
    SetUp();
    ASSERT_TRUE(installed());
    EXPECT_EQ(stored("InstallRoot"), root_);
    EXPECT_EQ(stored("InstallNode"), "02");
  }
  fs::remove(root_ + "system/SysLocks.dbf");  // incomplete: the next start installs again
  ASSERT_TRUE(installed());
  EXPECT_EQ(stored("InstallNode"), "01");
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
  // An uninstall start with the dialog as the user meets it: *notice (when given) gets what it
  // says of the notes and backups; unless keep, Space clears the check box that keeps them; then
  // UNINSTALL. The boxes after it are answered in order and kept in seen_. (Their driver is made
  // only once the dialog is handled, so that it cannot take the dialog first.)
  bool startUninstall(bool keep, std::vector<std::string> answers, std::string* notice = nullptr) {
    std::unique_ptr<ModalDriver> after;
    testing_gui::onNextModal([&](QWidget* box) {
      auto* check = box->findChild<QCheckBox*>("_CK_KEEPDATA");
      auto* label = box->findChild<QLabel*>("_TEXTSHOW_DATA");
      ASSERT_TRUE(check && label);
      if (notice) *notice = label->text().toStdString();
      EXPECT_TRUE(check->isChecked());
      if (!keep) {
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Space);
        EXPECT_FALSE(check->isChecked());
      }
      after = std::make_unique<ModalDriver>(answers);
      testing_gui::clickNamed(box, "_PB_UNINSTALL");
    });
    INSTALL installer(*app_, "QIV");
    const bool ok = installer.ISINSTALLED();
    seen_.clear();
    if (after)
      for (const SeenBox& box : after->seen)
        if (box.caption != "QUORVA SOFTWARE SYSTEMS: Uninstall Application") seen_.push_back(box);
    return ok;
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

TEST_F(Uninstaller, NotesGivenUpRemovesTheWholeInstallationAndLeavesAScriptThatEndsWithItself) {
  const sys::DesktopLauncher launcher = INSTALL(*app_, "QIV").launcher();
  writeBytes(root_ + "FINISH.sh", "an older script\n");
  EXPECT_FALSE(startUninstall(false, {"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "APPLICATION UNINSTALL");
  const std::string script = root_ + "FINISH.sh";
  EXPECT_EQ(seen_[0].text.rfind("STEP 1: Completed\n\nSTEP 2: You now need to Run (or doubleclick) the file " + script +
                                    " to complete the process.  After that, you may manually delete the Folder " +
                                    root_ + ".\n\nThank you for reviewing QIV Scrivlane!",
                                0),
            0u)
      << seen_[0].text;

  EXPECT_EQ(stored("InstallRoot"), "");
  EXPECT_FALSE(fs::exists(launcher.entryPath()));
  EXPECT_FALSE(fs::exists(launcher.iconPath()));
  for (const char* folder : {"data", "system", "media", "backup"}) EXPECT_FALSE(fs::exists(root_ + folder)) << folder;
  EXPECT_TRUE(fs::exists(root_ + "kept")) << "a folder whose flag is not 1 is not removed";
  const std::string log = readBytes(root_ + "QIVSetup.log");
  for (const std::string& line : {"Path removed: " + root_ + "data", "File removed: " + root_ + "data/more.dbf",
                                  "File removed: " + launcher.entryPath()})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // The script names what the root still holds, each name quoted so that the blank and the
  // quote of the root stay in the name, and itself last.
  const std::string quotedRoot =
      "'" + home_.substr(0, home_.find("Pat")) + "Pat'\\''s share/QuorvaSoftwareSystems/QIV/";
  std::vector<std::string> expected{"#!/bin/sh"};
  for (const char* name : {"extra file.txt", "QIVSetup.log", "FINISH.sh"})
    expected.push_back("rm -f -- " + quotedRoot + name + "'");
  EXPECT_EQ(installLinesOf(readBytes(script)), expected);
  EXPECT_EQ(readBytes(script).find('\r'), std::string::npos);
  EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);

  // Run, it removes what it names and nothing else.
  writeBytes(root_ + "extra file.txt", "");
  writeBytes(root_ + "other.txt", "");
  ASSERT_TRUE(sys::runProgram("/bin/sh", {script}, std::chrono::seconds(30)).succeeded());
  EXPECT_FALSE(fs::exists(root_ + "extra file.txt"));
  EXPECT_FALSE(fs::exists(root_ + "QIVSetup.log"));
  EXPECT_FALSE(fs::exists(script));
  EXPECT_TRUE(fs::exists(root_ + "other.txt"));
}

// The dialog says that the notes and the backups go, with their counts, and keeps them unless
// the user says otherwise.
TEST_F(Uninstaller, NotesAndBackupsAreCountedAndKeptByDefault) {
  // A notes table of three records, one of them deleted; two backup files, one in a folder.
  std::string table(32, '\0');
  table[0] = 3;
  table[4] = 3;
  table[8] = 33;
  table[10] = 2;
  table += '\r';
  table += " a*b c";
  writeBytes(root_ + "data/NOTEKEEP.DBF", table);
  writeBytes(root_ + "backup/NOTEKEEP.DBF", "copy");
  fs::create_directories(root_ + "backup/older");
  writeBytes(root_ + "backup/older/NOTEKEEP.DBF", "older copy");

  std::string notice;
  EXPECT_FALSE(startUninstall(true, {"&OK"}, &notice));
  EXPECT_EQ(notice, "UNINSTALL also deletes your notes (2 notes) and your backups (2 files) unless you keep them.");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_NE(seen_[0].text.find("Your notes and backups were kept in " + root_ + "data/ and " + root_ + "backup/."),
            std::string::npos)
      << seen_[0].text;
  EXPECT_EQ(readBytes(root_ + "data/Notes.dbf"), "seed notes");
  EXPECT_EQ(readBytes(root_ + "data/NOTEKEEP.DBF"), table);
  EXPECT_EQ(readBytes(root_ + "backup/older/NOTEKEEP.DBF"), "older copy");
  EXPECT_FALSE(fs::exists(root_ + "system")) << "the rest of the installation goes";
  EXPECT_FALSE(fs::exists(root_ + "media"));
  // The script leaves them too.
  ASSERT_TRUE(sys::runProgram("/bin/sh", {root_ + "FINISH.sh"}, std::chrono::seconds(30)).succeeded());
  EXPECT_TRUE(fs::exists(root_ + "data/NOTEKEEP.DBF"));
  EXPECT_TRUE(fs::exists(root_ + "backup/NOTEKEEP.DBF"));
}

TEST_F(Uninstaller, FolderThatCannotBeRemovedIsReportedAndNoScriptIsWritten) {
  writeBytes(root_ + "system/Locked.dbf", "");
  fs::permissions(root_ + "system/Locked.dbf", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(start({"&UNINSTALL", "&OK", "&OK"}));
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[1].caption, "APPLICATION UNINSTALL");
  EXPECT_EQ(seen_[1].text.rfind("*** UNINSTALL ERROR ***\n\nApparently you are trying to remove", 0), 0u)
      << seen_[1].text;
  EXPECT_EQ(seen_[2].text, "Application NOT correctly uninstalled:  See QIV.LOG File");
  EXPECT_TRUE(fs::exists(root_ + "system/Locked.dbf"));
  EXPECT_FALSE(fs::exists(root_ + "media")) << "the other folders are still removed";
  EXPECT_FALSE(fs::exists(root_ + "FINISH.sh"));
  EXPECT_NE(readBytes(root_ + "QIVSetup.log").find("File Deletion Error for " + root_ + "system/Locked.dbf"),
            std::string::npos);
}

// A recorded root that is no installation this program made (a hand-edited, damaged or copied
// settings file): nothing of it is removed, and the box says why.
TEST_F(Uninstaller, NothingIsRemovedFromAFolderThatIsNoInstallationOfThisProgram) {
  const std::string base = install_.temp().path() + "pat/";
  ScopedEnv home("HOME", base + "home");
  // A home that looks like an installation, with the user's files in the folders one has.
  const std::vector<std::string> homeFiles = {
      "home/data/cv.odt",      "home/data/NOTEKEEP.DBF",   "home/media/song.wav",   "home/backup/tax.DBF",
      "home/Backup/photo.jpg", "home/system/SysLocks.dbf", "home/reports/plan.txt", "home/QIVSetup.log"};
  struct Case {
    const char* name;
    std::string root;
    std::string reason;
  };
  const Case cases[] = {
      {"the home", base + "home/", "it is your home folder or a folder above it"},
      {"a folder above the home", base, "it is your home folder or a folder above it"},
      {"the top folder", "/", "it is the top folder of the system"},
      {"a folder without the marks of an installation", base + "home/data/",
       "it holds no QIVSetup.log of an installation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& file : homeFiles) {
      fs::create_directories(fs::path(base + file).parent_path());
      writeBytes(base + file, file == "home/QIVSetup.log" ? "QIV INSTALLATION LOG FILE (Sun 13 Dec 2026)\r\n" : "mine");
    }
    install_.setAppValue("InstallRoot", c.root);
    EXPECT_FALSE(startUninstall(false, {"&OK", "&OK"}));
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_NE(seen_[0].text.find("Nothing was removed from " + c.root + ": " + c.reason + "."), std::string::npos)
        << seen_[0].text;
    EXPECT_EQ(seen_[1].text, "Application NOT correctly uninstalled:  See QIV.LOG File");
    for (const std::string& file : homeFiles) EXPECT_TRUE(fs::exists(base + file)) << file;
    EXPECT_FALSE(fs::exists(c.root + "FINISH.sh"));
    EXPECT_TRUE(fs::exists(root_ + "data/Notes.dbf")) << "the real installation is not touched either";
  }
}

// A folder that is a link (data kept on another disk) goes as the link; a file the user put
// into an installation folder stays and is named; a name's control characters reach the log
// escaped.
TEST_F(Uninstaller, LinksAreRemovedNotFollowedAndTheUsersFilesAreKeptAndNamed) {
  const std::string disk = install_.temp().path() + "other disk/";
  fs::create_directories(disk);
  writeBytes(disk + "DING.wav", "mine");
  writeBytes(disk + "song.wav", "mine");
  fs::remove_all(root_ + "media");
  fs::create_symlink(disk, root_ + "media");
  writeBytes(root_ + "system/letter.odt", "mine");
  writeBytes(root_ + "system/evil\nrm -rf ~.dbf", "");
  const std::string secret = install_.temp().path() + "id_ed25519";
  writeBytes(secret, "key");
  fs::create_symlink(secret, root_ + "system/SysKeys.dbf");

  EXPECT_FALSE(startUninstall(false, {"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_NE(seen_[0].text.find("Kept, as they are not the application's own:\n  " + root_ + "system/letter.odt"),
            std::string::npos)
      << seen_[0].text;
  EXPECT_FALSE(fs::exists(root_ + "media")) << "the link is gone";
  EXPECT_EQ(readBytes(disk + "DING.wav"), "mine");
  EXPECT_EQ(readBytes(disk + "song.wav"), "mine");
  EXPECT_EQ(readBytes(secret), "key");
  EXPECT_FALSE(fs::is_symlink(root_ + "system/SysKeys.dbf"));
  EXPECT_EQ(readBytes(root_ + "system/letter.odt"), "mine");
  EXPECT_FALSE(fs::exists(root_ + "system/SysLocks.dbf"));
  const std::vector<std::string> lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Link removed: " + root_ + "media"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "File removed: " + root_ + "system/evil\\x0Arm -rf ~.dbf"),
            lines.end());
  for (const std::string& line : lines) EXPECT_NE(line.rfind("rm -rf", 0), 0u) << line;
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

  const std::pair<std::string, std::string> browsed[] = {{base + "Tools", base + "Tools/QIV"},
                                                         {base + "Tools/", base + "Tools/QIV"},
                                                         {base + "apps/qiv", base + "apps/qiv"}};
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
