// The welcome screen of a first start on the started notes application: what it says, what its
// OK records for the next start (and the close box does not), the tour it starts, and the
// version notice.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "app/autoopen.h"
#include "app/windowmaster.h"
#include "notes/shell/qivapp.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"
#include "tools/dlgwelcome.h"
#include "tools/winlessons.h"
#include "core/window_keys.h"

namespace {

// Drives the notes application through a start and checks what the welcome dialog shows, stores
// and leads to. The dialog is modal, so each test arms a handler before calling start, and that
// handler plays the user while start waits. The answer is read back from the first character of
// the AutoHelp value, then proved by exiting, restarting and seeing whether the dialog opens
// again. The fixture serves the mouse tests; the keyboard test builds a separate application for
// each key, and the version notice needs no running application.
class Welcome : public testing::Test {
 protected:
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  // Starts as on a fresh machine; the user plays their part in the welcome screen.
  void startWith(const std::function<void(DLGWELCOME&)>& user) {
    shown_ = false;
    testing_gui::onNextModal(
        [this, user](QWidget* dialog) {
          // Records that the dialog really opened. Without it, a start that skipped the welcome
          // would also skip the checks inside the user's part and still pass.
          shown_ = true;
          user(*static_cast<DLGWELCOME*>(dialog));
          if (dialog->isVisible()) dialog->close();
        },
        10000, "DLGWELCOME");
    // A fatal assertion in a helper returns from the helper alone, so the calling test carries on
    // after a failed start.
    ASSERT_TRUE(run_.start(true));
  }
  std::vector<WINLESSONS*> lessons() {
    std::vector<WINLESSONS*> open;
    // Lessons already closing are left out, so the count covers open ones. The pointers are
    // borrowed from the shell's children.
    for (gui::ChildWindow* child : shell().children())
      if (auto* lesson = dynamic_cast<WINLESSONS*>(child); lesson && !lesson->isClosing()) open.push_back(lesson);
    return open;
  }
  static void ok(DLGWELCOME& d) { QTest::mouseClick(d._DLGWELCOME::_PB_OK, Qt::LeftButton); }

