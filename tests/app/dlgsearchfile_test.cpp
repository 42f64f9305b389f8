// The file search dialog as the query view's text search shows it: how it opens, what each
// ending hands back.
#include <string>
#include <vector>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/dlgsearchfile.h"
#include "tests/app/dialog_app_double.h"

namespace {

constexpr const char* kFields = "TEXT searched in Notes and Source Name.";

template <class W>
W* child(QWidget* dialog, const char* name) {
  return dialog->findChild<W*>(QString::fromLatin1(name));
}

TEST(DLGSEARCHFILE, OpensWithOrSelectedBothBoxesClearAndTheCursorInTheEdit) {
  DialogAppDouble app;
  DLGSEARCHFILE dialog(nullptr, kFields);
  testing_gui::onNextModal([&](QWidget* shown) {
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("FILE SEARCH Options"));
    EXPECT_EQ(shown->focusWidget(), child<QLineEdit>(shown, "_SLE_SEARCHFOR"));
    EXPECT_EQ(child<QLabel>(shown, "_TEXTSHOW_FIELDNAMES")->text(), QString::fromLatin1(kFields));
    // The OR button stands above the AND button.
    EXPECT_LT(child<QRadioButton>(shown, "_RB_Or")->y(), child<QRadioButton>(shown, "_RB_And")->y());
    testing_gui::clickNamed(shown, "_PB_CANCEL");
  });
  EXPECT_EQ(dialog.SHOW(), 2);
  EXPECT_EQ(dialog.RESULT, 2);
  EXPECT_EQ(dialog.ANDORVALUE(), "_RB_Or");
  EXPECT_FALSE(dialog.ALLWORDS());
  EXPECT_FALSE(dialog.CASESENSITIVE());
  EXPECT_FALSE(dialog.WHOLEWORDS());
}

// By keyboard: Tab goes down the left column, then to the options, which are one stop at the
// chosen one; the arrow keys choose the other. Tab used to go from "Case sensitive" to the
// unchosen AND button, where a Space turned the search into an AND search.
TEST(DLGSEARCHFILE, TabFollowsTheFormAndTheOptionsAreOneStopTheArrowsChange) {
  DialogAppDouble app;
  DLGSEARCHFILE dialog(nullptr, kFields);
  std::vector<std::string> stops;
  testing_gui::onNextModal([&](QWidget* shown) {
    auto focused = [&] { return shown->focusWidget() ? shown->focusWidget()->objectName().toStdString() : ""; };
    QTest::keyClicks(shown->focusWidget(), "war");
    for (int i = 0; i < 6; ++i) {
      QTest::keyClick(shown->focusWidget(), Qt::Key_Tab);
      stops.push_back(focused());
    }
    // Back on the options: Down chooses AND; Shift+Tab leaves, Tab comes back to AND.
    for (int i = 0; i < 5; ++i) QTest::keyClick(shown->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focused(), "_RB_Or");
    QTest::keyClick(shown->focusWidget(), Qt::Key_Down);
    EXPECT_EQ(focused(), "_RB_And");
    EXPECT_TRUE(child<QRadioButton>(shown, "_RB_And")->isChecked());
    QTest::keyClick(shown->focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), "_PB_CANCEL");
    QTest::keyClick(shown->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focused(), "_RB_And");
    QTest::keyClick(shown->focusWidget(), Qt::Key_Return);
  });
  EXPECT_EQ(dialog.SHOW(), 1);
  EXPECT_EQ(stops, (std::vector<std::string>{"_CK_CASESENSITIVE", "_CK_WHOLEWORDS", "_PB_SEARCH", "_PB_CANCEL",
                                             "_RB_Or", "_SLE_SEARCHFOR"}));
  EXPECT_TRUE(dialog.ALLWORDS());
  EXPECT_EQ(dialog.SEARCHTEXT(), "war");
}

TEST(DLGSEARCHFILE, HandsBackWhatTheUserSetAndHowItEnded) {
  DialogAppDouble app;
  struct Case {
    QString typed;
    bool caseSensitive, wholeWords, all;
    const char* ending;  // a button, or nullptr for the close box
    int result;
    std::string text;
  } cases[] = {
      {QStringLiteral("war peace"), true, false, true, "_PB_SEARCH", 1, "war peace"},
      {QStringLiteral("  caf\u00e9  "), false, true, false, "_PB_SEARCH", 1, "  caf\xe9  "},
      {QStringLiteral("war"), false, false, false, "_PB_CANCEL", 2, "war"},
      {QStringLiteral("war"), false, false, false, nullptr, 0, "war"},
  };
  for (const Case& c : cases) {
    DLGSEARCHFILE dialog(nullptr, kFields);
    testing_gui::onNextModal([&](QWidget* shown) {
      child<QLineEdit>(shown, "_SLE_SEARCHFOR")->insert(c.typed);  // as typed, through the edit's own checks
      if (c.caseSensitive) QTest::mouseClick(child<QCheckBox>(shown, "_CK_CASESENSITIVE"), Qt::LeftButton);
      if (c.wholeWords) QTest::mouseClick(child<QCheckBox>(shown, "_CK_WHOLEWORDS"), Qt::LeftButton);
      if (c.all) QTest::mouseClick(child<QRadioButton>(shown, "_RB_And"), Qt::LeftButton);
      if (c.ending) testing_gui::clickNamed(shown, c.ending);
      else shown->close();
    });
    dialog.SHOW();
    EXPECT_EQ(dialog.RESULT, c.result);
    EXPECT_EQ(dialog.SEARCHTEXT(), c.text);
    EXPECT_EQ(dialog.CASESENSITIVE(), c.caseSensitive);
    EXPECT_EQ(dialog.WHOLEWORDS(), c.wholeWords);
    EXPECT_EQ(dialog.ALLWORDS(), c.all);
    EXPECT_EQ(dialog.ANDORVALUE(), c.all ? "_RB_And" : "_RB_Or");
  }
}

TEST(DLGSEARCHFILE, RefusesACharacterWindows1252CannotHold) {
  DialogAppDouble app;
  DLGSEARCHFILE dialog(nullptr, kFields);
  testing_gui::onNextModal([&](QWidget* shown) {
    auto* edit = child<QLineEdit>(shown, "_SLE_SEARCHFOR");
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QGuiApplication::clipboard()->setText(QStringLiteral("\u4e2d"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);  // pasted
    QTest::keyClicks(edit, QStringLiteral("c"));
    testing_gui::clickNamed(shown, "_PB_SEARCH");
  });
  dialog.SHOW();
  EXPECT_EQ(dialog.SEARCHTEXT(), "abc");
}

}  // namespace
