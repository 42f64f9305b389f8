// How wide a window must be for what it shows: its caption in the title bar, and a text that
// wraps between words only. Windows size themselves with these up to the screen.
#pragma once

#include <QRect>
#include <QString>

class QFont;
class QWidget;

namespace gui {

// The width a window needs for its title bar to show caption whole beside the window's icon and
// its three buttons. The window manager draws the title in a font of its own, which the program
// cannot ask for: the caption is measured in the application's title-bar font and in a common
// title font, DejaVu Sans at 9 points (Xfce's; Openbox draws 8), both bold as most desktops draw
// them, and the wider counts.
int captionWidth(const QString& caption);

// The room a window may take: the available area of the screen it (else its owner, else the
// primary screen) is on, less a margin for the window's frame.
QRect screenRoom(const QWidget* window);

// The narrowest width, from width up to limit, at which text wrapped in font breaks no line
// inside a word (a path, a file name) and has no word wider than its line; limit when even
// that does not do.
int widthKeepingWords(const QString& text, const QFont& font, int width, int limit);

}  // namespace gui