  StartedApplication run_;
  bool shown_ = false;
};

TEST_F(Welcome, GreetsTheFirstStartAndOkKeepsItFromOpeningAgain) {
  startWith([](DLGWELCOME& d) {
    EXPECT_EQ(d.caption(), "QIV Scrivlane - a superior Notes Manager, Outliner, and Report Generator");
    EXPECT_EQ(d._TEXT_WELCOME->text().toStdString(), "Welcome!");
    EXPECT_EQ(d._TEXTSHOW_FIRST->text().toStdString(),
              "you will be guided through a series of 6 short but very important Tutorial Lessons.  (10-15 mins.)");
    const std::string next = d._TEXTSHOW_NEXT->text().toStdString();
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this phrase.
    EXPECT_EQ(next.rfind("after this Introduction, visit \"Help Overview and Quick Start\"", 0), 0u);
    EXPECT_NE(next.find("As an introduction to the power of QIV Scrivlane, you will customize it"), std::string::npos);
    EXPECT_TRUE(d._CK_AUTOOPEN->isChecked());
    EXPECT_EQ(d._CK_AUTOOPEN->text().toStdString(), "Don't open this Welcome screen when QIV Scrivlane starts.");
    ok(d);
  });
  EXPECT_TRUE(shown_);
  // Only the first character counts here. On an empty value substr gives an empty string, so the
  // check fails instead of throwing.
  EXPECT_EQ(run_.userValue("AutoHelp").substr(0, 1), "1");
  // The tour starts after it.
  ASSERT_EQ(lessons().size(), 1u);
  EXPECT_EQ(lessons()[0]->caption(), "QIV Scrivlane Lesson No. 1 -- TOPICS");
  EXPECT_EQ(run_.app->WINDOWMASTER->COUNT(), 0);

  shell().APPEXITQUICK();
  run_.restart();
  {
    // With no answers given, the driver serves to show that no modal box appeared during the
    // second start.
    ModalDriver user;
    ASSERT_TRUE(run_.start(true));
    EXPECT_TRUE(user.seen.empty());
  }
  EXPECT_GT(run_.app->WINDOWMASTER->SIBFIND(windowkeys::N_QUERY), 0);  // the desktop instead
}

// A keyboard user confirms the welcome with Enter, Space or the mnemonic: the next start opens
// the desktop, as after a click.
TEST(WelcomeByKeys, OkPressedFromTheKeyboardKeepsItFromOpeningAgain) {
  // Falls back to the dialog itself when no child has the focus, so the key always has a target.
  const auto focused = [](DLGWELCOME& d) -> QWidget* { return d.focusWidget() ? d.focusWidget() : &d; };
  const std::pair<const char*, std::function<void(DLGWELCOME&)>> ways[] = {
      {"Enter", [&](DLGWELCOME& d) { QTest::keyClick(focused(d), Qt::Key_Return); }},
      {"Enter on the box",
       [](DLGWELCOME& d) {
         d._CK_AUTOOPEN->setFocus();
         QTest::keyClick(d._CK_AUTOOPEN, Qt::Key_Return);
       }},
      {"Space", [&](DLGWELCOME& d) { QTest::keyClick(focused(d), Qt::Key_Space); }},
      {"Alt+O", [](DLGWELCOME& d) { QTest::keyClick(d.windowHandle(), Qt::Key_O, Qt::AltModifier); }},
  };
  for (const auto& [way, press] : ways) {
    SCOPED_TRACE(way);
    StartedApplication run;
    bool closedByKey = false;
    testing_gui::onNextModal(
        [&closedByKey, press = press](QWidget* dialog) {
          // Qt matches focus and shortcuts against the active window, so the dialog is activated
          // before the key is sent.
          QApplication::setActiveWindow(dialog);
          press(*static_cast<DLGWELCOME*>(dialog));
          // A mnemonic presses the button as a short animation: it is clicked a moment later.
          closedByKey = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 2000);
          // Lets start return even if the key did nothing. The result was stored beforehand, so
          // this close cannot hide a failure.
          if (dialog->isVisible()) dialog->close();
        },
        10000, "DLGWELCOME");
    ASSERT_TRUE(run.start(true));
    EXPECT_TRUE(closedByKey);
    EXPECT_EQ(run.userValue("AutoHelp").substr(0, 1), "1");
    run.shell().APPEXITQUICK();
    run.restart();
    ModalDriver user;
    ASSERT_TRUE(run.start(true));
    EXPECT_TRUE(user.seen.empty());
    EXPECT_GT(run.app->WINDOWMASTER->SIBFIND(windowkeys::N_QUERY), 0);
    run.shell().APPEXITQUICK();
  }
}

TEST_F(Welcome, UntickedOrClosedItShowsAgainAtTheNextStart) {
  const std::function<void(DLGWELCOME&)> ways[] = {
      [](DLGWELCOME& d) {
        // Aims at the left edge, where the tick box is drawn: with a height of 20 the click lands
        // at (6, 10). The middle of a wide widget could fall beyond its label.
        QTest::mouseClick(d._CK_AUTOOPEN, Qt::LeftButton, {}, QPoint(6, d._CK_AUTOOPEN->height() / 2));
        ok(d);
      },
      [](DLGWELCOME& d) { d.close(); },
  };
  // Both rounds share one application and its stored values, so the second round also proves that
  // unticking brought the welcome back.
  for (const auto& way : ways) {
    startWith(way);
    EXPECT_TRUE(shown_);
    EXPECT_EQ(run_.userValue("AutoHelp").substr(0, 1), "0");
    shell().APPEXITQUICK();
    run_.restart();
  }
  // A third start proves the same for the round that ended with the close box.
  startWith([](DLGWELCOME& d) { ok(d); });
  EXPECT_TRUE(shown_);
}

TEST(WelcomeVersionNotice, OnlyThePostedVersionIsToldWhereTheUpgradeIs) {
  const std::string notice = DLGWELCOME::VERSIONNOTICE("4.12", "QIV Scrivlane", "https://example.org/download");
  EXPECT_NE(notice.find("https://example.org/download"), std::string::npos);
  EXPECT_NE(notice.find("WEB"), std::string::npos);
  // Near misses of 4.12: another number, a shorter prefix, a longer number that begins with it,
  // and an empty version. A prefix comparison would wrongly accept some of them.
  for (const char* version : {"4.44", "4.1", "4.120", ""})
    EXPECT_EQ(DLGWELCOME::VERSIONNOTICE(version, "QIV", "x"), "");
}

}  // namespace
