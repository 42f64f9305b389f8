// KELDATADIALOG: the framework's base of modal dialogs bound to a table server, the dialog twin
// of the data-window base. Besides what every framework dialog has (the application object,
// the user's busy pointer, the title bar's context-help button and F1 on a control, menu
// commands offered to the application's desktop-menu hook first, the developer flag), it shows
// a server: the controls whose layout names a field are filled and read through its binding.
// Unlike a data window it has no frame settings, no draw objects, no close guard, and it never
// closes its server.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/keldialogwindow.h"
#include "windows/server_binding.h"

namespace data {
class KELSERVER;
}

class KELDATADIALOG : public KELDIALOGWINDOW {
  Q_OBJECT
 public:
  KELDATADIALOG(QWidget* owner, std::string_view layoutName, data::KELSERVER* server, bool modal = true);
  ~KELDATADIALOG() override;

  uint16_t ACTIONTYPE = 0;  // the action states of the data windows; a subclass drives it

  // Runs the application's background tasks and ends the dialog, which then answers no
  // command and is no developer's dialog.
  void DESTROY();
  bool KELSYSTEM() const;
  void menuCommand(const gui::CommandEvent& command) override;

  data::KELSERVER* SERVER() const { return binding_->server(); }
  ServerBinding& binding() { return *binding_; }

 private:
  ServerBinding* binding_ = nullptr;
};
