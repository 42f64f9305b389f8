// The notes application started for real on a temporary settings store and installation root:
// what the shell shows (caption, menus, toolbar, context menu, status bar), what start-up set up,
// the failure exits, the commands by menu, toolbar and key, and the exit with and without an
// open edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include "app/autoopen.h"
#include "app/start.h"
#include "app/usermaster.h"
#include "app/windowmaster.h"
#include "core/kelregistry.h"
#include "data/appuser.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "data/ds_projects.h"
#include "notes/shell/qivmainmenu.h"
#include "platform/gui/desktop_opener.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/termination_request.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/system/settings_store.h"
#include "platform/table/work_areas.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/damaged_tables.h"
#include "tests/support/desktop_opener_recorder.h"
#include "tests/support/environment.h"
#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_fit.h"
#include "core/window_keys.h"
#include "tests/support/system_steps_double.h"

namespace {

constexpr const char* kCaption = "QIV Scrivlane - a superior Notes Manager, Outliner, and Report Generator";

std::vector<std::string> actionTexts(const QList<QAction*>& actions) {
  std::vector<std::string> texts;
  for (QAction* a : actions) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return texts;
}

class NotesApplication : public testing::Test {
 protected:
  StartedApplication run_;
  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  gui::Menu& menu() { return *shell().mainMenu(); }
  NotesWindow* openKey(const std::string& key, std::string_view className = windownames::WINNOTES) {
    {
      const WindowRegistrar stand(notesWindowInfo(className));
      if (key == windowkeys::N_QUERY) shell().NOTESQUERYAPP();
      else if (key == "TOPICS") shell().APPTOPICS();
      else shell().NOTESDETAIL(key);
    }
    const uint16_t at = app().WINDOWMASTER->SIBFIND(key);
    return at ? dynamic_cast<NotesWindow*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  // Once started: every write of the settings fails as on a read-only file system (which root
  // is not kept out of otherwise), while they are still read. Answers the settings file.
  std::string settingsThatCannotBeWritten() {
    const std::string file = run_.install.settingsFolder() + "/settings.txt";
    steps_.settingsFault = [](const std::filesystem::path&) { return EROFS; };
    return file;
  }
  SystemStepsDouble steps_;
};

TEST_F(NotesApplication, StartsOnAFreshMachineWithItsShellMenusAndToolbar) {
  ASSERT_TRUE(run_.start());
  EXPECT_EQ(shell().caption(), kCaption);
  EXPECT_TRUE(shell().isVisible());
  EXPECT_TRUE(shell().isMaximized());  // a new user's shell opens maximised
  EXPECT_FALSE(shell().windowIcon().isNull());
  EXPECT_EQ(shell().MINIMUMSIZE, QSize(780, 560));

  // The main menu: one popup with the eleven items.
  const QList<QAction*> bar = shell().menuBar()->actions();
  ASSERT_EQ(bar.size(), 1);
  EXPECT_EQ(bar[0]->text().toStdString(), "&MainMenu");
  const std::vector<std::string> items{
      "&Query View\tAlt+Q", "&Topics Management\tAlt+T",           "&Outliner\tAlt+O",      "Quick &Lists\tAlt+L",
      "Pro&jects\tAlt+J",   "Tool&Kit Setup and Utilities\tAlt+K", "&Web Resources\tAlt+W", "&Suggestion Box",
      "QIV &Help\tAlt+H",   "E&xit with Backup Options\tAlt+F4"};
  EXPECT_EQ(actionTexts(bar[0]->menu()->actions()), items);

  // The toolbar: a separator before each of the ten buttons, caption under the image, tip.
  QToolBar* toolbar = shell().shownToolBar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  const QList<QAction*> buttons = toolbar->actions();
  ASSERT_EQ(buttons.size(), 20);
  struct Button {
    int id;
    const char* caption;
    const char* tip;
  };
  const Button expected[] = {{780, "Query View", "Open Query View into Notes Library "},
                             {781, "Topics", "Open Topics Management"},
                             {782, "Outliner", "Open Outliner"},
                             {783, "Quick Lists", "To Do and other Lists"},
                             {784, "Projects", "Open Projects Management"},
                             {785, "ToolKit", "Setup and Utilities ToolKit"},
                             {786, "Web", "Check Web Resources"},
                             {787, "Suggestions", "Suggestion Box to email comments"},
                             {788, "Help", "Help Options"},
                             {789, "Exit", "Quit Application with Backup Options"}};
  for (int n = 0; n < 10; ++n) {
    EXPECT_TRUE(buttons[2 * n]->isSeparator());
    QAction* button = buttons[2 * n + 1];
    EXPECT_EQ(button, menu().action(expected[n].id)) << expected[n].caption;  // one action for both
    EXPECT_EQ(button->iconText().toStdString(), expected[n].caption);
    EXPECT_EQ(button->toolTip().toStdString(), expected[n].tip);
    EXPECT_FALSE(button->icon().isNull()) << expected[n].caption;
  }

  // The desktop's context menu.
  ASSERT_NE(shell().contextMenu(), nullptr);
  EXPECT_EQ(actionTexts(shell().contextMenu()->popupMenu()->actions()),
            (std::vector<std::string>{"DESKTOP NOTES", "-", "Open &Projects Manager", "&Activate Desktop Project",
                                      "&Clear Desktop Notes", "-", "E&xit QIV Scrivlane"}));

  // A start past the welcome and the tour opens the desktop's windows.
  EXPECT_EQ(run_.status().find("not available"), std::string::npos) << run_.status();
  EXPECT_FALSE(shell().statusBarPanes()->paneText(gui::StatusBar::Pane::Time).isEmpty());
  ASSERT_NE(shell().OWINPAINT, nullptr);
  EXPECT_EQ(shell().OWINPAINT->MODE, WINPAINT::MODE_GRADIENT);

  // What the set-up left for the windows.
  ASSERT_EQ(app().DAYSKEEPARRAY.size(), 10u);
  EXPECT_EQ(app().DAYSKEEPARRAY[3], (std::pair<std::string, std::string>{"4 months", "120"}));
  EXPECT_EQ(app().DAYSKEEPARRAY[4], (std::pair<std::string, std::string>{"6 months", "180"}));
  EXPECT_EQ(app().DAYSKEEPARRAY[9], (std::pair<std::string, std::string>{"10 years", "3650"}));
  ASSERT_EQ(app().AAPPMESSAGES.size(), 10u);
  EXPECT_EQ(app().NETMSGGET(1), "deleting expired Notes");
  EXPECT_EQ(app().NETMSGGET(10), "encrypting a Note");
  EXPECT_EQ(app().QIVFILEID, "HB4K-PL92-ZD71-QE8M");
  ASSERT_NE(app().AUTOHELP, nullptr);
  EXPECT_EQ(app().AUTOHELP->REGFLAGS, "111111111");  // the welcome counts as seen
  EXPECT_TRUE(app().NOTESSERVER && app().NOTESSERVER->USED());
  EXPECT_TRUE(app().PROJECTSSERVER && app().PROJECTSSERVER->USED());
  ASSERT_NE(app().OLOGIC, nullptr);
  EXPECT_TRUE(app().BACKGROUNDTASKSACTIVE);
  EXPECT_TRUE(app().ISSERVER);
  EXPECT_FALSE(app().NETWORK());
  EXPECT_EQ(runtime::dateFormat(), "mm/dd/yy");
  ASSERT_EQ(app().SHELLTEXTARRAY.size(), 5u);
  EXPECT_FALSE(app().WEBPAGE.empty());
}

TEST_F(NotesApplication, TheWelcomeOfTheFirstStartIsRecordedAtOnceAndTheNextOpensTheDesktop) {
  testing_gui::onNextModal([](QWidget* welcome) { testing_gui::clickNamed(welcome, "_PB_OK"); }, 10000, "DLGWELCOME");
  ASSERT_TRUE(run_.start(true));
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 0);  // the tour instead of the desktop's windows
  // The welcome's OK is stored at once, not only at a clean exit.
  EXPECT_EQ(run_.userValue("AutoHelp"), "111111111");
  shell().APPEXITQUICK();
  ASSERT_TRUE(app().APPEXITING);

