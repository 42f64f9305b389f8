#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/gui/dialog.h"
#include "platform/gui/layout_table.h"
#include "tests/support/modal_driver.h"
#include "tests/support/text_fit.h"

namespace {

const gui::LayoutTable& layout() {
  static const gui::LayoutTable& t = gui::LayoutStore::add(R"(
dialog | _dlgTestPlain | - | Plain | 0 0 200 80 | modal sysmenu |
100 | SingleLineEdit | _SLE_NAME | | 10 10 100 20 | border |
101 | PushButton | _PB_ONE | &One | 10 40 60 24 | default |
102 | PushButton | _PB_TWO | &Two | 80 40 60 24 | |
)");
  return t;
}

class TestDialog : public gui::Dialog {
 public:
  TestDialog() : gui::Dialog(nullptr, "_dlgtestplain") {}
  std::vector<gui::CommandEvent> commands;
  void _PB_ONE() { endDialog(1); }
  void _PB_TWO() { endDialog(2); }
  QIV_EVENTS(TestDialog, gui::Dialog, _PB_ONE, _PB_TWO)
  void menuCommand(const gui::CommandEvent& c) override { commands.push_back(c); }
};

TEST(Dialog, ButtonsRunTheirOperationsAndEscapeEndsWithZero) {
  qtApp();
  layout();
  struct Case {
    std::function<void(QWidget*)> act;
    int result;
  } cases[] = {
      {[](QWidget* w) { testing_gui::clickNamed(w, "_PB_TWO"); }, 2},
      {[](QWidget* w) { testing_gui::clickNamed(w, "_PB_ONE"); }, 1},
      {[](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, 0},
      {[](QWidget* w) { w->close(); }, 0},
  };
  for (const Case& c : cases) {
    TestDialog dialog;
    testing_gui::onNextModal(c.act);
    EXPECT_EQ(dialog.showModal(), c.result);
  }
}

// A key held since before the dialog showed (the chord that asked, still down) answers nothing
// with its repeats, nor does the repeat of any key that answers (Enter, Space, Escape, an Alt
// chord); a key pressed for the dialog answers at once, and one that does not answer (a letter
// in its edit) repeats as usual. Keys as the X server sends them to the window with the keys.
TEST(Dialog, AKeyHeldWhenItShowedAndTheRepeatOfAnAnsweringKeyAnswerNothing) {
  qtApp();
  layout();
  const QKeyCombination altO(Qt::AltModifier, Qt::Key_O);
  const QKeyCombination enter(Qt::Key_Return);
  const QKeyCombination letter(Qt::Key_A);
  struct Case {
    const char* keys;
    QKeyCombination key;
    bool pressedHere;  // a fresh press first; else only the repeats and the release come
    int result;        // 0: nothing answered (the dialog is then left with its close box)
    const char* typed;
  } cases[] = {
      {"Alt+O held since before", altO, false, 0, ""},
      {"Enter held since before", enter, false, 0, ""},
      {"Escape held since before", QKeyCombination(Qt::Key_Escape), false, 0, ""},
      {"Space held since before", QKeyCombination(Qt::Key_Space), false, 0, ""},
      {"a letter held since before", letter, false, 0, ""},
      {"Enter pressed and held", enter, true, 1, ""},
      {"a letter pressed and held in the edit", letter, true, 0, "aaaa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TestDialog dialog;
    dialog.controls().get<QLineEdit>(100)->setFocus();
    std::string typed = "(not shown)";
    testing_gui::onNextModal([&](QWidget* box) {
      box->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(box));
      QWindow* window = box->windowHandle();
      const int key = c.key.key();
      const QString text = key == Qt::Key_Return   ? QStringLiteral("\r")
                           : key == Qt::Key_Escape ? QStringLiteral("\x1b")
                           : key == Qt::Key_Space  ? QStringLiteral(" ")
                                                   : QString(QChar(key)).toLower();
      if (c.pressedHere) QTest::keyPress(window, c.key.key(), c.key.keyboardModifiers());
      for (int i = 0; i < 3 && box->isVisible(); ++i)
        QTest::simulateEvent(window, true, key, c.key.keyboardModifiers(), text, true);
      if (box->isVisible()) QTest::simulateEvent(window, false, key, c.key.keyboardModifiers(), QString(), false);
      typed = dialog.controls().get<QLineEdit>(100)->text().toStdString();
      if (box->isVisible()) box->close();
    });
    EXPECT_EQ(dialog.showModal(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(typed, c.typed);
    }
  }
}

// A release can be lost: Enter closes a box on its press, and the release queued for the box's
// window reaches nobody. The next Enter, a second or more later, is the user's own and answers
// the next box; one that comes as soon as a repeat would, or timed before it (as an input
// method hands repeats on), is still taken for one.
TEST(Dialog, AKeyWhoseReleaseWasLostAnswersTheNextBoxWhenPressedAgainLater) {
  qtApp();
  layout();
  struct Case {
    const char* when;
    qint64 after;  // milliseconds since the press whose release was lost
    int result;
  } cases[] = {
      {"pressed again two seconds later", 2000, 1},
      {"pressed again as soon as a repeat comes", 40, 0},
      {"a repeat an input method hands on timed before the press", -500, 0},
  };
  // Past any time the window system gave the keys of the cases before.
  quint64 now = 1000000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    now += 10000;
    QWidget elsewhere;
    QKeyEvent lost(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    lost.setTimestamp(now);
    QApplication::sendEvent(&elsewhere, &lost);
    TestDialog dialog;
    testing_gui::onNextModal([&](QWidget* box) {
      box->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(box));
      QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      press.setTimestamp(static_cast<quint64>(static_cast<qint64>(now) + c.after));
      QApplication::sendEvent(focus, &press);
      if (box->isVisible()) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        release.setTimestamp(static_cast<quint64>(static_cast<qint64>(now) + c.after + 60));
        QApplication::sendEvent(focus, &release);
      }
      if (box->isVisible()) box->close();
    });
    EXPECT_EQ(dialog.showModal(), c.result);
  }
}

// The width a title bar needs at least for caption: the text in a bold title font and room
// for the window's icon and close button.
int titleBarWidth(const QString& caption) {
  QFont title = QApplication::font("QMdiSubWindowTitleBar");
  title.setBold(true);
  const QFontMetrics metrics(title);
  return metrics.horizontalAdvance(caption) + 4 * metrics.height();
}

TEST(Dialog, ACaptionTooLongForTheTitleBarWidensTheDialogUpToTheScreenAroundItsControls) {
  qtApp();
  layout();
  TestDialog dialog;
  const QSize before = dialog.size();
  const QString caption = QStringLiteral("QUORVA SOFTWARE SYSTEMS - Exit and Backup Options");
  dialog.setCaption(caption.toStdString());
  EXPECT_GE(dialog.width(), titleBarWidth(caption));
  EXPECT_EQ(dialog.height(), before.height());
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // still of fixed size
  const int shift = (dialog.width() - before.width()) / 2;
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("_SLE_NAME"))->pos(), QPoint(10 + shift, 10));
  EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("_PB_TWO"))->pos(), QPoint(80 + shift, 40));

  dialog.setCaption(std::string(1000, 'W'));
  EXPECT_LE(dialog.width(), QGuiApplication::primaryScreen()->availableGeometry().width());
  const int wide = dialog.width();
  dialog.setCaption("Short");  // never narrower again: the controls stay where they are
  EXPECT_EQ(dialog.width(), wide);
}

