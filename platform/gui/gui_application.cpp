#include "platform/gui/gui_application.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/gui/fault_guard.h"
#include "platform/gui/widget_factory.h"

namespace gui {

namespace {
AppObject* runningObject = nullptr;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  WidgetFactory::substituteFaces();
}

Application::~Application() = default;

Application* Application::instance() {
  return qobject_cast<Application*>(QCoreApplication::instance());
}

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

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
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
// The desktop's font library keeps its caches until the process ends and never frees them:
// not a leak of this program. Every program and test that runs a gui::Application links this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
