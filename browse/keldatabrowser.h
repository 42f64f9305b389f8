// KELDATABROWSER: the framework's grid browser. A QTableView over BrowserModel, which shows a
// table server in its order, scope and filter with deleted records hidden and reads only the
// rows it paints (browser_model.h). The current row is the server's record both ways: a click
// or a key in the grid moves the server, and a skip, seek or page of the server (or a second
// grid on it, the zoom list) moves the highlight.
//
// Over the view the browser offers what the framework's windows ask of a grid: columns
// (KELDATACOLUMN, frozen until COLUMNTHAW, widths from their characters in the grid's font and
// never stored), three row colours with grid lines and the green bar (RGB 128, 255, 200 on every
// other visual row) whose sum is the user's style, index captions, a title line with a button
// and a bitmap, a vertical split bar (the left pane a second view of the same rows; the user drags
// it out of the left edge when split bars may be made, moves it and drags it back), row heights
// in text lines, a row-draw method run once per newly drawn row, in-place editing through the
// column's editor, double clicks to the owner windows and the context menu over the owner's
// owner. The owner is the widget the browser was made for (a window or its browse sub-form);
// the owner's owner is the window that hosts that sub-form.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTableView>

#include "app/styled_browser.h"
#include "browse/keldatacolumn.h"
#include "browse/row_menu.h"

class QLabel;
class QToolButton;
class BrowserModel;
class SplitBarHandle;
namespace gui {
class Menu;
}
namespace data {
class KELSERVER;
}

// A window that answers a double click in a grid it hosts (the owner's owner, else the owner).
class BrowserDoubleClickTarget {
 public:
  virtual ~BrowserDoubleClickTarget() = default;
  virtual void BROWSERDOUBLECLICKACTION(KELDATACOLUMN* column) = 0;
};

// A window that keeps the browser style STYLEAPPLY reports; without one on the owner's owner
// the application object keeps it.
class BrowserStyleKeeper {
 public:
  virtual ~BrowserStyleKeeper() = default;
  virtual void BROWSERSTYLESET(uint16_t style) = 0;
};

class KELDATABROWSER : public QTableView, public StyledBrowser {
  Q_OBJECT
 public:
  // Area symbols of the green bar.
  enum class Area { BACKGROUND, TEXT, OTHER };
  // A column argument: its number (1-based) or its name.
  using ColumnRef = std::variant<int, std::string>;

  // Construction defaults: row buffer 35 rows at a time and at most 70, one text line per row,
  // the default colours, read only, no user-made split bars, frozen columns.
  explicit KELDATABROWSER(QWidget* owner, data::KELSERVER* server = nullptr, bool noAutoLayout = false);
  ~KELDATABROWSER() override;

  // ---- owners and server ----
  QWidget* OWNER() const { return owner_; }
  // The window hosting the owner; found up the parents (the nearest child window above the
  // owner) unless set.
  QObject* OWNEROWNER() const;
  void setOwnerOwner(QObject* window) { ownerOwner_ = window; }
  // Stores the server and shows it (the rows, the current record); nullptr shows nothing.
  void SERVER(data::KELSERVER* server);
  data::KELSERVER* SERVER() const;
  BrowserModel* model() const { return model_; }

  // ---- columns (the browser owns them) ----
  void ADDCOLUMN(KELDATACOLUMN* column);
  void ADDCOLUMN(const std::vector<KELDATACOLUMN*>& columns);
  // Takes the column out (kept by the browser until it is destroyed or added again).
  KELDATACOLUMN* REMOVECOLUMN(const ColumnRef& column);
  KELDATACOLUMN* GETCOLUMN(const ColumnRef& column) const;
  int COLUMNCOUNT() const { return static_cast<int>(columns_.size()); }
  KELDATACOLUMN* CURRENTCOLUMN() const;
  void ZAP();
  bool MOVECOLUMN(const ColumnRef& column, int position = 1);
  void COLUMNFREEZE(const ColumnRef& column);
  void COLUMNTHAW(const ColumnRef& column);
  // One read-only description column showing the block owner's name.
  void MAKESYSDESCCOL(std::function<std::string()> getName, const std::string& caption, int width);
  // The value of the named column in the row under the point (viewport coordinates).
  xbase::Value GETCOLUMNVALUE(const std::string& column, QPoint point) const;
  // The same for a grid row (a cell being painted knows its row).
  xbase::Value columnValueOfRow(const std::string& column, int row) const;
  // The pixels the columns ask for together (their characters; a column the user may size, its
  // size), whether or not the grid shows them so wide (fitColumns).
  int GETCOLUMNSPACE() const;
  int columnPixelWidth(int characters) const;

