#include "tools/dlgexitbackup.h"

#include <filesystem>

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/app_services.h"
#include "app/errormaster.h"
#include "app/msgbox.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/kelpathspec.h"
#include "core/sysid.h"
#include "data/datamaster.h"
#include "data/family_backup.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/text_boundary.h"
#include "platform/system/file_system.h"
#include "platform/system/stored_path.h"
#include "platform/runtime/text_basics.h"
#include "windows/slefilepath.h"

// ---- the layout ----------------------------------------------------------------------------

_DLGEXITBACKUP::_DLGEXITBACKUP(QWidget* owner, bool modal) : KELDIALOGWINDOW(owner, LAYOUT, modal) {
  bindControls(controls());
}

std::string _DLGEXITBACKUP::exitModeValue() const {
  using name = layouts::_dlgExitBackup::name;
  if (_RB_ExitApp && _RB_ExitApp->isChecked()) return std::string(name::_RB_ExitApp);
  if (_RB_ExitBackup && _RB_ExitBackup->isChecked()) return std::string(name::_RB_ExitBackup);
  if (_RB_ExitReturn && _RB_ExitReturn->isChecked()) return std::string(name::_RB_ExitReturn);
  return {};
}

void _DLGEXITBACKUP::exitModeSet(const std::string& name) {
  for (QRadioButton* button : {_RB_ExitApp, _RB_ExitBackup, _RB_ExitReturn})
    if (button) button->setChecked(button->objectName().toStdString() == name);
}

// ---- the dialog ----------------------------------------------------------------------------

DLGEXITBACKUP::DLGEXITBACKUP(QWidget* owner, bool pathEditable, bool /*flag*/)
    : _DLGEXITBACKUP(owner, true), PATHEDITABLE(pathEditable), app_(app::AppServices::of(APP)) {
  std::vector<std::string> stored(5);
  if (SYSID* identity = app_ ? app_->identity() : nullptr)
    // Read as stored: a read that leaves the placeholder behind wrote "<Unknown>" as the backup
    // disk and folder whenever the dialog ended unanswered (the end of the session).
    stored = identity->storedAppValues({"BackupMode", "BackupType", "BackupDevice", "BackupPath", "InstallRoot"});
  const std::string& mode = stored[0];

  using name = layouts::_dlgExitBackup::name;
  exitModeSet(std::string(mode == "A" ? name::_RB_ExitApp : mode == "B" ? name::_RB_ExitBackup : name::_RB_ExitReturn));

  // The boxes start as the last exit left them; without a stored type, the hard-disk backup.
  BACKUPTYPE = stored[1].empty() ? std::string("BH") : stored[1];
  if (BACKUPTYPE == "F") {
    _CK_BackupHarddisk->setEnabled(false);
    _SLE_Dir->setEnabled(false);
  }
  if (BACKUPTYPE == "H") {
    _CK_BackupFloppy->setEnabled(false);
    _SLE_Drive->setEnabled(false);
  }
  _CK_BackupFloppy->setChecked(BACKUPTYPE.find('F') != std::string::npos);
  _CK_BackupHarddisk->setChecked(BACKUPTYPE.find('H') != std::string::npos);

  // Both fields hold the file system's names; an older build stored a typed one in 1252.
  gui::holdPath(_SLE_Drive);
  gui::setPath(_SLE_Drive, sys::storedPath(stored[2]));
  storedDevice_ = sys::storedPath(stored[2]);
  BACKUPPATHSTORED = sys::storedPath(stored[3]);
  const std::string storedRoot = sys::storedPath(stored[4]);
  const std::string root = storedRoot.empty() ? std::string() : FORMATPATH(storedRoot);
  BACKUPPATHDEFAULT = root.empty() ? std::string() : root + "backup/";
  installRoot_ = root;

  _SLE_Dir->PICKERTYPE = SLEFILEPATH::FOLDER;
  _SLE_Dir->CAPTION = "Backup Folder";
  if (PATHEDITABLE) {
    // A first exit has no stored folder yet: the default stands in the field.
    _SLE_Dir->CURRENTTEXT(BACKUPPATHSTORED.empty() ? BACKUPPATHDEFAULT : BACKUPPATHSTORED);
  } else {
    // Greyed by the field's own disabled brush.
    _SLE_Dir->CURRENTTEXT(BACKUPPATHDEFAULT);
    _SLE_Dir->DISABLE();
  }
  _SLE_Drive->installEventFilter(this);
  _SLE_Dir->setToolTip(QStringLiteral("Double-click to choose a folder"));
  _SLE_Drive->setToolTip(QStringLiteral("The folder of the external disk; double-click to choose it"));
}

