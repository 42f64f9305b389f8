/*
 * Shows a server's records as table rows and keeps the highlighted row and the server's current
 * record on each other. SYNC carries the server's position to the highlight and currentChanged
 * carries the highlight to the server; both set syncing_, so that neither answers the other's
 * move. Painting runs from viewportEvent through the cell delegate to paintCell, which lets the
 * row-draw method store colours in recordColours_ before it reads them and passes the cell to its
 * column. Layout gathers in updateGeometries, which gives the title line and the left pane their
 * room and is guarded by laying_ against calling itself.
 */
#include "browse/keldatabrowser.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "app/app_services.h"
#include "browse/browser_model.h"
#include "browse/keldatabrowser_parts.h"
#include "data/kelserver.h"
#include "platform/gui/child_window.h"
#include "platform/gui/colors.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

namespace {

// The record number last handed to a row-draw method, shared by every browser.
uint32_t lastRowDrawn = 0;

// Only a blank starts a new word, so "LAST NAME" becomes "Last Name" but "A-B" becomes "A-b".
std::string properCase(const std::string& s) {
  std::string out = s;
  bool start = true;
  for (char& c : out) {
    if (c == ' ') {
      start = true;
      continue;
    }
    c = start ? text::upper(c) : text::lower(c);
    start = false;
  }
  return out;
}

}  // namespace

namespace browsegrid {

// A null column gives false, so callers can pass the result of GETCOLUMN unchecked.
bool isMarkedColumn(const KELDATACOLUMN* column) { return column && column->NAMESYM() == "MARKED"; }

// At its last position the table view aligns the last row with the bottom edge, which can cut the
// top row. With 10 rows of 20 pixels in a viewport of 110, the offset would be 90 and row 4 would
// show half; the scroll bar stands at 5, so the offset becomes 100 and 10 pixels stay free at the
// bottom.
void wholeRowsAtEnd(QTableView& view) {
  const QScrollBar* bar = view.verticalScrollBar();
  if (view.verticalScrollMode() != QAbstractItemView::ScrollPerItem || bar->maximum() <= 0 ||
      bar->value() != bar->maximum())
    return;
  QHeaderView* rows = view.verticalHeader();
  const int top = rows->sectionPosition(bar->value());
  if (top < 0 || rows->offset() == top) return;
  rows->setOffset(top);
  view.viewport()->update();
}

}  // namespace browsegrid

using browsegrid::isMarkedColumn;
using browsegrid::wholeRowsAtEnd;

// Paints every cell through the browser: row colours, then the column's drawing.
class BrowserCellDelegate : public QStyledItemDelegate {
 public:
  explicit BrowserCellDelegate(KELDATABROWSER* browser) : QStyledItemDelegate(browser), browser_(browser) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Model columns count from 0 and GETCOLUMN from 1, hence the + 1 here and in the other calls
    // that start from a view index.
    KELDATACOLUMN* column = browser_->GETCOLUMN(index.column() + 1);
    if (!column) return;
    CellPaint cell;
    cell.painter = painter;
    cell.rect = option.rect;
    cell.row = index.row();
    cell.selected = option.state & QStyle::State_Selected;
    cell.text = browser_->cellText(index.row(), index.column());
    cell.recno = browser_->recordOfRow(index.row());
    browser_->paintCell(column, cell, option.widget);
  }

 private:
  KELDATABROWSER* browser_;
};

