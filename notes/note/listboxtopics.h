// LISTBOXTOPICS: a list of topic entries {description, code + mark + sort-group letter} shown
// by description, sorted by sort-group letter and then description. Two of them work as a pair
// in the note detail window, each the other's sibling: moving topics is one operation on the
// list they leave (added to the sibling, removed here). A double click moves one topic and
// starts an edit of a note the owner window only views.
//
// A list keeps its own copy of the entries it is given: the application's topics array and a
// pending duplicate copy are never changed through a list.
#pragma once

#include <string>
#include <vector>

#include <QListWidget>
#include <QPointer>

#include "data/ds_systables.h"

class LISTBOXTOPICS : public QListWidget {
  Q_OBJECT
 public:
  using Entry = data::CodeEntry;
  using Entries = data::CodeList;

  explicit LISTBOXTOPICS(QWidget* owner);
  ~LISTBOXTOPICS() override;

  // ---- typed operations ----
  void SIBLINGSET(LISTBOXTOPICS* sibling) { SIBLINGLIST = sibling; }
  // Takes a copy of the entries (no refresh).
  void TOPICSSET(const Entries& entries) { TOPICENTRIES = entries; }
  const Entries& TOPICSGET() const { return TOPICENTRIES; }
  // Scrolls the first entry of the letter's sort group (or of a later letter of the list) to
  // the top; false when no entry from that letter on exists, or the letter is not listed.
  bool GOTO(const std::vector<std::string>& letters, const std::string& letter);
  // Sorts by sort-group letter, then description (as the code table's "SortDesc" orders: the
  // description's ASCII letters in upper case, then as bytes), and refills the control.
  void REFRESH();
  void ADDONE(const Entry& entry);
  void ADDGROUP(const Entries& group);
  // Keep only the entries whose description differs from the entry's (or the group's).
  void SUBTRACTONE(const Entry& entry);
  void SUBTRACTGROUP(const Entries& group);
  void MOVEONE(const Entry& entry);
  void MOVEGROUP(const Entries& group);
  // The entries of the selected items, in list order.
  Entries SELECTEDGROUP() const;
  // Moves the selected entries to the sibling; nothing without a selection.
  void TRANSMIGRATE();

  QPointer<LISTBOXTOPICS> SIBLINGLIST;
  Entries TOPICENTRIES;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
