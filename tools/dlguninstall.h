// The uninstall dialog: tells what removing the application does, in two steps, and asks for
// the confirmation. UNINSTALL ends it with 1, CANCEL (and the close box) with 0. It says that
// the notes and the backups go with the installation, with their counts, and offers to keep
// them: kept unless the user clears the check box.
#pragma once

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgUninstall.h"

// The dialog's layout ("_dlgUninstall") with its controls.
class _DLGUNINSTALL : public KELDIALOGWINDOW, public layouts::_dlgUninstall {
  Q_OBJECT
 public:
  explicit _DLGUNINSTALL(QWidget* owner, bool modal = true);
};

class DLGUNINSTALL : public _DLGUNINSTALL {
  Q_OBJECT
 public:
  // A count that was not taken: the folder is no installation of this program and was not
  // looked into.
  static constexpr long kNotCounted = -2;
  // notes: the notes the installation holds (-1: its notes table could not be read to count
  // them); backups: the files of its backup folder; either kNotCounted.
  DLGUNINSTALL(QWidget* owner, long notes = 0, long backups = 0);

  void _PB_UNINSTALL();
  void _PB_CANCEL() { endDialog(0); }

  // Read after the dialog ended with 1: the notes and the backups stay.
  bool KEEPDATA = true;

  QIV_EVENTS(DLGUNINSTALL, _DLGUNINSTALL, _PB_UNINSTALL, _PB_CANCEL)
};
