// The exit-and-backup dialog: how it opens from the stored choices, what OK stores and hands to
// the data master, the refusals of a backup without a place, the backup folder picked with a
// double click, and Escape / the close box meaning "Return to Application".
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/errormaster.h"
#include "core/kelregistry.h"
#include "data/datamaster.h"
#include "tests/support/environment.h"
#include "tests/support/test_app.h"
#include "tests/support/text_fit.h"
#include "tools/dlgexitbackup.h"
#include "windows/slefilepath.h"

namespace {

constexpr const char* kAppData = "KEL\\QIV\\AppData";

// The application with a folder picker the test answers: each pick takes the next answer ("" is
// a cancelled picker) and notes the title and the folder it started in.
class PickingApp : public TestApp {
 public:
  std::vector<std::string> answers;
  std::vector<std::string> titles, starts;
  std::string pickFolder(const std::string& title, const std::string& startFolder) override {
    titles.push_back(title);
    starts.push_back(startFolder);
    if (answers.empty()) return {};
    std::string answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

class ExitBackupDialog : public testing::Test {
 protected:
  void SetUp() override {
    install_.recordRoot();
    app_->DATAMASTER->PATHSSET(install_.root());
    app_->DATAMASTER->BACKUPTYPESET("B", "");
  }
  std::string stored(const std::string& name) { return KELREGISTRY().GETSTRING(kAppData, name); }
  void store(const std::string& name, const std::string& value) { install_.setAppValue(name, value); }

  // The dialog as the shell shows it, run without blocking the test.
  std::unique_ptr<DLGEXITBACKUP> open(bool pathEditable = true) {
    auto dialog = std::make_unique<DLGEXITBACKUP>(nullptr, pathEditable, true);
    dialog->setModal(false);
    dialog->show();
    return dialog;
  }
  // Clicks the button on its indicator (the control is wider than its caption).
  static void pickMode(QRadioButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  static void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  // The backup folder as the user names it: a double click and the picker's answer.
  void pickFolder(DLGEXITBACKUP& dialog, const std::string& folder) {
    app_->answers = {folder};
    QTest::mouseDClick(dialog._SLE_Dir, Qt::LeftButton);
  }

  StartedApp<PickingApp> run_;
  Installation& install_ = run_.install;
  std::unique_ptr<PickingApp>& app_ = run_.app;
};

TEST_F(ExitBackupDialog, OpensWithTheStoredModeAndBackupPlaces) {
  struct Case {
    std::string mode, type;
    QRadioButton* DLGEXITBACKUP::*button;
    bool floppy, hardDisk, floppyEnabled, hardDiskEnabled;
  };
  const Case cases[] = {
      {"B", "", &DLGEXITBACKUP::_RB_ExitBackup, false, true, true, true},  // no type yet: hard disk
      {"A", "BFH", &DLGEXITBACKUP::_RB_ExitApp, true, true, true, true},
      {"", "F", &DLGEXITBACKUP::_RB_ExitReturn, true, false, true, false},
      {"X", "H", &DLGEXITBACKUP::_RB_ExitReturn, false, true, false, true},
  };
  for (const Case& c : cases) {
    store("BackupMode", c.mode);
    store("BackupType", c.type);
    store("BackupDevice", "/media/usb");
    auto d = open();
    EXPECT_EQ(d->windowTitle().toStdString(), "QUORVA SOFTWARE SYSTEMS - Exit and Backup Options");
    EXPECT_TRUE((d.get()->*c.button)->isChecked()) << c.mode;
    EXPECT_EQ(d->_CK_BackupFloppy->isChecked(), c.floppy) << c.type;
    EXPECT_EQ(d->_CK_BackupHarddisk->isChecked(), c.hardDisk) << c.type;
    EXPECT_EQ(d->_CK_BackupFloppy->isEnabled(), c.floppyEnabled) << c.type;
    EXPECT_EQ(d->_SLE_Drive->isEnabled(), c.floppyEnabled) << c.type;
    EXPECT_EQ(d->_CK_BackupHarddisk->isEnabled(), c.hardDiskEnabled) << c.type;
    EXPECT_EQ(d->_SLE_Dir->isEnabled(), c.hardDiskEnabled) << c.type;
    EXPECT_EQ(d->_SLE_Drive->text(), QStringLiteral("/media/usb"));
  }
  // Without a stored folder the default stands in the folder edit; a fixed folder is greyed.
  EXPECT_EQ(open()->_SLE_Dir->text().toStdString(), install_.root() + "backup/");
  auto fixed = open(false);
  EXPECT_FALSE(fixed->_SLE_Dir->isEnabled());
  EXPECT_EQ(fixed->_SLE_Dir->text().toStdString(), install_.root() + "backup/");
}

TEST_F(ExitBackupDialog, EscapeAndTheCloseBoxReturnToTheApplicationAndStoreNothing) {
  store("BackupMode", "A");
  for (int way = 0; way < 2; ++way) {
    auto d = open();
    d->_CK_BackupFloppy->setChecked(true);
    if (way == 0) QTest::keyClick(d.get(), Qt::Key_Escape);
    else d->close();
    EXPECT_FALSE(d->isVisible()) << way;
    EXPECT_EQ(d->BACKUPMODE, "R") << way;
    EXPECT_EQ(stored("BackupMode"), "A");
    EXPECT_EQ(stored("BackupType"), "");
    EXPECT_EQ(app_->DATAMASTER->BACKUPTYPE(), "B");
  }
  // Choosing "Return to Application" and OK stores nothing either.
  auto d = open();
  pickMode(d->_RB_ExitReturn);
  QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
  EXPECT_EQ(d->BACKUPMODE, "R");
  EXPECT_EQ(d->result(), 1);
  EXPECT_EQ(stored("BackupMode"), "A");
}

TEST_F(ExitBackupDialog, BackupWithoutAPlaceIsRefusedAndTheDialogStays) {
  store("BackupMode", "B");
  auto d = open();
  d->_CK_BackupHarddisk->setChecked(false);
  {
    ModalDriver driver({"&OK"});
    QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].text.find("needs a place for the backup"), std::string::npos);
  }
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->BACKUPMODE, "R");

