// The uninstall dialog: tells what removing the application does, in two steps, and asks for
// the confirmation. UNINSTALL ends it with 1, CANCEL (and the close box) with 0.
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
  explicit DLGUNINSTALL(QWidget* owner);

  void _PB_UNINSTALL() { endDialog(1); }
  void _PB_CANCEL() { endDialog(0); }

  QIV_EVENTS(DLGUNINSTALL, _DLGUNINSTALL, _PB_UNINSTALL, _PB_CANCEL)
};
