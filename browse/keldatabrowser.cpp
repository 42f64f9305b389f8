#include "browse/keldatabrowser.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include "app/kelapp.h"
#include "browse/browser_model.h"
#include "core/app_interface.h"
#include "data/kelserver.h"
#include "platform/gui/child_window.h"
#include "platform/gui/colors.h"
#include "platform/gui/menu.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

namespace {

// The record number last handed to a row-draw method, shared by every browser.
uint32_t lastRowDrawn = 0;

bool isMarkedColumn(const KELDATACOLUMN* column) { return column && column->NAMESYM() == "MARKED"; }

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

// At the end of its rows Qt lays the last row on the view's bottom edge and cuts the top one;
// the rows stay on whole-row positions instead (the last row whole, room below it).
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

// The left pane of a split grid: the same rows, on the same whole-row positions.
class SplitPane : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  void scrollContentsBy(int dx, int dy) override {
    QTableView::scrollContentsBy(dx, dy);
    wholeRowsAtEnd(*this);
  }
  void updateGeometries() override {
    QTableView::updateGeometries();
    wholeRowsAtEnd(*this);
  }
};

}  // namespace

// Paints every cell through the browser: row colours, then the column's drawing.
class BrowserCellDelegate : public QStyledItemDelegate {
 public:
  explicit BrowserCellDelegate(KELDATABROWSER* browser) : QStyledItemDelegate(browser), browser_(browser) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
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

// The split bar the user drags: at the grid's left edge while there is no split and the user
// may make one, between the two panes once there is. It follows the pointer while dragged.
class SplitBarHandle : public QWidget {
 public:
  explicit SplitBarHandle(KELDATABROWSER* browser) : QWidget(browser), browser_(browser) {
    setCursor(Qt::SplitHCursor);
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    // A raised edge on either side, so the bar stands out from the rows beside it, and a grip
    // in its middle.
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    QColor grip = palette().color(QPalette::WindowText);
    grip.setAlpha(150);
    const int x = width() / 2 - 1;
    for (int i = -3; i <= 3; ++i) p.fillRect(x, height() / 2 + 3 * i, 2, 2, grip);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // An open edit ends first, as with a click elsewhere in the grid: its cell is about to move.
    browser_->ENDEDITFIELD(0);
    grab_ = event->position().toPoint().x();
    dragging_ = true;
    raise();
    browser_->dragFrom_ = browser_->splitPos_;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragging_) browser_->dragSplitBar(left(event), false);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    browser_->dragSplitBar(left(event), true);
  }

 private:
  // Where the bar's left edge goes: the pointer less where it took hold of the bar.
  int left(QMouseEvent* event) const { return mapTo(browser_, event->position().toPoint()).x() - grab_; }

  KELDATABROWSER* browser_;
  int grab_ = 0;
  bool dragging_ = false;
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
  if (server) SERVER(server);
}

KELDATABROWSER::~KELDATABROWSER() {
  // Editors and panes go with the widget; the model stops listening to the server first.
  if (model_) model_->setServer(nullptr);
}

// ------------------------------------------------------------------ owners and server

QObject* KELDATABROWSER::OWNEROWNER() const {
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

// ------------------------------------------------------------------ columns

int KELDATABROWSER::indexOf(const ColumnRef& column) const {
  if (const int* n = std::get_if<int>(&column)) return *n >= 1 && *n <= COLUMNCOUNT() ? *n - 1 : -1;
  const std::string name = text::upper(std::get<std::string>(column));
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i]->NAMESYM() == name) return int(i);
  return -1;
}

KELDATACOLUMN* KELDATABROWSER::GETCOLUMN(const ColumnRef& column) const {
  const int i = indexOf(column);
  return i < 0 ? nullptr : columns_[size_t(i)];
}

void KELDATABROWSER::ADDCOLUMN(KELDATACOLUMN* column) {
  if (!column || std::find(columns_.begin(), columns_.end(), column) != columns_.end()) return;
  ADDCOLUMN(std::vector<KELDATACOLUMN*>{column});
}

void KELDATABROWSER::ADDCOLUMN(const std::vector<KELDATACOLUMN*>& columns) {
  for (KELDATACOLUMN* c : columns) {
    if (!c || std::find(columns_.begin(), columns_.end(), c) != columns_.end()) continue;
    if (std::none_of(owned_.begin(), owned_.end(), [&](const auto& o) { return o.get() == c; })) owned_.emplace_back(c);
    c->attach(this);
    columns_.push_back(c);
  }
  columnsRebuilt();
}