TEST(Dialog, OpensCentredOverItsOwnerOrElseOverTheActiveWindow) {
  qtApp();
  layout();
  QWidget owner;
  owner.setGeometry(40, 60, 520, 420);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QApplication::setActiveWindow(&owner);
  for (const bool owned : {true, false}) {
    gui::Dialog dialog(owned ? &owner : nullptr, "_dlgtestplain", false);
    dialog.show();
    const QPoint offset = dialog.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2)
        << (owned ? "owned" : "without owner") << ": " << offset.x() << "," << offset.y();
    dialog.hide();
  }
  // An owner still growing to its place (the window manager maximising it) takes the dialog
  // along, until the dialog is moved by anyone else.
  gui::Dialog following(&owner, "_dlgtestplain", false);
  following.show();
  owner.setGeometry(100, 90, 640, 480);
  QApplication::processEvents();
  const QPoint moved = following.frameGeometry().center() - owner.frameGeometry().center();
  EXPECT_LE(moved.manhattanLength(), 2) << moved.x() << "," << moved.y();
  following.move(following.pos() + QPoint(120, 90));
  const QPoint userPlace = following.pos();
  owner.setGeometry(40, 60, 520, 420);
  QApplication::processEvents();
  EXPECT_EQ(following.pos(), userPlace);
  following.hide();

  // A dialog the program placed stays where it was put.
  gui::Dialog placed(&owner, "_dlgtestplain", false);
  placed.move(5, 7);
  placed.show();
  EXPECT_EQ(placed.pos(), QPoint(5, 7));
}