  run_.restart();
  ASSERT_TRUE(run_.start(true));
  EXPECT_TRUE(app().AUTOOPENQUERYVIEW);
  const uint16_t query = app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY);
  ASSERT_GT(query, 0) << run_.status();
  EXPECT_TRUE(app().WINDOWMASTER->siblings().windowAt(query)->isVisible());
  EXPECT_EQ(run_.status().find("not available"), std::string::npos) << run_.status();
}

TEST_F(NotesApplication, FailedStartsEndWithTheirMessages) {
  // An installation root that cannot be laid out: the tables cannot be opened.
  const std::string blocker = run_.install.temp().path() + "file";
  writeBytes(blocker, "x");
  run_.install.setAppValue("InstallRoot", blocker + "/QIV/");
  {
    ModalDriver driver;
    EXPECT_FALSE(run_.start());
    bool quit = false;
    for (const SeenBox& box : driver.seen)
      if (box.text == "Opening DBFs Failed.  Application will QUIT." && box.caption == "QIV Scrivlane") quit = true;
    EXPECT_TRUE(quit);
  }
  EXPECT_FALSE(shell().isVisible());
}

// One line of the settings lost its "]": the options below it are still read (the start finds
// its installation), and the start says that the file was damaged and where its copy is.
TEST_F(NotesApplication, ADamagedSettingsFileIsToldAtStartWithWhereItsCopyIs) {
  const std::string file = run_.install.settingsFolder() + "/settings.txt";
  std::string text = readBytes(file);
  const std::size_t key = text.find("\\AppData]");
  ASSERT_NE(key, std::string::npos) << text;
  text.erase(key + 8, 1);
  writeBytes(file, text);
  {
    ModalDriver driver({"&OK"});
    EXPECT_TRUE(run_.start());
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].caption, "SETTINGS FILE DAMAGED");
    EXPECT_EQ(driver.seen[0].text, "The settings file " + file +
                                       " was damaged: 1 line could not be read and was left out; every other setting "
                                       "was kept.  The file as it was is kept as " +
                                       file + ".damaged.");
  }
  EXPECT_EQ(readBytes(file + ".damaged"), text);
}

