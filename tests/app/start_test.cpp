// The program's outer frame: one instance at a time, the global error handler with its report,
// log entry and recovery, the start-up failures, and the extra libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include <QTimer>

#include "app/errormaster.h"
#include "app/errorreport.h"
#include "app/start.h"
#include "app/usermaster.h"
#include "core/keldate.h"
#include "platform/gui/fault_guard.h"
#include "platform/system/child_process.h"
#include "platform/system/file_lock.h"
#include "platform/system/user_account.h"
#include "data/datamaster.h"
#include "platform/table/work_areas.h"
#include "tests/app/window_fixture.h"
#include "tests/support/special_files.h"

namespace {

// Another copy of the program, started under the environment of now: a lock on each guard
// file it takes, from a second open of them.
class OtherInstance {
 public:
  OtherInstance() {
    for (const std::string& file : APP_INSTANCELOCKFILES(APP_SHORTNAME, APP_INSTANCESUFFIX)) {
      std::filesystem::create_directories(std::filesystem::path(file).parent_path());
      locks_.push_back(std::make_unique<sys::FileLock>());
      locks_.back()->tryLock(file);
    }
  }
  bool held() const {
    return std::all_of(locks_.begin(), locks_.end(), [](const auto& lock) { return lock->held(); });
  }

 private:
  std::vector<std::unique_ptr<sys::FileLock>> locks_;
};

class Start : public testing::Test {
 protected:
  // START with a test application object whose start-up is onStart.
  int start(std::function<void(TestApp&)> onStart, std::function<void(TestApp&)> onExit = {}) {
    int argc = 1;
    char name[] = "qiv";
    char* argv[] = {name, nullptr};
    return START(argc, argv, [&]() -> std::unique_ptr<KELAPP> {
      ++made_;
      auto app = std::make_unique<TestApp>();
      app->onStart = onStart;
      app->onExit = [this, onExit](TestApp& self) {
        ++exits_;
        if (onExit) onExit(self);
      };
      return app;
    });
  }
  // The start-up of the notes application up to its error log.
  static void startUpTo(TestApp& app) {
    app.SETUPRUNTIME();
    setUpMasters(app);
  }
  static bool dataSetUp(TestApp& app) {
    if (!layOutDataFolders(app)) return false;
    app.SYSFILES(true, true, true);
    return true;
  }

  // The single-instance guard in a folder of the test's own.
  TempFolder runtimeFolder_;
  ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtimeFolder_.path()};
  Installation install_;
  RunCleanup run_;
  int made_ = 0;
  int exits_ = 0;
};

TEST_F(Start, ASecondStartSaysHelloAndEndsWithoutTouchingAnything) {
  OtherInstance first;
  ASSERT_TRUE(first.held());
  ModalDriver user({"OK"});
  EXPECT_EQ(start([](TestApp&) { FAIL() << "started"; }), EXIT_START_REFUSED);
  EXPECT_EQ(made_, 0);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "LOADING APPLICATION");
  EXPECT_EQ(user.seen[0].text, "HELLO!  QIV is already running...");
  EXPECT_TRUE(xbase::WorkAreas::instance().openAreas().empty());
}

// A runtime folder that is not the user's own (a plain `su` keeps root's, which the user cannot
// write): the check that one copy runs still holds, through the guard in the settings folder,
// whether the first copy had the user's own runtime folder or the same foreign one.
TEST_F(Start, ARuntimeFolderThatIsNotTheUsersStillKeepsASecondCopyOut) {
  TempFolder foreign;
  std::filesystem::permissions(foreign.path(), std::filesystem::perms(0755));
  for (const bool firstHadItsOwn : {true, false}) {
    SCOPED_TRACE(firstHadItsOwn ? "first copy in the user's runtime folder" : "both in the foreign one");
    std::optional<ScopedEnv> firstEnv;
    if (!firstHadItsOwn) firstEnv.emplace("XDG_RUNTIME_DIR", foreign.path());
    OtherInstance first;
    ASSERT_TRUE(first.held());
    ScopedEnv second("XDG_RUNTIME_DIR", foreign.path());
    EXPECT_EQ(APP_INSTANCELOCKFILES(APP_SHORTNAME, APP_INSTANCESUFFIX),
              std::vector<std::string>{install_.settingsFolder() + "/QIV_Am8df_274nn_Ey8uq1P.lock"});
    ModalDriver user({"OK"});
    EXPECT_EQ(start([](TestApp&) { FAIL() << "a second copy ran"; }), EXIT_START_REFUSED);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "HELLO!  QIV is already running...");
  }
  EXPECT_EQ(made_, 0);
}

