// A user whose home folder and backup folder have accents in their names: the set-up, a note,
// the exit's backup into a folder typed into the exit dialog and the uninstall show every path
// as the file system writes it, and the settings keep the file system's bytes (UTF-8), while the
// note keeps the tables' code page.
#include <filesystem>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/start.h"
#include "core/sysid.h"
#include "data/datamaster.h"
#include "platform/gui/text_boundary.h"
#include "platform/system/file_lock.h"
#include "platform/system/file_system.h"
#include "platform/table/dbserver.h"
#include "tests/support/typing.h"
#include "tests/tools/install_fixture.h"
#include "tools/dlgexitbackup.h"

namespace {

using namespace installtest;

// "Jöns Ñuño-ë's home", in the file system's bytes (UTF-8).
const std::string kAccentedHome = "J\u00F6ns \u00D1u\u00F1o-\u00EB's home/";
// How a path read as 1252 showed: "JÃ¶ns".
const std::string kGarbled = "\xC3\x83\xC2\xB6";

QString shown(const std::string& utf8) { return QString::fromStdString(utf8); }

class AccentedFolders : public Uninstaller {
 protected:
  AccentedFolders() {
    home_ = accentedHome_;
    root_ = home_ + "QuorvaSoftwareSystems/QIV/";
  }
  // The installation is the test's own first step.
  void SetUp() override { Installer::SetUp(); }

  // Every box seen shows its paths as written: none read as 1252.
  void expectNothingGarbled(const std::string& step) {
    for (const SeenBox& box : seen_) EXPECT_EQ(box.text.find(kGarbled), std::string::npos) << step << ": " << box.text;
  }

  std::string accentedHome_ = install_.temp().path() + kAccentedHome;
  TestDataHome accentedDataHome_{accentedHome_};
};

TEST_F(AccentedFolders, SetUpNotesExitBackupAndUninstallKeepEveryPathAsWritten) {
  // The set-up dialog offers the folder in the accented home, as written; INSTALL takes it.
  QString offered;
  std::unique_ptr<ModalDriver> after;
  testing_gui::onNextModal([&](QWidget* box) {
    auto* edit = box->findChild<QLineEdit*>("_SLE_DIRINSTALL");
    ASSERT_TRUE(edit);
    offered = edit->text();
    after = std::make_unique<ModalDriver>(std::vector<std::string>{"&OK"});
    testing_gui::clickNamed(box, "_PB_INSTALL");
  });
  {
    INSTALL installer(*app_, "QIV");
    ASSERT_TRUE(installer.ISINSTALLED());
  }
  ASSERT_TRUE(after);
  seen_ = after->seen;
  after.reset();
  EXPECT_EQ(offered, shown(root_));
  expectNothingGarbled("set-up");
  EXPECT_TRUE(fs::is_directory(root_ + "data")) << "made with the name shown";
  EXPECT_EQ(stored("InstallRoot"), root_);
  EXPECT_NE(settings().find("\"InstallRoot\"=\"" + root_ + "\""), std::string::npos) << settings();

  // A note: its text keeps the tables' code page beside the installation's UTF-8 folder. The
  // system tables a backup copies with it stand beside.
  const std::string notes = root_ + "data/NOTEKEEP.DBF";
  {
    xbase::DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(notes, {{"SOURCE", 'C', 20, 0}, {"NOTEMEMO", 'M', 10, 0}})) << spec.LASTERROR();
    xbase::DBSERVER table(notes, false);
    ASSERT_TRUE(table.APPEND());
    table.FIELDPUT("SOURCE", std::string("Gru\xDF"));
    table.FIELDPUT("NOTEMEMO", std::string("J\xF6ns \xD1u\xF1o \xEB"));
    ASSERT_TRUE(table.COMMIT());
    for (const char* system : {"SysCodes.DBF", "SysTable.DBF", "SysUsers.DBF"})
      ASSERT_TRUE(spec.CREATE(root_ + "system/" + system, {{"NAME", 'C', 10, 0}})) << spec.LASTERROR();
  }
  fs::remove(root_ + "data/Notes.dbf");  // the delivery's stand-in is no table

