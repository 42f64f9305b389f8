// The zoom list: a narrow companion window of a query window, a grid of a few chosen columns
// over the query window's own server (the current record, order, scope and filter are shared,
// so moving in one moves the other), docked at the left edge of the shell and as tall as its
// client area. A double click and the record commands of its context menu act on the query
// window; the grid commands on its own grid. It never closes the shared server, and when it
// closes only it leaves the window register: the query window stays registered under its key.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/kelcreator.h"
#include "browse/keldatabrowser.h"
#include "resources/menus/PopupBrowserMenuFour.h"

class POPUPBROWSERMENUFOUR;

// What the zoom list asks of its query window. The record commands of the zoom list's menu
// reach the query window by their event names (WINDOWDETAIL, RECORDLAUNCH, RECORDDELETE,
// RECORDTOUCH, RECORDTAG, RECORDADDNEW) through its dispatch.
class ZoomListHost : public BrowserDoubleClickTarget {
 public:
  // The query window itself: its key, type code, caption prefix, server and application.
  virtual KELCREATOR& zoomHostWindow() = 0;
  // Set while a zoom list of this window exists.
  virtual void HASZOOMWINDOW(bool on) = 0;
};

// The browse view of the zoom list: a sub-form whose grid fills it.
class _ABSTRACTZOOMBROWSEVIEW : public QWidget {
  Q_OBJECT
 public:
  _ABSTRACTZOOMBROWSEVIEW(QWidget* owner, data::KELSERVER* server, const std::vector<KELDATACOLUMN*>& columns);
  KELDATABROWSER* BROWSER() const { return browser_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  KELDATABROWSER* browser_ = nullptr;
};

class ABSTRACTZOOMWINDOW : public KELCREATOR, public BrowserDoubleClickTarget {
  Q_OBJECT
 public:
  static constexpr const char* CAPTIONSUFFIX = " ZOOM List";
  // Builds the window over the query window's server with these columns (which the grid then
  // owns) and applies the user's saved browser style. A failure shows the low-memory box for
  // "Zoom Query", writes the error to the error log and leaves the window not VALID.
  ABSTRACTZOOMWINDOW(ZoomListHost& query, const std::vector<KELDATACOLUMN*>& columns);
  ~ABSTRACTZOOMWINDOW() override;

  ZoomListHost* SIBLING() const { return sibling_; }
  _ABSTRACTZOOMBROWSEVIEW* OSF_ABSTRACTZOOMBROWSEVIEW() const { return view_; }
  KELDATABROWSER* browser() const { return view_ ? view_->BROWSER() : nullptr; }

  // Width of the columns plus a scroll bar and 12 pixels, the height of the shell's client
  // area, at its left edge; the grid reads 120 rows at a time.
  ABSTRACTZOOMWINDOW& SIZEADJUSTZOOM();
  ABSTRACTZOOMWINDOW& BROWSERREFRESHZOOM();
  void BROWSERREFRESH() override { BROWSERREFRESHZOOM(); }
  // The query window's double-click action with the same column.
  void BROWSERDOUBLECLICKACTION(KELDATACOLUMN* column) override;
  // The context menu: the record items run the query window's commands of the same meaning, the
  // grid's options act on this grid, the headings run nothing.
  void openCommand() { queryCommand("WINDOWDETAIL"); }
  void launchCommand() { queryCommand("RECORDLAUNCH"); }
  void deleteCommand() { queryCommand("RECORDDELETE"); }
  void touchCommand() { queryCommand("RECORDTOUCH"); }
  void tagCommand() { queryCommand("RECORDTAG"); }
  void addNewCommand() { queryCommand("RECORDADDNEW"); }
  void gridLines();
  void gridGreenbar();
  void STYLEAPPLY();
  void DUMMY_NOTE_DETAIL() {}
  void DUMMY_BROWSER_OPTIONS() {}

  QIV_EVENTS(ABSTRACTZOOMWINDOW, KELCREATOR, (DUMMY___OPEN, openCommand), (DUMMY___LAUNCH, launchCommand),
             (DUMMY___DELETE, deleteCommand), (DUMMY___TOUCH, touchCommand), (DUMMY___TAGF2UNTAG, tagCommand),
             (DUMMY___ADD_NEW, addNewCommand), (DUMMY___GRID_LINES, gridLines), (DUMMY___GREENBAR, gridGreenbar),
             STYLEAPPLY, DUMMY_NOTE_DETAIL, DUMMY_BROWSER_OPTIONS)

 protected:
  void windowClosing() override;
  // The zoom list has no menu of its own: Alt+X, the close key of its fellows, closes it too,
  // and so does Escape, as it closes the boxes.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void open(const std::vector<KELDATACOLUMN*>& columns);
  // Runs event in the query window's own chain, while it lives.
  void queryCommand(std::string_view event);
  void build(const std::vector<KELDATACOLUMN*>& columns);
  ZoomListHost& query_;
  ZoomListHost* sibling_ = nullptr;
  // The query window itself, which may go first (the shell closing everything).
  QPointer<KELCREATOR> siblingWindow_;
  _ABSTRACTZOOMBROWSEVIEW* view_ = nullptr;
  std::unique_ptr<POPUPBROWSERMENUFOUR> menu_;
};
