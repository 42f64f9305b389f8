#include "tools/dlgsuggestionbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "app/app_services.h"
#include "app/emaildata.h"
#include "app/errormaster.h"
#include "app/kelshellwindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/sysid.h"
#include "data/datamaster.h"
#include "platform/runtime/text_basics.h"

namespace {

constexpr const char* SUGGESTION_CRLF = "\r\n";

// The comment without the blanks, tabs and line ends around it.
std::string suggestionCommentTrimmed(const std::string& text) {
  const char* const space = " \t\r\n";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

_DLGSUGGESTIONBOX::_DLGSUGGESTIONBOX(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

DLGSUGGESTIONBOX::DLGSUGGESTIONBOX(QWidget* owner) : _DLGSUGGESTIONBOX(owner) {
  app::AppServices* app = app::AppServices::of(APP);
  const SYSID* identity = app ? app->identity() : nullptr;
  const std::string nameTitle = identity ? identity->NAMETITLE() : std::string();
  CAPTIONSET(nameTitle + " Suggestion Box");
  controls().setText(id::_TEXTSHOW_NOTICE, NOTICE);

  const std::string section = identity ? identity->ID() + "\\" + identity->NAME() + "\\AppData" : std::string();
  MAILDATA = std::make_unique<EMAILDATA>(section,
                                         std::vector<EMAILDATA::RegDataPair>{{"Version Installed", "InstallVersion"}});
  if (const data::DATAMASTER* master = app ? app->dataMaster() : nullptr; master && master->PATHSVALID())
    MAILDATA->EFILESATTACH = ERRORMASTER::REPORTFILES(master->PATHERR(), identity ? identity->NAME() : std::string());
  footer_ = "UserName: " + MAILDATA->ENAMEFROM + SUGGESTION_CRLF + "UserEmail: " + MAILDATA->EADDRESSFROM +
            SUGGESTION_CRLF + "SMTP Server: " + MAILDATA->SMTPSERVER;
  MAILDATA->EMAILFOOTER = footer_;

  controls().setText(id::_SLE_TO, MAILDATA->EADDRESSTO);
  // Without a name of the user's the sender is the address alone (the account's, when the user
  // gave none), which the box shows rather than an empty sender.
  fromShown_ = MAILDATA->ENAMEFROM.empty() ? MAILDATA->EADDRESSFROM : MAILDATA->ENAMEFROM;
  controls().setText(id::_SLE_FROM, fromShown_);
  MAILDATA->ESUBJECT = nameTitle + " Comment";
  controls().setText(id::_SLE_SUBJECT, MAILDATA->ESUBJECT);
  _MLE_EMESSAGE->setFocus(Qt::OtherFocusReason);
}

DLGSUGGESTIONBOX::~DLGSUGGESTIONBOX() = default;

void DLGSUGGESTIONBOX::_PB_SEND() {
  if (!MAILDATA) return;
  app::AppServices* app = app::AppServices::of(APP);
  const std::string comment = suggestionCommentTrimmed(controls().text(id::_MLE_EMESSAGE).value_or(""));
  if (comment.empty()) {
    _MLE_EMESSAGE->setFocus(Qt::OtherFocusReason);
    if (app) app->ERR24(NOCOMMENT, "DING");
    return;
  }
  POINTERACTIONON();
  _DLGSUGGESTIONBOX::_PB_SEND->setEnabled(false);

  // The sender's name as the user left it (the address shown for want of a name is no name);
  // the subject stays as the box prepared it.
  const std::string from = text::trim(controls().text(id::_SLE_FROM).value_or(fromShown_));
  if (!(MAILDATA->ENAMEFROM.empty() && from == fromShown_)) MAILDATA->ENAMEFROM = from;
  // Built from the opening's footer for every attempt, so that a retry carries the version
  // lines once.
  const SYSID* identity = app ? app->identity() : nullptr;
  MAILDATA->EMAILFOOTER = footer_ + SUGGESTION_CRLF + "Version Current: " + (identity ? identity->VERSION() : "") +
                          SUGGESTION_CRLF + MAILDATA->REGDATAASSTRING(true);
  MAILDATA->EMAILBODY = comment + SUGGESTION_CRLF;
  MAILDATA->SMTPSEND(true);

  if (MAILDATA->SMTPSUCCESS) {
    if (app) app->MSG24(SENT);
    MAILDATA->CLEANUP();
    MAILDATA.reset();
    POINTERACTIONOFF();
    endDialog(1);
    return;
  }
  // Disabling SEND moved the focus on to CANCEL, where the next Enter would drop the comment.
  _DLGSUGGESTIONBOX::_PB_SEND->setEnabled(true);
  _DLGSUGGESTIONBOX::_PB_SEND->setFocus(Qt::OtherFocusReason);
  POINTERACTIONOFF();
}

void DLGSUGGESTIONBOX::_PB_CANCEL() {
  if (MAILDATA) MAILDATA->CLEANUP();
  MAILDATA.reset();
  endDialog(2);
}

namespace {
const WindowRegistrar suggestionBoxRegistered(WindowClassInfo::of<DLGSUGGESTIONBOX>(windownames::DLGSUGGESTIONBOX,
                                                                                    WindowKind::Dialog)
                                                  .shows(layouts::_dlgSuggestionBox::LAYOUT)
                                                  .opens(KELSHELLWINDOW::SuggestionBoxClass([](KELSHELLWINDOW& shell) {
                                                    DLGSUGGESTIONBOX dialog(&shell);
                                                    dialog.showModal();
                                                  })));
}  // namespace
