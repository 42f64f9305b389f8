/*
 * Asks which group of notes to delete and writes the answer through a reference into the caller's
 * string, which must therefore outlive the dialog. The deletion itself is left to the caller, on
 * result 1.
 */
#include "notes/query/dlgfiledelete.h"

#include "app/app_services.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/sysid.h"

_DLGFILEDELETE::_DLGFILEDELETE(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGFILEDELETE::DLGFILEDELETE(QWidget* owner, std::string& deleteType) : _DLGFILEDELETE(owner), deleteType_(deleteType) {
  setCaption(CAPTION);
  controls().setText(id::_RBG_DELETEOPTIONS, "Delete Note Group Options");
  const app::AppServices* app = app::AppServices::of(APP);
  // Without an identity the title is empty and the option's text simply lacks the name.
  const std::string title = app && app->identity() ? app->identity()->TITLE() : std::string();
  controls().setText(id::_RB_TAGGED, "All &Tagged Notes in " + title + " List");
  _RB_EXPIRED->setChecked(true);
  _CK_ARCHIVE->setChecked(false);
}

std::string DLGFILEDELETE::groupValue() const {
  if (_RB_EXPIRED->isChecked()) return "_RB_Expired";
  if (_RB_TAGGED->isChecked()) return "_RB_Tagged";
  return {};
}

void DLGFILEDELETE::_PB_DELETE() {
  const std::string value = groupValue();
  if (value.size() < 5) return;  // no option chosen: the dialog stays
  // The letter at index 4 tells the groups apart: "_RB_Expired" gives E and "_RB_Tagged" gives T.
  // Tagged notes without archiving thus return "TN". The length test above keeps substr within the
  // text.
  deleteType_ = value.substr(4, 1) + (_CK_ARCHIVE->isChecked() ? "Y" : "N");
  endDialog(1);
}

namespace {
const WindowRegistrar registeredDLGFILEDELETE(WindowClassInfo::of<DLGFILEDELETE>(windownames::DLGFILEDELETE,
                                                                                 WindowKind::Dialog)
                                                  .shows(layouts::_dlgFileDelete::LAYOUT));
}  // namespace
