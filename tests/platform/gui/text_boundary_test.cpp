#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "platform/gui/text_boundary.h"
#include "tests/support/modal_driver.h"

namespace {

TEST(TextBoundary, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString shown = gui::toQt(all);
  EXPECT_EQ(shown.size(), 256);
  EXPECT_EQ(shown.at(0x80), QChar(0x20AC));  // the euro sign
  const auto back = gui::fromQt(shown);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(TextBoundary, RefusesWhat1252CannotHoldAndSaysWhich) {
  QString refusal;
  EXPECT_FALSE(gui::fromQt(QStringLiteral("ab\u03A9c"), &refusal).has_value());
  EXPECT_EQ(refusal, QStringLiteral("The character \"\u03A9\" (U+03A9) cannot be stored: it is not part of "
                                    "the Windows-1252 character set."));
  // A character outside the basic plane, and a lone surrogate, are refused too.
  EXPECT_FALSE(gui::fromQt(QString::fromUcs4(U"x\U0001F600")).has_value());
  EXPECT_FALSE(gui::fromQt(QString(QChar(0xD800))).has_value());
  EXPECT_EQ(gui::fromQt(QStringLiteral("caf\u00E9 \u20AC")).value_or(""), "caf\xE9 \x80");
}

TEST(TextBoundary, GuardedEditsRefuseTypedAndInsertedCharacters) {
  qtApp();
  QLineEdit line;
  gui::guardCp1252(&line);
  line.show();
  for (const QString& typed : {QStringLiteral("a"), QStringLiteral("\u03A9"), QStringLiteral("b")}) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QApplication::sendEvent(&line, &press);
  }
  EXPECT_EQ(line.text(), QStringLiteral("ab"));
  EXPECT_TRUE(line.property("qivRefusal").toString().contains(QStringLiteral("U+03A9")));

  QTextEdit memo;
  gui::guardCp1252(&memo);
  memo.setPlainText(QStringLiteral("kept"));
  memo.moveCursor(QTextCursor::End);
  memo.insertPlainText(QStringLiteral(" and \u4E2D more"));
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("kept"));
  memo.insertPlainText(QStringLiteral(" fine\u00E9"));
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("kept fine\u00E9"));
}

}  // namespace