void KELDATABROWSER::columnsRebuilt() {
  model_->columnsReset();
  for (int i = 0; i < COLUMNCOUNT(); ++i) applyColumnGeometry(i);
  applyMovable();
  SYNC();
}

KELDATACOLUMN* KELDATABROWSER::REMOVECOLUMN(const ColumnRef& column) {
  const int i = indexOf(column);
  if (i < 0) return nullptr;
  if (editor_ && editColumn_ == i) ENDEDITFIELD(Qt::Key_Escape);
  KELDATACOLUMN* removed = columns_[size_t(i)];
  columns_.erase(columns_.begin() + i);
  columnsRebuilt();
  return removed;
}

KELDATACOLUMN* KELDATABROWSER::CURRENTCOLUMN() const {
  const QModelIndex at = currentIndex();
  return at.isValid() ? GETCOLUMN(at.column() + 1) : (columns_.empty() ? nullptr : columns_.front());
}

void KELDATABROWSER::ZAP() {
  if (columns_.empty()) return;
  if (editor_) ENDEDITFIELD(Qt::Key_Escape);
  columns_.clear();
  model_->columnsReset();
}

bool KELDATABROWSER::MOVECOLUMN(const ColumnRef& column, int position) {
  const int i = indexOf(column);
  if (i < 0) return false;
  if (i == 0) return true;
  const int count = COLUMNCOUNT();
  position = std::clamp(position, 1, count);
  KELDATACOLUMN* moved = columns_[size_t(i)];
  columns_.erase(columns_.begin() + i);
  columns_.insert(columns_.begin() + (position - 1), moved);
  columnsRebuilt();
  return true;
}

void KELDATABROWSER::COLUMNFREEZE(const ColumnRef& column) {
  if (KELDATACOLUMN* c = GETCOLUMN(column)) {
    c->ENABLECOLUMNMOVE(false);
    c->ENABLECOLUMNRESIZE(false);
  }
}

void KELDATABROWSER::COLUMNTHAW(const ColumnRef& column) {
  if (KELDATACOLUMN* c = GETCOLUMN(column)) {
    c->ENABLECOLUMNMOVE(true);
    c->ENABLECOLUMNRESIZE(true);
  }
}

void KELDATABROWSER::applyMovable() {
  const bool any = std::any_of(columns_.begin(), columns_.end(), [](KELDATACOLUMN* c) { return c->movable(); });
  horizontalHeader()->setSectionsMovable(any);
}

int KELDATABROWSER::columnPixelWidth(int characters) const {
  return characters * fontMetrics().averageCharWidth() + 6;
}

void KELDATABROWSER::applyColumnGeometry(int index) {
  KELDATACOLUMN* column = GETCOLUMN(index + 1);
  if (!column || index >= horizontalHeader()->count()) return;
  horizontalHeader()->setSectionResizeMode(index, column->resizable() ? QHeaderView::Interactive : QHeaderView::Fixed);
  horizontalHeader()->resizeSection(index, columnPixelWidth(column->WIDTH()));
  if (leftPane_ && index < leftPane_->horizontalHeader()->count())
    leftPane_->horizontalHeader()->resizeSection(index, columnPixelWidth(column->WIDTH()));
  fitColumns();
}

int KELDATABROWSER::naturalWidth(int index) const {
  const KELDATACOLUMN* column = columns_[size_t(index)];
  return column->resizable() ? horizontalHeader()->sectionSize(index) : columnPixelWidth(column->WIDTH());
}

