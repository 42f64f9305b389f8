#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "platform/gui/child_window.h"
#include "platform/gui/dialog.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/layout_table.h"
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

// A small modal box, as the framework's message boxes are made: owned by the shell.
const gui::LayoutTable& shellAskLayout() {
  static const gui::LayoutTable& table = gui::LayoutStore::add(R"(
dialog | _dlgShellAsk | - | Ask | 0 0 120 50 | modal sysmenu |
101 | PushButton | _PB_ONE | &One | 10 20 60 24 | default |
)");
  return table;
}

class TestShell : public gui::ShellWindow {
 public:
  void SHELLSAVE() { shellRan.push_back("shell SAVE"); }
  void SHELLONLY() { shellRan.push_back("shell ONLY"); }
  void SHELLASK() {
    gui::Dialog box(this, shellAskLayout());
    box.showModal();
  }
  QIV_EVENTS(TestShell, gui::ShellWindow, (SAVE, SHELLSAVE), (ONLY, SHELLONLY), (ASKSHELL, SHELLASK))
  // Asks before it closes, as the exit does, and stays.
  bool askOnClose = false;
  bool queryClose() override {
    if (!askOnClose) return true;
    SHELLASK();
    return false;
  }
};

class TestChild : public gui::ChildWindow {
 public:
  using gui::ChildWindow::ChildWindow;
  bool editing = false;
  void CHILDSAVE() { shellRan.push_back("child SAVE"); }
  // A question of the window's own: the box is the shell's, as the application's boxes are.
  void CHILDASK() {
    gui::Dialog box(shell(), shellAskLayout());
    box.showModal();
  }
  QIV_EVENTS(TestChild, gui::ChildWindow, (SAVE, CHILDSAVE), (ASKCHILD, CHILDASK))
  bool queryClose() override { return !editing; }
};

const char* const kShellMenu = R"(menu | MAIN
popup | 100 | &File
  item | 101 | SAVE | &Save | Ctrl+S | Save the record
  item | 102 | ONLY | &Only | Ctrl+O
  item | 103 | MISSING | &Missing | Ctrl+M
  item | 104 | ASKSHELL | As&k | Ctrl+K
end
button | 1 | 101 | Save
)";
const char* const kChildMenu = R"(menu | CHILD
popup | 200 | &Record
  item | 201 | SAVE | &Save | Ctrl+S
  item | 202 | ASKCHILD | &Ask | Ctrl+P
end
)";
const char* const kChildBarMenu = R"(menu | CHILDBAR
ribbon  | RIBBON16X16
popup | 200 | &Record
  item | 201 | SAVE | &Save | Ctrl+S
end
button | 3 | 201 | Save
)";
const char* const kDesktopMenu = R"(menu | DESK
popup | 300 | Desk
  item | 301 | ONLY | &Only
end
)";

// Chooses an entry of a window's frame menu (the icon at the frame's top left), as the user
// minimises or restores the window.
void chooseFromFrameMenu(QMdiSubWindow* frame, const QString& entry) {
  frame->showSystemMenu();
  QMenu* menu = frame->systemMenu();
  ASSERT_NE(menu, nullptr);
  QAction* wanted = nullptr;
  for (QAction* action : menu->actions())
    if (action->text().remove(QLatin1Char('&')) == entry) wanted = action;
  ASSERT_NE(wanted, nullptr) << entry.toStdString();
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(wanted).center());
  EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); })) << entry.toStdString();
  QApplication::processEvents();  // what the chosen entry posted: the activation and its bar
}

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
  EXPECT_TRUE(QTest::qWaitFor([&] { return shell.activeChild() == child && shell.shownMenu() == &childMenu; }));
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
  EXPECT_TRUE(QTest::qWaitFor([&] { return shell.shownMenu() == &mainMenu && shell.children().empty(); }));
}

TEST_F(ShellFixture, AWindowStandsInOneFrameAndTheLastClosedGivesTheShellItsMenuBack) {
  QMdiArea* area = shell.clientArea();
  for (int round = 0; round < 5; ++round) {
    auto* child = new TestChild(&shell);
    child->setMenu(&childMenu);
    EXPECT_EQ(shell.addChild(child), child->subWindow());  // added again: the same frame
    child->showMode(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.shownMenu() == &childMenu; })) << round;
    EXPECT_EQ(area->subWindowList().size(), 1);
    ASSERT_TRUE(child->closeWindow());
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->subWindowList().isEmpty() && shell.shownMenu() == &mainMenu; }))
        << round;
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.shownToolBar() == barMenu.toolBar(); }));
  QApplication::processEvents();  // the layout the swap asked for
  const QRect onScreen(child->mapToGlobal(QPoint(0, 0)), child->size());
  for (int round = 0; round < 2; ++round) {
    shell.clientArea()->setActiveSubWindow(nullptr);  // the bare shell
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.shownToolBar() == ownMenu.toolBar(); }));
    QApplication::processEvents();
    EXPECT_EQ(QRect(child->mapToGlobal(QPoint(0, 0)), child->size()), onScreen) << round;
    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shell.activeChild() == child && shell.shownToolBar() == barMenu.toolBar(); }));
    QApplication::processEvents();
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.activeChild() == fixed; }));
  for (int round = 0; round < 2; ++round) {
    shell.clientArea()->setActiveSubWindow(big->subWindow());
    big->subWindow()->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.activeChild() == big && big->isMaximisedWindow(); })) << round;
    QTest::mouseClick(fixed, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.activeChild() == fixed; })) << round;
    QApplication::processEvents();  // what the activation posted
    EXPECT_FALSE(fixed->isMaximisedWindow()) << round;
    EXPECT_EQ(fixed->frameSize(), QSize(300, 200)) << round;
  }
  big->closeWindow();
  fixed->closeWindow();
}

