/*
 * Checks the colour table and the brush built from it. COLORTABLE is fed pairs of colour and mode
 * and must answer the listed shade, with grey for pairs it does not know. KELBRUSH takes the same
 * pair, so its COLORGET is compared with the table's shades, packed into one number.
 */
#include <gtest/gtest.h>

#include "app/kelbrush.h"
#include "platform/gui/colors.h"

namespace {

TEST(COLORTABLE, EveryColourAndModeGivesItsShade) {
  const QColor grey(192, 192, 192);
  struct Case {
    uint16_t colour, mode;
    QColor expected;
  } cases[] = {
      {4, 3, QColor(227, 211, 90)},
      {4, 4, QColor(227, 211, 90)},
      {4, 1, grey},
      {4, 2, gui::basicColor(6)},
      {5, 2, gui::basicColor(3)},
      {5, 3, QColor(180, 200, 255)},
      {5, 4, QColor(120, 120, 255)},
      {6, 2, gui::basicColor(2)},
      {6, 3, QColor(100, 255, 180)},
      {6, 4, QColor(0, 200, 0)},
      {7, 2, gui::basicColor(4)},
      {7, 3, QColor(255, 180, 180)},
      {7, 4, QColor(200, 0, 0)},
      {8, 2, gui::basicColor(5)},
      {8, 3, QColor(255, 180, 120)},
      {8, 4, QColor(255, 103, 84)},
      {9, 2, gui::basicColor(5)},
      {9, 3, QColor(255, 200, 255)},
      {9, 4, QColor(255, 0, 255)},
      {0, 3, grey},
      {1, 4, grey},
      {10, 3, grey},
      {9, 5, grey},
      {6, 0, grey},
  };
  for (const Case& c : cases) EXPECT_EQ(COLORTABLE(c.colour, c.mode), c.expected) << c.colour << "/" << c.mode;
  // Colours 2 and 3 ignore the mode, so even 0 and 7 give the same shade.
  for (uint16_t mode : {0, 1, 2, 3, 4, 7}) {
    EXPECT_EQ(COLORTABLE(2, mode), gui::basicColor(3));
    EXPECT_EQ(COLORTABLE(3, mode), QColor(200, 200, 200));
  }
  // The plain colours of mode 2 are distinct where the table needs them to be.
  EXPECT_NE(gui::basicColor(3), gui::basicColor(6));
  EXPECT_NE(gui::basicColor(6), gui::basicColor(7));
}

TEST(KELBRUSH, ReadsItsColourBackAndReleasesOnce) {
  KELBRUSH brush(7, 4);
  EXPECT_EQ(brush.COLORGET(), 200u);
  // Red fills the lowest byte, green the second and blue the third: 227 + 54016 + 5898240 =
  // 5952483.
  EXPECT_EQ(KELBRUSH(4, 3).COLORGET(), 227u + 211u * 256u + 90u * 65536u);
  EXPECT_EQ(KELBRUSH(5, 3, Qt::DiagCrossPattern).brush().style(), Qt::DiagCrossPattern);
  brush.DESTROY();
  EXPECT_FALSE(brush.valid());
  EXPECT_EQ(brush.COLORGET(), 0u);
  // A second release must change nothing: the brush just stays invalid.
  brush.DESTROY();
  EXPECT_FALSE(brush.valid());
}

}  // namespace
