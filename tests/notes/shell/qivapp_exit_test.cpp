// The started notes application's exit: with and without an open edit, at the end of the
// session, and with settings that cannot be written.
#include "tests/notes/shell/qivapp_fixture.h"

namespace {

using namespace qivapptest;

// Drives the exit-and-backup dialog: the exit mode's radio button, then OK (or Escape).
void answerExitDialog(const char* radioName) {
  testing_gui::onNextModal(
      [radioName](QWidget* dialog) {
        if (!radioName) {
          QTest::keyClick(dialog, Qt::Key_Escape);
          return;
        }
        auto* radio = dialog->findChild<QRadioButton*>(QString::fromLatin1(radioName));
        if (radio) QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        testing_gui::clickNamed(dialog, "_PB_OK");
      },
      10000, "DLGEXITBACKUP");
}

TEST_F(NotesApplication, FullExitWritesTheUserOptionsTheHelpFlagsAndThePlacement) {
  ASSERT_TRUE(run_.start());
  // Escape in the exit-and-backup dialog: the application goes on.
  answerExitDialog(nullptr);
  ASSERT_TRUE(menu().choose(menus::QIVMainMenu::APPEXIT));
  EXPECT_TRUE(shell().isVisible());
  EXPECT_FALSE(app().APPEXITING);
  EXPECT_TRUE(app().NOTESSERVER->USED());

  answerExitDialog("_RB_ExitApp");
  EXPECT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+F4"))));
  EXPECT_TRUE(app().APPEXITING);
  EXPECT_FALSE(shell().isVisible());
  EXPECT_TRUE(xbase::WorkAreas::instance().openAreas().empty());
  EXPECT_EQ(run_.userValue("ZoomWinWidth"), "500");
  EXPECT_EQ(run_.userValue("QuickListHeight"), "470");
  EXPECT_EQ(run_.userValue("ColorMode"), "3");
  EXPECT_EQ(run_.userValue("LessonsGuideNo"), "0");
  EXPECT_EQ(run_.userValue("AutoHelp"), "111111111");
  EXPECT_EQ(run_.userValue("ShellSize").substr(0, 2), "Z_");
  EXPECT_EQ(KELREGISTRY().GETSTRING("KEL\\QIV\\AppData", "BackupMode"), "A");
}

TEST_F(NotesApplication, ExitWithAnOpenEditTellsTheUserAndReturnsToTheEdit) {
  ASSERT_TRUE(run_.start());
  NotesWindow* note = openKey("N000005");
  ASSERT_NE(note, nullptr);
  note->SETACTION(KELCREATOR::ADDING);
  {
    ModalDriver driver({"&BACK TO EDIT"});
    shell().APPEXIT();
    ASSERT_EQ(driver.seen.size(), 1u);  // no exit-and-backup dialog
    EXPECT_NE(driver.seen[0].text.find("OPEN EDIT: Select Save or Cancel"), std::string::npos);
  }
  EXPECT_FALSE(app().APPEXITING);
  EXPECT_TRUE(shell().isVisible());
  EXPECT_EQ(app().WINDOWMASTER->SIBFIND("N000005"), 1);
  EXPECT_TRUE(app().NOTESSERVER->USED());
  EXPECT_EQ(shell().activeChild(), note);

  // Saved: the quick exit goes through without the dialog.
  note->SETACTION(KELCREATOR::VIEWING);
  shell().APPEXITQUICK();
  EXPECT_TRUE(app().APPEXITING);
  EXPECT_EQ(run_.userValue("AutoOpenWindows"), "N000005");
}

TEST_F(NotesApplication, TheEndOfTheSessionClosesWithoutQuestionsWritingTheOptionsAndClosingTheTables) {
  ASSERT_TRUE(run_.start());
  const std::string errorFolder = app().DATAMASTER->PATHERR();
  NotesWindow* note = openKey("N000005");
  ASSERT_NE(note, nullptr);
  note->SETACTION(KELCREATOR::ADDING);  // an edit nobody is left to save
  APP_LOGOUTSETUP();
  // The program's message loop; the desktop's log-out arrives while a box waits for an answer
  // (the exit refused for the open edit).
  QTimer::singleShot(300, [] { std::raise(SIGTERM); });
  testing_gui::runLoopUntil([this] { return app().APPEXITING; }, [this] { shell().APPEXIT(); });
  EXPECT_TRUE(gui::TerminationRequest::received());
  gui::TerminationRequest::install({});
  ASSERT_TRUE(app().APPEXITING);
  EXPECT_FALSE(shell().isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(xbase::WorkAreas::instance().openAreas().empty()) << "the tables are closed";
  EXPECT_EQ(run_.userValue("AutoOpenWindows"), "N000005");
  EXPECT_EQ(run_.userValue("LessonsGuideNo"), "0");
  EXPECT_FALSE(run_.userValue("ShellSize").empty());
  EXPECT_EQ(run_.userValue("AutoHelp"), "111111111");
  // The cancelled edit is named in the error log.
  std::string logged;
  for (const std::filesystem::directory_entry& file : std::filesystem::directory_iterator(errorFolder))
    logged += readBytes(file.path().string());
  EXPECT_NE(logged.find("Session ended: the open edit in"), std::string::npos);
}

// Settings that cannot be written (a read-only file system, as for a folder that is read-only or
// a full disk): the options changed in the ToolKit are not said to be saved, and the store's words are
// shown once, for the ToolKit's writes and the exit's alike; nothing is written through the link.
TEST_F(NotesApplication, SettingsThatCannotBeWrittenAreToldOnceAndNothingIsSaidSaved) {
  {
    ModalDriver driver;
    ASSERT_TRUE(run_.start());
    for (const SeenBox& box : driver.seen) ADD_FAILURE() << "at the start: " << box.caption << ": " << box.text;
  }
  const std::string file = settingsThatCannotBeWritten();
  const std::string before = readBytes(file);
  shell().statusMessage("", 1);
  std::vector<SeenBox> seen;
  testing_gui::onNextModal(
      [&](QWidget* toolkit) {
        auto* gradient = toolkit->findChild<QAbstractButton*>(QStringLiteral("_CK_WALLPAPERGRADIENT"));
        ASSERT_NE(gradient, nullptr);
        QTest::mouseClick(gradient, Qt::LeftButton, {}, QPoint(6, gradient->height() / 2));
        ModalDriver driver({"&OK"});
        testing_gui::clickNamed(toolkit, "_PB_OK");
        seen = driver.seen;
      },
      10000, "DLGTOOLKIT");
  ASSERT_TRUE(menu().choose(menus::QIVMainMenu::APPTOOLKIT));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "SETTINGS NOT SAVED");
  EXPECT_EQ(seen[0].text, "Your settings could NOT be saved: " + file +
                              ": Read-only file system.\nWhat you change now is used until the program ends, but "
                              "will not be there at the next start.");
  EXPECT_EQ(run_.status().find("will be used"), std::string::npos) << run_.status();
  // The background chosen from the shell: not said to be used either, and no second box.
  app().USERMASTER->USER->SHELLBITMAP = "/pictures/Sky.BMP";
  shell().statusMessage("", 1);
  testing_gui::onNextModal([](QWidget* chooser) {
    auto* gradient = chooser->findChild<QRadioButton*>(QStringLiteral("_RB_Two"));
    if (gradient) gradient->setChecked(true);
    testing_gui::clickNamed(chooser, "_PB_OK");
  });
  shell().WALLPAPERSETUPUSER();
  EXPECT_EQ(run_.status().find("will be used"), std::string::npos) << run_.status();

  // The exit's dozens of writes fail alike: no box of theirs (one would wait unanswered).
  answerExitDialog("_RB_ExitApp");
  EXPECT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+F4"))));
  EXPECT_TRUE(app().APPEXITING);
  EXPECT_EQ(readBytes(file), before);
}

// Settings that cannot be written, found first by the exit: the user is told while the shell
// still stands. Told after it closed, the box vanished with the ending message loop unseen.
TEST_F(NotesApplication, SettingsTheExitCannotWriteAreToldBeforeTheShellCloses) {
  // A first run stores everything its exit stores; the next one changes one option only, so that
  // the user's options are the exit's one write that changes anything, and so fails.
  ASSERT_TRUE(run_.start());
  answerExitDialog("_RB_ExitApp");
  ASSERT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+F4"))));
  run_.restart();
  ASSERT_TRUE(run_.start());
  const std::string file = settingsThatCannotBeWritten();
  const std::string before = readBytes(file);
  app().AUTOOPENQUICKLIST = !app().AUTOOPENQUICKLIST;
  // Whether the shell had its close event (which ends the message loop) when the box came.
  struct CloseWatch : QObject {
    bool closed = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Close) closed = true;
      return false;
    }
  } watch;
  shell().installEventFilter(&watch);
  std::vector<std::pair<std::string, bool>> told;  // caption, whether the shell stood
  testing_gui::onNextModal(
      [&](QWidget* dialog) {
        testing_gui::onNextModal(
            [&](QWidget* box) {
              told.emplace_back(box->windowTitle().toStdString(), !watch.closed);
              QTest::keyClick(box, Qt::Key_Return);
            },
            10000);
        auto* leave = dialog->findChild<QRadioButton*>(QStringLiteral("_RB_ExitApp"));
        if (leave) QTest::mouseClick(leave, Qt::LeftButton, {}, QPoint(6, leave->height() / 2));
        testing_gui::clickNamed(dialog, "_PB_OK");
      },
      10000, "DLGEXITBACKUP");
  EXPECT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+F4"))));
  EXPECT_TRUE(app().APPEXITING);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, "SETTINGS NOT SAVED");
  EXPECT_TRUE(told[0].second) << "told after the shell closed";
  shell().removeEventFilter(&watch);
  EXPECT_EQ(readBytes(file), before);
}

// The end of the session with settings that cannot be written: what the exit could not store is
// noted in the log, never said in a box, which would wait unanswered until the session manager
// killed the program inside it.
TEST_F(NotesApplication, AtTheEndOfTheSessionUnsavedSettingsGoToTheLogNotToABox) {
  ASSERT_TRUE(run_.start());
  const std::string file = settingsThatCannotBeWritten();
  const std::string errors = app().DATAMASTER->PATHERR();
  std::vector<SeenBox> seen;
  {
    ModalDriver driver;
    APP_LOGOUTSETUP();
    testing_gui::runLoopUntil([this] { return app().APPEXITING; }, [] { std::raise(SIGTERM); });
    seen = driver.seen;
  }
  gui::TerminationRequest::install({});
  ASSERT_TRUE(app().APPEXITING);
  for (const SeenBox& box : seen)
    ADD_FAILURE() << "a box at the end of the session: " << box.caption << ": " << box.text;
  std::string logged;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(errors))
    if (entry.path().extension() == ".LOG") logged += readBytes(entry.path().string());
  EXPECT_NE(logged.find("SETTINGS NOT SAVED: Your settings could NOT be saved: " + file + ": Read-only file system"),
            std::string::npos)
      << logged;
}

}  // namespace