// The work area's own menu opens where the user right-clicks its empty part, with a window open
// or not, and at the pointer at the Menu key or Shift+F10 once a click gave the work area the
// focus; a right click on a window, and the keys in a window's control, leave it shut.
TEST_F(ShellFixture, TheWorkAreasMenuOpensByARightClickAndByItsKeys) {
  gui::Menu desktop{shellMenu(kDesktopMenu)};
  shell.setContextMenu(&desktop);
  QMenu* popup = desktop.popupMenu();
  QWidget* canvas = shell.clientArea()->viewport();
  QWindow* screenWindow = shell.windowHandle();
  auto onCanvas = [&](QPoint at) { return canvas->mapTo(&shell, at); };
  auto* child = new TestChild(&shell);
  child->setMenu(&childMenu);
  auto* edit = new QLineEdit(child);
  for (const bool withWindow : {false, true}) {
    SCOPED_TRACE(withWindow ? "a window open" : "no window");
    if (withWindow) {
      child->showMode(0);
      child->setFrameSize(QSize(300, 200));
      child->subWindow()->move(0, 0);
      ASSERT_TRUE(QTest::qWaitFor([&] { return shell.activeChild() == child; }));
    }
    // Where the menu fits on the screen below and right of the pointer.
    const QPoint places[] = {{canvas->width() - 160, 40}, {canvas->width() / 2 + 20, canvas->height() / 2 + 10}};
    for (const QPoint at : places) {
      ASSERT_EQ(canvas->childAt(at), nullptr);
      QTest::mouseClick(screenWindow, Qt::RightButton, {}, onCanvas(at));
      ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); })) << at.x() << "," << at.y();
      EXPECT_EQ(popup->pos(), canvas->mapToGlobal(at));
      QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(desktop.action(301)).center());
      EXPECT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }));
      EXPECT_EQ(shellRan, std::vector<std::string>{"shell ONLY"});
      shellRan.clear();
    }
    // A click on the empty work area leaves the keys in the window in front; with none it gives
    // the work area the focus, and its keys open the menu at the pointer.
    QTest::mouseClick(screenWindow, Qt::LeftButton, {}, onCanvas(places[0]));
    if (withWindow) {
      EXPECT_EQ(QApplication::focusWidget(), edit);
      continue;
    }
    EXPECT_EQ(shell.focusWidget(), shell.clientArea());
    const QPoint pointer = canvas->mapToGlobal(QPoint(canvas->width() / 2 + 60, canvas->height() / 2));
    QCursor::setPos(pointer);
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F10, Qt::ShiftModifier}, {Qt::Key_Menu, Qt::NoModifier}}) {
      QTest::keyClick(screenWindow, key, modifiers);
      ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); })) << key;
      EXPECT_EQ(popup->pos(), pointer);
      QTest::keyClick(popup, Qt::Key_O);  // the item's mnemonic
      EXPECT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }));
      EXPECT_EQ(shellRan, std::vector<std::string>{"shell ONLY"});
      shellRan.clear();
    }
  }
  // On the window, and with the focus in its control, the work area's menu stays shut: Shift+F10
  // brings the control's own menu.
  QTest::mouseClick(screenWindow, Qt::RightButton, {},
                    child->mapTo(&shell, child->rect().bottomRight() - QPoint(10, 10)));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  edit->setFocus();
  QTest::keyClick(screenWindow, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
  QWidget* own = QApplication::activePopupWidget();
  EXPECT_NE(own, popup);
  EXPECT_FALSE(popup->isVisible());
  QTest::keyClick(own, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
  EXPECT_TRUE(shellRan.empty());
  child->closeWindow();
  shell.setContextMenu(nullptr);
}

// A minimised window leaves the bar to the shell: with every window minimised the shell's own
// menu, toolbar and keys are there; shown again, the window takes its menu back.
TEST_F(ShellFixture, WithItsWindowsMinimisedTheShellShowsItsOwnMenuToolbarAndKeys) {
  gui::Menu barMenu{shellMenu(kChildBarMenu)};
  auto* first = new TestChild(&shell);
  first->setMenu(&barMenu);
  auto* edit = new QLineEdit(first);
  auto* second = new TestChild(&shell);
  second->setMenu(&barMenu);
  first->showMode(0);
  second->showMode(0);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return shell.activeChild() == second && shell.shownMenu() == &barMenu && shell.shownToolBar() == barMenu.toolBar();
  }));
  chooseFromFrameMenu(second->subWindow(), QStringLiteral("Minimize"));
  chooseFromFrameMenu(first->subWindow(), QStringLiteral("Minimize"));
  ASSERT_TRUE(first->isMinimisedWindow() && second->isMinimisedWindow());
  EXPECT_EQ(shell.shownMenu(), &mainMenu);
  ASSERT_FALSE(shell.menuBar()->actions().isEmpty());
  EXPECT_EQ(shell.menuBar()->actions()[0]->text(), QStringLiteral("&File"));
  ASSERT_EQ(shell.shownToolBar(), mainMenu.toolBar());
  // Ctrl+S is in both tables: the shell's runs now, by key and by its toolbar button.
  QTest::keyClick(shell.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  QTest::mouseClick(shell.shownToolBar()->widgetForAction(mainMenu.action(101)), Qt::LeftButton);
  EXPECT_EQ(shellRan, (std::vector<std::string>{"shell SAVE", "shell SAVE"}));
  shellRan.clear();

  chooseFromFrameMenu(first->subWindow(), QStringLiteral("Restore"));
  EXPECT_EQ(shell.activeChild(), first);
  EXPECT_EQ(shell.shownMenu(), &barMenu);
  EXPECT_EQ(shell.shownToolBar(), barMenu.toolBar());
  QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(shellRan, std::vector<std::string>{"child SAVE"});
  first->closeWindow();
  second->closeWindow();
}