bool DLGEXITBACKUP::REINDEXSYSFILES() const { return _CK_ReindexSysFiles && _CK_ReindexSysFiles->isChecked(); }

std::string DLGEXITBACKUP::trimmedText(const QLineEdit* edit) const {
  if (!edit) return {};
  return text::trim(gui::pathOf(edit));
}

void DLGEXITBACKUP::refuse(const std::string& text) { ERRBOX(text, std::string("EXIT AND BACKUP")); }

bool DLGEXITBACKUP::backupFolderTaken(const std::string& folder, const std::string& which) {
  const std::string why = data::backupFolderRefusal(folder, installRoot_);
  if (why.empty()) return true;
  refuse(which + " " + folder + " cannot take the backup: " + why + ".  Choose another folder.");
  return false;
}

std::string DLGEXITBACKUP::placeKeptAtExit(const std::string& typed, const std::string& stored,
                                           const std::string& which) {
  if (typed.empty() || typed[0] != '/') return typed;
  const std::string why = data::backupFolderRefusal(FORMATPATH(typed), installRoot_);
  if (why.empty()) return typed;
  // Not a box on the way out: the log says why the place shown was not kept.
  if (ERRORMASTER* errors = app_ ? app_->errorMaster() : nullptr)
    errors->INFOLOGWRITE("The " + which + " " + typed + " was not stored at the exit without backup: it cannot take " +
                         "the backup (" + why + ").  The stored one stays: " + (stored.empty() ? "none" : stored) +
                         ".");
  return stored;
}

void DLGEXITBACKUP::DIRCHECK() {
  const std::string folder = trimmedText(_SLE_Dir);
  if (!folder.empty() && data::ISDIRECTORY(FORMATPATH(folder))) return;
  if (app_) app_->ERR24("INVALID Backup Path.  Resetting to default...", "CLICK");
  _SLE_Dir->CURRENTTEXT(BACKUPPATHDEFAULT);
}

