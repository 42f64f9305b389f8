#include "platform/gui/deliberate_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/gui/gui_application.h"

namespace gui {

namespace {
unsigned long shownCount = 0;

// The keys down now, and the press being delivered (a press comes as a shortcut override, then
// to its window, then to the control and its parents, all with its key and time).
struct KeysDown {
  std::set<int> down;
  bool pressing = false;
  int key = 0;
  quint64 time = 0;
  bool repeat = false;
};
KeysDown& keysDown() {
  static KeysDown keys;
  return keys;
}
}  // namespace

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

void DeliberateKeys::see(const QEvent& event) {
  KeysDown& keys = keysDown();
  const QEvent::Type type = event.type();
  if (type == QEvent::ApplicationDeactivate) {
    // A key let go in another program's window is never heard of.
    keys = KeysDown();
    return;
  }
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease) return;
  const auto& key = static_cast<const QKeyEvent&>(event);
  const int code = key.key();
  if (code == 0 || code == Qt::Key_unknown) return;
  if (type == QEvent::KeyRelease) {
    // X's repeat comes as a release and a press, both flagged: the key is still down.
    if (key.isAutoRepeat()) return;
    keys.down.erase(code);
    if (keys.pressing && keys.key == code) keys.pressing = false;
    return;
  }
  if (keys.pressing && keys.key == code && keys.time == key.timestamp()) return;  // the same press again
  keys.pressing = true;
  keys.key = code;
  keys.time = key.timestamp();
  keys.repeat = key.isAutoRepeat() || keys.down.count(code) != 0;
  keys.down.insert(code);
}

bool DeliberateKeys::isRepeat(const QKeyEvent& key) {
  if (key.isAutoRepeat()) return true;
  if (key.type() == QEvent::KeyRelease) return false;
  const KeysDown& keys = keysDown();
  return keys.pressing && keys.key == key.key() && keys.repeat;
}

bool DeliberateKeys::repeatOfHeldChord(const QKeyEvent& key, const QObject* receiver, bool inTables) {
  if (!isRepeat(key)) return false;
  const Qt::KeyboardModifiers mods = key.modifiers();
  if (!(mods & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))) return false;
  switch (key.key()) {
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return inTables;
    default: break;
  }
  if (inTables) return true;
  return !(!(mods & (Qt::AltModifier | Qt::MetaModifier)) && takesTypedText(receiver));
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
  if (!isRepeat(*key)) {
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
