#include "app/uniquewindows.h"

#include "platform/gui/child_window.h"
#include "platform/gui/dialog.h"
#include "platform/gui/focus.h"

void UNIQUEWINDOWS::ADD(const std::string& name, QWidget* window) {
  slots_.emplace_back(std::make_pair(name, QPointer<QWidget>(window)));
}

void UNIQUEWINDOWS::REMOVE(const std::string& name) {
  for (auto& slot : slots_) {
    if (slot && slot->first == name) {
      slot.reset();
      return;
    }
  }
}

bool UNIQUEWINDOWS::OPENED(const std::string& name) {
  for (auto& slot : slots_) {
    if (!slot || slot->first != name) continue;
    QWidget* window = slot->second.data();
    // A window that went without taking itself off cannot come forward: the caller makes a
    // new one.
    if (!window) {
      slot.reset();
      return false;
    }
    if (auto* child = qobject_cast<gui::ChildWindow*>(window)) {
      child->bringToFront();
    } else {
      window->show();
      window->raise();
      window->activateWindow();
    }
    gui::focusFirstControl(window);
    return true;
  }
  return false;
}

void UNIQUEWINDOWS::DESTROYALL() {
  // Ending a window may make it REMOVE itself from this list: work on a copy.
  auto listed = std::move(slots_);
  slots_.clear();
  for (auto& slot : listed) {
    if (!slot || !slot->second) continue;
    QWidget* window = slot->second.data();
    if (auto* dialog = qobject_cast<gui::Dialog*>(window)) dialog->endDialog(0);
    else if (auto* child = qobject_cast<gui::ChildWindow*>(window)) child->closeWindow();
    else window->close();
  }
}
