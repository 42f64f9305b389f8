/*
 * Builds the error raised when a control bound at run time differs from the one the program
 * expects, naming both so the mismatch can be traced.
 */
#include "platform/gui/layout_binding.h"

#include "platform/runtime/runtime_error.h"

namespace gui {

void controlMismatch(std::string_view layout, int id, std::string_view name, const char* widgetClass,
                     const Controls& controls) {
  // The id may be absent or held by another widget; a null result is reported as "none" instead of
  // being dereferenced.
  const QWidget* found = controls.widget(id);
  const std::string held =
      found ? std::string("the ") + found->metaObject()->className() + " " + controls.nameOf(id) : std::string("none");
  throw runtime::RuntimeError(runtime::GenCode::Corruption, "Layout \"" + std::string(layout) + "\": control " +
                                                                std::to_string(id) + " should be the " + widgetClass +
                                                                " " + std::string(name) + ", the layout holds " + held +
                                                                "; the resources do not match this program");
}

}  // namespace gui
