// Where the keyboard goes when a window or dialog comes up: to the control the window chose
// (the one it gave the focus to while it was built, or where the user left it), else to the
// first control of its tab order. A window that takes the focus itself would let what the user
// types straight after opening it go nowhere.
#pragma once

class QWidget;

namespace gui {

// Gives window's focus to its chosen control, else to the first enabled, visible control of
// its tab order, else to the window itself.
void focusFirstControl(QWidget* window);

}  // namespace gui
