// Drives modal dialogs in tests: a dialog's exec() blocks the test, so the actions on it are
// scheduled before it opens and run once it is the active modal widget.
//   onNextModal([](QWidget* box) { clickNamed(box, "_PB_BUTTON2"); });
//   EXPECT_EQ(MSGBOXEX("text"), 2);
// Every dialog is handled once; a dialog opened from inside an action (a help box over a
// message box) is reached by scheduling another action inside the first one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/gui/gui_application.h"

namespace testing_gui {

inline QApplication& app() { return gui::Application::ensure(); }

inline std::vector<QPointer<QWidget>>& handledModals() {
  static std::vector<QPointer<QWidget>> handled;
  return handled;
}

// Runs action on the next modal widget not handled yet; gives up after timeoutMs (the test
// then hangs no longer than that: the dialog is rejected so that exec() returns).
// With a class name, only a modal widget of that class (QObject::inherits) is taken.
inline void onNextModal(std::function<void(QWidget*)> action, int timeoutMs = 10000,
                        const char* className = nullptr) {
  auto* timer = new QTimer(QApplication::instance());
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action, waited, timeoutMs, className] {
    *waited += 10;
    QWidget* modal = QApplication::activeModalWidget();
    bool handled = false;
    for (const auto& p : handledModals())
      if (p == modal) handled = true;
    if (modal && !handled && modal->isVisible() && (!className || modal->inherits(className))) {
      timer->stop();
      timer->deleteLater();
      handledModals().emplace_back(modal);
      action(modal);
      return;
    }
    if (*waited > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      if (modal && (!className || modal->inherits(className))) modal->close();
    }
  });
  timer->start(10);
}

// Clicks the push button of that object name (a control's name from its layout).
inline bool clickNamed(QWidget* window, const char* name) {
  auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
  if (!button) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

}  // namespace testing_gui
