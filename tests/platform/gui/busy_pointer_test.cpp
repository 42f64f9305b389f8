#include <QGuiApplication>

#include <gtest/gtest.h>

#include "platform/gui/busy_pointer.h"
#include "tests/platform/gui/cursor_files.h"
#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(BusyPointer, NestsAndIgnoresAnUnmatchedOff) {
  qtApp();
  gui::BusyPointer::off();
  EXPECT_FALSE(gui::BusyPointer::isOn());
  {
    gui::BusyPointer::Scope outer;
    gui::BusyPointer::Scope inner;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  }
  EXPECT_FALSE(gui::BusyPointer::isOn());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CursorFile, ReadsCursorsAndTheFirstFrameOfAnimatedOnes) {
  qtApp();
  TempFolder dir;
  writeBytes(dir / "arrow.cur", testcursors::cursorFile(7, 9));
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
