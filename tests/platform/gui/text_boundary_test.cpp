#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// A path field keeps the bytes it was given: a name that is no UTF-8 (a Latin-1 home) shows as
// its 1252 characters, and reads back as the same bytes, not as the UTF-8 of what it shows (a
// folder that is not there). What the user edits is UTF-8; what they leave keeps its bytes.
TEST(TextBoundary, APathFieldKeepsTheBytesItWasGivenWhereTheUserLeftThem) {
  qtApp();
  QWidget form;
  auto* folder = new QLineEdit(&form);
  gui::guardCp1252(folder);
  gui::holdPath(folder);
  gui::Controls controls;
  controls.add(1, "_SLE_Dir", folder);
  form.show();
  const std::string latin1 = "/home/j\xE9r\xF4me/";
  struct Case {
    const char* what;
    std::string given;
    std::function<void()> edit;
    std::string read;  // what the field answers then
  } cases[] = {
      {"Latin-1, nothing typed", latin1, [] {}, latin1},
      {"Latin-1, a folder typed at the end", latin1,
       [&] {
         QTest::keyClick(folder, Qt::Key_End);
         testkit::typeText(folder, QStringLiteral("Sicherung-\u00D1/"));
       },
       latin1 + "Sicherung-\xC3\x91/"},
      {"Latin-1, its end typed again", latin1,
       [&] {
         QTest::keyClick(folder, Qt::Key_End);
         for (int i = 0; i < 3; ++i) QTest::keyClick(folder, Qt::Key_Backspace);
         testkit::typeText(folder, QStringLiteral("\u00F6ns/"));
       },
       "/home/j\xE9r\xF4\xC3\xB6ns/"},
      {"Latin-1, another folder typed over it", latin1,
       [&] {
         folder->selectAll();
         testkit::typeText(folder, QStringLiteral("/home/J\u00F6ns/"));
       },
       "/home/J\xC3\xB6ns/"},
      {"Latin-1, typed over as it shows: the same folder", latin1,
       [&] {
         folder->selectAll();
         testkit::typeText(folder, QStringLiteral("/home/j\u00E9r\u00F4me/"));
       },
       latin1},
      {"UTF-8 beyond 1252, a letter typed in the middle", "/home/\xD0\x96\xD0\xB5/x/",
       [&] {
         QTest::keyClick(folder, Qt::Key_Home);
         for (int i = 0; i < 7; ++i) QTest::keyClick(folder, Qt::Key_Right);
         testkit::typeText(folder, QStringLiteral("\u0416"));
       },
       "/home/\xD0\x96\xD0\x96\xD0\xB5/x/"},
      {"a stray byte before a UTF-8 letter, typed after", "/x\xA9\xC3\xA9",
       [&] {
         QTest::keyClick(folder, Qt::Key_End);
         testkit::typeText(folder, QStringLiteral("y"));
       },
       "/x\xA9\xC3\xA9y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(controls.setText(1, c.given));
    EXPECT_EQ(folder->text(), gui::pathToQt(c.given));
    folder->setFocus();
    c.edit();
    EXPECT_EQ(gui::pathOf(folder), c.read);
    EXPECT_EQ(controls.text(1).value_or("?"), c.read);
  }
}

// The status bar answers its message as it was given: read back through the tables' code page,
// a path beyond 1252 was lost and one in UTF-8 came back as other bytes.
TEST(TextBoundary, TheStatusBarAnswersItsMessagesAsGiven) {
  qtApp();
  gui::StatusBar bar;
  for (const std::string& message :
       {std::string("Saved \"Gr\xFC\xDF\""), std::string("Exported to /home/J\xC3\xB6ns/out.txt"),
        std::string("Exported to /home/\xD0\x96\xD0\xB5/out.txt"), std::string("Kept in /home/j\xE9r\xF4me/")}) {
    SCOPED_TRACE(message);
    bar.setMessage(message, gui::StatusBar::Control);
    EXPECT_EQ(bar.message(), message);
    bar.setStandingMessage(message);
    EXPECT_EQ(bar.standingMessage(), message);
    EXPECT_EQ(bar.message(), message);
  }
  // A message made as Qt text: its characters 1252 holds in 1252, the others as the file system's.
  bar.setMessageText(QStringLiteral("Gr\u00FC\u00DF \u0416"), gui::StatusBar::Error);
  EXPECT_EQ(bar.message(), "Gr\xFC\xDF \xD0\x96");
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
