#include "platform/gui/geometry.h"

#include <cmath>

#include <QFont>
#include <QFontMetrics>

namespace gui {

QPoint fromBottomLeft(QPoint origin, int height, int canvasHeight) {
  return {origin.x(), canvasHeight - origin.y() - height};
}

QPoint toBottomLeft(QPoint topLeft, int height, int canvasHeight) {
  return fromBottomLeft(topLeft, height, canvasHeight);
}

QSize dialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The same rounding as the platform's own dialog manager: (sum / 26 + 1) / 2.
  const int width = (letters / 26 + 1) / 2;
  return {width > 0 ? width : 1, metrics.height() > 0 ? metrics.height() : 1};
}

namespace {
int scale(int units, int base, int divisor) {
  return static_cast<int>(std::lround(static_cast<double>(units) * base / divisor));
}
}  // namespace

QRect dialogUnitsToPixels(const QRect& r, const QFont& font) {
  const QSize base = dialogBaseUnits(font);
  return {scale(r.x(), base.width(), 4), scale(r.y(), base.height(), 8), scale(r.width(), base.width(), 4),
          scale(r.height(), base.height(), 8)};
}

QSize dialogUnitsToPixels(const QSize& s, const QFont& font) {
  const QSize base = dialogBaseUnits(font);
  return {scale(s.width(), base.width(), 4), scale(s.height(), base.height(), 8)};
}

}  // namespace gui