  // ---- rows ----
  // Re-reads the rows and the count from the server and shows its current record.
  void REFRESH();
  // REFRESH after one record changed and nothing else: a collected (filtered) view updates that
  // record's row in place, moved, taken out or added as collecting it again would; any other
  // view is read again as REFRESH does.
  void refreshRecord(uint32_t recno);
  // Moves the highlight to the server's current record.
  void SYNC();
  // The record the row shows; 0 for none.
  uint32_t recordOfRow(int row) const;
  int currentRow() const;
  int ROWCOUNT() const;  // rows visible in the viewport
  int SETMAXROWSBUFFER(std::optional<int> rows = std::nullopt);
  int SETBUFFERGRANULARITY(std::optional<int> rows = std::nullopt);

  // ---- colours and style ----
  void SETBROWSERCOLORS(std::optional<QColor> greenBar = std::nullopt, std::optional<QColor> normal = std::nullopt,
                        std::optional<QColor> marked = std::nullopt);
  QColor SETCRBACKGROUND(std::optional<QColor> colour = std::nullopt);
  QColor SETCRBACKGROUNDGREENBAR(std::optional<QColor> colour = std::nullopt);
  QColor SETCRBACKGROUNDMARKED(std::optional<QColor> colour = std::nullopt);
  void GRID();
  void GRIDINIT(bool on) override;
  void GREENBAR(Area area = Area::BACKGROUND);
  void GREENBARINIT() override { GREENBARINIT(Area::BACKGROUND); }
  void GREENBARINIT(Area area);
  void GREENBARSUB(Area area, const QColor& colour);
  bool LGRID() const { return grid_; }
  bool LGREENBAR() const { return greenBar_; }
  // Recolours a shown row by its record's number; false when the record is not in the buffer.
  bool DRAWROW(uint32_t recno);
  // Reports the style (1 grid lines + 2 green bar) to the owner's owner.
  void STYLEAPPLY();
  uint16_t browserStyle() const { return uint16_t((grid_ ? 1 : 0) + (greenBar_ ? 2 : 0)); }
  // A record's own colours as the container keeps them: slot 4 background, slot 2 text;
  // invalid when the record has none (the row then takes the grid's colours).
  QColor recordColor(uint32_t recno, int slot) const;
  void setRecordColor(uint32_t recno, int slot, const QColor& colour);
  void SETBROWSERFONT(const QFont& font, std::optional<QColor> colour = std::nullopt);
  void SETREADONLY(bool readOnly = true);
  bool isReadOnly() const { return readOnly_; }
  void INDEXCAPTION(int mode, const std::string& column, const std::string& caption);
  void INDEXCAPTIONON(const std::string& column, const std::string& caption = "") { INDEXCAPTION(1, column, caption); }
  void INDEXCAPTIONOFF(const std::string& column, const std::string& caption = "") { INDEXCAPTION(0, column, caption); }
  void INDEXCAPTIONCOLORSET(const QColor& colour) { indexCaptionColour_ = colour; }
  int SETBROWSERVIEW(int view);
  int GETBROWSERVIEW() const { return view_; }

