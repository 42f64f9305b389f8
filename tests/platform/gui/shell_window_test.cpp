#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "platform/gui/child_window.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/menu.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/runtime_error.h"
#include "tests/support/modal_driver.h"

namespace {

gui::MenuSpec shellMenu(const char* text) {
  gui::MenuSpec s;
  std::string error;
  EXPECT_TRUE(gui::MenuSpec::parse(text, s, &error)) << error;
  return s;
}

std::vector<std::string> shellRan;

class TestShell : public gui::ShellWindow {
 public:
  void SHELLSAVE() { shellRan.push_back("shell SAVE"); }
  void SHELLONLY() { shellRan.push_back("shell ONLY"); }
  QIV_EVENTS(TestShell, gui::ShellWindow, (SAVE, SHELLSAVE), (ONLY, SHELLONLY))
};

class TestChild : public gui::ChildWindow {
 public:
  using gui::ChildWindow::ChildWindow;
  bool editing = false;
  void CHILDSAVE() { shellRan.push_back("child SAVE"); }
  QIV_EVENTS(TestChild, gui::ChildWindow, (SAVE, CHILDSAVE))
  bool queryClose() override { return !editing; }
};

const char* const kShellMenu = R"(menu | MAIN
popup | 100 | &File
  item | 101 | SAVE | &Save | Ctrl+S | Save the record
  item | 102 | ONLY | &Only | Ctrl+O
  item | 103 | MISSING | &Missing | Ctrl+M
end
button | 1 | 101 | Save
)";
const char* const kChildMenu = R"(menu | CHILD
popup | 200 | &Record
  item | 201 | SAVE | &Save | Ctrl+S
end
)";

struct ShellFixture : ::testing::Test {
  void SetUp() override {
    qtApp();
    shellRan.clear();
    shell.setQuitOnClose(false);
    shell.resize(800, 600);
    shell.setMainMenu(&mainMenu);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
  }
  bool appReady = (qtApp(), true);  // before any widget below
  TestShell shell;
  gui::Menu mainMenu{shellMenu(kShellMenu)};
  gui::Menu childMenu{shellMenu(kChildMenu)};
};

TEST_F(ShellFixture, TheActiveChildsMenuAndKeysComeFirstThenTheShells) {
  EXPECT_EQ(shell.menuBar()->actions().size(), 1);
  EXPECT_EQ(shell.menuBar()->actions()[0]->text(), QStringLiteral("&File"));
  ASSERT_NE(shell.shownToolBar(), nullptr);
  mainMenu.action(101)->hover();  // the highlighted item's description
  EXPECT_EQ(shell.statusBarPanes()->message(), "Save the record");
  EXPECT_EQ(shell.statusBarPanes()->messageKind(), gui::StatusBar::Menu);

  auto* child = new TestChild(&shell);
  child->setMenu(&childMenu);
  auto* edit = new QLineEdit(child);
  child->showMode(0);
  QTest::qWait(20);
  EXPECT_EQ(shell.activeChild(), child);
  EXPECT_EQ(shell.shownMenu(), &childMenu);
  EXPECT_EQ(shell.menuBar()->actions()[0]->text(), QStringLiteral("&Record"));
  EXPECT_EQ(shell.shownToolBar(), mainMenu.toolBar());  // a menu without buttons keeps the shell's

  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);  // in both tables: the child's runs
  QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);  // only in the shell's
  EXPECT_EQ(shellRan, (std::vector<std::string>{"child SAVE", "shell ONLY"}));
  EXPECT_TRUE(edit->text().isEmpty());  // the keys did not reach the edit

  QTest::keyClick(edit, Qt::Key_M, Qt::ControlModifier);  // nobody answers MISSING
  EXPECT_EQ(shell.statusBarPanes()->message(), "The command MISSING is not available yet.");
  EXPECT_EQ(shell.statusBarPanes()->messageKind(), gui::StatusBar::Error);

  // Choosing from the child's menu runs the child's chain; from the shell's, the shell's.
  shellRan.clear();
  childMenu.choose(201);
  mainMenu.choose(101);
  EXPECT_EQ(shellRan, (std::vector<std::string>{"child SAVE", "shell SAVE"}));

  ASSERT_TRUE(child->closeWindow());
  QTest::qWait(20);
  EXPECT_EQ(shell.shownMenu(), &mainMenu);
  EXPECT_TRUE(shell.children().empty());
}

