// The started notes application's commands by menu, toolbar and key: the windows they open
// once, the commands of windows not in this version, the desktop, the help and web choosers, the
// background and the stored window sizes.
#include "tests/notes/shell/qivapp_fixture.h"

namespace {

using namespace qivapptest;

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

}  // namespace
