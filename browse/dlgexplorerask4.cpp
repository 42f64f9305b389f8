/*
 * Fills the dialog from ASK4PARAMS in the constructor, then hands the message to showMessageWhole,
 * which swaps the label for a text box and makes room for it. Focus and default button are settled
 * last, because they depend on the kind of question: deletion, input or plain confirmation. A
 * button ends the dialog with 1 or 2, and the caller reads the entered text through TEXTGET.
 */
#include "browse/dlgexplorerask4.h"

#include <QPushButton>
#include <QRect>
#include <QTextEdit>

#include "app/window_names.h"
#include "app/window_registry.h"
#include "platform/gui/box_text.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

_DLGEXPLORERASK4::_DLGEXPLORERASK4(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGEXPLORERASK4::DLGEXPLORERASK4(QWidget* owner, const ASK4PARAMS& params, uint16_t textLimit)
    : _DLGEXPLORERASK4(owner) {
  // A word without an access key gets one on its first letter: "Delete" becomes "&Delete", while
  // "Mo&ve" stays as it is.
  _DLGEXPLORERASK4::_PB_ACTION->setText(
      gui::toQt(params.action.find('&') == std::string::npos ? "&" + params.action : params.action));
  setCaption(text::upper(params.caption));
  // A limit of 0 leaves the edit's own maximum. The limit is set before the text, so a longer
  // starting text is cut to it.
  if (textLimit > 0) _SLE_NEWNAME->setMaxLength(textLimit);
  _TEXTSHOW_NAME->setText(gui::toQt(params.message));
  _SLE_NEWNAME->setText(gui::toQt(params.text));
  gui::guardCp1252(_SLE_NEWNAME);
  showMessageWhole(gui::toQt(params.message), params.confirmOnly);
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

void DLGEXPLORERASK4::showMessageWhole(const QString& message, bool confirmOnly) {
  // A confirmation has nothing to type: its question takes the edit's row too, and no empty
  // greyed field stands under it.
  QRect place = _TEXTSHOW_NAME->geometry();
  if (confirmOnly) {
    place = place.united(_SLE_NEWNAME->geometry());
    _SLE_NEWNAME->hide();
  }
  QSize growth;
  messageBox_ = gui::placeBoxText(this, place, message, _TEXTSHOW_NAME->font(), &growth);
  messageBox_->setObjectName(QStringLiteral("_TEXTSHOW_NAME_whole"));
  _TEXTSHOW_NAME->hide();
  if (growth.isNull()) return;
  setClientSize(clientSize() + growth);
  // The edit moves down by the full growth and widens with it. The buttons below shift by half the
  // added width, so the pair keeps its place about the middle: a growth of 40 by 30 moves them 20
  // right and 30 down.
  _SLE_NEWNAME->setGeometry(_SLE_NEWNAME->x(), _SLE_NEWNAME->y() + growth.height(),
                            _SLE_NEWNAME->width() + growth.width(), _SLE_NEWNAME->height());
  for (QPushButton* button : {_DLGEXPLORERASK4::_PB_ACTION, _DLGEXPLORERASK4::_PB_CANCEL})
    button->move(button->x() + growth.width() / 2, button->y() + growth.height());
}

std::string DLGEXPLORERASK4::TEXTGET() const { return text::trim(gui::fromQt(_SLE_NEWNAME->text()).value_or("")); }

namespace {
const WindowRegistrar registeredExplorerAsk4(WindowClassInfo::of<DLGEXPLORERASK4>(windownames::DLGEXPLORERASK4,
                                                                                  WindowKind::Dialog)
                                                 .shows(layouts::_dlgExplorerAsk4::LAYOUT));
}  // namespace
