// Coordinates. Layout tables and Qt are top-left, y downwards; the framework's window origins
// are measured from the bottom-left corner of the owner's canvas, y upwards. This is the one
// place that converts between them. Dialog units follow the dialog font's real metrics.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QFont;

namespace gui {

// The top-left point of a rectangle of the given height whose bottom-left origin is origin on
// a canvas of canvasHeight (and back: the mapping is its own inverse).
QPoint fromBottomLeft(QPoint origin, int height, int canvasHeight);
QPoint toBottomLeft(QPoint topLeft, int height, int canvasHeight);

// Dialog base units of a font: the average width of "A".."Z" "a".."z" and the line height in
// pixels. One horizontal dialog unit is a quarter of the first, one vertical an eighth of the
// second.
QSize dialogBaseUnits(const QFont& font);
QRect dialogUnitsToPixels(const QRect& dialogUnits, const QFont& font);
QSize dialogUnitsToPixels(const QSize& dialogUnits, const QFont& font);

}  // namespace gui
