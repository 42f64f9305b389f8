/*
 * Holds a table of text in one string and a flat vector of offset and length pairs, and shows it
 * through a Qt tree view. Rows have no object of their own: the cell at row r and column c is span
 * r * columns + c, so the vector's length has to stay a multiple of the column count. A reset
 * replaces the whole table, while adding or removing one row happens between the begin and end
 * calls by which the view keeps its indexes right. The view then asks for texts cell by cell, and
 * each is converted to Qt's string only at that moment.
 */
#include "browse/kellistview.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>

#include "platform/gui/text_boundary.h"

void ListViewModel::reset(std::vector<Column> columns, std::string texts, std::vector<Span> cells) {
  beginResetModel();
  columns_ = std::move(columns);
  texts_ = std::move(texts);
  cells_ = std::move(cells);
  // An incomplete last row is dropped: 11 spans under 4 columns shrink to 8, two full rows.
  if (!columns_.empty()) cells_.resize(cells_.size() - cells_.size() % columns_.size());
  endResetModel();
}

void ListViewModel::append(const Row& row) {
  if (columns_.empty()) return;
  const int at = rowTotal();
  beginInsertRows({}, at, at);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // A row that is too short is filled with empty texts and surplus values are ignored, so one
    // append adds exactly one span per column.
    const std::string_view value = i < row.size() ? std::string_view(row[i]) : std::string_view();
    // The span is made before the text is added, while the block's size is still the text's start:
    // with 10 bytes in the block, "abc" gets {10, 3}.
    cells_.emplace_back(static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(value.size()));
    texts_.append(value);
  }
  endInsertRows();
}

void ListViewModel::removeRowAt(int row) {
  if (row < 0 || row >= rowTotal()) return;
  beginRemoveRows({}, row, row);
  // Its texts stay in the block, unused, until the next reset.
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(std::size_t(row) * columns_.size());
  // With 3 columns, row 2 is spans 6 to 8. The rows after it move up by one, but their offsets
  // stay right because the block of texts is untouched.
  cells_.erase(first, first + static_cast<std::ptrdiff_t>(columns_.size()));
  endRemoveRows();
}

int ListViewModel::columnNamed(const std::string& name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string_view ListViewModel::cell(int row, int column) const {
  // This also catches the -1 columnNamed answers for an unknown name, which is how value comes to
  // "".
  if (row < 0 || row >= rowTotal() || column < 0 || column >= static_cast<int>(columns_.size())) return {};
  const Span span = cells_[std::size_t(row) * columns_.size() + std::size_t(column)];
  // The view points into texts_, so it must not be kept across an append or a reset.
  return std::string_view(texts_).substr(span.first, span.second);
}

std::string ListViewModel::value(int row, const std::string& column) const {
  return std::string(cell(row, columnNamed(column)));
}

int ListViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowTotal(); }

int ListViewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowTotal()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return gui::toQt(cell(index.row(), index.column()));
  if (role == Qt::DecorationRole && index.column() == 0 && !image_.isNull()) return image_;
  return {};
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
  return gui::toQt(columns_[section].caption);
}

Qt::ItemFlags ListViewModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

KELLISTVIEW::KELLISTVIEW(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setIconSize(QSize(16, 16));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setModel(&model_);
  header()->setStretchLastSection(false);
}

int KELLISTVIEW::currentRow() const {
  const QModelIndex index = currentIndex();
  return index.isValid() ? index.row() : -1;
}

void KELLISTVIEW::fitColumns() {
  const QFontMetrics metrics(font());
  const auto& columns = model_.columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The larger of the set width and the caption's length counts: width 10, a caption of 4 and an
    // average character of 7 pixels give 7 * 10 + 24 = 94 in the first column, which also has to
    // hold the image.
    const int chars = std::max<int>(columns[i].width, static_cast<int>(columns[i].caption.size()));
    setColumnWidth(static_cast<int>(i), metrics.averageCharWidth() * chars + (i == 0 ? 24 : 12));
  }
}

void KELLISTVIEW::contextMenuEvent(QContextMenuEvent* event) {
  rowMenu_.open(*this, *event, [this](const QModelIndex& row) { setCurrentIndex(row); });
}
