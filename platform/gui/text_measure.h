// How wide a window must be for what it shows: its caption in the title bar, and a text that
// wraps between words only. Windows size themselves with these up to the screen.
#pragma once

#include <QRect>
#include <QString>

class QFont;
class QWidget;

namespace gui {

// The width a window needs for its title bar to show caption whole: the caption in the title
// font, taken bold as most desktops draw it, and room for the window's icon and buttons.
int captionWidth(const QString& caption);

// The room a window may take: the available area of the screen it (else its owner, else the
// primary screen) is on, less a margin for the window's frame.
QRect screenRoom(const QWidget* window);

// The narrowest width, from width up to limit, at which text wrapped in font breaks no line
// inside a word (a path, a file name) and has no word wider than its line; limit when even
// that does not do.
int widthKeepingWords(const QString& text, const QFont& font, int width, int limit);

}  // namespace gui
