#include "browse/row_menu.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>

void RowMenu::set(gui::Menu* menu, std::vector<int> offRowItems) {
  menu_ = menu;
  offRowItems_ = std::move(offRowItems);
}

bool RowMenu::exec(const QPoint& global, bool onRow) const {
  QMenu* whole = menu_ ? menu_->popupMenu() : nullptr;
  if (!whole) return false;
  if (onRow) {
    whole->exec(global);
    return true;
  }
  // The items that act on no row, in their order, as a popup of their own: the whole menu's
  // actions are shared with the window and keep their states untouched.
  std::vector<QAction*> kept;
  for (int id : offRowItems_)
    if (QAction* action = menu_->action(id)) kept.push_back(action);
  QMenu offRow;
  bool separatorDue = false;
  for (QAction* action : whole->actions()) {
    if (action->isSeparator()) {
      separatorDue = !offRow.isEmpty();
    } else if (std::find(kept.begin(), kept.end(), action) != kept.end()) {
      if (separatorDue) offRow.addSeparator();
      separatorDue = false;
      offRow.addAction(action);
    }
  }
  if (offRow.isEmpty()) return false;
  offRow.exec(global);
  return true;
}

RowMenu::Place RowMenu::placeOf(QAbstractItemView& view, const QContextMenuEvent& event) {
  QWidget* viewport = view.viewport();
  if (event.reason() == QContextMenuEvent::Mouse) {
    const QPoint at = viewport->mapFromGlobal(event.globalPos());
    return {view.indexAt(at), event.globalPos()};
  }
  // By key: the menu opens under the current row, brought into sight, as the platform's menus
  // of a list do; without a current row at the view's top left corner.
  const QModelIndex current = view.currentIndex();
  if (!current.isValid()) return {{}, viewport->mapToGlobal(QPoint(0, 0))};
  view.scrollTo(current);
  const QRect row = view.visualRect(current).intersected(viewport->rect());
  const QPoint at = row.isEmpty() ? QPoint(0, 0) : QPoint(row.left() + std::min(row.width() / 2, 16), row.bottom());
  return {current, viewport->mapToGlobal(at)};
}

void RowMenu::open(QAbstractItemView& view, QContextMenuEvent& event,
                   const std::function<void(const QModelIndex&)>& makeCurrent) const {
  event.accept();
  if (!menu_) return;
  const Place place = placeOf(view, event);
  if (place.row.isValid() && makeCurrent) makeCurrent(place.row);
  exec(place.global, place.row.isValid());
}
