/*
 * Checks that a packed colour number is taken apart with red in the lowest byte, so 0x123456 gives
 * red 0x56, green 0x34 and blue 0x12.
 */
#include "core/rgbsplit.h"

#include <gtest/gtest.h>

namespace {

TEST(RgbSplit, Components) {
  struct Case {
    std::uint32_t colour;
    long red, green, blue;
    std::string say;
  } cases[] = {
      {255, 255, 0, 0, "RGB(255,0,0)"},
      {0x00FF00, 0, 255, 0, "RGB(0,255,0)"},
      {0x123456, 0x56, 0x34, 0x12, "RGB(86,52,18)"},
      {0xFF000080, 0x80, 0, 0, "RGB(128,0,0)"},  // the fourth byte is no component
      {0, 0, 0, 0, "RGB(0,0,0)"},
  };
  for (const Case& c : cases) {
    RGBSPLIT rgb(c.colour);
    EXPECT_EQ(rgb.COLORGETARRAY(), (std::vector<long>{c.red, c.green, c.blue}));
    EXPECT_EQ(rgb.SAY(), c.say);
  }
}

TEST(RgbSplit, NoColourIsWhite) {
  // Zero stands for no colour here, although SAY and COLORGETARRAY still report three zeros for
  // it.
  EXPECT_EQ(RGBSPLIT(0u).COLORGET(), (RgbColor{255, 255, 255}));
  EXPECT_EQ(RGBSPLIT().COLORGET(), (RgbColor{255, 255, 255}));
  EXPECT_EQ(RGBSPLIT(0x010203u).COLORGET(), (RgbColor{3, 2, 1}));
}

}  // namespace