void KELDATABROWSER::fitColumns() {
  const int count = std::min(COLUMNCOUNT(), horizontalHeader()->count());
  if (count == 0) return;
  std::vector<int> width(static_cast<size_t>(count)), least(static_cast<size_t>(count));
  int total = 0;
  for (int i = 0; i < count; ++i) {
    width[size_t(i)] = naturalWidth(i);
    total += width[size_t(i)];
    // A column keeps its caption whole and three characters of its cells.
    const KELDATACOLUMN* column = columns_[size_t(i)];
    const QString caption = gui::toQt(column->CAPTION());
    least[size_t(i)] = column->resizable()
                           ? width[size_t(i)]
                           : std::min(width[size_t(i)], std::max(columnPixelWidth(3),
                                                                  horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 12));
  }
  // With a split the right pane scrolls sideways: every column as it asks.
  int missing = leftPane_ ? 0 : total - viewport()->width();
  while (missing > 0) {
    int widest = -1;
    for (int i = 0; i < count; ++i)
      if (width[size_t(i)] > least[size_t(i)] && (widest < 0 || width[size_t(i)] > width[size_t(widest)])) widest = i;
    if (widest < 0) break;
    const int given = std::min(missing, width[size_t(widest)] - least[size_t(widest)]);
    width[size_t(widest)] -= given;
    missing -= given;
  }
  for (int i = 0; i < count; ++i)
    if (horizontalHeader()->sectionSize(i) != width[size_t(i)]) horizontalHeader()->resizeSection(i, width[size_t(i)]);
}

void KELDATABROWSER::columnChanged(KELDATACOLUMN* column) {
  const int i = int(std::find(columns_.begin(), columns_.end(), column) - columns_.begin());
  if (i >= COLUMNCOUNT()) return;
  applyColumnGeometry(i);
  applyMovable();
  model_->headerChanged(i, i);
  viewport()->update();
}

void KELDATABROWSER::MAKESYSDESCCOL(std::function<std::string()> getName, const std::string& caption, int width) {
  ZAP();
  auto* column = new KELDATACOLUMN(40);
  column->ENABLECOLUMNMOVE(false);
  column->ENABLECOLUMNRESIZE(false);
  column->WIDTH(width);
  column->SETCAPTION(caption, 0);
  column->BLOCK = [getName](data::KELSERVER&) { return getName ? getName() : std::string(); };
  ADDCOLUMN(column);
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Base, gui::basicColor(7));
  palette.setColor(QPalette::Text, gui::basicColor(0));
  viewport()->setPalette(palette);
}

std::string KELDATABROWSER::cellText(int row, int column) const { return model_->cellText(row, column); }

xbase::Value KELDATABROWSER::GETCOLUMNVALUE(const std::string& name, QPoint point) const {
  return columnValueOfRow(name, rowAt(point.y()));
}

xbase::Value KELDATABROWSER::columnValueOfRow(const std::string& name, int row) const {
  const int i = indexOf(name);
  if (i < 0 || row < 0) return xbase::Value();
  const KELDATACOLUMN* column = columns_[size_t(i)];
  const std::string textValue = model_->cellText(row, i).substr(0, 12);
  switch (column->FIELDSPEC.type) {
    case 'C':
    case 'D':
    case 'N':
      return column->FIELDSPEC.fromText(textValue);
  }
  return xbase::Value();
}

int KELDATABROWSER::GETCOLUMNSPACE() const {
  int sum = 0;
  for (int i = 0; i < std::min(COLUMNCOUNT(), horizontalHeader()->count()); ++i) sum += naturalWidth(i);
  return sum;
}

// ------------------------------------------------------------------ rows and the server

void KELDATABROWSER::REFRESH() {
  if (editor_) ENDEDITFIELD(Qt::Key_Escape);
  model_->reload();
  SYNC();
}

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
  emit recordChanged(row >= 0 ? recordOfRow(row) : 0);
}

void KELDATABROWSER::serverMoved() {
  if (!syncing_) SYNC();
}

uint32_t KELDATABROWSER::recordOfRow(int row) const { return model_->recordOfRow(row); }

int KELDATABROWSER::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

int KELDATABROWSER::ROWCOUNT() const {
  const int h = std::max(1, CELLHEIGHT());
  return std::max(1, viewport()->height() / h);
}

int KELDATABROWSER::SETMAXROWSBUFFER(std::optional<int> rows) {
  const int previous = model_->maxRows;
  if (rows) model_->maxRows = std::max(1, *rows);
  return previous;
}

int KELDATABROWSER::SETBUFFERGRANULARITY(std::optional<int> rows) {
  const int previous = model_->granularity;
  if (rows) {
    model_->granularity = std::max(1, *rows);
    REFRESH();
  }
  return previous;
}

void KELDATABROWSER::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_ || !current.isValid()) return;
  if (previous.isValid() && current.row() == previous.row()) return;
  syncing_ = true;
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
  if (to.isValid() && isMarkedColumn(GETCOLUMN(to.column() + 1)) && action != MoveLeft && action != MoveRight &&
      COLUMNCOUNT() > to.column() + 1)
    to = model_->index(to.row(), to.column() + 1);
  return to;
}

