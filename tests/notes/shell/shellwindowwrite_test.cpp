// The application's title on the shell's background, rendered into an image with the start-up
// values: white text at the bottom right over a black shadow 3 pixels right of and below it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/notes/shell/notes_fixture.h"

namespace {

TEST(ShellWindowWrite, WhiteTitleBottomRightOverABlackShadowThreePixelsOff) {
  StartedApplication run;
  ASSERT_TRUE(run.start());
  const QColor ground(0, 128, 128);
  QImage image(700, 300, QImage::Format_RGB32);
  image.fill(ground);
  {
    QPainter painter(&image);
    run.app->SHELLWINDOWWRITE(painter, image.rect());
  }
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  int whites = 0, shadowed = 0, right = 0, bottom = 0, left = image.width();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != white) continue;
      ++whites;
      right = std::max(right, x);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      // Where the shadow is not under the text itself, it lies 3 pixels right and below.
      if (x + 3 < image.width() && y + 3 < image.height() && image.pixel(x + 3, y + 3) == black) ++shadowed;
    }
  ASSERT_GT(whites, 100);
  EXPECT_GT(shadowed, whites / 10);
  // Right-aligned and at the bottom, 10 and 30 pixels in from the edges.
  EXPECT_LE(right, image.width() - 10);
  EXPECT_GE(right, image.width() - 25);
  EXPECT_LE(bottom, image.height() - 30);
  EXPECT_GE(bottom, image.height() - 50);
  EXPECT_GT(left, image.width() / 4);
}

}  // namespace