  // The exit: the default backup folder shows as written, the backup disk's folder is typed
  // key by key, and OK stores both as the file system's bytes.
  const std::string disk = home_ + "Sicherung-J\xC3\xB6ns-\xC3\x91-\xC3\xAB/";
  fs::create_directories(disk);
  ASSERT_TRUE(app_->DATAMASTER->REGISTRYREAD());  // as the start reads the installation
  app_->DATAMASTER->BACKUPTYPESET("B", "");
  {
    DLGEXITBACKUP dialog(nullptr, true, true);
    dialog.setModal(false);
    dialog.show();
    EXPECT_EQ(dialog._SLE_Dir->text(), shown(root_ + "backup/"));
    QTest::mouseClick(dialog._RB_ExitBackup, Qt::LeftButton, {}, QPoint(6, dialog._RB_ExitBackup->height() / 2));
    if (!dialog._CK_BackupFloppy->isChecked())
      QTest::mouseClick(dialog._CK_BackupFloppy, Qt::LeftButton, {}, QPoint(6, dialog._CK_BackupFloppy->height() / 2));
    ASSERT_TRUE(dialog._CK_BackupFloppy->isChecked());
    dialog._SLE_Drive->setFocus();
    dialog._SLE_Drive->selectAll();
    QTest::keyClick(dialog._SLE_Drive, Qt::Key_Delete);
    testkit::typeText(dialog._SLE_Drive, shown(disk));
    EXPECT_EQ(dialog._SLE_Drive->text(), shown(disk));
    ModalDriver nothingRefused;
    QTest::mouseClick(dialog._DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
    EXPECT_TRUE(nothingRefused.seen.empty()) << nothingRefused.seen.front().text;
  }
  EXPECT_EQ(stored("BackupDevice"), disk);
  EXPECT_EQ(stored("BackupPath"), root_ + "backup/");
  EXPECT_NE(settings().find("\"BackupDevice\"=\"" + disk + "\""), std::string::npos) << settings();

  // The backup asks for the disk by the folder as written, finds it ready and copies the note.
  {
    ModalDriver user({"&BACKUP", "&OK"});
    EXPECT_TRUE(app_->DATAMASTER->BACKUPDATA());
    seen_ = user.seen;
  }
  ASSERT_EQ(seen_.size(), 1u) << "no DRIVE NOT READY, no BACKUP INCOMPLETE: "
                              << (seen_.empty() ? std::string() : seen_.back().text);
  EXPECT_EQ(shown(seen_[0].text), shown("INSERT Backup Disk for TODAY in Drive " + disk));
  EXPECT_EQ(readBytes(disk + "NOTEKEEP.DBF"), readBytes(notes));
  EXPECT_EQ(readBytes(root_ + "backup/NOTEKEEP.DBF"), readBytes(notes));

  // The uninstall names its finishing script as written, and that is the script it wrote.
  writeBytes(root_ + "data/Notes.fpt", "");
  sys::ProcessArguments::set(std::vector<std::string>{"qiv", "Uninstall"});
  EXPECT_FALSE(startUninstall(true, {"&OK"}));
  ASSERT_EQ(seen_.size(), 1u);
  expectNothingGarbled("uninstall");
  const std::string script = root_ + "FINISH.sh";
  std::string quoted;
  for (char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  EXPECT_NE(shown(seen_[0].text).indexOf(shown("type  sh '" + quoted + "'  in a terminal window")), -1)
      << seen_[0].text;
  EXPECT_TRUE(fs::is_regular_file(script));
  EXPECT_EQ(stored("InstallRoot"), "");
}

// A settings file of the older build, which stored a typed folder in 1252: the exit dialog shows
// the folder the user typed, the start reads it so and writes it back as the file system's bytes.
TEST_F(AccentedFolders, AFolderTheOlderBuildStoredIn1252IsReadAsTypedAndStoredAgainInUtf8) {
  ASSERT_TRUE(installed());
  const std::string disk = home_ + "Sicherung-J\xC3\xB6ns/";
  fs::create_directories(disk);
  const std::string asOlderBuild = install_.temp().path() + "J\xF6ns \xD1u\xF1o-\xEB's home/Sicherung-J\xF6ns/";
  install_.setAppValue("BackupDevice", asOlderBuild);
  {
    DLGEXITBACKUP dialog(nullptr, true, true);
    EXPECT_EQ(dialog._SLE_Drive->text(), shown(disk));
  }
  ASSERT_TRUE(app_->DATAMASTER->REGISTRYREAD());
  EXPECT_EQ(app_->DATAMASTER->BACKUPDRIVE(), disk);
  EXPECT_EQ(stored("BackupDevice"), disk);
  EXPECT_EQ(stored("InstallRoot"), root_);
}

// A settings file of the older build that stored the root in 1252: the one-copy guard of the start
// is taken on the installation's folder, read as the installer reads it, so a second copy on the
// same installation is told apart (the guard was taken on a name nothing stands at, and one start
// after an update ran without it).
TEST_F(AccentedFolders, TheGuardOfARootTheOlderBuildStoredIn1252IsTakenOnTheInstallation) {
  ASSERT_TRUE(installed());
  APP_INSTANCERELEASE();  // the set-up's run ends
  install_.setAppValue("InstallRoot",
                       install_.temp().path() + "J\xF6ns \xD1u\xF1o-\xEB's home/QuorvaSoftwareSystems/QIV/");
  sys::FileLock otherCopy;  // another copy, started with settings of its own, runs on it
  ASSERT_EQ(otherCopy.tryLockFolder(sys::resolvePath(root_)), sys::FileLock::Outcome::Held);
  bool goesOn = true;
  INSTALL::activate();  // the check every start runs
  {
    ModalDriver user({"OK"});
    goesOn = app_->identity()->ISSETUPIIF(*app_, "QIV");
    seen_ = user.seen;
  }
  APP_INSTANCERELEASE();
  EXPECT_FALSE(goesOn);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].text, "HELLO!  QIV is already running...");
}

