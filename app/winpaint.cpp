/*
 * Paints a window's background and its texts onto a client rectangle. PAINT lays down the gradient
 * or the picture first, as MODE says, and then draws each WINTEXT over it in the order added. Text
 * rectangles may count from the far edges of the client, so they are worked out anew at each
 * painting and follow a resize.
 */
#include "app/winpaint.h"

#include <cmath>
#include <cstdlib>

#include <QFontInfo>
#include <QPainter>
#include <QWidget>

#include "platform/gui/text_boundary.h"

// Only the sides that have a value are written; the others keep what the caller's array held.
void WINRECT::COORDSFILL(int (&rect)[4]) const {
  if (LEFT) rect[0] = *LEFT;
  if (TOP) rect[1] = *TOP;
  if (RIGHT) rect[2] = *RIGHT;
  if (BOTTOM) rect[3] = *BOTTOM;
}

// ---- WINTEXT -------------------------------------------------------------------------------

WINTEXT::WINTEXT(std::string text, std::optional<QFont> font, std::optional<QColor> colour,
                 std::optional<QColor> shadow, const WINRECT* rect, uint32_t format)
    : OFONT(std::move(font)), CTEXT(std::move(text)), OCOLOR(colour), OSHADOW(shadow), DWFORMAT(format) {
  if (rect) rect->COORDSFILL(STRURECT);
}

QRect WINTEXT::textRect(const QRect& client) const {
  // Windows rectangles: right and bottom lie just outside the area.
  const int L = client.left(), T = client.top();
  const int R = client.left() + client.width(), B = client.top() + client.height();
  const int l = STRURECT[0], t = STRURECT[1], r = STRURECT[2], b = STRURECT[3];
  // A negative left or top counts back from the far edge, and so does a right or bottom of 0 or
  // less. In a client of 200 by 100 at (0, 0), the sides 10, -30, 0, 0 give left 10, top 70, right
  // 200 and bottom 100.
  const int left = l < 0 ? R + l : L + l;
  const int top = t < 0 ? B + t : T + t;
  const int right = r > 0 ? L + r : R + r;
  const int bottom = b > 0 ? T + b : B + b;
  // QRect takes its corner points as inside the area, hence the 1 taken off.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int WINTEXT::shadowOffset() const {
  if (!OFONT) return 1;
  const int height = std::abs(QFontInfo(*OFONT).pixelSize());
  // A font 27 pixels high gives 3; one of 8 pixels would give 0 and is raised to 1, which
  // WINDRAWTEXT needs for its loop to end.
  return std::max(1, height / 9);
}

void WINTEXT::WINDRAWTEXT(QPainter& painter, const QRect& client) const {
  if (!OFONT) return;
  painter.save();
  painter.setFont(*OFONT);
  painter.setBackgroundMode(Qt::TransparentMode);

  int flags = 0;
  if (DWFORMAT & drawtext::CENTER) flags |= Qt::AlignHCenter;
  else if (DWFORMAT & drawtext::RIGHT) flags |= Qt::AlignRight;
  else flags |= Qt::AlignLeft;
  // Vertical placing counts only for a single line, and word wrap only for several; text of
  // several lines starts at the top.
  if (DWFORMAT & drawtext::SINGLELINE) {
    flags |= Qt::TextSingleLine;
    if (DWFORMAT & drawtext::VCENTER) flags |= Qt::AlignVCenter;
    else if (DWFORMAT & drawtext::BOTTOM) flags |= Qt::AlignBottom;
    else flags |= Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (DWFORMAT & drawtext::WORDBREAK) flags |= Qt::TextWordWrap;
  }

  const QString text = gui::toQt(CTEXT);
  QRect rect = textRect(client);
  const int d = shadowOffset();
  const int s = LSHADOW ? d : 0;
  // The shadow first, moved right and down; then the text back in its own place.
  for (int k = s; k >= -s; k -= 2 * d) {
    rect.translate(k, k);
    painter.setPen(k > 0 ? OSHADOW.value_or(QColor(0, 0, 0)) : OCOLOR.value_or(QColor(255, 255, 255)));
    painter.drawText(rect, flags, text);
  }
  painter.restore();
}

// ---- WINPAINT ------------------------------------------------------------------------------

void WINPAINT::RGB(int32_t red, int32_t green, int32_t blue) {
  LIR = red;
  LIG = green;
  LIB = blue;
}

void WINPAINT::ADDTEXT(std::shared_ptr<WINTEXT> text) {
  if (text) ATEXTS.push_back(std::move(text));
}

