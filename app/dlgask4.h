// The prompt dialog: asks for one line of text.
#pragma once

#include <optional>
#include <string>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgAsk4.h"

class _DLGASK4 : public KELDIALOGWINDOW, public layouts::_dlgAsk4 {
  Q_OBJECT
 public:
  explicit _DLGASK4(QWidget* owner);
};

class DLGASK4 : public _DLGASK4 {
  Q_OBJECT
 public:
  explicit DLGASK4(QWidget* owner = nullptr);
  void _PB_OK() { endDialog(1); }
  void _PB_CANCEL() { endDialog(2); }
  QIV_EVENTS(DLGASK4, _DLGASK4, _PB_OK, _PB_CANCEL)
};

// Asks for a line of text (1252 bytes): the entered text without blanks around it when
// confirmed with "&OK"; "" when cancelled or closed. A given caption replaces
// "INFORMATION REQUIRED"; a text limit caps the characters the edit accepts.
std::string ASK4(const std::string& prompt, const std::optional<std::string>& startText = {},
                 const std::optional<int>& textLimit = {}, const std::optional<std::string>& caption = {});
