// Background painting: the gradient's channel rule, the relative text rectangle, and what a
// painter really puts into an image (gradient, centred / stretched / tiled bitmap, shadowed text).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/winpaint.h"
#include "tests/support/test_app.h"

namespace {

QImage paintInto(const WINPAINT& painter, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  QPainter p(&image);
  painter.PAINT(p, QRect(QPoint(0, 0), size));
  return image;
}

QImage solid(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(BackgroundGradient, ChannelsFollowTheRowRuleWithTheirEightBitWrap) {
  struct Case {
    int c, row, height, expected;
  };
  const Case cases[] = {
      // The default blue (150): black until the real quotient reaches -1, then 255 down to 44.
      {150, 1, 501, 0},
      {150, 2, 501, 0},
      {150, 3, 501, 255},
      {150, 501, 501, 44},
      // 0..128 fades from 2c at the top to 0 at the bottom; -128..-1 rises from 0 to 2|c|.
      {64, 0, 100, 128},
      {64, 100, 100, 0},
      {-64, 0, 100, 0},
      {-64, 100, 100, 128},
      // Below -128 the other way round; 256 and more is a constant channel (low 8 bits).
      {-150, 501, 501, 0},
      {-150, 1, 501, 45},
      {300, 7, 50, 300 & 0xFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GRADIENTCHANNEL(c.c, c.row, c.height), c.expected) << "c " << c.c << " row " << c.row;
}

TEST(BackgroundGradient, DefaultPainterDarkensBlueDownTheAreaOverBlackRedAndGreen) {
  qtApp();
  WINPAINT painter;
  painter.MODE = WINPAINT::MODE_GRADIENT;
  const QImage image = paintInto(painter, QSize(40, 500));
  EXPECT_EQ(image.pixelColor(5, 0), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(5, 2), QColor(0, 0, 255));
  // Row 500 of 501 counted rows.
  EXPECT_EQ(image.pixelColor(5, 499), QColor(0, 0, GRADIENTCHANNEL(150, 500, 501)));
  EXPECT_GT(image.pixelColor(5, 100).blue(), image.pixelColor(5, 400).blue());
}

TEST(BackgroundText, RectangleCountsNegativeSidesFromTheFarEdge) {
  struct Case {
    WINRECT rect;
    QRect expected;
  };
  const QRect client(0, 0, 500, 300);
  const Case cases[] = {
      {WINRECT(), QRect(0, 0, 500, 300)},
      {WINRECT(10, -40, -10, 0), QRect(10, 260, 480, 40)},
      {WINRECT(0, -30, 0, 0), QRect(0, 270, 500, 30)},
      {WINRECT(20, 10, 120, 60), QRect(20, 10, 100, 50)},
      {WINRECT(std::nullopt, 5), QRect(0, 5, 500, 295)},
  };
  for (const Case& c : cases) {
    WINTEXT text("T", QFont(), std::nullopt, std::nullopt, &c.rect);
    EXPECT_EQ(text.textRect(client), c.expected);
  }
}

TEST(BackgroundText, ShadowLiesRightAndBelowTheTextInItsOwnColours) {
  qtApp();
  QFont font(QStringLiteral("Sans"));
  font.setPixelSize(40);
  font.setBold(true);
  WINPAINT painter;
  painter.MODE = 0;
  auto text = std::make_shared<WINTEXT>("I", font, QColor(255, 0, 0), QColor(0, 255, 0));
  painter.ADDTEXT(text);
  ASSERT_EQ(text->shadowOffset(), 4);  // 40 div 9
  const QImage image = paintInto(painter, QSize(200, 100));
  int red = 0, green = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == QColor(255, 0, 0)) ++red;
      if (c == QColor(0, 255, 0)) ++green;
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);  // the shadow shows beside the text

  text->LSHADOW = false;
  const QImage plain = paintInto(painter, QSize(200, 100));
  bool anyGreen = false;
  for (int y = 0; y < plain.height() && !anyGreen; ++y)
    for (int x = 0; x < plain.width(); ++x)
      if (plain.pixelColor(x, y) == QColor(0, 255, 0)) anyGreen = true;
  EXPECT_FALSE(anyGreen);

  // Without a font nothing is drawn.
  WINPAINT fontless;
  fontless.ADDTEXT(std::make_shared<WINTEXT>("I", std::nullopt));
  EXPECT_EQ(paintInto(fontless, QSize(50, 50)), solid(QSize(50, 50), QColor(10, 20, 30)));
}

TEST(BackgroundBitmap, SmallBitmapIsCentredLargerOneStretchedTiledOneRepeated) {
  qtApp();
  TempFolder folder;
  const std::string small = folder / "small.bmp";
  ASSERT_TRUE(solid(QSize(10, 10), QColor(200, 0, 0)).save(QString::fromStdString(small)));
  WINPAINT painter;
  ASSERT_TRUE(painter.LOADBITMAP(small));
  EXPECT_FALSE(WINPAINT().LOADBITMAP(folder / "missing.bmp"));

  painter.MODE = WINPAINT::MODE_BITMAP;
  QImage image = paintInto(painter, QSize(51, 31));
  // dx = 51 + 1 - 10 = 42, dy = 31 + 1 - 10 = 22: at (21, 11).
  EXPECT_EQ(image.pixelColor(21, 11), QColor(200, 0, 0));
  EXPECT_EQ(image.pixelColor(30, 20), QColor(200, 0, 0));
  EXPECT_EQ(image.pixelColor(20, 11), QColor(10, 20, 30));
  EXPECT_EQ(image.pixelColor(31, 11), QColor(10, 20, 30));

  image = paintInto(painter, QSize(8, 40));  // narrower than the bitmap: stretched over all
  EXPECT_EQ(image.pixelColor(0, 0), QColor(200, 0, 0));
  EXPECT_EQ(image.pixelColor(7, 39), QColor(200, 0, 0));

  painter.MODE = WINPAINT::MODE_TILE | WINPAINT::MODE_GRADIENT;  // tiling leaves the gradient out
  image = paintInto(painter, QSize(25, 25));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(200, 0, 0));
  EXPECT_EQ(image.pixelColor(24, 24), QColor(200, 0, 0));  // a partial tile past the edge

  painter.DELETEBITMAP();
  painter.MODE = WINPAINT::MODE_BITMAP;  // a mode without a bitmap draws nothing
  EXPECT_EQ(paintInto(painter, QSize(20, 20)), solid(QSize(20, 20), QColor(10, 20, 30)));
}

}  // namespace
