/*
 * Turns a colour number and a colour mode into a concrete colour and wraps it in a brush that
 * knows whether it holds one. The constructor asks COLORTABLE once, so a brush made earlier keeps
 * its shade when the mode changes. RGBSPLITTEST stands apart: it takes palette colours to pieces
 * from the same packed layout that COLORGET builds.
 */
#include "app/kelbrush.h"

#include "app/msgbox.h"
#include "core/rgbsplit.h"
#include "platform/gui/colors.h"

QColor COLORTABLE(uint16_t nColor, uint16_t nMode) {
  const QColor grey(192, 192, 192);
  if (nColor == 2) return gui::basicColor(3);
  if (nColor == 3) return QColor(200, 200, 200);
  // Only numbers 4 to 9 in modes 2 to 4 get past here, which keeps the row index below within 0 to
  // 5.
  if (nColor < 4 || nColor > 9 || nMode < 2 || nMode > 4) return grey;
  struct Row {
    int basic;  // mode 2: a basic colour
    QColor pastel;
    QColor strong;
  };
  static const Row rows[] = {
      {6, QColor(227, 211, 90), QColor(227, 211, 90)},    // 4
      {3, QColor(180, 200, 255), QColor(120, 120, 255)},  // 5
      {2, QColor(100, 255, 180), QColor(0, 200, 0)},      // 6
      {4, QColor(255, 180, 180), QColor(200, 0, 0)},      // 7
      {5, QColor(255, 180, 120), QColor(255, 103, 84)},   // 8
      {5, QColor(255, 200, 255), QColor(255, 0, 255)},    // 9
  };
  // Number 7 in mode 4 reads rows[3] and gives (200, 0, 0); in mode 2 it gives basicColor(4).
  const Row& row = rows[nColor - 4];
  if (nMode == 2) return gui::basicColor(row.basic);
  return nMode == 3 ? row.pastel : row.strong;
}

KELBRUSH::KELBRUSH(uint16_t nColor, uint16_t nMode, Qt::BrushStyle hatch)
    : brush_(COLORTABLE(nColor, nMode), hatch), valid_(true) {}

uint32_t KELBRUSH::COLORGET() const {
  if (!valid_) return 0;
  const QColor c = brush_.color();
  // (255, 103, 84) packs to 255 + 26368 + 5505024 = 5531647.
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}

void KELBRUSH::DESTROY() {
  if (!valid_) return;
  brush_ = QBrush();
  valid_ = false;
}

std::vector<std::string> RGBSPLITTEST() {
  std::vector<std::string> texts;
  for (const int number : {5, 6, 8, 10, 2}) {
    const QColor colour = gui::systemColor(number);
    const RGBSPLIT split(static_cast<std::uint32_t>(colour.red() + colour.green() * 256 + colour.blue() * 65536));
    texts.push_back("System Color " + std::to_string(number) + ":  Red " + std::to_string(split.RED()) + ", Green " +
                    std::to_string(split.GREEN()) + ", Blue " + std::to_string(split.BLUE()));
    DBGBOX(texts.back(), std::string("RGBSPLIT"));
  }
  return texts;
}