TEST_F(NotesApplication, UninstallRequestEndsStartUpBeforeTheTables) {
  sys::ProcessArguments::set(std::vector<std::string>{"qiv", "-Uninstall"});
  ModalDriver driver({"&CANCEL"});
  EXPECT_FALSE(run_.start());
  ASSERT_EQ(driver.seen.size(), 1u);
  EXPECT_EQ(driver.seen[0].caption, "QUORVA SOFTWARE SYSTEMS: Uninstall Application");
  EXPECT_EQ(app().NOTESSERVER, nullptr);
}

TEST_F(NotesApplication, CommandsWhoseWindowIsNotInThisVersionSaySoAndPressNothing) {
  ASSERT_TRUE(run_.start());
  // A program without the topics, quick lists and projects windows.
  const WindowRegistrar noTopics(WindowClassInfo::of<NotesWindow>(windownames::WINTOPICS, WindowKind::Window));
  const WindowRegistrar noLists(WindowClassInfo::of<NotesWindow>(windownames::WINQUICKLIST, WindowKind::Window));
  const WindowRegistrar noProjects(WindowClassInfo::of<NotesWindow>(windownames::WINPROJECTS, WindowKind::Window));
  struct Case {
    int id;
    const char* status;
  };
  const Case cases[] = {
      {781, "Topics Management is not available in this version."},
      {783, "Quick Lists is not available in this version."},
      {784, "Projects Management is not available in this version."},
  };
  for (const Case& c : cases) {
    // Pressed as a toolbar button.
    ASSERT_TRUE(menu().choose(c.id)) << c.id;
    EXPECT_EQ(run_.status(), c.status);
    EXPECT_FALSE(menu().isChecked(c.id)) << c.id;
    EXPECT_EQ(app().WINDOWMASTER->COUNT(), 0);
  }
  // By key, routed by the shell's accelerator table.
  shell().statusMessage("", 1);
  EXPECT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+T"))));
  EXPECT_EQ(run_.status(), "Topics Management is not available in this version.");
  // The note window is part of this version: Add New opens it.
  shell().NOTESADDNEW();
  const uint16_t added = app().WINDOWMASTER->SIBFIND(windowkeys::N_ADDNEW);
  ASSERT_GT(added, 0);
  dynamic_cast<KELCREATOR*>(app().WINDOWMASTER->siblings().windowAt(added))->RECORDCANCEL();
  // The context menu's heading does nothing at all.
  shell().statusMessage("before", 1);
  ASSERT_TRUE(shell().contextMenu()->choose(menus::QIVContextMenu::QIV_SHELL_DESKTOP_NOTES));
  EXPECT_EQ(run_.status(), "before");
}

