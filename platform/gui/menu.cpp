/*
 * Reads menu text into a MenuSpec tree and builds from it a live Menu, a tree of MenuNode entries
 * that each hold a QAction. Menu bars, popups and the toolbar share these actions, so enabling or
 * checking one shows everywhere. Clicks on items and calls of choose end in the chosen signal with
 * an id and an event name. The private byId map finds the actions of an id and specs the first
 * description of it, and both must be kept in step with the tree. Popups update through their own
 * QMenu, while changes at the top level go through refreshRoot.
 */
#include "platform/gui/menu.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>

#include "platform/gui/resource_locator.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/text_basics.h"

namespace gui {

// ---------------------------------------------------------------- accelerators

void AcceleratorTable::add(const QKeySequence& key, int itemId) {
  if (!key.isEmpty()) keys_.emplace_back(key, itemId);
}

// Entries are tried in the order they were added, so the first id wins when a key was added twice.
// Only a complete match counts: the first chord of a two-chord sequence finds nothing.
std::optional<int> AcceleratorTable::find(const QKeySequence& key) const {
  for (const auto& [k, id] : keys_)
    if (k.matches(key) == QKeySequence::ExactMatch) return id;
  return std::nullopt;
}

// ---------------------------------------------------------------- menu file

namespace {

// One field: outer blanks dropped, then one pair of enclosing quotes, which keep blanks.
std::string field(const std::string& raw) {
  std::string_view t = trimResourceText(raw);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size()) {
      const char n = t[++i];
      // Only \t is special here; any other escaped character stands for itself, so \| gives a bar
      // and \n gives the letter n.
      out += n == 't' ? '\t' : n;
    } else {
      out += t[i];
    }
  }
  return out;
}

std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out;
  std::string cur;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      cur += line[i];
      cur += line[++i];
    } else if (line[i] == '|') {
      out.push_back(field(cur));
      cur.clear();
    } else {
      cur += line[i];
    }
  }
  out.push_back(field(cur));
  return out;
}

