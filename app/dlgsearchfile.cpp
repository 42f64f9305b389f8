/*
 * Sets up a text search dialog, runs it modally and hands out what the user entered. The getters
 * read the controls directly, so the dialog object must still exist when the caller asks for the
 * answers after SHOW.
 */
#include "app/dlgsearchfile.h"

#include "app/window_names.h"
#include "app/window_registry.h"

_DLGSEARCHFILE::_DLGSEARCHFILE(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGSEARCHFILE::DLGSEARCHFILE(QWidget* owner, const std::string& fieldText) : _DLGSEARCHFILE(owner) {
  _RB_Or->setChecked(true);
  controls().setText(id::_TEXTSHOW_FIELDNAMES, fieldText);
  _SLE_SEARCHFOR->setFocus(Qt::OtherFocusReason);
}

int DLGSEARCHFILE::SHOW() {
  // Set again on each run, so a dialog shown a second time also starts in the edit.
  _SLE_SEARCHFOR->setFocus(Qt::OtherFocusReason);
  RESULT = showModal();
  return RESULT;
}

std::string DLGSEARCHFILE::SEARCHTEXT() const { return controls().text(id::_SLE_SEARCHFOR).value_or(""); }
bool DLGSEARCHFILE::CASESENSITIVE() const { return _CK_CASESENSITIVE->isChecked(); }
bool DLGSEARCHFILE::WHOLEWORDS() const { return _CK_WHOLEWORDS->isChecked(); }
// Gives the control's name as the group's value; ALLWORDS compares it with the same name constant.
std::string DLGSEARCHFILE::ANDORVALUE() const {
  if (_RB_And->isChecked()) return std::string(name::_RB_And);
  if (_RB_Or->isChecked()) return std::string(name::_RB_Or);
  return {};
}

namespace {
const WindowRegistrar registeredDLGSEARCHFILE(WindowClassInfo::of<DLGSEARCHFILE>(windownames::DLGSEARCHFILE,
                                                                                 WindowKind::Dialog)
                                                  .shows(layouts::_dlgSearchFile::LAYOUT));
}  // namespace
