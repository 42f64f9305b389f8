// The search-and-replace dialog beside a small owner window: a memo edit, a detail or zoom menu,
// an action state and a record that may be locked elsewhere. Finding, replacing, "Replace All",
// the owner's item and the ways the dialog closes.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "app/dlgsearchreplace.h"
#include "platform/gui/menu.h"
#include "tests/app/dialog_app_double.h"

namespace {

constexpr int kDetailItem = 25932;
constexpr int kZoomItem = 26057;

// An owner as the note windows are one: it opens the dialog over its memo, greys nothing itself,
// and closes the dialog when asked.
class TestOwner : public QWidget, public SearchReplaceOwner {
 public:
  TestOwner(const char* menuName, int item) : menu_(gui::MenuSpec::load(menuName)), item_(item) {
    auto* layout = new QVBoxLayout(this);
    memo = new QTextEdit(this);
    layout->addWidget(memo);
    resize(400, 300);
  }

  void open(const QString& text, int selectFrom = 0, int selectTo = 0) {
    memo->setPlainText(text);
    QTextCursor c(memo->document());
    c.setPosition(selectFrom);
    c.setPosition(selectTo, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
    dialog = new DLGSEARCHREPLACE(this, memo, *this);
    dialog->show();
  }

  gui::Menu* searchMenu() override { return &menu_; }
  int searchItem() const override { return item_; }
  uint16_t searchActionState() override { return state; }
  bool searchEditBegin() override {
    ++editBegins;
    if (!lockedElsewhere) state = 2;
    return !lockedElsewhere;
  }
  void searchEditChanged() override { zoomEditChanged = true; }
  void RECORDSEARCHCLOSE() override {
    menu_.setEnabled(item_, true);
    if (dialog) dialog->deleteLater();
  }

  gui::Menu& menu() { return menu_; }
  QString text() const { return memo->toPlainText(); }
  QString selected() const { return memo->textCursor().selectedText(); }
  int caret() const { return memo->textCursor().position(); }

  QTextEdit* memo = nullptr;
  QPointer<DLGSEARCHREPLACE> dialog;
  uint16_t state = 6;
  bool lockedElsewhere = false;
  bool zoomEditChanged = false;
  int editBegins = 0;

 private:
  gui::Menu menu_;
  int item_;
};

class SearchReplace : public testing::Test {
 public:
  DialogAppDouble app;
  std::unique_ptr<TestOwner> owner = std::make_unique<TestOwner>("KELDetailMenu", kDetailItem);

