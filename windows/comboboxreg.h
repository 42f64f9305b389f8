// COMBOBOXREG: an editable combo box whose drop-down is a short most-recently-used list kept in
// the settings store. Boxes in different windows share one list per process by list number:
// the first box set up on a number loads it (its count fixes the list's length), a box that
// adds a text moves it to the front of the shared list and flags the ids of the boxes that must
// refill, and each box refills when it finds its own id flagged (FILLARRAYCHECK, called as it
// gains the focus). A box set up to save writes the whole list back when it is destroyed, if it
// changed the list itself.
//
// Stored layout, one list: in the section given to SETUP, the values prefix + "1" (the most
// recent) to prefix + count, texts, empty entries as "". The application keeps its lists in
// <ID>\<NAME>\AppData\MRU: "Scr1" to "Scr8" (sources, list 1) and "Fil1" to "Fil4" (output
// file names, list 2).
//
// An entry matches a text only when both are equal after trimming blanks, so adding "abc" to a
// list holding "abcdef" keeps "abcdef". An empty text changes no list.
//
// Calling order: construct, SETUP once, FILLARRAYADJUST when the user's text is committed,
// FILLARRAYCHECK with the box's id when the box gains the focus, destroy with the window.
// GUI thread only: the lists and the changed-id set are plain process-wide state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QComboBox>

#include "core/idarraylogic.h"

// Moves value to the 1-based position of list: the first entry equal to it (after trimming) is
// taken out, or the last entry when none is; the entries from position up to it move one place
// towards the end, and the trimmed value takes the position. Nothing changes when the match
// sits at or before position, when no entry matches and the list is shorter than position, or
// when position is 0. Answers the list.
std::vector<std::string>& AMOVEBYVALUE(std::vector<std::string>& list, const std::string& value, std::size_t position);

class COMBOBOXREGABSTRACT : public QComboBox {
  Q_OBJECT
 public:
  explicit COMBOBOXREGABSTRACT(QWidget* owner);
  // Gives up the changed-id set, which goes only when no id is flagged in it any more.
  ~COMBOBOXREGABSTRACT() override;

  IDARRAYLOGIC CHANGEDIDS;

  virtual void COMMONARRAYSAVE(const std::string& section, const std::string& prefix, uint16_t listNumber,
                               uint16_t count) = 0;
  virtual bool COMMONARRAYADJUST(const std::string& text, uint16_t listNumber) = 0;
  virtual void COMMONARRAYSETUP(const std::string& boxId, const std::string& section, const std::string& prefix,
                                uint16_t count, uint16_t listNumber) = 0;
  virtual std::vector<std::string> COMMONARRAYGET(uint16_t listNumber) const = 0;
  // Flags each id, in order.
  virtual void IDARRAYCHANGEDSET(const std::vector<std::string>& ids);
  virtual bool IDARRAYCHANGED(const std::string& id) const;
  virtual void IDARRAYCHANGEDREMOVE(const std::string& id);

  // Replaces the items by the texts (1252 bytes) that are not blank. The text in the box stays
  // as it is, and the refill emits no change signal: it is the program's doing, not the user's.
  void FILLUSING(const std::vector<std::string>& texts);
  // The box's text as 1252 bytes.
  std::string CURRENTTEXT() const;

 protected:
  // Leaving the box, Qt takes a text that names an entry (in any capitals) for that entry chosen:
  // it puts the entry's text in and reports it as the user's choice. Only the user's own typing
  // is taken so; a text the program put there stays exactly as it is, and nothing is reported.
  void focusOutEvent(QFocusEvent* event) override;
};

class COMBOBOXREG : public COMBOBOXREGABSTRACT {
  Q_OBJECT
 public:
  explicit COMBOBOXREG(QWidget* owner);
  // Saves the list when SAVEONDESTROY and LISTCHANGED are both true.
  ~COMBOBOXREG() override;

  std::string BOXID;
  uint16_t LISTCOUNT = 0;
  uint16_t LISTNUMBER = 0;
  std::string REGSECTION;
  std::string VALUEPREFIX;
  bool SAVEONDESTROY = false;
  bool LISTCHANGED = false;  // this box changed the shared list

  // Writes entries 1 to count of the list, in one change of the store; the result is not
  // looked at (the list in memory stays as it is).
  void COMMONARRAYSAVE(const std::string& section, const std::string& prefix, uint16_t listNumber,
                       uint16_t count) override;
  // Moves the text to the front of the list; true when the list changed.
  bool COMMONARRAYADJUST(const std::string& text, uint16_t listNumber) override;
  // Flags the box's id (so its first check refills it) and loads the list when no box has
  // loaded it in this run; a missing value reads as "".
  void COMMONARRAYSETUP(const std::string& boxId, const std::string& section, const std::string& prefix, uint16_t count,
                        uint16_t listNumber) override;
  // A copy of the list; empty for a list not loaded.
  std::vector<std::string> COMMONARRAYGET(uint16_t listNumber) const override;
  // Stores the six values, sets the list up and shows it.
  virtual void SETUP(const std::string& boxId, const std::string& section, const std::string& prefix, uint16_t count,
                     uint16_t listNumber, bool save);
  // The user's committed text: moves it to the front; when that changed the list, refills
  // this box, flags the ids and marks LISTCHANGED. Always shows the text in the box (without a
  // change signal, as every change the program makes to the box).
  virtual void FILLARRAYADJUST(const std::string& text, const std::vector<std::string>& ids);
  // Refills the box when the id is flagged, and clears the flag.
  virtual void FILLARRAYCHECK(const std::string& id);
};
