#include "tools/dlgsetupuser.h"

#include <cstdlib>

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "app/app_services.h"
#include "app/msgbox.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/kelpathspec.h"
#include "core/sysid.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

// ---- the layout ----------------------------------------------------------------------------

_DLGSETUPUSER::_DLGSETUPUSER(QWidget* owner, bool modal) : KELDIALOGWINDOW(owner, LAYOUT, modal) {
  bindControls(controls());
}

// ---- the dialog ----------------------------------------------------------------------------

DLGSETUPUSER::DLGSETUPUSER(QWidget* owner, const std::string& offered)
    : _DLGSETUPUSER(owner, true), app_(app::AppServices::of(APP)) {
  bool developer = false;
  if (SYSID* identity = app_ ? app_->identity() : nullptr) {
    name_ = identity->NAME();
    nameTitle_ = identity->NAMETITLE(false);
    developer = identity->KELSYSTEM;
  }
  browse_ = app_ && app_->installPathBrowse();
  setCaption(caption() + " for " + nameTitle_);
  if (_TEXT_DIRINSTALL) _TEXT_DIRINSTALL->setText(gui::toQt("Where do you wish to Install " + nameTitle_ + "?"));
  if (_TEXTSHOW_INFO)
    _TEXTSHOW_INFO->setText(gui::toQt(nameTitle_ + "\nThis screen will install it on your computer, ready for use."));
  std::string folder = offered;
  if (browse_ && developer) {
    // A developer's machine keeps its installations in one work folder of the home folder.
    const char* home = std::getenv("HOME");
    folder = std::string(home && *home ? home : "") + "/work/kel/" + name_;
  }
  if (_SLE_DIRINSTALL) {
    gui::holdPath(_SLE_DIRINSTALL);
    gui::setPath(_SLE_DIRINSTALL, folder);
    if (!browse_) {
      // The offered folder cannot be changed, yet it is read whole: a disabled field showed it
      // greyed, cut at its left, and could not be scrolled. Read-only, it takes the keys and the
      // mouse (Home, End, the arrows, a selection to copy) and keeps the greyed background.
      _SLE_DIRINSTALL->setReadOnly(true);
      QPalette greyed = _SLE_DIRINSTALL->palette();
      greyed.setBrush(QPalette::Base, greyed.brush(QPalette::Window));
      _SLE_DIRINSTALL->setPalette(greyed);
      _SLE_DIRINSTALL->setCursorPosition(0);
      _SLE_DIRINSTALL->setToolTip(_SLE_DIRINSTALL->text());
    }
  }
  // The keys start on INSTALL, as they did while the field was disabled: Enter installs, and
  // Shift+Tab reaches the field to read it.
  if (!browse_) {
    if (QPushButton* install = layouts::_dlgSetupUser::_PB_INSTALL) install->setFocus();
  }
  // The button shares its name with its handler, which hides it here.
  if (QPushButton* button = layouts::_dlgSetupUser::_PB_BROWSE) button->setEnabled(browse_);
}

std::string DLGSETUPUSER::folderText() const {
  if (!_SLE_DIRINSTALL) return {};
  return text::trim(gui::pathOf(_SLE_DIRINSTALL));
}

void DLGSETUPUSER::_PB_INSTALL() {
  if (!VALIDATE()) return;
  USERPATH = FORMATPATH(folderText());
  USERSOUND = "1";
  endDialog(1);
}

void DLGSETUPUSER::_PB_QUIT() { endDialog(2); }

void DLGSETUPUSER::_PB_HELP() {
  HELPBOX("The DIRECTORY PATH shown is where " + nameTitle_ +
              " keeps your Notes Library: its tables, system files, sounds and backups.  It lies in your own data "
              "folder, which only you can change and which your backups of your home folder include.  The program "
              "itself stays where it was installed and is not copied." +
              std::string(browse_ ? "  BROWSE chooses another folder." : ""),
          std::string("APPLICATION SETUP"));
}

void DLGSETUPUSER::_PB_BROWSE() {
  if (!app_ || !browse_) return;
  std::string chosen = text::trim(app_->pickFolder("INSTALL " + name_ + " Files to...", folderText()));
  if (chosen.empty()) return;
  std::string bare = chosen;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  if (!text::upper(bare).ends_with(text::upper(name_))) chosen = FORMATPATH(chosen) + name_;
  if (_SLE_DIRINSTALL) gui::setPath(_SLE_DIRINSTALL, chosen);
}

bool DLGSETUPUSER::VALIDATE() {
  if (VALIDATEDIR()) return true;
  if (_SLE_DIRINSTALL) _SLE_DIRINSTALL->setFocus();
  ERRBOX("DIRECTORY PATH may not contain Blank Spaces in this Version!", std::string("SETUP"));
  return false;
}

bool DLGSETUPUSER::VALIDATEDIR() {
  if (!browse_) return true;
  const std::string folder = folderText();
  if (folder.empty()) return false;
  return KELPATHSPEC(FORMATPATH(folder)).DIRVALIDATE();
}

namespace {
const WindowRegistrar setupUserRegistered(WindowClassInfo::of<DLGSETUPUSER>(windownames::DLGSETUPUSER,
                                                                            WindowKind::Dialog)
                                              .shows(layouts::_dlgSetupUser::LAYOUT));
}  // namespace
