// A user whose home folder and backup folder have accents in their names: the set-up, a note,
// the exit's backup into a folder typed into the exit dialog and the uninstall show every path
// as the file system writes it, and the settings keep the file system's bytes (UTF-8), while the
// note keeps the tables' code page.
#include <filesystem>
#include <string>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "data/datamaster.h"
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

}  // namespace
