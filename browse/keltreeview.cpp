// The tree view: its delegate, the load of the whole table with the items made as they are
// needed, the items written, the toggles, the levels, label edits and the menu of the items.
// Its items: keltreeview_items.cpp; moves, copies and branch operations:
// keltreeview_branches.cpp; the ask-for dialogs: keltreeview_ask4.cpp.
#include "browse/keltreeview.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/app_services.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

// Paints the state image left of the item's own image, the drop highlight as a frame apart
// from the selection, and limits a label edit to the owner's text limit.
class TreeItemDelegate : public QStyledItemDelegate {
 public:
  // The tree becomes the delegate's QObject parent and so deletes it; the reference cannot outlive
  // the tree.
  explicit TreeItemDelegate(KELTREEVIEW& tree) : QStyledItemDelegate(&tree), tree_(tree) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TreeItem* item = tree_.itemOf(tree_.itemFromIndex(index));
    QStyleOptionViewItem shown = option;
    if (item && item->node.state > 0) {
      const QIcon state = tree_.OWNER.STATEICON(item->node.state);
      // The mark is a square as high as the item's image, or 16 pixels when no size is given,
      // centred in the row: 16 in a row of 20 starts 2 pixels down.
      const int edge = option.decorationSize.height() > 0 ? option.decorationSize.height() : 16;
      QRect mark(option.rect.left(), option.rect.top() + (option.rect.height() - edge) / 2, edge, edge);
      // The selection covers the whole row, the state image's place included.
      if (option.state & QStyle::State_Selected)
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), edge + 2, option.rect.height()),
                          option.palette.highlight());
      // A state without an icon paints nothing but still takes up its place, since the shift below
      // is made either way.
      if (!state.isNull()) state.paint(painter, mark);
      // The item's own image and text move right by the mark and a gap of 2. For the 16-pixel
      // icons that is 18, the amount sizeHint adds to the width.
      shown.rect.setLeft(shown.rect.left() + edge + 2);
    }
    QStyledItemDelegate::paint(painter, shown, index);
    // Painted after the item, so that the item's background cannot cover the frame.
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
      // This limits the characters typed; labelEdited cuts the converted bytes to the same limit
      // once more.
      line->setMaxLength(tree_.OWNER.labelLimit());
      gui::guardCp1252(line);
    }
    return editor;
  }

  // The typed text is not put into the model. It goes through labelEdited to the host, and the
  // label shown changes only when the item's node does.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    TreeItem* item = tree_.itemOf(tree_.itemFromIndex(index));
    if (line && item) tree_.labelEdited(item, line->text());
  }

 private:
  KELTREEVIEW& tree_;
};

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
  // This deletes the old root and its items, so the kept read and the highlight, which belong to
  // them, are dropped as well.
  clear();
  read_.reset();
  dropHighlight_ = nullptr;
  data::TreeNode root;
  root.child = code;
  root.title = caption;
  root.setStyle(data::tree::STYLE_BOLD, true);
  ROOTITEM = new TreeItem(root);
  // The root's text, icon and font are set on the item itself, where other items take theirs from
  // the node; this is why SETITEMATTRIBUTES passes over the root.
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
  // Without a server in use nothing is read and the root stays alone, but the caller still gets
  // its label limit.
  if (!server_ || !server_->USED()) return static_cast<uint16_t>(data::tree::TITLE_WIDTH);
  // The defaults go in before TREECREATE, so that its one read of the table already finds them.
  server_->SEEDDEFAULTS(defaults, top);
  TREECREATE(focus);
  return static_cast<uint16_t>(data::tree::TITLE_WIDTH);
}

void KELTREEVIEW::TREECREATE(const std::string& focus) {
  if (!ROOTITEM || !server_) return;
  // The highlighted item may be among those deleted next, and setDropHighlight would later ask for
  // its rectangle.
  dropHighlight_ = nullptr;
  // The items go before the read is replaced, because their readAt indexes count in the old one.
  qDeleteAll(ROOTITEM->takeChildren());
  server_->INITITEMFOCUS = focus;
  // The read is kept compact and only the items shown are made: a hundred thousand items made
  // at each opening cost most of it, in fresh memory the system had to clear.
  read_ = std::make_unique<data::TreeRead>(server_->READTREEKEPT(ROOTITEM->name()));
  batchLayout([&] {
    makeItems(ROOTITEM, 0, read_->size());
    ROOTITEM->setExpanded(true);
  });
  // The focus may lie in a branch that is still closed: itemOfRead makes the items on the way down
  // to it, and BRANCH_FOCUS then opens them.
  if (read_->focus >= 0) BRANCH_FOCUS(itemOfRead(static_cast<std::size_t>(read_->focus)));
  else SELECTITEMEX(ROOTITEM);
}

