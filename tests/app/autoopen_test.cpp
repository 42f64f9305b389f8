// The help screens' auto-open flags: what is read for a user, what this run remembers, what the
// help screen's check box and OK button record (however OK is pressed), and what is written back.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "app/autoopen.h"
#include "app/usermaster.h"
#include "core/kelregistry.h"
#include "tests/support/test_app.h"

namespace {

const std::vector<std::string> kScreens{"!", "A", "QV", "ND", "OE", "Z", "ST", "L", "P"};
constexpr const char* kSection = "KEL\\QIV\\UserData\\KEL";

// The application's hook as an application that keeps flags supplies it.
class MarkingApp : public TestApp {
 public:
  AUTOOPEN* flags = nullptr;
  int marks = 0;
  void AUTOHELPMARK(QWidget* control) override {
    ++marks;
    auto* box = dynamic_cast<AUTOOPENCHECKBOX*>(control);
    if (flags && box) flags->MARK(*box);
  }
};

class AutoOpenFlags : public testing::Test {
 protected:
  void SetUp() override { app_->USERMASTER->LOGGER = "KEL"; }
  std::string stored() { return KELREGISTRY().GETSTRING(kSection, "AutoHelp"); }

  StartedApp<MarkingApp> run_;
  std::unique_ptr<MarkingApp>& app_ = run_.app;
};

TEST_F(AutoOpenFlags, FirstRunOpensOnlyTheWelcomeScreenAndWritesNothingUntilExit) {
  AUTOOPEN flags(*app_, kScreens, "011111111");
  EXPECT_EQ(flags.REGFLAGS, "011111111");
  EXPECT_TRUE(flags.OPEN("!"));
  for (const char* id : {"A", "QV", "ND", "OE", "Z", "ST", "L", "P"}) EXPECT_FALSE(flags.OPEN(id)) << id;
  EXPECT_FALSE(flags.OPEN("NOSUCH"));
  EXPECT_EQ(stored(), "");
  flags.REGCONNECT(false);
  EXPECT_EQ(stored(), "011111111");
}

TEST_F(AutoOpenFlags, StoredValueOfTheWrongLengthIsReplacedWhole) {
  struct Case {
    std::string stored, defaults, expected;
  };
  const Case cases[] = {
      {"0000", "011111111", "011111111"},  // replaced by the default, not padded
      {"0000", "", "000000000"},           // no default: every screen opens
      {"101010101", "011111111", "101010101"},
  };
  for (const Case& c : cases) {
    KELREGISTRY().WRITESTRING(kSection, "AutoHelp", c.stored);
    AUTOOPEN flags(*app_, kScreens, c.defaults);
    EXPECT_EQ(flags.REGFLAGS, c.expected) << c.stored;
    EXPECT_EQ(stored(), c.stored);  // the replacement is not written back at once
  }
}

TEST_F(AutoOpenFlags, ScreenIdsMatchWhenTheyBeginWithTheAskedId) {
  AUTOOPEN flags(*app_, kScreens, "011111111");
  EXPECT_EQ(flags.POSGET("QV"), 3);
  EXPECT_EQ(flags.POSGET("Q"), 3);
  EXPECT_EQ(flags.POSGET(""), 1);
  EXPECT_EQ(flags.POSGET("X"), 0);
  EXPECT_TRUE(flags.REGCHECKED("QV"));
  EXPECT_FALSE(flags.REGCHECKED("!"));
  EXPECT_FALSE(flags.REGCHECKED("X"));
}

// A help screen as its owner wires it: check box and OK button.
struct HelpScreen {
  QDialog dialog;
  AUTOOPENCHECKBOX* box;
  AUTOOPENOKBUTTON* ok;
  HelpScreen(AUTOOPEN& flags, const std::string& id) {
    dialog.resize(400, 200);
    box = new AUTOOPENCHECKBOX(&dialog);
    ok = new AUTOOPENOKBUTTON(&dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    box->SETUP("QUERY VIEW opens.", id, flags.REGCHECKED(id));
    ok->CHECKBOXBUDDY(box);
    dialog.show();
  }
};

TEST_F(AutoOpenFlags, ClickingOkRecordsTheBoxForThisRunAndTheNext) {
  KELREGISTRY().WRITESTRING(kSection, "AutoHelp", "000111111");
  {
    auto flags = std::make_unique<AUTOOPEN>(*app_, kScreens, "011111111");
    EXPECT_TRUE(flags->OPEN("QV"));
    HelpScreen screen(*flags, "QV");
    EXPECT_EQ(screen.box->text().toStdString(), "Don't automatically open this Help Screen when QUERY VIEW opens.");
    EXPECT_FALSE(screen.box->isChecked());
    EXPECT_EQ(screen.ok->size(), QSize(80, 30));
    // Lower left and lower right of the screen.
    EXPECT_EQ(screen.box->geometry().bottomLeft(), QPoint(10, 200 - 5 - 1));
    EXPECT_EQ(screen.ok->geometry().bottomLeft(), QPoint(400 - 95, 200 - 8 - 1));

    app_->flags = flags.get();

    // Every way of pressing OK records the box once, and before the screen closes.
    screen.ok->setDefault(true);
    const std::pair<const char*, std::function<void()>> presses[] = {
        {"mouse", [&] { QTest::mouseClick(screen.ok, Qt::LeftButton); }},
        {"Space",
         [&] {
           screen.ok->setFocus();
           QTest::keyClick(screen.ok, Qt::Key_Space);
         }},
        {"Enter on the box",
         [&] {
           screen.box->setFocus();
           QTest::keyClick(screen.box, Qt::Key_Return);
         }},
        {"mnemonic", [&] { QTest::keyClick(screen.dialog.windowHandle(), Qt::Key_O, Qt::AltModifier); }},
    };
    int marks = 0;
    for (const auto& [way, press] : presses) {
      flags->RUNFLAGS = flags->REGFLAGS;
      screen.dialog.setResult(0);
      screen.dialog.show();
      QApplication::setActiveWindow(&screen.dialog);
      press();
      // A mnemonic presses the button as a short animation: it is clicked a moment later.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.dialog.isVisible(); }, 2000)) << way;
      EXPECT_EQ(app_->marks, ++marks) << way;
      EXPECT_EQ(screen.dialog.result(), QDialog::Accepted) << way;
      EXPECT_FALSE(flags->OPEN("QV")) << way;          // not again in this run
      EXPECT_EQ(flags->REGFLAGS, "000111111") << way;  // box clear: opens again next run
    }

    screen.box->setChecked(true);
    screen.dialog.show();
    QTest::mouseClick(screen.ok, Qt::LeftButton);
    EXPECT_EQ(flags->REGFLAGS, "001111111");
    flags->REGCONNECT(false);
    app_->flags = nullptr;
  }
  EXPECT_EQ(stored(), "001111111");
  AUTOOPEN next(*app_, kScreens, "011111111");
  EXPECT_FALSE(next.OPEN("QV"));
  EXPECT_TRUE(next.OPEN("ND") == false && next.OPEN("!"));
}

TEST_F(AutoOpenFlags, ABoxOfAnUnlistedScreenChangesNothing) {
  AUTOOPEN flags(*app_, kScreens, "011111111");
  QWidget owner;
  AUTOOPENCHECKBOX box(&owner);
  box.SETUP("x", "NOSUCH", true);
  flags.MARK(box);
  EXPECT_EQ(flags.REGFLAGS, "011111111");
  EXPECT_EQ(flags.RUNFLAGS, "011111111");
}

}  // namespace
