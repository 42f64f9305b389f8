/*
 * Builds the report window: the menu is made first, VALID records whether that worked, and only a
 * menu that exists is given its owner and set.
 */
#include "windows/kelreporter.h"

KELREPORTERMENU::KELREPORTERMENU(QObject* owner) : KELMENU(menus::KELReporterMenu::NAME, owner) {}

KELREPORTER::KELREPORTER(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName)
    : KELCREATOR(owner, params, layoutName) {
  WINDOWTYPE = REPORTER;
  menu_ = static_cast<KELREPORTERMENU*>(MENUCREATE<KELREPORTERMENU>());
  VALID = menu_ != nullptr;
  if (!VALID) return;
  menu_->OWNERSET(this);
  setMenu(menu_);
}

KELREPORTER::~KELREPORTER() = default;
