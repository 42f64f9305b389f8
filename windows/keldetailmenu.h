// The standard menus of the framework's detail windows, each with its toolbar and keys from its
// menu table: KELDETAILMENU ("KELDetailMenu") of the detail window and ZOOMDETAILMENU
// ("ZoomDetailMenu") of the note zoom window. Choosing an item runs the operation named by its
// event on the window that shows the menu, once the application's desktop-menu hook has
// declined the item; an item and its toolbar button are enabled and disabled together.
#pragma once

#include "app/kelmenu.h"
#include "resources/menus/KELDetailMenu.h"
#include "resources/menus/ZoomDetailMenu.h"

class KELDETAILMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit KELDETAILMENU(QObject* owner = nullptr);
};

class ZOOMDETAILMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit ZOOMDETAILMENU(QObject* owner = nullptr);
};
