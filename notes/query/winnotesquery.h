// WINNOTESQUERY: the query view, the window in which the user finds notes. A grid of the notes
// library (newest first) with seek fields above it, filter controls around it (categories, a
// date range, a source prefix, topics with AND or OR), a text search, tagging and the tagged
// view, group deletion, statistics, a zoom list, and the commands on the highlighted note.
// Each query view opens its own notes server, so its order, filter, scope and position are its
// own; note windows tell it to refresh through the window master.
//
// _WINNOTESQUERY is its layout class (resources/layouts/_winNotesQuery.layout); the grid lives
// in the sub-window _BROWSEVIEWQUERYN on the frame control 105.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "browse/keldatabrowser.h"
#include "resources/layouts/_winNotesQuery.h"
#include "resources/menus/PopupFilterTopics.h"
#include "windows/kelquery.h"

class _BROWSEVIEWQUERYN;
class QAbstractButton;
class POPUPBROWSERMENUFOUR;
namespace data {
class DS_NOTES;
}
namespace gui {
class Menu;
}
namespace notes {
class NotesApp;
}  // namespace notes

class _WINNOTESQUERY : public KELQUERY, public layouts::_winNotesQuery {
  Q_OBJECT
 public:
  _WINNOTESQUERY(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::unique_ptr<data::DS_NOTES> server);

  // The category boxes and the sort group's buttons by their number.
  QAbstractButton* categoryBox(int n) const;   // 1 to 4
  QRadioButton* sortGroupButton(int n) const;  // 1 (Top) to 5 (Bottom)
  // The value of the sort-group radio group: "_RB_Top" ... "_RB_Bottom"; "" when none.
  std::string sortGroupValue() const;
  void sortGroupValue(const std::string& value);
};

class WINNOTESQUERY : public _WINNOTESQUERY, public BrowserDoubleClickTarget {
  Q_OBJECT
 public:
  static constexpr const char* TITLE = "Notes Library";
  static constexpr const char* FILTEREDVIEW = "FILTERED VIEW";
  static constexpr const char* FILTEROKTEXT = "Current View: Filtered Notes Library (FILTER Successful)";
  static constexpr const char* FILTERFAILTEXT = "FILTER Failed - No match";
  // Before a date box's text, named by its caption ("START", "END", "SEEK"); the date format
  // follows it in brackets.
  static constexpr const char* DATEINVALIDTEXT = " DATE is not a valid date: ";
  static constexpr const char* SEARCHFAILTEXT = "SEARCH Failed - No match";
  static constexpr const char* ENTIRETEXT = "Current View: Entire Notes Library";
  static constexpr const char* STATSCAPTION = "Query View INFO";
  static constexpr const char* SEARCHFIELDSTEXT = "TEXT searched in Notes and Source Name.";
  static constexpr const char* NOFILTERCAPTION = "OUTLINER - No Filter Set";
  static constexpr const char* TAGGEDTIP = "Toggle TAGGED Notes View to activate";
  static constexpr const char* NONOTETEXT = "No Note is chosen in the list: there is none to open";

  // The window master's constructor: whatever server the caller has, the view opens its own.
  WINNOTESQUERY(gui::ShellWindow* owner, const PARAMSWINDOW& params);
  ~WINNOTESQUERY() override;

  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null

  data::DS_NOTES* notes() const { return notes_; }
  _BROWSEVIEWQUERYN* OSF_BROWSEVIEWQUERYN = nullptr;
  KELDATABROWSER* browser() const;
  std::string DELETETYPE;
  const std::array<const char*, 5> SORTGROUPS{"D", "G", "M", "R", "W"};

  // ---- record commands ----
  void RECORDADDNEW() override;
  void WINDOWDETAIL() override;
  void RECORDLAUNCH() override;
  bool RECORDDELETE(const std::string& kind) override;
  void RECORDDELETECOMMAND() { RECORDDELETE("Note"); }
  void RECORDTOUCH() override;
  void RECORDTAG();
  void WINDOWZOOM();
  void WINDOWSTATS();
  void WINDOWHELP() override;
  void WINDOWREFRESH();
  // WINDOWREFRESH after the note of that record was saved elsewhere: its row alone is shown
  // again (moved, taken out or added as the view's order and filter now place it).
  void noteSaved(uint32_t recno);
  // The window register's call of an operation by name: notes::NOTE_SAVED_CALL.
  bool METHODCALL(std::string_view operation, const std::string& argument) override;
  void BROWSERREFRESH() override;
  void BROWSEREXPOSE() override { BROWSERREFRESH(); }
  void BROWSERDOUBLECLICKACTION(const std::string& columnName) override;
  void BROWSERDOUBLECLICKACTION(KELDATACOLUMN* column) override;
  // The zoom list's columns: tag, Source, Note and Expires.
  std::vector<KELDATACOLUMN*> WINDOWZOOMCOLS();

