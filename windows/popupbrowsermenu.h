// The context menus of the grid browsers, from their menu tables, without toolbar or keys:
// POPUPBROWSERMENUFOUR ("PopupBrowserMenuFour") of the note lists and POPUPBROWSERMENUTWO
// ("PopupBrowserMenuTwo") of the code-table lists. Their events, but for STYLEAPPLY, are names
// no window answers: the window that shows such a menu recognises the chosen item by its id.
// The captions under the upper-case headings begin with two blanks.
#pragma once

#include "platform/gui/menu.h"
#include "resources/menus/PopupBrowserMenuFour.h"
#include "resources/menus/PopupBrowserMenuTwo.h"

class POPUPBROWSERMENUFOUR : public gui::Menu {
  Q_OBJECT
 public:
  explicit POPUPBROWSERMENUFOUR(QObject* owner = nullptr);
};

class POPUPBROWSERMENUTWO : public gui::Menu {
  Q_OBJECT
 public:
  explicit POPUPBROWSERMENUTWO(QObject* owner = nullptr);
};
