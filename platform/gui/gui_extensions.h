// Small operations the framework adds to the GUI classes: colour values, enabled state, font
// descriptions and heights, screen size, an edit's selection and text widths.
#pragma once

#include <cstdint>
#include <string>

#include <QColor>
#include <QFont>
#include <QSize>

class QWidget;

// The Windows colour value red + green * 256 + blue * 65536.
uint32_t COLORRGB(const QColor& colour);
// Whether the control takes input (it and its parents are enabled).
bool CONTROLISENABLED(const QWidget* control);

// A font's description with the fields of the platform's logical font.
struct FONTDESCRIPTION {
  int32_t HEIGHT = 0;  // negative: character height in pixels
  int32_t WIDTH = 0;   // 0: the face's own
  uint16_t WEIGHT = 400;
  uint16_t ORIENTATION = 0;
  uint16_t ESCAPEMENT = 0;
  uint8_t QUALITY = 0;
  uint8_t PITCHANDFAMILY = 0;
  uint8_t OUTPRECISION = 0;
  uint8_t CLIPPRECISION = 0;
  uint8_t CHARSET = 0;  // 0: ANSI
  std::string FACENAME;

  static FONTDESCRIPTION of(const QFont& font);
};

// The absolute character height of a font in pixels.
int32_t FONTHEIGHTGET(const QFont& font);
// The size of the primary screen.
QSize SCREENDIMENSION();
// The selected text of an edit control as 1252 bytes; "" without a selection.
std::string MEMOSELECTIONGET(const QWidget* edit);
// The width in pixels of a text (1252 bytes) in the widget's font; for a control (anything
// that is not a window) one pixel per character less; -1 when there is nothing to measure with.
int32_t GETWIDTHBYDC(const QWidget* window, const std::string& text);
