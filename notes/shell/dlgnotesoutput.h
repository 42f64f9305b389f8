// The notes output dialog: what to output and where. In notes mode the user picks a group of
// notes (the highlighted one, the tagged or all listed ones, the tagged or all notes of the
// library), in outline mode one of five outline and draft forms; in both modes whether the
// source name and the topics list go with each note, and whether the output goes to the printer
// or to a file document in a folder under a name the dialog remembers (list "FN", "Fil1" to
// "Fil4"). WRITE (result 1) leaves the filled output writer in PRINTPARAMS for the caller;
// EXIT ends with 2, the close box with 0, and the writer is then not used.
//
// Two callers: the query view's Print (notes mode, printQueryView below) and the outliner's
// draft output (outline mode, with the draft's label).
//
//   DLGNOTESOUTPUT dialog(owner, false, "");
//   if (dialog.showModal() == 1) dialog.startOutput(server);
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/keldialogwindow.h"
#include "resources/layouts/_dlgNotesOutput.h"

class PARAMSPRINT;
class QAbstractButton;

namespace data {
class KELSERVER;
}
namespace notes {
class NotesApp;
}  // namespace notes

// The dialog's layout ("_dlgNotesOutput") with its controls.
class _DLGNOTESOUTPUT : public KELDIALOGWINDOW, public layouts::_dlgNotesOutput {
  Q_OBJECT
 public:
  explicit _DLGNOTESOUTPUT(QWidget* owner);

  // The radio groups' values: the name of the checked button ("_RB_Printer", "_RB_FileDocument";
  // "_RB_Option1" to "_RB_Option5"), "" when none is checked; the setters check the button of
  // that name.
  std::string writeNotesToValue() const;
  void writeNotesToSet(std::string_view value);
  std::string notesSelectionValue() const;
  void notesSelectionSet(std::string_view value);

 protected:
  // The choice buttons in the order of their values: "_RB_Option1" first.
  std::vector<QRadioButton*> options() const;
};

class DLGNOTESOUTPUT : public _DLGNOTESOUTPUT {
  Q_OBJECT
 public:
  // The remembered file names: list 2 of the combo boxes, box id "FN".
  static constexpr const char* FILELISTID = "FN";
  static constexpr const char* FILEVALUEPREFIX = "Fil";
  static constexpr uint16_t FILELISTCOUNT = 4;
  static constexpr uint16_t FILELISTNUMBER = 2;
  // The query view's output wraps each memo at this width.
  static constexpr uint16_t QUERYMEMOWIDTH = 250;

  // INIT: outlineMode picks the outline forms instead of the note groups; label ends the two
  // draft captions ("&Draft " + label).
  explicit DLGNOTESOUTPUT(QWidget* owner, bool outlineMode = false, const std::string& label = "");
  ~DLGNOTESOUTPUT() override;

  // The output writer the dialog fills: line width 80; SOURCE, CODETYPE and the detail level
  // after WRITE. The caller takes it (startOutput does).
  std::unique_ptr<PARAMSPRINT> PRINTPARAMS;
  const bool OUTLINEMODE;
  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null

  // WRITE: fills PRINTPARAMS from the choices and ends the dialog with 1.
  void _PB_WRITE();
  // EXIT: ends the dialog with 2.
  void _PB_CANCEL();
  // A target or choice button was pressed: the button's caption, the file-name box and the
  // icons follow the target; in outline mode the skeletal outline switches the include boxes
  // off, the two full outlines on.
  void BUTTONCLICK(QAbstractButton* button);
  // The file-name box lost the focus: its trimmed text goes to the front of list "FN".
  void EDITFOCUSCHANGE();

  // After a result of 1: the dialog's writer becomes the server's (memo width 250) and the
  // server writes the chosen notes through it (PRINTSTART with indent 0). Answers what
  // PRINTSTART answered; false, with nothing started, when the writer was taken already.
  bool startOutput(data::KELSERVER& server);

  QIV_EVENTS(DLGNOTESOUTPUT, _DLGNOTESOUTPUT, _PB_WRITE, _PB_CANCEL)

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The folder the dialog opened with (the reports folder without its trailing "/").
  std::string defaultFolder_;
};

// The query view's Print: the dialog in notes mode over owner; after WRITE the chosen notes of
// server go to the chosen target. Answers whether the output was delivered (false after EXIT).
bool printQueryView(QWidget* owner, data::KELSERVER& server);
