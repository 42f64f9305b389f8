#include "platform/gui/deliberate_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace gui {

namespace {
unsigned long shownCount = 0;
}

DeliberateKeys::DeliberateKeys(QWidget* box) : box_(box) {
  ++shownCount;
  QCoreApplication::instance()->installEventFilter(this);
}

DeliberateKeys::~DeliberateKeys() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

unsigned long DeliberateKeys::boxesShown() { return shownCount; }

bool DeliberateKeys::answersBox(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Escape: return true;
    default: return (key.modifiers() & Qt::AltModifier) != 0;
  }
}

bool DeliberateKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  // Keys reach a widget after its window; a key the box passes to its parents comes again.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != box_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const int code = key->key();
  const bool ours = pressedHere_.count(code) != 0;
  if (!key->isAutoRepeat()) {
    if (type != QEvent::KeyRelease) {
      pressedHere_.insert(code);
      return false;
    }
    // The release of a key held since before the box showed is dropped; passed on to the
    // parents, a release comes again and is theirs no longer either.
    pressedHere_.erase(code);
    return !ours;
  }
  if (ours && !answersBox(*key)) return false;
  // Accepting the override keeps a mnemonic's shortcut from firing; the press itself is dropped.
  event->accept();
  return true;
}

}  // namespace gui
