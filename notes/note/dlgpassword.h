// The password dialog: asks how a note is to be enciphered (automatically, or under a private
// password with a hint) and asks the private password again when an enciphered note is to be
// deciphered. It only collects the answer (PASSDATA); it neither stores nor checks passwords.
//
//   DLGPASSWORD dialog(owner, {.mode = 2, .caption = "Select PASSWORD"});
//   dialog.SHOW();
//   if (dialog.PASSDATA.ok) ...
//
// Every ending but OK answers {false}: Cancel, Escape and the close box alike. OK with Automatic
// answers {true, true}; OK with Private answers the visible box's password trimmed and in
// capitals, ok false when that is empty, and the trimmed hint. The password takes at most 26
// characters, the hint 99, as the stored header can hold them.
#pragma once

#include <string>

#include "app/keldialogwindow.h"
#include "data/note_cipher.h"
#include "resources/layouts/_dlgPassWord.h"

class _DLGPASSWORD : public KELDIALOGWINDOW, public layouts::_dlgPassWord {
  Q_OBJECT
 public:
  explicit _DLGPASSWORD(QWidget* owner);
};

class DLGPASSWORD : public _DLGPASSWORD {
  Q_OBJECT
 public:
  static constexpr const char* DEFAULTHINT = "My normal password";
  struct Parameters {
    int mode = 1;                  // 1: ask the password of an enciphered note; 2: choose how to encipher
    std::string hint;              // "": DEFAULTHINT
    std::string caption;           // "": "Select PASSWORD"
    std::string privateCaption;    // "": "Private Password for current Record"
    std::string automaticCaption;  // "": "Automatic System Password"
  };

  DLGPASSWORD(QWidget* owner, const Parameters& parameters);

  // The note windows' question (their ENCRYPTGET): mode 1 with the note's hint, captioned
  // "Enter Private PASSWORD for this Note", or mode 2 "Select PASSWORD"; shows it and answers.
  static data::PASSDATA ASKFORNOTE(QWidget* owner, int mode, const std::string& hint = {});

  int SHOW();
  void _PB_OK();
  void _PB_CANCEL();

  // private true: the password controls enabled (then CONTROLSMASK); false: disabled.
  void CONTROLSPRIVATE(bool isPrivate);
  // Shows the box that the mask tick asks for, emptied and focused; empties the other.
  void CONTROLSMASK();

  data::PASSDATA PASSDATA;
  int DIALOGMODE = 1;
  bool AUTOMATICPASSWORD = false;

  QIV_EVENTS(DLGPASSWORD, _DLGPASSWORD, _PB_OK, _PB_CANCEL)
};