TEST_F(NotesApplication, AWindowOpensByKeyOnceAndKeepsItsToolbarButtonPressed) {
  ASSERT_TRUE(run_.start());
  {
    const WindowRegistrar query(notesWindowInfo(windownames::WINNOTESQUERY));
    EXPECT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+Q"))));
    EXPECT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+Q"))));
  }
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 1);
  auto* query = dynamic_cast<NotesWindow*>(app().WINDOWMASTER->siblings().windowAt(1));
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->WINID, windowkeys::N_QUERY);
  EXPECT_TRUE(menu().isChecked(780));
  // Centred in the canvas.
  const QSize canvas = shell().canvasSize(), frame = query->frameSize();
  EXPECT_EQ(query->origin(), QPoint((canvas.width() - frame.width()) / 2, (canvas.height() - frame.height()) / 2));
  EXPECT_TRUE(query->closeWindow());
  EXPECT_FALSE(menu().isChecked(780));
}

TEST_F(NotesApplication, OpenEditGreysTheTopicsItemItsButtonAndTheTopicsWindow) {
  ASSERT_TRUE(run_.start());
  NotesWindow* topics = openKey("TOPICS", windownames::WINTOPICS);
  ASSERT_NE(topics, nullptr);
  app().TOPICSVISIBLE = true;
  app().EDITCOUNTINC();
  EXPECT_FALSE(menu().isEnabled(781));
  EXPECT_FALSE(menu().action(781)->isEnabled());  // the toolbar button shares the action
  EXPECT_FALSE(topics->isEnabled());
  EXPECT_TRUE(menu().isEnabled(780));
  app().EDITCOUNTINC();
  app().EDITCOUNTDEC();
  EXPECT_FALSE(menu().isEnabled(781));  // one edit still open
  app().EDITCOUNTDEC();
  EXPECT_TRUE(menu().isEnabled(781));
  EXPECT_TRUE(topics->isEnabled());
}

TEST_F(NotesApplication, DesktopCommandsAndTheSavedWindowList) {
  ASSERT_TRUE(run_.start());
  openKey(windowkeys::N_QUERY, windownames::WINNOTESQUERY);
  openKey("N000001");
  openKey("N000002");
  app().AUTOWINDOWSSAVE();
  EXPECT_EQ(app().AUTOOPENWINDOWS, "N_QUERY,N000001,N000002");

  EXPECT_TRUE(app().DESKTOPMENU(menus::QIVContextMenu::DESKTOPACTIVATE));
  EXPECT_EQ(run_.status(), "NO Active Desktop Project has been set (<NONE>)");
  EXPECT_FALSE(app().DESKTOPMENU(999));
  ASSERT_TRUE(shell().contextMenu()->choose(menus::QIVContextMenu::DESKTOPCLEAR));
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 1);  // the query view stays
  EXPECT_EQ(app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY), 1);

  // The windows saved at the last exit open again at start (the query view once).
  app().AUTOOPENWINDOWS = "N_QUERY,N000007,N_ADDNEW,PROJECTS";
  app().AUTOOPENQUICKLIST = false;
  {
    const WindowRegistrar notes(notesWindowInfo(windownames::WINNOTES));
    const WindowRegistrar query(notesWindowInfo(windownames::WINNOTESQUERY));
    app().AUTOWINDOWSOPEN();
  }
  EXPECT_EQ(app().AUTOOPENWINDOWS, "");
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 2);
  EXPECT_GT(app().WINDOWMASTER->SIBFIND("N000007"), 0);
  EXPECT_EQ(app().WINDOWMASTER->SIBFIND(windowkeys::N_ADDNEW), 0);
}