KELDATABROWSER::KELDATABROWSER(QWidget* owner, data::KELSERVER* server, bool noAutoLayout)
    : QTableView(owner), owner_(owner), noAutoLayout_(noAutoLayout) {
  model_ = new BrowserModel(this);
  setModel(model_);
  setItemDelegate(new BrowserCellDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setCornerButtonEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Whole rows at every position: the top row is never cut, End shows the last row at the bottom.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  viewport()->setMouseTracking(true);
  // Must come before the palette is set below, which reads crBackground_.
  SETBROWSERCOLORS();
  SETBROWSERVIEW(8);
  ENABLESPLITBARCREATION(false);
  // The grid's own area (below and beside the rows) in the normal row colour, the text black;
  // standard colour 3 is the title line's (TITLECOLOR).
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Base, crBackground_);
  palette.setColor(QPalette::Text, gui::basicColor(0));
  viewport()->setPalette(palette);
  INDEXCAPTIONCOLORSET(gui::basicColor(1));
  SETREADONLY();
  SETROWHEIGHT(1, 2);
  setShowGrid(false);
  connect(model_, &BrowserModel::serverMoved, this, &KELDATABROWSER::serverMoved);
  connect(model_, &BrowserModel::viewChanged, this, &KELDATABROWSER::REFRESH);
  // The signals are blocked while the section moves back; otherwise that move would emit
  // sectionMoved too and run this handler again.
  connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int logical, int oldVisual, int newVisual) {
    KELDATACOLUMN* column = GETCOLUMN(logical + 1);
    if (column && column->movable()) return;
    // A frozen column goes back where it stood.
    QSignalBlocker block(horizontalHeader());
    horizontalHeader()->moveSection(newVisual, oldVisual);
  });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
    KELDATACOLUMN* column = GETCOLUMN(logical + 1);
    if (column && column->hasCaptionButton()) BUTTONCLICKONCAPTIONBUTTON(column);
  });
  connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int) {
    if (zummex_) CELLCAPTIONDOUBLECLICK();
  });
  // The server comes last: SERVER runs SYNC at once, which needs the model, the row height and the
  // selection mode set up above.
  if (server) SERVER(server);
}

KELDATABROWSER::~KELDATABROWSER() {
  // Editors and panes go with the widget; the model stops listening to the server first.
  if (model_) model_->setServer(nullptr);
}

// ------------------------------------------------------------------ owners and server

QObject* KELDATABROWSER::OWNEROWNER() const {
  // An owner set explicitly wins. Otherwise the search starts at the parent of owner_, so owner_
  // itself is not considered, and stops at the nearest ChildWindow; null means there is none.
  if (ownerOwner_) return ownerOwner_;
  if (!owner_) return nullptr;
  for (QObject* p = owner_->parent(); p; p = p->parent())
    if (dynamic_cast<gui::ChildWindow*>(p)) return p;
  return nullptr;
}

void KELDATABROWSER::SERVER(data::KELSERVER* server) {
  model_->setServer(server);
  SYNC();
}

data::KELSERVER* KELDATABROWSER::SERVER() const { return model_->server(); }

// ------------------------------------------------------------------ rows and the server

void KELDATABROWSER::REFRESH() {
  // An open editor is ended with Escape first, because the row under it may hold another record
  // after the reload.
  if (editor_) ENDEDITFIELD(Qt::Key_Escape);
  model_->reload();
  SYNC();
}

void KELDATABROWSER::refreshRecord(uint32_t recno) {
  if (editor_) ENDEDITFIELD(Qt::Key_Escape);
  // Tries to renew the one record and reloads all rows only when the model reports that it could
  // not.
  if (!model_->recordChanged(recno)) model_->reload();
  SYNC();
}

// Places the highlight on the server's current record, or clears it when that record has no row.
// The column of the highlight is kept. Setting the index calls currentChanged, which syncing_
// holds back from moving the server again.
void KELDATABROWSER::SYNC() {
  if (syncing_) return;
  // Rows of another view place no highlight: they are read again first.
  if (model_->stale()) {
    model_->queueViewCheck();
    return;
  }
  syncing_ = true;
  model_->screenRows = ROWCOUNT();
  const int row = model_->rowOfCurrent();
  int column = currentIndex().isValid() ? currentIndex().column() : 0;
  // The highlight does not rest on the MARKED column as long as another column follows it.
  if (isMarkedColumn(GETCOLUMN(column + 1)) && COLUMNCOUNT() > column + 1) ++column;
  if (row >= 0 && COLUMNCOUNT() > 0) {
    const QModelIndex at = model_->index(row, column);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
  } else {
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
  }
  syncing_ = false;
  viewport()->update();
  if (leftPane_) leftPane_->viewport()->update();
  // Listeners get record number 0 when no row is current.
  emit recordChanged(row >= 0 ? recordOfRow(row) : 0);
}