void KELDATABROWSER::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  shownOnce_ = true;
  const QModelIndex at = currentIndex();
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
    lastRowDrawn = 0;
    // What is painted are the rows of the server's view as it is now.
    if (model_->stale()) REFRESH();
  }
  return QTableView::viewportEvent(event);
}

void KELDATABROWSER::scrollContentsBy(int dx, int dy) {
  model_->screenRows = ROWCOUNT();
  QTableView::scrollContentsBy(dx, dy);
  wholeRowsAtEnd(*this);
}

void KELDATABROWSER::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  model_->screenRows = ROWCOUNT();
  layoutTitle();
  layoutSplit();
}

// ------------------------------------------------------------------ colours and style

void KELDATABROWSER::SETBROWSERCOLORS(std::optional<QColor> greenBar, std::optional<QColor> normal,
                                      std::optional<QColor> marked) {
  crBackgroundGreenBar_ = greenBar.value_or(QColor(128, 255, 200));
  crBackground_ = normal.value_or(gui::basicColor(7));
  crBackgroundMarked_ = marked.value_or(gui::basicColor(4));
}

QColor KELDATABROWSER::SETCRBACKGROUND(std::optional<QColor> colour) {
  const QColor previous = crBackground_;
  if (colour) crBackground_ = *colour;
  return previous;
}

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
  const QColor colour = greenBar_ ? crBackground_ : crBackgroundGreenBar_;
  greenBar_ = !greenBar_;
  GREENBARSUB(area, colour);
}

void KELDATABROWSER::GREENBARINIT(Area area) {
  greenBar_ = true;
  GREENBARSUB(area, crBackgroundGreenBar_);
}

QColor KELDATABROWSER::recordColor(uint32_t recno, int slot) const {
  auto it = recordColours_.find({recno, slot});
  return it == recordColours_.end() ? QColor() : it->second;
}

void KELDATABROWSER::setRecordColor(uint32_t recno, int slot, const QColor& colour) {
  if (colour.isValid()) {
    recordColours_[{recno, slot}] = colour;
  } else {
    recordColours_.erase(std::make_pair(recno, slot));
  }
  viewport()->update();
}

bool KELDATABROWSER::DRAWROW(uint32_t recno) {
  if (model_->cachedRowOf(recno) < 0) return false;
  if (greenBar_) {
    if ((recno + 1) % 2 == 0) recordColours_[{recno, 4}] = crBackgroundGreenBar_;
  } else {
    const QColor now = recordColor(recno, 4);
    if (now.isValid() && now != crBackground_) recordColours_.erase(std::make_pair(recno, 4));
  }
  return true;
}

