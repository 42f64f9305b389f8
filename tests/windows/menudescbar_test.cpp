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

// A window narrower than its titles shows the ones that fit whole, never part of a word.
TEST(MENUDESCBAR, ANarrowWindowShowsOnlyWholeTitles) {
  qtApp();
  QWidget window;
  MENUDESCBAR bar(&window, 90, QPoint(0, 0));
  window.show();
  const QFontMetrics metrics(bar.font());
  window.resize(metrics.horizontalAdvance(QStringLiteral("  NAVIGATE  NEW  UTILI")), 100);
  bar.setText(QStringLiteral("  NAVIGATE  NEW  UTILITIES"));
  EXPECT_EQ(bar.shownText(), QStringLiteral("  NAVIGATE  NEW"));
  window.resize(2000, 100);
  EXPECT_EQ(bar.shownText(), bar.text());
  window.resize(2, 100);
  EXPECT_EQ(bar.shownText(), QString());
}

}  // namespace