void KELDATABROWSER::serverMoved() {
  // While syncing_ is set the move was started by the grid itself, as by gotoRow in
  // currentChanged, and the highlight already stands on the row.
  if (!syncing_) SYNC();
}

uint32_t KELDATABROWSER::recordOfRow(int row) const { return model_->recordOfRow(row); }

int KELDATABROWSER::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

// The number of whole rows that fit in the viewport, not the number of records: 205 pixels with
// rows of 20 give 10. It is at least 1, even for a viewport with no height yet.
int KELDATABROWSER::ROWCOUNT() const {
  const int h = std::max(1, CELLHEIGHT());
  return std::max(1, viewport()->height() / h);
}

int KELDATABROWSER::SETMAXROWSBUFFER(std::optional<int> rows) {
  const int previous = model_->maxRows;
  // Without a value the call only reads the limit. A value below 1 counts as 1, and the rows
  // already loaded are left alone.
  if (rows) model_->maxRows = std::max(1, *rows);
  return previous;
}

int KELDATABROWSER::SETBUFFERGRANULARITY(std::optional<int> rows) {
  const int previous = model_->granularity;
  if (rows) {
    model_->granularity = std::max(1, *rows);
    // Unlike the row limit above, a new granularity has the rows read again at once.
    REFRESH();
  }
  return previous;
}

void KELDATABROWSER::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_ || !current.isValid()) return;
  // A move within the row changes only the column, so the server stays and no record change is
  // reported.
  if (previous.isValid() && current.row() == previous.row()) return;
  syncing_ = true;
  // The server's answer to this move arrives in serverMoved, which ignores it because syncing_ is
  // set.
  model_->gotoRow(current.row());
  syncing_ = false;
  if (zummex_) RECORDSELECT();
  emit recordChanged(recordOfRow(current.row()));
}

QModelIndex KELDATABROWSER::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // The focus stays on the edited cell while an editor is open.
  if (editor_) return currentIndex();
  // A key moves over the rows of the server's view as it is now.
  if (model_->stale()) REFRESH();
  // Home and End go to the first and the last record.
  if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
  model_->screenRows = ROWCOUNT();
  QModelIndex to = QTableView::moveCursor(action, modifiers);
  // Vertical moves, Home and End step over the MARKED column to its right neighbour. Left and
  // Right may enter it, so the keyboard can still reach the boxes.
  if (to.isValid() && isMarkedColumn(GETCOLUMN(to.column() + 1)) && action != MoveLeft && action != MoveRight &&
      COLUMNCOUNT() > to.column() + 1)
    to = model_->index(to.row(), to.column() + 1);
  return to;
}

void KELDATABROWSER::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  shownOnce_ = true;
  const QModelIndex at = currentIndex();
  // A highlight placed before the columns were complete may stand on MARKED; it moves one column
  // right when the grid is shown. The row stays the same, and syncing_ keeps currentChanged from
  // acting on the step.
  if (at.isValid() && isMarkedColumn(GETCOLUMN(at.column() + 1)) && COLUMNCOUNT() > at.column() + 1) {
    syncing_ = true;
    setCurrentIndex(model_->index(at.row(), at.column() + 1));
    syncing_ = false;
  }
}

bool KELDATABROWSER::viewportEvent(QEvent* event) {
  // Every paint runs the row-draw method once for each row it draws, the first row too, even
  // when another grid (or the last paint) ended on the same record.
  if (event->type() == QEvent::Paint) {
    // 0 can stand for "none drawn yet" because paintCell never calls ROWDRAW for record number 0.
    lastRowDrawn = 0;
    // What is painted are the rows of the server's view as it is now.
    if (model_->stale()) REFRESH();
  }
  return QTableView::viewportEvent(event);
}

void KELDATABROWSER::scrollContentsBy(int dx, int dy) {
  model_->screenRows = ROWCOUNT();
  QTableView::scrollContentsBy(dx, dy);
  // Must follow the base call, which sets the row offset itself and would undo the correction.
  wholeRowsAtEnd(*this);
}

void KELDATABROWSER::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // The new height changes how many rows fit, so the model is told before the title line and the
  // panes are laid out.
  model_->screenRows = ROWCOUNT();
  layoutTitle();
  layoutSplit();
}

// ------------------------------------------------------------------ colours and style