// A box a window asks stands over that window, not in the middle of the shell away from it; the
// shell's own command asks over the shell.
TEST_F(ShellFixture, ABoxStandsOverTheWindowThatAsked) {
  auto* child = new TestChild(&shell);
  child->setMenu(&childMenu);
  auto* edit = new QLineEdit(child);
  child->showMode(0);
  child->setFrameSize(QSize(320, 220));
  child->subWindow()->move(0, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.activeChild() == child; }));
  edit->setFocus();
  QPoint boxCentre;
  auto seeBox = [&boxCentre] {
    testing_gui::onNextModal([&boxCentre](QWidget* box) {
      boxCentre = box->frameGeometry().center();
      QTest::keyClick(box, Qt::Key_Escape);
    });
  };
  seeBox();
  QTest::keyClick(edit, Qt::Key_P, Qt::ControlModifier);  // the window's question
  const QWidget* frame = child->subWindow();
  const QPoint window = QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()).center();
  EXPECT_LE((boxCentre - window).manhattanLength(), 2) << boxCentre.x() << "," << boxCentre.y();
  seeBox();
  QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);  // the shell's own command
  EXPECT_LE((boxCentre - shell.frameGeometry().center()).manhattanLength(), 2) << boxCentre.x() << "," << boxCentre.y();
  // Closing the shell (the window manager's Alt+F4 arrives as this close event) is the shell's
  // own command too, whatever window is in front.
  shell.askOnClose = true;
  seeBox();
  EXPECT_FALSE(shell.close());
  shell.askOnClose = false;
  EXPECT_LE((boxCentre - shell.frameGeometry().center()).manhattanLength(), 2) << boxCentre.x() << "," << boxCentre.y();
  child->closeWindow();
}

TEST_F(ShellFixture, AWindowThatRefusesToCloseStaysOpen) {
  auto* child = new TestChild(&shell);
  QPointer<TestChild> alive(child);
  child->showMode(0);
  child->editing = true;
  bool closedSignal = false;
  QObject::connect(child, &gui::ChildWindow::closed, [&] { closedSignal = true; });
  EXPECT_FALSE(child->closeWindow());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // a closed window would be gone now
  EXPECT_TRUE(alive);
  EXPECT_FALSE(closedSignal);
  EXPECT_EQ(shell.children().size(), 1u);
  child->editing = false;
  EXPECT_TRUE(child->closeWindow());
  EXPECT_TRUE(closedSignal);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !alive; }));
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
  EXPECT_TRUE(QTest::qWaitFor([&] { return !faults.empty(); }));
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
  QApplication::processEvents();  // the layout the message asked for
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
  // Past the one-second time-out above, the message has not given way.
  EXPECT_FALSE(QTest::qWaitFor([&] { return bar->message() != "Kept"; }, 1300));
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