  // ---- geometry, title and split bar ----
  int CELLHEIGHT() const;
  int CELLCAPTIONHEIGHT() const;
  int CAPTIONHEIGHT() const;
  int DEADCAPTIONHEIGHT() const { return CELLCAPTIONHEIGHT() + CAPTIONHEIGHT(); }
  // Row height in text lines (unit 2) or pixels (any other unit); answers the previous pixels.
  int SETROWHEIGHT(int height, int unit = 2);
  int SETDELTAROWHEIGHT(int deltaPixels);
  int NROWLINES() const { return rowLines_; }
  void TITLESET(const std::string& text = " ", bool threeD = true);
  std::string titleText() const;
  void TITLECOLOR(const QColor& colour);
  void TITLEALIGN(int alignment = 2);
  bool TITLEBUTTON(const std::string& text = " ", const std::string& bitmap = "");
  bool TITLEBITMAP(const std::string& bitmap);
  QToolButton* titleButton() const { return titleButton_; }
  QLabel* titleLabel() const { return titleLabel_; }
  // Modes 1 to 3 and 11 to 14 as fractions of the width, or a pixel position.
  void ENABLEVERTICALSPLIT(bool on = true, int mode = 2, int position = 0);
  // Whether the user may make a split bar: a bar then waits at the grid's left edge, to be
  // dragged out; dragging a bar back to the edge takes it away. Without it an existing bar
  // (made by the program) can still be moved, but the user neither makes nor removes one.
  bool ENABLESPLITBARCREATION(bool on = true);
  int GETSPLITBARPOSITION() const;
  bool ISBROWSERSPLITTED() const;
  QTableView* leftPane() const { return leftPane_; }
  // The bar the user drags; nullptr while there is none to drag.
  QWidget* splitBar() const;
  // The field (column) and record under a point of the viewport; none over the headings.
  KELDATACOLUMN* GETCOLUMNATPOINT(QPoint point) const;
  uint32_t RECORDATPOINTGET(QPoint point) const;
  KELDATACOLUMN* GETCOLUMNBYPIXEL(int x) const;
  bool ISVBARVISIBLE() const;

  // ---- row drawing and hooks ----
  void ENABLEROWDRAW(const std::string& method);
  const std::string& SYMROWDRAW() const { return rowDrawMethod_; }
  bool LCELLPAINTBREAK() const { return cellPaintBreak_; }
  void ROWDRAW(uint32_t recno);
  void REPAINT4ROWDRAW();
  void REPAINTCELLFRAME(bool suspend = true);
  void ENABLEATOMICROWDRAW(bool on = true, const std::string& method = "DRAWCELL", bool refresh = false);
  // A row-draw method of the browser (or a subclass) by name: DRAWROW is built in.
  virtual void runRowDrawMethod(const std::string& method, uint32_t recno);
  virtual bool CELLHASFONT(KELDATACOLUMN* column, const xbase::Value& value);
  virtual void GETFRAME(KELDATACOLUMN* column, QPainter& painter, const QRect& rect, const xbase::Value& value);
  virtual QIcon GETICON(KELDATACOLUMN* column, const xbase::Value& value);
  virtual QColor GETCOLOR(KELDATACOLUMN* column, const xbase::Value& value);
  virtual void BUTTONCLICKONTITLEBUTTON() {}
  virtual void BUTTONCLICKONCAPTIONBUTTON(KELDATACOLUMN* /*column*/) {}
  virtual void RECORDSELECT() {}
  void WARNMETHOD(const std::string&) {}

  // ---- editing and events ----
  // Begins an edit of the focus cell (an editable style and a column that offers an editor);
  // a character, when given, is typed into the editor first.
  void BEGINEDITFIELD(const QString& firstChar = QString());
  // Ends the open edit; Qt::Key_Escape drops it.
  void ENDEDITFIELD(int key = 0);
  QWidget* cellEditor() const { return editor_; }
  void CELLDOUBLECLICK();
  // The alternative dispatch: a double click edits the cell in place (not the check-box column)
  // and selecting a record runs RECORDSELECT.
  void setZummexDispatch(bool on) { zummex_ = on; }
  bool zummexDispatch() const { return zummex_; }
  // The menu of the rows (browse/row_menu.h); offRowItems: the ids of the items it offers where
  // no row is concerned, over the space below the rows (none: no menu there).
  void CONTEXTMENU(gui::Menu* menu, std::vector<int> offRowItems = {});
  gui::Menu* CONTEXTMENU() const;
  // Whether the pointer shows the row-sizing cursor (on a row border, below the headings and
  // outside the check-box column).
  bool rowSizeCursor() const { return rowSizeCursor_; }

