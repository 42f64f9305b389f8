// The exit-and-backup dialog: how the user leaves (exit, exit after backing up, or return to
// the application), where the backup goes (an external disk, a folder on the hard disk, or
// both), and whether the system indexes are rebuilt. OK stores the choices in the
// application's settings and hands the backup type, folder and external disk to the data
// master; the shell's exit sequence then runs the rebuild and the backup. Escape and the close
// box mean "Return to Application" and change nothing.
//
// The backup folder is a path field (SLEFILEPATH): it is not typed into, a double click opens
// the folder picker. The external disk's folder is typed, or picked with a double click.
//
// A backup needs a place: "Exit after Backing up Data" without a ticked destination, or with the
// external disk ticked but not named, is refused with a message and the dialog stays open. With
// the hard-disk backup ticked, the folder shown (a stored folder since removed) is created when
// it does not exist; one that cannot be created is refused with the reason and the dialog stays
// open. An empty folder field, or one naming no existing folder while the hard-disk backup is not
// ticked, goes back to the default backup folder (created when the hard-disk backup is ticked).
// The folder stored is the defragment's backup folder too: one no backup may take
// (data::backupFolderRefusal) is refused at OK whether the hard-disk backup is ticked or not,
// and nothing is stored. "Exit Application without Backup" needs no place for a backup and is
// never refused for one: a folder or disk no backup may take is not stored (the stored one
// stays, the log says why), and nothing is made.
#pragma once

#include <string>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgExitBackup.h"

namespace app {
class AppServices;
}  // namespace app

// The dialog's layout ("_dlgExitBackup") with its controls.
class _DLGEXITBACKUP : public KELDIALOGWINDOW, public layouts::_dlgExitBackup {
  Q_OBJECT
 public:
  _DLGEXITBACKUP(QWidget* owner, bool modal = true);

  // The exit-mode group's value: the name of its checked radio button ("_RB_ExitApp",
  // "_RB_ExitBackup", "_RB_ExitReturn"); "" when none is checked.
  std::string exitModeValue() const;
  // Checks the radio button of that name.
  void exitModeSet(const std::string& name);
};

class DLGEXITBACKUP : public _DLGEXITBACKUP {
  Q_OBJECT
 public:
  // INIT: the owner is the shell window; pathEditable lets the user name another backup folder.
  // The third argument is not used.
  DLGEXITBACKUP(QWidget* owner, bool pathEditable, bool flag = true);

  std::string BACKUPMODE = "R";  // after the dialog: "A", "B" or "R"
  std::string BACKUPPATHSTORED;
  std::string BACKUPPATHDEFAULT;  // the installation root's "backup/" folder
  bool PATHEDITABLE = false;
  std::string BACKUPTYPE;
  std::string BACKUPDEVICE;

  // Takes the choices and ends the dialog; refuses (and stays) when a backup has no place.
  void _PB_OK();
  // Whether "Rebuild System Files on Exit" is ticked.
  bool REINDEXSYSFILES() const;
  // Puts the default folder back when the folder edit names no existing folder (OK asks for it
  // only where the typed folder is not the backup's target, or when none was typed).
  void DIRCHECK();

  QIV_EVENTS(DLGEXITBACKUP, _DLGEXITBACKUP, _PB_OK)

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The path the folder edit or drive edit holds (gui::pathOf), trimmed of blanks.
  std::string trimmedText(const QLineEdit* edit) const;
  // Shows a refusal over the dialog.
  void refuse(const std::string& text);
  void pickFolderInto(QLineEdit* edit, const std::string& title);
  // Refuses (and answers false) a folder no backup may take, before anything is made there or
  // stored; which names it to the user ("The backup folder").
  bool backupFolderTaken(const std::string& folder, const std::string& which);
  // At an exit without backup: the place typed when a backup may take it, else the stored one,
  // the log saying why (which: "backup folder", "external disk").
  std::string placeKeptAtExit(const std::string& typed, const std::string& stored, const std::string& which);

  app::AppServices* app_ = nullptr;
  std::string installRoot_;   // the stored installation root, "" when none
  std::string storedDevice_;  // the external disk as stored
};
