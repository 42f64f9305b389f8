#include "browse/keltreeview.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/app_services.h"
#include "data/tree_branch_copy.h"
#include "data/tree_print.h"
#include "output/paramsprint.h"
#include "platform/gui/message_box.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "platform/runtime/scratch_memory.h"

// Paints the state image left of the item's own image, the drop highlight as a frame apart
// from the selection, and limits a label edit to the owner's text limit.
class TreeItemDelegate : public QStyledItemDelegate {
 public:
  explicit TreeItemDelegate(KELTREEVIEW& tree) : QStyledItemDelegate(&tree), tree_(tree) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TreeItem* item = tree_.itemOf(tree_.itemFromIndex(index));
    QStyleOptionViewItem shown = option;
    if (item && item->node.state > 0) {
      const QIcon state = tree_.OWNER.STATEICON(item->node.state);
      const int edge = option.decorationSize.height() > 0 ? option.decorationSize.height() : 16;
      QRect mark(option.rect.left(), option.rect.top() + (option.rect.height() - edge) / 2, edge, edge);
      // The selection covers the whole row, the state image's place included.
      if (option.state & QStyle::State_Selected)
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), edge + 2, option.rect.height()),
                          option.palette.highlight());
      if (!state.isNull()) state.paint(painter, mark);
      shown.rect.setLeft(shown.rect.left() + edge + 2);
    }
    QStyledItemDelegate::paint(painter, shown, index);
    if (item && item == tree_.dropHighlight_) {
      painter->save();
      QPen pen(option.palette.color(QPalette::Highlight));
      pen.setStyle(Qt::DashLine);
      painter->setPen(pen);
      painter->drawRect(shown.rect.adjusted(0, 0, -1, -1));
      painter->restore();
    }
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    TreeItem* item = tree_.itemOf(tree_.itemFromIndex(index));
    if (item && item->node.state > 0) size.rwidth() += 18;
    return size;
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setMaxLength(tree_.OWNER.labelLimit());
      gui::guardCp1252(line);
    }
    return editor;
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    TreeItem* item = tree_.itemOf(tree_.itemFromIndex(index));
    if (line && item) tree_.labelEdited(item, line->text());
  }

 private:
  KELTREEVIEW& tree_;
};

namespace {

// The slots tree items live in: blocks of many, a slot given back kept for the next item. A
// larger object (a class derived from TreeItem) has an allocation of its own. A block is a
// piece of scratch memory on huge pages: on a virtual machine the first touch of every small
// page of fresh memory cost more than building the item in it. The blocks stay when the last
// item goes: a tree opened again or fully expanded builds its items in memory already touched,
// for the price of the largest tree's blocks held meanwhile.
class TreeItemSlots {
 public:
  void* take(std::size_t size) {
    if (size != sizeof(TreeItem)) return ::operator new(size);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (free_) {
      Slot* slot = free_;
      free_ = slot->next;
      --freeCount_;
      return slot;
    }
    if (fresh_ == end_) grow(kBlockBytes);
    return fresh_++;
  }
  void give(void* item, std::size_t size) noexcept {
    if (size != sizeof(TreeItem)) {
      ::operator delete(item);
      return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    auto* slot = static_cast<Slot*>(item);
    slot->next = free_;
    free_ = slot;
    ++freeCount_;
  }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
  union Slot {
    Slot* next;
    alignas(TreeItem) unsigned char bytes[sizeof(TreeItem)];
  };
  // A new block's slots are handed out in order, each touched first by the item made in it: a
  // list threaded through every slot beforehand touched the whole block twice.
  void grow(std::size_t bytes) {
    // What is left of the current block is kept with the slots given back.
    for (; fresh_ != end_; ++fresh_) {
      fresh_->next = free_;
      free_ = fresh_;
      ++freeCount_;
    }
    runtime::ScratchMemory block;
    fresh_ = reinterpret_cast<Slot*>(block.reserve(std::max(bytes, kBlockBytes)));
    end_ = fresh_ + block.capacity() / sizeof(Slot);
    blocks_.push_back(std::move(block));
  }
  std::mutex mutex_;
  std::vector<runtime::ScratchMemory> blocks_;
  Slot* free_ = nullptr;  // slots given back
  std::size_t freeCount_ = 0;
  Slot* fresh_ = nullptr;  // the current block's slots never used, up to end_
  Slot* end_ = nullptr;
};

// Never destroyed: an item may outlive the program's static objects.
TreeItemSlots& treeItemSlots() {
  static auto* itemSlots = new TreeItemSlots;
  return *itemSlots;
}

}  // namespace

void* TreeItem::operator new(std::size_t size) { return treeItemSlots().take(size); }

void TreeItem::operator delete(void* item, std::size_t size) noexcept { treeItemSlots().give(item, size); }

int TreeItem::childCount() const {
  if (unmade)
    if (auto* tree = qobject_cast<KELTREEVIEW*>(treeWidget())) tree->makeChildren(const_cast<TreeItem*>(this));
  return QTreeWidgetItem::childCount();
}

QTreeWidgetItem* TreeItem::child(int i) const {
  childCount();
  return QTreeWidgetItem::child(i);
}

std::unique_ptr<PARAMSPRINT> TreeViewHost::PRINTPARAMSGET() { return nullptr; }

QVariant TreeItem::data(int column, int role) const {
  QVariant own = QTreeWidgetItem::data(column, role);
  if (own.isValid() || column != 0) return own;
  auto* tree = qobject_cast<KELTREEVIEW*>(treeWidget());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return gui::toQt(node.title);
    case Qt::DecorationRole: return tree ? QVariant(tree->iconOf(node.image)) : own;
    case Qt::FontRole: return tree && node.bold() ? QVariant(tree->boldFont()) : own;
    case Qt::ForegroundRole: return node.disabled() ? QVariant(QBrush(Qt::gray)) : own;
    default: return own;
  }
}

