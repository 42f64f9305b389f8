/*
 * Each constructor only hands KELMENU the name of its own menu table.
 */
#include "windows/keldetailmenu.h"

KELDETAILMENU::KELDETAILMENU(QObject* owner) : KELMENU(menus::KELDetailMenu::NAME, owner) {}

ZOOMDETAILMENU::ZOOMDETAILMENU(QObject* owner) : KELMENU(menus::ZoomDetailMenu::NAME, owner) {}
