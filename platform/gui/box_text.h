// The text of a message box: shown whole and open to copying. A path or a command the box tells
// the user to type is there to be copied, and a word wider than the screen is broken where it
// must rather than cut at the box's edge.
#pragma once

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

}  // namespace gui