TreeItem* TreeItem::NEXTGET() const {
  QTreeWidgetItem* up = parent();
  if (!up) return nullptr;
  const int at = up->indexOfChild(const_cast<TreeItem*>(this));
  if (at > 0) return static_cast<TreeItem*>(up->child(at - 1));
  if (at + 1 < up->childCount()) return static_cast<TreeItem*>(up->child(at + 1));
  return up->type() == Type ? static_cast<TreeItem*>(up) : nullptr;
}

KELTREEVIEW::KELTREEVIEW(TreeViewHost& host, QWidget* parent) : QTreeWidget(parent), OWNER(host) {
  setHeaderHidden(true);
  setColumnCount(1);
  setUniformRowHeights(true);
  setIconSize(QSize(16, 16));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setItemDelegate(new TreeItemDelegate(*this));
  // An item opened by the user, by the keyboard or by the code shows its children: they are
  // made now if they were not yet.
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (TreeItem* opened = itemOf(item)) makeChildren(opened);
  });
}

KELTREEVIEW::~KELTREEVIEW() = default;

void KELTREEVIEW::status(const std::string& text, const std::string& sound) const {
  if (app::AppServices* app = app::services()) app->ERR24(text, sound);
}

void KELTREEVIEW::statusEnded(const std::string& text) const {
  app::AppServices* app = app::services();
  gui::ShellWindow* shell = app ? app->SHELLWINGET() : nullptr;
  gui::StatusBar* bar = shell ? shell->statusBarPanes() : nullptr;
  if (bar) bar->clearMessageIf(text);
}

QWidget* KELTREEVIEW::dialogOwner() const { return window(); }

// ---- set-up, load --------------------------------------------------------------------------

void KELTREEVIEW::SETUPROOT(const std::string& code, const std::string& caption, const QIcon& icon) {
  clear();
  read_.reset();
  dropHighlight_ = nullptr;
  data::TreeNode root;
  root.child = code;
  root.title = caption;
  root.setStyle(data::tree::STYLE_BOLD, true);
  ROOTITEM = new TreeItem(root);
  ROOTITEM->setText(0, gui::toQt(caption));
  ROOTITEM->setIcon(0, icon);
  QFont font = ROOTITEM->font(0);
  font.setBold(true);
  ROOTITEM->setFont(0, font);
  ROOTITEM->setFlags(ROOTITEM->flags() | Qt::ItemIsEditable);
  addTopLevelItem(ROOTITEM);
}