void KELTREEVIEW::makeChildren(TreeItem* item) {
  // The flag is cleared at the first call, so the expand signal, addBranch and addNode can all
  // come here without making the children twice.
  if (!item || !item->unmade) return;
  item->unmade = false;
  // makeItems forced the branch sign on while there were no child items to show for it; from here
  // on the real children decide.
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  if (!read_ || item->readAt < 0) return;
  const auto at = static_cast<std::size_t>(item->readAt);
  // A node's descendants follow it directly in the read: if node 4 ends at 9, its branch is 5 to
  // 8.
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
    // end(i) is the index just past the whole branch of i, so the step goes from sibling to
    // sibling. For 0 to 10 with end(0) = 4, end(4) = 5 and end(5) = 10, it visits 0, 4 and 5.
    for (std::size_t i = run.begin; i < run.end; i = read_->end(i)) {
      TreeItem* item = makeItem(read_->node(i));
      item->readAt = static_cast<int32_t>(i);
      if (read_->hasChildren(i)) {
        // A disabled node stays closed even when it is stored open, so its children are left
        // unmade like those of a closed one.
        if (item->node.expanded() && !item->node.disabled()) {
          runs.push_back({item, i + 1, read_->end(i)});
          open.push_back(item);
        } else {
          // The item has no child items yet, and without the forced indicator Qt would draw it as
          // a leaf that cannot be opened.
          item->unmade = true;
          item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
      }
      made.append(item);
    }
    // All siblings go in with one insertion. The runs pushed above are taken up only afterwards,
    // so each parent is already in place when its children are added.
    run.parent->addChildren(made);
  }
  // Opened last, because an item outside a tree cannot be expanded. These items are not unmade, so
  // the expand signal adds nothing to them.
  for (TreeItem* item : open) item->setExpanded(true);
}

TreeItem* KELTREEVIEW::itemOfRead(std::size_t i, ReadWay* way) {
  if (!read_ || i >= read_->size() || !ROOTITEM) return nullptr;
  std::vector<int32_t> path;
  // The parents are followed up to the top, where parent is negative, and the list is then
  // reversed: node 7 under 5 under 2 gives the path 2, 5, 7.
  for (auto at = static_cast<int32_t>(i); at >= 0; at = read_->parent(static_cast<std::size_t>(at))) path.push_back(at);
  std::reverse(path.begin(), path.end());
  ReadWay none;
  ReadWay& last = way ? *way : none;
  TreeItem* item = ROOTITEM;
  for (std::size_t level = 0; level < path.size(); ++level) {
    // The part of the path shared with the last search is taken over. After 2, 5, 7 a search for
    // 2, 5, 8 reuses two levels and looks only for 8, starting at the place of 7.
    if (level < last.at.size() && last.at[level] == path[level]) {
      item = last.item[level];
      continue;
    }
    // Nodes asked for in the read's order lie in their siblings' order: the look for this one
    // starts where the last one under the same parent was found, so a hundred thousand found
    // nodes cost no look through every sibling each.
    const int from = level < last.at.size() ? last.place[level] : 0;
    // From this level down the remembered way leads into another branch. It is cut here, after
    // from was taken out of it, and filled again as items are found.
    last.at.resize(level);
    last.item.resize(level);
    last.place.resize(level);
    // Asking for the count makes the children if they are still unmade, which is how the ancestors
    // come into being. The direct Qt call below can then rely on them.
    const int count = item->childItemCount();
    TreeItem* below = nullptr;
    for (int n = 0; n < count && !below; ++n) {
      // The look wraps round, so items before the starting place are found too: from 3 among 5,
      // the order is 3, 4, 0, 1, 2.
      const int c = (from + n) % count;
      auto* child = static_cast<TreeItem*>(item->QTreeWidgetItem::child(c));
      // Items added after the read carry -1 and never match here, since the path holds no negative
      // index.
      if (child->readAt != path[level]) continue;
      below = child;
      last.at.push_back(path[level]);
      last.item.push_back(below);
      last.place.push_back(c);
    }
    // The node's item no longer hangs where the read had it, for instance after a move; itemsWhere
    // leaves such a node out.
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
    // The match sees only title and state, the two values that can be had from an item and from
    // the read alike.
    if (match(std::string_view(at->node.title), at->node.state)) found.push_back(at);
    if (at->unmade && read_ && at->readAt >= 0) {
      // Nothing below an unmade item changed since the read: the read is looked at instead.
      const auto r = static_cast<std::size_t>(at->readAt);
      for (std::size_t i = r + 1; i < read_->end(r); ++i)
        if (match(read_->title(i), read_->state(i)))
          if (TreeItem* made = itemOfRead(i, &way)) found.push_back(made);
      // The first match makes the children of this item, yet the loop has already covered the
      // whole branch from the read. Walking on into the new items would find the same nodes twice.
      continue;
    }
    // Pushed last to first, so that the first child is popped first and the result keeps the
    // tree's order. Qt's own count is used on purpose, as it makes no items.
    for (int i = at->QTreeWidgetItem::childCount() - 1; i >= 0; --i)
      stack.push_back(static_cast<TreeItem*>(at->QTreeWidgetItem::child(i)));
  }
  return found;
}

