#include "app/start.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <QApplication>
#include <QThread>
#include <QTimer>

#include "app/app_services.h"
#include "app/errormaster.h"
#include "app/errorreport.h"
#include "app/kelshellwindow.h"
#include "data/data_app.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/message_box.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/termination_request.h"
#include "platform/system/file_lock.h"
#include "platform/system/file_system.h"
#include "platform/system/shared_library.h"
#include "platform/system/user_account.h"
#include "platform/system/settings_store.h"
#include "platform/table/work_areas.h"

namespace {

// Held for the life of the process: one in the user's runtime folder, one in the settings folder.
sys::FileLock instanceGuards[2];
// The installation's guard and the root it holds.
sys::FileLock installationGuard;
std::string installationGuarded;
bool breakPending = false;

constexpr const char* kLogCrlf = "\r\n";

}  // namespace

// ---- single instance -----------------------------------------------------------------------

std::vector<std::string> APP_INSTANCELOCKFILES(const std::string& shortName, const std::string& suffix) {
  std::vector<std::string> folders;
  if (const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
      runtimeDir && *runtimeDir && sys::isPrivateFolder(runtimeDir))
    folders.emplace_back(runtimeDir);
  folders.push_back(sys::SettingsStore::configuredFolder().string());
  std::vector<std::string> files;
  for (std::string& folder : folders) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    files.push_back(folder + shortName + suffix + ".lock");
  }
  return files;
}

bool APP_ALREADYRUNNING(const std::string& shortName, const std::string& suffix) {
  if (instanceGuards[0].held() || instanceGuards[1].held()) return false;
  const std::vector<std::string> paths = APP_INSTANCELOCKFILES(shortName, suffix);
  std::string failed;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(paths[i]).parent_path(), ignored);
    const sys::FileLock::Outcome outcome = instanceGuards[i].tryLock(paths[i]);
    if (outcome == sys::FileLock::Outcome::HeldElsewhere) {
      APP_INSTANCERELEASE();
      APP_OKBOX("LOADING APPLICATION", "HELLO!  " + shortName + " is already running...");
      return true;
    }
    if (outcome == sys::FileLock::Outcome::Failed) failed += (failed.empty() ? "" : ", ") + paths[i];
  }
  // Without any guard file nobody can tell whether another copy runs: this one runs, and the
  // user hears why a second copy would not be noticed.
  if (!instanceGuards[0].held() && !instanceGuards[1].held())
    APP_OKBOX("LOADING APPLICATION", "The check that only one copy of " + shortName +
                                         " runs could not be made: its lock file could not be taken (" + failed +
                                         ").  A second copy started now would not be noticed.");
  return false;
}

bool APP_INSTALLATIONINUSE(const std::string& shortName, const std::string& root) {
  if (root.empty()) return false;
  // The stations of the network mode run on one root each with settings of its own.
  if (app::AppServices* running = app::services(); running && running->dataSide().NETWORK()) return false;
  const std::string folder = sys::resolvePath(root);
  if (installationGuard.held()) {
    if (installationGuarded == folder) return false;
    installationGuard.release();
  }
  switch (installationGuard.tryLockFolder(folder)) {
    case sys::FileLock::Outcome::Held: installationGuarded = folder; return false;
    case sys::FileLock::Outcome::HeldElsewhere:
      APP_OKBOX("LOADING APPLICATION", "HELLO!  " + shortName + " is already running...");
      return true;
    case sys::FileLock::Outcome::Failed: break;
  }
  // No installation there yet: the set-up makes it, and nothing of it can be in use.
  if (installationGuard.failure() == ENOENT) return false;
  // A root this user may not reach (a start as root left ~/.local root's): the installation
  // check that follows names the folder with its owner, mode and mend. A box here first said only
  // that the check could not be made, with no folder and no mend.
  if (sys::accessRefusal(folder)) return false;
  APP_OKBOX("LOADING APPLICATION", "The check that only one copy of " + shortName + " runs on the installation " +
                                       root + " could not be made: " + sys::errorText(installationGuard.failure()) +
                                       ".  A second copy started now with other settings would not be noticed.");
  return false;
}

void APP_INSTANCERELEASE() {
  for (sys::FileLock& guard : instanceGuards) guard.release();
  installationGuard.release();
  installationGuarded.clear();
}

void APP_OKBOX(const std::string& caption, const std::string& text) {
  gui::textBox(nullptr, caption, text, gui::BoxIcon::Critical, gui::BoxButtons::Ok, true);
}

// ---- extra libraries -----------------------------------------------------------------------

bool APP_LIBRARYLOAD(const std::vector<std::string>& names, std::vector<void*>& handles) {
  if (names.empty()) return true;
  handles.assign(names.size(), nullptr);
  for (std::size_t i = 0; i < names.size(); ++i) {
    void* handle = sys::loadLibrary(names[i]);
    if (!handle) {
      APP_OKBOX("LOAD LIBRARY",
                "ERROR! ... " + names[i] + " could not be installed.  " + "File NOT found or other error.");
      return false;
    }
    handles[i] = handle;
  }
  return true;
}

void APP_LIBRARYFREE(std::vector<void*>& handles) {
  for (void*& handle : handles) {
    sys::freeLibrary(handle);
    handle = nullptr;
  }
}

// ---- the global error handler --------------------------------------------------------------

