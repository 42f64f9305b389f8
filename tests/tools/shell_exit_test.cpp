// The program's exit as the user goes through it from the notes shell: the exit-and-backup
// dialog (which the shell finds registered, not included) filled in and answered, the boxes that
// follow answered, and what the running application shows and keeps when the user comes back to
// it; the status bar's messages giving way after the user's time.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>

#include "app/start.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "data/ds_systables.h"
#include "platform/runtime/text_basics.h"
#include "notes/shell/qivmainmenu.h"
#include "platform/gui/child_window.h"
#include "platform/gui/menu.h"
#include "platform/gui/termination_request.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"
#include "tools/dlgexitbackup.h"

namespace {

class NotesShellExit : public testing::Test {
 protected:
  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  std::string folderOf(const std::string& name) { return run_.install.temp().path() + name + "/"; }

  // Chooses Exit in the main menu and plays the user's part: the exit-and-backup dialog gets
  // fill (which picks the exit mode and the backup places), then OK; the boxes that follow are
  // answered in order (see ModalDriver) and what they showed is kept in seen.
  void exitWith(std::function<void(DLGEXITBACKUP&)> fill, std::vector<std::string> answers = {}) {
    testing_gui::onNextModal(
        [this, fill, answers](QWidget* dialog) {
          auto& exit = *static_cast<DLGEXITBACKUP*>(dialog);
          fill(exit);
          driver_.emplace(answers);
          if (exit.isVisible()) QTest::mouseClick(exit._DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
        },
        10000, "DLGEXITBACKUP");
    ASSERT_TRUE(shell().mainMenu()->choose(menus::QIVMainMenu::APPEXIT));
    if (driver_) seen = driver_->seen;
    driver_.reset();
  }
  static void pick(QRadioButton* mode) { QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(6, mode->height() / 2)); }
  static void type(QLineEdit* edit, const std::string& text) {
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  // The workspace as the user sees it: not the plain background of an empty workspace.
  bool workspacePainted() {
    QWidget* viewport = shell().clientArea()->viewport();
    const QImage shown = viewport->grab().toImage();
    const QColor plain = shell().clientArea()->background().color();
    const QPoint middle(shown.width() / 2, shown.height() / 2);
    return shown.pixelColor(middle) != plain && shown.pixelColor(QPoint(2, 2)) != plain;
  }

  StartedApplication run_;
  std::vector<SeenBox> seen;

 private:
  std::optional<ModalDriver> driver_;
};

// Alt+F4 in a window whose menu holds the exit (the query view's) is still the shell's exit: its
// dialog stands over the shell, not over that window at the right edge of the work area.
TEST_F(NotesShellExit, TheExitAskedFromAWindowsMenuStandsOverTheShell) {
  ASSERT_TRUE(run_.start());
  shell().NOTESQUERYAPP();
  gui::ChildWindow* query = shell().activeChild();
  ASSERT_NE(query, nullptr);
  ASSERT_NE(query->menu(), nullptr);
  ASSERT_TRUE(query->menu()->accelerators().find(QKeySequence(Qt::AltModifier | Qt::Key_F4)));
  QWidget* frame = query->subWindow();
  frame->move(shell().clientArea()->viewport()->width() - frame->width(), 0);
  const QPoint windowCentre = QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()).center();
  const QPoint shellCentre = shell().frameGeometry().center();
  ASSERT_GT((windowCentre - shellCentre).manhattanLength(), 40);
  std::optional<QPoint> boxCentre;
  testing_gui::onNextModal(
      [&boxCentre](QWidget* dialog) {
        boxCentre = dialog->frameGeometry().center();
        QTest::keyClick(dialog, Qt::Key_Escape);  // back to the application
      },
      10000, "DLGEXITBACKUP");
  QWidget* focus = query->focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_F4, Qt::AltModifier);
  ASSERT_TRUE(boxCentre.has_value());
  EXPECT_LE((*boxCentre - shellCentre).manhattanLength(), 2) << boxCentre->x() << "," << boxCentre->y();
  EXPECT_FALSE(app().APPEXITING);
}

TEST_F(NotesShellExit, EveryWayBackToTheApplicationPaintsTheWorkspaceAgain) {
  ASSERT_TRUE(run_.start());
  ASSERT_TRUE(workspacePainted());
  const std::function<void(DLGEXITBACKUP&)> ways[] = {
      [](DLGEXITBACKUP& d) { pick(d._RB_ExitReturn); },  // then OK
      [](DLGEXITBACKUP& d) { QTest::keyClick(&d, Qt::Key_Escape); },
      [](DLGEXITBACKUP& d) { d.close(); },  // the close box
  };
  for (std::size_t way = 0; way < std::size(ways); ++way) {
    exitWith(ways[way]);
    EXPECT_FALSE(app().APPEXITING) << way;
    EXPECT_TRUE(shell().isVisible()) << way;
    ASSERT_NE(shell().OWINPAINT, nullptr) << way;
    EXPECT_EQ(shell().OWINPAINT->HWND(), shell().clientArea()->viewport()) << way;
    EXPECT_TRUE(workspacePainted()) << way;
    EXPECT_TRUE(app().BACKGROUNDTASKSACTIVE) << way;
    EXPECT_TRUE(app().NOTESSERVER->USED()) << way;
  }
}

