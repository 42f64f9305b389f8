// The context menus of the grid browsers, from their menu tables, without toolbar or keys:
// POPUPBROWSERMENUFOUR ("PopupBrowserMenuFour") of the note lists and POPUPBROWSERMENUTWO
// ("PopupBrowserMenuTwo") of the code-table lists. The window that shows such a menu names each
// item's event in its QIV_EVENTS list, as for its menu bar: the same event may run another
// command in another window (Delete deletes a note or a topic), and a heading runs nothing. The
// captions under the upper-case headings begin with two blanks.
#pragma once

#include <vector>

#include "platform/gui/menu.h"
#include "resources/menus/PopupBrowserMenuFour.h"
#include "resources/menus/PopupBrowserMenuTwo.h"

class POPUPBROWSERMENUFOUR : public gui::Menu {
  Q_OBJECT
 public:
  explicit POPUPBROWSERMENUFOUR(QObject* owner = nullptr);
  // What the menu offers where no row is: Add New and the grid's options.
  static std::vector<int> offRowItems();
};

class POPUPBROWSERMENUTWO : public gui::Menu {
  Q_OBJECT
 public:
  explicit POPUPBROWSERMENUTWO(QObject* owner = nullptr);
  // What the menu offers where no row is: Add New and the grid's options.
  static std::vector<int> offRowItems();
};