  virtual void CAPTIONDOUBLECLICK() {}
  virtual void CELLCAPTIONDOUBLECLICK() {}
  // The user moved the split bar (or dragged it away): the rows shown are read again.
  virtual void SPLITBARMOVED();
  // The user made a split bar; the new pane already answers mouse and keys as the grid does.
  virtual void SPLITBARCREATED() {}
  // Gives every pane's rows the grid's own handling of double clicks and the right button.
  void SETNEWBROWPROC();

  // For the model and the columns.
  void columnChanged(KELDATACOLUMN* column);
  std::string cellText(int row, int column) const;
  const QColor& crBackground() const { return crBackground_; }
  void paintCell(KELDATACOLUMN* column, CellPaint& cell, const QWidget* view);

 signals:
  // The highlighted record changed (by the user or by the server).
  void recordChanged(uint32_t recno);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The menu by key (the Menu key, Shift+F10): at the current row. The right button's menu opens
  // at its press, in either pane.
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void showEvent(QShowEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void updateGeometries() override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  friend class BrowserModel;
  friend class BrowserCellDelegate;
  friend class SplitBarHandle;
  int indexOf(const ColumnRef& column) const;
  void applyColumnGeometry(int index);
  // The width a column asks for: its characters, or the size the user gave a sizable one.
  int naturalWidth(int index) const;
  // Columns that ask for more than the rows' width (beside a vertical scroll bar too) are shown
  // narrower: the widest frozen ones give up what is missing, down to their caption. Without a
  // split; the columns take back their widths when there is room again.
  void fitColumns();
  // After columns were added, removed or moved: the model, widths, moving and the current cell.
  void columnsRebuilt();
  // The pane under a point of the grid and the point in that pane's viewport; nullptr over the
  // headings.
  const QTableView* paneAt(QPoint point, QPoint& at) const;
  // A double click on the current cell, in either pane.
  void cellDoubleClicked();
  // A press of the right button in pane (either pane's viewport): the row under the pointer
  // becomes current, then the context menu opens.
  void rightButtonPressed(const QTableView* pane, QMouseEvent* event);
  void layoutTitle();
  void layoutSplit();
  // The user's drag of the split bar: the bar's left edge in the grid's coordinates, and
  // whether the button was let go.
  void dragSplitBar(int left, bool done);
  int splitBarWidth() const;
  int leftMargin() const;
  void serverMoved();
  bool writeBack(KELDATACOLUMN* column, QWidget* editor, uint32_t recno);
  void applyMovable();

  QPointer<QWidget> owner_;
  QPointer<QObject> ownerOwner_;
  BrowserModel* model_ = nullptr;
  std::vector<KELDATACOLUMN*> columns_;
  std::vector<std::unique_ptr<KELDATACOLUMN>> owned_;
  bool noAutoLayout_ = false;
  int rowLines_ = 1;
  bool grid_ = false;
  bool greenBar_ = false;
  QColor crBackground_, crBackgroundGreenBar_, crBackgroundMarked_;
  QColor indexCaptionColour_;
  std::map<std::pair<uint32_t, int>, QColor> recordColours_;
  QColor stripeText_;
  std::string rowDrawMethod_;
  bool cellPaintBreak_ = false;
  bool readOnly_ = true;
  int view_ = 8;
  bool splitCreation_ = false;
  QTableView* leftPane_ = nullptr;
  int splitPos_ = 0;
  QLabel* titleLabel_ = nullptr;
  QToolButton* titleButton_ = nullptr;
  QLabel* titleBitmap_ = nullptr;
  int titleHeight_ = 0;
  SplitBarHandle* splitBar_ = nullptr;
  // Keeps the horizontal scroll bar under the right pane.
  QWidget* scrollBarSpacer_ = nullptr;
  int dragFrom_ = 0;
  QColor stripeBackground_;
  bool title3D_ = true;
  QPointer<QWidget> editor_;
  int editColumn_ = -1;
  uint32_t editRecno_ = 0;
  bool zummex_ = false;
  RowMenu rowMenu_;
  bool rowSizeCursor_ = false;
  bool syncing_ = false;
  bool shownOnce_ = false;
  bool laying_ = false;
};
