// The grid's columns: adding, removing, moving, freezing, their widths in the grid's font and
// how they give up room when the rows are too narrow for them, and the values of their cells.
#include "browse/keldatabrowser.h"

#include <algorithm>
#include <vector>

#include <QHeaderView>

#include "browse/browser_model.h"
#include "platform/gui/colors.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

// Resolves columns by number or name to an index into columns_, whose order is the order shown,
// and keeps the header sections in step with that list. Adding, removing and moving edit columns_
// first and then go through columnsRebuilt; a change to one column comes in through columnChanged.
// Both size sections in applyColumnGeometry, which ends in fitColumns, where fixed columns may be
// narrowed to the viewport. owned_ is separate from columns_: it keeps a column alive after it has
// left the grid.
int KELDATABROWSER::indexOf(const ColumnRef& column) const {
  if (const int* n = std::get_if<int>(&column)) return *n >= 1 && *n <= COLUMNCOUNT() ? *n - 1 : -1;
  // Only the argument is upper-cased, so a NAMESYM holding lower-case letters is not found. With
  // duplicate names the leftmost column wins.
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
    // A column that was removed and is added again is already in owned_; a second unique_ptr to it
    // would delete it twice.
    if (std::none_of(owned_.begin(), owned_.end(), [&](const auto& o) { return o.get() == c; })) owned_.emplace_back(c);
    c->attach(this);
    columns_.push_back(c);
  }
  columnsRebuilt();
}

// The model is told first because applyColumnGeometry skips an index for which the header has no
// section yet.
void KELDATABROWSER::columnsRebuilt() {
  model_->columnsReset();
  for (int i = 0; i < COLUMNCOUNT(); ++i) applyColumnGeometry(i);
  applyMovable();
  SYNC();
}

// The returned pointer still belongs to owned_, so the caller must not delete it.
KELDATACOLUMN* KELDATABROWSER::REMOVECOLUMN(const ColumnRef& column) {
  const int i = indexOf(column);
  if (i < 0) return nullptr;
  // The edit is dropped before the erase: afterwards editColumn_ would name the next column, and
  // ENDEDITFIELD would write the value through that one.
  if (editor_ && editColumn_ == i) ENDEDITFIELD(Qt::Key_Escape);
  KELDATACOLUMN* removed = columns_[size_t(i)];
  columns_.erase(columns_.begin() + i);
  columnsRebuilt();
  return removed;
}

// Without a current cell the first column stands in, so the result is null only when the grid has
// no columns or the index is out of range.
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
  // The position counts in the list after the removal: with A B C D, moving B to 3 leaves A C D
  // and inserts before D, giving A C B D.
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

// With an average character width of 7 pixels, 10 characters give 10 * 7 + 6 = 76.
int KELDATABROWSER::columnPixelWidth(int characters) const { return characters * fontMetrics().averageCharWidth() + 6; }

void KELDATABROWSER::applyColumnGeometry(int index) {
  KELDATACOLUMN* column = GETCOLUMN(index + 1);
  if (!column || index >= horizontalHeader()->count()) return;
  horizontalHeader()->setSectionResizeMode(index, column->resizable() ? QHeaderView::Interactive : QHeaderView::Fixed);
  horizontalHeader()->resizeSection(index, columnPixelWidth(column->WIDTH()));
  if (leftPane_ && index < leftPane_->horizontalHeader()->count())
    leftPane_->horizontalHeader()->resizeSection(index, columnPixelWidth(column->WIDTH()));
  fitColumns();
}

// A sizable column's width exists only as its section size. A fixed one is computed afresh, so an
// earlier narrowing by fitColumns is not taken for its wish.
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
    // A sizable column's least is its present width, so it never gives anything up. The outer min
    // keeps a fixed column that is already narrower than its caption from being widened.
    least[size_t(i)] =
        column->resizable()
            ? width[size_t(i)]
            : std::min(width[size_t(i)], std::max(columnPixelWidth(3),
                                                  horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 12));
  }
  // With a split the right pane scrolls sideways: every column as it asks.
  int missing = leftPane_ ? 0 : total - viewport()->width();
  // Each pass ends the shortage or brings one column to its least, so the loop ends. Widths 200,
  // 150, 100 with leasts 160, 80, 80 in 380 pixels miss 70: the first gives 40, the second 30,
  // leaving 160, 120, 100.
  while (missing > 0) {
    int widest = -1;
    for (int i = 0; i < count; ++i)
      if (width[size_t(i)] > least[size_t(i)] && (widest < 0 || width[size_t(i)] > width[size_t(widest)])) widest = i;
    // Every column is at its least; what is still missing stays as overflow.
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
  // A column no longer in the grid yields the end position, equal to the count, and is ignored.
  if (i >= COLUMNCOUNT()) return;
  applyColumnGeometry(i);
  applyMovable();
  model_->headerChanged(i, i);
  viewport()->update();
}

void KELDATABROWSER::MAKESYSDESCCOL(std::function<std::string()> getName, const std::string& caption, int width) {
  ZAP();
  // ADDCOLUMN below takes ownership; the width and caption are set before it so that its sizing
  // pass uses them.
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

// An unknown name, a negative row (rowAt gives -1 below the last row) or a field type other than
// C, D or N yields an empty value. The value is parsed from the cell's displayed text, of which
// only the first 12 bytes count.
xbase::Value KELDATABROWSER::columnValueOfRow(const std::string& name, int row) const {
  const int i = indexOf(name);
  if (i < 0 || row < 0) return xbase::Value();
  const KELDATACOLUMN* column = columns_[size_t(i)];
  const std::string textValue = model_->cellText(row, i).substr(0, 12);
  switch (column->FIELDSPEC.type) {
    case 'C':
    case 'D':
    case 'N': return column->FIELDSPEC.fromText(textValue);
  }
  return xbase::Value();
}

int KELDATABROWSER::GETCOLUMNSPACE() const {
  int sum = 0;
  for (int i = 0; i < std::min(COLUMNCOUNT(), horizontalHeader()->count()); ++i) sum += naturalWidth(i);
  return sum;
}
