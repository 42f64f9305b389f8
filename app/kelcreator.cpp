#include "app/kelcreator.h"

#include "app/kelapp.h"
#include "app/paramswindow.h"

KELCREATOR::KELCREATOR(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName)
    : gui::ChildWindow(owner, layoutName), APP(KELAPP::running()), PTRID(params.PTRID), WINID(params.WINID) {
  connect(this, &gui::ChildWindow::closed, this, [this] { released(); });
}

KELCREATOR::~KELCREATOR() {
  // Destroyed without being closed (the shell going away): only the register entry goes; the
  // toolbar may already be gone with the shell.
  disconnect(this, &gui::ChildWindow::closed, this, nullptr);
  if (!released_ && APP && APP == KELAPP::running() && APP->WINDOWMASTER)
    APP->WINDOWMASTER->siblings().removeWindow(this);
  released_ = true;
}

uint16_t KELCREATOR::SETACTION(std::optional<uint16_t> state) {
  const uint16_t previous = ACTIONTYPE;
  if (state) ACTIONTYPE = *state;
  return previous;
}

bool KELCREATOR::DESTROY() { return closeWindow(); }

void KELCREATOR::TAGACTION(bool) {}

bool KELCREATOR::queryClose() {
  if (CLOSEGUARD && isEditing()) {
    bringToFront();
    if (APP) APP->ERR24(OPENEDITTEXT, "ERROR");
    return false;
  }
  return true;
}

void KELCREATOR::released() {
  if (released_) return;
  released_ = true;
  VALID = false;
  ACTIONTYPE = NEUTRAL;
  if (auto* toolbar = dynamic_cast<ShellToolbar*>(shell())) toolbar->TOOLBARPRESS(false, SHELLMENUID);
  if (APP && APP == KELAPP::running() && APP->WINDOWMASTER)
    APP->WINDOWMASTER->siblings().removeWindow(this);
}
