/*
 * Keeps a hidden byte value beside each row's visible text and hands the values back by position
 * or by selection.
 */
#include "windows/kellistbox.h"

#include "platform/gui/text_boundary.h"

namespace {
// The value is kept as its bytes, so any 1252 value comes back exactly.
constexpr int ValueRole = Qt::UserRole;
}  // namespace

KELLISTBOX::KELLISTBOX(QWidget* owner) : QListWidget(owner) {}

void KELLISTBOX::FILLUSING(const std::vector<std::pair<std::string, std::string>>& items) {
  clear();
  for (const auto& [text, value] : items) {
    auto* item = new QListWidgetItem(gui::toQt(text), this);
    item->setData(ValueRole, QByteArray::fromStdString(value));
  }
}

std::string KELLISTBOX::GETITEMVALUE(int position) const {
  // Callers count from 1, Qt from 0: position 1 is row 0. Position 0 or one past the last row
  // makes item() return null, which becomes the empty string here.
  const QListWidgetItem* it = item(position - 1);
  return it ? it->data(ValueRole).toByteArray().toStdString() : std::string();
}

std::vector<std::string> KELLISTBOX::SELECTEDMULTIGET() const {
  std::vector<std::string> values;
  for (int row = 0; row < count(); ++row)
    if (item(row)->isSelected()) values.push_back(GETITEMVALUE(row + 1));
  return values;
}

void KELLISTBOX::CLEARSELECTION() { clearSelection(); }

void KELLISTBOX::SETTOP(int position) {
  if (QListWidgetItem* it = item(position - 1)) scrollToItem(it, QAbstractItemView::PositionAtTop);
}