uint16_t KELTREEVIEW::SETUP(std::unique_ptr<data::TREEVIEWSERVER> server,
                            const std::vector<data::TreeDefault>& defaults, char top, char exception,
                            const std::string& levels, const std::string& focus) {
  server_ = std::move(server);
  LEVELS.top = top;
  LEVELS.exception = exception;
  LEVELS.levels = levels;
  if (!server_ || !server_->USED()) return static_cast<uint16_t>(data::tree::TITLE_WIDTH);
  server_->SEEDDEFAULTS(defaults, top);
  TREECREATE(focus);
  return static_cast<uint16_t>(data::tree::TITLE_WIDTH);
}

void KELTREEVIEW::TREECREATE(const std::string& focus) {
  if (!ROOTITEM || !server_) return;
  dropHighlight_ = nullptr;
  qDeleteAll(ROOTITEM->takeChildren());
  server_->INITITEMFOCUS = focus;
  // The read is kept compact and only the items shown are made: a hundred thousand items made
  // at each opening cost most of it, in fresh memory the system had to clear.
  read_ = std::make_unique<data::TreeRead>(server_->READTREEKEPT(ROOTITEM->name()));
  batchLayout([&] {
    makeItems(ROOTITEM, 0, read_->size());
    ROOTITEM->setExpanded(true);
  });
  if (read_->focus >= 0) BRANCH_FOCUS(itemOfRead(static_cast<std::size_t>(read_->focus)));
  else SELECTITEMEX(ROOTITEM);
}

void KELTREEVIEW::makeChildren(TreeItem* item) {
  if (!item || !item->unmade) return;
  item->unmade = false;
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  if (!read_ || item->readAt < 0) return;
  const auto at = static_cast<std::size_t>(item->readAt);
  makeItems(item, at + 1, read_->end(at));
}

void KELTREEVIEW::makeItems(TreeItem* parent, std::size_t begin, std::size_t end) {
  struct Run {
    TreeItem* parent;
    std::size_t begin, end;
  };
  // A node stored open shows its children, made with it; a stack, not recursion, so that a long
  // chain of open nodes cannot exhaust the stack.
  std::vector<Run> runs{{parent, begin, end}};
  std::vector<TreeItem*> open;
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    QList<QTreeWidgetItem*> made;
    for (std::size_t i = run.begin; i < run.end; i = read_->end(i)) {
      TreeItem* item = makeItem(read_->node(i));
      item->readAt = static_cast<int32_t>(i);
      if (read_->hasChildren(i)) {
        if (item->node.expanded() && !item->node.disabled()) {
          runs.push_back({item, i + 1, read_->end(i)});
          open.push_back(item);
        } else {
          item->unmade = true;
          item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
      }
      made.append(item);
    }
    run.parent->addChildren(made);
  }
  for (TreeItem* item : open) item->setExpanded(true);
}

TreeItem* KELTREEVIEW::itemOfRead(std::size_t i, ReadWay* way) {
  if (!read_ || i >= read_->size() || !ROOTITEM) return nullptr;
  std::vector<int32_t> path;
  for (auto at = static_cast<int32_t>(i); at >= 0; at = read_->parent(static_cast<std::size_t>(at))) path.push_back(at);
  std::reverse(path.begin(), path.end());
  ReadWay none;
  ReadWay& last = way ? *way : none;
  TreeItem* item = ROOTITEM;
  for (std::size_t level = 0; level < path.size(); ++level) {
    if (level < last.at.size() && last.at[level] == path[level]) {
      item = last.item[level];
      continue;
    }
    // Nodes asked for in the read's order lie in their siblings' order: the look for this one
    // starts where the last one under the same parent was found, so a hundred thousand found
    // nodes cost no look through every sibling each.
    const int from = level < last.at.size() ? last.place[level] : 0;
    last.at.resize(level);
    last.item.resize(level);
    last.place.resize(level);
    const int count = item->childCount();
    TreeItem* below = nullptr;
    for (int n = 0; n < count && !below; ++n) {
      const int c = (from + n) % count;
      auto* child = static_cast<TreeItem*>(item->QTreeWidgetItem::child(c));
      if (child->readAt != path[level]) continue;
      below = child;
      last.at.push_back(path[level]);
      last.item.push_back(below);
      last.place.push_back(c);
    }
    if (!below) return nullptr;
    item = below;
  }
  return item;
}

