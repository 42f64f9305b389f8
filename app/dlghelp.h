// The about box: the application's name and title with its version, the maker with its
// copyright line and web address, and the folder the system is installed in. The shell opens
// it modally from its help commands (KELSHELLWINDOW::APPHELPDIALOGDLL).
#pragma once

#include <string>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgHelp.h"

class _DLGHELP : public KELDIALOGWINDOW, public layouts::_dlgHelp {
  Q_OBJECT
 public:
  explicit _DLGHELP(QWidget* owner);
};

class DLGHELP : public _DLGHELP {
  Q_OBJECT
 public:
  // After the maker's name in capitals in the caption.
  static constexpr const char* DESCRIPTION = " - Notes, Outlines and Topics Software";
  static constexpr const char* COPYRIGHT = "Copyright (c) 1996-2026 Quorva Software Systems.  All rights reserved.";

  // INIT: the texts filled from the running application's identity; extra is the caller's
  // word, which the box does not show.
  DLGHELP(QWidget* owner, const std::string& extra);

  void _PB_OK() { endDialog(1); }
  QIV_EVENTS(DLGHELP, _DLGHELP, _PB_OK)
};