void KELDATABROWSER::SETBROWSERCOLORS(std::optional<QColor> greenBar, std::optional<QColor> normal,
                                      std::optional<QColor> marked) {
  // A colour left out falls back to its default rather than keeping its present value, so a call
  // with one colour resets the other two.
  crBackgroundGreenBar_ = greenBar.value_or(QColor(128, 255, 200));
  crBackground_ = normal.value_or(gui::basicColor(7));
  crBackgroundMarked_ = marked.value_or(gui::basicColor(4));
}

// Returns the colour in use before; without an argument it only reads. The new colour is stored
// without a repaint, and cells take it the next time they are painted.
QColor KELDATABROWSER::SETCRBACKGROUND(std::optional<QColor> colour) {
  const QColor previous = crBackground_;
  if (colour) crBackground_ = *colour;
  return previous;
}

// Stored for the next GREENBAR, GREENBARINIT or DRAWROW. Stripes already switched on keep the
// colour copied into stripeBackground_.
QColor KELDATABROWSER::SETCRBACKGROUNDGREENBAR(std::optional<QColor> colour) {
  const QColor previous = crBackgroundGreenBar_;
  if (colour) crBackgroundGreenBar_ = *colour;
  return previous;
}

QColor KELDATABROWSER::SETCRBACKGROUNDMARKED(std::optional<QColor> colour) {
  const QColor previous = crBackgroundMarked_;
  if (colour) crBackgroundMarked_ = *colour;
  return previous;
}

void KELDATABROWSER::GRID() { GRIDINIT(!grid_); }

void KELDATABROWSER::GRIDINIT(bool on) {
  grid_ = on;
  setShowGrid(on);
  if (leftPane_) leftPane_->setShowGrid(on);
}

// Stores the stripe colour that paintCell uses for every second row, starting with the first. An
// area other than BACKGROUND or TEXT changes no colour and only repaints.
void KELDATABROWSER::GREENBARSUB(Area area, const QColor& colour) {
  if (area == Area::BACKGROUND) {
    stripeBackground_ = colour;
  } else if (area == Area::TEXT) {
    stripeText_ = colour;
  }
  REPAINT4ROWDRAW();
  viewport()->update();
  if (leftPane_) leftPane_->viewport()->update();
}

void KELDATABROWSER::GREENBAR(Area area) {
  // Chosen before the flag flips: when the bars are on, the background stripes get the normal row
  // colour and so disappear; when they are off, they get the bar colour.
  const QColor colour = greenBar_ ? crBackground_ : crBackgroundGreenBar_;
  greenBar_ = !greenBar_;
  GREENBARSUB(area, colour);
}

// Switches the bars on whatever their state, where GREENBAR toggles them.
void KELDATABROWSER::GREENBARINIT(Area area) {
  greenBar_ = true;
  GREENBARSUB(area, crBackgroundGreenBar_);
}

// Colours are kept per record and slot; paintCell reads slot 4 as background and slot 2 as text.
// An invalid colour means the record has none of its own.
QColor KELDATABROWSER::recordColor(uint32_t recno, int slot) const {
  auto it = recordColours_.find({recno, slot});
  return it == recordColours_.end() ? QColor() : it->second;
}

// An invalid colour removes the entry, so the record falls back to the stripe or normal colour.
void KELDATABROWSER::setRecordColor(uint32_t recno, int slot, const QColor& colour) {
  if (colour.isValid()) {
    recordColours_[{recno, slot}] = colour;
  } else {
    recordColours_.erase(std::make_pair(recno, slot));
  }
  viewport()->update();
}

bool KELDATABROWSER::DRAWROW(uint32_t recno) {
  // Only records among the cached rows are coloured; for others the result is false.
  if (model_->cachedRowOf(recno) < 0) return false;
  if (greenBar_) {
    // Goes by record number, not by row position: record 7 gets the bar because 8 is even, record
    // 8 does not. The colour therefore stays with the record when the order changes, unlike the
    // stripes of GREENBARSUB.
    if ((recno + 1) % 2 == 0) recordColours_[{recno, 4}] = crBackgroundGreenBar_;
  } else {
    const QColor now = recordColor(recno, 4);
    // With the bars off, a background that differs from the normal one is dropped, including one
    // stored through setRecordColor.
    if (now.isValid() && now != crBackground_) recordColours_.erase(std::make_pair(recno, 4));
  }
  return true;
}

