// The shell's menus: the main menu QIVMAINMENU with its toolbar and accelerator keys (menu table
// "QIVMainMenu"), and the desktop's context menu QIVCONTEXTMENU ("QIVContextMenu"). Choosing an
// item runs the shell operation named by its event. The main menu greys its topics item (and an
// open topics window) while any window adds or edits a record.
#pragma once

#include <string>

#include "app/kelapp.h"
#include "app/kelmenu.h"

class QIVMAINMENU : public KELMAINMENU, public EditItemsMenu {
  Q_OBJECT
 public:
  // Item ids of the main menu.
  static constexpr int POPUP = 779;
  static constexpr int QUERYVIEW = 780;
  static constexpr int TOPICS = 781;
  static constexpr int OUTLINER = 782;
  static constexpr int LISTS = 783;
  static constexpr int PROJECTS = 784;
  static constexpr int TOOLKIT = 785;
  static constexpr int WEB = 786;
  static constexpr int SUGGESTIONS = 787;
  static constexpr int HELP = 788;
  static constexpr int EXIT = 789;

  // INIT: the menu, its item register, its toolbar (caption under each image, tip on each
  // button) and its accelerator keys.
  explicit QIVMAINMENU(QObject* owner = nullptr);

  // 1 enables the topics item and an open topics window; anything else disables them.
  void EDITITEMS(int mode) override;
};

class QIVCONTEXTMENU : public KELMENU {
  Q_OBJECT
 public:
  static constexpr int POPUP = 11871;
  static constexpr int HEADING = 11872;
  static constexpr int PROJECTS = 11874;
  static constexpr int ACTIVATE = 11875;
  static constexpr int CLEAR = 11876;
  static constexpr int EXIT = 11878;

  explicit QIVCONTEXTMENU(QObject* owner = nullptr);
};
