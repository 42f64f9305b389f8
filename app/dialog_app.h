// The application object as the framework's dialogs and message boxes see it. KELAPP derives
// from it: it gets the user-facing half of core::AppInterface built on the framework dialogs
// (information box, option dialog, folder picker, showing files, printing, busy pointer), and supplies what
// the dialogs ask of it (shell window, identity title, colour mode, sound, hooks).
//
// Before an application object that is one runs (tests of single dialogs, start-up failures)
// dialogApp() answers a quiet stand-in: no owner, no sound, colour mode 3, caption "QIV".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/app_interface.h"

class KELBRUSH;
class KELPRINTINGDEVICE;
class QWidget;

namespace app {

class DialogApp : public core::AppInterface {
 public:
  ~DialogApp() override = default;

  // ---- core::AppInterface, user-facing half (the framework dialogs) ----
  // The five-button information box over the shell window (KELINFOBOX).
  int infoBox(const core::InfoBoxRequest& box) override;
  // The two-choice option dialog (DLGOPTIONS): 1, 2 or 0.
  int askOptions(const core::OptionsRequest& options) override;
  // A folder picker over the shell window; "" when cancelled.
  std::string pickFolder(const std::string& title, const std::string& startFolder) override;
  // Opens the file with the desktop; executables, scripts and desktop launchers (and files
  // that are not there) are never run: they are shown as text in a read-only viewer, or a
  // status-bar error says the file is missing. When no program takes the file, the status bar
  // says "No program could open <file>." once the desktop's opener has ended.
  void showFile(const std::string& path) override { showFileChecked(path); }
  // As showFile, answering whether the file was shown or the desktop took it; on false the
  // status bar has said why. The file goes to the desktop's opener, which says only when it
  // ends whether a program took the file: noProgram (or, without it, the status-bar error
  // above) runs later when none did.
  bool showFileChecked(const std::string& path, std::function<void()> noProgram = {});
  // Prints the lines through a printer job (KELPRINTER) on printingDevice(), with the busy
  // pointer while the lines are laid out and a progress dialog while the pages print. No
  // printer, or a printer that fails: an error box says that nothing was printed, and the
  // answer is false; a job the user cancelled says so in the status bar.
  bool printLines(const std::string& jobName,
                  const std::function<std::vector<std::string>(int lineLength)>& layout) override;
  // Qt's busy cursor over the whole program (gui::BusyPointer).
  void busyPointer(bool on) override;
  // A progress dialog over the shell window (gui::ProgressDialog), captioned with the name and
  // title unless the request names its own caption.
  std::unique_ptr<core::ProgressWatch> watchProgress(const core::ProgressRequest& request,
                                                     runtime::JobControl& control) override;
  void runInBackground(const core::ProgressRequest& request, runtime::JobControl& control,
                       const std::function<void()>& work) override;

  // ---- what the dialogs ask of the application object ----
  // The printer settings every printout prints on (KELAPP's PRINTDEV); nullptr: none.
  virtual KELPRINTINGDEVICE* printingDevice() { return nullptr; }
  // The window that owns message boxes and dialogs: the shell window; nullptr before it exists.
  virtual QWidget* dialogOwner() const { return nullptr; }
  // Whether a box must not wait for an answer now (the end of the session): the application has
  // noted what it would say elsewhere, and the box answers as closed.
  virtual bool boxWithheld(const std::string& /*caption*/, const std::string& /*text*/) { return false; }
  // The identity's name and title (SYSID:NAMETITLE(false)), the default caption of boxes.
  // The same operation data::DataApp asks for: one override serves both.
  virtual std::string SYSIDNAMETITLE() const = 0;
  // The current user's colour mode (per-user option ColorMode): 1 none, 2 standard, 3
  // enhanced (0, a missing value, is shown as enhanced). The setter takes the toolkit's choice.
  virtual uint16_t COLORMODE() const { return 3; }
  virtual void COLORMODE(uint16_t /*mode*/) {}
  // A brush of a numbered colour in the colour mode (COLORTABLE).
  virtual KELBRUSH BRUSHCREATE(uint16_t colour);
  // The current user's animated busy-pointer file; "" before log-on.
  virtual std::string USERPOINTERGET() const { return {}; }
  // Run when a dialog is destroyed (refreshes the memory pane while background tasks run).
  virtual void BACKGROUNDTASKS() {}
  // The desktop-menu hook: a menu item id offered by dialogs; true when the hook took it.
  virtual bool DESKTOPMENU(uint32_t /*itemId*/) { return false; }
  // Opens help at the context that follows "IDH_" in helpContext (the shell's HELPCONTROL).
  // The default says in the status bar, as every "not available" message, that the item's help
  // comes with the help pages (NOHELPTEXT); the context, an internal name, is not shown.
  virtual void HELPCONTROL(QWidget* window, const std::string& helpContext);
  static constexpr const char* NOHELPTEXT = "Help for this item comes with the help pages.";
  // The identity's developer-system flag.
  virtual bool KELSYSTEM() const { return false; }
};

// The running application object as the dialogs see it (core::runningApp() when it is a
// DialogApp), else the quiet stand-in.
DialogApp& dialogApp();

}  // namespace app