TEST_F(ShellFixture, AWindowStandsInOneFrameAndTheLastClosedGivesTheShellItsMenuBack) {
  QMdiArea* area = shell.clientArea();
  for (int round = 0; round < 5; ++round) {
    auto* child = new TestChild(&shell);
    child->setMenu(&childMenu);
    EXPECT_EQ(shell.addChild(child), child->subWindow());  // added again: the same frame
    child->showMode(0);
    QTest::qWait(10);
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(shell.shownMenu(), &childMenu);
    ASSERT_TRUE(child->closeWindow());
    QTest::qWait(10);
    EXPECT_TRUE(area->subWindowList().isEmpty()) << round;
    EXPECT_EQ(shell.shownMenu(), &mainMenu) << round;
    ASSERT_FALSE(shell.menuBar()->actions().isEmpty());
    EXPECT_EQ(shell.menuBar()->actions()[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(shell.shownToolBar(), mainMenu.toolBar());
  }
}

// The shell's buttons carry their text under the picture, the window's do not: the swap of the
// two bars as a click moves between them leaves every window where it was.
TEST_F(ShellFixture, AClickThatActivatesAWindowLeavesItWhereItWas) {
  gui::Menu ownMenu{shellMenu(R"(menu | MAIN2
ribbon  | RIBBON16X16
toolbar | 2
popup | 100 | &File
  item | 101 | SAVE | &Save | Ctrl+S
end
button | 1 | 101 | Save the record | Save
)")};
  gui::Menu barMenu{shellMenu(R"(menu | CHILD2
ribbon  | RIBBON16X16
popup | 200 | &Record
  item | 201 | SAVE | &Save | Ctrl+S
end
button | 3 | 201 | Save
)")};
  shell.setMainMenu(&ownMenu);
  auto* child = new TestChild(&shell);
  child->setMenu(&barMenu);
  child->showMode(0);
  child->setFrameSize(QSize(300, 200));
  QTest::qWait(20);
  ASSERT_EQ(shell.shownToolBar(), barMenu.toolBar());
  const QRect onScreen(child->mapToGlobal(QPoint(0, 0)), child->size());
  for (int round = 0; round < 2; ++round) {
    shell.clientArea()->setActiveSubWindow(nullptr);  // the bare shell
    QTest::qWait(20);
    ASSERT_EQ(shell.shownToolBar(), ownMenu.toolBar());
    EXPECT_EQ(QRect(child->mapToGlobal(QPoint(0, 0)), child->size()), onScreen) << round;
    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::qWait(20);
    ASSERT_EQ(shell.activeChild(), child);
    ASSERT_EQ(shell.shownToolBar(), barMenu.toolBar());
    EXPECT_EQ(QRect(child->mapToGlobal(QPoint(0, 0)), child->size()), onScreen) << round;
  }
  shell.setMainMenu(&mainMenu);
}

// A window of fixed size cannot be maximised: taken to the front while another window fills
// the canvas, it keeps its own size and its title instead of being stretched into the corner.
TEST_F(ShellFixture, AWindowActivatedOverAMaximisedOneKeepsItsSize) {
  auto* big = new TestChild(&shell);
  big->setMenu(&childMenu);
  big->showMode(1);
  auto* fixed = new TestChild(&shell);
  fixed->setMenu(&childMenu);
  fixed->setFrameFixed(true);
  fixed->setFrameSize(QSize(300, 200));
  fixed->showMode(0);
  QTest::qWait(20);
  for (int round = 0; round < 2; ++round) {
    shell.clientArea()->setActiveSubWindow(big->subWindow());
    big->subWindow()->showMaximized();
    QTest::qWait(20);
    QTest::mouseClick(fixed, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::qWait(20);
    ASSERT_EQ(shell.activeChild(), fixed) << round;
    EXPECT_FALSE(fixed->isMaximisedWindow()) << round;
    EXPECT_EQ(fixed->frameSize(), QSize(300, 200)) << round;
  }
  big->closeWindow();
  fixed->closeWindow();
}

TEST_F(ShellFixture, AWindowThatRefusesToCloseStaysOpen) {
  auto* child = new TestChild(&shell);
  QPointer<TestChild> alive(child);
  child->showMode(0);
  child->editing = true;
  bool closedSignal = false;
  QObject::connect(child, &gui::ChildWindow::closed, [&] { closedSignal = true; });
  EXPECT_FALSE(child->closeWindow());
  QTest::qWait(20);
  EXPECT_TRUE(alive);
  EXPECT_FALSE(closedSignal);
  EXPECT_EQ(shell.children().size(), 1u);
  child->editing = false;
  EXPECT_TRUE(child->closeWindow());
  EXPECT_TRUE(closedSignal);
  QTest::qWait(20);
  EXPECT_FALSE(alive);
}

TEST_F(ShellFixture, OriginsAreMeasuredFromTheCanvasBottomLeft) {
  auto* child = new TestChild(&shell);
  child->showMode(0);
  child->setFrameSize(QSize(200, 100));
  child->setOrigin(QPoint(30, 40));
  const int canvas = shell.canvasSize().height();
  EXPECT_EQ(child->subWindow()->pos(), QPoint(30, canvas - 40 - 100));
  EXPECT_EQ(child->origin(), QPoint(30, 40));
  child->showMode(2);
  EXPECT_TRUE(child->isMinimisedWindow());
  child->bringToFront();
  EXPECT_FALSE(child->isMinimisedWindow());
}

TEST_F(ShellFixture, AFaultInAnyEventIsHandedToTheHandler) {
  std::vector<std::string> faults;
  auto previous = gui::setFaultHandler([&](const gui::Fault& f) { faults.push_back(gui::describeFault(f.error)); });
  QTimer::singleShot(0, &shell, [] { throw runtime::RuntimeError(runtime::GenCode::Corruption, "bad file"); });
  QTest::qWait(30);
  gui::setFaultHandler(previous);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("bad file"), std::string::npos);
}

TEST_F(ShellFixture, StatusBarPanesAndKinds) {
  gui::StatusBar* bar = shell.statusBarPanes();
  shell.statusMessage("Saved \xE9", gui::StatusBar::Control);
  EXPECT_EQ(bar->paneText(gui::StatusBar::Pane::Message), QStringLiteral("Saved \u00E9"));
  EXPECT_EQ(bar->message(), "Saved \xE9");
  EXPECT_EQ(bar->messageKind(), 1);
  bar->displayMemory(true);
  bar->setMemoryText("12 MB");
  EXPECT_EQ(bar->paneText(gui::StatusBar::Pane::Memory), QStringLiteral("12 MB"));
  bar->displayTime(true);
  EXPECT_FALSE(bar->paneText(gui::StatusBar::Pane::Time).isEmpty());
  bar->displayTime(false);
  EXPECT_TRUE(bar->paneText(gui::StatusBar::Pane::Time).isEmpty());
  EXPECT_TRUE(bar->paneRect(gui::StatusBar::Pane::Time).isEmpty());
}

// A message longer than the window (a damaged memo's whole reason) is cut at the window's edge
// and shown whole in its tip: it never widens the shell past the screen, which took the shell
// out of its maximised state and left that width stored for the next start.
TEST_F(ShellFixture, ALongMessageNeverWidensTheShell) {
  const QSize before = shell.size();
  const std::string text = "TEXT LOST: " + std::string(2000, 'x');
  shell.statusMessage(text, gui::StatusBar::Error);
  QTest::qWait(20);
  EXPECT_EQ(shell.size(), before);
  EXPECT_LT(shell.minimumSizeHint().width(), before.width());
  const auto* label = shell.statusBarPanes()->findChild<QLabel*>(QStringLiteral("StatusMessage"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->toolTip(), QString::fromStdString(text));
}

TEST_F(ShellFixture, MessagesGiveWayToTheStandingMessageAfterTheTimeOutOrNever) {
  gui::StatusBar* bar = shell.statusBarPanes();
  bar->setStandingMessage("Standing");
  EXPECT_EQ(bar->message(), "Standing");
  EXPECT_EQ(bar->messageKind(), gui::StatusBar::Permanent);

  // A message shown before the time-out is known stands that long from then on.
  bar->setColouredMessage("Saved", 3, Qt::white, Qt::black);
  bar->setMessageTimeOut(1);
  EXPECT_EQ(bar->message(), "Saved");
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->message() == "Standing"; }, 4000));
  EXPECT_EQ(bar->messageKind(), gui::StatusBar::Permanent);
  EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("StatusMessage"))->palette().color(QPalette::Window),
            QPalette().color(QPalette::Window));

  // 0: a message stands for good.
  bar->setMessageTimeOut(0);
  bar->setMessage("Kept", gui::StatusBar::Control);
  QTest::qWait(1300);
  EXPECT_EQ(bar->message(), "Kept");
}

TEST_F(ShellFixture, ClosingTheShellAsksFirst) {
  struct Refusing : gui::ShellWindow {
    bool allow = false;
    bool queryClose() override { return allow; }
  } refusing;
  refusing.setQuitOnClose(false);
  refusing.show();
  EXPECT_FALSE(refusing.close());
  EXPECT_TRUE(refusing.isVisible());
  refusing.allow = true;
  EXPECT_TRUE(refusing.close());
}

}  // namespace
