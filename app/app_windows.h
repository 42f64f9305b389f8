// What the windows, the shell and the window master ask of the application object about the windows
// themselves: the window master, the shell window, the count of open edits, the grid style, the
// hand-over slot between windows, and the alarm when a window cannot be made. The application
// object implements it (app/kelapp.cpp); code above reaches it through a window's member APP, else
// app::services() (app/app_services.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class StyledBrowser;
class Value;
class WINDOWMASTER;

namespace gui {
class ShellWindow;
}  // namespace gui

namespace runtime {
class RuntimeError;
}  // namespace runtime

// The shell menu's side of the edit counter (the application's main menu implements it):
// 0 disables the items that must wait while a record is being edited, 1 enables them again.
class EditItemsMenu {
 public:
  virtual ~EditItemsMenu() = default;
  virtual void EDITITEMS(int mode) = 0;
};

namespace app {

class AppWindows {
 public:
  virtual ~AppWindows() = default;

  // The register of open windows (siblings) and their placement; nullptr before the masters
  // are set up.
  virtual ::WINDOWMASTER* windowMaster() const = 0;
  // The shell window; nullptr before the application has made it.
  virtual gui::ShellWindow* SHELLWINGET() const = 0;
  // Forgets the shell window when it is this one. The shell's destructor calls it: the windows
  // and dialogs closing after it then find no shell rather than half of one.
  virtual void forgetShell(const gui::ShellWindow* shell) = 0;
  // Stops (false) and restarts (true) the background tasks (the memory pane) around the exit.
  virtual void backgroundTasks(bool active) = 0;

  // The low-memory error box for a place ("Window Creation").
  virtual void MEMORYALERT(const std::string& where) = 0;
  // A window, menu or list that could not be made at the place: the low-memory box, then the
  // error's report, marked as the place's memory trap, in the error log.
  virtual void memoryTrap(const std::string& where, const runtime::RuntimeError& error) = 0;

  // A record has gone into edit (INC) or out of it (DEC); while any is, the shell menu greys the
  // items that must wait (EditItemsMenu).
  virtual void EDITCOUNTINC() = 0;
  virtual void EDITCOUNTDEC() = 0;

  // Stores the grid style when given; answers the previous one.
  virtual uint16_t BROWSERSTYLESET(std::optional<uint16_t> style = std::nullopt) = 0;
  // Applies the stored style to a new grid: the green bar for 2 and 3, grid lines for 1 and 3.
  virtual void BROWSERSTYLEINIT(StyledBrowser& browser) = 0;

  // The hand-over slot between windows (SYSDATA): one window leaves a value, the next takes it.
  virtual ::Value& handOver() = 0;
};

}  // namespace app
