/*
 * Turns colour numbers into QColor values, fixed ones in basicColor and ones from the
 * application's palette in systemColor.
 */
#include "platform/gui/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace gui {

QColor basicColor(int number) {
  // The numbers add up as bits, 1 blue, 2 green, 4 red: 5 is 4 + 1, magenta.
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

QColor systemColor(int number) {
  // Read afresh at each call, so a changed palette shows in the next colour asked for.
  const QPalette palette = QGuiApplication::palette();
  switch (number) {
    case 2: return palette.color(QPalette::Active, QPalette::Highlight);
    case 5: return palette.color(QPalette::Active, QPalette::Base);
    case 6: return palette.color(QPalette::Active, QPalette::Shadow);
    case 8: return palette.color(QPalette::Active, QPalette::Text);
    case 10: return palette.color(QPalette::Active, QPalette::Window);
    default: return QColor(0, 0, 0);
  }
}

}  // namespace gui
