#include "platform/gui/gui_application.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "platform/gui/deliberate_keys.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/widget_factory.h"

namespace gui {

namespace {
AppObject* runningObject = nullptr;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { WidgetFactory::substituteFaces(); }

Application::~Application() = default;

Application* Application::instance() { return qobject_cast<Application*>(QCoreApplication::instance()); }

Application& Application::ensure() {
  if (Application* app = instance()) return *app;
  if (QCoreApplication::instance())
    throw std::logic_error("another QApplication is running; create gui::Application instead");
  // Without a display (tests, headless tools) the off-screen platform stands in, unless the
  // caller chose a platform.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "qiv";
  static char* argv[] = {name, nullptr};
  static Application* app = new Application(argc, argv);
  return *app;
}

AppObject* Application::setAppObject(AppObject* app) {
  AppObject* previous = runningObject;
  runningObject = app;
  return previous;
}

AppObject* Application::appObject() { return runningObject; }

int Application::runLoop() { return exec(); }

void Application::quitLoop(int code) { QCoreApplication::exit(code); }

bool takesTypedText(const QObject* receiver) {
  if (qobject_cast<const QLineEdit*>(receiver) || qobject_cast<const QPlainTextEdit*>(receiver) ||
      qobject_cast<const QAbstractSpinBox*>(receiver))
    return true;
  if (const auto* edit = qobject_cast<const QTextEdit*>(receiver)) return !edit->isReadOnly();
  const auto* combo = qobject_cast<const QComboBox*>(receiver);
  return combo && combo->isEditable();
}

namespace {

// A key held with Alt, Ctrl or the logo key is a command, never a character: whether or not a
// command takes it (one that is off in the window's state, a letter no command has), it must not
// reach an editor as text. Alt Gr's characters come with the group switch and stay text.
bool commandKeyWithText(const QKeyEvent& key) {
  const Qt::KeyboardModifiers mods = key.modifiers();
  if (!(mods & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) || (mods & Qt::GroupSwitchModifier))
    return false;
  const QString text = key.text();
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// Shift+F10 asks for a context menu as the Menu key does; on X11 only the Menu key brings one,
// and a keyboard user found every grid, tree and list without its menu.
bool contextMenuKey(const QEvent& event) {
  if (event.type() != QEvent::KeyPress) return false;
  const auto& key = static_cast<const QKeyEvent&>(event);
  return key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier;
}

}  // namespace

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    DeliberateKeys::see(*event);
    if (contextMenuKey(*event) && receiver->isWidgetType()) {
      const bool handled = QApplication::notify(receiver, event);
      // A widget that took the key keeps it; otherwise the focused widget is asked for its menu
      // where Qt asks at the Menu key: at its cursor, the current item of a view.
      auto* widget = static_cast<QWidget*>(receiver);
      if (event->isAccepted() || !widget->isEnabled() || QApplication::activePopupWidget()) return handled;
      const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
      QApplication::notify(widget, &menu);
      event->setAccepted(menu.isAccepted());
      return true;
    }
    if (event->type() == QEvent::KeyPress && takesTypedText(receiver)) {
      const auto& key = static_cast<const QKeyEvent&>(*event);
      if (commandKeyWithText(key)) {
        // Delivered without its text: the accelerator routing and the editor's own keys (word
        // moves, undo) still see the key itself.
        QKeyEvent bare(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                       key.nativeModifiers(), QString(), key.isAutoRepeat(), key.count(), key.device());
        bare.setTimestamp(key.timestamp());
        bare.setAccepted(key.isAccepted());
        const bool handled = QApplication::notify(receiver, &bare);
        event->setAccepted(bare.isAccepted());
        return handled;
      }
    }
    return QApplication::notify(receiver, event);
  } catch (...) {
    std::string where = "event " + std::to_string(static_cast<int>(event->type()));
    if (receiver) {
      where += " to ";
      where += receiver->metaObject()->className();
      if (!receiver->objectName().isEmpty()) where += " " + receiver->objectName().toStdString();
    }
    reportFault(std::current_exception(), where);
    return false;
  }
}

}  // namespace gui

#if defined(__SANITIZE_ADDRESS__)
// The desktop's font library keeps its caches until the process ends and never frees them, and
// the print service's library keeps strings of a printer's description (PPD) it read for Qt's
// print support: not leaks of this program. Every program and test that runs a gui::Application
// links this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcups.so\n"; }
#endif
