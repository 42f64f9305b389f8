// Base of every framework and application dialog built from a layout: the running application
// object, the user's animated busy pointer, the title-bar help button with help contexts
// "IDH_..." routed to the help viewer, menu commands offered first to the application's
// desktop-menu hook, and a caption that defaults to the application's title.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gui/dialog.h"

class POINTERANIMATED;
namespace app {
class DialogApp;
}

class KELDIALOGWINDOW : public gui::Dialog {
  Q_OBJECT
 public:
  KELDIALOGWINDOW(QWidget* owner, std::string_view layoutName, bool modal = true);
  ~KELDIALOGWINDOW() override;  // runs the application's BACKGROUNDTASKS

  // The dialog's one way to the application, given when it is made: the running application
  // object, or the quiet stand-in while none runs (app/dialog_app.h); never null. Its whole
  // interface is app::AppServices::of(APP).
  app::DialogApp* const APP;

  // Help context -> HELPCONTROL; else the desktop-menu hook; else the event by name.
  void menuCommand(const gui::CommandEvent& command) override;
  // Empty: the application's name and title; else the text (1252 bytes).
  void CAPTIONSET(const std::string& caption);
  bool KELSYSTEM() const;
  // Switch the user's animated busy cursor on and off; calls do not nest; nothing happens
  // without a usable cursor file.
  void POINTERACTIONON();
  void POINTERACTIONOFF();
  bool busyPointerOn() const;

 protected:
  // Set when the dialog has ended its work with the application (a data dialog's DESTROY ran
  // the background tasks): the destructor does not run them again.
  bool ended_ = false;

 private:
  std::unique_ptr<POINTERANIMATED> busy_;
};