void KELDATABROWSER::STYLEAPPLY() {
  if (auto* keeper = dynamic_cast<BrowserStyleKeeper*>(OWNEROWNER())) {
    keeper->BROWSERSTYLESET(browserStyle());
  } else if (KELAPP* app = KELAPP::running()) {
    app->BROWSERSTYLESET(browserStyle());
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
  SETROWHEIGHT(rowLines_, 2);
  for (int i = 0; i < COLUMNCOUNT(); ++i) applyColumnGeometry(i);
  layoutTitle();
}

void KELDATABROWSER::SETREADONLY(bool readOnly) { readOnly_ = readOnly; }

void KELDATABROWSER::INDEXCAPTION(int mode, const std::string& name, const std::string& caption) {
  KELDATACOLUMN* column = GETCOLUMN(name);
  if (!column) return;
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
  if (leftPane_) leftPane_->verticalHeader()->setDefaultSectionSize(pixels);
  model_->screenRows = ROWCOUNT();
  return previous;
}

int KELDATABROWSER::SETDELTAROWHEIGHT(int delta) {
  const int old = std::max(1, CELLHEIGHT());
  const int steps = int(std::floor(double(delta) / double(old)));
  if (delta > 0) {
    rowLines_ += steps + 1;
  } else {
    rowLines_ -= -steps + 1;
  }
  if (rowLines_ <= 0) rowLines_ = 1;
  SETROWHEIGHT(rowLines_, 2);
  return old;
}

void KELDATABROWSER::TITLESET(const std::string& textValue, bool threeD) {
  if (!titleLabel_) {
    titleLabel_ = new QLabel(this);
    titleLabel_->setAutoFillBackground(true);
    titleLabel_->installEventFilter(this);
  }
  title3D_ = threeD;
  titleLabel_->setFrameStyle(threeD ? QFrame::Panel | QFrame::Raised : QFrame::NoFrame);
  titleLabel_->setText(gui::toQt(textValue));
  if (titleLabel_->alignment() == (Qt::AlignLeft | Qt::AlignVCenter)) TITLEALIGN(2);
  titleHeight_ = fontMetrics().height() + 8;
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
  palette.setColor(QPalette::Window, colour.isValid() ? colour : gui::basicColor(3));
  titleLabel_->setPalette(palette);
}

void KELDATABROWSER::TITLEALIGN(int alignment) {
  if (!titleLabel_) return;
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
  updateGeometries();
  if (!titleLabel_) return;
  const int frame = frameWidth();
  titleLabel_->setGeometry(frame, frame, width() - 2 * frame, titleHeight_);
  const int h = titleHeight_ - 4;
  if (titleButton_) titleButton_->setGeometry(titleLabel_->width() - h - 2, 2, h, h);
  if (titleBitmap_) titleBitmap_->setGeometry(2, 2, h, h);
}

void KELDATABROWSER::ENABLEVERTICALSPLIT(bool on, int mode, int position) {
  if (!on) {
    if (QTableView* pane = leftPane_) {
      leftPane_ = nullptr;
      pane->viewport()->removeEventFilter(this);
      delete pane;
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    splitPos_ = 0;
    layoutTitle();
    layoutSplit();
    viewport()->update();
    return;
  }
  const int w = width();
  if (position != 0) mode = 4;
  switch (mode) {
    case 1: position = w / 4; break;
    case 2: position = w / 2; break;
    case 3: position = w / 4 * 3; break;
    case 11: position = w / 4; break;
    case 12: position = w / 4 * 3; break;
    case 13: position = w / 3; break;
    case 14: position = w / 3 * 2; break;
    default: break;
  }
  if (position <= 0) return;
  if (!leftPane_) {
    leftPane_ = new SplitPane(this);
    leftPane_->setModel(model_);
    leftPane_->setSelectionModel(selectionModel());
    leftPane_->setItemDelegate(itemDelegate());
    leftPane_->setSelectionBehavior(QAbstractItemView::SelectRows);
    leftPane_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftPane_->setFocusPolicy(Qt::NoFocus);
    leftPane_->verticalHeader()->hide();
    leftPane_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    leftPane_->verticalHeader()->setMinimumSectionSize(1);
    leftPane_->verticalHeader()->setDefaultSectionSize(CELLHEIGHT());
    leftPane_->setVerticalScrollMode(verticalScrollMode());
    leftPane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftPane_->setShowGrid(grid_);
    leftPane_->setFont(font());
    leftPane_->setPalette(palette());
    leftPane_->viewport()->setPalette(viewport()->palette());
    leftPane_->setWordWrap(false);
    leftPane_->horizontalHeader()->setSectionsMovable(false);
    leftPane_->horizontalHeader()->setHighlightSections(false);
    leftPane_->horizontalHeader()->setDefaultAlignment(horizontalHeader()->defaultAlignment());
    for (int i = 0; i < COLUMNCOUNT(); ++i) {
      leftPane_->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Fixed);
      leftPane_->horizontalHeader()->resizeSection(i, naturalWidth(i));
    }
    connect(verticalScrollBar(), &QScrollBar::valueChanged, leftPane_->verticalScrollBar(), &QScrollBar::setValue);
    connect(leftPane_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    SETNEWBROWPROC();
    leftPane_->show();
  }
  splitPos_ = position;
  layoutTitle();
  layoutSplit();
}

void KELDATABROWSER::SETNEWBROWPROC() {
  // The grid's own viewport is handled by its event handlers; a second pane's by the filter.
  if (leftPane_) leftPane_->viewport()->installEventFilter(this);
}

int KELDATABROWSER::splitBarWidth() const {
  return std::max(6, style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, this));
}

int KELDATABROWSER::leftMargin() const {
  return leftPane_ || splitCreation_ ? splitPos_ + splitBarWidth() : 0;
}

QWidget* KELDATABROWSER::splitBar() const { return splitBar_ && !splitBar_->isHidden() ? splitBar_ : nullptr; }

void KELDATABROWSER::layoutSplit() {
  const int top = titleLabel_ && !titleLabel_->isHidden() ? titleHeight_ : 0;
  const int frame = frameWidth();
  const int h = height() - 2 * frame - top;
  if (leftPane_) {
    leftPane_->setGeometry(frame, frame + top, splitPos_, h);
    leftPane_->verticalScrollBar()->setValue(verticalScrollBar()->value());
  }
  const int margin = leftMargin();
  if (margin > 0) {
    if (!splitBar_) splitBar_ = new SplitBarHandle(this);
    splitBar_->setGeometry(frame + splitPos_, frame + top, splitBarWidth(), h);
    splitBar_->show();
    splitBar_->raise();
  } else if (splitBar_) {
    splitBar_->hide();
  }
  // The horizontal scroll bar scrolls the right pane: it begins where that pane begins.
  if (margin > 0 && !scrollBarSpacer_) {
    scrollBarSpacer_ = new QWidget;
    addScrollBarWidget(scrollBarSpacer_, Qt::AlignLeft);
  }
  if (scrollBarSpacer_) {
    scrollBarSpacer_->setFixedWidth(margin);
    scrollBarSpacer_->setVisible(margin > 0);
  }
}

bool KELDATABROWSER::ENABLESPLITBARCREATION(bool on) {
  splitCreation_ = on;
  layoutTitle();
  layoutSplit();
  return on;
}

void KELDATABROWSER::dragSplitBar(int left, bool done) {
  const int frame = frameWidth();
  const int bar = splitBarWidth();
  // The right pane keeps at least a bar's width of rows.
  const int room = width() - 2 * frame - 2 * bar - (ISVBARVISIBLE() ? verticalScrollBar()->width() : 0);
  int position = std::clamp(left - frame, 0, std::max(0, room));
  if (leftPane_) {
    // A bar the user may not make again stays, however far it is dragged.
    if (!splitCreation_) position = std::max(position, bar);
    if (done && position < bar) {
      ENABLEVERTICALSPLIT(false);
      SPLITBARMOVED();
      return;
    }
    splitPos_ = position;
    layoutTitle();
    layoutSplit();
    if (done && position != dragFrom_) SPLITBARMOVED();
    return;
  }
  if (!splitCreation_ || !splitBar_) return;
  if (!done) {
    splitBar_->move(frame + position, splitBar_->y());
    return;
  }
  // Let go near the edge: no split, the bar goes back.
  if (position < bar) {
    layoutSplit();
    return;
  }
  ENABLEVERTICALSPLIT(true, 4, position);
  SETNEWBROWPROC();
  SPLITBARCREATED();
}

int KELDATABROWSER::GETSPLITBARPOSITION() const { return leftPane_ ? leftPane_->width() : 0; }

bool KELDATABROWSER::ISBROWSERSPLITTED() const {
  const int pos = GETSPLITBARPOSITION();
  const int limit = width() - (ISVBARVISIBLE() ? verticalScrollBar()->width() : 0);
  return pos > 0 && pos < limit;
}

void KELDATABROWSER::SPLITBARMOVED() {
  // As the table's "completion" notification: the rows shown are read again, the count and the
  // current record stay.
  model_->tableNotify(xbase::NotifyCompletion);
}

bool KELDATABROWSER::ISVBARVISIBLE() const { return verticalScrollBar()->isVisible(); }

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

uint32_t KELDATABROWSER::RECORDATPOINTGET(QPoint point) const {
  QPoint at;
  const QTableView* view = paneAt(point, at);
  const int row = view ? view->rowAt(at.y()) : -1;
  return row < 0 ? 0 : recordOfRow(row);
}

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
  if (!cellPaintBreak_ && !rowDrawMethod_.empty() && cell.recno) ROWDRAW(cell.recno);
  // The cell's rectangle is in the painting view's viewport (this grid's or the left pane's).
  if (const auto* itemView = qobject_cast<const QAbstractItemView*>(view)) view = itemView->viewport();
  if (view) cell.origin = view->mapTo(this, cell.rect.topLeft());
  QPainter& p = *cell.painter;
  QColor background = recordColor(cell.recno, 4);
  QColor foreground = recordColor(cell.recno, 2);
  const bool stripe = cell.row % 2 == 0;
  if (!background.isValid()) background = stripe && stripeBackground_.isValid() ? stripeBackground_ : crBackground_;
  if (!foreground.isValid()) foreground = stripe && stripeText_.isValid() ? stripeText_ : viewport()->palette().color(QPalette::Text);
  if (cell.selected) {
    // Columns that colour their text keep it only where it stands out from the highlight.
    cell.highlight = background = palette().color(QPalette::Highlight);
    cell.highlightText = foreground = palette().color(QPalette::HighlightedText);
  }
  p.fillRect(cell.rect, background);
  p.setPen(foreground);
  p.setFont(font());
  column->DRAWCELLDATA(cell);
}

