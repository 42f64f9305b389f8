// Opening child windows by key through the window master: one window per key, placement in the
// shell's canvas, the toolbar button of the key's menu item, and recovery from a window class
// that fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "app/errormaster.h"
#include "app/sizeorigin.h"
#include "app/windowmaster.h"
#include "data/datamaster.h"
#include "tests/app/window_fixture.h"
#include "tests/support/typing.h"
#include "core/window_keys.h"

namespace {

// These tests open child windows through the window master's CREATOR and check what the register,
// the shell and the windows themselves then hold. SetUp joins the application to the shell and
// sends its error log to the test's temporary folder, so this comes before any opening. CREATOR
// gets a record and a factory lambda, and calls the lambda only when it needs a new window. Most
// tests go through open(), whose lambda keeps made_ and last_ up to date, and then look the window
// up by its key. The rest pass CREATOR a factory of their own, to build a form, to throw, or to
// return a window of the wrong class.
class WindowMaster : public testing::Test {
 protected:
  void SetUp() override {
    app_->SHELLWIN = &shell_;
    app_->ERRORMASTER->ERRLOGFOLDER = install_.temp().path();
    app_->ERRORMASTER->ERRLOGFILE = "QIV-1-test.ERR";
  }
  // Runs before the members are destroyed, so the application no longer points at the shell while
  // both are being torn down.
  void TearDown() override { app_->SHELLWIN = nullptr; }

  WINDOWMASTER& master() { return *app_->WINDOWMASTER; }

  // Opens key with the test window class; counts the windows the class made.
  void open(const std::string& key, PARAMSWINDOW params, bool valid = true) {
    // params is a copy, so a test can change its own record and open with it again; the key set
    // here does not reach it.
    params.WINID = key;
    master().CREATOR(
        &shell_,
        [&](gui::ShellWindow* owner, const PARAMSWINDOW& p) {
          // Counts calls of the factory, including those for windows that turn out invalid. A key
          // already open leaves the count as it was.
          ++made_;
          last_ = new TestWindow(owner, p, valid);
          return last_.data();
        },
        params);
  }
  TestWindow* windowOf(const std::string& key) {
    // The cast is unchecked: it holds only for keys opened through open(), whose factory makes
    // nothing but TestWindow objects.
    return static_cast<TestWindow*>(master().siblings().windowAt(master().SIBFIND(key)));
  }
  static PARAMSWINDOW sized(const char* type, uint16_t originType, QSize size) {
    PARAMSWINDOW params(type);
    params.ORIGINTYPE = originType;
    params.SIZE = size;
    return params;
  }