template <typename Match>
std::vector<TreeItem*> KELTREEVIEW::itemsWhere(TreeItem* item, Match match) {
  std::vector<TreeItem*> found;
  std::vector<TreeItem*> stack;
  ReadWay way;
  if (item) stack.push_back(item);
  while (!stack.empty()) {
    TreeItem* at = stack.back();
    stack.pop_back();
    if (match(std::string_view(at->node.title), at->node.state)) found.push_back(at);
    if (at->unmade && read_ && at->readAt >= 0) {
      // Nothing below an unmade item changed since the read: the read is looked at instead.
      const auto r = static_cast<std::size_t>(at->readAt);
      for (std::size_t i = r + 1; i < read_->end(r); ++i)
        if (match(read_->title(i), read_->state(i)))
          if (TreeItem* made = itemOfRead(i, &way)) found.push_back(made);
      continue;
    }
    for (int i = at->QTreeWidgetItem::childCount() - 1; i >= 0; --i)
      stack.push_back(static_cast<TreeItem*>(at->QTreeWidgetItem::child(i)));
  }
  return found;
}

void KELTREEVIEW::TREECLEANUP() {
  TreeItem* item = selectedItem();
  if (item && !ISROOT(item)) OWNER.INITITEMFOCUSSET(data::TREEVIEWSERVER::key(item->DBFPARENT(), item->node.child));
  if (server_) server_->CLOSE();
  server_.reset();
}

std::vector<TreeItem*> KELTREEVIEW::addBranch(TreeItem* parent, data::TreeBranch branch) {
  makeChildren(parent);  // the new items go after the ones it has
  ItemBatch batch(*this);
  batch.reserve(branch.size());
  for (std::size_t i = 0; i < branch.size(); ++i) batch.add(std::move(branch.nodes[i]), branch.parent[i]);
  batch.place(parent);
  return batch.made();
}

void KELTREEVIEW::ItemBatch::add(data::TreeNode node, int32_t up) {
  TreeItem* item = tree_.makeItem(std::move(node));
  if (up >= 0 && static_cast<std::size_t>(up) < made_.size()) made_[static_cast<std::size_t>(up)]->addChild(item);
  else tops_.append(item);
  if (item->node.expanded() && !item->node.disabled()) expand_.push_back(item);
  made_.push_back(item);
}

void KELTREEVIEW::ItemBatch::place(TreeItem* parent) {
  parent->addChildren(tops_);
  for (TreeItem* item : expand_) item->setExpanded(true);
}

// ---- items ---------------------------------------------------------------------------------

void KELTREEVIEW::setDropHighlight(TreeItem* item) {
  if (item == dropHighlight_) return;
  TreeItem* old = dropHighlight_;
  dropHighlight_ = item;
  if (old) viewport()->update(visualItemRect(old));
  if (item) viewport()->update(visualItemRect(item));
}

void KELTREEVIEW::SELECTITEMEX(TreeItem* item) {
  setDropHighlight(nullptr);
  if (!item) return;
  setCurrentItem(item);
}

void KELTREEVIEW::BRANCH_FOCUS(TreeItem* item) {
  if (!item) return;
  batchLayout([&] { openAncestors(item); });
  SELECTITEMEX(item);
  scrollToItem(item);
}

TreeItem* KELTREEVIEW::makeItem(data::TreeNode shown) {
  auto* item = new TreeItem(std::move(shown));
  item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  return item;
}

const QIcon& KELTREEVIEW::iconOf(uint16_t stored) {
  auto found = icons_.find(stored);
  if (found != icons_.end()) return found->second;
  const auto [image, selected] = OWNER.IMAGEDBF2ICONS(stored);
  QIcon icon = image;
  if (!selected.isNull())
    for (const QSize& size : selected.availableSizes()) icon.addPixmap(selected.pixmap(size), QIcon::Selected);
  return icons_.emplace(stored, icon).first->second;
}

const QFont& KELTREEVIEW::boldFont() {
  if (!boldFont_) {
    boldFont_ = std::make_unique<QFont>(font());
    boldFont_->setBold(true);
  }
  return *boldFont_;
}