void KELDATABROWSER::ENABLEROWDRAW(const std::string& method) { rowDrawMethod_ = method; }

void KELDATABROWSER::ROWDRAW(uint32_t recno) {
  if (recno == lastRowDrawn) return;
  lastRowDrawn = recno;
  cellPaintBreak_ = true;
  runRowDrawMethod(rowDrawMethod_, recno);
  cellPaintBreak_ = false;
}

void KELDATABROWSER::runRowDrawMethod(const std::string& method, uint32_t recno) {
  if (method == "DRAWROW") DRAWROW(recno);
}

void KELDATABROWSER::REPAINT4ROWDRAW() {
  if (rowDrawMethod_.empty()) return;
  viewport()->update();
}

void KELDATABROWSER::REPAINTCELLFRAME(bool suspend) {
  const std::string saved = rowDrawMethod_;
  if (suspend) rowDrawMethod_.clear();
  for (int i = 0; i < COLUMNCOUNT(); ++i) {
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
      columns_[size_t(i)]->DISABLECELLDRAW(false);
    }
  }
  if (refresh) REFRESH();
}

bool KELDATABROWSER::CELLHASFONT(KELDATACOLUMN*, const xbase::Value&) { return false; }
void KELDATABROWSER::GETFRAME(KELDATACOLUMN*, QPainter&, const QRect&, const xbase::Value&) {}
QIcon KELDATABROWSER::GETICON(KELDATACOLUMN*, const xbase::Value&) { return QIcon(); }
QColor KELDATABROWSER::GETCOLOR(KELDATACOLUMN*, const xbase::Value&) { return gui::basicColor(0); }