WINPAINT& WINPAINT::DELETEBITMAP() {
  bitmap_ = QImage();
  return *this;
}

bool WINPAINT::LOADBITMAP(const std::string& path) {
  // The old picture goes first, so a failed load leaves none and WINDRAWBITMAP then draws nothing.
  bitmap_ = QImage();
  if (path.empty()) return false;
  QImage image;
  if (!image.load(QString::fromLocal8Bit(path.c_str()))) return false;
  bitmap_ = std::move(image);
  return true;
}

WINPAINT& WINPAINT::REFRESH() {
  if (surface_) surface_->update();
  return *this;
}

void WINPAINT::attach(QWidget* surface) {
  // The first surface is kept; later calls change nothing while it is set.
  if (!surface_) surface_ = surface;
}

void WINPAINT::PAINT(QPainter& painter, const QRect& client) const {
  // Tiling takes the place of the gradient; otherwise the gradient must come before the bitmap,
  // which would be painted over.
  if (MODE & MODE_TILE) {
    WINDRAWBITMAP(painter, client, bitmap_, MODE);
  } else {
    if (MODE & MODE_GRADIENT) GRADIENTFILL(painter, client, LIR, LIG, LIB);
    if (MODE & MODE_BITMAP) WINDRAWBITMAP(painter, client, bitmap_, MODE);
  }
  for (const auto& text : ATEXTS)
    if (text) text->WINDRAWTEXT(painter, client);
}

// ---- drawing functions ---------------------------------------------------------------------

int GRADIENTCHANNEL(int32_t c, int row, int height) {
  // The sign of c sets the direction: positive values get darker downwards, negative ones lighter.
  // Widening to 64 bits before llabs keeps the lowest int32_t value from overflowing.
  const int64_t m = 2 * std::llabs(static_cast<int64_t>(c));
  const int64_t H = height > 0 ? height : 1;
  const int64_t i = row;
  int64_t value = 0;
  if (m >= 512) {
    // From 256 up in size, c gives one shade for all rows: 300 & 0xFF is 44.
    value = c;
  } else if (c < -128) {
    // For c = -200 and H = 100, m - 512 is -112: row 1 gives -110, masked to 146, and row 99 gives
    // -1, masked to 255.
    value = static_cast<int64_t>(std::trunc(static_cast<double>((H - i) * (m - 512)) / static_cast<double>(H)));
  } else if (c < 0) {
    value = (i * m) / H;
  } else if (c <= 128) {
    // For c = 100 and H = 100, row 1 gives 198 and row 100 gives 0.
    value = ((H - i) * m) / H;
  } else {
    // For c = 200 and H = 100, row 1 gives -1, masked to 255, and row 100 gives -112, masked to
    // 144.
    value = static_cast<int64_t>(std::trunc(static_cast<double>(i * (m - 512)) / static_cast<double>(H)));
  }
  return static_cast<int>(value & 0xFF);
}

void GRADIENTFILL(QPainter& painter, const QRect& client, int32_t red, int32_t green, int32_t blue) {
  // One row more than the area holds, as the painting has always counted them.
  const int H = client.height() + 1;
  const int W = client.width();
  for (int i = 1; i <= H; ++i) {
    const QColor colour(GRADIENTCHANNEL(red, i, H), GRADIENTCHANNEL(green, i, H), GRADIENTCHANNEL(blue, i, H));
    painter.fillRect(QRect(client.left(), client.top() + i - 1, W, 1), colour);
  }
}

void WINDRAWBITMAP(QPainter& painter, const QRect& client, const QImage& bitmap, uint32_t mode) {
  // Past this check w and h are above 0, so the tiling loops always advance.
  if (bitmap.isNull()) return;
  const int W = client.width(), H = client.height();
  const int w = bitmap.width(), h = bitmap.height();
  if (mode & WINPAINT::MODE_TILE) {
    for (int x = 0; x <= W; x += w)
      for (int y = 0; y <= H; y += h) painter.drawImage(QPoint(client.left() + x, client.top() + y), bitmap);
    return;
  }
  // A 40 by 20 picture in a 100 by 50 client gives dx 61 and dy 31, so it is drawn at offset (30,
  // 15). If either side is more than one pixel too large, the picture is stretched to the client
  // without keeping its proportions.
  const int dx = W + 1 - w, dy = H + 1 - h;
  if (dx < 0 || dy < 0) {
    painter.drawImage(client, bitmap);
    return;
  }
  painter.drawImage(QPoint(client.left() + dx / 2, client.top() + dy / 2), bitmap);
}
