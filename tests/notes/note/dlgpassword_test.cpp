// The password dialog as the note window's Encrypt toggle shows it: both modes, the mask, every
// ending and the answer each leaves.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "notes/note/dlgpassword.h"
#include "tests/app/dialog_app_double.h"
#include "tests/support/text_fit.h"

namespace {

// Finds a control by its object name at any depth. EXPECT is used because gtest's ASSERT macros
// need a function that returns void, so a missing name is reported and null still goes back to the
// caller.
template <class W>
W* child(QWidget* dialog, const char* name) {
  W* found = dialog->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Opens the dialog, lets the user act in it, and answers what it left.
data::PASSDATA ask(int mode, const std::string& hint, const std::function<void(QWidget*)>& user) {
  // The handler has to be registered first: ASKFORNOTE does not return until the dialog has ended,
  // so nothing after that call could act in it.
  testing_gui::onNextModal(user);
  return DLGPASSWORD::ASKFORNOTE(nullptr, mode, hint);
}

// insert() adds at the cursor and keeps to the box's maximum length. It does not replace text
// already there unless that is selected, so a box with a default must be cleared first.
void type(QWidget* dialog, const char* box, const QString& text) { child<QLineEdit>(dialog, box)->insert(text); }

TEST(DLGPASSWORD, ChoosingHowToEncipher) {
  DialogAppDouble app;
  // Automatic is the start; it ignores what the (disabled) boxes hold.
  data::PASSDATA answer = ask(2, "", [](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Select PASSWORD"));
    EXPECT_TRUE(child<QRadioButton>(d, "_RB_Auto")->isChecked());
    EXPECT_EQ(child<QRadioButton>(d, "_RB_Auto")->text(), QStringLiteral("Automatic System Password"));
    EXPECT_EQ(child<QRadioButton>(d, "_RB_Private")->text(), QStringLiteral("Private Password for current Note"));
    for (const char* name : {"_SLE_Password", "_SLE_MaskWord", "_SLE_Hint", "_CK_Mask"})
      EXPECT_FALSE(child<QWidget>(d, name)->isEnabled()) << name;
    // setText reaches a disabled box, which the user's keys could not, so there is something for
    // OK to ignore.
    child<QLineEdit>(d, "_SLE_MaskWord")->setText(QStringLiteral("ignored"));
    testing_gui::clickNamed(d, "_PB_OK");
  });
  EXPECT_TRUE(answer.ok);
  EXPECT_TRUE(answer.automatic);
  EXPECT_EQ(answer.password, "");

  // Private: the password in capitals and trimmed, the hint trimmed.
  answer = ask(2, "", [](QWidget* d) {
    // The click alone must enable the boxes and move the focus to the masked one; the next lines
    // touch neither before checking.
    QTest::mouseClick(child<QRadioButton>(d, "_RB_Private"), Qt::LeftButton);
    EXPECT_TRUE(child<QLineEdit>(d, "_SLE_MaskWord")->isEnabled());
    EXPECT_EQ(d->focusWidget(), child<QLineEdit>(d, "_SLE_MaskWord"));
    EXPECT_EQ(child<QLineEdit>(d, "_SLE_MaskWord")->echoMode(), QLineEdit::Password);
    type(d, "_SLE_MaskWord", QStringLiteral("rose "));
    // The hint box can start with a default text, and typing would otherwise be joined to it.
    child<QLineEdit>(d, "_SLE_Hint")->clear();
    type(d, "_SLE_Hint", QStringLiteral(" flower "));
    testing_gui::clickNamed(d, "_PB_OK");
  });
  EXPECT_TRUE(answer.ok);
  EXPECT_FALSE(answer.automatic);
  EXPECT_EQ(answer.password, "ROSE");
  EXPECT_EQ(answer.hint, "flower");

  // A password of blanks is no password: ok false, no hint.
  answer = ask(2, "", [](QWidget* d) {
    QTest::mouseClick(child<QRadioButton>(d, "_RB_Private"), Qt::LeftButton);
    // Three blanks trim to nothing, so the answer is refused although OK was pressed, and whatever
    // the hint box held is dropped too.
    type(d, "_SLE_MaskWord", QStringLiteral("   "));
    testing_gui::clickNamed(d, "_PB_OK");
  });
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.hint, "");
}

TEST(DLGPASSWORD, AskingThePasswordOfAnEncipheredNote) {
  DialogAppDouble app;
  // Each pair is the hint passed in and the text expected in the box: an empty hint is replaced by
  // the default wording, any other is shown as it is.
  for (const auto& [hint, shown] : {std::pair<std::string, QString>{"", QStringLiteral("My normal password")},
                                    std::pair<std::string, QString>{"flower", QStringLiteral("flower")}}) {
    const data::PASSDATA answer = ask(1, hint, [&](QWidget* d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Enter Private PASSWORD for this Note"));
      for (const std::string& fault : testing_gui::captionOverflows(d)) ADD_FAILURE() << fault;
      EXPECT_EQ(child<QLineEdit>(d, "_SLE_Hint")->text(), shown);
      for (const char* name : {"_RB_Auto", "_RB_Private"}) {
        // Unlike mode 2, where Automatic starts checked, neither choice is checked here.
        EXPECT_FALSE(child<QRadioButton>(d, name)->isChecked()) << name;
        EXPECT_FALSE(child<QRadioButton>(d, name)->isEnabled()) << name;
      }
      EXPECT_FALSE(child<QGroupBox>(d, "_RBG_Security")->isEnabled());
      EXPECT_EQ(d->focusWidget(), child<QLineEdit>(d, "_SLE_MaskWord"));
      // Mixed case comes back as ROSE, so the case in which a password is typed makes no
      // difference to the answer.
      type(d, "_SLE_MaskWord", QStringLiteral("RoSe"));
      testing_gui::clickNamed(d, "_PB_OK");
    });
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.password, "ROSE");
  }
}

