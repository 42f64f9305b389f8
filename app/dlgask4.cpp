/*
 * Asks the user for one line of text in a modal dialog and returns it trimmed. ASK4 fills the
 * controls before showing the dialog and reads the field only when the result is 1. Any other
 * result gives an empty string, which callers cannot tell from a blank entry.
 */
#include "app/dlgask4.h"

#include "app/window_names.h"
#include "app/window_registry.h"
#include "platform/runtime/text_basics.h"

_DLGASK4::_DLGASK4(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGASK4::DLGASK4(QWidget* owner) : _DLGASK4(owner) {}

namespace {
const WindowRegistrar registeredDLGASK4(
    WindowClassInfo::of<DLGASK4>(windownames::DLGASK4, WindowKind::Dialog).shows(layouts::_dlgAsk4::LAYOUT));
}  // namespace

std::string ASK4(const std::string& prompt, const std::optional<std::string>& startText,
                 const std::optional<int>& textLimit, const std::optional<std::string>& caption) {
  using form = layouts::_dlgAsk4;
  DLGASK4 dialog(nullptr);
  if (startText) dialog.controls().setText(form::id::_SLE_PROMPT, *startText);
  // A missing, zero or negative limit leaves the field's own maximum in place.
  if (textLimit && *textLimit > 0) dialog._SLE_PROMPT->setMaxLength(*textLimit);
  if (caption) dialog.setCaption(*caption);
  dialog.controls().setText(form::id::_TEXT_PROMPT, prompt);
  std::string answer;
  if (dialog.showModal() == 1) answer = text::trim(dialog.controls().text(form::id::_SLE_PROMPT).value_or(""));
  return answer;
}
