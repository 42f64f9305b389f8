/*
 * Connects a platform dialog to the running application, which answers its help requests, gets the
 * first chance at its menu commands and supplies the default caption and busy pointer. The
 * destructor switches the pointer off before the application runs its background tasks, and skips
 * those when ended_ is set.
 */
#include "app/keldialogwindow.h"

#include "app/dialog_app.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/pointeranimated.h"

// APP is declared ahead of busy_, so it is already set when the pointer is built from it.
KELDIALOGWINDOW::KELDIALOGWINDOW(QWidget* owner, std::string_view layoutName, bool modal)
    : gui::Dialog(owner, layoutName, modal),
      APP(&app::dialogApp()),
      busy_(std::make_unique<POINTERANIMATED>(APP->USERPOINTERGET())) {
  setCursor(Qt::ArrowCursor);
  // The title-bar help button.
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
}

KELDIALOGWINDOW::~KELDIALOGWINDOW() {
  POINTERACTIONOFF();
  if (!ended_) APP->BACKGROUNDTASKS();
}

void KELDIALOGWINDOW::menuCommand(const gui::CommandEvent& command) {
  if (command.helpContext.find("IDH_") != std::string::npos) {
    APP->HELPCONTROL(command.window ? command.window : this, command.helpContext);
    return;
  }
  if (command.itemId > 0 && APP->DESKTOPMENU(static_cast<uint32_t>(command.itemId))) return;
  gui::Dialog::menuCommand(command);
}

void KELDIALOGWINDOW::CAPTIONSET(const std::string& caption) {
  setCaption(caption.empty() ? APP->SYSIDNAMETITLE() : caption);
}

bool KELDIALOGWINDOW::KELSYSTEM() const { return APP->KELSYSTEM(); }

void KELDIALOGWINDOW::POINTERACTIONON() { busy_->actionOn(this); }

void KELDIALOGWINDOW::POINTERACTIONOFF() { busy_->actionOff(this); }

bool KELDIALOGWINDOW::busyPointerOn() const { return busy_->actionShown(); }
