// Where new child windows go: the rules by origin type and the cascade of note windows.
#include <gtest/gtest.h>

#include <ostream>

#include "app/paramswindow.h"
#include "app/sizeorigin.h"
#include "platform/runtime/runtime_error.h"

namespace {

// ORIGIN is left as the constructor sets it, so the origin type decides the place unless a test
// sets ORIGIN afterwards.
PARAMSWINDOW record(const char* type, uint16_t originType, uint16_t originX = 0) {
  PARAMSWINDOW params(type);
  params.ORIGINTYPE = originType;
  params.ORIGINX = originX;
  return params;
}

struct PlacementCase {
  const char* what;
  uint16_t originType;
  uint16_t originX;
  QSize window;
  QPoint expected;
};

// Names the case in test lists: origin type, wanted x, window size.
void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << "type" << c.originType << "_x" << c.originX << "_" << c.window.width() << "x" << c.window.height();
}

class PlacementRules : public testing::TestWithParam<PlacementCase> {};

// The expected y counts from the bottom of the canvas to the window's lower edge, so a window at
// the top has y = canvas height - window height.
TEST_P(PlacementRules, OnA780By500Canvas) {
  const PlacementCase& c = GetParam();
  // The cases place a "T" window although only "N" is registered: none of them uses type 1, the
  // cascade, which needs a registered type.
  SIZEORIGIN placement({"N"});
  placement.CANVASAREASET(QSize(780, 500));
  EXPECT_EQ(placement.ORIGINSET(c.window, record("T", c.originType, c.originX)), c.expected) << c.what;
}

// Centring halves the free space: (780 - 600) / 2 = 90. Negative free space counts in full, not by
// half: 500 - 700 = -200 keeps the top edge at the canvas top, and 780 - 900 = -120 keeps the
// right edge at the canvas edge. A wanted x of 700 is capped at 780 - 300 = 480.
INSTANTIATE_TEST_SUITE_P(
    SizeOrigin, PlacementRules,
    testing::Values(PlacementCase{"query view centred", 2, 0, {600, 400}, {90, 50}},
                    PlacementCase{"quick lists top right", 6, 0, {250, 400}, {530, 100}},
                    PlacementCase{"projects top centre", 5, 0, {300, 200}, {240, 300}},
                    PlacementCase{"topics at a wanted x, capped at the right edge", 0, 700, {300, 200}, {480, 150}},
                    PlacementCase{"topics at a wanted x that fits", 0, 100, {300, 200}, {100, 150}},
                    PlacementCase{"right edge, centred", 3, 0, {300, 200}, {480, 150}},
                    PlacementCase{"top-left corner starts at x 1", 4, 0, {300, 200}, {1, 300}},
                    PlacementCase{"taller than the canvas overhangs", 2, 0, {600, 700}, {90, -200}},
                    PlacementCase{"wider than the canvas overhangs", 2, 0, {900, 100}, {-120, 200}}));

TEST(SizeOrigin, AnExplicitOriginWinsOverEveryType) {
  SIZEORIGIN placement({"N"});
  placement.CANVASAREASET(QSize(780, 500));
  // The loop includes type 1, whose first cascade place would otherwise be (0, 0).
  for (uint16_t type = 0; type <= 6; ++type) {
    PARAMSWINDOW params = record("N", type);
    params.ORIGIN = QPoint(7, 9);
    EXPECT_EQ(placement.ORIGINSET(QSize(300, 200), params), QPoint(7, 9)) << "type " << type;
  }
}

TEST(SizeOrigin, NoteWindowsCascadeAndWrapInsideTheCanvas) {
  SIZEORIGIN placement({"N"});
  placement.CANVASAREASET(QSize(780, 500));
  const QSize note(300, 200);
  // One record serves every call, since the cascade position is kept in placement and moves on
  // with each ORIGINSET.
  const PARAMSWINDOW params = record("N", 1);
  EXPECT_EQ(placement.ORIGINSET(note, params), QPoint(0, 0));
  // 0 - 20 would leave the canvas at the bottom: the next starts 20 below the top.
  EXPECT_EQ(placement.ORIGINSET(note, params), QPoint(20, 280));
  EXPECT_EQ(placement.ORIGINSET(note, params), QPoint(40, 260));
  QPoint last;
  for (int i = 0; i < 22; ++i) last = placement.ORIGINSET(note, params);
  EXPECT_EQ(last.x(), 480);  // 40 + 22 * 20: still fits (480 + 300 = 780)
  // The next would reach past the right edge: back to x = 20.
  EXPECT_EQ(placement.ORIGINSET(note, params).x(), 20);
}

TEST(SizeOrigin, ANewCanvasRestartsTheCascade) {
  SIZEORIGIN placement({"N"});
  placement.CANVASAREASET(QSize(780, 500));
  const PARAMSWINDOW params = record("N", 1);
  // Two placements put the cascade under way, so that (0, 0) after the new canvas can only come
  // from a restart.
  placement.ORIGINSET(QSize(300, 200), params);
  placement.ORIGINSET(QSize(300, 200), params);
  placement.CANVASAREASET(QSize(1000, 700));
  EXPECT_FALSE(placement.cascadeStarted());
  EXPECT_EQ(placement.ORIGINSET(QSize(300, 200), params), QPoint(0, 0));
  // The wrap uses the new height: 700 - 200 - 20 = 480.
  EXPECT_EQ(placement.ORIGINSET(QSize(300, 200), params), QPoint(20, 480));
}

TEST(SizeOrigin, CascadingATypeThatWasNotRegisteredIsARuntimeError) {
  SIZEORIGIN placement({"N"});
  EXPECT_FALSE(placement.ORIGINOLDGET("T").has_value());
  EXPECT_THROW(placement.AUTOORIGIN("T", QSize(10, 10)), runtime::RuntimeError);
  // A registered type has an entry before any window is placed; the assertion keeps the next line
  // from reading an empty optional.
  ASSERT_TRUE(placement.ORIGINOLDGET("N").has_value());
  EXPECT_EQ(placement.ORIGINOLDGET("N")->first, 1);
}

}  // namespace
