#include "browse/kellistview.h"

#include <QFontMetrics>
#include <QHeaderView>

#include "platform/gui/text_boundary.h"

void ListViewModel::reset(std::vector<Column> columns, std::vector<Row> rows) {
  beginResetModel();
  columns_ = std::move(columns);
  rows_ = std::move(rows);
  endResetModel();
}

void ListViewModel::append(Row row) {
  const int at = static_cast<int>(rows_.size());
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

void ListViewModel::removeRowAt(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

int ListViewModel::columnNamed(const std::string& name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string ListViewModel::value(int row, const std::string& column) const {
  const int at = columnNamed(column);
  if (row < 0 || row >= static_cast<int>(rows_.size()) || at < 0) return {};
  const Row& values = rows_[row];
  return at < static_cast<int>(values.size()) ? values[at] : std::string();
}

int ListViewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListViewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[index.row()];
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return index.column() < static_cast<int>(row.size()) ? gui::toQt(row[index.column()]) : QString();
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
    const int chars = std::max<int>(columns[i].width, static_cast<int>(columns[i].caption.size()));
    setColumnWidth(static_cast<int>(i), metrics.averageCharWidth() * chars + (i == 0 ? 24 : 12));
  }
}