// A home and a backup folder whose names are not UTF-8 (Latin-1, as older systems name homes) and,
// beside them, names in UTF-8: the set-up shows the home as its characters and installs in the
// folder itself, the exit's Enter with nothing typed backs up into the stored folder itself and
// stores it as it was, and the next start reads both as written. Read back as the UTF-8 of what
// they show, they named folders that are not there: the set-up tried to make one (and blamed
// /home), the exit made a new backup folder and stored it in place of the user's.
struct HomeBytesCase {
  const char* what;
  std::string home;    // the home folder's name, as the file system keeps it
  std::string backup;  // a backup folder's name in it
};

void PrintTo(const HomeBytesCase& c, std::ostream* out) { *out << c.what; }

class HomeBytes : public Installer, public testing::WithParamInterface<HomeBytesCase> {
 protected:
  HomeBytes() {
    home_ = userHome_ + "/.local/share/";
    root_ = home_ + "QuorvaSoftwareSystems/QIV/";
    fs::create_directories(home_);
  }
  // What a name shows, taken as UTF-8: the folder the field once answered.
  static std::string asShown(const std::string& path) { return gui::pathFromQt(gui::pathToQt(path)); }
  // Enter, pressed where the dialog keeps the keys as it opens.
  static void pressEnter(QWidget* box) {
    box->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(box));
    QWidget* focus = box->focusWidget();
    EXPECT_TRUE(focus && qobject_cast<QAbstractButton*>(focus))
        << "the keys on a button: " << (focus ? focus->objectName().toStdString() : std::string("none"));
    QTest::keyClick(focus ? focus : box, Qt::Key_Return);
  }

  std::string userHome_ = install_.temp().path() + GetParam().home;
  ScopedEnv homeEnv_{"HOME", userHome_};
  TestDataHome userDataHome_{userHome_ + "/.local/share/"};
};

