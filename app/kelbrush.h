// Numbered colours whose shade follows the user's colour mode, and a brush of such a colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QBrush>
#include <QColor>

// The colour of colour number nColor in colour mode nMode.
QColor COLORTABLE(uint16_t nColor, uint16_t nMode);

class KELBRUSH {
 public:
  KELBRUSH() = default;  // no brush: painting with it leaves the background alone
  // A solid brush (hatch: Qt::SolidPattern) or a hatched one of COLORTABLE(nColor, nMode).
  KELBRUSH(uint16_t nColor, uint16_t nMode, Qt::BrushStyle hatch = Qt::SolidPattern);

  // The colour as a Windows colour value: red + green * 256 + blue * 65536; 0 without a brush.
  uint32_t COLORGET() const;
  // Releases the brush; a second call does nothing.
  void DESTROY();

  bool valid() const { return valid_; }
  const QBrush& brush() const { return brush_; }
  QColor color() const { return brush_.color(); }

 private:
  QBrush brush_;
  bool valid_ = false;
};

// RGBSPLIT:TEST, the developer's check of the system colours: for each of the colours 5, 6, 8,
// 10 and 2 (window, window frame, window text, active border, active caption of the
// application's palette) the number and its three components in the developer box (DBGBOX,
// shown only in developer mode). Answers the boxes' texts in that order.
std::vector<std::string> RGBSPLITTEST();
