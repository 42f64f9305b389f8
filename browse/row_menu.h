// RowMenu: the context menu of the rows of a grid, list or tree. The right button over a row
// makes that row current and opens the whole menu there; the Menu key and Shift+F10 open it at
// the current row, scrolled into sight. Where no row is concerned (the space below the rows, a
// view without rows) only the items that act on no row are offered, the items the window names
// when it sets the menu (a grid's options, the window's size and exit); without such items no
// menu opens. A menu that opened over empty space must never act on the row that merely
// happened to be current.
#pragma once

#include <functional>
#include <vector>

#include <QModelIndex>
#include <QPoint>
#include <QPointer>

#include "platform/gui/menu.h"

class QAbstractItemView;
class QContextMenuEvent;
class QMenu;

class RowMenu {
 public:
  // The menu and the ids of its items that act on no row (headings of those included).
  void set(gui::Menu* menu, std::vector<int> offRowItems);
  gui::Menu* menu() const { return menu_.data(); }

  // Shows the menu at global and waits for the choice: the whole menu over a row, else the items
  // that act on no row. False when nothing was shown.
  bool exec(const QPoint& global, bool onRow) const;
  // Answers a context-menu event of the view: by key at its current row, by mouse at the row
  // under the pointer, which makeCurrent makes the current one first. Accepts the event.
  void open(QAbstractItemView& view, QContextMenuEvent& event,
            const std::function<void(const QModelIndex&)>& makeCurrent) const;

 private:
  struct Place {
    QModelIndex row;  // invalid: no row is concerned
    QPoint global;
  };
  static Place placeOf(QAbstractItemView& view, const QContextMenuEvent& event);

  QPointer<gui::Menu> menu_;
  std::vector<int> offRowItems_;
};
