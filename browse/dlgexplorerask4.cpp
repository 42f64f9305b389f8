#include "browse/dlgexplorerask4.h"

#include "app/window_names.h"
#include "app/window_registry.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

_DLGEXPLORERASK4::_DLGEXPLORERASK4(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGEXPLORERASK4::DLGEXPLORERASK4(QWidget* owner, const ASK4PARAMS& params, uint16_t textLimit)
    : _DLGEXPLORERASK4(owner) {
  _DLGEXPLORERASK4::_PB_ACTION->setText(
      gui::toQt(params.action.find('&') == std::string::npos ? "&" + params.action : params.action));
  setCaption(text::upper(params.caption));
  if (textLimit > 0) _SLE_NEWNAME->setMaxLength(textLimit);
  _TEXTSHOW_NAME->setText(gui::toQt(params.message));
  _SLE_NEWNAME->setText(gui::toQt(params.text));
  _SLE_NEWNAME->setEnabled(!params.confirmOnly);
  gui::guardCp1252(_SLE_NEWNAME);
  if (params.deletes) {
    // Enter keeps what the box asks about; the deletion takes its own button or letter.
    _DLGEXPLORERASK4::_PB_ACTION->setDefault(false);
    _DLGEXPLORERASK4::_PB_CANCEL->setDefault(true);
    _DLGEXPLORERASK4::_PB_CANCEL->setFocus();
  } else if (!params.confirmOnly) {
    _SLE_NEWNAME->selectAll();
    _SLE_NEWNAME->setFocus();
  } else {
    _DLGEXPLORERASK4::_PB_ACTION->setFocus();
  }
}

std::string DLGEXPLORERASK4::TEXTGET() const { return text::trim(gui::fromQt(_SLE_NEWNAME->text()).value_or("")); }

namespace {
const WindowRegistrar registeredExplorerAsk4(WindowClassInfo::of<DLGEXPLORERASK4>(windownames::DLGEXPLORERASK4,
                                                                                  WindowKind::Dialog)
                                                 .shows(layouts::_dlgExplorerAsk4::LAYOUT));
}  // namespace