TEST_F(NotesShellExit, RebuildThenReturnAfterAnIncompleteBackupKeepsTheTopicsFound) {
  ASSERT_TRUE(run_.start());
  data::DS_SYSTABLES& tables = *app().TABLES;
  ASSERT_TRUE(tables.APPEND());
  tables.FIELDPUT("SYSTYPE", std::string("AT"));
  tables.FIELDPUT("SYSCODE", std::string("000001"));
  tables.FIELDPUT("SYSMARK", std::string("M"));
  tables.FIELDPUT("SYSSORT", std::string("M"));
  tables.FIELDPUT("SYSDESC", std::string("Gardening"));
  tables.COMMIT();
  tables.UNLOCK();
  const data::CodeList topics{{"Gardening", "000001"}};
  ASSERT_EQ(tables.FILLUSINGARRAYGET("AT", "", false, "TypeDesc", true), topics);

  // Back up to an external disk, rebuild the system files; the disk is not there.
  exitWith(
      [this](DLGEXITBACKUP& d) {
        pick(d._RB_ExitBackup);
        d._CK_BackupFloppy->setChecked(true);
        d._CK_BackupHarddisk->setChecked(false);
        type(d._SLE_Drive, folderOf("usb"));
        d._CK_ReindexSysFiles->setChecked(true);
      },
      {"&REBUILD", "&CANCEL", "&Return to Application"});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].caption, "SYSTEM FILES REBUILD");
  EXPECT_NE(seen[2].text.find("NOT complete"), std::string::npos);
  EXPECT_FALSE(app().APPEXITING);

  // The system indexes are there again, and the code tables answer as before the exit.
  const std::string system = app().DATAMASTER->PATHSYS();
  for (const char* name : {"SysLocks", "SysDBFs", "SysCDXs", "SysTable", "SysUsers"})
    EXPECT_TRUE(sys::fileExists(system + name + ".CDX")) << name;
  ASSERT_TRUE(app().TABLES && app().TABLES->USED());
  EXPECT_EQ(app().TABLES->FILLUSINGARRAYGET("AT", "", false, "TypeDesc", true), topics);
  EXPECT_EQ(app().TABLES->DESCGET("AT", "000001").substr(0, 9), "Gardening");
  EXPECT_TRUE(workspacePainted());
}

TEST_F(NotesShellExit, ExternalDiskTypedInTheDialogIsTheOneTheBackupAsksForAndFills) {
  ASSERT_TRUE(run_.start());  // no disk known at start-up
  const std::string disk = folderOf("usb stick");
  std::filesystem::create_directories(disk);
  exitWith(
      [&](DLGEXITBACKUP& d) {
        pick(d._RB_ExitBackup);
        d._CK_BackupFloppy->setChecked(true);
        d._CK_BackupHarddisk->setChecked(false);
        type(d._SLE_Drive, disk);
      },
      {"&BACKUP"});
  ASSERT_EQ(seen.size(), 1u) << seen.back().text;
  EXPECT_EQ(seen[0].text, "INSERT Backup Disk for TODAY in Drive " + disk);
  EXPECT_TRUE(app().APPEXITING);
  for (const char* table :
       {"NoteKeep.dbf", "NoteKeep.fpt", "Attribs.dbf", "Outlines.dbf", "QLists.dbf", "Projects.dbf"})
    EXPECT_TRUE(sys::fileExists(disk + table)) << table;
}

// Copies every table of a backup into an installation's folders as they lie in the backup (the
// tables at its top into data/, those of its "system/" into system/), each without an index:
// the start makes the indexes from the tables.
void restoreBackup(const std::string& backup, const std::string& dataFolder, const std::string& systemFolder) {
  namespace fs = std::filesystem;
  const std::pair<std::string, std::string> parts[] = {{backup, dataFolder}, {backup + "system/", systemFolder}};
  for (const auto& [from, into] : parts) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
      if (entry.is_regular_file()) files.push_back(entry.path());
    // What the installation holds of each restored table goes first, its index included.
    std::vector<fs::path> replaced;
    for (const fs::directory_entry& old : fs::directory_iterator(into))
      for (const fs::path& file : files)
        if (!old.is_directory() && text::upper(old.path().stem().string()) == text::upper(file.stem().string()))
          replaced.push_back(old.path());
    for (const fs::path& old : replaced) fs::remove(old);
    for (const fs::path& file : files) fs::copy_file(file, into + file.filename().string());
  }
}

