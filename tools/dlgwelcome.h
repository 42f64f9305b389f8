// The welcome screen of a start: it announces the six lessons of the tutorial and points to the
// help overview. The start-up shows it modally over the shell while the user's flag for the
// screen "!" lets it open, and starts the lessons after it.
//
// Its one choice is the check box "Don't open this Welcome screen when <title> starts.", ticked
// whatever was stored: OK (clicked) records the box for "!", so the welcome shows once unless
// the user unticks it; the close box records nothing. After OK a version 4.12 tells the user
// where the free upgrade is.
#pragma once

#include <string>
#include <vector>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgWelcome.h"

// The dialog's layout ("_dlgWelcome") with its controls.
class _DLGWELCOME : public KELDIALOGWINDOW, public layouts::_dlgWelcome {
  Q_OBJECT
 public:
  explicit _DLGWELCOME(QWidget* owner);
};

class DLGWELCOME : public _DLGWELCOME {
  Q_OBJECT
 public:
  static constexpr const char* SCREENID = "!";
  // The version that was posted on download sites and is offered a free upgrade.
  static constexpr const char* POSTEDVERSION = "4.12";

  // INIT: texts[0] is the caption, texts[2] the application's title.
  DLGWELCOME(QWidget* owner, const std::vector<std::string>& texts);

  std::string NAMETITLE;

  // Ends the dialog, then the version notice.
  void _PB_OK();
  // The notice for a version: "" for every version but the posted one. webPage is where the
  // upgrade is offered.
  static std::string VERSIONNOTICE(const std::string& version, const std::string& title, const std::string& webPage);

  QIV_EVENTS(DLGWELCOME, _DLGWELCOME, _PB_OK)
};