void DLGEXITBACKUP::_PB_OK() {
  const std::string value = exitModeValue();
  const std::string mode = value.size() > 8 ? value.substr(8, 1) : std::string("R");
  if (mode == "R") {
    BACKUPMODE = "R";
    endDialog(1);
    return;
  }

  const bool toDisk = _CK_BackupFloppy->isChecked();
  const bool toFolder = _CK_BackupHarddisk->isChecked();
  const std::string typedDevice = trimmedText(_SLE_Drive);
  std::string type = BACKUPTYPE.find('B') != std::string::npos ? "B" : "";
  if (toDisk) type += "F";
  if (toFolder) type += "H";

  // A backup with nowhere to go would exit without a backup and without a word.
  if (mode == "B" && !toDisk && !toFolder) {
    refuse(
        "Exit after Backing up Data needs a place for the backup: tick \"Backup to External Disk\" "
        "or \"Backup Data to Harddisk\", or choose another Exit Mode.");
    return;
  }
  if (mode == "B" && toDisk && typedDevice.empty()) {
    refuse(
        "Backup to External Disk needs the disk: type the folder where the external disk is "
        "mounted, or double-click the box to choose it.");
    return;
  }

  // The hard-disk backup goes where the user typed, made below when it does not exist yet; a
  // folder the backup does not use, or none typed, goes back to the default.
  std::string folder = trimmedText(_SLE_Dir);
  if (!toFolder || folder.empty()) {
    DIRCHECK();
    folder = trimmedText(_SLE_Dir);
  }
  std::string device = typedDevice;
  if (mode == "A") {
    // Leaving without a backup needs no place for one: a folder or disk no backup may take
    // neither keeps the user in the program nor is stored (the stored one stays), and nothing is
    // made for a backup that does not run.
    folder = placeKeptAtExit(folder, BACKUPPATHSTORED, "backup folder");
    device = placeKeptAtExit(device, storedDevice_, "external disk");
  } else {
    // The backup would refuse it at the exit, and the defragment takes the stored folder
    // whatever the box says: refused now, before it is made or stored, ticked or not.
    if (toDisk && !device.empty() && device[0] == '/' && !backupFolderTaken(FORMATPATH(device), "The external disk"))
      return;
    if (!folder.empty() && !backupFolderTaken(FORMATPATH(folder), "The backup folder")) return;
  }
  if (toFolder && mode != "A") {
    if (folder.empty()) {
      refuse(
          "Backup Data to Harddisk needs a backup folder, and no installation folder is known "
          "to hold the default one.  Choose a folder, or untick \"Backup Data to Harddisk\".");
      return;
    }
    if (!data::ISDIRECTORY(FORMATPATH(folder))) {
      std::error_code error;
      std::filesystem::create_directories(sys::resolvePath(FORMATPATH(folder)), error);
      if (error || !data::ISDIRECTORY(FORMATPATH(folder))) {
        refuse("The backup folder " + FORMATPATH(folder) + " could not be created: " +
               (error ? error.message() : std::string("unknown error")) + ".  Choose another folder.");
        return;
      }
    }
  }
  folder = folder.empty() ? std::string() : FORMATPATH(folder);

  BACKUPMODE = mode;
  BACKUPDEVICE = device;
  BACKUPTYPE = type;
  if (app_ && app_->dataMaster()) {
    // The disk typed now is the one this exit's backup asks for, not the one read at start-up.
    app_->dataMaster()->BACKUPDATAINIT(BACKUPMODE, folder, BACKUPDEVICE, BACKUPTYPE);
    app_->dataMaster()->BACKUPTYPESET(BACKUPTYPE, folder);
  }
  if (SYSID* identity = app_ ? app_->identity() : nullptr)
    identity->REGISTRYAPPSET({{"BackupMode", BACKUPMODE},
                              {"BackupType", BACKUPTYPE},
                              {"BackupPath", folder},
                              {"BackupDevice", BACKUPDEVICE}});
  endDialog(1);
}

void DLGEXITBACKUP::pickFolderInto(QLineEdit* edit, const std::string& title) {
  if (!edit || !edit->isEnabled() || !app_) return;
  const std::string chosen = app_->pickFolder(title, trimmedText(edit));
  if (!chosen.empty()) gui::setPath(edit, FORMATPATH(chosen));
}

bool DLGEXITBACKUP::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched == _SLE_Drive) {
    pickFolderInto(_SLE_Drive, "External Backup Disk");
    return true;
  }
  return _DLGEXITBACKUP::eventFilter(watched, event);
}

// ---- the shell asks it at exit -------------------------------------------------------------

namespace {

KELSHELLWINDOW::ExitChoice askExit(QIVSHELLWINDOW& shell, bool pathEditable) {
  DLGEXITBACKUP dialog(&shell, pathEditable, true);
  dialog.showModal();
  KELSHELLWINDOW::ExitChoice choice;
  choice.mode = dialog.BACKUPMODE;
  choice.reindex = dialog.REINDEXSYSFILES();
  return choice;
}

const WindowRegistrar registeredDLGEXITBACKUP(WindowClassInfo::of<DLGEXITBACKUP>(windownames::DLGEXITBACKUP,
                                                                                 WindowKind::Dialog)
                                                  .shows(layouts::_dlgExitBackup::LAYOUT)
                                                  .opens(QIVSHELLWINDOW::ExitAskClass(askExit)));

}  // namespace