TEST(DLGPASSWORD, TheMaskSwitchesBoxesAndDiscardsWhatWasTyped) {
  DialogAppDouble app;
  const data::PASSDATA answer = ask(1, "", [](QWidget* d) {
    auto* plain = child<QLineEdit>(d, "_SLE_Password");
    auto* masked = child<QLineEdit>(d, "_SLE_MaskWord");
    // The two boxes lie exactly on top of each other, so switching between them looks like one box
    // changing its display.
    EXPECT_EQ(plain->geometry(), masked->geometry());
    EXPECT_EQ(masked->maxLength(), 26);
    EXPECT_EQ(plain->maxLength(), 26);
    EXPECT_EQ(child<QLineEdit>(d, "_SLE_Hint")->maxLength(), 99);
    type(d, "_SLE_MaskWord", QStringLiteral("secret"));
    // First switch: the masked box is hidden and loses "secret", and the plain one takes its
    // place.
    QTest::mouseClick(child<QCheckBox>(d, "_CK_Mask"), Qt::LeftButton);
    EXPECT_TRUE(masked->isHidden());
    EXPECT_TRUE(masked->text().isEmpty());
    EXPECT_FALSE(plain->isHidden());
    EXPECT_EQ(plain->echoMode(), QLineEdit::Normal);
    type(d, "_SLE_Password", QStringLiteral("plain"));
    // Second switch, back to masked: "plain" is dropped and not carried over, so both boxes are
    // empty.
    QTest::mouseClick(child<QCheckBox>(d, "_CK_Mask"), Qt::LeftButton);
    EXPECT_TRUE(plain->text().isEmpty());
    EXPECT_TRUE(masked->text().isEmpty());
    // Third switch: the plain box is in use again when OK is pressed, so the answer must come from
    // it.
    QTest::mouseClick(child<QCheckBox>(d, "_CK_Mask"), Qt::LeftButton);
    type(d, "_SLE_Password", QStringLiteral("typed\u20ac in the open"));  // the euro sign is 1252's
    testing_gui::clickNamed(d, "_PB_OK");
  });
  // The euro sign becomes the single byte 0x80, which capitalising leaves alone. The blank after
  // \x80 also ends the escape, which would otherwise take in any hex digits that followed.
  EXPECT_EQ(answer.password, "TYPED\x80 IN THE OPEN");
}

TEST(DLGPASSWORD, EveryEndingButOkAnswersFalse) {
  DialogAppDouble app;
  const std::function<void(QWidget*)> endings[] = {
      [](QWidget* d) { testing_gui::clickNamed(d, "_PB_CANCEL"); },
      [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); },
      [](QWidget* d) { d->close(); },
  };
  for (const auto& end : endings) {
    const data::PASSDATA answer = ask(1, "", [&](QWidget* d) {
      // A password is typed before each ending, so an answer that kept it would show.
      type(d, "_SLE_MaskWord", QStringLiteral("rose"));
      end(d);
    });
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.password, "");
  }
}

}  // namespace
