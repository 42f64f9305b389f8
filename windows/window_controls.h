// Makes the controls of the window library known to the widget factory, so that layouts name
// them in their class column: SINGLELINEEDITEX, SINGLELINEEDITACTION, SLEFILEPATH, KELREADONLY,
// KELLISTBOX, KELPROGRESSBAR, COMBOBOXREG, DATESLE, MENUDESCBAR and CALENDARCONTROL. It runs by itself
// before main wherever the library is linked (the check of every layout against the factory
// builds no application object); calling it again changes nothing.
#pragma once

namespace windows {

void registerControls();

}  // namespace windows
