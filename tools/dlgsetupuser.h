// The set-up dialog: the one screen of an installation, which confirms the installation folder.
// It answers 1 (install) or 2 (quit) and hands the folder and the sound flag to the installer.
// Normally the folder is the one offered, shown in a read-only field on a greyed background (it
// scrolls and copies); when the application lets the user choose (INSTALLPATHBROWSE), the folder
// is typed or browsed to, and made when it is missing.
#pragma once

#include <string>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgSetupUser.h"

namespace app {
class AppServices;
}  // namespace app

// The dialog's layout ("_dlgSetupUser") with its controls.
class _DLGSETUPUSER : public KELDIALOGWINDOW, public layouts::_dlgSetupUser {
  Q_OBJECT
 public:
  explicit _DLGSETUPUSER(QWidget* owner, bool modal = true);
};

class DLGSETUPUSER : public _DLGSETUPUSER {
  Q_OBJECT
 public:
  // INIT: no owner for the installer; offered is the folder an installation goes to when the
  // user may not choose, or chooses nothing else.
  DLGSETUPUSER(QWidget* owner, const std::string& offered);

  std::string USERPATH;   // the confirmed folder with exactly one trailing "/"
  std::string USERSOUND;  // "1"

  void _PB_INSTALL();
  void _PB_QUIT();
  void _PB_HELP();
  void _PB_BROWSE();
  bool VALIDATE();
  bool VALIDATEDIR();

  QIV_EVENTS(DLGSETUPUSER, _DLGSETUPUSER, _PB_INSTALL, _PB_QUIT, _PB_HELP, _PB_BROWSE)

 private:
  std::string folderText() const;

  app::AppServices* app_ = nullptr;
  bool browse_ = false;
  std::string name_ = "QIV";
  std::string nameTitle_ = "QIV";
};