void ERR_KELHANDLER(const runtime::RuntimeError& error) {
  std::string text = ERR_ASSTRING(error, "System ERR_KELHandler");
  app::AppServices* running = app::services();
  if (text.empty()) {
    text = "*** ERROR! *** Problem in ERR_AsString().";
  } else if (running && running->errorMaster() && !running->errorMaster()->ERRLOGWRITECRITICAL(text)) {
    text = std::string("*** ERROR! *** Problem in ErrorMaster:ErrLogWrite()") + kLogCrlf + text + ".";
  }
  gui::errorBox(running ? running->SYSIDNAMETITLE() : std::string(APP_SHORTNAME), text);
  // Break out of the run: the message loop ends and START's recovery path takes over. During
  // start-up there is no loop to end yet; the loop is then never entered.
  breakPending = true;
  if (running) running->QUIT();
}

bool ERR_BREAKPENDING() { return breakPending; }

// ---- the end of the session -----------------------------------------------------------------

namespace {

// Runs the log-out exit from the message loop itself: inside a box's own loop (or during
// start-up, before the loop) the exit would pull the application from under the code that
// waits for the box. Open boxes are closed and the exit is tried again a moment later.
void logoutWhenSettled() {
  app::AppServices* running = app::services();
  if (!running || running->exiting()) return;
  auto* shell = dynamic_cast<KELSHELLWINDOW*>(running->SHELLWINGET());
  if (!shell) return;
  if (QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() != 1) {
    shell->giveUpForLogout();
    QTimer::singleShot(50, shell, [] { logoutWhenSettled(); });
    return;
  }
  shell->SHELLEXITLOGOUT();
}

}  // namespace

void APP_LOGOUTSETUP() {
  gui::TerminationRequest::install([] { logoutWhenSettled(); });
}

// ---- the entry function --------------------------------------------------------------------

int START(int& argc, char** argv, const AppFactory& makeApp) {
  std::unique_ptr<gui::Application> ownGui;
  if (!gui::Application::instance()) ownGui = std::make_unique<gui::Application>(argc, argv);

  // Run as root in another user's home (sudo -E keeps HOME), the start would make the settings
  // and the installation there root's alone and lock that user out of them without a word.
  if (const std::string owner = sys::homeOwnerWhenSuperuserInAnothersHome(); !owner.empty()) {
    const char* home = std::getenv("HOME");
    APP_OKBOX("RUN AS ROOT",
              std::string(APP_SHORTNAME) + " runs as root, but its home folder " + home + " is " + owner +
                  "'s: what it made there (settings, notes) would be root's alone, and " + owner +
                  " could no longer use them.  Start " + APP_SHORTNAME + " as " + owner +
                  " (without sudo), or as root in root's own home (sudo -H, su -).\n\nNothing was installed or "
                  "changed.");
    return EXIT_START_REFUSED;
  }
  // Settings that exist but cannot be read would look like no installation at all: the set-up
  // would run over the installation and fail on every write. Named before anything reads them.
  if (const std::string problem = sys::SettingsStore::current().startProblem(); !problem.empty()) {
    APP_OKBOX("SETTINGS CANNOT BE USED",
              problem + "\n\n" + APP_SHORTNAME + " does not start until then; nothing was installed or changed.");
    return EXIT_START_REFUSED;
  }
  if (APP_ALREADYRUNNING(APP_SHORTNAME, APP_INSTANCESUFFIX)) return EXIT_START_REFUSED;

  gui::FaultHandler previous =
      gui::setFaultHandler([](const gui::Fault& fault) { ERR_KELHANDLER(runtimeErrorOf(fault.error)); });
  std::vector<std::string> names;
  std::vector<void*> handles;
  std::unique_ptr<app::AppServices> app;
  bool ran = false;
  bool completed = false;  // the start did all it was asked without running (an uninstall)
  try {
    if (APP_LIBRARYLOAD(names, handles)) {
      app = makeApp ? makeApp() : nullptr;
      if (app) {
        APP_LOGOUTSETUP();
        ran = app->START(APP_SHORTNAME);
      }
    }
  } catch (...) {
    ERR_KELHANDLER(runtimeErrorOf(std::current_exception()));
  }
  // A start that ended before its error log was named (set-up refused, tables that cannot be
  // opened, a fault) still leaves in the log what it reported: the data set-up runs first.
  if (app && app->errorMaster()) app->errorMaster()->writeHeldEntries();
  // The recovery path: the exit runs at most once, also when it fails itself.
  if (breakPending && app && !app->exiting()) {
    try {
      app->APPEXIT();
    } catch (...) {
      ERR_KELHANDLER(runtimeErrorOf(std::current_exception()));
    }
  }
  if (app) completed = app->completedWithoutRun();
  gui::TerminationRequest::install({});
  APP_LIBRARYFREE(handles);
  xbase::WorkAreas::instance().commitAll();
  app.reset();
  gui::setFaultHandler(std::move(previous));
  // The break ends with the run that raised it: left standing, it would keep the next START
  // of the process (a test's) out of its message loop and end it as broken off.
  if (std::exchange(breakPending, false)) return EXIT_FAULT;
  return ran || completed ? 0 : EXIT_START_REFUSED;
}

// ---- placement -----------------------------------------------------------------------------

QPoint COORDS(QSize canvas, QSize size, int x) {
  int vertical = canvas.height() - size.height();
  if (vertical > 0) vertical /= 2;
  int horizontal = canvas.width() - size.width();
  if (x == 0) {
    if (horizontal > 0) horizontal /= 2;
  } else if (x > 0) {
    horizontal = std::min(horizontal, x);
  }
  return QPoint(horizontal, vertical);
}

QPoint COORDS(QSize size, int x) {
  const app::AppServices* running = app::services();
  const gui::ShellWindow* shell = running ? running->SHELLWINGET() : nullptr;
  return COORDS(shell ? shell->canvasSize() : QSize(0, 0), size, x);
}
