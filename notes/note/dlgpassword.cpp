/*
 * Asks for a note's password: the automatic system one or a private one with a hint. The
 * constructor sets up the form by mode, and the radio buttons and the mask tick then switch its
 * controls through CONTROLSPRIVATE and CONTROLSMASK. OK or Cancel writes the outcome to PASSDATA
 * before ending the dialog, so a caller reads PASSDATA after SHOW returns; ASKFORNOTE wraps the
 * whole sequence in one call.
 */
#include "notes/note/dlgpassword.h"

#include <initializer_list>

#include <QButtonGroup>
#include <QLineEdit>

#include "app/window_names.h"
#include "app/window_registry.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/text_basics.h"

_DLGPASSWORD::_DLGPASSWORD(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGPASSWORD::DLGPASSWORD(QWidget* owner, const Parameters& parameters) : _DLGPASSWORD(owner) {
  // The two password boxes share one place on the form; CONTROLSMASK shows one and hides the
  // other.
  _SLE_MaskWord->setGeometry(_SLE_Password->geometry());
  for (QLineEdit* box : std::initializer_list<QLineEdit*>{_SLE_Password, _SLE_MaskWord})
    box->setMaxLength(static_cast<int>(data::NoteCipher::PASSWORD_MAX));
  _SLE_Hint->setMaxLength(static_cast<int>(data::NoteCipher::HINT_MAX));
  _CK_Mask->setChecked(true);

  DIALOGMODE = parameters.mode;
  controls().setText(id::_SLE_Hint, parameters.hint.empty() ? std::string(DEFAULTHINT) : parameters.hint);
  setCaption(parameters.caption.empty() ? std::string("Select PASSWORD") : parameters.caption);
  controls().setText(id::_RB_Private, parameters.privateCaption.empty()
                                          ? std::string("Private Password for current Record")
                                          : parameters.privateCaption);
  controls().setText(id::_RB_Auto, parameters.automaticCaption.empty() ? std::string("Automatic System Password")
                                                                       : parameters.automaticCaption);
  if (DIALOGMODE == 1) {
    // Deciphering: the form is the note's; only its password is asked.
    if (QButtonGroup* group = _RB_Auto->group()) {
      // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
      // while both are cleared.
      group->setExclusive(false);
      _RB_Auto->setChecked(false);
      _RB_Private->setChecked(false);
      group->setExclusive(true);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(_RBG_Security), static_cast<QWidget*>(_RB_Auto), static_cast<QWidget*>(_RB_Private)})
      w->setEnabled(false);
    // Sets AUTOMATICPASSWORD to false, so OK reads the typed password although neither radio
    // button is checked.
    CONTROLSPRIVATE(true);
  } else {
    _RB_Auto->setChecked(true);
    // Called directly because setChecked does not emit clicked, the signal the handlers below
    // listen to.
    CONTROLSPRIVATE(false);
  }

  // BUTTONCLICK: the two forms and the mask tick.
  for (QRadioButton* button : {_RB_Auto, _RB_Private})
    connect(button, &QRadioButton::clicked, this,
            [this] { gui::guarded("_RBG_Security", [&] { CONTROLSPRIVATE(_RB_Private->isChecked()); }); });
  connect(_CK_Mask, &QCheckBox::clicked, this, [this] { gui::guarded("_CK_Mask", [&] { CONTROLSMASK(); }); });
}

void DLGPASSWORD::CONTROLSPRIVATE(bool isPrivate) {
  AUTOMATICPASSWORD = !isPrivate;
  for (QWidget* w : std::initializer_list<QWidget*>{_GBOX_Private, _CK_Mask, _SLE_Password, _SLE_MaskWord,
                                                    _TEXT_Password, _SLE_Hint, _TEXT_Hint})
    w->setEnabled(isPrivate);
  if (isPrivate) CONTROLSMASK();
}

void DLGPASSWORD::CONTROLSMASK() {
  const bool masked = _CK_Mask->isChecked();
  QLineEdit* shown = masked ? _SLE_MaskWord : _SLE_Password;
  QLineEdit* hidden = masked ? _SLE_Password : _SLE_MaskWord;
  hidden->hide();
  // Text is not carried over: changing the tick empties the box being left, so a masked password
  // is never revealed and must be typed again.
  hidden->clear();
  shown->show();
  shown->setFocus(Qt::OtherFocusReason);
}

int DLGPASSWORD::SHOW() {
  // Drops the answer of an earlier run, so a dialog closed without either button does not return
  // it.
  PASSDATA = {};
  return showModal();
}

void DLGPASSWORD::_PB_OK() {
  data::PASSDATA answer;
  if (AUTOMATICPASSWORD) {
    answer = {true, true, "", ""};
  } else {
    QLineEdit* box = _CK_Mask->isChecked() ? _SLE_MaskWord : _SLE_Password;
    // The boxes refuse what 1252 cannot hold, so the conversion always succeeds.
    const std::string password = runtime::Cp1252::upper(text::trim(gui::fromQt(box->text()).value_or("")));
    answer.automatic = false;
    // A blank entry still closes the dialog with result 1, but with ok false, so callers must test
    // ok and not the result alone.
    answer.ok = !password.empty();
    if (answer.ok) {
      answer.password = password;
      answer.hint = text::trim(gui::fromQt(_SLE_Hint->text()).value_or(""));
    }
  }
  PASSDATA = answer;
  endDialog(1);
}

void DLGPASSWORD::_PB_CANCEL() {
  PASSDATA = {};
  endDialog(2);
}

data::PASSDATA DLGPASSWORD::ASKFORNOTE(QWidget* owner, int mode, const std::string& hint) {
  Parameters parameters;
  parameters.mode = mode;
  parameters.hint = hint;
  parameters.caption = mode == 1 ? "Enter Private PASSWORD for this Note" : "Select PASSWORD";
  parameters.privateCaption = "Private Password for current Note";
  DLGPASSWORD dialog(owner, parameters);
  // The result code is ignored: after a cancel the returned PASSDATA is simply a default one.
  dialog.SHOW();
  return dialog.PASSDATA;
}

namespace {
// A namespace-scope constant, so the dialog class is registered during static initialisation,
// without an explicit call.
const WindowRegistrar registeredDLGPASSWORD(WindowClassInfo::of<DLGPASSWORD>(windownames::DLGPASSWORD,
                                                                             WindowKind::Dialog)
                                                .shows(layouts::_dlgPassWord::LAYOUT));
}  // namespace
