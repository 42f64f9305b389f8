// The library's basic colours by number: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta
// (purple), 6 yellow, 7 white; any other number is black.
#pragma once

#include <QColor>

namespace gui {

QColor basicColor(int number);

}  // namespace gui
