// KELDETAILCOMBO: what every window that shows and edits one record shares: the record number
// of its record (LOCKREC) and the lock on it, the controls bound to the server's fields, the
// reaction of the user's changes to the action state, the save (validate, reuse a deleted record
// or add one, lock, write, unlock) and the cancel, and the operations a subclass provides.
//
// Windows may share one server (the note windows share the application's notes server), so the
// server's current record is not this window's: every lock, write, read and unlock goes to
// LOCKREC first, and getting the focus positions the server there as well.
//
// Changes the program makes to controls are bracketed by the action state 4 (SETACTION(4),
// change, SETACTION(kept)); a change in state 4 or 1 never counts as the user's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/kelcreator.h"
#include "windows/server_binding.h"

class KELDETAILCOMBO : public KELCREATOR {
  Q_OBJECT
 public:
  // The status-bar texts of a save that could not store a new record, and of an edit whose
  // record another user holds.
  static constexpr const char* NEWRECORDREFUSED =
      "The new record could not be stored: the table is in use elsewhere. Nothing was saved; "
      "your entry is still here, Save again later or Cancel";
  static constexpr const char* WRITEREFUSED =
      "The record could not be written: nothing was saved; your entry is still here";

  KELDETAILCOMBO(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName,
                 data::KELSERVER* server);
  ~KELDETAILCOMBO() override;

  std::string SYMPTRFIELD;  // the code field of a code-table window
  std::string MASTERCODE;   // the code of the window's record
  uint32_t LOCKREC = 0;     // the window's record; 0 while it adds one

  // Reads the record into the bound controls; a code-table window then takes MASTERCODE.
  virtual void DATAFILEREAD();
  // Writes the controls the user changed into the record; false when a value could not be
  // stored.
  virtual bool DATAFILEWRITE();
  // true: controls to the record (notifications suspended, committed after); false: the record
  // into the controls. Both in state 4, on LOCKREC when the window has a record.
  bool DATAFILECONNECT(bool write);
  // Commits the edit in progress: the focus goes to the first control and then to the second.
  void MOVEEDITFOCUS();
  bool RECORDSAVE() override;
  void RECORDCANCEL() override;

  // The user's changes: an edit (6: edit begins; 5: lookup), a list choice or a button (6: edit).
  virtual void EDITCHANGE(QWidget* control);
  virtual void LISTBOXSELECT(QWidget* control);
  virtual void BUTTONCLICK(QWidget* control);

  // Provided by subclasses; here they report their own names (WARNMETHOD).
  virtual void CAPTIONPREFIXSET();
  virtual void RECORDLOOKUP();
  virtual void RECORDADDNEW();
  virtual bool RECORDEDIT();
  virtual void RECORDVIEW();
  virtual bool RECORDVALIDATE();
  virtual void RECORDADDNEWREFRESH();

  // Whether the user changed the control since the program last filled it (bound controls).
  bool VALUECHANGED(const QWidget* control) const { return binding_->changed(control); }
  ServerBinding& binding() { return *binding_; }
  // The record lock of the window's edit is held.
  bool editLockHeld() const { return lockHeld_; }

  QIV_EVENTS(KELDETAILCOMBO, KELCREATOR, (RECORDADDNEW, addNewCommand))

 protected:
  // Positions the server on LOCKREC; false when the window has no record or the server cannot
  // stand on it.
  bool gotoLockRec();
  // The edit lock on LOCKREC (activity as the lock register names it); false when refused.
  bool lockRecord(int32_t activity);
  void unlockRecord();
  // The server's record numbers as the lock operations take them.
  std::string lockKey() const { return std::to_string(LOCKREC); }
  // DATAFILECONNECT(true) without its commit, for a window that writes more of the record and
  // commits it all at once.
  bool writeBoundControls();
  void windowClosing() override;

 private:
  void userChange(QWidget* control, ServerBinding::Change kind);
  void addNewCommand() { RECORDADDNEW(); }
  bool saveNew();
  // A record the save added or took for reuse is put back as deleted: nothing blank remains.
  void dropNewRecord(uint32_t recno);

  ServerBinding* binding_ = nullptr;
  bool lockHeld_ = false;
};
