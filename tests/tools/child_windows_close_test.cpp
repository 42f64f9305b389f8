// Every child window of the started application closes by the keys of a child window: Ctrl+F4
// and its own close command's key (Alt+X), typed where the keyboard is once the window is
// opened as a user opens it. The lessons are left out: only their buttons end them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "app/paramswindow.h"
#include "app/windowmaster.h"
#include "data/datamaster.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tools/winreporter.h"
#include "core/window_keys.h"

namespace {

class ChildWindowKeys : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(run_.start());
    auto note = [](const char* code, const std::string& memo) {
      return testkit::Row{
          {"NOTECODE", std::string(code)}, {"SOURCE", std::string("src")}, {"NOTEMEMO", memo}, {"NOTETYPE", 0.0}};
    };
    appendShared(run_.app->DATAMASTER->PATHDATA() + "NoteKeep.dbf",
                 {note("000001", "first note"), note("000002", "second")});
  }
  void TearDown() override { closeAll(); }

  QIVSHELLWINDOW& shell() { return run_.shell(); }
  void closeAll() {
    for (auto* window : shell().children()) window->closeWindow();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Where a key typed now goes: the focused widget, else the shell.
  QWidget* keyboard() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : &shell();
  }
  // Types the key where the keyboard is and answers the window active afterwards.
  gui::ChildWindow* type(const QKeySequence& key) {
    QApplication::setActiveWindow(&shell());
    const QKeyCombination combination = key[0];
    QTest::keyClick(keyboard(), combination.key(), combination.keyboardModifiers());
    QApplication::processEvents();
    return shell().activeChild();
  }
  gui::ChildWindow* report() {
    PARAMSWINDOW params(windowkeys::REPORT);
    params.WINID = "RPTTOPICS";
    params.DATAARRAY = {"TOPICS USAGE REPORT", "Music", "3"};
    gui::ChildWindow* made = nullptr;
    run_.app->WINDOWMASTER->CREATOR(
        &shell(), [&made](gui::ShellWindow* owner, const PARAMSWINDOW& p) { return made = new WINREPORTER(owner, p); },
        params);
    QApplication::processEvents();
    return made;
  }

  StartedApplication run_;
};

TEST_F(ChildWindowKeys, EveryChildWindowClosesByCtrlF4AndByItsCloseKey) {
  using Open = std::function<gui::ChildWindow*(ChildWindowKeys&)>;
  const auto keys = [](std::initializer_list<const char*> list) {
    return [typed = std::vector<const char*>(list)](ChildWindowKeys& t) {
      gui::ChildWindow* last = nullptr;
      for (const char* key : typed) last = t.type(QKeySequence(QString::fromLatin1(key)));
      return last;
    };
  };
  struct Case {
    const char* window;
    Open open;
    const char* className;
  } cases[] = {
      {"query view", keys({"Alt+Q"}), "WINNOTESQUERY"},
      {"zoom list", keys({"Alt+Q", "Alt+Z"}), "ABSTRACTZOOMWINDOW"},
      {"note detail", keys({"Alt+Q", "Alt+N"}), "WINNOTES"},
      {"note zoom", keys({"Alt+Q", "Alt+N", "Alt+Z"}), "WINNOTESZOOM"},
      {"topics", keys({"Alt+T"}), "WINTOPICS"},
      {"outliner", keys({"Alt+O"}), "OUTLINEEXPLORER"},
      {"quick lists", keys({"Alt+L"}), "WINQUICKLIST"},
      {"projects", keys({"Alt+J"}), "WINPROJECTS"},
      {"report", [](ChildWindowKeys& t) { return t.report(); }, "WINREPORTER"},
  };
  for (const Case& c : cases) {
    for (const char* close : {"Ctrl+F4", "Alt+X"}) {
      SCOPED_TRACE(std::string(c.window) + " by " + close);
      QPointer<gui::ChildWindow> window = c.open(*this);
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(window->inherits(c.className)) << window->metaObject()->className();
      ASSERT_EQ(shell().activeChild(), window.data());
      QWidget* keys = keyboard();
      const std::string typedInto =
          keys->metaObject()->className() + std::string(" ") + keys->objectName().toStdString();
      type(QKeySequence(QString::fromLatin1(close)));
      EXPECT_TRUE(!window || window->isClosing()) << "typed into " << typedInto;
      closeAll();
    }
  }
}

// Escape closes the zoom list and a note's zoom window, as it closes the toolkit and the boxes.
TEST_F(ChildWindowKeys, EscapeClosesTheZoomListAndANotesZoomWindow) {
  struct Case {
    const char* window;
    std::vector<const char*> opening;
    const char* className;
  } cases[] = {
      {"zoom list", {"Alt+Q", "Alt+Z"}, "ABSTRACTZOOMWINDOW"},
      {"note zoom", {"Alt+Q", "Alt+N", "Alt+Z"}, "WINNOTESZOOM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    QPointer<gui::ChildWindow> window;
    for (const char* key : c.opening) window = type(QKeySequence(QString::fromLatin1(key)));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->inherits(c.className)) << window->metaObject()->className();
    type(QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(!window || window->isClosing()) << "typed into " << keyboard()->metaObject()->className();
    closeAll();
  }
}

}  // namespace
