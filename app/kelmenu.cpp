/*
 * Keeps a register of item ids beside the platform menu, so that popups, which carry no id of
 * their own there, can be addressed by id like commands. The constructor fills the register from
 * the menu's specification; later operations turn an id into a register index, then into a menu
 * and position, and act there. Enabling and disabling also reach the matching toolbar buttons. The
 * main menu adds a list of ids with security levels and switches those items through the same
 * methods.
 */
#include "app/kelmenu.h"

#include <functional>

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QToolBar>

#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/icon_classes.h"

KELMENU::KELMENU(std::string_view resource, QObject* parent) : KELMENU(gui::MenuSpec::load(resource), parent) {}

KELMENU::KELMENU(const gui::MenuSpec& spec, QObject* parent) : gui::Menu(spec, parent) {
  // Popups carry the ids the table gives them; commands are found by their own ids.
  std::function<void(gui::MenuNode*, const std::vector<gui::MenuItemSpec>&)> walk =
      [&](gui::MenuNode* node, const std::vector<gui::MenuItemSpec>& items) {
        // The position counts separators and popups without an id too, so that it stays in step
        // with the built menu.
        int p = 0;
        for (const gui::MenuItemSpec& item : items) {
          if (item.kind == gui::MenuItemSpec::Kind::Popup) {
            if (item.id) REGISTERITEM(item.id, node, p);
            walk(submenuAt(node, p), item.children);
          } else if (item.kind == gui::MenuItemSpec::Kind::Item) {
            REGISTERITEM(item.id);
          }
          ++p;
        }
      };
  walk(root(), spec.items);
}

// A null owner changes nothing, so passing one just reads the current owner.
QWidget* KELMENU::OWNERSET(QWidget* owner) {
  QWidget* previous = owner_;
  if (owner) owner_ = owner;
  return previous;
}

// Only popups are registered with a parent; a row without one marks a command, and GETITEMINFO2
// relies on that.
void KELMENU::REGISTERITEM(int itemId, gui::MenuNode* parent, int position) {
  RegisterRow row;
  row.id = itemId;
  if (parent) {
    row.parent = parent;
    row.position = position;
    row.text = GETMENUSTRING(parent, position);
  }
  ITEMREGISTER.push_back(std::move(row));
}

std::string KELMENU::GETMENUSTRING(const gui::MenuNode* menu, int position) const {
  std::string text = textAt(menu, position);
  // The platform hands back at most 29 characters.
  if (text.size() > 29) text.resize(29);
  return text;
}

// The index is 1-based because 0 means not registered; with duplicate ids the first row wins.
int KELMENU::GETREGITEMPOS(int itemId) const {
  for (std::size_t i = 0; i < ITEMREGISTER.size(); ++i)
    if (ITEMREGISTER[i].id == itemId) return static_cast<int>(i + 1);
  return 0;
}

// Searches depth first and compares only the low 16 bits of ids, so 70000 matches 4464. A popup
// shows up as 0xFFFF, which is -1 after the mask, and is recognised by its registered text
// instead.
MENUITEMLOCATION KELMENU::GETITEMINFO3(int itemId, int registerIndex, gui::MenuNode* menu) const {
  const bool validIndex = registerIndex >= 1 && registerIndex <= static_cast<int>(ITEMREGISTER.size());
  const int n = count(menu);
  for (int p = 0; p < n; ++p) {
    const int id = idAt(menu, p) & 0xFFFF;
    if (id == (itemId & 0xFFFF) && !isSeparator(menu, p)) return {itemId, menu, p};
    if (id == 0xFFFF) {
      const std::string running = GETMENUSTRING(menu, p);
      // Both texts were cut to 29 bytes by GETMENUSTRING, so popups that differ only after that
      // look alike and the first one is taken.
      if (validIndex && ITEMREGISTER[static_cast<std::size_t>(registerIndex - 1)].text == running)
        return {itemId, menu, p};
      MENUITEMLOCATION inner = GETITEMINFO3(itemId, registerIndex, submenuAt(menu, p));
      if (!inner.empty()) return inner;
    }
  }
  return {};
}

// Finds registered popups only. The search starts in the parent menu and goes by text, not by the
// stored position, so it still works after neighbouring items have moved.
MENUITEMLOCATION KELMENU::GETITEMINFO2(int itemId, int registerIndex) const {
  if (registerIndex < 1 || registerIndex > static_cast<int>(ITEMREGISTER.size())) return {};
  const RegisterRow& row = ITEMREGISTER[static_cast<std::size_t>(registerIndex - 1)];
  if (!row.parent) return {};
  return GETITEMINFO3(itemId, registerIndex, row.parent);
}

