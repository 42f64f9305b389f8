// Makes the controls of the window library known to the widget factory, so that layouts name
// them in their class column: SINGLELINEEDITEX, SINGLELINEEDITACTION, SLEFILEPATH, KELREADONLY,
// KELLISTBOX, KELPROGRESSBAR and COMBOBOXREG. The program and the tests call it once before
// building such a layout; calling it again changes nothing.
#pragma once

namespace windows {

void registerControls();

}  // namespace windows
