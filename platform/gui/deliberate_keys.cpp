#include "platform/gui/deliberate_keys.h"

#include <map>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/gui/gui_application.h"

namespace gui {

namespace {
unsigned long shownCount = 0;

// The longest wait between a press and the key's first repeat that desktops set (X's default
// is 660 ms); the repeats after it come every 25 to 50 ms.
constexpr quint64 kRepeatsWithinMs = 1000;

// The keys down now, and the press being delivered (a press comes as a shortcut override, then
// to its window, then to the control and its parents, all with its key and time).
struct KeysDown {
  std::set<int> down;
  std::map<int, quint64> lastPress;  // the time of each key's last press or repeat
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
  // A press of a key still down counts as its repeat only while it comes as repeats come, soon
  // after the one before: a release can be lost (a press that closes a box takes the box's
  // window along, and the release queued for that window reaches nobody), and the next press of
  // that key, seconds later, is the user's own. A press timed before the one before is a repeat
  // an input method handed on late: on X, Alt+C held in the quick lists made three lists until
  // such presses counted.
  const auto before = keys.lastPress.find(code);
  const bool soon = before != keys.lastPress.end() &&
                    (key.timestamp() < before->second || key.timestamp() - before->second < kRepeatsWithinMs);
  keys.repeat = key.isAutoRepeat() || (keys.down.count(code) != 0 && soon);
  keys.down.insert(code);
  keys.lastPress[code] = key.timestamp();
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
