#include "platform/gui/colors.h"

namespace gui {

QColor basicColor(int number) {
  switch (number) {
    case 1: return QColor(0, 0, 255);
    case 2: return QColor(0, 255, 0);
    case 3: return QColor(0, 255, 255);
    case 4: return QColor(255, 0, 0);
    case 5: return QColor(255, 0, 255);
    case 6: return QColor(255, 255, 0);
    case 7: return QColor(255, 255, 255);
    default: return QColor(0, 0, 0);
  }
}

}  // namespace gui
