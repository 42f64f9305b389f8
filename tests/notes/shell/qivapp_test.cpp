// The notes application's start for real on a temporary settings store and installation root:
// what the shell shows (caption, menus, toolbar, context menu, status bar), what start-up set up,
// the failure exits and the settings that end a start before anything is written.
#include "tests/notes/shell/qivapp_fixture.h"

namespace {

using namespace qivapptest;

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
