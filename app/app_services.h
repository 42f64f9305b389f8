// How the framework's windows, the shell, the masters and the windows above reach the running
// application object: one object, seen through small interfaces by concern. Messages, boxes,
// printing and what the dialogs ask are app::DialogApp (over core::AppInterface); the windows
// and the shell are AppWindows, who runs it AppUser, its records AppRecords, and the run itself
// AppLife. A master takes only the ones it needs; a window reaches the whole through its own
// member APP, set when it is made; code that is no window asks app::services().
//
// The application object (KELAPP, app/kelapp.h) implements them all; app/kelapp.h itself is
// included only where the application object is made and derived from.
#pragma once

#include <string>

#include "app/app_records.h"
#include "app/app_user.h"
#include "app/app_windows.h"
#include "app/dialog_app.h"

namespace app {

// The run: start-up, the exit, the message loop.
class AppLife {
 public:
  virtual ~AppLife() = default;

  // The application's whole start-up; returns when start-up gave up (false: its message was
  // shown, or the set-up was refused) or the message loop ended (true).
  virtual bool START(const std::string& shortName) = 0;
  // The application's exit (the last step of the shell's exit sequence).
  virtual void APPEXIT() = 0;
  // What the exit stores of the user's options, written while the shell still stands: once it
  // closes the message loop is ending, and a box saying that they could not be written would
  // vanish unseen. APPEXIT does not write them again.
  virtual void APPEXITSAVE() {}
  // Whether the exit has begun (APPEXITING).
  virtual bool exiting() const = 0;
  // Ends the message loop; nothing when it is not running.
  virtual void QUIT() = 0;
  // Offers to mail the pending error reports; deletes them once they went out.
  virtual void EMAILEXIT() = 0;
  // The suggestion box over the shell window, modal.
  virtual void SUGGESTIONBOX() = 0;
  // Said by a start that did all it was asked without running the program (an uninstall that
  // finished): START then ends with 0, though start-up did not go on.
  virtual void completeWithoutRun() = 0;
  virtual bool completedWithoutRun() const = 0;
};

class AppServices : public DialogApp, public AppWindows, public AppUser, public AppRecords, public AppLife {
 public:
  ~AppServices() override = default;

  // A dialog's application member (KELDIALOGWINDOW::APP) as the whole application; nullptr
  // while only the quiet stand-in answers (a dialog opened before the application runs).
  static AppServices* of(DialogApp* app) { return dynamic_cast<AppServices*>(app); }
};

// The running application object; nullptr when none runs.
AppServices* services();
// Makes app the running one (nullptr: none); answers the previous one. The application object
// does this itself when it is made and when it goes.
AppServices* setServices(AppServices* app);

}  // namespace app
