/*
 * Fills the uninstall dialog's labels from the application's identity and the two counts passed
 * in, then hands the answer back in two parts: the dialog's result and KEEPDATA. Nothing is
 * counted or removed here; that is left to the code that opens the dialog.
 */
#include "tools/dlguninstall.h"

#include <QCheckBox>
#include <QLabel>

#include "app/app_services.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/sysid.h"
#include "platform/gui/text_boundary.h"

_DLGUNINSTALL::_DLGUNINSTALL(QWidget* owner, bool modal) : KELDIALOGWINDOW(owner, LAYOUT, modal) {
  bindControls(controls());
}

DLGUNINSTALL::DLGUNINSTALL(QWidget* owner, long notes, long backups) : _DLGUNINSTALL(owner, true) {
  // These values stand when no application services or identity can be reached, so the dialog
  // still has a title and an address to show.
  std::string nameTitle = "QIV";
  std::string description;
  std::string url = ::KEL().URL;
  app::AppServices* app = app::AppServices::of(APP);
  if (SYSID* identity = app ? app->identity() : nullptr) {
    nameTitle = identity->NAMETITLE(false);
    description = identity->DESC();
    url = identity->KEL.URL;
  }
  auto show = [](QLabel* label, const std::string& text) {
    if (label) label->setText(gui::toQt(text));
  };
  show(_TEXTSHOW_TITLE, nameTitle);
  show(_TEXTSHOW_SUBTITLE, description);
  // This system keeps its settings in its own store, not in a system registry.
  show(_TEXTSHOW_INFO1,
       "Selecting UNINSTALL below will remove Entries from the settings store and all related Files from your "
       "Computer.");
  // Knows kNotCounted and real numbers only: 1 gives "1 note", 0 gives "0 notes". The -1 of an
  // unreadable notes table must be caught before the call, or it would read "-1 notes".
  const auto counted = [](long n, const char* one, const char* many) {
    if (n == kNotCounted) return std::string("their count could not be taken");
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  // A table that cannot be read still holds the notes, and a folder that was not looked into
  // may hold any number: neither is told as none.
  show(_TEXTSHOW_DATA, "UNINSTALL also deletes your notes (" +
                           (notes == -1 ? std::string("their table could not be read to count them")
                                        : counted(notes, "note", "notes")) +
                           ") and your backups (" + counted(backups, "file", "files") + ") unless you keep them.");
  if (_CK_KEEPDATA) _CK_KEEPDATA->setChecked(true);
  show(_TEXTSHOW_THANKS, "Thank you for reviewing " + nameTitle);
  show(_TEXTSHOW_VISIT, "Bookmark and visit " + url + ", a creative multi-dimensional portal.");
}

void DLGUNINSTALL::_PB_UNINSTALL() {
  // Without a check box the user had no way to choose, so the data is kept. Set before endDialog,
  // so the answer is in place once the dialog has ended.
  KEEPDATA = !_CK_KEEPDATA || _CK_KEEPDATA->isChecked();
  endDialog(1);
}

namespace {
const WindowRegistrar uninstallRegistered(WindowClassInfo::of<DLGUNINSTALL>(windownames::DLGUNINSTALL,
                                                                            WindowKind::Dialog)
                                              .shows(layouts::_dlgUninstall::LAYOUT));
}  // namespace