TEST_P(HomeBytes, SetUpExitBackupAndStartUseTheFoldersOwnBytes) {
  // The set-up: the folder offered shows the home's characters; Enter installs there.
  QString offered;
  std::unique_ptr<ModalDriver> after;
  testing_gui::onNextModal([&](QWidget* box) {
    auto* edit = box->findChild<QLineEdit*>("_SLE_DIRINSTALL");
    ASSERT_TRUE(edit);
    offered = edit->text();
    after = std::make_unique<ModalDriver>(std::vector<std::string>{"&OK"});
    pressEnter(box);
  });
  {
    INSTALL installer(*app_, "QIV");
    ASSERT_TRUE(installer.ISINSTALLED());
  }
  ASSERT_TRUE(after);
  seen_ = after->seen;
  after.reset();
  EXPECT_EQ(offered, gui::pathToQt(root_));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].text, "QIV Scrivlane has been INSTALLED on your Computer.");
  EXPECT_TRUE(fs::is_regular_file(root_ + "system/SysLocks.dbf"));
  if (asShown(root_) != root_) {
    EXPECT_FALSE(fs::exists(asShown(userHome_))) << "no folder made under the name shown";
  }
  EXPECT_EQ(stored("InstallRoot"), root_);

  // A note and the system tables a backup copies with it.
  const std::string notes = root_ + "data/NOTEKEEP.DBF";
  {
    xbase::DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(notes, {{"SOURCE", 'C', 20, 0}, {"NOTEMEMO", 'M', 10, 0}})) << spec.LASTERROR();
    xbase::DBSERVER table(notes, false);
    ASSERT_TRUE(table.APPEND());
    table.FIELDPUT("SOURCE", std::string("Gru\xDF"));
    ASSERT_TRUE(table.COMMIT());
    for (const char* system : {"SysCodes.DBF", "SysTable.DBF", "SysUsers.DBF"})
      ASSERT_TRUE(spec.CREATE(root_ + "system/" + system, {{"NAME", 'C', 10, 0}})) << spec.LASTERROR();
  }
  fs::remove(root_ + "data/Notes.dbf");  // the delivery's stand-in is no table

  // The exit: the stored backup folder, as written; Enter with nothing typed.
  const std::string backup = userHome_ + "/" + GetParam().backup + "/";
  fs::create_directories(backup);
  install_.setAppValue("BackupPath", backup);
  install_.setAppValue("BackupMode", "B");
  install_.setAppValue("BackupType", "H");
  ASSERT_TRUE(app_->DATAMASTER->REGISTRYREAD());  // as the start reads the installation
  EXPECT_EQ(stored("BackupPath"), backup) << "read as written: something stands there";
  {
    DLGEXITBACKUP dialog(nullptr, true, true);
    QString shownFolder;
    testing_gui::onNextModal([&](QWidget* box) {
      shownFolder = dialog._SLE_Dir->text();
      pressEnter(box);
    });
    EXPECT_EQ(dialog.showModal(), 1);
    EXPECT_EQ(dialog.BACKUPMODE, "B");
    EXPECT_EQ(shownFolder, gui::pathToQt(backup));
  }
  EXPECT_EQ(stored("BackupPath"), backup);
  if (asShown(backup) != backup) {
    EXPECT_FALSE(fs::exists(asShown(backup))) << "no new folder under the name shown";
  }
  {
    ModalDriver user({"&OK"});
    EXPECT_TRUE(app_->DATAMASTER->BACKUPDATA());
    for (const SeenBox& box : user.seen) ADD_FAILURE() << box.caption << ": " << box.text;
  }
  EXPECT_EQ(readBytes(backup + "NOTEKEEP.DBF"), readBytes(notes));

  // The next start: the installation and the backup folder read as written.
  EXPECT_TRUE(start({}));
  EXPECT_TRUE(seen_.empty());
  ASSERT_TRUE(app_->DATAMASTER->REGISTRYREAD());
  EXPECT_EQ(stored("InstallRoot"), root_);
  EXPECT_EQ(stored("BackupPath"), backup);
}

INSTANTIATE_TEST_SUITE_P(Homes, HomeBytes,
                         testing::Values(HomeBytesCase{"Latin1", "j\xE9r\xF4me", "Sicherung-J\xF6ns \xD1"},
                                         HomeBytesCase{"Utf8", "J\xC3\xB6ns \xC3\x91u\xC3\xB1o",
                                                       "Sicherung-J\xC3\xB6ns"}),
                         [](const testing::TestParamInfo<HomeBytesCase>& info) { return info.param.what; });

}  // namespace