  // Members are built in this order, and Qt needs its application object before the first widget,
  // so this stays ahead of shell_.
  QtReady qt_;
  RecordingShell shell_;
  StartedApp<> run_;  // goes before the shell
  // This reference and the next bind to members of run_, so they have to be declared after it.
  Installation& install_ = run_.install;
  std::unique_ptr<TestApp>& app_ = run_.app;
  int made_ = 0;
  // A QPointer turns null when its window is destroyed, which is how a test sees that a failed
  // window is really gone.
  QPointer<TestWindow> last_;
};

// A window with a caption and two edits; chooseSecond gives the second the focus while the
// window is built, as a window does that opens on another control than its first.
class FormWindow : public TestWindow {
 public:
  FormWindow(gui::ShellWindow* shell, const PARAMSWINDOW& params, bool chooseSecond) : TestWindow(shell, params) {
    (new QLabel(QStringLiteral("Source"), this))->setGeometry(10, 5, 100, 20);
    // The label made before it takes no keyboard focus by default, so this edit is the first
    // control that can receive typing.
    first = new QLineEdit(this);
    first->setGeometry(10, 30, 200, 20);
    second = new QLineEdit(this);
    second->setGeometry(10, 60, 200, 20);
    if (chooseSecond) second->setFocus();
  }
  QLineEdit* first;
  QLineEdit* second;
};

TEST_F(WindowMaster, WhatIsTypedStraightAfterOpeningReachesTheWindowsFirstOrChosenControl) {
  for (bool chooseSecond : {false, true}) {
    PARAMSWINDOW params(windowkeys::NOTE);
    // Each round needs its own key: the first window is still open, and with the same key the
    // factory would not run and window would stay null.
    params.WINID = chooseSecond ? "N000002" : "N000001";
    FormWindow* window = nullptr;
    master().CREATOR(
        &shell_,
        [&](gui::ShellWindow* owner, const PARAMSWINDOW& p) {
          window = new FormWindow(owner, p, chooseSecond);
          return window;
        },
        params);
    ASSERT_NE(window, nullptr);
    // The keys go to the shell and no edit is clicked, so the text lands correctly only if opening
    // has already set the focus.
    testkit::typeAtWindow(&shell_, "abc");
    EXPECT_EQ((chooseSecond ? window->second : window->first)->text(), QStringLiteral("abc")) << chooseSecond;
    EXPECT_EQ((chooseSecond ? window->first : window->second)->text(), QString()) << chooseSecond;
  }
}

TEST_F(WindowMaster, AnOpenKeyComesToTheFrontInsteadOfASecondWindow) {
  PARAMSWINDOW query = sized("N", 2, QSize(600, 400));
  query.MENUID = 780;
  open(windowkeys::N_QUERY, query);
  open(windowkeys::TOPICS, sized("T", 0, QSize(300, 200)));
  ASSERT_EQ(made_, 2);
  TestWindow* queryWindow = windowOf(windowkeys::N_QUERY);
  ASSERT_NE(queryWindow, nullptr);
  EXPECT_EQ(queryWindow->menuId(), 780u);
  EXPECT_NE(shell_.activeChild(), queryWindow);

  // Changed between the two calls to show that the second one hands its record to the window
  // already open.
  query.TAGGED = true;
  open(windowkeys::N_QUERY, query);
  EXPECT_EQ(made_, 2);
  EXPECT_EQ(master().COUNT(), 2);
  EXPECT_EQ(shell_.activeChild(), queryWindow);
  EXPECT_EQ(queryWindow->taggedGiven, true);
  // One press comes from opening the query and one from bringing it forward; the topics window,
  // given no MENUID, adds none.
  EXPECT_EQ(shell_.presses, (std::vector<std::pair<bool, uint32_t>>{{true, 780}, {true, 780}}));
  EXPECT_EQ(shell_.children().size(), 2u);
}

TEST_F(WindowMaster, WindowsArePlacedByTheirRecordOnTheShellsCanvas) {
  const QSize canvas = shell_.canvasSize();
  open(windowkeys::N_QUERY, sized("N", 2, QSize(600, 400)));
  // A separate calculator given the same canvas and record yields the expected place, so the rule
  // for this origin type is not repeated here.
  SIZEORIGIN expected({"N"});
  expected.CANVASAREASET(canvas);
  EXPECT_EQ(windowOf(windowkeys::N_QUERY)->origin(), expected.ORIGINSET(QSize(600, 400), sized("N", 2, {})));
  EXPECT_EQ(windowOf(windowkeys::N_QUERY)->frameSize(), QSize(600, 400));

  open("N000001", sized("N", 1, QSize(300, 200)));
  open("N000002", sized("N", 1, QSize(300, 200)));
  EXPECT_EQ(windowOf("N000001")->origin(), QPoint(0, 0));
  // On a canvas 600 high this would be y = 600 - 200 - 20 = 380. The query window opened earlier
  // does not count in this cascade, as N000001 still got its first place.
  EXPECT_EQ(windowOf("N000002")->origin(), QPoint(20, canvas.height() - 200 - 20));

  PARAMSWINDOW pinned = sized("P", 5, QSize(300, 200));
  pinned.ORIGIN = QPoint(33, 44);
  open(windowkeys::PROJECTS, pinned);
  EXPECT_EQ(windowOf(windowkeys::PROJECTS)->origin(), QPoint(33, 44));
}

TEST_F(WindowMaster, AfterTheShellIsResizedTheCascadeStartsAgainOnTheNewCanvas) {
  open("N000001", sized("N", 1, QSize(300, 200)));
  open("N000002", sized("N", 1, QSize(300, 200)));
  shell_.resize(900, 700);
  // Lets Qt deliver the resize before the master is told of it.
  QApplication::processEvents();
  master().SHELLRESIZED();
  open("N000003", sized("N", 1, QSize(300, 200)));
  // N000003 would be the third of the cascade; the first place shows that the count began again.
  EXPECT_EQ(windowOf("N000003")->origin(), QPoint(0, 0));
  EXPECT_EQ(master().placement().canvas(), shell_.canvasSize());
}

TEST_F(WindowMaster, AWindowThatCannotBuildItselfLeavesNothingBehind) {
  open("N999999", sized("N", 1, QSize(300, 200)), /*valid=*/false);
  // Deletion through deleteLater waits for the event loop, so it is forced here before last_ is
  // checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(made_, 1);
  EXPECT_TRUE(last_.isNull());
  EXPECT_EQ(master().SIBFIND("N999999"), 0);
  EXPECT_TRUE(shell_.children().empty());
  EXPECT_TRUE(shell_.presses.empty());
}

TEST_F(WindowMaster, AnUnshownWindowIsRegisteredButNotPlacedShownOrPressed) {
  PARAMSWINDOW hidden = sized("R", 4, QSize(300, 200));
  hidden.SHOW = false;
  hidden.MENUID = 784;
  open("REPORT1", hidden);
  ASSERT_NE(windowOf("REPORT1"), nullptr);
  EXPECT_FALSE(windowOf("REPORT1")->isVisible());
  EXPECT_EQ(windowOf("REPORT1")->menuId(), 0u);
  EXPECT_TRUE(shell_.presses.empty());
  // The canvas is still unknown because no window has been placed yet.
  EXPECT_FALSE(master().canvasKnown());
}

TEST_F(WindowMaster, AFailingWindowClassWarnsLogsTheTrapAndTheApplicationGoesOn) {
  // A healthy window opened first, so that the count of 1 below shows it outlives the failure of
  // the next one.
  open(windowkeys::N_QUERY, sized("N", 2, QSize(600, 400)));
  // Has to exist before CREATOR is called, because the warning is modal and waits for its button.
  ModalDriver user({"&OK"});
  PARAMSWINDOW params = sized("N", 1, QSize(300, 200));
  params.WINID = "N000001";
  master().CREATOR(
      &shell_,
      [](gui::ShellWindow*, const PARAMSWINDOW&) -> gui::ChildWindow* {
        throw runtime::RuntimeError(runtime::GenCode::Memory, "no room");
      },
      params);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "MEMORY LOW WARNING");
  EXPECT_EQ(user.seen[0].text, "(Window Creation) Dynamic Memory Resources are very low! Please close some Windows!");
  EXPECT_EQ(master().COUNT(), 1);
  const std::string log = readBytes(app_->ERRORMASTER->logPath());
  EXPECT_NE(log.find(" Error Description: [no room<QIV:Internal Memory Trap:Window Creation>]"), std::string::npos)
      << log;
  EXPECT_NE(log.find("KEL:QIV, v4.44\r\n"), std::string::npos);
}