MENUITEMLOCATION KELMENU::GETITEMINFO1(int itemId) const { return GETITEMINFO3(itemId, GETREGITEMPOS(itemId), root()); }

bool KELMENU::DISABLEITEM(int itemId) {
  const MENUITEMLOCATION at = GETITEMINFO2(itemId, GETREGITEMPOS(itemId));
  bool done = true;
  // An empty location means a command or an unregistered id, which the menu looks up itself; a
  // popup is switched by position and reported as done.
  if (at.empty()) done = setEnabled(itemId, false);
  else setEnabledAt(at.menu, at.position, false);
  DISABLETOOLBARITEM(itemId);
  return done;
}

bool KELMENU::ENABLEITEM(int itemId) {
  const MENUITEMLOCATION at = GETITEMINFO2(itemId, GETREGITEMPOS(itemId));
  bool done = true;
  if (at.empty()) done = setEnabled(itemId, true);
  else setEnabledAt(at.menu, at.position, true);
  ENABLETOOLBARITEM(itemId);
  return done;
}

void KELMENU::toolbarsSetEnabled(int itemId, bool on) {
  auto follow = [&](QToolBar* bar) {
    for (QAction* a : bar->actions())
      if (!a->isSeparator() && a->data().toInt() == itemId) a->setEnabled(on);
  };
  if (hasToolBar()) follow(toolBar());
  // Toolbars are searched at any depth below the owner; meeting the menu's own toolbar twice does
  // no harm.
  if (owner_)
    for (QToolBar* bar : owner_->findChildren<QToolBar*>()) follow(bar);
}

void KELMENU::DISABLETOOLBARITEM(int itemId) { toolbarsSetEnabled(itemId, false); }

void KELMENU::ENABLETOOLBARITEM(int itemId) { toolbarsSetEnabled(itemId, true); }

bool KELMENU::ISENABLED(int itemId) const { return isEnabled(itemId); }

// Popups are entered but not switched themselves. When disabling, only items that were enabled go
// into the list, so the list must not be null then; enabling ignores earlier states and needs no
// list.
void KELMENU::walk(gui::MenuNode* menu, bool disable, std::vector<MENUPOSITION>* list) {
  if (!menu) return;
  for (int p = 0; p < count(menu); ++p) {
    if (gui::MenuNode* sub = submenuAt(menu, p)) {
      walk(sub, disable, list);
      continue;
    }
    if (isSeparator(menu, p)) continue;
    if (!disable) {
      ENABLEITEM(idAt(menu, p));
    } else if (enabledAt(menu, p)) {
      DISABLEITEM(idAt(menu, p));
      list->push_back({menu, p});
    }
  }
}

std::vector<MENUPOSITION> KELMENU::DISABLEALL(gui::MenuNode* menu) {
  std::vector<MENUPOSITION> list;
  walk(menu ? menu : root(), true, &list);
  return list;
}

std::vector<MENUPOSITION> KELMENU::DISABLEALLBYID(int popupId) {
  const MENUITEMLOCATION at = GETITEMINFO1(popupId);
  std::vector<MENUPOSITION> list;
  if (!at.empty()) walk(submenuAt(at.menu, at.position), true, &list);
  return list;
}

void KELMENU::ENABLEALL(gui::MenuNode* menu) { walk(menu ? menu : root(), false, nullptr); }

void KELMENU::ENABLEALLBYID(int popupId) {
  const MENUITEMLOCATION at = GETITEMINFO1(popupId);
  if (!at.empty()) walk(submenuAt(at.menu, at.position), false, nullptr);
}

// Ids are read again from the saved positions, so no item may be inserted or deleted between
// disabling and this call.
void KELMENU::REENABLE(const std::vector<MENUPOSITION>& list) {
  for (const MENUPOSITION& entry : list) ENABLEITEM(idAt(entry.menu, entry.position));
}

bool KELMENU::DELETEITEM(int itemId) {
  MENUITEMLOCATION at = GETITEMINFO2(itemId, GETREGITEMPOS(itemId));
  if (at.empty()) {
    // Commands have no parent in the register, so they are located by id here.
    gui::MenuNode* node = nullptr;
    int position = 0;
    if (!locate(itemId, &node, &position)) return false;
    at = {itemId, node, position};
  }
  return deleteAt(at.menu, at.position);
}