  d->_CK_BackupFloppy->setChecked(true);  // an external disk that is not named
  d->_SLE_Drive->clear();
  {
    ModalDriver driver({"&OK"});
    QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].text.find("needs the disk"), std::string::npos);
  }
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(stored("BackupType"), "");
  EXPECT_EQ(app_->DATAMASTER->BACKUPTYPE(), "B");
}

TEST_F(ExitBackupDialog, OkStoresTheBackupTypeInItsOrderAndHandsItToTheDataMaster) {
  struct Case {
    bool floppy, hardDisk;
    std::string expected;
  };
  const Case cases[] = {{true, true, "BFH"}, {false, true, "BH"}, {true, false, "BF"}};
  for (const Case& c : cases) {
    auto d = open();
    pickMode(d->_RB_ExitBackup);
    d->_CK_BackupFloppy->setChecked(c.floppy);
    d->_CK_BackupHarddisk->setChecked(c.hardDisk);
    type(d->_SLE_Drive, QStringLiteral("  /media/usb  "));
    d->_CK_ReindexSysFiles->setChecked(c.floppy);
    QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->BACKUPMODE, "B");
    EXPECT_EQ(d->REINDEXSYSFILES(), c.floppy);
    EXPECT_EQ(stored("BackupMode"), "B");
    EXPECT_EQ(stored("BackupType"), c.expected);
    EXPECT_EQ(stored("BackupDevice"), "/media/usb");
    EXPECT_EQ(app_->DATAMASTER->BACKUPTYPE(), c.expected);
  }
  // Exit without a backup stores the choices as well.
  auto d = open();
  pickMode(d->_RB_ExitApp);
  d->_CK_BackupFloppy->setChecked(false);
  d->_CK_BackupHarddisk->setChecked(false);
  QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
  EXPECT_EQ(d->BACKUPMODE, "A");
  EXPECT_EQ(stored("BackupType"), "B");
}

TEST_F(ExitBackupDialog, TheBackupFolderIsPickedWithADoubleClickAndStoredWithOneSlash) {
  const std::string own = install_.temp().path() + "mine";
  std::filesystem::create_directories(own);
  auto d = open();
  const QString shown = d->_SLE_Dir->text();
  QTest::keyClicks(d->_SLE_Dir, "typed");  // a path field takes no typing
  EXPECT_EQ(d->_SLE_Dir->text(), shown);
  pickFolder(*d, "");  // the picker cancelled
  EXPECT_EQ(d->_SLE_Dir->text(), shown);
  EXPECT_EQ(app_->titles, std::vector<std::string>{"Backup Folder"});
  EXPECT_EQ(app_->starts, std::vector<std::string>{shown.toStdString()});
  pickFolder(*d, own);
  EXPECT_EQ(d->_SLE_Dir->text().toStdString(), own);
  pickMode(d->_RB_ExitBackup);
  QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
  EXPECT_EQ(stored("BackupPath"), own + "/");
  EXPECT_EQ(app_->DATAMASTER->PATHBACK(), own + "/");

  // A folder the caller fixed takes no pick.
  auto fixed = open(false);
  pickFolder(*fixed, own);
  EXPECT_EQ(fixed->_SLE_Dir->text().toStdString(), install_.root() + "backup/");
}