TEST_F(NotesShellExit, ABackupRestoredIntoAFreshInstallationHoldsEveryNoteWithItsTopicsAndCategories) {
  ASSERT_TRUE(run_.start());
  data::DS_SYSTABLES& tables = *app().TABLES;
  const auto addCode = [&](const std::string& type, const std::string& code, const std::string& name) {
    ASSERT_TRUE(tables.APPEND());
    tables.FIELDPUT("SYSTYPE", type);
    tables.FIELDPUT("SYSCODE", code);
    tables.FIELDPUT("SYSMARK", std::string("M"));
    tables.FIELDPUT("SYSSORT", std::string("M"));
    tables.FIELDPUT("SYSDESC", name);
    tables.COMMIT();
    tables.UNLOCK();
  };
  addCode("AT", "000901", "Gardening");
  addCode("CA", "99", "Grandmother's Recipes");
  const data::CodeList categories = tables.FILLUSINGARRAYGET("CA", "", false, "TypeCode", true);
  const std::string dataFolder = app().DATAMASTER->PATHDATA();
  const std::string systemFolder = app().DATAMASTER->PATHSYS();
  appendShared(dataFolder + "NoteKeep.dbf", {{{"NOTECODE", std::string("000901")},
                                              {"SOURCE", std::string("Roses")},
                                              {"CATEGORY", double(categories.size())},
                                              {"NOTEMEMO", std::string("Prune in March.")}}});
  appendShared(dataFolder + "Attribs.dbf", {{{"NOTECODE", std::string("000901")}, {"SYSCODE", std::string("000901")}}});

  const std::string disk = folderOf("usb");
  std::filesystem::create_directories(disk);
  exitWith(
      [&](DLGEXITBACKUP& d) {
        pick(d._RB_ExitBackup);
        d._CK_BackupFloppy->setChecked(true);
        d._CK_BackupHarddisk->setChecked(false);
        type(d._SLE_Drive, disk);
      },
      {"&BACKUP"});
  ASSERT_TRUE(app().APPEXITING);

  // The installation loses its tables: every one of data/, and those of system/ the user makes.
  run_.restart();
  std::filesystem::remove_all(dataFolder);
  std::filesystem::create_directories(dataFolder);
  for (const char* name : {"SysTable", "SysCodes", "SysUsers"})
    for (const char* ext : {".DBF", ".CDX"}) std::filesystem::remove(systemFolder + name + ext);
  restoreBackup(disk, dataFolder, systemFolder);

  {
    ModalDriver user;
    const bool started = run_.start();
    for (const SeenBox& box : user.seen) ADD_FAILURE() << box.caption << ": " << box.text;
    ASSERT_TRUE(started);
  }
  data::DS_NOTES& notes = *app().NOTESSERVER;
  ASSERT_TRUE(notes.SEEK(xbase::Value(std::string("000901"))));
  EXPECT_EQ(text::trim(xbase::textOf(notes.FIELDGET("SOURCE"))), "Roses");
  EXPECT_EQ(text::trim(xbase::textOf(notes.FIELDGET("NOTEMEMO"))), "Prune in March.");
  EXPECT_EQ(notes.FIELDGET("CATEGORY"), xbase::Value(double(categories.size())));
  ASSERT_TRUE(app().TABLES && app().TABLES->USED());
  EXPECT_EQ(app().TABLES->FILLUSINGARRAYGET("CA", "", false, "TypeCode", true), categories);
  EXPECT_EQ(text::trim(app().TABLES->DESCGET("AT", "000901")), "Gardening");
  xbase::DBSERVER links(dataFolder + "Attribs.dbf", true);
  ASSERT_TRUE(links.USED());
  ASSERT_EQ(links.LASTREC(), 1u);
  links.GOTO(1);
  EXPECT_EQ(xbase::textOf(links.FIELDGET("SYSCODE")), "000901");
}

TEST_F(NotesShellExit, StatusMessagesGiveWayToTheStandingNoticeAfterTheUsersTimeOut) {
  // A user whose messages stand for one second.
  KELREGISTRY().writeStrings("KEL\\QIV\\UserData\\KEL", {{"Beep", "1"}, {"StatusBarTimeOut", "1"}});
  ASSERT_TRUE(run_.start());
  const std::string notice = "Quorva Software Systems - QIV Scrivlane";
  // The start's last message ("The Lessons Guide is not available ...") gives way as well.
  EXPECT_TRUE(QTest::qWaitFor([&] { return run_.status() == notice; }, 5000)) << run_.status();
  app().MSG24("BACKING UP QLISTS.DBF ...");
  EXPECT_EQ(run_.status(), "BACKING UP QLISTS.DBF ...");
  EXPECT_TRUE(QTest::qWaitFor([&] { return run_.status() == notice; }, 5000)) << run_.status();
}