  // ---- seek ----
  void CONTROLSSEEK(bool on) override;
  // The focus came to a control: the seek controls switch the order.
  void EDITFOCUSCHANGE(QWidget* control);
  // The text of a seek control changed (typed, or picked from the list).
  void EDITCHANGE(QWidget* control);
  void LISTBOXSELECT(QWidget* control);

  // ---- filter and search ----
  uint8_t CATEGORYSET();
  void FILTERSET();
  void FILTERCLEAR() override;
  void CONTROLSFILTER(bool on) override;
  void FILESEARCH();
  void FILEXPORT() override;
  void FILTERXPORT();
  bool TOPICSGOTO(const std::string& letter);
  // The topics list refilled from the application's topics.
  void topicsFill();

  // ---- tagging and group deletion ----
  void TAGON() { TAGGROUP(true); }
  void TAGOFF() { TAGGROUP(false); }
  virtual void TAGGROUP(bool on);
  void FILEDELETE() override;
  void FILEPRINT() override;
  void NOTIFY(int code) override;

  // The title line of the topics list's menu: no command.
  void FILTER_AND_OUTLINER() {}
  // Pending refresh messages when the window gains the focus.
  void FOCUSCHANGE();
  // A note changed elsewhere (enciphered, tagged, topics): the grid shows it at once, not only
  // when the view gets the focus.
  void MESSAGEPOSTED() override { FOCUSCHANGE(); }

  // The tooltip texts (set only with the user's help tips on).
  static std::string filterEnding();

  // The grid's context menu: its record items run the commands of the menu bar, the grid's
  // options go to the grid, its headings run nothing.
  void gridLines();
  void gridGreenbar();
  void STYLEAPPLY();
  void DUMMY_NOTE_DETAIL() {}
  void DUMMY_BROWSER_OPTIONS() {}

  QIV_EVENTS(WINNOTESQUERY, _WINNOTESQUERY, TAGON, TAGOFF, RECORDTAG, (RECORDDELETE, RECORDDELETECOMMAND), WINDOWZOOM,
             WINDOWSTATS, WINDOWHELP, WINDOWREFRESH, FILTERSET, FILESEARCH, FILTERXPORT, FILTER_AND_OUTLINER,
             FOCUSCHANGE, (DUMMY___OPEN, WINDOWDETAIL), (DUMMY___LAUNCH, RECORDLAUNCH),
             (DUMMY___DELETE, RECORDDELETECOMMAND), (DUMMY___TOUCH, RECORDTOUCH), (DUMMY___TAGF2UNTAG, RECORDTAG),
             (DUMMY___ADD_NEW, RECORDADDNEW), (DUMMY___GRID_LINES, gridLines), (DUMMY___GREENBAR, gridGreenbar),
             STYLEAPPLY, DUMMY_NOTE_DETAIL, DUMMY_BROWSER_OPTIONS)

  // The context menus: the grid's and the topics list's.
  POPUPBROWSERMENUFOUR* gridMenu() const { return gridMenu_; }
  gui::Menu* topicsMenu() const { return topicsMenu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void windowClosing() override;
  // Shows the once-per-run message (the application's unique messages).
  virtual void uniqueMessage(uint16_t number);

 private:
  void tooltipsSet();
  void currentFieldsShow();
  // Whether the current record is a row of the grid (the tagged view lists tagged notes only).
  bool noteListed();
  void seekSourceOrder();
  void seekDateOrder();
  // The grid's caption marks of the ordering column.
  void orderCaptions(bool bySource);
  void sortGroupClicked(int n);
  void topicsContextMenu(const QPoint& at);
  // Clears the filter criteria in the server and the controls (with the state held at 4).
  void filterControlsReset();
  // A date box holding a date typed wrong says so in the status bar, named by its caption.
  bool dateMalformed(DATESLE* box, const std::string& name);

  class ZoomHost;
  data::DS_NOTES* notes_ = nullptr;  // owned by the base
  std::unique_ptr<ZoomHost> zoomHost_;
  POPUPBROWSERMENUFOUR* gridMenu_ = nullptr;
  gui::Menu* topicsMenu_ = nullptr;
  bool shownOnce_ = false;
};
