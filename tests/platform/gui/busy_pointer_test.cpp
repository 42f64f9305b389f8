/*
 * Checks that nested busy scopes share one application-wide override cursor, that a modal box
 * opened during busy work stands under the arrow until it is answered, and that cursor files load
 * with their size and hot spot. The override cursor outlives a single test, so both pointer tests
 * end by expecting it to be gone.
 */
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>

#include <QTest>

#include "platform/gui/busy_pointer.h"
#include "platform/gui/dialog.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/message_box.h"
#include "tests/platform/gui/cursor_files.h"
#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"

namespace {

// The static reference makes the layout register on the first call only; later calls answer the
// same table.
const gui::LayoutTable& busyLayout() {
  static const gui::LayoutTable& t = gui::LayoutStore::add(R"(
dialog | _dlgBusyAsk | - | Asked | 0 0 200 80 | modal sysmenu |
101 | PushButton | _PB_ONE | &One | 10 40 60 24 | default |
)");
  return t;
}

TEST(BusyPointer, NestsAndIgnoresAnUnmatchedOff) {
  qtApp();
  // An off with no on before it must leave no debt for the scopes below to pay off.
  gui::BusyPointer::off();
  EXPECT_FALSE(gui::BusyPointer::isOn());
  {
    gui::BusyPointer::Scope outer;
    gui::BusyPointer::Scope inner;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  }
  EXPECT_FALSE(gui::BusyPointer::isOn());
  // Qt keeps override cursors on a stack, so a null here shows that nothing set by either scope
  // was left behind.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A box or dialog asked in the middle of busy work waits for the user under the arrow; the busy
// pointer is back once it is answered.
TEST(BusyPointer, ABoxAskedDuringBusyWorkStandsUnderTheArrow) {
  qtApp();
  auto shape = [] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    // A blank cursor stands for no override at all, a shape that neither expectation below
    // accepts.
    return cursor ? cursor->shape() : Qt::BlankCursor;
  };
  struct Case {
    const char* name;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"text box", [] { gui::textBox(nullptr, "CAPTION", "A question"); }},
      {"dialog", [] { gui::Dialog(nullptr, busyLayout()).showModal(); }},
  };
  for (const Case& c : cases) {
    gui::BusyPointer::Scope busy;
    Qt::CursorShape whileAsked = Qt::BlankCursor;
    // Armed before the question is asked, because that call blocks until Escape has closed the
    // box.
    testing_gui::onNextModal([&](QWidget* box) {
      whileAsked = shape();
      QTest::keyClick(box, Qt::Key_Escape);
    });
    c.ask();
    EXPECT_EQ(whileAsked, Qt::ArrowCursor) << c.name;
    // The scope is still open here, so the busy shape must have returned by itself.
    EXPECT_EQ(shape(), Qt::BusyCursor) << c.name;
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CursorFile, ReadsCursorsAndTheFirstFrameOfAnimatedOnes) {
  qtApp();
  TempFolder dir;
  writeBytes(dir / "arrow.cur", testcursors::cursorFile(7, 9));
  // The animated file wraps a whole cursor file as its frame, so the hot spot 3, 4 has to be read
  // from inside it.
  writeBytes(dir / "busy.ani", testcursors::aniFile(testcursors::cursorFile(3, 4)));
  writeBytes(dir / "junk.ani", "RIFF\x10\0\0\0ACONjunkjunk");
  const auto cur = gui::loadCursorFile(dir / "arrow.cur");
  ASSERT_TRUE(cur.has_value());
  EXPECT_EQ(cur->hotSpot(), QPoint(7, 9));
  EXPECT_EQ(cur->pixmap().size(), QSize(32, 32));
  const auto ani = gui::loadCursorFile(dir / "busy.ani");
  ASSERT_TRUE(ani.has_value());
  EXPECT_EQ(ani->hotSpot(), QPoint(3, 4));
  EXPECT_FALSE(gui::loadCursorFile(dir / "junk.ani").has_value());
  EXPECT_FALSE(gui::loadCursorFile(dir / "missing.cur").has_value());
  EXPECT_FALSE(gui::loadCursorFile("").has_value());
}

}  // namespace
