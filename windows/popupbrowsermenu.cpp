#include "windows/popupbrowsermenu.h"

POPUPBROWSERMENUFOUR::POPUPBROWSERMENUFOUR(QObject* owner)
    : gui::Menu(gui::MenuSpec::load(menus::PopupBrowserMenuFour::NAME), owner) {}

POPUPBROWSERMENUTWO::POPUPBROWSERMENUTWO(QObject* owner)
    : gui::Menu(gui::MenuSpec::load(menus::PopupBrowserMenuTwo::NAME), owner) {}