TEST(Dialog, F1AsksForHelpWithTheFocusedControlsContext) {
  qtApp();
  layout();
  TestDialog dialog;
  testing_gui::onNextModal([&](QWidget* w) {
    auto* edit = w->findChild<QLineEdit*>(QStringLiteral("_SLE_NAME"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    QTest::keyClicks(edit, QStringLiteral("Ann"));
    testing_gui::clickNamed(w, "_PB_ONE");
  });
  EXPECT_EQ(dialog.showModal(), 1);
  ASSERT_EQ(dialog.commands.size(), 1u);
  EXPECT_EQ(dialog.commands[0].helpContext, "IDH__SLE_NAME");
  EXPECT_EQ(dialog.controls().text(100).value_or(""), "Ann");
  EXPECT_EQ(dialog.caption(), "Plain");
}

}  // namespace

#include <functional>
#include <vector>

#include <QDialog>
#include <QTextEdit>

#include "platform/gui/message_box.h"

namespace {

// The button of a plain box shown with that caption ("&" left out).
QPushButton* plainBoxButton(QWidget* box, const QString& caption) {
  for (QPushButton* button : box->findChildren<QPushButton*>())
    if (button->isVisible() && QString(button->text()).remove(QLatin1Char('&')) == caption) return button;
  return nullptr;
}

TEST(PlainBoxes, AnswerThePressedButtonOrClosed) {
  qtApp();
  testing_gui::onNextModal([](QWidget* box) {
    auto* text = box->findChild<QTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Line one\nLine \u00E9"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("LOADING APPLICATION"));
    QPushButton* no = plainBoxButton(box, QStringLiteral("No"));
    ASSERT_NE(no, nullptr);
    QTest::mouseClick(no, Qt::LeftButton);
  });
  EXPECT_EQ(gui::textBox(nullptr, "LOADING APPLICATION", "Line one\r\nLine \xE9", gui::BoxIcon::Question,
                         gui::BoxButtons::YesNo),
            gui::BoxAnswer::No);
  // Enter takes the first choice, Escape the one that keeps (Cancel, else No, else the one
  // button), the close box the same; a box the program closes unanswered answers nothing.
  struct Case {
    gui::BoxButtons buttons;
    std::function<void(QWidget*)> does;
    gui::BoxAnswer answer;
  };
  const auto key = [](Qt::Key pressed) {
    return [pressed](QWidget* box) { QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, pressed); };
  };
  const std::vector<Case> cases{
      {gui::BoxButtons::RetryCancel, key(Qt::Key_Return), gui::BoxAnswer::Retry},
      {gui::BoxButtons::RetryCancel, key(Qt::Key_Escape), gui::BoxAnswer::Cancel},
      {gui::BoxButtons::YesNo, key(Qt::Key_Escape), gui::BoxAnswer::No},
      {gui::BoxButtons::Ok, key(Qt::Key_Escape), gui::BoxAnswer::Ok},
      {gui::BoxButtons::OkCancel, [](QWidget* box) { box->close(); }, gui::BoxAnswer::Cancel},
      {gui::BoxButtons::YesNoCancel, [](QWidget* box) { qobject_cast<QDialog*>(box)->reject(); },
       gui::BoxAnswer::Closed},
  };
  for (const Case& c : cases) {
    testing_gui::onNextModal(c.does);
    EXPECT_EQ(gui::textBox(nullptr, "C", "T", gui::BoxIcon::Warning, c.buttons), c.answer)
        << static_cast<int>(c.buttons);
  }
}

TEST(PlainBoxes, KeepAPathOnOneLineAndTheCaptionWhole) {
  qtApp();
  const QString path = QStringLiteral("/home/someone/Documents/QuorvaSoftwareSystems/QIV/backup/weekly/");
  const QString caption = QStringLiteral("QUORVA SOFTWARE SYSTEMS - Database Backup Utility");
  std::vector<std::string> faults;
  int width = 0;
  testing_gui::onNextModal([&](QWidget* box) {
    auto* text = box->findChild<QTextEdit*>();
    ASSERT_NE(text, nullptr);
    faults = testing_gui::textBoxCuts(text);
    for (const std::string& fault : testing_gui::captionOverflows(box)) faults.push_back(fault);
    width = box->width();
    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
  });
  gui::textBox(
      nullptr, caption.toStdString(),
      "The backup folder " + path.toStdString() + " could not be created: Permission denied.  Choose another folder.");
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  EXPECT_GE(width, titleBarWidth(caption));
  EXPECT_LE(width, QGuiApplication::primaryScreen()->availableGeometry().width());
}

}  // namespace