// The desktop's log-out while the exit-and-backup dialog waits: the dialog goes unanswered and
// the program ends as its quiet exit does; the settings keep no placeholder for a backup disk
// or folder nobody gave (the dialog's look at them wrote "<Unknown>", which the next exit then
// offered as the backup place).
TEST_F(NotesShellExit, TheEndOfTheSessionDuringTheExitDialogStoresNoPlaceholderForABackupPlace) {
  ASSERT_TRUE(run_.start());
  const std::string settings = run_.install.settingsFolder() + "/settings.txt";
  // The settings' lines that name a backup option and hold the placeholder.
  const auto placeholders = [&] {
    std::vector<std::string> found;
    const std::string text = readBytes(settings);
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      if (line.find("Backup") != std::string::npos && line.find("<Unknown>") != std::string::npos)
        found.push_back(line);
    }
    return found;
  };
  ASSERT_TRUE(placeholders().empty()) << "a fresh installation holds none";
  APP_LOGOUTSETUP();
  bool dialogShown = false;
  testing_gui::onNextModal(
      [&](QWidget*) {
        dialogShown = true;
        std::raise(SIGTERM);
      },
      10000, "DLGEXITBACKUP");
  // Alt+F4, the shell's Exit, as the user presses it.
  testing_gui::runLoopUntil([this] { return app().APPEXITING; },
                            [this] { QTest::keyClick(&shell(), Qt::Key_F4, Qt::AltModifier); });
  gui::TerminationRequest::install({});
  EXPECT_TRUE(dialogShown);
  ASSERT_TRUE(app().APPEXITING);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(placeholders(), std::vector<std::string>{});
  EXPECT_NE(readBytes(settings).find("ShellSize"), std::string::npos) << "the exit wrote the settings";
}

// A refused folder in the dialog's field (stored from an earlier version: the data folder) and
// the user leaves without a backup: Alt+F4, "Exit Application without Backup" and OK by the
// mouse, the hard-disk backup ticked or not. The program ends; no refusal, no dialog again, and
// the refused folder is not stored anew.
TEST_F(NotesShellExit, LeavingWithoutABackupNeedsNoFolderEvenARefusedOne) {
  for (const bool untick : {true, false}) {
    SCOPED_TRACE(untick ? "hard-disk backup unticked" : "hard-disk backup ticked");
    if (!untick) run_.restart();
    run_.install.setAppValue("BackupMode", "B");
    run_.install.setAppValue("BackupType", "BH");
    run_.install.setAppValue("BackupPath", run_.install.data());
    ASSERT_TRUE(run_.start());
    int dialogs = 0;
    std::vector<SeenBox> boxes;
    std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
      ++dialogs;
      auto& exit = *static_cast<DLGEXITBACKUP*>(dialog);
      EXPECT_EQ(exit._SLE_Dir->text().toStdString(), run_.install.data());
      pick(exit._RB_ExitApp);
      if (untick) {
        QCheckBox* harddisk = exit._CK_BackupHarddisk;
        QTest::mouseClick(harddisk, Qt::LeftButton, {}, QPoint(6, harddisk->height() / 2));
        EXPECT_FALSE(harddisk->isChecked());
      }
      ModalDriver user({"&OK"});
      QTest::mouseClick(exit._DLGEXITBACKUP::_PB_OK, Qt::LeftButton);
      boxes = user.seen;
      if (exit.isVisible()) QTest::keyClick(&exit, Qt::Key_F4, Qt::AltModifier);  // as the user gives up
    };
    testing_gui::onNextModal(answer, 10000, "DLGEXITBACKUP");
    testing_gui::runLoopUntil([&] { return app().APPEXITING || (dialogs > 0 && !QApplication::activeModalWidget()); },
                              [this] { QTest::keyClick(&shell(), Qt::Key_F4, Qt::AltModifier); });
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(boxes.empty()) << boxes.front().caption << ": " << boxes.front().text;
    EXPECT_TRUE(app().APPEXITING) << "the exit was refused";
    EXPECT_FALSE(shell().isVisible());
    EXPECT_EQ(KELREGISTRY().GETSTRING("KEL\\QIV\\AppData", "BackupMode"), "A");
    EXPECT_EQ(KELREGISTRY().GETSTRING("KEL\\QIV\\AppData", "BackupPath"), run_.install.data()) << "as it was";
  }
}

}  // namespace