// stoi throws on text without a number and on a value outside int, which the catch turns into
// false. It stops quietly at the first foreign character, so used is compared: 12x reads 2 of 3
// characters and fails.
bool number(const std::string& text, int& value) {
  if (text.empty()) return false;
  try {
    std::size_t used = 0;
    value = std::stoi(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// The key of a key text; empty when the text names no key ("Ctrl+Nope").
// Key texts are shown as written ("Page Up"); Qt's portable names ("PgUp") are accepted too.
QKeySequence keyOf(const std::string& text) {
  QString portable = QString::fromStdString(text);
  portable.replace(QLatin1String("Page Up"), QLatin1String("PgUp"), Qt::CaseInsensitive);
  portable.replace(QLatin1String("Page Down"), QLatin1String("PgDown"), Qt::CaseInsensitive);
  const QKeySequence key = QKeySequence::fromString(portable, QKeySequence::PortableText);
  // Qt reports a name it cannot read as Key_unknown inside a non-empty sequence, so each chord has
  // to be checked before the sequence counts as a key.
  for (int i = 0; i < key.count(); ++i)
    if (key[i].key() == Qt::Key_unknown) return {};
  return key;
}

QString displayText(const MenuItemSpec& item) {
  QString text = QString::fromStdString(item.caption);
  // QMenu draws the text after a tab in its shortcut column. This is display only: no shortcut is
  // set on the QAction, and the key itself goes into accelerators_.
  if (!item.accelerator.empty()) text += QLatin1Char('\t') + QString::fromStdString(item.accelerator);
  return text;
}

}  // namespace

bool MenuSpec::parse(std::string_view text, MenuSpec& spec, std::string* error) {
  spec = MenuSpec{};
  std::vector<std::vector<MenuItemSpec>*> stack{&spec.items};
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  std::istringstream in{std::string(text)};
  std::string raw;
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string_view line = trimResourceText(raw);
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> f = fields(line);
    const std::string kind = text::lower(f[0]);
    // Pads missing columns with empty strings, so the branches can index f directly; columns past
    // the eighth are dropped.
    f.resize(8);
    if (kind == "menu") {
      spec.name = f[1];
    } else if (kind == "ribbon") {
      spec.ribbon = f[1];
    } else if (kind == "toolbar") {
      if (!number(f[1], spec.toolbarStyle) || spec.toolbarStyle < 1 || spec.toolbarStyle > 2)
        return fail("bad toolbar style \"" + f[1] + "\"");
    } else if (kind == "popup") {
      MenuItemSpec item;
      item.kind = MenuItemSpec::Kind::Popup;
      if (!f[1].empty() && !number(f[1], item.id)) return fail("bad popup id \"" + f[1] + "\"");
      item.caption = f[2];
      item.description = f[3];
      item.helpContext = f[4];
      stack.back()->push_back(std::move(item));
      // Records that follow go into this popup's children. The pointer stays valid because the
      // vector holding the popup cannot grow until "end" pops this level; growing it earlier could
      // move the popup and leave the pointer dangling.
      stack.push_back(&stack.back()->back().children);
    } else if (kind == "end") {
      if (stack.size() < 2) return fail("\"end\" without \"popup\"");
      stack.pop_back();
    } else if (kind == "item") {
      MenuItemSpec item;
      if (!number(f[1], item.id) || item.id <= 0) return fail("bad item id \"" + f[1] + "\"");
      item.event = f[2];
      item.caption = f[3];
      item.accelerator = f[4];
      item.description = f[5];
      item.helpContext = f[6];
      if (!item.accelerator.empty() && keyOf(item.accelerator).isEmpty())
        return fail("bad accelerator \"" + item.accelerator + "\"");
      stack.back()->push_back(std::move(item));
    } else if (kind == "separator") {
      MenuItemSpec item;
      item.kind = MenuItemSpec::Kind::Separator;
      stack.back()->push_back(std::move(item));
    } else if (kind == "button") {
      ToolbarButtonSpec b;
      if (!number(f[1], b.image) || b.image < 0) return fail("bad image index \"" + f[1] + "\"");
      // Image 0 becomes a separator in toolBar(), so its id column is not checked. Other images
      // are counted from 1 and need an id.
      if (b.image > 0 && (!number(f[2], b.id) || b.id <= 0)) return fail("bad button id \"" + f[2] + "\"");
      b.tip = f[3];
      b.text = f[4];
      spec.toolbar.push_back(std::move(b));
    } else if (kind == "accel") {
      int id = 0;
      if (keyOf(f[1]).isEmpty()) return fail("bad key \"" + f[1] + "\"");
      if (!number(f[2], id) || id <= 0) return fail("bad item id \"" + f[2] + "\"");
      spec.accelerators.emplace_back(f[1], id);
    } else {
      return fail("unknown record \"" + f[0] + "\"");
    }
  }
  if (stack.size() != 1) return fail("a popup is not closed with \"end\"");
  return true;
}

MenuSpec MenuSpec::load(std::string_view name) {
  const auto path = findResource("menus", name, {".menu"});
  if (!path)
    throw runtime::RuntimeError(runtime::GenCode::Open,
                                "Menu \"" + std::string(name) + "\" not found in " + resourceDir() + "menus/");
  std::ifstream in(*path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  MenuSpec spec;
  std::string error;
  if (!parse(buffer.str(), spec, &error))
    throw runtime::RuntimeError(runtime::GenCode::Corruption, "Menu file " + *path + ", " + error);
  if (spec.name.empty()) spec.name = std::string(name);
  return spec;
}

namespace {
// Walks depth first in file order, so the first item with the id wins. A popup carrying the same
// id is passed over, but its children are searched.
const MenuItemSpec* itemOfId(const std::vector<MenuItemSpec>& items, int id) {
  for (const MenuItemSpec& item : items) {
    if (item.kind == MenuItemSpec::Kind::Item && item.id == id) return &item;
    if (const MenuItemSpec* inside = itemOfId(item.children, id)) return inside;
  }
  return nullptr;
}
}  // namespace

std::string MenuSpec::eventOf(int id) const {
  const MenuItemSpec* item = itemOfId(items, id);
  return item ? item->event : std::string();
}

// ---------------------------------------------------------------- tree

class MenuNode {
 public:
  struct Entry {
    MenuItemSpec spec;  // children are in sub, not in spec.children
    // A popup's entry holds the title action owned by its QMenu; items and separators hold an
    // action whose parent is the Menu. deleteAt relies on this split.
    QAction* action = nullptr;
    std::unique_ptr<MenuNode> sub;
  };
  std::vector<Entry> entries;
  QMenu* qmenu = nullptr;  // nullptr for the root
};

struct Menu::Private {
  std::vector<std::unique_ptr<QMenu>> menus;
  std::multimap<int, QAction*> byId;  // every action of an id: menu entries and toolbar-only ones
  std::map<int, MenuItemSpec> specs;  // first occurrence of each id
  std::vector<ToolbarButtonSpec> buttons;
  std::string ribbon;
  int toolbarStyle = 1;
  // A QPointer, because the toolbar may be destroyed from outside, for instance with its parent
  // widget. It then turns null and toolBar() builds a new one.
  QPointer<QToolBar> toolbar;
  std::vector<QPointer<QMenuBar>> bars;
  std::unique_ptr<QMenu> rootPopup;
};

namespace {
// Property in which a menu bar carries the address of the Menu that filled it last, so that a Menu
// leaves the bar alone once another has taken it over.
const char* const kShownMenu = "qivShownMenu";
}

Menu::Menu(const MenuSpec& spec, QObject* parent)
    : QObject(parent), name_(spec.name), root_(std::make_unique<MenuNode>()), d_(std::make_unique<Private>()) {
  d_->buttons = spec.toolbar;
  d_->ribbon = spec.ribbon;
  d_->toolbarStyle = spec.toolbarStyle;
  // Builds the entries of a node depth first.
  std::function<void(MenuNode*, const std::vector<MenuItemSpec>&)> fill = [&](MenuNode* node,
                                                                              const std::vector<MenuItemSpec>& items) {
    for (const MenuItemSpec& item : items) {
      if (item.kind == MenuItemSpec::Kind::Popup) {
        MenuNode::Entry entry;
        entry.spec = item;
        entry.spec.children.clear();
        auto menu = std::make_unique<QMenu>(QString::fromStdString(item.caption));
        entry.action = menu->menuAction();
        entry.action->setData(item.id);
        entry.sub = std::make_unique<MenuNode>();
        entry.sub->qmenu = menu.get();
        if (item.id) {
          d_->byId.emplace(item.id, entry.action);
          d_->specs.emplace(item.id, entry.spec);
        }
        const QString description = QString::fromStdString(item.description);
        const int id = item.id;
        connect(entry.action, &QAction::hovered, this, [this, id, description] { emit highlighted(id, description); });
        d_->menus.push_back(std::move(menu));
        // Fetched before the entry is moved into the vector. The node lives on the heap, so its
        // address stays the same when the entry moves.
        MenuNode* sub = entry.sub.get();
        if (node->qmenu) node->qmenu->addAction(entry.action);
        node->entries.push_back(std::move(entry));
        fill(sub, item.children);
      } else if (item.kind == MenuItemSpec::Kind::Separator) {
        appendSeparator(node);
      } else {
        // Must be asked before appendItem, which itself registers a new id with just its caption
        // and event. For a new id the full spec then replaces that one below; for a repeated id
        // the first occurrence keeps deciding what item() reports.
        const bool known = d_->specs.count(item.id) != 0;
        appendItem(node, item.id, item.caption, item.event);
        MenuNode::Entry& added = node->entries.back();
        added.spec = item;
        added.action->setText(displayText(item));
        if (!known) d_->specs[item.id] = item;  // the first occurrence decides
      }
    }
  };
  fill(root_.get(), spec.items);
  for (const MenuItemSpec* item : [&] {
         std::vector<const MenuItemSpec*> all;
         std::function<void(const std::vector<MenuItemSpec>&)> walk = [&](const std::vector<MenuItemSpec>& items) {
           for (const auto& i : items) {
             all.push_back(&i);
             walk(i.children);
           }
         };
         walk(spec.items);
         return all;
       }()) {
    if (item->kind == MenuItemSpec::Kind::Item && !item->accelerator.empty())
      accelerators_.add(keyOf(item->accelerator), item->id);
  }
  // Added after the items' own accelerators, so when both name the same key,
  // AcceleratorTable::find answers with the item's id.
  for (const auto& [key, id] : spec.accelerators) accelerators_.add(keyOf(key), id);
}

// The toolbar and the bars show actions that go away with this menu, so they are dealt with first.
// A destroyed bar reads as null, and a bar refilled by another Menu carries that menu's address
// and is left as it is.
Menu::~Menu() {
  if (d_->toolbar) delete d_->toolbar.data();
  for (const auto& bar : d_->bars)
    if (bar && bar->property(kShownMenu).value<quintptr>() == reinterpret_cast<quintptr>(this)) bar->clear();
}

QAction* Menu::action(int id) const {
  // The menu's own entries first (depth first, in order), then toolbar-only actions.
  MenuNode* node = nullptr;
  int position = 0;
  if (locate(id, &node, &position)) return node->entries[static_cast<std::size_t>(position)].action;
  auto it = d_->byId.find(id);
  return it == d_->byId.end() ? nullptr : it->second;
}

const MenuItemSpec* Menu::item(int id) const {
  // Map entries keep their address and no method here erases one, so the returned pointer holds as
  // long as the Menu does.
  auto it = d_->specs.find(id);
  return it == d_->specs.end() ? nullptr : &it->second;
}

std::string Menu::eventOf(int id) const {
  const MenuItemSpec* spec = item(id);
  return spec ? spec->event : std::string();
}

bool Menu::setEnabled(int id, bool on) {
  // An id used by several entries has an action for each, and all of them change together. An
  // unknown id gives an empty range and false.
  auto range = d_->byId.equal_range(id);
  if (range.first == range.second) return false;
  for (auto it = range.first; it != range.second; ++it) it->second->setEnabled(on);
  return true;
}

bool Menu::isEnabled(int id) const {
  QAction* a = action(id);
  return a && a->isEnabled();
}

bool Menu::setChecked(int id, bool on) {
  auto range = d_->byId.equal_range(id);
  if (range.first == range.second) return false;
  for (auto it = range.first; it != range.second; ++it) {
    // Entries are not built checkable, so the first call makes them so, even with on false. From
    // then on a click toggles the mark, as Qt does for checkable actions.
    it->second->setCheckable(true);
    it->second->setChecked(on);
  }
  return true;
}

bool Menu::isChecked(int id) const {
  QAction* a = action(id);
  return a && a->isChecked();
}

void Menu::fillMenuBar(QMenuBar* bar) const {
  if (!bar) return;
  bar->clear();
  for (const auto& entry : root_->entries) bar->addAction(entry.action);
  bar->setProperty(kShownMenu, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  for (const auto& known : d_->bars)
    if (known == bar) return;
  d_->bars.emplace_back(bar);
}

QMenu* Menu::popupMenu() const {
  // A lone top-level popup is opened directly, which spares the user a menu with nothing but one
  // submenu in it. Otherwise the top level gets a QMenu of its own, built on first use and kept
  // current by refreshRoot.
  if (root_->entries.size() == 1 && root_->entries.front().sub) return root_->entries.front().sub->qmenu;
  if (!d_->rootPopup) {
    d_->rootPopup = std::make_unique<QMenu>();
    for (const auto& entry : root_->entries) d_->rootPopup->addAction(entry.action);
  }
  return d_->rootPopup.get();
}

namespace {
QString plainCaption(const MenuItemSpec& spec) {
  QString text = QString::fromStdString(spec.caption);
  text.remove(QLatin1Char('&'));
  return text;
}
}  // namespace

QToolBar* Menu::toolBar() {
  // Built once and handed out again until it is destroyed. A rebuilt bar finds its toolbar-only
  // actions again through action() and byId, so they are not created twice.
  if (d_->toolbar) return d_->toolbar;
  auto* bar = new QToolBar(QString::fromStdString(name_));
  bar->setObjectName(QString::fromStdString(name_ + "_TOOLBAR"));
  bar->setIconSize(QSize(16, 16));
  bar->setMovable(false);
  bar->setToolButtonStyle(d_->toolbarStyle == 2 ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  const QPixmap strip = d_->ribbon.empty() ? QPixmap() : loadBitmap(d_->ribbon);
  for (const ToolbarButtonSpec& b : d_->buttons) {
    if (b.image == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* a = action(b.id);
    if (!a) {  // a button without a menu item still runs its id
      a = new QAction(this);
      a->setData(b.id);
      const int id = b.id;
      connect(a, &QAction::triggered, this, [this, id] { emit chosen(id, QString::fromStdString(eventOf(id))); });
      d_->byId.emplace(b.id, a);
    }
    // Cells are 16 pixels wide and counted from 1: image 3 starts at x = 32 and needs a strip at
    // least 48 wide. A cell that reaches past the strip sets no icon.
    const int x = (b.image - 1) * 16;
    if (!strip.isNull() && x + 16 <= strip.width()) {
      a->setIcon(QIcon(strip.copy(x, 0, 16, 16)));
      // The action may be shared with a menu entry, which would otherwise show the icon too.
      a->setIconVisibleInMenu(false);
    }
    const MenuItemSpec* spec = item(b.id);
    if (!b.text.empty()) a->setIconText(QString::fromStdString(b.text));
    else a->setIconText(spec ? plainCaption(*spec) : QString::fromStdString(b.tip));
    if (!b.tip.empty()) a->setToolTip(QString::fromStdString(b.tip));
    bar->addAction(a);
  }
  d_->toolbar = bar;
  return bar;
}

bool Menu::hasToolBar() const { return !d_->buttons.empty(); }

// Emits chosen itself instead of triggering the action, so a check mark does not toggle. Unknown
// ids, disabled entries and popups are refused with false.
bool Menu::choose(int id) {
  QAction* a = action(id);
  if (!a || !a->isEnabled() || a->menu()) return false;
  emit chosen(id, QString::fromStdString(eventOf(id)));
  return true;
}

int Menu::count(const MenuNode* node) const { return node ? static_cast<int>(node->entries.size()) : 0; }

namespace {
const MenuNode::Entry* entryAt(const MenuNode* node, int position) {
  if (!node || position < 0 || position >= static_cast<int>(node->entries.size())) return nullptr;
  return &node->entries[static_cast<std::size_t>(position)];
}
}  // namespace

int Menu::idAt(const MenuNode* node, int position) const {
  const auto* e = entryAt(node, position);
  if (!e) return 0;
  // A popup answers -1 even when it has an id of its own, so this test comes before the id is
  // read. 0 means a separator or a position that does not exist.
  if (e->sub) return -1;
  if (e->spec.kind == MenuItemSpec::Kind::Separator) return 0;
  return e->spec.id;
}

bool Menu::isSeparator(const MenuNode* node, int position) const {
  const auto* e = entryAt(node, position);
  return e && e->spec.kind == MenuItemSpec::Kind::Separator;
}

MenuNode* Menu::submenuAt(const MenuNode* node, int position) const {
  const auto* e = entryAt(node, position);
  return e ? e->sub.get() : nullptr;
}

std::string Menu::textAt(const MenuNode* node, int position) const {
  const auto* e = entryAt(node, position);
  if (!e) return {};
  if (e->spec.kind == MenuItemSpec::Kind::Separator) return {};
  std::string text = e->spec.caption;
  if (!e->spec.accelerator.empty()) text += "\t" + e->spec.accelerator;
  return text;
}

bool Menu::enabledAt(const MenuNode* node, int position) const {
  const auto* e = entryAt(node, position);
  return e && e->action && e->action->isEnabled();
}

void Menu::setEnabledAt(MenuNode* node, int position, bool on) {
  const auto* e = entryAt(node, position);
  if (!e || !e->action) return;
  e->action->setEnabled(on);
  // Toolbar buttons of the same id follow the entry.
  if (!e->sub && e->spec.id > 0) {
    auto range = d_->byId.equal_range(e->spec.id);
    for (auto it = range.first; it != range.second; ++it)
      if (!it->second->menu()) it->second->setEnabled(on);
  }
}

namespace {
// The root has no QMenu to update, so whatever shows the top level is emptied and filled again
// from entries. QMenu::clear deletes only actions that menu owns; these belong to the Menu or to a
// popup's own QMenu and survive.
void refreshRoot(const Menu* menu, MenuNode* root, std::vector<QPointer<QMenuBar>>& bars,
                 std::unique_ptr<QMenu>& rootPopup) {
  for (const auto& bar : bars) {
    if (!bar || bar->property(kShownMenu).value<quintptr>() != reinterpret_cast<quintptr>(menu)) continue;
    bar->clear();
    for (const auto& entry : root->entries) bar->addAction(entry.action);
  }
  if (rootPopup) {
    rootPopup->clear();
    for (const auto& entry : root->entries) rootPopup->addAction(entry.action);
  }
}
}  // namespace

bool Menu::deleteAt(MenuNode* node, int position) {
  if (!entryAt(node, position)) return false;
  auto it = node->entries.begin() + position;
  QAction* a = it->action;
  // Compares actions, not ids, because another entry may share the id and must stay registered.
  for (auto byId = d_->byId.begin(); byId != d_->byId.end();) {
    if (byId->second == a) byId = d_->byId.erase(byId);
    else ++byId;
  }
  if (node->qmenu) node->qmenu->removeAction(a);
  // Taken out first, because erase destroys the entry and would destroy the subtree with it, which
  // purge still has to walk.
  std::unique_ptr<MenuNode> sub = std::move(it->sub);
  node->entries.erase(it);
  // A popup takes every entry below it along.
  std::function<void(MenuNode*)> purge = [&](MenuNode* n) {
    for (auto& e : n->entries) {
      for (auto byId = d_->byId.begin(); byId != d_->byId.end();) {
        if (byId->second == e.action) byId = d_->byId.erase(byId);
        else ++byId;
      }
      // A nested popup's title action belongs to its QMenu, so only items and separators are
      // deleted here. Their byId records are already gone at this point, otherwise setEnabled
      // would reach a deleted action.
      if (e.sub) purge(e.sub.get());
      else delete e.action;
    }
  };
  if (sub) purge(sub.get());
  if (!node->qmenu) refreshRoot(this, root_.get(), d_->bars, d_->rootPopup);
  if (sub) {
    // The popup's QMenu owns its title action; its inner actions are children of this menu.
    for (auto m = d_->menus.begin(); m != d_->menus.end(); ++m) {
      if (m->get() == sub->qmenu) {
        d_->menus.erase(m);
        break;
      }
    }
  } else {
    delete a;
  }
  return true;
}

QAction* Menu::appendItem(MenuNode* node, int id, const std::string& caption, const std::string& event) {
  if (!node) return nullptr;
  MenuNode::Entry entry;
  entry.spec.kind = MenuItemSpec::Kind::Item;
  entry.spec.id = id;
  entry.spec.caption = caption;
  entry.spec.event = event;
  auto* a = new QAction(QString::fromStdString(caption), this);
  a->setData(id);
  const QString eventText = QString::fromStdString(event);
  // An entry without an event of its own asks eventOf at the time of the click, which answers from
  // the first spec of the id. The hover text below is also looked up late, so it finds the full
  // spec the constructor stores after this call.
  connect(a, &QAction::triggered, this, [this, id, eventText] {
    emit chosen(id, eventText.isEmpty() ? QString::fromStdString(eventOf(id)) : eventText);
  });
  connect(a, &QAction::hovered, this, [this, id] {
    const MenuItemSpec* spec = item(id);
    emit highlighted(id, spec ? QString::fromStdString(spec->description) : QString());
  });
  entry.action = a;
  d_->byId.emplace(id, a);
  if (!d_->specs.count(id)) d_->specs.emplace(id, entry.spec);
  node->entries.push_back(std::move(entry));
  // The entry must already be in the vector, since refreshRoot fills from it. While the
  // constructor runs there is no bar or root popup yet, so the refresh has nothing to do.
  if (node->qmenu) node->qmenu->addAction(a);
  else refreshRoot(this, root_.get(), d_->bars, d_->rootPopup);
  return a;
}

void Menu::appendSeparator(MenuNode* node) {
  if (!node) return;
  MenuNode::Entry entry;
  entry.spec.kind = MenuItemSpec::Kind::Separator;
  auto* a = new QAction(this);
  a->setSeparator(true);
  entry.action = a;
  node->entries.push_back(std::move(entry));
  if (node->qmenu) node->qmenu->addAction(a);
  else refreshRoot(this, root_.get(), d_->bars, d_->rootPopup);
}

bool Menu::locate(int id, MenuNode** node, int* position) const {
  std::function<bool(MenuNode*)> search = [&](MenuNode* n) {
    for (std::size_t i = 0; i < n->entries.size(); ++i) {
      const auto& e = n->entries[i];
      // A popup is tested before its children, and separators are skipped. node and position are
      // written only when the id is found.
      if (e.spec.kind != MenuItemSpec::Kind::Separator && e.spec.id == id) {
        *node = n;
        *position = static_cast<int>(i);
        return true;
      }
      if (e.sub && search(e.sub.get())) return true;
    }
    return false;
  };
  // 0 stands for no id, and without this test it would match the first popup that has none.
  if (id == 0) return false;
  return search(root_.get());
}

}  // namespace gui