void KELDATABROWSER::STYLEAPPLY() {
  // An owner window that keeps styles takes precedence over the application's services. With
  // neither, the style is not passed on.
  if (auto* keeper = dynamic_cast<BrowserStyleKeeper*>(OWNEROWNER())) {
    keeper->BROWSERSTYLESET(browserStyle());
  } else if (app::AppServices* running = app::services()) {
    running->BROWSERSTYLESET(browserStyle());
  }
}

void KELDATABROWSER::SETBROWSERFONT(const QFont& font, std::optional<QColor> colour) {
  setFont(font);
  if (leftPane_) leftPane_->setFont(font);
  if (colour) {
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Text, *colour);
    viewport()->setPalette(palette);
  }
  // Follows setFont because the height is measured with the grid's font. The same number of text
  // lines is kept, so a larger font makes taller rows; the columns and the title line are then
  // fitted again.
  SETROWHEIGHT(rowLines_, 2);
  for (int i = 0; i < COLUMNCOUNT(); ++i) applyColumnGeometry(i);
  layoutTitle();
}

void KELDATABROWSER::SETREADONLY(bool readOnly) { readOnly_ = readOnly; }

void KELDATABROWSER::INDEXCAPTION(int mode, const std::string& name, const std::string& caption) {
  KELDATACOLUMN* column = GETCOLUMN(name);
  if (!column) return;
  // Mode 1 marks the column in the index colour with its caption in upper case; any other mode
  // takes the mark off. With no caption given, the present one is converted, which does not bring
  // back its first spelling: "ID No" becomes "ID NO" and then "Id No". An unknown column name
  // changes nothing.
  if (mode == 1) {
    column->CAPTIONCOLOR = indexCaptionColour_;
    column->SETCAPTION(caption.empty() ? text::upper(column->CAPTION()) : caption);
  } else {
    column->CAPTIONCOLOR = gui::basicColor(0);
    column->SETCAPTION(caption.empty() ? properCase(column->CAPTION()) : caption);
  }
}

int KELDATABROWSER::SETBROWSERVIEW(int view) {
  const int previous = view_;
  view_ = view;
  return previous;
}

// ------------------------------------------------------------------ geometry

int KELDATABROWSER::CELLHEIGHT() const { return verticalHeader()->defaultSectionSize(); }

int KELDATABROWSER::CELLCAPTIONHEIGHT() const {
  return horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
}

int KELDATABROWSER::CAPTIONHEIGHT() const { return titleHeight_; }

// Unit 2 counts lines of text, any other unit pixels. With a line spacing of 16, two lines make 2
// x 16 + 4 = 36 pixels. Only unit 2 changes rowLines_, which SETBROWSERFONT and SETDELTAROWHEIGHT
// build on. The result is the former height in pixels, whichever unit was passed.
int KELDATABROWSER::SETROWHEIGHT(int height, int unit) {
  const int previous = CELLHEIGHT();
  int pixels = height;
  if (unit == 2) {
    rowLines_ = std::max(1, height);
    pixels = rowLines_ * fontMetrics().lineSpacing() + 4;
  }
  pixels = std::max(1, pixels);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(pixels);
  // Both panes need the same row height, or their rows would no longer stand side by side.
  if (leftPane_) leftPane_->verticalHeader()->setDefaultSectionSize(pixels);
  model_->screenRows = ROWCOUNT();
  return previous;
}

int KELDATABROWSER::SETDELTAROWHEIGHT(int delta) {
  const int old = std::max(1, CELLHEIGHT());
  const int steps = int(std::floor(double(delta) / double(old)));
  if (delta > 0) {
    // Growth is rounded up past the next line: with rows of 20 pixels, a delta of 5 adds one line
    // and 25 adds two.
    rowLines_ += steps + 1;
  } else {
    rowLines_ -= -steps + 1;
  }
  if (rowLines_ <= 0) rowLines_ = 1;
  SETROWHEIGHT(rowLines_, 2);
  return old;
}