void KELTREEVIEW::SETITEMATTRIBUTES(TreeItem* item) {
  if (!item || ISROOT(item)) return;
  item->nodeChanged();
}

TreeItem* KELTREEVIEW::childNamed(const TreeItem* parent, const std::string& name) {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->childItem(i)->name() == name) return parent->childItem(i);
  return nullptr;
}

data::TreeBranch KELTREEVIEW::branchOf(const TreeItem* item) {
  data::TreeBranch branch;
  if (!item) return branch;
  std::vector<std::pair<const TreeItem*, int32_t>> stack{{item, -1}};
  while (!stack.empty()) {
    auto [at, up] = stack.back();
    stack.pop_back();
    const auto index = static_cast<int32_t>(branch.size());
    branch.add(at->node, up);
    for (int i = at->childCount() - 1; i >= 0; --i) stack.emplace_back(at->childItem(i), index);
  }
  return branch;
}

std::vector<TreeItem*> KELTREEVIEW::allItems() const { return branchItems(ROOTITEM); }

std::vector<TreeItem*> KELTREEVIEW::branchItems(TreeItem* item) {
  std::vector<TreeItem*> items;
  std::vector<TreeItem*> stack;
  if (item) stack.push_back(item);
  while (!stack.empty()) {
    TreeItem* at = stack.back();
    stack.pop_back();
    items.push_back(at);
    for (int i = at->childCount() - 1; i >= 0; --i) stack.push_back(at->childItem(i));
  }
  return items;
}

void KELTREEVIEW::openAncestors(TreeItem* item) {
  for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
}

TreeItem* KELTREEVIEW::BRANCH_ADDNEW(const std::string& text, char level, uint16_t image, TreeItem* parent) {
  TreeItem* item = addNode(parent, level, "", text::trim(text), OWNER.IMAGEINDEX2DBF(image));
  if (!item) return nullptr;
  BRANCH_FOCUS(item);
  if (EDITNEWLABEL) editItem(item, 0);
  return item;
}

TreeItem* KELTREEVIEW::NOTEADD(TreeItem* parent, const std::string& cargo, const std::string& text, uint16_t image) {
  return addNode(parent, LEVELS.exception, cargo, text, image);
}

TreeItem* KELTREEVIEW::addNode(TreeItem* parent, char level, const std::string& cargo, const std::string& text,
                               uint16_t image) {
  if (!parent || !server_) return nullptr;
  const std::string child = data::tree::newChild(level, server_.get());
  if (child.empty()) {
    status(data::tree::NO_CODE_MESSAGE);
    return nullptr;
  }
  data::TreeNode node;
  node.parent = parent->name();
  node.child = child;
  node.cargo = cargo;
  node.title = text.substr(0, data::tree::TITLE_WIDTH);
  node.image = image;
  if (!server_->ITEMWRITETEXT(node.parent, child + cargo, node.title, image, false)) {
    status(WRITEERRORTEXT, "ERROR");
    return nullptr;
  }
  TreeItem* item = makeItem(node);
  makeChildren(parent);  // the new item goes after the ones it has
  parent->addChild(item);
  return item;
}

bool KELTREEVIEW::RETITLE(TreeItem* item, const std::string& text) {
  const std::string was = item->node.title;
  item->node.title = text;
  if (EDITUPDATE(item)) return true;
  item->node.title = was;
  SETITEMATTRIBUTES(item);
  return false;
}

bool KELTREEVIEW::EDITUPDATE(TreeItem* item) {
  if (!item || ISROOT(item) || !server_) return false;
  item->node.image = OWNER.IMAGEINDEX2DBF(item->node.image);
  SETITEMATTRIBUTES(item);
  if (server_->ITEMWRITETVI(item->DBFPARENT(), item->name(), item->node)) return true;
  status(WRITEERRORTEXT, "ERROR");
  return false;
}

// ---- toggles -------------------------------------------------------------------------------

TreeItem* KELTREEVIEW::toggleTarget() const {
  TreeItem* item = selectedItem();
  if (!item || ISROOT(item) || !server_) return nullptr;
  if (ISTOPLEVEL(item) && !TOPLEVELCHANGES) return nullptr;
  return item;
}

