// The Qt side of the application object: the QApplication with a notify that never lets an
// exception through, the registered application object that every window fetches at
// construction, and the message loop (exec / quit).
#pragma once

#include <QApplication>

namespace gui {

// Base of the program's application object (KELAPP derives from it) so that the GUI layer can
// hand it to whoever asks without knowing its class.
class AppObject {
 public:
  virtual ~AppObject() = default;
};

class Application : public QApplication {
  Q_OBJECT
 public:
  // argc must outlive the application (QApplication keeps a reference).
  Application(int& argc, char** argv);
  ~Application() override;

  // The running one, or nullptr before it exists.
  static Application* instance();
  // The running one; creates one on static arguments when there is none yet (tests, tools),
  // on the off-screen platform when there is no display and no platform was chosen.
  static Application& ensure();

  // Registers the program's application object (nullptr clears); answers the previous one.
  static AppObject* setAppObject(AppObject* app);
  static AppObject* appObject();

  // The message loop: runs until quitLoop, answers its exit code. Faults inside are reported
  // through the fault handler and the loop goes on.
  int runLoop();
  static void quitLoop(int code = 0);

  // Delivers every event guarded (fault_guard.h).
  bool notify(QObject* receiver, QEvent* event) override;
};

// Whether the object is an editor that takes typed text: a line or text edit (not read-only), a
// spin box, an editable combo box.
bool takesTypedText(const QObject* receiver);

}  // namespace gui
