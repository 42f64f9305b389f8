// Typing into a control as the keyboard does, one key event per character, any character
// included (QTest::keyClicks takes Latin-1 only).
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace testkit {

inline void typeText(QWidget* control, const QString& text) {
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace testkit
