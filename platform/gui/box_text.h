// The text of a message box: shown whole and open to copying. A path or a command the box tells
// the user to type is there to be copied, and a word wider than the screen is broken where it
// must rather than cut at the box's edge.
#pragma once

class QFont;
class QRect;
class QSize;
class QString;
class QTextEdit;
class QWidget;

namespace gui {

// Readies a read-only text box of a message box: lines wrap between words and, inside a word
// wider than the line, at any character; the text can be selected by mouse (and by keyboard
// once the user gives it the keys), yet the keys stay on the box's buttons, so that Enter and
// Space still answer the box. Ctrl+A and Ctrl+C pressed anywhere in box select the whole text
// and copy the selection (the whole text when nothing is selected); the text box's own context
// menu offers the same.
void makeBoxTextCopyable(QWidget* box, QTextEdit* text);

// Only the wrapping and the selection of the text box (for boxes that pick their text box
// later): lines wrap at any character inside an over-long word, the text is selectable, and it
// never takes the keys from the buttons.
void makeBoxTextSelectable(QTextEdit* text);

// The height of text laid out at width as a box's text box lays it out (makeBoxTextSelectable),
// measured apart from any text box, whose own width may still change as it is laid out.
int boxTextHeight(const QString& text, const QFont& font, int width);

// A box laid out by hand (a dialog of a layout) shows its message whole: a copyable text box
// (makeBoxTextCopyable) in place of the message's label, at place, as wide as its words need and
// as tall as its lines, up to the screen (beyond its height the text scrolls); narrower than
// place where the box is wider than the screen. The caller moves its other controls by *growth,
// how much wider (or narrower) and taller than place the text box came out.
QTextEdit* placeBoxText(QWidget* box, const QRect& place, const QString& text, const QFont& font, QSize* growth);

}  // namespace gui