void KELTREEVIEW::SETITEM_STATE(uint16_t state) {
  TreeItem* item = toggleTarget();
  if (!item) return;
  const uint16_t was = item->node.state;
  item->node.state = was == state ? 0 : state;
  if (!server_->UPDATESTATE(item->node)) {
    item->node.state = was;
    status(WRITEERRORTEXT, "ERROR");
  }
  viewport()->update();
}

void KELTREEVIEW::SETITEM_BOLD() {
  if (TreeItem* item = toggleTarget()) toggleStyle(item, data::tree::STYLE_BOLD);
}

void KELTREEVIEW::SETITEM_DISABLED() {
  TreeItem* item = toggleTarget();
  if (!item) return;
  if (!item->node.disabled()) batchLayout([&] { BRANCH_VIEWRECURSIVE(false, item); });
  toggleStyle(item, data::tree::STYLE_DISABLED);
}

void KELTREEVIEW::toggleStyle(TreeItem* item, int bit) {
  const bool set = (item->node.style & bit) == 0;
  item->node.setStyle(bit, set);
  const bool written =
      bit == data::tree::STYLE_BOLD ? server_->UPDATEBOLD(item->node) : server_->UPDATEDISABLED(item->node);
  if (!written) {
    item->node.setStyle(bit, !set);
    status(WRITEERRORTEXT, "ERROR");
  }
  SETITEMATTRIBUTES(item);
}

// ---- levels --------------------------------------------------------------------------------

std::pair<TreeItem*, TreeItem*> KELTREEVIEW::TOPLEVELOBJECTSGET(TreeItem* item) const {
  if (!item || ISROOT(item)) return {nullptr, nullptr};
  TreeItem* below = nullptr;
  for (TreeItem* at = item; at && !ISROOT(at); at = at->parentItem()) {
    if (ISTOPLEVEL(at)) return {at, below};
    below = at;
  }
  return {nullptr, nullptr};
}

std::vector<std::string> KELTREEVIEW::TOPLEVELNAMESGET(TreeItem* item) const {
  if (!item || ISROOT(item) || !ROOTITEM) {
    const std::string rootText = ROOTITEM ? ROOTITEM->node.title : std::string();
    const std::string rootName = ROOTITEM ? ROOTITEM->name() : std::string();
    return {rootText, rootName, "<None>", rootName};
  }
  const auto [top, below] = TOPLEVELOBJECTSGET(item);
  return {top ? top->node.title : std::string(), top ? top->name() : std::string(),
          below ? below->node.title : std::string(), below ? below->name() : std::string()};
}

std::vector<data::TreeNode> KELTREEVIEW::pathNodes(const TreeItem* item) const {
  std::vector<data::TreeNode> path;
  for (const TreeItem* at = item; at && !ISROOT(at); at = at->parentItem()) path.push_back(at->node);
  std::reverse(path.begin(), path.end());
  return path;
}

// ---- moves, drops, copies ------------------------------------------------------------------

void KELTREEVIEW::MOVER(bool up) {
  TreeItem* item = selectedItem();
  if (!item || ISROOT(item) || ISTOPLEVEL(item) || !server_) {
    if (app::AppServices* app = app::services()) app->PLAYSOUND("CLICK");
    return;
  }
  TreeItem* parent = item->parentItem();
  const int at = parent->indexOfChild(item);
  TreeItem* sibling = nullptr;
  for (int i = at + (up ? -1 : 1); i >= 0 && i < parent->childCount(); i += up ? -1 : 1) {
    if (parent->childItem(i)->LEVELGET() == item->LEVELGET()) {
      sibling = parent->childItem(i);
      break;
    }
  }
  if (!sibling || !data::TREEVIEWSERVER::SWITCHABLE(item->node, sibling->node) ||
      !server_->SWITCH(item->node, sibling->node)) {
    if (app::AppServices* app = app::services()) app->PLAYSOUND("CLICK");
    return;
  }
  // The codes changed hands: each item takes the other's CHILD, its children follow it by
  // PARENT. The items change places among their siblings.
  std::swap(item->node.child, sibling->node.child);
  std::swap(item->node.recno, sibling->node.recno);
  const int from = parent->indexOfChild(item);
  const int to = parent->indexOfChild(sibling);
  const bool open = item->isExpanded();
  parent->takeChild(std::max(from, to));
  parent->takeChild(std::min(from, to));
  TreeItem* first = from < to ? sibling : item;
  TreeItem* second = from < to ? item : sibling;
  parent->insertChild(std::min(from, to), first);
  parent->insertChild(std::max(from, to), second);
  for (TreeItem* moved : {item, sibling})
    for (int i = 0; i < moved->childCount(); ++i) moved->childItem(i)->node.parent = moved->name();
  item->setExpanded(open);
  SELECTITEMEX(item);
}

