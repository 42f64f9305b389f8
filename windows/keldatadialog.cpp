/*
 * Ties a dialog's controls to a table server through a binding made at construction, and lets the
 * ended_ flag silence the dialog once DESTROY has run.
 */
#include "windows/keldatadialog.h"

#include "app/dialog_app.h"
#include "platform/gui/layout_table.h"

KELDATADIALOG::KELDATADIALOG(QWidget* owner, std::string_view layoutName, data::KELSERVER* server, bool modal)
    : KELDIALOGWINDOW(owner, layoutName, modal) {
  binding_ = new ServerBinding(this);
  binding_->setServer(server);
  binding_->attach(&gui::LayoutStore::load(layoutName), controls());
}

KELDATADIALOG::~KELDATADIALOG() = default;

void KELDATADIALOG::DESTROY() {
  POINTERACTIONOFF();
  // Repeated calls skip the background tasks. The flag is raised after them, so commands arriving
  // meanwhile are still answered.
  if (!ended_) APP->BACKGROUNDTASKS();
  ended_ = true;
  endDialog(0);
}

bool KELDATADIALOG::KELSYSTEM() const { return !ended_ && APP->KELSYSTEM(); }

void KELDATADIALOG::menuCommand(const gui::CommandEvent& command) {
  // After DESTROY the dialog answers nothing more.
  if (!ended_) KELDIALOGWINDOW::menuCommand(command);
}
