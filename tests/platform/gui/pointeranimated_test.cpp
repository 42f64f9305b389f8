/*
 * Checks a pointer that shows the cursor of an .ani file on a window and later puts the old one
 * back. The object keeps an on/off state that VALID tests and flips; switchOn and switchOff must
 * alternate, and a repeated call is refused. The state moves even if the file cannot be loaded.
 */
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/platform/gui/cursor_files.h"
#include "tests/support/modal_driver.h"
#include "tests/support/temp_folder.h"
#include "platform/gui/pointeranimated.h"

namespace {

TEST(POINTERANIMATED, StatesFlipOnlyFromTheExpectedOneAndOnlyWithAFile) {
  TempFolder dir;
  writeBytes(dir / "busy.ani", testcursors::aniFile(testcursors::cursorFile(1, 1)));
  POINTERANIMATED pointer(dir / "busy.ani");
  EXPECT_TRUE(pointer.FILEAVAILABLE);
  // The argument is the state expected now: on a match VALID flips it and answers true, otherwise
  // it leaves it alone. So false passes once, then only true does.
  EXPECT_TRUE(pointer.VALID(false));
  EXPECT_FALSE(pointer.VALID(false));
  EXPECT_TRUE(pointer.VALID(true));
  EXPECT_FALSE(pointer.VALID(true));

  for (const std::string& path : {std::string(), dir / "missing.ani"}) {
    POINTERANIMATED none(path);
    EXPECT_FALSE(none.FILEAVAILABLE);
    EXPECT_TRUE(none.ANIFILE.empty());
    EXPECT_FALSE(none.VALID(false));
  }
}

TEST(POINTERANIMATED, SwitchingOnShowsTheFilesCursorAndOffPutsTheOldOneBack) {
  qtApp();
  TempFolder dir;
  writeBytes(dir / "busy.ani", testcursors::aniFile(testcursors::cursorFile(5, 6)));
  // The file exists but holds no usable cursor, so it gets past the check for a file and fails on
  // loading.
  writeBytes(dir / "broken.ani", "RIFF....ACONnothing");
  QWidget window;
  window.setCursor(Qt::IBeamCursor);

  POINTERANIMATED pointer(dir / "busy.ani");
  EXPECT_TRUE(pointer.switchOn(&window));
  EXPECT_FALSE(pointer.switchOn(&window));  // calls do not nest
  EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(window.cursor().hotSpot(), QPoint(5, 6));
  EXPECT_TRUE(pointer.switchOff(&window));
  EXPECT_EQ(window.cursor().shape(), Qt::IBeamCursor);
  EXPECT_FALSE(pointer.PTRCURSORANIMATED.has_value());
  EXPECT_FALSE(pointer.switchOff(&window));

  // A file that does not load: the state goes on, the cursor stays, off has nothing to drop.
  POINTERANIMATED broken(dir / "broken.ani");
  EXPECT_TRUE(broken.switchOn(&window));
  EXPECT_TRUE(broken.POINTERON);
  EXPECT_EQ(window.cursor().shape(), Qt::IBeamCursor);
  // Answers false because no cursor was ever made.
  EXPECT_FALSE(broken.DESTROY(&window));
  EXPECT_EQ(window.cursor().shape(), Qt::IBeamCursor);
}

}  // namespace