bool KELTREEVIEW::DRAGITEMVALID(const TreeItem* dragged, const TreeItem* target) {
  for (const TreeItem* at = target; at; at = at->parentItem()) {
    if (at == dragged) {
      status(NESTEDTEXT);
      return false;
    }
  }
  return true;
}

int KELTREEVIEW::DRAGITEMOPTIONS() {
  core::OptionsRequest request;
  request.caption = "OUTLINER Drag and Drop";
  request.groupCaption = "Options";
  request.firstChoice = "&Move Branch";
  request.secondChoice = "&Copy Branch";
  request.icon = "Icon_Paper";
  app::AppServices* app = app::services();
  return app ? app->askOptions(request) : 0;
}

TreeItem* KELTREEVIEW::BRANCH_MOVE(TreeItem* dragged, TreeItem* target) {
  if (!dragged || !target || !server_ || !DRAGITEMVALID(dragged, target)) return nullptr;
  if (!server_->ITEMADOPT(dragged->DBFPARENT(), dragged->node.child, target->name())) {
    ASK4MSG(COPYFAILEDTEXT);
    return nullptr;
  }
  const std::string name = dragged->name();
  delete dragged;
  refreshChildren(target);
  TreeItem* moved = childNamed(target, name);
  if (moved) BRANCH_FOCUS(moved);
  return moved;
}

TreeItem* KELTREEVIEW::BRANCH_COPY(TreeItem* source, TreeItem* parent, char level) {
  if (!source || !parent || !server_ || !DRAGITEMVALID(source, parent)) return nullptr;
  OWNER.POINTERACTIONON();
  const data::TreeCopy copy = data::copyBranch(*server_, branchOf(source), parent->name(), level, LEVELS);
  OWNER.POINTERACTIONOFF();
  if (copy.noCodes) {
    ASK4MSG(data::tree::NO_CODE_MESSAGE);
    return nullptr;
  }
  // The nodes written before a failure stay, in the table and in the tree.
  if (!copy.ok) ASK4MSG(COPYFAILEDTEXT);
  if (copy.nodes.empty()) return nullptr;
  std::vector<TreeItem*> made;
  batchLayout([&] { made = addBranch(parent, copy.nodes); });
  BRANCH_FOCUS(made.front());
  return made.front();
}

void KELTREEVIEW::refreshChildren(TreeItem* parent) {
  if (!parent || !server_) return;
  if (dropHighlight_) dropHighlight_ = nullptr;
  // The children read now replace the ones the item had, made or not.
  parent->unmade = false;
  parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  qDeleteAll(parent->takeChildren());
  server_->INITITEMFOCUS.clear();
  data::TreeBranch below = server_->READTREE(parent->name());
  batchLayout([&] {
    addBranch(parent, std::move(below));
    parent->setExpanded(true);
  });
}

// ---- branch operations ---------------------------------------------------------------------

void KELTREEVIEW::BRANCH_ACTION(uint16_t) {}

void KELTREEVIEW::BRANCH_VIEW(bool expand) {
  TreeItem* item = selectedItem() ? selectedItem() : ROOTITEM;
  OWNER.POINTERACTIONON();
  batchLayout([&] { BRANCH_VIEWRECURSIVE(expand, item); });
  OWNER.POINTERACTIONOFF();
  if (item) scrollToItem(item);
}

void KELTREEVIEW::BRANCH_VIEWRECURSIVE(bool expand, TreeItem* item) {
  std::vector<TreeItem*> stack;
  if (item) stack.push_back(item);
  while (!stack.empty()) {
    TreeItem* at = stack.back();
    stack.pop_back();
    if (at->node.disabled()) continue;
    // An unmade item is closed and so is all below it: closing it makes nothing.
    if (!expand && at->unmade) continue;
    if (at->childCount() == 0) continue;
    at->setExpanded(expand);
    for (int i = 0; i < at->childCount(); ++i) stack.push_back(at->childItem(i));
  }
}

