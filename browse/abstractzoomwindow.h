// The zoom list: a narrow companion window of a query window, a grid of a few chosen columns
// over the query window's own server (the current record, order, scope and filter are shared,
// so moving in one moves the other), docked at the left edge of the shell and as tall as its
// client area. A double click and the record commands of its context menu act on the query
// window; the grid commands on its own grid. It never closes the shared server, and when it
// closes only it leaves the window register: the query window stays registered under its key.
#pragma once

#include <memory>
#include <string>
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
  // The context menu's items by id; other ids do nothing.
  void ZOOMMENUCOMMAND(int itemId);
  void menuCommand(int itemId, std::string_view event) override;

 protected:
  void windowClosing() override;

 private:
  void open(const std::vector<KELDATACOLUMN*>& columns);
  void build(const std::vector<KELDATACOLUMN*>& columns);
  ZoomListHost& query_;
  ZoomListHost* sibling_ = nullptr;
  // The query window itself, which may go first (the shell closing everything).
  QPointer<KELCREATOR> siblingWindow_;
  _ABSTRACTZOOMBROWSEVIEW* view_ = nullptr;
  std::unique_ptr<POPUPBROWSERMENUFOUR> menu_;
};