// Creates the title line on first use and changes it on later calls. The other title methods that
// need a label call this one when there is none.
void KELDATABROWSER::TITLESET(const std::string& textValue, bool threeD) {
  if (!titleLabel_) {
    titleLabel_ = new QLabel(this);
    titleLabel_->setAutoFillBackground(true);
    titleLabel_->installEventFilter(this);
  }
  title3D_ = threeD;
  titleLabel_->setFrameStyle(threeD ? QFrame::Panel | QFrame::Raised : QFrame::NoFrame);
  titleLabel_->setText(gui::toQt(textValue));
  // A new label is left aligned, so that alignment is taken as not chosen and becomes centred.
  // TITLEALIGN(0) therefore has to come after TITLESET to last.
  if (titleLabel_->alignment() == (Qt::AlignLeft | Qt::AlignVCenter)) TITLEALIGN(2);
  titleHeight_ = fontMetrics().height() + 8;
  // Shown before layoutTitle, because updateGeometries reserves no room for a hidden title.
  titleLabel_->show();
  layoutTitle();
}

std::string KELDATABROWSER::titleText() const {
  if (!titleLabel_) return "";
  return gui::fromQt(titleLabel_->text()).value_or("");
}

void KELDATABROWSER::TITLECOLOR(const QColor& colour) {
  if (!titleLabel_) TITLESET();
  QPalette palette = titleLabel_->palette();
  // An invalid colour selects standard colour 3.
  palette.setColor(QPalette::Window, colour.isValid() ? colour : gui::basicColor(3));
  titleLabel_->setPalette(palette);
}

void KELDATABROWSER::TITLEALIGN(int alignment) {
  if (!titleLabel_) return;
  // 0 is left, 1 is right and any other number is centred.
  const Qt::Alignment h = alignment == 0 ? Qt::AlignLeft : alignment == 1 ? Qt::AlignRight : Qt::AlignHCenter;
  titleLabel_->setAlignment(h | Qt::AlignVCenter);
}

bool KELDATABROWSER::TITLEBUTTON(const std::string& textValue, const std::string& bitmap) {
  if (!titleLabel_) TITLESET();
  if (!titleButton_) {
    titleButton_ = new QToolButton(titleLabel_);
    connect(titleButton_, &QToolButton::clicked, this, [this] { BUTTONCLICKONTITLEBUTTON(); });
  }
  titleButton_->setText(gui::toQt(textValue));
  // The result is false only when a bitmap was named and could not be loaded; the button is shown
  // in either case. No bitmap name counts as success and leaves the icon as it was.
  bool loaded = true;
  if (!bitmap.empty()) {
    const QPixmap image = gui::loadBitmap(bitmap);
    loaded = !image.isNull();
    titleButton_->setIcon(QIcon(image));
  }
  titleButton_->show();
  layoutTitle();
  return loaded;
}

bool KELDATABROWSER::TITLEBITMAP(const std::string& bitmap) {
  if (!titleLabel_) TITLESET();
  if (!titleBitmap_) titleBitmap_ = new QLabel(titleLabel_);
  // An empty name removes the picture. Here that gives false, as a failed load does, unlike in
  // TITLEBUTTON.
  const QPixmap image = bitmap.empty() ? QPixmap() : gui::loadBitmap(bitmap);
  titleBitmap_->setPixmap(image);
  titleBitmap_->setVisible(!image.isNull());
  layoutTitle();
  return !image.isNull();
}