  QLineEdit* edit(const char* name) { return owner->dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); }
  void type(const char* name, const QString& text) {
    edit(name)->clear();
    QTest::keyClicks(edit(name), text);
  }
  void press(const char* name) { ASSERT_TRUE(testing_gui::clickNamed(owner->dialog, name)) << name; }
  void tick(const char* name) {
    QTest::mouseClick(owner->dialog->findChild<QCheckBox*>(QString::fromLatin1(name)), Qt::LeftButton);
  }
};

TEST_F(SearchReplace, OpensOnTheSelectionGreyingTheOwnersOwnItemUntilItCloses) {
  struct Case {
    const char* menu;
    int item;
    int other;  // an item of that menu the dialog leaves alone
  } cases[] = {{"KELDetailMenu", kDetailItem, 25930}, {"ZoomDetailMenu", kZoomItem, 26051}};
  const std::function<void(SearchReplace&)> endings[] = {
      [](SearchReplace& t) { t.press("_PB_DONE"); },
      [](SearchReplace& t) { QTest::keyClick(t.owner->dialog, Qt::Key_Escape); },
      [](SearchReplace& t) { t.owner->dialog->close(); },
  };
  for (const Case& c : cases) {
    for (const auto& end : endings) {
      owner = std::make_unique<TestOwner>(c.menu, c.item);
      owner->open(QStringLiteral("one word, then the word again"), 19, 23);
      EXPECT_EQ(owner->dialog->windowTitle(), QStringLiteral("SEARCH REPLACE"));
      EXPECT_FALSE(owner->menu().isEnabled(c.item)) << c.menu;
      EXPECT_TRUE(owner->menu().isEnabled(c.other)) << c.menu;
      EXPECT_EQ(edit("_SLE_SEARCH")->text(), QStringLiteral("word"));
      // The first search starts at the selection: it finds the selected word.
      press("_PB_FIND");
      EXPECT_EQ(owner->caret(), 23);
      EXPECT_EQ(owner->selected(), QStringLiteral("word"));
      end(*this);
      QTest::qWait(0);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(owner->dialog.isNull()) << c.menu;
      EXPECT_TRUE(owner->menu().isEnabled(c.item)) << c.menu;
    }
  }
}

TEST_F(SearchReplace, FindAndNextWalkTheHitsAndWrapOnce) {
  owner->open(QStringLiteral("Word one, word two, sword."));
  type("_SLE_SEARCH", QStringLiteral("word"));
  const int expected[] = {0, 10, 21, 0};
  for (int start : expected) {
    press("_PB_NEXT");
    EXPECT_EQ(owner->caret() - 4, start);
  }
  // Whole words: the sword is skipped.
  tick("_CK_WHOLEWORDS");
  press("_PB_NEXT");
  EXPECT_EQ(owner->caret(), 14);
  press("_PB_NEXT");
  EXPECT_EQ(owner->caret(), 4);
  // Case changed between two presses: the next press searches anew, and "Word" is no hit.
  tick("_CK_CASESENSITIVE");
  press("_PB_NEXT");
  EXPECT_EQ(owner->caret(), 14);
  press("_PB_NEXT");
  EXPECT_EQ(owner->caret(), 14);
  // No hit: a click, and the selection stays.
  type("_SLE_SEARCH", QStringLiteral("absent"));
  app.sounds.clear();
  press("_PB_FIND");
  EXPECT_EQ(app.sounds, std::vector<std::string>{"CLICK"});
  EXPECT_EQ(owner->selected(), QStringLiteral("word"));
  // An empty search finds nothing and makes no sound.
  type("_SLE_SEARCH", QStringLiteral(""));
  press("_PB_FIND");
  EXPECT_EQ(app.sounds.size(), 1u);
}

TEST_F(SearchReplace, ReplaceBeginsTheOwnersEditFirstAndLeavesTheCaretAfterTheReplacement) {
  owner->open(QStringLiteral("a cat and a cat"));
  type("_SLE_SEARCH", QStringLiteral("CAT"));
  type("_SLE_REPLACE", QStringLiteral("dog"));
  press("_PB_REPLACE");
  EXPECT_EQ(owner->text(), QStringLiteral("a dog and a cat"));
  EXPECT_EQ(owner->state, 2);
  EXPECT_EQ(owner->editBegins, 1);
  EXPECT_TRUE(owner->zoomEditChanged);
  EXPECT_EQ(owner->caret(), 5);
  // An empty replacement deletes the hit; the caret stays at its place.
  type("_SLE_REPLACE", QStringLiteral(""));
  press("_PB_REPLACE");
  EXPECT_EQ(owner->text(), QStringLiteral("a dog and a "));
  EXPECT_EQ(owner->caret(), 12);
  // Nothing left to replace: nothing changes.
  press("_PB_REPLACE");
  EXPECT_EQ(owner->text(), QStringLiteral("a dog and a "));
  EXPECT_EQ(owner->editBegins, 1);
}

TEST_F(SearchReplace, AnOwnerThatStaysInViewGetsNoChange) {
  owner->lockedElsewhere = true;
  owner->open(QStringLiteral("word word"));
  type("_SLE_SEARCH", QStringLiteral("word"));
  type("_SLE_REPLACE", QStringLiteral("x"));
  press("_PB_REPLACE");
  press("_PB_REPLACEALL");
  EXPECT_EQ(owner->text(), QStringLiteral("word word"));
  EXPECT_FALSE(owner->zoomEditChanged);
  EXPECT_EQ(owner->editBegins, 2);
}

TEST_F(SearchReplace, ReplaceAllReplacesEachHitPresentOnceAndEnds) {
  struct Case {
    QString text, search, with;
    bool caseSensitive, wholeWords;
    QString expected;
  } cases[] = {
      {QStringLiteral("word, Word. WORD"), QStringLiteral("word"), QStringLiteral("WORD word"), false, false,
       QStringLiteral("WORD word, WORD word. WORD word")},
      {QStringLiteral("aaaa"), QStringLiteral("a"), QStringLiteral("aa"), true, false, QStringLiteral("aaaaaaaa")},
      {QStringLiteral("sword word\nword"), QStringLiteral("word"), QStringLiteral("pen"), false, true,
       QStringLiteral("sword pen\npen")},
      {QStringLiteral("Stra\u00dfe STRASSE"), QStringLiteral("stra\u00dfe"), QStringLiteral("Weg"), false, false,
       QStringLiteral("Weg STRASSE")},
  };
  for (const Case& c : cases) {
    owner = std::make_unique<TestOwner>("KELDetailMenu", kDetailItem);
    owner->open(c.text, 3, 3);
    type("_SLE_SEARCH", c.search);
    type("_SLE_REPLACE", c.with);
    if (c.caseSensitive) tick("_CK_CASESENSITIVE");
    if (c.wholeWords) tick("_CK_WHOLEWORDS");
    press("_PB_REPLACEALL");
    EXPECT_EQ(owner->text(), c.expected) << c.text.toStdString();
    EXPECT_EQ(owner->caret(), owner->text().lastIndexOf(c.with) + c.with.size()) << c.text.toStdString();
    // One press is one change of the edit: one undo takes it all back.
    owner->memo->undo();
    EXPECT_EQ(owner->text(), c.text);
  }
}

TEST_F(SearchReplace, WhatTheUserTypedInTheMemoCountsAtTheNextSearch) {
  owner->open(QStringLiteral("one two one"));
  type("_SLE_SEARCH", QStringLiteral("ONE"));
  type("_SLE_REPLACE", QStringLiteral("1"));
  press("_PB_FIND");
  EXPECT_EQ(owner->caret(), 3);
  // The user deletes the first word in the memo; the next replace takes the right characters.
  QTextCursor c(owner->memo->document());
  c.setPosition(0);
  c.setPosition(4, QTextCursor::KeepAnchor);
  c.removeSelectedText();
  press("_PB_REPLACE");
  EXPECT_EQ(owner->text(), QStringLiteral("two 1"));
}

TEST_F(SearchReplace, ClosesWithItsOwnerAndRefusesCharactersOutside1252) {
  owner->open(QStringLiteral("text"));
  QTest::keyClicks(edit("_SLE_SEARCH"), QStringLiteral("a"));
  QGuiApplication::clipboard()->setText(QStringLiteral("\u4e2d"));
  QTest::keyClick(edit("_SLE_SEARCH"), Qt::Key_V, Qt::ControlModifier);  // pasted
  QTest::keyClicks(edit("_SLE_SEARCH"), QStringLiteral("b"));
  EXPECT_EQ(edit("_SLE_SEARCH")->text(), QStringLiteral("ab"));
  const QPointer<DLGSEARCHREPLACE> dialog = owner->dialog;
  owner.reset();
  EXPECT_TRUE(dialog.isNull());
}

}  // namespace
