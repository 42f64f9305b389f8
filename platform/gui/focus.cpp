#include "platform/gui/focus.h"

#include <QWidget>

namespace gui {

namespace {

bool takesFocus(const QWidget* control) {
  return control->isEnabled() && control->isVisibleTo(control->window()) && control->focusPolicy() != Qt::NoFocus;
}

}  // namespace

void focusFirstControl(QWidget* window) {
  if (!window) return;
  QWidget* chosen = window->focusWidget();
  if (chosen && chosen != window && window->isAncestorOf(chosen) && takesFocus(chosen)) {
    chosen->setFocus(Qt::OtherFocusReason);
    return;
  }
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
    if (window->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && takesFocus(w)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  window->setFocus(Qt::OtherFocusReason);
}

}  // namespace gui