TEST_F(NotesApplication, HelpAndWebChoosersReleaseTheirButtonsAndOpenTheirChoice) {
  ASSERT_TRUE(run_.start());
  // The help chooser's third option: the documentation page the build lays beside the program,
  // handed to the desktop.
  DesktopOpenerRecorder desktop;
  QString caption;
  testing_gui::onNextModal([&caption](QWidget* chooser) {
    caption = chooser->windowTitle();
    auto* third = chooser->findChild<QRadioButton*>(QStringLiteral("_RB_3"));
    if (third) QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(6, third->height() / 2));
    testing_gui::clickNamed(chooser, "_PB_ACTION");
  });
  ASSERT_TRUE(menu().choose(menus::QIVMainMenu::APPHELPOPTIONS));
  EXPECT_EQ(caption, QStringLiteral("QIV Scrivlane: HELP"));  // no mail address for a title
  const std::vector<std::string> opened = desktop.opened(1);
  ASSERT_EQ(opened.size(), 1u) << run_.status();
  const QUrl page(QString::fromStdString(opened[0]));
  EXPECT_TRUE(page.isLocalFile());
  EXPECT_EQ(page.fileName(), QStringLiteral("QIVDoc.htm"));
  EXPECT_TRUE(QFileInfo(page.toLocalFile()).isFile());
  EXPECT_FALSE(menu().isChecked(menus::QIVMainMenu::APPHELPOPTIONS));

  // The web chooser left with its exit button opens nothing.
  shell().statusMessage("before", 1);
  testing_gui::onNextModal([](QWidget* chooser) { testing_gui::clickNamed(chooser, "_PB_CANCEL"); });
  ASSERT_TRUE(menu().choose(menus::QIVMainMenu::APPWEB));
  EXPECT_EQ(run_.status(), "before");
  EXPECT_FALSE(menu().isChecked(menus::QIVMainMenu::APPWEB));
  EXPECT_EQ(shell().webTarget(1), "http://www.quorva.example/kpxAcademic.htm");
  EXPECT_EQ(shell().webTarget(2), "http://www.quorva.example/kpxDownApp.htm");
  EXPECT_EQ(shell().webTarget(3).rfind("mailto:", 0), 0u);
  EXPECT_EQ(shell().webTarget(0), "");
}