TEST_F(ExitBackupDialog, AStoredFolderSinceRemovedIsMadeAgainWhenTheBackupGoesThere) {
  const std::string fresh = install_.temp().path() + "backups/of today/";
  store("BackupPath", fresh);
  auto d = open();
  EXPECT_EQ(d->_SLE_Dir->text().toStdString(), fresh);
  pickMode(d->_RB_ExitBackup);
  QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->BACKUPMODE, "B");
  EXPECT_TRUE(std::filesystem::is_directory(fresh));
  EXPECT_EQ(stored("BackupPath"), fresh);
  EXPECT_EQ(app_->DATAMASTER->PATHBACK(), fresh);
  EXPECT_FALSE(std::filesystem::exists(install_.root() + "backup/")) << "the default is not made";

  // Without the hard-disk backup, a missing folder goes back to the default, which is not made.
  store("BackupPath", install_.temp().path() + "nowhere");
  d = open();
  pickMode(d->_RB_ExitApp);
  d->_CK_BackupHarddisk->setChecked(false);
  QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
  EXPECT_EQ(stored("BackupPath"), install_.root() + "backup/");
  EXPECT_FALSE(std::filesystem::exists(install_.temp().path() + "nowhere"));
}

TEST_F(ExitBackupDialog, FolderThatCannotBeMadeIsRefusedAndTheDialogStays) {
  const std::string blocker = install_.temp().path() + "a file";
  writeBytes(blocker, "x");
  store("BackupPath", blocker + "/backup");
  auto d = open();
  pickMode(d->_RB_ExitBackup);
  {
    ModalDriver driver({"&OK"});
    QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].text.find("The backup folder " + blocker + "/backup/ could not be created"),
              std::string::npos)
        << driver.seen[0].text;
  }
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->BACKUPMODE, "R");
  EXPECT_EQ(d->_SLE_Dir->text().toStdString(), blocker + "/backup");  // as shown, to be picked anew
  EXPECT_EQ(stored("BackupPath"), blocker + "/backup");
  EXPECT_EQ(app_->DATAMASTER->BACKUPTYPE(), "B");
}

// A folder the backup would refuse at the exit (and the defragment, which takes the same
// folder) is refused at OK: the dialog stays, nothing is made there and nothing stored.
TEST_F(ExitBackupDialog, AFolderNoBackupMayTakeIsRefusedBeforeItIsMadeOrStored) {
  const std::string home = install_.temp().path() + "home/";
  std::filesystem::create_directories(home);
  ScopedEnv homeEnv("HOME", home);
  struct Case {
    std::string folder;
    bool external;
    std::string said;
  };
  const std::vector<Case> cases{
      {install_.root() + "data/", false,
       "The backup folder " + install_.root() +
           "data/ cannot take the backup: it is the data folder, which holds the tables themselves, or a folder "
           "inside it.  Choose another folder."},
      {install_.root() + "reports/old/", false, "it is a folder of the installation other than its backup folder"},
      {home, true,
       "The external disk " + home + " cannot take the backup: it is your home folder or a folder above it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    auto d = open();
    pickMode(d->_RB_ExitBackup);
    d->_CK_BackupFloppy->setChecked(c.external);
    d->_CK_BackupHarddisk->setChecked(!c.external);
    if (c.external) type(d->_SLE_Drive, QString::fromStdString(c.folder));
    else pickFolder(*d, c.folder);
    {
      ModalDriver driver({"&OK"});
      QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
      ASSERT_EQ(driver.seen.size(), 1u);
      EXPECT_NE(driver.seen[0].text.find(c.said), std::string::npos) << driver.seen[0].text;
    }
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->BACKUPMODE, "R");
    EXPECT_EQ(stored("BackupPath"), "");
    EXPECT_EQ(stored("BackupType"), "");
    EXPECT_EQ(app_->DATAMASTER->BACKUPTYPE(), "B");
  }
  EXPECT_FALSE(std::filesystem::exists(install_.root() + "reports/old/"));
}

