// The library's basic colours by number: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta
// (purple), 6 yellow, 7 white; any other number is black. The system colours by number.
#pragma once

#include <QColor>

namespace gui {

QColor basicColor(int number);

// A system colour by its number as the desktop's colour scheme counts them, taken from the
// application's palette: 2 active caption, 5 window, 6 window frame, 8 window text, 10 active
// border; any other number is black.
QColor systemColor(int number);

}  // namespace gui