void KELDATABROWSER::updateGeometries() {
  // The view places its headings and rows; the title line and the left pane take their room
  // above and beside them. The margins set here resize the viewport, which lays out again.
  if (laying_) return;
  laying_ = true;
  QTableView::updateGeometries();
  wholeRowsAtEnd(*this);
  // The scroll bars are placed now: the columns fit beside them.
  fitColumns();
  const int top = titleLabel_ && !titleLabel_->isHidden() ? titleHeight_ : 0;
  const int left = leftMargin();
  if (top > 0 || left > 0) {
    const int heading = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    // Replaces the margins the base call set, so the heading's height has to be counted again.
    // With a heading of 20, a title of 24 and a left margin of 100, the rows start 100 in and 44
    // down, and the heading is put into the 20 pixels right above them. With neither title nor
    // left pane, the base layout stands.
    setViewportMargins(left, heading + top, 0, 0);
    const QRect rows = viewport()->geometry();
    horizontalHeader()->setGeometry(rows.left(), rows.top() - heading, rows.width(), heading);
  }
  if (leftPane_) {
    // The two panes scroll their rows together, so they must show as many: when either needs
    // a horizontal scroll bar both carry one, or a pane's bottom row would lie under its bar.
    const bool needed = leftPane_->horizontalHeader()->length() > splitPos_ - 2 * leftPane_->frameWidth() ||
                        horizontalHeader()->length() > viewport()->width();
    const Qt::ScrollBarPolicy policy = needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    if (leftPane_->horizontalScrollBarPolicy() != policy) leftPane_->setHorizontalScrollBarPolicy(policy);
    if (horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
  }
  laying_ = false;
}

void KELDATABROWSER::layoutTitle() {
  // Runs first so that the room above the rows is reserved before the label is placed in it.
  updateGeometries();
  if (!titleLabel_) return;
  const int frame = frameWidth();
  titleLabel_->setGeometry(frame, frame, width() - 2 * frame, titleHeight_);
  // Button and bitmap are squares with 2 pixels free above and below: a title of 24 gives a side
  // of 20, with the button starting 22 pixels from the right end.
  const int h = titleHeight_ - 4;
  if (titleButton_) titleButton_->setGeometry(titleLabel_->width() - h - 2, 2, h, h);
  if (titleBitmap_) titleBitmap_->setGeometry(2, 2, h, h);
}

bool KELDATABROWSER::ISVBARVISIBLE() const { return verticalScrollBar()->isVisible(); }

// Finds the pane under a point given in the grid's coordinates and converts the point to that
// pane's viewport. Over the caption area the result is null and "at" is not set, so callers must
// test the pointer first.
const QTableView* KELDATABROWSER::paneAt(QPoint point, QPoint& at) const {
  if (point.y() <= DEADCAPTIONHEIGHT() + frameWidth()) return nullptr;
  const QTableView* view = this;
  if (leftPane_ && point.x() < leftPane_->x() + leftPane_->width()) view = leftPane_;
  at = view->viewport()->mapFrom(this, point);
  return view;
}

KELDATACOLUMN* KELDATABROWSER::GETCOLUMNATPOINT(QPoint point) const {
  QPoint at;
  const QTableView* view = paneAt(point, at);
  const int column = view ? view->columnAt(at.x()) : -1;
  return column < 0 ? nullptr : GETCOLUMN(column + 1);
}

// 0 means that no record lies under the point.
uint32_t KELDATABROWSER::RECORDATPOINTGET(QPoint point) const {
  QPoint at;
  const QTableView* view = paneAt(point, at);
  const int row = view ? view->rowAt(at.y()) : -1;
  return row < 0 ? 0 : recordOfRow(row);
}

// Here x counts from the left edge of the first column, without regard to scrolling. With widths
// of 50 and 80, 50 still gives the first column and 51 the second; a value past the last edge
// gives the last column, and null comes only from a grid without columns.
KELDATACOLUMN* KELDATABROWSER::GETCOLUMNBYPIXEL(int x) const {
  int edge = 0;
  for (int i = 0; i < COLUMNCOUNT(); ++i) {
    edge += horizontalHeader()->sectionSize(i);
    if (edge >= x) return columns_[size_t(i)];
  }
  return columns_.empty() ? nullptr : columns_.back();
}

// ------------------------------------------------------------------ drawing

void KELDATABROWSER::paintCell(KELDATACOLUMN* column, CellPaint& cell, const QWidget* view) {
  // Runs before the colours are read below, so what the method stores for the record already shows
  // in this cell. Rows without a record are left out.
  if (!cellPaintBreak_ && !rowDrawMethod_.empty() && cell.recno) ROWDRAW(cell.recno);
  // The cell's rectangle is in the painting view's viewport (this grid's or the left pane's).
  if (const auto* itemView = qobject_cast<const QAbstractItemView*>(view)) view = itemView->viewport();
  if (view) cell.origin = view->mapTo(this, cell.rect.topLeft());
  QPainter& p = *cell.painter;
  // The record's own colour comes first, then the stripe on even row indexes, then the normal
  // colour. The highlight of a selected row replaces them all.
  QColor background = recordColor(cell.recno, 4);
  QColor foreground = recordColor(cell.recno, 2);
  const bool stripe = cell.row % 2 == 0;
  if (!background.isValid()) background = stripe && stripeBackground_.isValid() ? stripeBackground_ : crBackground_;
  if (!foreground.isValid())
    foreground = stripe && stripeText_.isValid() ? stripeText_ : viewport()->palette().color(QPalette::Text);
  if (cell.selected) {
    // Columns that colour their text keep it only where it stands out from the highlight.
    cell.highlight = background = palette().color(QPalette::Highlight);
    cell.highlightText = foreground = palette().color(QPalette::HighlightedText);
  }
  p.fillRect(cell.rect, background);
  p.setPen(foreground);
  p.setFont(font());
  // The column draws on a filled background, with the painter's pen and font already set.
  column->DRAWCELLDATA(cell);
}

// An empty name switches row drawing off.
void KELDATABROWSER::ENABLEROWDRAW(const std::string& method) { rowDrawMethod_ = method; }

void KELDATABROWSER::ROWDRAW(uint32_t recno) {
  // The cells of a row are painted one after another, so comparing with the last record is enough
  // to run the method once per row. cellPaintBreak_ keeps a cell painted during the method from
  // starting it again.
  if (recno == lastRowDrawn) return;
  lastRowDrawn = recno;
  cellPaintBreak_ = true;
  runRowDrawMethod(rowDrawMethod_, recno);
  cellPaintBreak_ = false;
}

void KELDATABROWSER::runRowDrawMethod(const std::string& method, uint32_t recno) {
  // DRAWROW is the one name handled here; another name does nothing.
  if (method == "DRAWROW") DRAWROW(recno);
}

void KELDATABROWSER::REPAINT4ROWDRAW() {
  if (rowDrawMethod_.empty()) return;
  // The queued paint passes through viewportEvent, which resets lastRowDrawn, so the method runs
  // again for the rows drawn.
  viewport()->update();
}

void KELDATABROWSER::REPAINTCELLFRAME(bool suspend) {
  const std::string saved = rowDrawMethod_;
  // Suspending works because repaint() paints at once, inside the loop. With update() the paint
  // would come after the name is restored, and the row-draw method would run after all.
  if (suspend) rowDrawMethod_.clear();
  for (int i = 0; i < COLUMNCOUNT(); ++i) {
    // Only columns with a frame condition are repainted, each as a strip over the full height of
    // the viewport.
    if (!columns_[size_t(i)]->CHECKFRAMECONDITION) continue;
    const int x = columnViewportPosition(i);
    viewport()->repaint(QRect(x, 0, columnWidth(i), viewport()->height()));
  }
  rowDrawMethod_ = saved;
}

void KELDATABROWSER::ENABLEATOMICROWDRAW(bool on, const std::string& method, bool refresh) {
  const int count = COLUMNCOUNT();
  for (int i = 0; i < count; ++i) {
    if (on) {
      columns_[size_t(i)]->ENABLECELLDRAW(method);
    } else {
      // The false keeps each column from refreshing the grid by itself; one REFRESH after the loop
      // serves them all.
      columns_[size_t(i)]->DISABLECELLDRAW(false);
    }
  }
  if (refresh) REFRESH();
}

// The grid's plain answers to what its columns ask while drawing: no cell takes the conditional
// font, no frame is drawn, the icon is empty and the text has standard colour 0.
bool KELDATABROWSER::CELLHASFONT(KELDATACOLUMN*, const xbase::Value&) { return false; }
void KELDATABROWSER::GETFRAME(KELDATACOLUMN*, QPainter&, const QRect&, const xbase::Value&) {}
QIcon KELDATABROWSER::GETICON(KELDATACOLUMN*, const xbase::Value&) { return QIcon(); }
QColor KELDATABROWSER::GETCOLOR(KELDATACOLUMN*, const xbase::Value&) { return gui::basicColor(0); }