// With the hard-disk backup unticked the folder shown is stored all the same, and it is the
// defragment's backup folder: one no backup may take is refused at OK for a backup to the
// external disk, and nothing is stored. Leaving without a backup needs no folder: the exit goes
// on, the refused folder (shown from the settings, or picked now) is not stored, the stored
// one stays and the log says why.
TEST_F(ExitBackupDialog, ARefusedFolderWithTheHardDiskBackupUntickedStopsABackupButNotAnExitWithout) {
  std::filesystem::create_directories(install_.root() + "data/");
  ASSERT_TRUE(app_->ERRORMASTER->SETUP("1"));
  const std::string refusal = "The backup folder " + install_.root() +
                              "data/ cannot take the backup: it is the data folder, which holds the tables "
                              "themselves, or a folder inside it.  Choose another folder.";
  struct Case {
    const char* what;
    QRadioButton* DLGEXITBACKUP::*mode;
    std::string storedBefore;  // BackupPath as stored when the dialog opens
    bool pickRefused;          // the refused folder picked in the dialog
    bool leaves;
  };
  const std::string mine = install_.temp().path() + "mine/";
  std::filesystem::create_directories(mine);
  const Case cases[] = {
      {"backup to the external disk", &DLGEXITBACKUP::_RB_ExitBackup, install_.root() + "data/", false, false},
      {"exit without backup, refused folder stored", &DLGEXITBACKUP::_RB_ExitApp, install_.root() + "data/", false,
       true},
      {"exit without backup, refused folder picked", &DLGEXITBACKUP::_RB_ExitApp, mine, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store("BackupMode", "R");
    store("BackupType", "");
    store("BackupPath", c.storedBefore);
    store("BackupDevice", "/media/usb");
    auto d = open();
    if (c.pickRefused) pickFolder(*d, install_.root() + "data/");
    EXPECT_EQ(d->_SLE_Dir->text().toStdString(), install_.root() + "data/");
    pickMode(d.get()->*c.mode);
    QCheckBox* floppy = d->_CK_BackupFloppy;
    if (!floppy->isChecked()) QTest::mouseClick(floppy, Qt::LeftButton, {}, QPoint(6, floppy->height() / 2));
    QCheckBox* harddisk = d->_CK_BackupHarddisk;
    QTest::mouseClick(harddisk, Qt::LeftButton, {}, QPoint(6, harddisk->height() / 2));
    ASSERT_FALSE(harddisk->isChecked());
    {
      ModalDriver driver({"&OK"});
      d->_DLGEXITBACKUP::_PB_OK->setFocus();
      QTest::keyClick(d->_DLGEXITBACKUP::_PB_OK, Qt::Key_Space);
      if (c.leaves) {
        EXPECT_TRUE(driver.seen.empty()) << driver.seen.front().text;
      } else {
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_NE(driver.seen[0].text.find(refusal), std::string::npos) << driver.seen[0].text;
      }
    }
    EXPECT_EQ(d->isVisible(), !c.leaves);
    EXPECT_EQ(d->BACKUPMODE, c.leaves ? "A" : "R");
    EXPECT_EQ(stored("BackupMode"), c.leaves ? "A" : "R");
    EXPECT_EQ(stored("BackupType"), c.leaves ? "BF" : "");
    EXPECT_EQ(stored("BackupPath"), c.storedBefore) << "as it was";
    if (c.leaves) {
      const std::string log = readBytes(app_->ERRORMASTER->repairLogPath());
      EXPECT_NE(log.find("The backup folder " + install_.root() + "data/ was not stored at the exit without backup"),
                std::string::npos)
          << log;
    }
  }
}

TEST_F(ExitBackupDialog, ExternalDiskTypedIsHandedToTheDataMaster) {
  store("BackupDevice", "/media/old");
  app_->DATAMASTER->BACKUPDATAINIT("B", "", "/media/old", "BF");
  auto d = open();
  pickMode(d->_RB_ExitBackup);
  d->_CK_BackupFloppy->setChecked(true);
  type(d->_SLE_Drive, QStringLiteral(" /media/usb "));
  QTest::mouseClick(d->_DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
  EXPECT_EQ(stored("BackupDevice"), "/media/usb");
  EXPECT_EQ(app_->DATAMASTER->BACKUPDRIVE(), "/media/usb/");
}

TEST_F(ExitBackupDialog, ShowsItsCaptionAndEveryChoiceWholeWithTheControlsCentred) {
  auto dialog = open();
  for (const std::string& fault : testing_gui::captionOverflows(dialog.get())) ADD_FAILURE() << fault;
  // The title bar has room for "QUORVA SOFTWARE SYSTEMS - Exit and Backup Options" in a bold
  // title font beside the window's icon and close button.
  QFont title = QApplication::font("QMdiSubWindowTitleBar");
  title.setBold(true);
  const QFontMetrics metrics(title);
  EXPECT_GE(dialog->width(), metrics.horizontalAdvance(dialog->windowTitle()) + 4 * metrics.height());
  // The layout's margins stay equal on both sides of the wider dialog.
  int left = dialog->width();
  int right = 0;
  for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    left = std::min(left, child->x());
    right = std::max(right, child->geometry().right() + 1);
  }
  EXPECT_LE(std::abs(left - (dialog->width() - right)), 1) << left << " " << dialog->width() - right;
}

}  // namespace
