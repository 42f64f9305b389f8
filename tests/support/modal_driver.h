// Answers modal boxes in tests. A modal box's exec() blocks the test, so what the user does in
// it is arranged before it opens and done once it is the active modal widget, in either of two
// ways:
//   ModalDriver user({"&OK"});        // answers every box that opens while it lives, in order
//   EXPECT_EQ(user.seen[0].caption, "SYSTEM ERROR");
//   testing_gui::onNextModal([](QWidget* box) { testing_gui::clickNamed(box, "_PB_OK"); });
// A box taken by a scheduled action is left to it; of the drivers alive, the newest answers.
// A box is answered only once its own event loop runs (an answer given while it is still being
// shown would be lost). A modal box that nobody answers within 15 s, or that an answer left
// open, is closed and fails the test; progress dialogs are left alone.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>

#include "platform/gui/gui_application.h"

class QTimer;
class QWidget;

// The one Qt application of the test process.
gui::Application& qtApp();

// A fixture's first member: its windows may only be made once the Qt application exists.
struct QtReady {
  QtReady() { qtApp(); }
};

// One modal box as the user saw it.
struct SeenBox {
  std::string caption;
  std::string text;                  // line breaks as "\n"; the blank lines a box puts above a short text left out
  std::vector<std::string> buttons;  // captions as shown, "&" included
};

// Answers the modal boxes that open while it lives, in order: each answer is the caption of the
// button to press ("&" optional); "" closes the box without a button. A box beyond the answers
// is closed without a button.
class ModalDriver {
 public:
  explicit ModalDriver(std::vector<std::string> answers = {});
  ~ModalDriver();
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  std::vector<SeenBox> seen;

 private:
  void poll();

  std::vector<std::string> answers_;
  std::size_t next_ = 0;
  QPointer<QWidget> current_;
  QTimer* timer_;
};

namespace testing_gui {

// Runs action on the next modal widget not handled yet; gives up after timeoutMs (the test
// then hangs no longer than that: the dialog is closed so that exec() returns). With a class
// name, only a modal widget of that class (QObject::inherits) is taken. An action may schedule
// the next one (a help box over a message box).
void onNextModal(std::function<void(QWidget*)> action, int timeoutMs = 10000, const char* className = nullptr);

// Clicks the button of that object name (a control's name from its layout).
bool clickNamed(QWidget* window, const char* name);

// Runs action on the next context menu (a popup menu) once it shows: a right click blocks the
// test in the menu's own loop as a modal box does. Gives up after timeoutMs.
void onNextPopup(std::function<void(QWidget*)> action, int timeoutMs = 10000);

// Presses Cancel on the next progress dialog as soon as it shows; *label (when given) gets the
// line it showed then. Gives up after timeoutMs.
void cancelNextProgress(std::string* label = nullptr, int timeoutMs = 10000);

// Runs the event loop, kick at its first turn, until done answers true (asked every 20 ms) or
// timeoutMs has passed: for what runs from the message loop itself, such as the exit at the end
// of the session.
void runLoopUntil(const std::function<bool()>& done, const std::function<void()>& kick, int timeoutMs = 15000);

// Chooses the file of that path in a (Qt's own) file dialog, as the user types its name, and
// accepts the dialog; false when window is no file dialog.
bool chooseFile(QWidget* window, const QString& path);

}  // namespace testing_gui