// ------------------------------------------------------------------ editing

void KELDATABROWSER::BEGINEDITFIELD(const QString& firstChar) {
  ENDEDITFIELD(0);
  const QModelIndex at = currentIndex();
  if (!at.isValid() || readOnly_) return;
  KELDATACOLUMN* column = GETCOLUMN(at.column() + 1);
  if (!column) return;
  const QRect cell = visualRect(at);
  QWidget* editor = column->GETEDITOBJECT(this, 101, cell.topLeft(), cell.size());
  if (!editor) return;
  editor_ = editor;
  editColumn_ = at.column();
  editRecno_ = recordOfRow(at.row());
  if (auto* box = qobject_cast<QComboBox*>(editor)) box->setProperty("startIndex", box->currentIndex());
  if (auto* box = qobject_cast<QCheckBox*>(editor)) box->setProperty("startChecked", box->isChecked());
  editor->installEventFilter(this);
  if (!firstChar.isEmpty()) {
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->selectAll();
      edit->insert(firstChar);
    }
  }
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
}

bool KELDATABROWSER::writeBack(KELDATACOLUMN* column, QWidget* editor, uint32_t recno) {
  std::string value;
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    if (box->currentIndex() == box->property("startIndex").toInt()) return false;
    value = gui::fromQt(box->currentText()).value_or("");
  } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
    if (check->isChecked() == check->property("startChecked").toBool()) return false;
    value = check->isChecked() ? "T" : "F";
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    if (!edit->isModified()) return false;
    QString refusal;
    std::optional<std::string> bytes = gui::fromQt(edit->text(), &refusal);
    if (!bytes) {
      core::runningApp().ERR24(gui::fromQt(refusal).value_or("") + " Nothing was written.", "DOOO");
      return false;
    }
    value = *bytes;
  } else {
    return false;
  }
  return column->SETVALUE(value, recno);
}

void KELDATABROWSER::ENDEDITFIELD(int key) {
  if (!editor_) return;
  QWidget* editor = editor_;
  editor_ = nullptr;
  editor->removeEventFilter(this);
  KELDATACOLUMN* column = GETCOLUMN(editColumn_ + 1);
  const uint32_t recno = editRecno_;
  editColumn_ = -1;
  editRecno_ = 0;
  // The value goes to the record the edit began on, even when the server moved meanwhile.
  bool written = false;
  if (key != Qt::Key_Escape && column && recno) written = writeBack(column, editor, recno);
  editor->hide();
  editor->deleteLater();
  if (written) REFRESH();
  setFocus(Qt::OtherFocusReason);
}

