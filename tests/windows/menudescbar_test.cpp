#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/modal_driver.h"
#include "platform/gui/gui_extensions.h"
#include "windows/menudescbar.h"

namespace {

TEST(MENUDESCBAR, TitlesEndAtTheRightOfTheirSlotsAsFarAsWholeBlanksAllow) {
  qtApp();
  QWidget window;
  window.resize(400, 200);
  MENUDESCBAR bar(&window, 90, QPoint(0, 0));
  EXPECT_EQ(bar.width(), 400);
  window.show();
  window.resize(500, 200);
  EXPECT_EQ(bar.width(), 500);  // the bar follows its owner's width

  const int blank = std::max(1, GETWIDTHBYDC(&window, " "));
  const int file = GETWIDTHBYDC(&window, "FILE");
  const int help = GETWIDTHBYDC(&window, "HELP");
  bar.CAPTIONCALC(true, {{"FILE", file + 3 * blank + 1}, {"HELP", help / 2}});
  EXPECT_EQ(bar.text(), QStringLiteral("   FILEHELP"));  // the narrow slot gets no blanks
  bar.UNDERLINE(QColor(255, 255, 190));
  ASSERT_TRUE(bar.LINECOLOR.has_value());

  bar.CAPTIONCALC(false, {{"FILE", 300}});
  EXPECT_TRUE(bar.text().isEmpty());
  EXPECT_FALSE(bar.LINECOLOR.has_value());
  bar.UNDERLINE(QColor(1, 2, 3));  // titles off: no line
  EXPECT_FALSE(bar.LINECOLOR.has_value());
}

}  // namespace