void KELTREEVIEW::TREECLEANUP() {
  TreeItem* item = selectedItem();
  // The root is not remembered; the focus kept from before then stands.
  if (item && !ISROOT(item)) OWNER.INITITEMFOCUSSET(data::TREEVIEWSERVER::key(item->DBFPARENT(), item->node.child));
  if (server_) server_->CLOSE();
  // The items stay, but without a server the toggles, EDITUPDATE and addNode refuse to act.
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
  // The parent is looked up among the items already made, so the order of the calls matters:
  // parents -1, 0, 0, 1 give one top item with two children, the first of which has a child.
  if (up >= 0 && static_cast<std::size_t>(up) < made_.size()) made_[static_cast<std::size_t>(up)]->addChild(item);
  else tops_.append(item);
  // Only noted here: the item is not in the tree yet, and expanding it now would have no effect.
  if (item->node.expanded() && !item->node.disabled()) expand_.push_back(item);
  made_.push_back(item);
}

void KELTREEVIEW::ItemBatch::place(TreeItem* parent) {
  parent->addChildren(tops_);
  for (TreeItem* item : expand_) item->setExpanded(true);
}

// ---- items ---------------------------------------------------------------------------------

void KELTREEVIEW::setDropHighlight(TreeItem* item) {
  // A drag reports the same item again and again; nothing is repainted until it changes.
  if (item == dropHighlight_) return;
  TreeItem* old = dropHighlight_;
  dropHighlight_ = item;
  // The old item must still exist here, so code that deletes items has to clear the highlight
  // first, as TREECREATE does.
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
  // Opened in one layout and before the scroll, since an item under a closed ancestor has no place
  // to scroll to.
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
  // The selected image is added to the same icon in Selected mode, so Qt swaps the two by itself
  // when the row is selected.
  if (!selected.isNull())
    for (const QSize& size : selected.availableSizes()) icon.addPixmap(selected.pixmap(size), QIcon::Selected);
  // The reference handed out stays valid as more icons come in, because a std::map does not move
  // its entries.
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
  for (int i = 0; i < parent->childItemCount(); ++i)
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
    // The node is added before its children are pushed with its index. A with children B and D,
    // and C under B, gives A, B, C, D with the parents -1, 0, 1, 0.
    branch.add(at->node, up);
    for (int i = at->childItemCount() - 1; i >= 0; --i) stack.emplace_back(at->childItem(i), index);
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
    for (int i = at->childItemCount() - 1; i >= 0; --i) stack.push_back(at->childItem(i));
  }
  return items;
}

void KELTREEVIEW::openAncestors(TreeItem* item) {
  for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
}

TreeItem* KELTREEVIEW::BRANCH_ADDNEW(const std::string& text, char level, uint16_t image, TreeItem* parent) {
  TreeItem* item = addNode(parent, level, "", text::trim(text), OWNER.IMAGEINDEX2DBF(image));
  if (!item) return nullptr;
  // The item is made current and visible first, so that the label editor opens on a row in view.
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
  // The table is written before any item is made, so a failed write leaves nothing in the tree to
  // take back.
  if (!server_->ITEMWRITETEXT(node.parent, child + cargo, node.title, image, false)) {
    status(WRITEERRORTEXT, "ERROR");
    return nullptr;
  }
  TreeItem* item = makeItem(node);
  makeChildren(parent);  // the new item goes after the ones it has
  // Children just made for an unmade parent come from the kept read, which is older than this
  // write. The new node is not among them and is added once.
  parent->addChild(item);
  return item;
}

