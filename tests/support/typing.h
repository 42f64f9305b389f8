// Typing into a control as the keyboard does, one key event per character, any character
// included (QTest::keyClicks takes Latin-1 only); typing at a window, whose focus decides which
// control the keys reach.
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace testkit {

inline void typeText(QWidget* control, const QString& text) {
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Keys sent to the top-level window that holds widget, as the keyboard sends them: the window
// hands them to its focus widget, whatever that is (ASCII text).
inline void typeAtWindow(QWidget* widget, const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(widget->window()->windowHandle(), *c);
}

}  // namespace testkit
