// Typed access to a layout's controls. The build turns every resources/layouts/<name>.layout
// into a header "resources/layouts/<name>.h" (scripts/make_resource_header.cmake) with a struct
// layouts::<name>: the layout's name, its control ids (id::_PB_OK) and names (name::_PB_OK), one
// typed member per named control, and bindControls, which takes them from the controls the
// widget factory built. Each control's C++ class comes from the table of control classes
// (resources/layouts/controls.table), whichever library the class lives in. A window's layout
// class derives from that struct, so a control the layout does not hold, or holds under another
// name, fails to compile.
//
//   class _DLGASK4 : public KELDIALOGWINDOW, public layouts::_dlgAsk4 {
//    public:
//     explicit _DLGASK4(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }
//   };
#pragma once

#include <string>
#include <string_view>

#include "platform/gui/controls.h"

namespace gui {

// Raises runtime::RuntimeError: the layout read at run time has no control of that id and name
// with the widget the program was built for (resources of another version, a fault of the
// delivery).
[[noreturn]] void controlMismatch(std::string_view layout, int id, std::string_view name, const char* widgetClass,
                                  const Controls& controls);

// Takes one control of a built form into its typed member.
template <class W>
void bindControl(const Controls& controls, std::string_view layout, int id, std::string_view name, W*& member) {
  member = controls.get<W>(id);
  if (!member || controls.nameOf(id) != name)
    controlMismatch(layout, id, name, W::staticMetaObject.className(), controls);
}

}  // namespace gui
