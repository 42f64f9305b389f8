#include "app/dlgask4.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/gui/event_target.h"
#include "platform/runtime/text_basics.h"

_DLGASK4::_DLGASK4(QWidget* owner) : KELDIALOGWINDOW(owner, "_dlgAsk4") {
  _TEXT_PROMPT = controls().get<QLabel>(100);
  _SLE_PROMPT = controls().get<QLineEdit>(101);
  _PB_OK = controls().get<QPushButton>(102);
  _PB_CANCEL = controls().get<QPushButton>(103);
}

DLGASK4::DLGASK4(QWidget* owner) : _DLGASK4(owner) {}

bool DLGASK4::handleEvent(std::string_view event) {
  static const gui::DispatchTable<DLGASK4> table{{"_PB_OK", &DLGASK4::_PB_OK},
                                                 {"_PB_CANCEL", &DLGASK4::_PB_CANCEL}};
  return table.run(*this, event) || _DLGASK4::handleEvent(event);
}


std::string ASK4(const std::string& prompt, const std::optional<std::string>& startText,
                 const std::optional<int>& textLimit, const std::optional<std::string>& caption) {
  DLGASK4 dialog(nullptr);
  if (startText) dialog.controls().setText(101, *startText);
  if (textLimit && *textLimit > 0) dialog.edit()->setMaxLength(*textLimit);
  if (caption) dialog.setCaption(*caption);
  dialog.controls().setText(100, prompt);
  std::string answer;
  if (dialog.showModal() == 1) answer = text::trim(dialog.controls().text(101).value_or(""));
  return answer;
}
