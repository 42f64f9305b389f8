// The file search dialog: the words of a text search over a table, whether case matters,
// whether only whole words count, and whether a record must hold all words (AND) or any (OR).
// The caller names the fields searched in the dialog's bottom line, shows it, and on "&SEARCH"
// (RESULT 1) reads the answers from the dialog:
//
//   DLGSEARCHFILE dialog(owner, "TEXT searched in Notes and Source Name.");
//   dialog.SHOW();
//   if (dialog.RESULT == 1 && !text::trim(dialog.SEARCHTEXT()).empty())
//     server.search(words of SEARCHTEXT(), dialog.CASESENSITIVE(), dialog.WHOLEWORDS(), dialog.ALLWORDS());
#pragma once

#include <string>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgSearchFile.h"

class _DLGSEARCHFILE : public KELDIALOGWINDOW, public layouts::_dlgSearchFile {
  Q_OBJECT
 public:
  explicit _DLGSEARCHFILE(QWidget* owner);
};

class DLGSEARCHFILE : public _DLGSEARCHFILE {
  Q_OBJECT
 public:
  // OR selected, both boxes clear, the field text in the bottom line, the cursor in the edit.
  DLGSEARCHFILE(QWidget* owner, const std::string& fieldText);

  // Runs the dialog modally; afterwards RESULT is 1 ("&SEARCH"), 2 ("&CANCEL") or 0 (closed).
  int SHOW();
  void _PB_SEARCH() { endDialog(1); }
  void _PB_CANCEL() { endDialog(2); }

  int RESULT = 0;

  // The answers: the search text as typed (1252 bytes; the caller trims and splits it), the two
  // boxes, and the group's value ("_RB_And" or "_RB_Or").
  std::string SEARCHTEXT() const;
  bool CASESENSITIVE() const;
  bool WHOLEWORDS() const;
  std::string ANDORVALUE() const;
  bool ALLWORDS() const { return ANDORVALUE() == name::_RB_And; }

  QIV_EVENTS(DLGSEARCHFILE, _DLGSEARCHFILE, _PB_SEARCH, _PB_CANCEL)

 private:
};
