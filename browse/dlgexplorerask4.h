// The tree views' ask-for dialog: a confirmation, a new name or a search text. The action button
// carries the action word, the caption the upper-cased caption, the message stands above the
// edit, which starts with the given text (a plain confirmation has none). The message is shown
// whole (the box grows for it, up to the screen) and can be selected and copied.
#pragma once

#include <string>

#include <QString>

#include "app/keldialogwindow.h"
#include "browse/keltreeview.h"
#include "resources/layouts/_dlgExplorerAsk4.h"

class QTextEdit;

class _DLGEXPLORERASK4 : public KELDIALOGWINDOW, public layouts::_dlgExplorerAsk4 {
  Q_OBJECT
 public:
  explicit _DLGEXPLORERASK4(QWidget* owner);
};

class DLGEXPLORERASK4 : public _DLGEXPLORERASK4 {
  Q_OBJECT
 public:
  DLGEXPLORERASK4(QWidget* owner, const ASK4PARAMS& params, uint16_t textLimit);

  // The edit's text without blanks around it.
  std::string TEXTGET() const;
  void _PB_ACTION() { endDialog(1); }
  void _PB_CANCEL() { endDialog(2); }

  QIV_EVENTS(DLGEXPLORERASK4, _DLGEXPLORERASK4, _PB_ACTION, _PB_CANCEL)

  // The text box that shows the message (its label stays hidden, holding the same text).
  QTextEdit* messageBox() const { return messageBox_; }

 private:
  void showMessageWhole(const QString& message, bool confirmOnly);

  QTextEdit* messageBox_ = nullptr;
};