// Every start that did not run ends with a code that says so, for a script around the program:
// the start refused (another copy runs, settings that cannot be used), start-up given up (a
// refused set-up, tables that cannot be opened), a run an unhandled error broke off.
TEST_F(Start, AStartThatDidNotRunEndsWithANonZeroCode) {
  const std::string file = install_.settingsFolder() + "/settings.txt";
  std::filesystem::create_directories(install_.settingsFolder());
  struct Case {
    const char* what;
    std::function<void(TestApp&)> onStart;
    int code;
    std::string box;  // the start of the one box shown; "" for none
  };
  const std::vector<Case> cases = {
      {"runs", [](TestApp&) {}, 0, ""},
      {"already running", [](TestApp&) { FAIL() << "ran"; }, EXIT_START_REFUSED, "HELLO!  QIV is already running..."},
      {"a pipe at the settings file", [](TestApp&) { FAIL() << "ran"; }, EXIT_START_REFUSED,
       "The settings file " + file +
           " is a named pipe, not a file: the settings are read from a regular file only.  "
           "To mend it, move it away (mv " +
           file + " " + file +
           ".away) and start again."
           "\n\nQIV does not start until then; nothing was installed or changed."},
      {"start-up gave up", [](TestApp& app) { app.startAnswer = false; }, EXIT_START_REFUSED, ""},
      {"an error broke the run off", [](TestApp&) { throw runtime::RuntimeError(runtime::GenCode::State, "bad"); },
       EXIT_FAULT, "*** ERROR! ***"},
      // The break was that run's: the next start of the process runs as any other.
      {"runs after a run an error broke off", [](TestApp&) {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<OtherInstance> other;
    if (c.code == EXIT_START_REFUSED && c.box.rfind("HELLO", 0) == 0) other.emplace();
    if (c.box.rfind("The settings file", 0) == 0) {
      ASSERT_TRUE(special::makePipe(file));
    }
    {
      ModalDriver user({"OK"});
      EXPECT_EQ(start(c.onStart), c.code);
      if (c.box.empty()) {
        EXPECT_TRUE(user.seen.empty());
      } else {
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text.substr(0, c.box.size()), c.box);
      }
    }
    std::filesystem::remove(file);
    APP_INSTANCERELEASE();
    clearPendingQuit();
  }
}

// Run as root in another user's home (sudo -E keeps HOME), a start would make the settings and
// the installation there root's alone and lock the user out: refused before anything is made,
// with whose home it is and how to start instead.
TEST_F(Start, AStartAsRootInAnotherUsersHomeIsRefusedBeforeAnythingIsMade) {
  if (!sys::runsAsSuperuser()) GTEST_SKIP() << "only a start as root can be one in another user's home";
  TempFolder home;
  ASSERT_TRUE(sys::runProgram(sys::findProgram("chown"), {"65534", home.path()}, std::chrono::seconds(30)).succeeded());
  ScopedEnv homeEnv("HOME", home.path());
  const std::string owner = sys::loginNameOf(65534);
  const std::string settings = install_.settingsFolder();
  const bool settingsThere = std::filesystem::exists(settings);
  ModalDriver user({"OK"});
  EXPECT_EQ(start([](TestApp&) { FAIL() << "started"; }), EXIT_START_REFUSED);
  EXPECT_EQ(made_, 0);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "RUN AS ROOT");
  EXPECT_EQ(user.seen[0].text, "QIV runs as root, but its home folder " + home.path() + " is " + owner +
                                   "'s: what it made there (settings, notes) would be root's alone, and " + owner +
                                   " could no longer use them.  Start QIV as " + owner +
                                   " (without sudo), or as root in root's own home (sudo -H, su -).\n\nNothing was "
                                   "installed or changed.");
  EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "nothing made in the home";
  EXPECT_EQ(std::filesystem::exists(settings), settingsThere);
  for (const std::string& lock : APP_INSTANCELOCKFILES(APP_SHORTNAME, APP_INSTANCESUFFIX))
    EXPECT_FALSE(std::filesystem::exists(lock)) << lock;

  // root's own home is no one else's: the start runs.
  std::filesystem::permissions(home.path(), std::filesystem::perms(0700));
  ASSERT_TRUE(sys::runProgram(sys::findProgram("chown"), {"0", home.path()}, std::chrono::seconds(30)).succeeded());
  EXPECT_EQ(start([](TestApp&) {}), 0);
}

