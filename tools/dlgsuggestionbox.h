// The suggestion box: a comment to the maker's support mailbox, sent at once by e-mail with the
// pending error reports attached. The recipient, the sender and the subject are prepared when
// the box opens; the user may change the sender's name (FROM shows the sender's address while
// there is no name), types the comment and presses SEND.
//
// The reports attached are those of the error folder when the box opened, opened and checked
// then and held open until the box closes: SEND mails those very files, whatever was put under
// their names meanwhile. They stay where they are after the mail. A failed send shows the mailer's box and leaves the
// box open with the comment, ready for another SEND (which builds the footer anew) or CANCEL.
#pragma once

#include <memory>
#include <string>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgSuggestionBox.h"

class EMAILDATA;

// The dialog's layout ("_dlgSuggestionBox") with its controls.
class _DLGSUGGESTIONBOX : public KELDIALOGWINDOW, public layouts::_dlgSuggestionBox {
  Q_OBJECT
 public:
  explicit _DLGSUGGESTIONBOX(QWidget* owner);
};

class DLGSUGGESTIONBOX : public _DLGSUGGESTIONBOX {
  Q_OBJECT
 public:
  static constexpr const char* NOTICE = "Internet connection must be ACTIVE to send email.";
  static constexpr const char* NOCOMMENT = "ADD a comment";
  static constexpr const char* SENT = "EMAIL Suggestion Box comment sent successfully ...";

  // INIT: the message with the reports attached, and the form filled from it.
  explicit DLGSUGGESTIONBOX(QWidget* owner);
  ~DLGSUGGESTIONBOX() override;

  // The message; from the opening until SEND succeeded or CANCEL.
  std::unique_ptr<EMAILDATA> MAILDATA;

  // Sends the comment; ends the dialog with 1 once the mail went out. An empty comment is
  // asked for in the status bar and nothing else happens.
  void _PB_SEND();
  // Drops the message and ends the dialog with 2.
  void _PB_CANCEL();

  QIV_EVENTS(DLGSUGGESTIONBOX, _DLGSUGGESTIONBOX, _PB_SEND, _PB_CANCEL)

 private:
  // The footer as the box opened: who sends and through which server. Each SEND adds the
  // version lines to a copy of it.
  std::string footer_;
  // What FROM showed as the box opened: the sender's name, else the sender's address.
  std::string fromShown_;
};
