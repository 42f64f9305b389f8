// Menus, toolbars and accelerators by item id. A menu table (resources/menus/<name>.menu)
// describes the popups, items, toolbar buttons and accelerator keys of one menu; every item and
// the toolbar button of the same id share one QAction, so enabling one enables the other.
// Choosing an item (by mouse, toolbar or accelerator) emits chosen(id, event); the window that
// owns the menu runs the event by name (event_target.h).
//
// Menu file format (UTF-8, one record per line, fields separated by "|", "#" comments,
// nesting by popup ... end):
//   popup   | 1000 | &File
//   item    | 1001 | APPEXIT     | E&xit | Alt+X | Leave the program | IDH_EXIT
//   separator
//   end
//   toolbar | 2                                     (1: images only, the default; 2: text under them)
//   button  | 3 | 1001 | Exit the program | Exit   (image in the ribbon, item id, tip, text)
//   button  | 0                                     (a separator between buttons)
//   accel   | Ctrl+Q | 1001                         (a key without menu text)
// An item's accelerator column is shown after a tab in the menu and is also an accelerator
// key. Image indexes count from 1 in the bitmap strip named by "ribbon | RIBBON16X16".
// Fields lose their outer blanks unless quoted ("tip ending in a blank "); "\|" is a bar.
//
// The menu tree is also reachable node by node (position, id, popup, separator), which is what
// the framework's menu class needs to find, grey, append and delete entries the way its
// callers expect.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QKeySequence>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace gui {

class AcceleratorTable {
 public:
  void add(const QKeySequence& key, int itemId);
  // The item id of a key press, or nothing.
  std::optional<int> find(const QKeySequence& key) const;
  bool empty() const { return keys_.empty(); }
  const std::vector<std::pair<QKeySequence, int>>& keys() const { return keys_; }

 private:
  std::vector<std::pair<QKeySequence, int>> keys_;
};

struct MenuItemSpec {
  enum class Kind { Item, Popup, Separator };
  Kind kind = Kind::Item;
  int id = 0;
  std::string event;                   // operation run when chosen
  std::string caption;                 // UTF-8, "&" marks the mnemonic
  std::string accelerator;             // "Ctrl+N" or empty
  std::string description;             // status-bar text while the item is highlighted
  std::string helpContext;             // "IDH_..." or empty
  std::vector<MenuItemSpec> children;  // a popup's entries
};

struct ToolbarButtonSpec {
  int image = 0;  // 1-based image in the strip; 0: separator
  int id = 0;
  std::string tip;
  std::string text;  // shown under the image with toolbar style 2
};

struct MenuSpec {
  std::string name;
  std::string ribbon;               // bitmap strip of the toolbar images
  int toolbarStyle = 1;             // 1 images only, 2 images with their text under them
  std::vector<MenuItemSpec> items;  // top level (popups of a menu bar)
  std::vector<ToolbarButtonSpec> toolbar;
  std::vector<std::pair<std::string, int>> accelerators;  // key text, item id

  // Parses a menu file's text; false with line and reason in error on a malformed line.
  static bool parse(std::string_view text, MenuSpec& spec, std::string* error = nullptr);
  // The menu of that name from resources/menus (case-insensitive); raises
  // runtime::RuntimeError when missing or malformed.
  static MenuSpec load(std::string_view name);
  // The event of the item of that id (the first one, depth first); "" when no item has it.
  std::string eventOf(int id) const;
};

// One node of the menu tree: the root (the menu bar or a context menu) or a popup.
class MenuNode;

class Menu : public QObject {
  Q_OBJECT
 public:
  explicit Menu(const MenuSpec& spec, QObject* parent = nullptr);
  ~Menu() override;

  const std::string& name() const { return name_; }

  // The action of an item or popup id (a popup's action is its title in the parent); the first
  // one when an id occurs twice; nullptr when none.
  QAction* action(int id) const;
  const MenuItemSpec* item(int id) const;  // as read from the table (event, description, help)
  std::string eventOf(int id) const;

  // Enables or disables by id: the menu entry and every toolbar button of that id together.
  // False when the id is unknown.
  bool setEnabled(int id, bool on);
  bool isEnabled(int id) const;  // false for an unknown id
  bool setChecked(int id, bool on);
  bool isChecked(int id) const;

  // Fills a menu bar with the top-level popups (the shell swaps its bar's contents when the
  // active window changes; the actions stay owned by this menu).
  void fillMenuBar(QMenuBar* bar) const;
  // The whole menu as one popup (context menus): the top-level entries, or the entries of the
  // one top-level popup when there is exactly one.
  QMenu* popupMenu() const;
  // The toolbar with the buttons of the table sharing the items' actions; created once, owned
  // by the menu until a window takes it (QMainWindow::addToolBar reparents it).
  QToolBar* toolBar();
  bool hasToolBar() const;
  const AcceleratorTable& accelerators() const { return accelerators_; }

  // Runs an item as if chosen: emits chosen when the item exists and is enabled; false else.
  bool choose(int id);

  // The tree, node by node.
  MenuNode* root() const { return root_.get(); }
  int count(const MenuNode* node) const;
  // Item id at a position, 0 for a separator, -1 for a popup (as the platform's menus answer).
  int idAt(const MenuNode* node, int position) const;
  bool isSeparator(const MenuNode* node, int position) const;
  MenuNode* submenuAt(const MenuNode* node, int position) const;  // nullptr when not a popup
  std::string textAt(const MenuNode* node, int position) const;   // caption as given, UTF-8
  bool enabledAt(const MenuNode* node, int position) const;
  void setEnabledAt(MenuNode* node, int position, bool on);
  bool deleteAt(MenuNode* node, int position);
  // Appends an item (caption UTF-8) or a separator to a popup.
  QAction* appendItem(MenuNode* node, int id, const std::string& caption, const std::string& event = {});
  void appendSeparator(MenuNode* node);
  // Where an id stands: the node holding it and its position (first match, depth first).
  bool locate(int id, MenuNode** node, int* position) const;

 signals:
  void chosen(int id, const QString& event);
  void highlighted(int id, const QString& description);

 private:
  struct Private;
  std::string name_;
  std::unique_ptr<MenuNode> root_;
  std::unique_ptr<Private> d_;
  AcceleratorTable accelerators_;
};

}  // namespace gui
