// WINSYSTABLES: the code-table editor, the rows of one type of the system code table: an edit
// panel of the highlighted row (description, sort group, priority colour), an incremental seek,
// a merge panel, and a one-column grid of the descriptions on the right. The type is SCOPER,
// which the subclass (the topics window) sets; so are the merge step (MERGEACTION), the
// validation, the write and the delete.
//
// _WINSYSTABLES is its layout class (resources/layouts/_winSysTables.layout); the grid stands in
// the sub-window _BROWSEVIEWSYSTABLES on the frame control 103. The window owns its code-table
// server (its own handle, its own scope and order).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "resources/layouts/_winSysTables.h"
#include "windows/kelcombo.h"

class KELDATABROWSER;
namespace data {
class DS_SYSTABLES;
}

class _BROWSEVIEWSYSTABLES : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* LAYOUT = "_BrowseViewSysTables";
  static constexpr const char* CAPTION = "TOPICS LIST";

  // Stands on frame (a control of owner) and fills it with a grid of SYSDESC over server.
  _BROWSEVIEWSYSTABLES(QWidget* owner, QWidget* frame, data::KELSERVER* server);
  KELDATABROWSER* BROWSER() const { return browser_; }

 private:
  KELDATABROWSER* browser_ = nullptr;
};

class _WINSYSTABLES : public KELCOMBO, public layouts::_winSysTables {
  Q_OBJECT
 public:
  _WINSYSTABLES(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::unique_ptr<data::DS_SYSTABLES> server);
  ~_WINSYSTABLES() override;

  data::DS_SYSTABLES* codeTable() const { return codeTable_.get(); }

 protected:
  // Lets go of the server before it goes: the grid and the bindings observe it.
  void serverRelease();

 private:
  std::unique_ptr<data::DS_SYSTABLES> codeTable_;
};

class WINSYSTABLES : public _WINSYSTABLES {
  Q_OBJECT
 public:
  static constexpr const char* MERGEBLANK = "SET Merge Description cannot be blank";
  static constexpr const char* MERGESAME = "SET Merge Description cannot be same as Highlighted Item";
  static constexpr const char* PRINTQUESTION =
      "PRINTER ready for Topics List?  (Also see \"Report Topics Usage\" Toolbar Icon for more options.)";
  static constexpr const char* PRINTCAPTION = "+TOPICS";
  static constexpr const char* PRINTDONE = "COMPLETED!  Information has been sent to Printer...";

  // {text, letter} of the sort groups and of the priority colours, in the boxes' order.
  static const std::vector<std::pair<std::string, std::string>>& SORTGROUPS();
  static const std::vector<std::pair<std::string, std::string>>& PRIORITIES();

  WINSYSTABLES(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::unique_ptr<data::DS_SYSTABLES> server);
  ~WINSYSTABLES() override;

  std::string MERGECODE;    // SYSCODE of the row set to be merged; "" when none
  uint32_t MERGERECNO = 0;  // its record number; 0 when none

  _BROWSEVIEWSYSTABLES* OSF_BROWSEVIEWSYSTABLES = nullptr;
  KELDATABROWSER* browser() const;

  // ---- typed operations ----
  // set: the current row becomes the one to be merged; else none is, and the box shows text.
  virtual void MERGEBUTTONS(bool set, const std::string& text);
  // The merge step of the subclass: the links moved to code; 0 here; MERGEDECLINED when the
  // user answered its question with anything but the merge.
  virtual long MERGEACTION(const std::string& code);
  static constexpr long MERGEDECLINED = -1;
  // The colour of a priority letter; black for any other.
  static QColor COLORGET(const std::string& letter);
  // Prints the list of the type (after the printer question).
  virtual void FILEPRINTDLL(const std::string& type);

  // ---- the row ----
  void DATAFILEREAD() override;
  // The add command with a description (default none).
  void RECORDADDNEW() override { RECORDADDNEWWITH(""); }
  void RECORDADDNEWWITH(const std::string& description);
  void RECORDLOOKUP() override;
  void RECORDADDNEWREFRESH() override { BROWSERREFRESH(); }

  void EDITCHANGE(QWidget* control) override;
  void LISTBOXSELECT(QWidget* control) override;
  // The merge buttons run their operation and never open an edit.
  void BUTTONCLICK(QWidget* control) override;

  void BROWSERDISABLE() override;
  void BROWSERENABLE() override;
  void BROWSERREFRESH() override;

  // The merge panel's buttons "Set", "Clear" and the merge itself.
  void mergeSetPressed() { MERGEBUTTONS(true, ""); }
  void mergeClearPressed() { MERGEBUTTONS(false, ""); }
  void mergePressed();
  // After a merge or its refusal: the keys stay in this window.
  void keepKeys();

  // The letter chosen in a sort-group or priority box.
  static std::string letterOf(const QComboBox* box);
  static void letterSet(QComboBox* box, const std::string& letter);

  QIV_EVENTS(WINSYSTABLES, _WINSYSTABLES, (_PB_MERGESET, mergeSetPressed), (_PB_MERGECLEAR, mergeClearPressed),
             (_PB_MERGE, mergePressed))

 protected:
  // After a merge that moved links and took the old row away: the note windows are told.
  virtual void mergeDone();
  // The printed list's title: the identity's title + " - Topics List, " + today.
  std::string printTitle() const;

 private:
  void priorityColour();
};
