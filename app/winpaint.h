// The framework's own background painting: a vertical colour gradient, a bitmap (centred,
// stretched or tiled) and any number of texts with an optional drop shadow. A window holds one
// WINPAINT; the window's surface calls PAINT from its paint handling, and REFRESH asks the
// surface to paint again. WINTEXT is one text drawn over the background, WINRECT a rectangle
// relative to the painted area.
//
// Mode bits: 4 tiles the bitmap over the whole area (no gradient); 2 draws the gradient; 1 draws
// the bitmap centred, or stretched over the area when it is larger in either direction, over
// the gradient when 2 is set too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QPainter;

// A rectangle relative to a client area; each side that is a number is used, the others stay.
class WINRECT {
 public:
  WINRECT(std::optional<int> left = std::nullopt, std::optional<int> top = std::nullopt,
          std::optional<int> right = std::nullopt, std::optional<int> bottom = std::nullopt)
      : LEFT(left), TOP(top), RIGHT(right), BOTTOM(bottom) {}
  virtual ~WINRECT() = default;

  // Writes each side that is a number into the matching member of rect (left, top, right,
  // bottom as stored; not a Qt geometry).
  virtual void COORDSFILL(int (&rect)[4]) const;

  std::optional<int> LEFT, TOP, RIGHT, BOTTOM;
};

// Windows text-format flags that WINTEXT honours.
namespace drawtext {
constexpr uint32_t CENTER = 0x1;
constexpr uint32_t RIGHT = 0x2;
constexpr uint32_t VCENTER = 0x4;
constexpr uint32_t BOTTOM = 0x8;
constexpr uint32_t WORDBREAK = 0x10;
constexpr uint32_t SINGLELINE = 0x20;
}  // namespace drawtext

class WINTEXT {
 public:
  static constexpr uint32_t DEFAULTFORMAT = drawtext::CENTER | drawtext::VCENTER | drawtext::SINGLELINE;

  // text: 1252 bytes. No colour: white text; no shadow colour: black shadow.
  WINTEXT(std::string text, std::optional<QFont> font, std::optional<QColor> colour = std::nullopt,
          std::optional<QColor> shadow = std::nullopt, const WINRECT* rect = nullptr, uint32_t format = DEFAULTFORMAT);
  virtual ~WINTEXT() = default;

  // Draws the text into the client area: its shadow moved d pixels right and down (d = the
  // font's height in pixels div 9, at least 1), then the text in place. Without a font nothing
  // is drawn.
  virtual void WINDRAWTEXT(QPainter& painter, const QRect& client) const;

  // The rectangle of the text for a client area, by the relative-rectangle rule: a negative
  // left or top counts from the right or bottom edge, a positive right or bottom from the left
  // or top edge, 0 keeps the edge.
  QRect textRect(const QRect& client) const;
  // The shadow offset of the font.
  int shadowOffset() const;

  std::optional<QFont> OFONT;
  std::string CTEXT;
  int STRURECT[4] = {0, 0, 0, 0};  // left, top, right, bottom
  std::optional<QColor> OCOLOR;
  std::optional<QColor> OSHADOW;
  bool LSHADOW = true;
  uint32_t DWFORMAT = DEFAULTFORMAT;
};

class WINPAINT {
 public:
  static constexpr uint32_t MODE_BITMAP = 1;
  static constexpr uint32_t MODE_GRADIENT = 2;
  static constexpr uint32_t MODE_TILE = 4;

  WINPAINT() = default;
  virtual ~WINPAINT() = default;

  // Sets the gradient's red, green and blue parameters.
  virtual void RGB(int32_t red, int32_t green, int32_t blue);
  // Appends a text drawn after the background.
  virtual void ADDTEXT(std::shared_ptr<WINTEXT> text);
  // Drops the loaded bitmap.
  WINPAINT& DELETEBITMAP();
  // Loads the bitmap file; false (and no bitmap) when it cannot be read.
  bool LOADBITMAP(const std::string& path);
  // Asks the painted surface to paint again.
  WINPAINT& REFRESH();

  // Paints the background and the texts into the client area.
  void PAINT(QPainter& painter, const QRect& client) const;

  // The surface this painter paints (a window's client area); set once.
  void attach(QWidget* surface);
  QWidget* HWND() const { return surface_; }
  bool hasBitmap() const { return !bitmap_.isNull(); }
  const QImage& bitmap() const { return bitmap_; }

  uint32_t MODE = 0;
  std::vector<std::shared_ptr<WINTEXT>> ATEXTS;
  int32_t LIR = 0, LIG = 0, LIB = 150;

 private:
  QPointer<QWidget> surface_;
  QImage bitmap_;
};

// One channel of the gradient in row i (1 to height) for the parameter c, as an 8-bit value.
int GRADIENTCHANNEL(int32_t c, int row, int height);
// Fills the client area with the gradient of the three parameters, one row at a time.
void GRADIENTFILL(QPainter& painter, const QRect& client, int32_t red, int32_t green, int32_t blue);
// Draws the bitmap into the client area: tiled from the top-left corner (mode bit 4),
// else centred, or stretched over the area when it is larger in either direction.
void WINDRAWBITMAP(QPainter& painter, const QRect& client, const QImage& bitmap, uint32_t mode);
