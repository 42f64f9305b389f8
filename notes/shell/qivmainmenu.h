// The shell's menus: the main menu QIVMAINMENU with its toolbar and accelerator keys (menu table
// "QIVMainMenu"), and the desktop's context menu QIVCONTEXTMENU ("QIVContextMenu"). Choosing an
// item runs the shell operation named by its event; code names an item by its event in the
// resource header (menus::QIVMainMenu::APPTOPICS). The main menu greys its topics item (and an
// open topics window) while any window adds or edits a record.
#pragma once

#include <string>

#include "app/app_windows.h"
#include "app/kelmenu.h"
#include "resources/menus/QIVContextMenu.h"
#include "resources/menus/QIVMainMenu.h"

class QIVMAINMENU : public KELMAINMENU, public EditItemsMenu {
  Q_OBJECT
 public:
  // INIT: the menu, its item register, its toolbar and its accelerator keys, all from the table.
  explicit QIVMAINMENU(QObject* owner = nullptr);

  // 1 enables the topics item and an open topics window; anything else disables them.
  void EDITITEMS(int mode) override;
};

class QIVCONTEXTMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit QIVCONTEXTMENU(QObject* owner = nullptr);
};