bool KELTREEVIEW::RETITLE(TreeItem* item, const std::string& text) {
  const std::string was = item->node.title;
  // The title is set before the write because EDITUPDATE writes the node as it stands and already
  // shows it; after a failure both the node and the view must go back.
  item->node.title = text;
  if (EDITUPDATE(item)) return true;
  item->node.title = was;
  SETITEMATTRIBUTES(item);
  return false;
}

bool KELTREEVIEW::EDITUPDATE(TreeItem* item) {
  if (!item || ISROOT(item) || !server_) return false;
  // The image number is converted in the node itself, so the item and its record hold the same
  // value.
  item->node.image = OWNER.IMAGEINDEX2DBF(item->node.image);
  SETITEMATTRIBUTES(item);
  if (server_->ITEMWRITETVI(item->DBFPARENT(), item->name(), item->node)) return true;
  status(WRITEERRORTEXT, "ERROR");
  return false;
}

// ---- toggles -------------------------------------------------------------------------------

TreeItem* KELTREEVIEW::toggleTarget() const {
  TreeItem* item = selectedItem();
  // The server is tested here, so the toggles may use it without asking again once they have an
  // item.
  if (!item || ISROOT(item) || !server_) return nullptr;
  if (ISTOPLEVEL(item) && !TOPLEVELCHANGES) return nullptr;
  return item;
}

void KELTREEVIEW::SETITEM_STATE(uint16_t state) {
  TreeItem* item = toggleTarget();
  if (!item) return;
  const uint16_t was = item->node.state;
  // Setting the state an item already has clears it: with state 2, asking for 2 gives 0 and asking
  // for 1 gives 1.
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
  // Only on the way to disabled; taking the mark off again opens nothing. The collapse comes first
  // because the branch operations pass over items that are already disabled.
  if (!item->node.disabled()) batchLayout([&] { BRANCH_VIEWRECURSIVE(false, item); });
  toggleStyle(item, data::tree::STYLE_DISABLED);
}

void KELTREEVIEW::toggleStyle(TreeItem* item, int bit) {
  const bool set = (item->node.style & bit) == 0;
  item->node.setStyle(bit, set);
  // Whatever is not the bold bit is written as the disabled mark, so only these two bits may be
  // passed in.
  const bool written =
      bit == data::tree::STYLE_BOLD ? server_->UPDATEBOLD(item->node) : server_->UPDATEDISABLED(item->node);
  if (!written) {
    // Puts the bit back as it was, so that the tree does not show a mark the table lacks.
    item->node.setStyle(bit, !set);
    status(WRITEERRORTEXT, "ERROR");
  }
  SETITEMATTRIBUTES(item);
}

// ---- levels --------------------------------------------------------------------------------

std::pair<TreeItem*, TreeItem*> KELTREEVIEW::TOPLEVELOBJECTSGET(TreeItem* item) const {
  if (!item || ISROOT(item)) return {nullptr, nullptr};
  TreeItem* below = nullptr;
  // On the climb, below trails one step behind. With T at the top, O under it and X under O, X
  // gives {T, O}, O gives {T, O} and T gives {T, nullptr}.
  for (TreeItem* at = item; at && !ISROOT(at); at = at->parentItem()) {
    if (ISTOPLEVEL(at)) return {at, below};
    below = at;
  }
  return {nullptr, nullptr};
}

std::vector<std::string> KELTREEVIEW::TOPLEVELNAMESGET(TreeItem* item) const {
  // No item at all is answered like the root, so callers get four texts in every case.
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
  // The nodes are copied, so the path does not follow later changes to the items.
  for (const TreeItem* at = item; at && !ISROOT(at); at = at->parentItem()) path.push_back(at->node);
  std::reverse(path.begin(), path.end());
  return path;
}

// ---- label edits ---------------------------------------------------------------------------

bool KELTREEVIEW::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Qt offers every change of the current item as a trigger; only a trigger that starts an edit
  // is asked about, and a running edit's own calls pass.
  const bool starts = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
  // The editItem call in BRANCH_ADDNEW arrives as AllEditTriggers, so the host is asked about the
  // label of a new item too.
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
  // Text that cannot be converted ends the edit without telling the host, and the title stays as
  // it was.
  if (!bytes) return;
  // Trimmed before it is cut, so that what trim takes away does not use up the limit.
  OWNER.labelEditEnds(*item, text::trim(*bytes).substr(0, OWNER.labelLimit()));
}

// ---- the menu of the items -----------------------------------------------------------------

void KELTREEVIEW::contextMenuEvent(QContextMenuEvent* event) {
  rowMenu_.open(*this, *event, [this](const QModelIndex& row) { SELECTITEMEX(itemOf(itemFromIndex(row))); });
}
