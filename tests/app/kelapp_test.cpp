// The application object's construction, start-up pieces, services and shut-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>

#include <QTest>

#include "app/errormaster.h"
#include "app/kelshellwindow.h"
#include "app/soundplayer.h"
#include "app/usermaster.h"
#include "app/windowmaster.h"
#include "core/keldate.h"
#include "data/appuser.h"
#include "data/datamaster.h"
#include "data/ds_syscodes.h"
#include "data/ds_syshelp.h"
#include "data/ds_syslocks.h"
#include "data/ds_systables.h"
#include "data/qivtables.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/system/process_arguments.h"
#include "tests/app/window_fixture.h"
#include "tests/support/damaged_tables.h"
#include "tests/support/data_app_double.h"

namespace {

// The fixture begins with an application object that has no identity, masters or tables yet. Tests
// that need them call startUp() or setUpMasters() themselves, so settings such as the network mode
// can still be made first.
class Application : public testing::Test {
 protected:
  // Identity, masters and data folders as start-up makes them.
  void startUp() { run_.startUp(); }

  // Declared before the two references, which are bound to its members. As app_ refers to the
  // run's own pointer, app_.reset() really ends the application.
  StartedApp<> run_{StartedApp<>::Made};
  Installation& install_ = run_.install;
  std::unique_ptr<TestApp>& app_ = run_.app;
};

TEST_F(Application, IsTheRunningApplicationObjectForEveryLayerWhileItLives) {
  EXPECT_EQ(KELAPP::running(), app_.get());
  // The object has several bases whose addresses may differ, so it is cast to the base in question
  // before the pointers are compared.
  EXPECT_EQ(&core::runningApp(), static_cast<core::AppInterface*>(app_.get()));
  EXPECT_EQ(&data::dataApp(), &app_->dataSide());
  EXPECT_EQ(gui::Application::appObject(), static_cast<gui::AppObject*>(app_.get()));
  EXPECT_TRUE(app_->EMAILVALID) << "this machine's libcurl offers SMTP with TLS";
  // Destroying the application must also take it out of these registrations, or later calls would
  // reach a dead object.
  app_.reset();
  EXPECT_EQ(KELAPP::running(), nullptr);
  EXPECT_EQ(gui::Application::appObject(), nullptr);
  EXPECT_NE(&data::dataApp(), nullptr);  // the quiet stand-in again
}

TEST_F(Application, RuntimeSettingsPutTheDateEpochFiftyYearsBack) {
  app_->SETUPRUNTIME();
  // With 2025 as the current year the epoch is 1975: "75" is read as 1975, the first year of the
  // window, and "74" as 2074, its last.
  const int year = Date::today().year();
  EXPECT_EQ(runtime::dateEpoch(), year - 50);
  EXPECT_EQ(runtime::yearFromTwoDigits((year - 50) % 100), year - 50);
  EXPECT_EQ(runtime::yearFromTwoDigits((year - 51) % 100), year + 49);
  EXPECT_TRUE(runtime::twelveHourClock());
  EXPECT_EQ(runtime::amText(), "am");
  EXPECT_EQ(runtime::decimals(), 2);
  EXPECT_TRUE(runtime::fixedDecimals());
  EXPECT_TRUE(runtime::deletedHidden());
  EXPECT_FALSE(runtime::exclusiveDefault());
  EXPECT_FALSE(runtime::uniqueKeys());
  EXPECT_EQ(runtime::defaultDriver(), "DBFCDX");
}

TEST_F(Application, TheCommandLineAndTheProgramName) {
  // The first argument carries its own quotation marks; the joined command line comes without
  // them.
  sys::ProcessArguments::set({"\"/opt/QIV Notes/QIV.EXE\"", "/UNINSTALL"});
  EXPECT_EQ(app_->COMMANDLINESTRING(), "/opt/QIV Notes/QIV.EXE /UNINSTALL");
  // A program path with a blank is cut at the blank, as the program always has.
  EXPECT_EQ(app_->APPNAME(), "QIV");
  // Backslashes separate folders here just as slashes do above, and the extension is dropped.
  sys::ProcessArguments::set({"C:\\APP\\QIV.EXE", "/X"});
  EXPECT_EQ(app_->APPNAME(), "QIV");
  EXPECT_EQ(app_->COMMANDLINEARRAY(), (std::vector<std::string>{"C:\\APP\\QIV.EXE", "/X"}));
  sys::ProcessArguments::set({"/usr/bin/qiv"});
  EXPECT_EQ(app_->APPNAME(), "qiv");
  EXPECT_EQ(app_->COMMANDLINEARRAY().size(), 1u);
}

TEST_F(Application, MastersAndActivityTexts) {
  setUpMasters(*app_);
  EXPECT_TRUE(app_->SYSID && app_->DATAMASTER && app_->ERRORMASTER && app_->USERMASTER && app_->DATEMASTER &&
              app_->WINDOWMASTER && app_->CLIENTMASTER);
  ASSERT_EQ(app_->ADLLMESSAGES.size(), 16u);
  // The number picks the list: 0 has a fixed text, negative numbers count into the sixteen
  // built-in messages, and positive ones count from 1 into the application's own. So -16 is the
  // last built-in text and 1 the first entry of AAPPMESSAGES.
  EXPECT_EQ(app_->NETMSGGET(0), "<Developer activity>");
  EXPECT_EQ(app_->NETMSGGET(-11), "logging on");
  EXPECT_EQ(app_->NETMSGGET(-16), "setting up group action");
  app_->AAPPMESSAGES = {"deleting expired Notes", "defragmenting File"};
  EXPECT_EQ(app_->NETMSGGET(1), "deleting expired Notes");
  EXPECT_EQ(app_->ERRORID(), "KEL:QIV, v4.44");
  EXPECT_EQ(app_->SYSIDNAMETITLE(), "QIV Scrivlane");
  EXPECT_EQ(app_->dataSide().STATIONID(), "");
}

TEST_F(Application, WithoutAnIdentityTheErrorSourceSaysSo) {
  EXPECT_EQ(app_->ERRORID(), "App:SysID is NULL_OBJECT");
  // "xx" stands for a missing identity, which differs from the empty station of an identity that
  // has none.
  EXPECT_EQ(app_->dataSide().STATIONID(), "xx");
  EXPECT_EQ(app_->dataSide().PATHSYS(), "");
}

TEST_F(Application, SystemTablesOpenOnRequestAndRecordCodesComeFromTheCounters) {
  startUp();
  ASSERT_TRUE(app_->POINTERS && app_->TABLES && app_->HELPSERVER);
  EXPECT_EQ(app_->dataSide().PTRNEXTGET("N"), "000001");
  // Asked through the global access this time: both ways draw on the same counter, so the number
  // goes on instead of starting again.
  EXPECT_EQ(data::dataApp().PTRNEXTGET("N"), "000002");
  // With the counter table closed no code can be given. The caller gets the word "ERROR" in place
  // of a code and has to test for it; the failure is also logged.
  app_->POINTERS->CLOSE();
  EXPECT_EQ(app_->dataSide().PTRNEXTGET("N"), "ERROR");
  EXPECT_NE(readBytes(app_->ERRORMASTER->logPath()).find("ERROR in PtrNext Method!!\r\n\r\n"), std::string::npos);
}

TEST_F(Application, TheTableServicesReadTheApplicationsFieldsThroughItsDataSide) {
  startUp();
  data::DataApp& seen = data::dataApp();
  // Changed after the reference was taken: the data side reads the field at the time of the call
  // and keeps no copy from start-up.
  app_->CONFIRMDELETIONS = true;
  EXPECT_TRUE(seen.CONFIRMDELETIONS());
  EXPECT_EQ(seen.TABLES(), app_->TABLES.get());
  EXPECT_EQ(seen.PATHARC(), install_.root() + "archives/");
  EXPECT_EQ(seen.PATHSYS(), install_.root() + "system/");
  EXPECT_EQ(seen.STATIONID(), "");
  EXPECT_EQ(seen.SYSIDNAMETITLE(), "QIV Scrivlane");
  EXPECT_TRUE(seen.ERRLOGWRITE("through data"));
  EXPECT_NE(readBytes(app_->ERRORMASTER->logPath()).find("through data"), std::string::npos);
  EXPECT_TRUE(seen.ATTRIBUTESARRAY().empty());  // the framework keeps no lookup lists
}

// An application supplies its lookup lists by overriding these two methods; the table services
// fetch them through the data side.
class ListsApp : public TestApp {
 public:
  std::vector<std::pair<std::string, std::string>> attributesForData() const override {
    return {{"Poetry", "000007MD"}};
  }
  std::vector<std::string> categoriesForData() const override { return {"Work: the job"}; }
};

TEST(ApplicationLists, TheApplicationsLookupListsReachTheTableServices) {
  // No start-up is needed here: constructing the application is enough to make it the one that
  // data::dataApp() reaches.
  qtApp();
  ListsApp app;
  EXPECT_EQ(data::dataApp().ATTRIBUTESARRAY(),
            (std::vector<std::pair<std::string, std::string>>{{"Poetry", "000007MD"}}));
  EXPECT_EQ(data::dataApp().CATEGORYARRAY(), std::vector<std::string>{"Work: the job"});
}

TEST_F(Application, SomeSystemTablesOnly) {
  startUp();
  // Start-up has opened the three tables, so they are let go first; otherwise the flags below
  // would prove nothing.
  app_->POINTERS.reset();
  app_->TABLES.reset();
  app_->HELPSERVER.reset();
  // The flags stand for the counters, the system tables and the help table, in that order; the
  // middle one stays closed.
  app_->SYSFILES(true, false, true);
  EXPECT_TRUE(app_->POINTERS);
  EXPECT_FALSE(app_->TABLES);
  EXPECT_TRUE(app_->HELPSERVER);
  EXPECT_FALSE(app_->NETLOCKS);  // network mode off: no lock register
}

TEST_F(Application, StatusMessagesGoToTheShellsStatusBar) {
  RecordingShell shell;
  app_->SHELLWIN = &shell;
  app_->ENABLEMSG24 = false;
  app_->MSG24("Saved");
  EXPECT_EQ(shell.statusBarPanes()->message(), "Saved");
  // The second argument names a sound to go with the text; empty means none.
  app_->ERR24("No Data", "");
  EXPECT_EQ(shell.statusBarPanes()->message(), "No Data");
  app_->SHELLWIN = nullptr;
  app_->MSG24("nowhere to show it");  // no shell: nothing happens
}

// Real sound output is replaced by a script that appends its first argument to a text file, so a
// test can see which file a player process was really given.
class Sounds : public Application {
 protected:
  void SetUp() override {
    Application::SetUp();
    startUp();
    // A player that notes what it was asked to play.
    played_ = install_.temp().path() + "played.txt";
    const std::string player = install_.temp().path() + "player.sh";
    writeBytes(player, "#!/bin/sh\necho \"$1\" >> " + played_ + "\n");
    // The script is started as a program, so it needs the execute permission that a freshly
    // written file lacks.
    std::filesystem::permissions(player, std::filesystem::perms::owner_all);
    app_->soundPlayer().setPlayer({player});
    // The mixed case is deliberate: the tests ask for "ERROR" and must still find this file. Its
    // content does not matter, as the script just notes the path.
    writeBytes(app_->DATAMASTER->PATHMEDIA() + "Error.WAV", "RIFF");
  }
  // The player runs on its own: wait (by the clock, a loaded machine starts it late) until its
  // line is complete, since the file exists before the line is written.
  std::string played() {
    const auto read = [this] { return std::filesystem::exists(played_) ? readBytes(played_) : std::string(); };
    (void)QTest::qWaitFor(  // the caller judges what came
        [&] {
          const std::string bytes = read();
          return !bytes.empty() && bytes.back() == '\n';
        },
        20000);
    return read();
  }
  std::string played_;
};

TEST_F(Sounds, ANamedSoundPlaysItsWaveFileFromTheMediaFolderWhenSoundIsOn) {
  app_->SOUNDACTIVE = true;
  app_->PLAYSOUND("ERROR");
  EXPECT_EQ(app_->soundPlayer().lastPlayed(), app_->DATAMASTER->PATHMEDIA() + "Error.WAV");
  EXPECT_EQ(played(), app_->DATAMASTER->PATHMEDIA() + "Error.WAV\n");
}

TEST_F(Sounds, SilenceWhenSoundIsOffTheNameIsEmptyOrTheFileIsMissing) {
  app_->PLAYSOUND("ERROR");  // sound off
  app_->SOUNDACTIVE = true;
  app_->PLAYSOUND("");
  app_->PLAYSOUND("CHIMES");  // no such file
  app_->ERR24("text", "DING");
  // One check serves the four calls above: had one of them started a sound, its path would still
  // stand here.
  EXPECT_EQ(app_->soundPlayer().lastPlayed(), "");
  app_->soundPlayer().setPlayer({install_.temp().path() + "no-such-player"});
  app_->PLAYSOUND("ERROR");  // a player that cannot start: still no message, no fault
}

TEST(SoundFiles, FoundWhateverTheCaseOfTheirNames) {
  TempFolder media;
  writeBytes(media / "ALERT.wav", "RIFF");
  EXPECT_EQ(SoundPlayer::waveFile(media.path(), "alert"), media.path() + "ALERT.wav");
  // The extension may be given or left out. The answer carries the name as spelled on disk, which
  // a case-sensitive file system needs.
  EXPECT_EQ(SoundPlayer::waveFile(media.path(), "ALERT.WAV"), media.path() + "ALERT.wav");
  EXPECT_EQ(SoundPlayer::waveFile(media.path(), "CLICK"), "");
  // A name that leads out of the media folder finds nothing.
  EXPECT_EQ(SoundPlayer::waveFile(media.path(), "../ALERT"), "");
  EXPECT_EQ(SoundPlayer::waveFile("", "ALERT"), "");
}

// Stands in for the shell's menu and notes the modes it is sent. It must also derive from
// EditItemsMenu, the interface through which the edit items are switched.
class EditMenu : public gui::Menu, public EditItemsMenu {
 public:
  EditMenu() : gui::Menu(gui::MenuSpec{}) {}
  void EDITITEMS(int mode) override { modes.push_back(mode); }
  std::vector<int> modes;
};

TEST_F(Application, EditItemsWaitUntilTheLastOpenEditEnds) {
  RecordingShell shell;
  EditMenu menu;
  shell.setMainMenu(&menu);
  app_->SHELLWIN = &shell;
  // Edits are counted, not flagged. Going 1, 2, 1 sends mode 0 twice and no 1; just the step down
  // to 0 sends mode 1, which brings the items back.
  app_->EDITCOUNTINC();
  app_->EDITCOUNTINC();
  app_->EDITCOUNTDEC();
  EXPECT_EQ(menu.modes, (std::vector<int>{0, 0}));
  app_->EDITCOUNTDEC();
  EXPECT_EQ(menu.modes, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(app_->EDITCOUNT, 0);
  // Menu and shell are locals that end before the application, so both pointers are taken back
  // first.
  shell.setMainMenu(nullptr);
  app_->SHELLWIN = nullptr;
}

struct ErrMsgCase {
  uint32_t code;
  const char* text;
};

// Found by GoogleTest through the argument's namespace. Without it a failing case would be shown
// as raw bytes, among them a pointer that changes between runs.
void PrintTo(const ErrMsgCase& c, std::ostream* os) { *os << "ERRMSG" << c.code; }

class StartUpFailureBox : public Application, public testing::WithParamInterface<ErrMsgCase> {};

TEST_P(StartUpFailureBox, ShowsItsTextCaptionedWithTheNameAndTitle) {
  setUpMasters(*app_);
  ModalDriver user({"&OK"});
  app_->ERRMSG(GetParam().code);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "QIV Scrivlane");
  EXPECT_EQ(user.seen[0].text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Application, StartUpFailureBox,
                         testing::Values(ErrMsgCase{1, "Opening DBFs Failed.  Application will QUIT."},
                                         ErrMsgCase{2, "EXITING System Database Application"},
                                         ErrMsgCase{3, "EXITING System Database due to Version Check"}));

TEST_F(Application, ExitReleasesWhatHoldsResourcesAndKeepsIdentityDataAndWindowMasters) {
  startUp();
  int destroyed = 0;
  // The empty entry in the middle must be passed over, since calling an empty function would
  // throw; the count of 2 shows that the entry after it still ran.
  app_->APPDRAWOBJECTS = {[&] { ++destroyed; }, nullptr, [&] { ++destroyed; }};
  app_->AAPPMESSAGES = {"x"};
  app_->SYSDATA = ::Value(std::string("AddTopicSpecial"));
  app_->APPEXIT();
  EXPECT_TRUE(app_->APPEXITING);
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(app_->USERMASTER || app_->ERRORMASTER || app_->DATEMASTER || app_->CLIENTMASTER);
  EXPECT_FALSE(app_->POINTERS || app_->TABLES || app_->HELPSERVER);
  EXPECT_TRUE(app_->ADLLMESSAGES.empty() && app_->AAPPMESSAGES.empty());
  // These three outlive APPEXIT and go with the application object itself.
  EXPECT_TRUE(app_->SYSID && app_->DATAMASTER && app_->WINDOWMASTER);
  EXPECT_EQ(app_->SHELLWINGET(), nullptr);
  // Afterwards the error log is gone with its master: writes answer false.
  EXPECT_FALSE(app_->dataSide().ERRLOGWRITE("after exit"));
}

TEST_F(Application, TheShellsResetOfTheLockRegisterAsksFirstAndBlanksEveryRow) {
  // Station and network mode must be set before start-up, which opens the lock register just in
  // network mode and takes the station from this value.
  install_.setAppValue("InstallNode", "4");
  app_->NETWORK(true);
  startUp();
  ASSERT_TRUE(app_->NETLOCKS);
  KELSHELLWINDOW shell(app_.get());
  app_->SHELLWIN = &shell;  // the status bar the application writes to
  // Clears the pointer however the test ends, as a failed ASSERT returns at once. Declared after
  // the shell, it is destroyed before it, so the application is not left with a pointer to a dead
  // window.
  struct Unhook {
    TestApp& app;
    ~Unhook() { app.SHELLWIN = nullptr; }
  } unhook{*app_};
  {
    // A station that was killed holding a record lock left its row behind.
    DataAppDouble stationSeven;
    // The register asks this double for its station, so the lock is entered for station 7 although
    // the application runs as 4. It is declared first because the register holds its address.
    stationSeven.stationId = "7";
    data::DS_SYSLOCKS seven(install_.system(), "00", 0, &stationSeven);
    ASSERT_TRUE(seven.TIMEDLOCK("NOTEKEEP", "12"));
  }
  // The row outlasts the register object that wrote it, which is what makes a reset necessary.
  ASSERT_TRUE(app_->NETLOCKS->ISLOCKED("NOTEKEEP"));
  {
    ModalDriver user({"&CANCEL"});
    shell.APPRESETLOCKS();
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, "SYSTEM NETLOCKS");
    EXPECT_EQ(user.seen[0].text,
              "This is a SYSTEM MANAGEMENT FUNCTION.  All users MUST be logged off before Resetting Netlocks.");
    EXPECT_EQ(user.seen[0].buttons, (std::vector<std::string>{"&RESET", "&CANCEL"}));
  }
  // Cancelling leaves the foreign row in place.
  EXPECT_TRUE(app_->NETLOCKS->ISLOCKED("NOTEKEEP"));
  {
    ModalDriver user({"&RESET"});
    shell.APPRESETLOCKS();
    EXPECT_EQ(user.seen.size(), 1u);
  }
  EXPECT_FALSE(app_->NETLOCKS->ISLOCKED("NOTEKEEP"));
  EXPECT_EQ(shell.statusBarPanes()->message(), "The network locks have been reset.");
  // The station still holds its own lock: a second start of it is refused.
  DataAppDouble stationFour;
  stationFour.stationId = "4";
  // The refusal is told in a message box, so an answer must stand ready before STATIONOPEN() is
  // called.
  ModalDriver user({"&OK"});
  data::DS_SYSLOCKS twin(install_.system(), "00", 0, &stationFour);
  EXPECT_FALSE(twin.STATIONOPEN());
}

TEST_F(Application, OutsideNetworkModeTheResetOfTheLockRegisterDoesNothing) {
  startUp();
  KELSHELLWINDOW shell(app_.get());
  // No answers are given, as no box is expected: outside network mode there is no register to
  // reset.
  ModalDriver user;
  shell.APPRESETLOCKS();
  EXPECT_TRUE(user.seen.empty());
}

TEST_F(Application, InNetworkModeTheLockRegisterOpensWithTheSystemTablesAndLetsTheStationGoAtExit) {
  install_.setAppValue("InstallNode", "4");
  app_->NETWORK(true);
  startUp();
  ASSERT_TRUE(app_->NETLOCKS);
  EXPECT_EQ(data::dataApp().NETLOCKS(), app_->NETLOCKS.get());
  // The station is padded to two characters, so "4" becomes "4 ".
  EXPECT_EQ(app_->NETLOCKS->station(), "4 ");
  EXPECT_EQ(app_->NETLOCKS->node(), "00");
  DataAppDouble stationFour;  // another start of station 4 on the same data
  stationFour.stationId = "4";
  {
    ModalDriver user({"&OK"});
    data::DS_SYSLOCKS twin(install_.system(), "00", 0, &stationFour);
    EXPECT_FALSE(twin.STATIONOPEN());
    EXPECT_EQ(user.seen.size(), 1u);
  }
  app_->APPEXIT();
  EXPECT_FALSE(app_->NETLOCKS);
  // The station's lock went with the register: the station can start again.
  data::DS_SYSLOCKS again(install_.system(), "00", 0, &stationFour);
  EXPECT_TRUE(again.STATIONOPEN());
}

// The register opens with the system tables, before the start's look at the application
// tables, and is held for the run: a count its file does not hold would let it open and its
// index catch up with the count.
TEST_F(Application, InNetworkModeADamagedLockRegisterIsNamedLeftAsItIsAndStopsTheStart) {
  install_.setAppValue("InstallNode", "4");
  app_->NETWORK(true);
  startUp();
  ASSERT_TRUE(app_->NETLOCKS);
  // Closed before the damage is done, so the running application neither holds the file nor writes
  // to it afterwards.
  app_->NETLOCKS.reset();
  const std::string table = sys::resolvePath(install_.system() + "SysLocks.DBF");
  ASSERT_TRUE(damage::apply(table, damage::Kind::RecordCount));
  std::map<std::string, std::string> damaged;
  for (const char* ext : {".dbf", ".cdx"}) {
    const std::string file = damage::companion(table, ext);
    ASSERT_FALSE(file.empty()) << ext;
    // Read after the damage and before the set-up: the comparison at the end is with the damaged
    // state, so an attempted repair would show as well.
    damaged[file] = readBytes(file);
  }
  {
    ModalDriver user({"&OK"});
    EXPECT_FALSE(data::QivTables::DATASETUP(*app_->DATAMASTER, "")) << "no station runs without its register";
    ASSERT_EQ(user.seen.size(), 1u);
    // rfind with position 0 tests whether the text begins with these words.
    EXPECT_EQ(user.seen[0].text.rfind("DAMAGED FILES: 1 table could not be opened.", 0), 0u) << user.seen[0].text;
    EXPECT_NE(user.seen[0].text.find("SysLocks.DBF: "), std::string::npos) << user.seen[0].text;
  }
  EXPECT_FALSE(app_->NETLOCKS);
  // Exit comes before the comparison, so that anything written while closing would be caught too.
  app_->APPEXIT();
  for (const auto& [file, bytes] : damaged)
    EXPECT_TRUE(readBytes(file) == bytes) << file << " was written while damaged";
}

TEST_F(Application, NetworkMessagesMoveToTheWorkingFolderAndOpen) {
  startUp();
  // The working folder belongs to the whole process. It is put back right after the call, before
  // the checks and before the temporary folder goes.
  const std::filesystem::path previous = std::filesystem::current_path();
  TempFolder working;
  std::filesystem::current_path(working.path());
  writeBytes(app_->DATAMASTER->PATHMAIL() + "KEL.txt", "from the server");
  app_->MAILCHECK();
  std::filesystem::current_path(previous);
  EXPECT_FALSE(std::filesystem::exists(app_->DATAMASTER->PATHMAIL() + "KEL.txt"));
  EXPECT_EQ(readBytes(working.path() + "netmail/KEL.txt"), "from the server");
  ASSERT_EQ(app_->shownFiles.size(), 1u);
  // The path is resolved because the temporary folder may be reached through a link, while the
  // application reports the real location.
  EXPECT_EQ(app_->shownFiles[0], sys::resolvePath(working.path()) + "netmail/KEL.txt");
}

}  // namespace