TEST_F(WindowMaster, AWindowClassThatIsNotACreatorWindowIsTrappedToo) {
  ModalDriver user({"&OK"});
  PARAMSWINDOW params = sized("T", 0, QSize(300, 200));
  params.WINID = windowkeys::TOPICS;
  QPointer<gui::ChildWindow> made;
  master().CREATOR(
      &shell_,
      [&](gui::ShellWindow* owner, const PARAMSWINDOW&) {
        // Builds without error but is a plain child window, so the failure comes from the check of
        // its class and not from an exception in the factory.
        made = new gui::ChildWindow(owner);
        return made.data();
      },
      params);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(user.seen.size(), 1u);
  EXPECT_TRUE(made.isNull());
  EXPECT_EQ(master().SIBFIND(windowkeys::TOPICS), 0);
  EXPECT_NE(readBytes(app_->ERRORMASTER->logPath()).find("not a KELCREATOR"), std::string::npos);
}

TEST_F(WindowMaster, ClosingByTypeForgetsTheCanvasAndKeepsWindowsWithOpenEdits) {
  open(windowkeys::N_QUERY, sized("N", 2, QSize(600, 400)));
  open("N000001", sized("N", 1, QSize(300, 200)));
  open("N000002", sized("N", 1, QSize(300, 200)));
  windowOf("N000002")->editing = true;
  ASSERT_TRUE(master().canvasKnown());
  EXPECT_EQ(master().SIBCLOSEALLTYPE(windowkeys::NOTE, {windowkeys::N_QUERY, windowkeys::N_ADDNEW}), 1);
  EXPECT_FALSE(master().canvasKnown());
  // N_QUERY stays because it is in the list of keys to spare, N000002 because it is being edited;
  // only N000001 has closed.
  EXPECT_EQ(master().GETALL(windowkeys::NOTE), (std::vector<std::string>{windowkeys::N_QUERY, "N000002"}));
  // No keys are spared this time, so the query window closes too, and the result is false because
  // N000002 still refuses.
  EXPECT_FALSE(master().SIBCLOSEALL());
  EXPECT_EQ(master().GETALL(windowkeys::NOTE), (std::vector<std::string>{"N000002"}));
  EXPECT_TRUE(master().ISOPENED("N000002"));
}

TEST_F(WindowMaster, ChangeBitsPostedThroughTheApplicationReachTheWindows) {
  open(windowkeys::N_QUERY, sized("N", 2, QSize(600, 400)));
  open("N000001", sized("N", 1, QSize(300, 200)));
  // Written by type, the 4 reaches both windows; the 1 on the next line is written by key and
  // reaches the query alone, which then reads 4 + 1 = 5.
  data::dataApp().SIBMESSAGEWRITE(windowkeys::NOTE, 4);
  app_->dataSide().SIBMESSAGEWRITE(windowkeys::N_QUERY, 1);
  EXPECT_EQ(master().SIBMESSAGEREAD(windowkeys::N_QUERY), 5);
  EXPECT_EQ(master().SIBMESSAGEREAD("N000001"), 4);
  master().SIBREFRESH(windowkeys::N_QUERY, "ignored");
  EXPECT_EQ(windowOf(windowkeys::N_QUERY)->refreshes, 1);
  master().SIBDISABLE("N000001");
  EXPECT_FALSE(windowOf("N000001")->isEnabled());
  master().SIBENABLE("N000001");
  EXPECT_TRUE(windowOf("N000001")->isEnabled());
}

}  // namespace
