// The framework's menu: a menu table with an item register that finds popups (which carry no
// command of their own) by the id the framework gives them, enabling and disabling by id that
// always carries over to the toolbar buttons of that id (the menu's own and its owner's),
// greying whole trees and undoing exactly that, appending and deleting entries.
// KELMAINMENU adds the security levels items require.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/gui/menu.h"

// Where an item stands: the menu node that directly holds it and its position there.
struct MENUITEMLOCATION {
  int id = 0;
  gui::MenuNode* menu = nullptr;
  int position = -1;
  bool empty() const { return menu == nullptr; }
};

// A {menu node, position} pair recorded by DISABLEALL.
struct MENUPOSITION {
  gui::MenuNode* menu = nullptr;
  int position = 0;
};

class KELMENU : public gui::Menu {
  Q_OBJECT
 public:
  // Loads resources/menus/<resource>.menu; every top-level popup with an id is registered with
  // the menu's own root node and its position.
  explicit KELMENU(std::string_view resource, QObject* parent = nullptr);
  KELMENU(const gui::MenuSpec& spec, QObject* parent = nullptr);

  // Stores the window that shows the menu (only a real window); answers the previous owner.
  QWidget* OWNERSET(QWidget* owner);
  QWidget* MENUOWNER() const { return owner_; }

  // Appends a register row; with a parent node the text is read from it at the position.
  void REGISTERITEM(int itemId, gui::MenuNode* parent = nullptr, int position = -1);
  // The text at a position, cut to 29 characters.
  std::string GETMENUSTRING(const gui::MenuNode* menu, int position) const;
  int GETREGITEMPOS(int itemId) const;  // 1-based, 0 when unregistered

  MENUITEMLOCATION GETITEMINFO1(int itemId) const;
  MENUITEMLOCATION GETITEMINFO2(int itemId, int registerIndex) const;
  MENUITEMLOCATION GETITEMINFO3(int itemId, int registerIndex, gui::MenuNode* menu) const;

  bool DISABLEITEM(int itemId);
  bool ENABLEITEM(int itemId);
  void DISABLETOOLBARITEM(int itemId);
  void ENABLETOOLBARITEM(int itemId);
  bool ISENABLED(int itemId) const;

  // mode 1024: menuOrPopupId is a registered popup id; otherwise the node (nullptr: root).
  std::vector<MENUPOSITION> DISABLEALL(gui::MenuNode* menu = nullptr);
  std::vector<MENUPOSITION> DISABLEALLBYID(int popupId);  // mode 1024
  void ENABLEALL(gui::MenuNode* menu = nullptr);
  void ENABLEALLBYID(int popupId);
  void REENABLE(const std::vector<MENUPOSITION>& list);

  bool DELETEITEM(int itemId);
  void DELETESEPARATOR(int itemId);
  bool ISSEPARATOR(const gui::MenuNode* menu, int position) const;
  // caption: 1252 bytes.
  void APPENDSUBITEM(int popupId, int newItemId, const std::string& caption, const std::string& event = {});
  void APPENDSUBITEMSEPARATOR(int popupId);

  // The item shows the bitmap resource beside its text.
  void BITMAPADD(int itemId, const std::string& bitmapResource);
  // The entry at that position of the first popup is shown bold (its default item).
  void BOLD(int position);
  // Gives the toolbar button of an item another image of the strip.
  void TOOLBARIMAGESET(int itemId, int image);
  // Checks the item and, when that worked, unchecks it again and answers false; an item the
  // menu does not hold answers true.
  bool ISCHECKED(int itemId);
  // The registered popup that lists the open windows.
  void SETAUTOUPDATEBYID(int itemId);
  gui::MenuNode* autoUpdateMenu() const { return autoUpdate_; }

 protected:
  struct RegisterRow {
    int id = 0;
    gui::MenuNode* parent = nullptr;
    int position = -1;
    std::string text;
  };
  std::vector<RegisterRow> ITEMREGISTER;
  struct SecurityRow {
    int id = 0;
    int level = 0;
  };
  std::vector<SecurityRow> SECURITYLIST;

 private:
  void walk(gui::MenuNode* menu, bool disable, std::vector<MENUPOSITION>* list);
  void toolbarsSetEnabled(int itemId, bool on);
  QPointer<QWidget> owner_;
  gui::MenuNode* autoUpdate_ = nullptr;
};

class KELMAINMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit KELMAINMENU(std::string_view resource, QObject* parent = nullptr);
  KELMAINMENU(const gui::MenuSpec& spec, QObject* parent = nullptr);

  // Disables every listed item whose required level is above level; others are left alone.
  virtual KELMAINMENU& SETSECURITY(uint16_t level);
  KELMAINMENU& SETSECURITYOVERRIDE();
  void securityAdd(int itemId, int level) { SECURITYLIST.push_back({itemId, level}); }
};