void KELTREEVIEW::BRANCH_VIEWIMAGE(uint16_t state) {
  TreeItem* item = selectedItem() ? selectedItem() : ROOTITEM;
  std::vector<TreeItem*> found = itemsWhere(item, [&](std::string_view, uint16_t has) { return has == state; });
  found.erase(std::remove(found.begin(), found.end(), ROOTITEM), found.end());
  batchLayout([&] {
    for (TreeItem* at : found) openAncestors(at);
  });
  if (!found.empty()) scrollToItem(found.back());
}

std::vector<TreeItem*> KELTREEVIEW::BRANCH_SEARCH(TreeItem* item) {
  if (!item) return {};
  // ASCII case-blind containment over the stored titles: no text is made per item.
  const std::string& wanted = SEARCHTEXT;
  const auto sameLetter = [](char a, char b) { return text::upper(a) == text::upper(b); };
  std::vector<TreeItem*> found = itemsWhere(item, [&](std::string_view title, uint16_t) {
    return !wanted.empty() &&
           std::search(title.begin(), title.end(), wanted.begin(), wanted.end(), sameLetter) != title.end();
  });
  if (found.empty()) {
    status(NOMATCHTEXT);
    return found;
  }
  // A search that found its text leaves no word of an earlier one that did not.
  statusEnded(NOMATCHTEXT);
  batchLayout([&] {
    BRANCH_VIEWRECURSIVE(false, item);
    for (TreeItem* at : found) openAncestors(at);
  });
  scrollToItem(found.front());
  return found;
}

void KELTREEVIEW::BRANCH_PRINT(TreeItem* item) {
  if (!item) return;
  std::unique_ptr<PARAMSPRINT> writer = OWNER.PRINTPARAMSGET();
  if (!writer) return;
  OWNER.POINTERACTIONON();
  data::printTreeBranch(std::move(writer), branchOf(item), ROOTITEM ? ROOTITEM->node.title : std::string());
  OWNER.POINTERACTIONOFF();
}

void KELTREEVIEW::BRANCH_DELETE(TreeItem* item) {
  if (!item || ISROOT(item) || !server_) return;
  TreeItem* next = item->NEXTGET();
  OWNER.POINTERACTIONON();
  data::TreeBranch branch = branchOf(item);
  // The server answers the indices into branch.nodes of the nodes it deleted; index 0 is item.
  const std::vector<std::size_t> deleted = server_->BRANCHDELETE(branch);
  for (std::size_t index : deleted) DELETEEXCEPTION(branch.nodes[index]);
  OWNER.POINTERACTIONOFF();
  if (std::find(deleted.begin(), deleted.end(), std::size_t{0}) != deleted.end()) {
    if (dropHighlight_) dropHighlight_ = nullptr;
    delete item;
    SELECTITEMEX(next);
  } else {
    status(WRITEERRORTEXT, "ERROR");
  }
}

void KELTREEVIEW::DELETEEXCEPTION(const data::TreeNode&) {}

// ---- label edits ---------------------------------------------------------------------------

bool KELTREEVIEW::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Qt offers every change of the current item as a trigger; only a trigger that starts an edit
  // is asked about, and a running edit's own calls pass.
  const bool starts = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
  if (starts && index.isValid() && state() != QAbstractItemView::EditingState) {
    TreeItem* item = itemOf(itemFromIndex(index));
    // A click on the selected item opens its label as Qt does, but asks for nothing: the host
    // says why an item may not be edited only when the user asked for the edit.
    if (!item || !OWNER.labelEditBegins(*item, trigger != QAbstractItemView::SelectedClicked)) return false;
  }
  return QTreeWidget::edit(index, trigger, event);
}

void KELTREEVIEW::labelEdited(TreeItem* item, const QString& text) {
  if (!item) return;
  const std::optional<std::string> bytes = gui::fromQt(text);
  if (!bytes) return;
  OWNER.labelEditEnds(*item, text::trim(*bytes).substr(0, OWNER.labelLimit()));
}
