// KELLISTVIEW: the framework's list view, a report view of rows of text under named columns,
// each row with the list's one small image. It is a QTreeView without branches over a model
// (ListViewModel) that holds plain rows, so a list of a hundred thousand rows costs no widget
// per row, and every text in one block, so that it costs no allocation per row either.
// DRAGANDDROP says whether rows may be dragged out of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>
#include <QTreeView>

#include "browse/row_menu.h"

class ListViewModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    std::string name;
    std::string caption;
    int width = 0;  // characters
  };
  using Row = std::vector<std::string>;
  // A text of the rows: its place in the block of texts and its length.
  using Span = std::pair<uint32_t, uint32_t>;

  explicit ListViewModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Replaces the columns and every row: cells holds the rows one after another, a span into
  // texts per column.
  void reset(std::vector<Column> columns, std::string texts = {}, std::vector<Span> cells = {});
  void append(const Row& row);
  void removeRowAt(int row);
  void setImage(const QIcon& image) { image_ = image; }

  const std::vector<Column>& columns() const { return columns_; }
  int rowTotal() const { return columns_.empty() ? 0 : static_cast<int>(cells_.size() / columns_.size()); }
  // The text of a cell; empty outside the rows and columns.
  std::string_view cell(int row, int column) const;
  // The value of the named column in the row; "" when there is none.
  std::string value(int row, const std::string& column) const;
  int columnNamed(const std::string& name) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<Column> columns_;
  std::string texts_;
  std::vector<Span> cells_;
  QIcon image_;
};

class KELLISTVIEW : public QTreeView {
  Q_OBJECT
 public:
  explicit KELLISTVIEW(QWidget* parent = nullptr);

  bool DRAGANDDROP = false;
  ListViewModel& model() { return model_; }
  const ListViewModel& model() const { return model_; }
  // The row under the current index; -1 when none.
  int currentRow() const;
  // Column widths from their character counts.
  void fitColumns();
  // The menu of the rows (browse/row_menu.h): the right button makes the row under it current
  // first; offRowItems: the ids of what it offers over the space below the rows.
  void ROWMENU(gui::Menu* menu, std::vector<int> offRowItems) { rowMenu_.set(menu, std::move(offRowItems)); }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  ListViewModel model_;
  RowMenu rowMenu_;
};
