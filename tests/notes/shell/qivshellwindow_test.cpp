// The shell's desktop menu on the started application, as the user opens it: a right click on
// the empty work area, with note windows open and without, and the Menu key and Shift+F10 on the
// focused work area or after a click on it with a window in front; each item runs its command.
#include <gtest/gtest.h>

#include <utility>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include "app/windowmaster.h"
#include "core/window_keys.h"
#include "notes/shell/qivmainmenu.h"
#include "platform/gui/menu.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"

namespace {

using DesktopItems = menus::QIVContextMenu;

class DesktopMenu : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run_.start()); }

  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  QWidget* canvas() { return shell().clientArea()->viewport(); }
  QMenu* popup() { return shell().contextMenu()->popupMenu(); }
  // A free place of the work area, right of the note windows, where the menu fits below it.
  QPoint freePlace() { return QPoint(canvas()->width() - 200, 30); }
  void openNotes() {
    const WindowRegistrar notes(notesWindowInfo(windownames::WINNOTES));
    shell().NOTESDETAIL("N000001");
    shell().NOTESDETAIL("N000002");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return app().WINDOWMASTER->SIBFIND("N000002") > 0 && shell().activeChild() != nullptr; }));
  }
  bool noteOpen() { return app().WINDOWMASTER->SIBFIND("N000001") > 0; }
  // Opens the menu by a right click on the free place, then clicks the item.
  void rightClickAndChoose(int item) {
    const QPoint at = freePlace();
    ASSERT_EQ(canvas()->childAt(at), nullptr);
    QTest::mouseClick(shell().windowHandle(), Qt::RightButton, {}, canvas()->mapTo(&shell(), at));
    ASSERT_TRUE(QTest::qWaitFor([this] { return popup()->isVisible(); }));
    EXPECT_EQ(popup()->pos(), canvas()->mapToGlobal(at));
    QTest::mouseClick(popup(), Qt::LeftButton, {},
                      popup()->actionGeometry(shell().contextMenu()->action(item)).center());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !popup()->isVisible(); }));
  }

  StartedApplication run_;
};

TEST_F(DesktopMenu, EachItemRunsItsCommandFromARightClickOnTheWorkArea) {
  openNotes();
  ASSERT_TRUE(noteOpen());

  rightClickAndChoose(DesktopItems::QIV_SHELL_DESKTOP_NOTES);  // the heading does nothing
  EXPECT_TRUE(noteOpen());
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 2);

  rightClickAndChoose(DesktopItems::DESKTOPACTIVATE);
  EXPECT_EQ(run_.status(), "NO Active Desktop Project has been set (<NONE>)");

  rightClickAndChoose(DesktopItems::DESKTOPCLEAR);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !noteOpen(); }));

  // Without any window open.
  rightClickAndChoose(DesktopItems::APPPROJECTS);
  EXPECT_GT(app().WINDOWMASTER->SIBFIND(windowkeys::PROJECTS), 0) << run_.status();
  for (auto* window : shell().children()) window->closeWindow();
  ASSERT_TRUE(QTest::qWaitFor([this] { return shell().children().empty(); }));

  bool asked = false;
  testing_gui::onNextModal(
      [&asked](QWidget* dialog) {
        asked = true;
        QTest::keyClick(dialog, Qt::Key_Escape);  // the program goes on
      },
      10000, "DLGEXITBACKUP");
  rightClickAndChoose(DesktopItems::APPEXIT);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(app().APPEXITING);
}

TEST_F(DesktopMenu, TheMenuKeyAndShiftF10OnTheFocusedWorkAreaOpenItAtThePointer) {
  // With no window in front a click on the empty work area gives it the focus (with one, the
  // keys stay in that window).
  QTest::mouseClick(shell().windowHandle(), Qt::LeftButton, {}, canvas()->mapTo(&shell(), freePlace()));
  ASSERT_EQ(shell().focusWidget(), shell().clientArea());
  const QPoint pointer = canvas()->mapToGlobal(QPoint(canvas()->width() / 2, canvas()->height() / 2));
  QCursor::setPos(pointer);

  QTest::keyClick(shell().windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([this] { return popup()->isVisible(); }));
  EXPECT_EQ(popup()->pos(), pointer);
  QTest::keyClick(popup(), Qt::Key_A);  // &Activate Desktop Project
  EXPECT_EQ(run_.status(), "NO Active Desktop Project has been set (<NONE>)");

  QTest::keyClick(shell().windowHandle(), Qt::Key_Menu);
  ASSERT_TRUE(QTest::qWaitFor([this] { return popup()->isVisible(); }));
  EXPECT_EQ(popup()->pos(), pointer);
  QTest::keyClick(popup(), Qt::Key_P);  // Open &Projects Manager
  EXPECT_TRUE(QTest::qWaitFor([this] { return app().WINDOWMASTER->SIBFIND(windowkeys::PROJECTS) > 0; }))
      << run_.status();
  for (auto* window : shell().children()) window->closeWindow();
}

// With a window in front a click on the empty work area leaves the keys in that window, but the
// keys of a context menu open the desktop's: the work area was what the user turned to last. A
// click back in the window, or a key typed there, gives them back to the window's own menu.
TEST_F(DesktopMenu, AfterAClickOnTheWorkAreaTheMenuKeysOpenItOverAWindowInFront) {
  openNotes();
  auto* front = shell().activeChild();
  ASSERT_NE(front, nullptr);
  // A control of the window in front with a context menu of its own, which has the keys.
  auto* keys = new QLineEdit(front);
  keys->setGeometry(10, 10, 150, 24);
  keys->show();
  QApplication::setActiveWindow(&shell());
  keys->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == keys; }));
  // The keys of a context menu are the window's first: the desktop's menu stays shut.
  QTest::keyClick(shell().windowHandle(), Qt::Key_Menu);
  EXPECT_FALSE(popup()->isVisible());

  const QPoint at = freePlace();
  ASSERT_EQ(canvas()->childAt(at), nullptr);
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
    SCOPED_TRACE(QKeySequence(QKeyCombination(modifiers, key)).toString().toStdString());
    QTest::mouseClick(shell().windowHandle(), Qt::LeftButton, {}, canvas()->mapTo(&shell(), at));
    EXPECT_EQ(shell().activeChild(), front);
    EXPECT_EQ(QApplication::focusWidget(), keys) << "the window keeps its keys";
    QTest::keyClick(shell().windowHandle(), key, modifiers);
    ASSERT_TRUE(QTest::qWaitFor([this] { return popup()->isVisible(); }));
    EXPECT_TRUE(shell().contextMenu()->action(DesktopItems::DESKTOPCLEAR)->isVisible());
    QTest::keyClick(popup(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !popup()->isVisible(); }));
  }
  // A key for the window: the keys of a context menu are the window's again.
  QTest::keyClick(shell().windowHandle(), Qt::Key_End);
  QTest::keyClick(shell().windowHandle(), Qt::Key_Menu);
  EXPECT_FALSE(popup()->isVisible());

  // Clear Desktop Notes, by its letter in the menu the Menu key opened.
  QTest::mouseClick(shell().windowHandle(), Qt::LeftButton, {}, canvas()->mapTo(&shell(), at));
  QTest::keyClick(shell().windowHandle(), Qt::Key_Menu);
  ASSERT_TRUE(QTest::qWaitFor([this] { return popup()->isVisible(); }));
  QTest::keyClick(popup(), Qt::Key_C);  // &Clear Desktop Notes
  EXPECT_TRUE(QTest::qWaitFor([this] { return !noteOpen(); }));
}

}  // namespace
