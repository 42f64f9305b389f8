// The outermost frame of the running program: the entry function START, the single-instance
// check, the extra-library lists, the global error handler ERR_KELHANDLER with its recovery,
// and COORDS.
//
// START runs the whole program inside one recoverable frame: a runtime error anywhere that no
// code handled itself (an event handler, a menu command, start-up) is written to the error log
// as an error report, shown, and ends the run through the recovery path: the application's exit
// runs unless it is already exiting. Then the extra libraries are freed and every open table is
// committed. A second start while one runs shows "HELLO!  QIV is already running..." in a box
// captioned "LOADING APPLICATION" and ends without touching anything. Before that, settings
// that exist but cannot be used (unreadable, unwritable, a link or no regular file at the
// settings file's name) are named with their mend in a box captioned "SETTINGS CANNOT BE
// USED", and the start ends there, before anything reads them or the set-up is reached.
//
// A start the program refuses or gives up ends with EXIT_START_REFUSED, a run an unhandled
// error broke off with EXIT_FAULT, so that a script around the program can tell that it did not
// run; a run whose message loop ended normally with 0.
//
// The single-instance guard is a lock on the file "<short name><suffix>.lock" in the settings
// folder and, besides, in $XDG_RUNTIME_DIR when that is the user's own (a folder of this user's
// that no one else may enter: `su` keeps root's, which the user cannot write); the system
// releases them when the process ends. A third lock holds the installation itself (its root
// folder), taken by the installation check before anything there is read or written, so that
// a copy started with other settings naming the same installation meets the first as well.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QSize>

#include "platform/runtime/runtime_error.h"

namespace app {
class AppServices;
}  // namespace app

inline constexpr const char* APP_SHORTNAME = "QIV";
inline constexpr const char* APP_INSTANCESUFFIX = "_Am8df_274nn_Ey8uq1P";

// Makes the application object (QIVAPP for the notes application).
using AppFactory = std::function<std::unique_ptr<app::AppServices>()>;

inline constexpr int EXIT_START_REFUSED = 1;
inline constexpr int EXIT_FAULT = 2;

// The whole run; answers the process exit code (0, EXIT_START_REFUSED or EXIT_FAULT). Creates
// the GUI application when none exists yet (argc must outlive the run).
int START(int& argc, char** argv, const AppFactory& makeApp);

// True when another instance holds the guard (after telling the user). The guard taken here is
// held until the process ends (or APP_INSTANCERELEASE).
bool APP_ALREADYRUNNING(const std::string& shortName, const std::string& suffix);
// The guard of one installation, root its folder: true when another copy of the program runs
// on it (after the same "already running" box), whatever settings folder either copy was
// started with. The guard taken here is held until the process ends (or APP_INSTANCERELEASE);
// a process holds one installation at a time. No lock is added to the installation: the
// root folder itself is locked, so nothing is left there for an uninstall or another program.
// A root that is not there yet has nothing to guard. In network mode the stations share their
// root by design (the lock register keeps one copy per station): no guard is taken then. When
// the lock cannot be taken at all the start says so and runs.
bool APP_INSTALLATIONINUSE(const std::string& shortName, const std::string& root);
// Gives the guard up (a process that hands over to a successor; tests).
void APP_INSTANCERELEASE();
// The guard's lock files for the name: in the user's own runtime folder when there is one, then
// in the settings folder.
std::vector<std::string> APP_INSTANCELOCKFILES(const std::string& shortName, const std::string& suffix);

// A modal text box with the stop icon and a beep, without an owner.
void APP_OKBOX(const std::string& caption, const std::string& text);
// Loads each library in order; on the first failure shows "LOAD LIBRARY" and answers false
// (the handles of the libraries after it stay empty).
bool APP_LIBRARYLOAD(const std::vector<std::string>& names, std::vector<void*>& handles);
// Frees every loaded library.
void APP_LIBRARYFREE(std::vector<void*>& handles);

// The global error handler: writes the report of the error to the error log (a critical
// entry), shows it in the error box and breaks out of the run (the message loop ends and
// START's recovery path runs). Installed by START as the GUI layer's fault handler.
void ERR_KELHANDLER(const runtime::RuntimeError& error);
// Whether the handler has asked to break out of the run (the message loop is not entered
// again once it has). The break is the run's own: START clears it when its run ends, so a
// later START in the same process runs afresh.
bool ERR_BREAKPENDING();
// The end of the session (SIGTERM, SIGHUP, the session manager's request to save): once the
// message loop runs with no box open, the running shell's SHELLEXITLOGOUT; a box or dialog
// still open is closed unanswered first. START installs it for its run.
void APP_LOGOUTSETUP();

// The origin (bottom-left) of a window of the size inside the shell's canvas: centred
// vertically; centred horizontally, or at x as far as the free width allows when x > 0.
QPoint COORDS(QSize size, int x);
// The same arithmetic for a given canvas.
QPoint COORDS(QSize canvas, QSize size, int x);
