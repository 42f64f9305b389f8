// The application framework in tests: the notes application's identity, an application object
// whose START is the test's, the framework's start-up as the application runs it, and a
// started application on an installation of the test's own that puts back what its run left
// in the process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kelapp.h"
#include "core/sysid.h"
#include "tests/support/installation.h"
#include "tests/support/modal_driver.h"

// The notes application's identity.
std::unique_ptr<SYSID> qivIdentity();

// An application object whose START is the test's: by default nothing.
class TestApp : public KELAPP {
 public:
  std::function<void(TestApp&)> onStart;
  std::function<void(TestApp&)> onExit;
  int exits = 0;
  std::string startedWith;
  std::vector<std::string> shownFiles;

  // What START answers: whether the test's start-up went through.
  bool startAnswer = true;

  bool START(const std::string& shortName) override;
  void APPEXIT() override;
  // Files handed to the desktop are noted, not opened.
  void showFile(const std::string& path) override { shownFiles.push_back(path); }
};

// ---- the start-up, piece by piece, as the application's START runs it ----

// The identity and the masters.
void setUpMasters(KELAPP& app);
// The data folders below the recorded installation root, in the default table format.
bool layOutDataFolders(KELAPP& app);
// The whole start-up up to the message loop: runtime settings, masters, the installation root
// recorded and its data folders laid out, the system tables, the log-on and the error log.
// Failures are test failures.
void startUp(KELAPP& app, const Installation& install);

// Ends a pending quit of the message loop (an exit tells the loop to quit even when the test
// runs none), so that later modal boxes run.
void clearPendingQuit();

// What a run of the application leaves in the test process, put back when this goes: open
// tables, a pending quit and the single-instance guard (a break is START's own and ends with
// its run).
class RunCleanup {
 public:
  RunCleanup();
  ~RunCleanup();
  RunCleanup(const RunCleanup&) = delete;
  RunCleanup& operator=(const RunCleanup&) = delete;
};

// An application object of class App on an installation of the test's own, made with its
// masters set up (Masters) or only made (Made); startUp() takes it to the message loop.
//   StartedApp<> run;                 // TestApp, masters set up
//   run.startUp();
//   EXPECT_TRUE(run.app->TABLES);
template <class App = TestApp>
class StartedApp {
 public:
  enum Stage { Made, Masters };
  explicit StartedApp(Stage stage = Masters) {
    qtApp();
    app = std::make_unique<App>();
    if (stage == Masters) setUpMasters(*app);
  }
  ~StartedApp() { app.reset(); }

  void startUp() { ::startUp(*app, install); }

  Installation install;
  std::unique_ptr<App> app;

 private:
  RunCleanup cleanup_;  // after the application object has gone
};
