// The modeless search-and-replace dialog bound to one multi-line edit of its owner window (a
// note's text in its detail or zoom window). It finds the search text (optionally case-sensitive,
// whole words only), selects each hit in the edit, replaces the current hit or every hit.
//
// The owner makes it with itself as parent (so it goes when the owner goes) and keeps it while
// it is open; the dialog greys the owner's own search item, and "&Done", Escape and the close box
// ask the owner to close it (RECORDSEARCHCLOSE), which enables the item again:
//
//   DLGSEARCHREPLACE::openFor(searchDialog_, this, memoEdit, *this, title);  // RECORDSEARCHOPEN
//   if (DLGSEARCHREPLACE::closeLater(searchDialog_)) ...enable the item...   // RECORDSEARCHCLOSE
//
// A replacement in an owner that is only viewing first asks it to begin its edit; an owner that
// stays in view (its note locked elsewhere) gets no change. "Replace &All" replaces every hit
// present when it is pressed once, in one change of the edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <QPointer>

#include "app/keldialogwindow.h"
#include "core/memo_finder.h"
#include "resources/layouts/_dlgSearchReplace.h"

class QTextEdit;
namespace gui {
class Menu;
}

// What the dialog needs of its owner.
class SearchReplaceOwner {
 public:
  virtual ~SearchReplaceOwner() = default;
  // The owner's menu and its own search item (the detail window's or the zoom window's).
  virtual gui::Menu* searchMenu() = 0;
  virtual int searchItem() const = 0;
  // The owner's action state (SETACTION without argument): 6 while it only views.
  virtual uint16_t searchActionState() = 0;
  // Begins the owner's edit (RECORDEDIT); false when it stays in view.
  virtual bool searchEditBegin() = 0;
  // The memo was changed by the dialog (the owner's ZOOMEDITCHANGED).
  virtual void searchEditChanged() = 0;
  // Closes the dialog (later, not inside its own call) and enables the search item again.
  virtual void RECORDSEARCHCLOSE() = 0;
};

class _DLGSEARCHREPLACE : public KELDIALOGWINDOW, public layouts::_dlgSearchReplace {
  Q_OBJECT
 public:
  explicit _DLGSEARCHREPLACE(QWidget* owner);
};

class DLGSEARCHREPLACE : public _DLGSEARCHREPLACE {
  Q_OBJECT
 public:
  // The search edit starts with the edit's selected text; the first search starts at the
  // selection's start.
  DLGSEARCHREPLACE(QWidget* owner, QTextEdit* edit, SearchReplaceOwner& hooks);

  // Raises the dialog the owner keeps in slot, or opens one over the edit, its caption naming the
  // text it searches ("... Options for "<title>"").
  static void openFor(QPointer<DLGSEARCHREPLACE>& slot, QWidget* owner, QTextEdit* edit, SearchReplaceOwner& hooks,
                      const std::string& title);
  // Empties slot and closes its dialog later (it may be inside its own button's call); false
  // when none was open.
  static bool closeLater(QPointer<DLGSEARCHREPLACE>& slot);

  void _PB_FIND() { FIND(); }
  void _PB_NEXT() { FIND(); }
  void _PB_REPLACE();
  void _PB_REPLACEALL();
  void _PB_DONE() { hooks_.RECORDSEARCHCLOSE(); }

  // Prepares the search again when its text or options changed; false for an empty search.
  bool FINDSETUP();
  // Selects the next hit (wrapping once to the start); a search without a hit plays "CLICK".
  void FIND();
  // Replaces the current hit; nothing without one.
  void REPLACE();
  // The capital copy of the edit's text, taken before every search.
  void TEXTUPPERREFRESH();
  // Focuses the edit and selects from..to (1-based, to exclusive).
  void SELECTIONFOCUS(std::size_t from, std::size_t to);

  bool FOUNDFLAG = false;
  std::size_t FOUNDPOS = 0;
  std::size_t NEXTSTART = 0;
  bool SETUPNEEDED = true;

  QIV_EVENTS(DLGSEARCHREPLACE, _DLGSEARCHREPLACE, _PB_FIND, _PB_NEXT, _PB_REPLACE, _PB_REPLACEALL, _PB_DONE)

 protected:
  void reject() override;  // Escape
  void closeEvent(QCloseEvent* event) override;

 private:
  // Closes through the owner, which enables its item again; once.
  void closeThroughOwner();
  // Lets a viewing owner begin its edit; false when it stays in view.
  bool editAllowed();
  std::u16string replacement() const;

  QTextEdit* edit_;
  SearchReplaceOwner& hooks_;
  core::MemoFinder finder_;
  bool closing_ = false;
};
