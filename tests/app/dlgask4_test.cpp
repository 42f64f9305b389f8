/*
 * Runs ASK4 through its modal dialog with a scripted user who types after the start text and
 * presses a button, then compares the returned string. Cancelling and closing the window both give
 * an empty string, even when the field holds text.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/dlgask4.h"
#include "tests/app/dialog_app_double.h"

namespace {

TEST(ASK4, AnswersTheTrimmedTextOnlyWhenConfirmed) {
  DialogAppDouble app;
  struct Case {
    std::optional<std::string> start;
    std::optional<int> limit;
    QString typed;
    const char* button;
    // Case 1 loses the two spaces on each side, case 2 is cut from 15 typed characters to the
    // limit of 10, and case 3 drops its text.
    std::string expected;
  } cases[] = {
      {std::string("  word  "), {}, QString(), "_PB_OK", "word"},
      {std::nullopt, 10, QStringLiteral("abcdefghijklmno"), "_PB_OK", "abcdefghij"},
      {std::string("start"), {}, QStringLiteral(" more"), "_PB_CANCEL", ""},
  };
  for (const Case& c : cases) {
    QString caption;
    QString prompt;
    testing_gui::onNextModal([&](QWidget* dialog) {
      caption = dialog->windowTitle();
      prompt = dialog->findChild<QLabel*>(QStringLiteral("_TEXT_PROMPT"))->text();
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("_SLE_PROMPT"));
      // Moves the cursor to the end without selecting, so typing appends instead of replacing the
      // start text.
      edit->end(false);
      QTest::keyClicks(edit, c.typed);
      testing_gui::clickNamed(dialog, c.button);
    });
    EXPECT_EQ(ASK4("NOTES Description", c.start, c.limit), c.expected);
    EXPECT_EQ(caption, QStringLiteral("INFORMATION REQUIRED"));
    EXPECT_EQ(prompt, QStringLiteral("NOTES Description"));
  }
  QString caption;
  testing_gui::onNextModal([&](QWidget* dialog) {
    caption = dialog->windowTitle();
    dialog->close();
  });
  EXPECT_EQ(ASK4("Prompt", std::string("kept?"), {}, std::string("OWN CAPTION")), "");
  EXPECT_EQ(caption, QStringLiteral("OWN CAPTION"));
}

}  // namespace
