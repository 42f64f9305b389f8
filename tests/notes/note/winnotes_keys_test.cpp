// The note windows by the keyboard, on the started application: a new note opened by its keys,
// Alt keys whose command is off or missing, the menu bar's wait after Alt alone, after an Alt
// chord that opens nothing and after Escape out of a menu (what is typed next reaches the note,
// and the wait is drawn while it lasts), and the deletion box of Alt+D.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QWindow>

#include "core/window_keys.h"
#include "tests/notes/note/note_windows_fixture.h"
#include "tests/support/modal_driver.h"

namespace {

using namespace notetest;

TEST_F(NoteWindows, ANewNoteOpenedByItsKeysTakesWhatIsTypedAndTheClicksOnItsBoxes) {
  ASSERT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+Q"))));
  ASSERT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+A"))));
  WINNOTES* w = window(windowkeys::N_ADDNEW);
  ASSERT_NE(w, nullptr);
  testkit::typeAtWindow(&shell(), "First words");
  EXPECT_EQ(w->_CBOX_SOURCE->currentText(), QStringLiteral("First words"));
  // Clicked where the user sees them, through the shell as the mouse reaches them.
  for (QCheckBox* clicked : std::initializer_list<QCheckBox*>{w->_CK_CAT2, w->_CK_KEEPFOREVER}) {
    const bool before = clicked->isChecked();
    QTest::mouseClick(shell().windowHandle(), Qt::LeftButton, {}, clicked->mapTo(&shell(), clicked->rect().center()));
    EXPECT_NE(clicked->isChecked(), before) << clicked->objectName().toStdString();
  }
}

// A key held with Alt never types its letter into a note: a command that is off while the note
// is added or edited says why, and a letter no command of the window has does nothing; what is
// saved afterwards holds none of them.
TEST_F(NoteWindows, AltKeysWhoseCommandIsOffOrMissingTypeNothingIntoTheNote) {
  const std::string code = saveNewNote(QStringLiteral("Keys"), QStringLiteral("kept text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  const std::string openEdit = "OPEN EDIT: Select Save or Cancel";
  const std::string quiet = "(nothing said)";
  struct Case {
    const char* window;  // "detail" or "zoom"
    const char* state;   // "view", "edit" or "add"
    const char* editor;  // "memo" or "source"
    Qt::Key key;
    bool saysWhy;
  } cases[] = {
      {"detail", "view", "memo", Qt::Key_N, false}, {"zoom", "view", "memo", Qt::Key_T, false},
      {"detail", "edit", "memo", Qt::Key_X, true},  {"detail", "edit", "memo", Qt::Key_P, true},
      {"detail", "edit", "memo", Qt::Key_D, true},  {"detail", "edit", "source", Qt::Key_X, true},
      {"detail", "edit", "memo", Qt::Key_N, false}, {"detail", "add", "memo", Qt::Key_X, true},
      {"detail", "add", "memo", Qt::Key_P, true},   {"detail", "add", "source", Qt::Key_D, true},
  };
  WINNOTES* added = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.state + " " + c.editor + " Alt+" +
                 QKeySequence(c.key).toString().toStdString());
    WINNOTES* d = w;
    if (std::string(c.state) == "edit" && w->ACTIONTYPE != KELCREATOR::EDITING) typeMemo(w, QStringLiteral(" more"));
    if (std::string(c.state) == "add") {
      if (!added) added = addNew();
      ASSERT_NE(added, nullptr);
      d = added;
    }
    WINNOTESZOOM* zoom = nullptr;
    if (std::string(c.window) == "zoom") {
      d->RECORDZOOM();
      zoom = d->ZOOMBUDDY;
      ASSERT_NE(zoom, nullptr);
      zoom->_MLE_NOTEMEMO->setFocus();
    } else {
      d->showMode(0);
      if (std::string(c.editor) == "memo") d->_MLE_NOTEMEMO->setFocus();
      else d->_CBOX_SOURCE->lineEdit()->setFocus();
    }
    const uint16_t state = d->ACTIONTYPE;
    const std::string memo = zoom ? zoom->memoText() : d->memoText();
    const QString source = d->_CBOX_SOURCE->currentText();
    app().MSG24(quiet);
    QTest::keyClick(shell().windowHandle(), c.key, Qt::AltModifier);
    EXPECT_EQ(zoom ? zoom->memoText() : d->memoText(), memo);
    EXPECT_EQ(d->_CBOX_SOURCE->currentText(), source);
    EXPECT_EQ(d->ACTIONTYPE, state);
    EXPECT_FALSE(d->isClosing());
    EXPECT_EQ(status(), c.saysWhy ? openEdit : quiet);
    if (zoom) {
      EXPECT_FALSE(zoom->ZOOMEDITCHANGED);
      d->RECORDZOOMEXIT();
    }
  }
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(stored(code).memo, "kept text more");
  EXPECT_EQ(stored(code).source, "Keys");
  if (added) {
    EXPECT_TRUE(choose(added, Items::RECORDCANCEL));
  }
}

// An Alt chord that opens nothing types nothing: the menu bar waits, its first title highlighted
// as after Alt alone, and a key that opens no menu there ends the wait and is typed as usual, so
// " abc", Alt+M, "xy" in a note being edited gives " abcxy". A menu's letter after the chord
// opens that menu; Escape only ends the wait.
TEST_F(NoteWindows, AfterAnAltChordThatOpensNothingTheMenuBarWaitsAndTheNextLettersAreTyped) {
  const std::string code = saveNewNote(QStringLiteral("Kbd Day Source"), QStringLiteral("kept text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  QMenuBar* bar = shell().menuBar();
  QAction* first = bar->actions().value(0);
  ASSERT_NE(first, nullptr);
  const QRect title = bar->actionGeometry(first);
  const QImage plain = bar->grab(title).toImage();
  auto memoClick = [&] {
    QWidget* editor = w->_MLE_NOTEMEMO->viewport();
    QTest::mouseClick(shell().windowHandle(), Qt::LeftButton, {}, editor->mapTo(&shell(), editor->rect().center()));
    QTest::keyClick(shell().windowHandle(), Qt::Key_End, Qt::ControlModifier);
  };
  memoClick();
  testkit::typeAtWindow(&shell(), " abc");
  ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  QTest::keyClick(shell().windowHandle(), Qt::Key_M, Qt::AltModifier);
  EXPECT_TRUE(shell().menuBarWaits());
  EXPECT_NE(bar->grab(title).toImage(), plain) << "the first title shows the wait";
  EXPECT_EQ(w->memoText(), "kept text abc");
  testkit::typeAtWindow(&shell(), "xy");
  EXPECT_EQ(w->memoText(), "kept text abcxy");
  EXPECT_FALSE(shell().menuBarWaits());
  EXPECT_EQ(bar->grab(title).toImage(), plain);

  // Escape ends the wait and types nothing; so does the chord itself in the source's edit.
  QTest::keyClick(shell().windowHandle(), Qt::Key_M, Qt::AltModifier);
  ASSERT_TRUE(shell().menuBarWaits());
  QTest::keyClick(shell().windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(shell().menuBarWaits());
  EXPECT_EQ(w->memoText(), "kept text abcxy");
  EXPECT_FALSE(w->isClosing());

  // A menu's letter after the chord opens that menu.
  const QKeySequence mnemonic = QKeySequence::mnemonic(first->text());
  ASSERT_FALSE(mnemonic.isEmpty()) << first->text().toStdString();
  bool opened = false;
  testing_gui::onNextPopup([&opened](QWidget* popup) { opened = popup->close(); });
  QTest::keyClick(shell().windowHandle(), Qt::Key_M, Qt::AltModifier);
  QTest::keyClick(shell().windowHandle(), mnemonic[0].key());
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000)) << "no menu opened";
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
  EXPECT_FALSE(shell().menuBarWaits());
  EXPECT_EQ(w->memoText(), "kept text abcxy");

  // In a note in view the letter after the wait is typed too, and begins the edit as typing does.
  ASSERT_TRUE(choose(w, Items::RECORDCANCEL));
  ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
  memoClick();
  QTest::keyClick(shell().windowHandle(), Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
  QTest::keyClick(shell().windowHandle(), Qt::Key_W);
  EXPECT_EQ(w->memoText(), "kept textw");
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  EXPECT_TRUE(choose(w, Items::RECORDCANCEL));
}

// Nothing unseen holds the keys: Alt alone makes the bar wait, drawn (its first title
// highlighted), and a letter no title has ends the wait and is typed, so " abc", Alt, "xy", "z"
// gives " abcxyz"; Alt alone again ends the wait. Escape out of a menu opened by its chord gives
// the keys back to the note at once. A word typed on after a chord that opened nothing opens the
// menu of its first letter, and the rest of the word runs none of its items: in VIEW, "very"
// leaves Encrypt and Launch Reference unrun.
TEST_F(NoteWindows, AltAloneAndEscapeOutOfAMenuLoseNoLetterAndAWordRunsNoItem) {
  const std::string code = saveNewNote(QStringLiteral("Kbd Alt Source"), QStringLiteral("kept text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  QMenuBar* bar = shell().menuBar();
  QAction* first = bar->actions().value(0);
  ASSERT_NE(first, nullptr);
  const QRect title = bar->actionGeometry(first);
  const QImage plain = bar->grab(title).toImage();
  QWindow* keys = shell().windowHandle();
  auto memoClick = [&] {
    QWidget* editor = w->_MLE_NOTEMEMO->viewport();
    QTest::mouseClick(keys, Qt::LeftButton, {}, editor->mapTo(&shell(), editor->rect().center()));
    QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
  };
  auto altAlone = [keys] {
    QTest::simulateEvent(keys, true, Qt::Key_Alt, Qt::AltModifier, QString(), false);
    QTest::simulateEvent(keys, false, Qt::Key_Alt, Qt::NoModifier, QString(), false);
  };
  memoClick();
  testkit::typeAtWindow(&shell(), " abc");
  ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  altAlone();
  EXPECT_TRUE(shell().menuBarWaits());
  EXPECT_NE(bar->grab(title).toImage(), plain) << "the bar holds the keys unseen";
  testkit::typeAtWindow(&shell(), "xy");
  EXPECT_FALSE(shell().menuBarWaits());
  EXPECT_EQ(bar->grab(title).toImage(), plain);
  testkit::typeAtWindow(&shell(), "z");
  EXPECT_EQ(w->memoText(), "kept text abcxyz");
  altAlone();
  ASSERT_TRUE(shell().menuBarWaits());
  altAlone();
  EXPECT_FALSE(shell().menuBarWaits());
  EXPECT_EQ(bar->grab(title).toImage(), plain);

  // Escape out of the menu its chord opened.
  const QKeySequence mnemonic = QKeySequence::mnemonic(first->text());
  ASSERT_FALSE(mnemonic.isEmpty()) << first->text().toStdString();
  bool opened = false;
  testing_gui::onNextPopup([&opened](QWidget* popup) {
    opened = true;
    QTest::keyClick(popup, Qt::Key_Escape);
  });
  QTest::keyClick(keys, mnemonic[0].key(), Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened && !QApplication::activePopupWidget(); }, 5000));
  EXPECT_FALSE(shell().menuBarWaits());
  testkit::typeAtWindow(&shell(), "two");
  EXPECT_EQ(w->memoText(), "kept text abcxyztwo");

  // "very" after a chord that opened nothing, in VIEW.
  ASSERT_TRUE(choose(w, Items::RECORDCANCEL));
  ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
  memoClick();
  ModalDriver nobody;  // a box would be a command run
  std::string highlighted = "(no menu)";
  bool stood = false;
  testing_gui::onNextPopup([&](QWidget* popup) {
    auto* menu = qobject_cast<QMenu*>(popup);
    for (const char* letter = "ery "; *letter; ++letter) QTest::keyClick(popup, *letter);
    highlighted = menu && menu->activeAction() ? menu->activeAction()->text().toStdString() : "(none)";
    stood = popup->isVisible();
    QTest::keyClick(popup, Qt::Key_Escape);
  });
  QTest::keyClick(keys, Qt::Key_M, Qt::AltModifier);
  QTest::keyClick(keys, mnemonic[0].key());
  ASSERT_TRUE(QTest::qWaitFor([&] { return highlighted != "(no menu)" && !QApplication::activePopupWidget(); }, 5000));
  EXPECT_TRUE(stood);
  EXPECT_EQ(highlighted, "Launch &Reference\tAlt+R");
  EXPECT_TRUE(nobody.seen.empty());
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(stored(code).memo, "kept text");
}

// The box that asks before a deletion opens on the choice that keeps the note: Alt+D, read as the
// menu's underlined D, then Enter or Space, deletes nothing, and neither does Alt+D again (the
// chord that asked). DELETE stays a click or its letter L away.
TEST_F(NoteWindows, TheDeletionBoxOfAltDKeepsTheNoteAtEnterAndDeletesAtItsLetter) {
  const std::string code = saveNewNote(QStringLiteral("Keep me"), QStringLiteral("kept text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  app().CONFIRMDELETIONS = true;
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } answers[] = {{Qt::Key_Return, Qt::NoModifier},
                 {Qt::Key_Space, Qt::NoModifier},
                 {Qt::Key_D, Qt::AltModifier},
                 {Qt::Key_L, Qt::AltModifier}};
  for (const auto& answer : answers) {
    const Qt::Key key = answer.key;
    const Qt::KeyboardModifiers modifiers = answer.modifiers;
    SCOPED_TRACE(QKeySequence(QKeyCombination(modifiers, key)).toString().toStdString());
    w->_MLE_NOTEMEMO->setFocus();
    std::string focused = "(no box)";
    testing_gui::onNextModal([&focused, key, modifiers](QWidget* box) {
      auto* keys = qobject_cast<QPushButton*>(box->focusWidget());
      focused = keys ? keys->text().toStdString() : std::string("(no button)");
      QTest::keyClick(box->windowHandle(), key, modifiers);
      // A button's letter presses it down and clicks it a moment later.
      bool pressed = false;
      for (QPushButton* button : box->findChildren<QPushButton*>()) pressed = pressed || button->isDown();
      if (box->isVisible() && !pressed) QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    });
    QPointer<WINNOTES> watched = w;
    QTest::keyClick(shell().windowHandle(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(focused, "&CANCEL");
    if (key != Qt::Key_L) {
      EXPECT_TRUE(stored(code).found);
      EXPECT_FALSE(stored(code).deleted);
      EXPECT_FALSE(watched.isNull());
      EXPECT_EQ(w->memoText(), "kept text");
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
      EXPECT_FALSE(stored(code).found);
    }
  }
}

}  // namespace