TEST_F(NotesApplication, AWebAddressNoProgramOpensIsSaidInTheStatusBar) {
  ASSERT_TRUE(run_.start());
  // The desktop's opener as it behaves with no browser installed (exit 3: no program for the
  // address); once "works" is there, it records the address it was given and succeeds.
  TempFolder bin;
  writeBytes(bin / "xdg-open",
             "#!/bin/sh\nhere=$(dirname \"$0\")\n"
             "if [ -e \"$here/works\" ]; then printf '%s' \"$1\" > \"$here/opened\"; exit 0; fi\nexit 3\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  ScopedEnv opener("PATH", bin.path() + ":" + (path ? path : ""));
  auto launchFirstChoice = [this] {
    testing_gui::onNextModal([](QWidget* chooser) {
      auto* first = chooser->findChild<QRadioButton*>(QStringLiteral("_RB_1"));
      if (first) QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(6, first->height() / 2));
      testing_gui::clickNamed(chooser, "_PB_ACTION");
    });
    ASSERT_TRUE(menu().choose(menus::QIVMainMenu::APPWEB));
  };
  shell().statusMessage("", 1);
  launchFirstChoice();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !run_.status().empty(); }, 10000));
  EXPECT_EQ(run_.status(), "No program could open http://www.quorva.example/kpxAcademic.htm.");

  writeBytes(bin / "works", "");
  shell().statusMessage("before", 1);
  launchFirstChoice();
  EXPECT_TRUE(QTest::qWaitFor([&bin] { return !readBytes(bin / "opened").empty(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([] { return gui::desktopOpenersWatched() == 0; }, 10000)) << "the opener's end seen";
  EXPECT_EQ(readBytes(bin / "opened"), "http://www.quorva.example/kpxAcademic.htm");
  EXPECT_EQ(run_.status(), "before");
}

TEST_F(NotesApplication, ChoosersShowTheirChoicesWhole) {
  ASSERT_TRUE(run_.start());
  std::vector<std::string> faults;
  auto checkNext = [&faults](const std::string& name, const char* exitButton) {
    testing_gui::onNextModal([&faults, name, exitButton](QWidget* chooser) {
      for (const std::string& fault : testing_gui::captionOverflows(chooser)) faults.push_back(name + ": " + fault);
      testing_gui::clickNamed(chooser, exitButton);
    });
  };
  checkNext("help", "_PB_CANCEL");
  shell().APPHELPOPTIONS();
  checkNext("web", "_PB_CANCEL");  // "Check for Application &Upgrade, Version > 4.44"
  shell().APPWEB();
  checkNext("background", "_PB_EXIT");
  shell().WALLPAPERSETUPUSER();
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

TEST_F(NotesApplication, BackgroundChoiceIsStoredForTheNextStart) {
  ASSERT_TRUE(run_.start());
  const std::string current = app().USERMASTER->USER->SHELLBITMAP;  // ends with ".BMP2!"
  ASSERT_GE(current.size(), 6u);
  testing_gui::onNextModal([](QWidget* chooser) {
    auto* gradient = chooser->findChild<QRadioButton*>(QStringLiteral("_RB_Two"));
    if (gradient) gradient->setChecked(true);
    testing_gui::clickNamed(chooser, "_PB_OK");
  });
  shell().WALLPAPERSETUPUSER();
  EXPECT_EQ(run_.userValue("ShellBitmap"), current);  // the old bitmap, gradient only
  EXPECT_EQ(run_.status(), "Gradient will be used when QIV Scrivlane is re-started.");
}

TEST_F(NotesApplication, StoredWindowSizesAreCutToTheCanvasAndTheHelpCheckPasses) {
  ASSERT_TRUE(run_.start());
  const QSize canvas = shell().canvasSize();
  app().QUICKLISTSIZE = QSize(5000, 100);
  app().OUTLINERSIZE = QSize(100, 5000);
  EXPECT_EQ(app().SIZEVALIDATE("Q"), QSize(canvas.width(), 100));
  EXPECT_EQ(app().SIZEVALIDATE("O"), QSize(100, canvas.height()));
  EXPECT_EQ(app().SIZEVALIDATE("Z"), QSize(500, 400).boundedTo(canvas));
  // With this version the help-table check never asks for an upgrade.
  for (long records : {0L, 28L, 29L, 40L}) EXPECT_FALSE(QIVAPP::HELPUPGRADEDUE(records, "4.44"));
  EXPECT_TRUE(QIVAPP::HELPUPGRADEDUE(28, "3.50"));
  EXPECT_TRUE(QIVAPP::HELPUPGRADEDUE(29, "4.08"));
  EXPECT_FALSE(QIVAPP::HELPUPGRADEDUE(30, "4.08"));
  EXPECT_TRUE(app().VERSIONCHECK());
}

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

TEST_F(NotesApplication, AStartNamesEachTableThatCannotBeOpenedAndWhyInABoxAndTheErrorLog) {
  ASSERT_TRUE(run_.start());
  const std::string dataFolder = app().DATAMASTER->PATHDATA();
  const std::string systemFolder = app().DATAMASTER->PATHSYS();
  const std::string errorFolder = app().DATAMASTER->PATHERR();
  appendShared(
      dataFolder + "NoteKeep.dbf",
      {{{"NOTECODE", std::string("000001")}, {"SOURCE", std::string("Roses")}, {"NOTEMEMO", std::string("Prune")}}});
  shell().APPEXITQUICK();
  const std::string notesFile = sys::resolvePath(dataFolder + "NoteKeep.dbf");
  const std::string topicsFile = sys::resolvePath(systemFolder + "SysTable.DBF");
  const std::string codesFile = sys::resolvePath(systemFolder + "SysCodes.DBF");
  const std::string helpFile = sys::resolvePath(systemFolder + "SysHelp.DBF");
  const std::string outlinesFile = sys::resolvePath(dataFolder + "Outlines.dbf");
  // Every file of each table the cases damage: its index and memo file as well as its data.
  std::map<std::string, std::string> healthy;
  for (const std::string& table : {notesFile, topicsFile, codesFile, helpFile, outlinesFile})
    for (const char* ext : {".dbf", ".cdx", ".fpt"})
      if (const std::string file = damage::companion(table, ext); !file.empty()) healthy[file] = readBytes(file);

  struct Case {
    std::string table;
    damage::Kind kind;
    std::string named;
  };
  std::vector<Case> cases;
  const auto nameOf = [](const std::string& file) { return std::filesystem::path(file).filename().string(); };
  for (const damage::Case& c : damage::cases())
    if (c.kind != damage::Kind::MemoPastEnd) cases.push_back({notesFile, c.kind, nameOf(notesFile) + ": "});
  cases.push_back({topicsFile, damage::Kind::HeaderCut, nameOf(topicsFile) + ": "});
  // The tables the start opens for writing before it looks at them (the topics, the counters,
  // the help texts, the outline looked at for its structure): a count the file does not hold
  // lets them open, and an open for writing catches their index up with it at once, or keeps
  // a server over the table for the run.
  for (const std::string& table : {topicsFile, codesFile, helpFile, outlinesFile})
    cases.push_back({table, damage::Kind::RecordCount, nameOf(table) + ": "});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named + std::to_string(static_cast<int>(c.kind)));
    for (const auto& [file, bytes] : healthy) writeBytes(file, bytes);
    ASSERT_TRUE(damage::apply(c.table, c.kind));
    std::map<std::string, std::string> damaged;
    for (const auto& [file, bytes] : healthy) damaged[file] = readBytes(file);
    for (const std::filesystem::directory_entry& file : std::filesystem::directory_iterator(errorFolder))
      std::filesystem::remove(file.path());

    run_.restart();
    std::vector<SeenBox> seen;
    {
      ModalDriver user({"&OK"});
      ASSERT_TRUE(run_.start()) << "the start goes on with the tables that open";
      seen = user.seen;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text.rfind("DAMAGED FILES: 1 table could not be opened.", 0), 0u) << seen[0].text;
    EXPECT_NE(seen[0].text.find(c.named), std::string::npos) << seen[0].text;
    EXPECT_NE(run_.status(), "Opening Database... Successful");
    std::string logged;
    for (const std::filesystem::directory_entry& file : std::filesystem::directory_iterator(errorFolder))
      logged += readBytes(file.path().string());
    EXPECT_NE(logged.find(c.named), std::string::npos) << "the error log names the table";
    const xbase::WorkAreas& areas = xbase::WorkAreas::instance();
    for (const auto& [area, alias] : areas.openAreas())
      EXPECT_NE(sys::resolvePath(areas.server(area)->FILESPEC().FULLPATH()), c.table)
          << alias << " is open over the damaged table, where a later write would reach it";
    shell().APPEXITQUICK();
    // Every file of the table, its index too: the application's servers would otherwise open
    // it for writing, and the engine catch its index up with a count the file does not hold.
    for (const auto& [file, bytes] : damaged)
      EXPECT_TRUE(readBytes(file) == bytes) << file << " was written while damaged";
  }
  for (const auto& [file, bytes] : healthy) writeBytes(file, bytes);
}

// A start leaves nothing in the settings that the user did not give: no "<Unknown>" for the
// options not stored yet (which a run killed before its exit would leave behind), and no value of
// them at all until the exit stores what they hold; the quick list's look at the user's name
// writes none either.
TEST_F(NotesApplication, AStartWritesNoOptionTheUserNeverGaveNorAPlaceholder) {
  const std::string user = "KEL\\QIV\\UserData\\KEL";
  KELREGISTRY().WRITESTRING(user, "AutoOpenQuickList", "1");
  ASSERT_TRUE(run_.start());
  ASSERT_GT(app().WINDOWMASTER->SIBFIND("LISTS"), 0) << "the quick list opened at the start";
  const std::string settings = readBytes(run_.install.settingsFolder() + "/settings.txt");
  EXPECT_EQ(settings.find(KELREGISTRY::UNKNOWN), std::string::npos) << settings;
  // What the section holds: the log-on's seeded defaults and what the test gave, nothing more.
  std::vector<std::string> given{"AutoOpenQuickList", "AutoHelp", "LessonsGuideNo", "AutoOpenQueryView"};
  for (const auto& pair : data::APPUSER::defaults("QIV")) given.push_back(pair.first);
  for (const std::string& name : KELREGISTRY().GETENTRIES(user))
    EXPECT_NE(std::find(given.begin(), given.end(), name), given.end()) << name << " was written at the start";
  EXPECT_TRUE(KELREGISTRY().GETSTRING(user, "OutlinerWidth").empty());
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

// Whether a file of mode 000 keeps this process out: not for root, who reads every file.
bool permissionsBind(const std::string& folder) {
  const std::string probe = folder + "probe-000";
  writeBytes(probe, "x");
  std::filesystem::permissions(probe, std::filesystem::perms::none);
  const bool bind = !std::ifstream(probe).is_open();
  std::filesystem::remove(probe);
  return bind;
}

// Every file below the folder, with its bytes: what a run left there.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (entry.is_symlink()) files[path] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_regular_file()) files[path] = readBytes(path);
    else files[path] = entry.is_directory() ? "folder" : "other";
  }
  return files;
}

