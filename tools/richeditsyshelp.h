// RICHEDITSYSHELP: one help area of a quick-help screen (DLGHELPBASIC): a help text of the help
// table by its code, read-only on light grey, translated by its screen's table. A double click
// opens the larger pop-up copy of its text, one per area title.
#pragma once

#include <string>

#include "tools/richeditesc.h"

class RICHEDITSYSHELP : public RICHEDITESC {
  Q_OBJECT
 public:
  explicit RICHEDITSYSHELP(QWidget* owner);

  // The area's title (the pop-up's caption).
  std::string LABEL;

  // Shows the help text of the code, translated when the screen has its table.
  void VALUEGET(const std::string& code);
  // The text shown (translated, 1252 bytes) and the code it came from.
  const std::string& VALUE() const { return value_; }
  const std::string& code() const { return code_; }

  // The area's background (the tool-tips area has a darker one).
  void setBackground(const QColor& colour);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::string value_;
  std::string code_;
};
