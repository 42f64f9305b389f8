#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "platform/gui/controls.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/text_boundary.h"
#include "tests/support/modal_driver.h"
#include "tests/support/typing.h"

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

// A folder field holds the file system's name: what is typed, whatever its characters, is
// what Controls reads (UTF-8), and a path set shows as written. A table's field next to it
// keeps 1252.
TEST(TextBoundary, AFolderFieldHoldsTheFileSystemsBytes) {
  qtApp();
  QWidget form;
  auto* folder = new QLineEdit(&form);
  auto* title = new QLineEdit(&form);
  gui::guardCp1252(folder);  // as the widget factory makes every edit
  gui::guardCp1252(title);
  gui::holdPath(folder);
  gui::Controls controls;
  controls.add(1, "_SLE_Dir", folder);
  controls.add(2, "_SLE_Title", title);
  form.show();
  folder->setFocus();
  testkit::typeText(folder, QStringLiteral("/home/J\u00F6ns/\u00D1-\u00EB-\u0416"));
  EXPECT_EQ(folder->text(), QStringLiteral("/home/J\u00F6ns/\u00D1-\u00EB-\u0416"));
  EXPECT_EQ(controls.text(1).value_or("?"), "/home/J\xC3\xB6ns/\xC3\x91-\xC3\xAB-\xD0\x96");
  ASSERT_TRUE(controls.setText(1, "/tmp/Sicherung-J\xC3\xB6ns/"));
  EXPECT_EQ(folder->text(), QStringLiteral("/tmp/Sicherung-J\u00F6ns/"));

  title->setFocus();
  testkit::typeText(title, QStringLiteral("J\u00F6ns\u0416"));
  EXPECT_EQ(controls.text(2).value_or("?"), "J\xF6ns");
  ASSERT_TRUE(controls.setText(2, "J\xF6ns"));
  EXPECT_EQ(title->text(), QStringLiteral("J\u00F6ns"));
}

// A box and the status bar show a message's 1252 text and the paths in it as written.
TEST(TextBoundary, MessagesShowTheirPathsAsWritten) {
  qtApp();
  const std::string message = "The note \"Gr\xFC\xDF\" went\x85 to /home/J\xC3\xB6ns \xC3\x91/\xC3\xAB.txt";
  const QString shown = QStringLiteral("The note \"Gr\u00FC\u00DF\" went\u2026 to /home/J\u00F6ns \u00D1/\u00EB.txt");
  EXPECT_EQ(gui::messageToQt(message), shown);
  // A line break of Unicode's own in a name cannot pose as a line of the box.
  EXPECT_EQ(gui::messageToQt("a\xE2\x80\xA8"
                             "b"),
            QStringLiteral("a\\u2028b"));

  gui::StatusBar bar;
  bar.setMessage(message, gui::StatusBar::Error);
  bool found = false;
  for (QLabel* label : bar.findChildren<QLabel*>()) found = found || label->text() == shown;
  EXPECT_TRUE(found);

  ModalDriver user({"&OK"});
  gui::textBox(nullptr, "PATHS", message);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(QString::fromStdString(user.seen[0].text), shown);
}

}  // namespace