TEST_F(Start, TheFirstStartHoldsTheGuardUntilItEnds) {
  bool refusedMeanwhile = false;
  start([&](TestApp& app) {
    EXPECT_EQ(app.startedWith, "QIV");
    OtherInstance second;
    refusedMeanwhile = !second.held();
  });
  EXPECT_TRUE(refusedMeanwhile);
  EXPECT_EQ(made_, 1);
  EXPECT_EQ(exits_, 0);  // a normal end: the application's own exit is its shell's business
  EXPECT_EQ(APP_INSTANCELOCKFILES("QIV", "_Am8df_274nn_Ey8uq1P").front(),
            runtimeFolder_.path() + "QIV_Am8df_274nn_Ey8uq1P.lock");
}

TEST_F(Start, AStartWithoutAnInstallationRootEndsWithTheTablesMessage) {
  ModalDriver user({"&OK", "&OK"});
  start([](TestApp& app) {
    startUpTo(app);
    if (!dataSetUp(app)) app.ERRMSG(1);
  });
  ASSERT_EQ(user.seen.size(), 2u);
  EXPECT_EQ(user.seen[0].caption, "SYSTEM ERROR");
  EXPECT_EQ(user.seen[0].text, "SYSTEM ERROR!  Invalid System 'InstallRoot' Installation.");
  EXPECT_EQ(user.seen[1].caption, "QIV Scrivlane");
  EXPECT_EQ(user.seen[1].text, "Opening DBFs Failed.  Application will QUIT.");
  EXPECT_EQ(exits_, 0);
}

// What the data set-up reports (an interrupted backup finished, a refused outliner update)
// comes before the station that names the error log is known: a start that then ends before
// naming it still leaves those reports in the log, named without a station.
TEST_F(Start, ReportsOfTheDataSetUpReachTheLogAlsoWhenTheStartEndsBeforeNamingIt) {
  install_.recordRoot();
  ModalDriver user({"OK"});
  const int code = start([](TestApp& app) {
    startUpTo(app);
    ASSERT_TRUE(dataSetUp(app));
    ASSERT_TRUE(app.ERRORMASTER->ERRLOGWRITE("INTERRUPTED BACKUP\r\nAn interrupted backup was undone."));
    app.startAnswer = false;  // the log-on refused, say
  });
  EXPECT_EQ(code, EXIT_START_REFUSED);
  const std::string log = readBytes(install_.root() + "error/QIV--" + KELDATE().DTOS(2) + ".ERR");
  EXPECT_NE(log.find("INTERRUPTED BACKUP\r\nAn interrupted backup was undone.\r\n"), std::string::npos) << log;
}

TEST_F(Start, AFaultInACommandDuringTheMessageLoopIsLoggedShownAndEndsTheRunOnce) {
  install_.recordRoot();
  ModalDriver user({"OK"});
  std::string logPath;
  start(
      [&](TestApp& app) {
        startUpTo(app);
        ASSERT_TRUE(dataSetUp(app));
        app.USERMASTER->SETUP(0);
        app.USERMASTER->LOGON();
        app.ERRORMASTER->SETUP(app.USERMASTER->STATIONID);
        logPath = app.ERRORMASTER->logPath();
        QTimer::singleShot(
            0, [] { throw runtime::RuntimeError(runtime::GenCode::Corruption, "index damaged").setOperation("SKIP"); });
        app.EXEC();
      },
      [](TestApp&) {
        // A second fault during that exit is reported but never runs the exit again.
        throw runtime::RuntimeError(runtime::GenCode::State, "exit failed too");
      });
  EXPECT_EQ(exits_, 1);
  ASSERT_EQ(user.seen.size(), 2u);
  EXPECT_EQ(user.seen[0].text.substr(0, 37), "*** ERROR! ***\nSystem ERR_KELHandler\n");
  EXPECT_NE(user.seen[0].text.find("Error Description: [index damaged] Failed Operation: [SKIP]"), std::string::npos);
  EXPECT_NE(user.seen[1].text.find("exit failed too"), std::string::npos);
  // The first report is in the log as a critical entry; the second came after the error master
  // was released and is only shown.
  const std::string log = readBytes(logPath);
  EXPECT_NE(log.find("WorkArea "), std::string::npos);
  EXPECT_NE(log.find("\r\n*** ERROR! ***\r\nSystem ERR_KELHandler\r\n"), std::string::npos);
  EXPECT_EQ(log.find("exit failed too"), std::string::npos);
  EXPECT_EQ(log.find("*** ERROR! ***"), log.rfind("*** ERROR! ***"));
}