bool KELDATABROWSER::eventFilter(QObject* watched, QEvent* event) {
  if (editor_ && watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
        ENDEDITFIELD(key);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        QTimer::singleShot(0, this, [this] { ENDEDITFIELD(0); });
    }
  }
  if (titleLabel_ && watched == titleLabel_ && event->type() == QEvent::MouseButtonDblClick && zummex_) {
    CAPTIONDOUBLECLICK();
    return true;
  }
  if (leftPane_ && watched == leftPane_->viewport()) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex at = leftPane_->indexAt(mouse->position().toPoint());
      if (at.isValid()) setCurrentIndex(at);
      cellDoubleClicked();
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      mousePressEvent(static_cast<QMouseEvent*>(event));
      return true;
    }
  }
  return QTableView::eventFilter(watched, event);
}

gui::Menu* KELDATABROWSER::CONTEXTMENU() const { return contextMenu_.data(); }

void KELDATABROWSER::CONTEXTMENU(gui::Menu* menu) {
  if (contextMenu_) disconnect(contextMenu_, nullptr, this, nullptr);
  contextMenu_ = menu;
  if (!menu) return;
  // The chosen item goes to the owner's owner, over which the menu shows.
  connect(menu, &gui::Menu::chosen, this, [this](int id, const QString& event) {
    if (auto* window = dynamic_cast<gui::ChildWindow*>(OWNEROWNER()))
      window->menuCommand(id, gui::fromQt(event).value_or(""));
  });
}

void KELDATABROWSER::CELLDOUBLECLICK() {
  KELDATACOLUMN* column = CURRENTCOLUMN();
  if (auto* target = dynamic_cast<BrowserDoubleClickTarget*>(OWNEROWNER())) {
    target->BROWSERDOUBLECLICKACTION(column);
  } else if (auto* owner = dynamic_cast<BrowserDoubleClickTarget*>(owner_.data())) {
    owner->BROWSERDOUBLECLICKACTION(column);
  }
}

void KELDATABROWSER::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  if (!at.isValid()) return;
  if (currentIndex() != at) setCurrentIndex(at);
  cellDoubleClicked();
}

void KELDATABROWSER::cellDoubleClicked() {
  // In the alternative dispatch a double click edits the cell; otherwise the owners act on it.
  if (zummex_) {
    if (!isMarkedColumn(CURRENTCOLUMN()) && !readOnly_) BEGINEDITFIELD();
  } else {
    CELLDOUBLECLICK();
  }
}

void KELDATABROWSER::mousePressEvent(QMouseEvent* event) {
  if (editor_) {
    // The open edit ends first; the focus does not move with this click.
    ENDEDITFIELD(0);
    return;
  }
  if (event->button() == Qt::RightButton) {
    if (contextMenu_)
      if (QMenu* popup = contextMenu_->popupMenu()) popup->exec(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void KELDATABROWSER::mouseMoveEvent(QMouseEvent* event) {
  QTableView::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  const int h = std::max(1, CELLHEIGHT());
  const int column = columnAt(at.x());
  bool border = false;
  if (column >= 0 && !isMarkedColumn(GETCOLUMN(column + 1)) && at.y() > 0) {
    const int d = (at.y() - rowViewportPosition(std::max(0, rowAt(at.y())))) % h;
    border = d <= 1 || d >= h - 1;
  }
  if (border != rowSizeCursor_) {
    rowSizeCursor_ = border;
    if (border) {
      viewport()->setCursor(Qt::SizeVerCursor);
    } else {
      viewport()->unsetCursor();
    }
  }
}

void KELDATABROWSER::keyPressEvent(QKeyEvent* event) {
  if (zummex_ && event->key() == Qt::Key_Escape) {
    if (auto* dialog = qobject_cast<QDialog*>(owner_ ? owner_->window() : nullptr)) dialog->reject();
    return;
  }
  if (!readOnly_ && (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    BEGINEDITFIELD();
    return;
  }
  const QString typed = event->text();
  if (!readOnly_ && typed.size() == 1 && typed.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    BEGINEDITFIELD(typed);
    return;
  }
  QTableView::keyPressEvent(event);
}
