// The larger copy of one quick-help area's text, opened by a double click on the area: a
// modeless window over its help screen, captioned with the area's title, the caret at the start
// of the text. Escape or the close box closes it alone; its help screen closes it with itself.
#pragma once

#include <string>

#include <QPointer>

#include "platform/gui/dialog.h"
#include "resources/layouts/_dlgHelpPopup.h"

class UNIQUEWINDOWS;

// The pop-up's layout ("_dlgHelpPopup") with its text.
class _DLGHELPPOPUP : public gui::Dialog, public layouts::_dlgHelpPopup {
  Q_OBJECT
 public:
  explicit _DLGHELPPOPUP(QWidget* owner);
};

class DLGHELPPOPUP : public _DLGHELPPOPUP {
  Q_OBJECT
 public:
  // INIT: over the help screen, the text (1252 bytes of rich text) shown, captioned with the
  // title under which list holds it. It deletes itself when it closes.
  DLGHELPPOPUP(QWidget* owner, const std::string& title, const std::string& text, UNIQUEWINDOWS* list);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  // Takes the pop-up off its screen's list (once).
  void DESTROY();

  std::string title_;
  UNIQUEWINDOWS* list_ = nullptr;  // the screen's, which outlives its pop-ups
  bool destroyed_ = false;
};