TEST_F(Start, AFaultThrownOutOfStartUpRunsTheExitOnce) {
  ModalDriver user({"OK"});
  start([&](TestApp& app) {
    startUpTo(app);
    throw runtime::RuntimeError(runtime::GenCode::Open, "cannot open").setFileName("NoteKeep.DBF");
  });
  EXPECT_EQ(exits_, 1);
  ASSERT_EQ(user.seen.size(), 1u);
  // The error master exists but names no log yet: the text says the log could not be written.
  EXPECT_EQ(user.seen[0].text.rfind("*** ERROR! *** Problem in ErrorMaster:ErrLogWrite()\n*** ERROR! ***\n", 0), 0u)
      << user.seen[0].text;
  EXPECT_NE(user.seen[0].text.find(" Filename: [NoteKeep.DBF]"), std::string::npos);
  EXPECT_EQ(user.seen[0].text.back(), '.');
}

TEST_F(Start, AfterAFaultInAStartUpDialogTheMessageLoopIsNeverEntered) {
  ModalDriver user({"OK"});
  bool looped = false;
  start([&](TestApp& app) {
    startUpTo(app);
    // What the GUI layer does with a fault inside a dialog shown during start-up.
    gui::reportFault(std::make_exception_ptr(runtime::RuntimeError(runtime::GenCode::State, "bad")), "start-up dialog");
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
      looped = true;
      gui::Application::quitLoop(0);
    });
    safety.start(2000);
    app.EXEC();
  });
  EXPECT_FALSE(looped);
  EXPECT_EQ(exits_, 1);
  EXPECT_EQ(user.seen.size(), 1u);
}

TEST_F(Start, AFaultBeforeTheApplicationObjectExistsIsShownButNotLogged) {
  ModalDriver user({"OK"});
  int argc = 1;
  char name[] = "qiv";
  char* argv[] = {name, nullptr};
  START(argc, argv, []() -> std::unique_ptr<KELAPP> { throw std::runtime_error("no memory for it"); });
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].text,
            "*** ERROR! ***\nSystem ERR_KELHandler\nNetErr() - No \n"
            "Error in [Unknown] Generic code: [28, Invalid state] Error Description: [no memory for it]\n"
            "*** Error Statement ***");
}

TEST(Libraries, AnEmptyListLoadsNothingAndAMissingLibraryStopsTheLoad) {
  qtApp();
  std::vector<void*> handles;
  EXPECT_TRUE(APP_LIBRARYLOAD({}, handles));
  EXPECT_TRUE(handles.empty());
  ModalDriver user({"OK"});
  EXPECT_FALSE(APP_LIBRARYLOAD({"libm.so.6", "/no/such/library.so", "libm.so.6"}, handles));
  ASSERT_EQ(handles.size(), 3u);
  EXPECT_NE(handles[0], nullptr);
  EXPECT_EQ(handles[2], nullptr);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "LOAD LIBRARY");
  EXPECT_EQ(user.seen[0].text,
            "ERROR! ... /no/such/library.so could not be installed.  File NOT found or other error.");
  APP_LIBRARYFREE(handles);
  EXPECT_EQ(handles[0], nullptr);
}

TEST(Coords, CentredOrAtAGivenXAsFarAsTheFreeWidthAllows) {
  const QSize canvas(400, 300);
  EXPECT_EQ(COORDS(canvas, QSize(400, 100), 0), QPoint(0, 100));
  EXPECT_EQ(COORDS(canvas, QSize(390, 100), 0), QPoint(5, 100));
  EXPECT_EQ(COORDS(canvas, QSize(390, 100), 3), QPoint(3, 100));
  EXPECT_EQ(COORDS(canvas, QSize(390, 100), 40), QPoint(10, 100));
  EXPECT_EQ(COORDS(canvas, QSize(390, 100), -1), QPoint(10, 100));
  EXPECT_EQ(COORDS(canvas, QSize(500, 400), 0), QPoint(-100, -100));  // not clamped
}

}  // namespace