// Removes only the separator directly above the item: with the item at 3, position 2 goes. The
// item must still be in the menu, so call this before DELETEITEM.
void KELMENU::DELETESEPARATOR(int itemId) {
  const MENUITEMLOCATION at = GETITEMINFO1(itemId);
  if (!at.empty() && at.position > 0 && ISSEPARATOR(at.menu, at.position - 1)) deleteAt(at.menu, at.position - 1);
}

// The range test keeps a position outside the menu from passing as a separator, whatever id is
// read there.
bool KELMENU::ISSEPARATOR(const gui::MenuNode* menu, int position) const {
  return idAt(menu, position) == 0 && position >= 0 && position < count(menu);
}

void KELMENU::APPENDSUBITEM(int popupId, int newItemId, const std::string& caption, const std::string& event) {
  const MENUITEMLOCATION at = GETITEMINFO1(popupId);
  if (at.empty()) return;
  gui::MenuNode* sub = submenuAt(at.menu, at.position);
  if (!sub) return;
  // The caption is passed on as UTF-8, which is what toStdString produces.
  appendItem(sub, newItemId, gui::toQt(caption).toStdString(), event);
  REGISTERITEM(newItemId);
}

void KELMENU::APPENDSUBITEMSEPARATOR(int popupId) {
  const MENUITEMLOCATION at = GETITEMINFO1(popupId);
  if (at.empty()) return;
  if (gui::MenuNode* sub = submenuAt(at.menu, at.position)) appendSeparator(sub);
}

void KELMENU::BITMAPADD(int itemId, const std::string& bitmapResource) {
  if (QAction* a = action(itemId)) {
    a->setIcon(QIcon(gui::loadBitmap(bitmapResource)));
    a->setIconVisibleInMenu(true);
  }
}

// Works on the first popup of the menu bar with a zero-based position; entries without a positive
// id are left as they are.
void KELMENU::BOLD(int position) {
  gui::MenuNode* first = submenuAt(root(), 0);
  if (!first || position < 0 || position >= count(first)) return;
  // The entry's own action: find it through its id, or by position for popups and separators.
  const int id = idAt(first, position);
  QAction* entry = id > 0 ? action(id) : nullptr;
  if (!entry) return;
  QFont font = entry->font();
  font.setBold(true);
  entry->setFont(font);
}

void KELMENU::TOOLBARIMAGESET(int itemId, int image) {
  if (!hasToolBar()) return;
  const QPixmap picture = RIBBON16X16().image(image);
  for (QAction* a : toolBar()->actions()) {
    if (a->isSeparator() || a->data().toInt() != itemId) continue;
    a->setIcon(QIcon(picture));
    // Keeps the picture on the toolbar button and out of any menu that shows the same action.
    a->setIconVisibleInMenu(false);
  }
}

// Learns the state by trying to check the item: a true result is taken as unchecked, and the mark
// is removed again.
bool KELMENU::ISCHECKED(int itemId) {
  if (setChecked(itemId, true)) {
    setChecked(itemId, false);
    return false;
  }
  return true;
}

// Takes registered popups only; for other ids the previous choice stays.
void KELMENU::SETAUTOUPDATEBYID(int itemId) {
  const MENUITEMLOCATION at = GETITEMINFO2(itemId, GETREGITEMPOS(itemId));
  if (!at.empty()) autoUpdate_ = submenuAt(at.menu, at.position);
}

KELMAINMENU::KELMAINMENU(std::string_view resource, QObject* parent) : KELMENU(resource, parent) {
  SECURITYLIST.clear();
}

KELMAINMENU::KELMAINMENU(const gui::MenuSpec& spec, QObject* parent) : KELMENU(spec, parent) { SECURITYLIST.clear(); }

// Only disables: with level 5, a row of level 6 is switched off and one of level 5 is left alone.
// Raising the level therefore needs SETSECURITYOVERRIDE first, which enables every listed item.
KELMAINMENU& KELMAINMENU::SETSECURITY(uint16_t level) {
  for (const SecurityRow& row : SECURITYLIST)
    if (row.level > level) DISABLEITEM(row.id);
  return *this;
}

KELMAINMENU& KELMAINMENU::SETSECURITYOVERRIDE() {
  for (const SecurityRow& row : SECURITYLIST) ENABLEITEM(row.id);
  return *this;
}
