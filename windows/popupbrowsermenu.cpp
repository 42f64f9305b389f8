/*
 * Each constructor loads its menu spec by the table's NAME and hands it to the base class, while
 * the static id lists can be read without making a menu.
 */
#include "windows/popupbrowsermenu.h"

POPUPBROWSERMENUFOUR::POPUPBROWSERMENUFOUR(QObject* owner)
    : gui::Menu(gui::MenuSpec::load(menus::PopupBrowserMenuFour::NAME), owner) {}

POPUPBROWSERMENUTWO::POPUPBROWSERMENUTWO(QObject* owner)
    : gui::Menu(gui::MenuSpec::load(menus::PopupBrowserMenuTwo::NAME), owner) {}

std::vector<int> POPUPBROWSERMENUFOUR::offRowItems() {
  using Items = menus::PopupBrowserMenuFour;
  return {Items::DUMMY___ADD_NEW, Items::DUMMY_BROWSER_OPTIONS, Items::DUMMY___GRID_LINES, Items::DUMMY___GREENBAR,
          Items::STYLEAPPLY};
}

std::vector<int> POPUPBROWSERMENUTWO::offRowItems() {
  using Items = menus::PopupBrowserMenuTwo;
  // Unlike the other menu's list, this one also keeps DUMMY_RECORD_DETAIL.
  return {Items::DUMMY_RECORD_DETAIL, Items::DUMMY___ADD_NEW,  Items::DUMMY_BROWSER_OPTIONS,
          Items::DUMMY___GRID_LINES,  Items::DUMMY___GREENBAR, Items::STYLEAPPLY};
}