// The program started over settings that exist but cannot be used (a link at the file's name;
// as an ordinary user also a file of mode 000): one box names the file, the cause and the mend,
// and the start ends there with a non-zero code. No set-up dialog, no false "INSTALLED", no
// station block in the setup log, no menu entry: nothing is written anywhere. (A file of mode
// 000 is read by root, so that case runs for an ordinary user only.)
TEST(NotesStart, SettingsThatCannotBeUsedEndTheStartBeforeTheSetUpAndWriteNothing) {
  qtApp();
  RunCleanup cleanup;
  Installation install;
  TempFolder runtime;
  ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
  TestDataHome home(install.temp().path() + "share");
  sys::ProcessArguments::set(std::vector<std::string>{"qiv"});
  install.recordRoot();
  const std::string file = install.settingsFolder() + "/settings.txt";
  const std::string kept = install.temp().path() + "my-settings.txt";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<void()> undo;
    std::string said;
  };
  std::vector<Case> cases = {
      {"a link to the settings",
       [&] {
         std::filesystem::rename(file, kept);
         std::filesystem::create_symlink(kept, file);
       },
       [&] {
         std::filesystem::remove(file);
         std::filesystem::rename(kept, file);
       },
       "The settings file " + file + " is a symbolic link to " + kept +
           ": the settings are never read or written through a link.  To mend it, remove the link (rm " + file +
           ") and, where it led to your settings file, put that file itself at its name; then start again."},
  };
  if (permissionsBind(install.temp().path()))
    cases.push_back({"mode 000", [&] { std::filesystem::permissions(file, std::filesystem::perms::none); },
                     [&] { std::filesystem::permissions(file, std::filesystem::perms(0600)); },
                     "The settings file " + file + " cannot be read: Permission denied."});
  else std::cout << "[ SKIPPED  ] mode 000: as root every file is readable, so that case needs an ordinary user\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const std::map<std::string, std::string> before = filesBelow(install.temp().path());
    int made = 0;
    int code = 0;
    {
      ModalDriver user({"OK"});
      // Should the start go on, its message loop ends instead of waiting for a user.
      QTimer safety;
      safety.setSingleShot(true);
      QObject::connect(&safety, &QTimer::timeout, [] { gui::Application::quitLoop(0); });
      safety.start(5000);
      int argc = 1;
      char name[] = "qiv";
      char* argv[] = {name, nullptr};
      code = START(argc, argv, [&] {
        ++made;
        return std::make_unique<QIVAPP>();
      });
      ASSERT_EQ(user.seen.size(), 1u) << user.seen.back().caption << ": " << user.seen.back().text;
      EXPECT_EQ(user.seen[0].caption, "SETTINGS CANNOT BE USED");
      EXPECT_EQ(user.seen[0].text.substr(0, c.said.size()), c.said) << user.seen[0].text;
      EXPECT_NE(user.seen[0].text.find("nothing was installed or changed"), std::string::npos);
    }
    EXPECT_EQ(code, EXIT_START_REFUSED);
    EXPECT_EQ(made, 0) << "the application was made, so its set-up could run";
    EXPECT_EQ(filesBelow(install.temp().path()), before) << "something was written";
    c.undo();
    APP_INSTANCERELEASE();
    clearPendingQuit();
  }
}

// The notes shell reaches the notes part through its member, taken from its owner: it is not
// made under an application that is not the notes application.
TEST(NotesShell, IsNotMadeUnderAnotherApplication) {
  TestApp other;
  EXPECT_THROW(QIVSHELLWINDOW(&other, QSize(780, 560)), std::logic_error);
}

}  // namespace
