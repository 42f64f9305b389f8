// KELTREEVIEW: the framework's tree view bound to a tree table (data/treeviewserver.h). It shows
// the whole table as one tree under a root that is never stored, keeps the level scheme (the
// top-level character, the deeper levels, the exception character), hands out node codes,
// writes every new, renamed, moved, copied or deleted item to the table at once, toggles the
// selected item's state image, bold and disabled marks, and answers the level questions the
// branch operations and the owners' drop rules ask.
//
// It is a QTreeWidget over one read of the whole table, kept compact: a node becomes a TreeItem
// carrying its record as plain values (data::TreeNode) when it is shown or asked for, its
// siblings with it, so that a large tree opens with the few items it shows. A delegate
// paints the state image beside the item's own; a disabled item stays selectable, drawn grey,
// and is never expanded by the branch operations; the drop highlight is painted apart from the
// selection; a label edit takes at most the owner's text limit. The window that owns the tree
// (TreeViewHost) supplies the images, the label limit, the busy pointer, the focus memory and
// the decisions on label edits; the application's trees derive from this class and supply what
// their branch actions do (BRANCH_ACTION), which items ask-for actions may concern
// (ASK4VALIDATE) and what a deleted item leaves behind (DELETEEXCEPTION).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QIcon>
#include <QTreeWidget>

#include "browse/row_menu.h"
#include "data/tree_levels.h"
#include "data/tree_node.h"
#include "data/treeviewserver.h"

class PARAMSPRINT;
class KELTREEVIEW;

// One item of the tree: the node it shows, as read from the table or written to it.
class TreeItem : public QTreeWidgetItem {
 public:
  static constexpr int Type = QTreeWidgetItem::UserType + 21;
  explicit TreeItem(data::TreeNode shown) : QTreeWidgetItem(Type), node(std::move(shown)) {}

  data::TreeNode node;

  // The node's index in the tree's read whole (KELTREEVIEW::READTREEKEPT's), -1 for an item made
  // otherwise. While unmade, its children are not items yet: they are made the first time they
  // are asked for (childItemCount, childItem) or the item opens. A tree of a hundred thousand
  // nodes opens with the items it shows.
  int32_t readAt = -1;
  bool unmade = false;

  TreeItem* parentItem() const { return static_cast<TreeItem*>(parent()); }
  // The children, made first: every walk of the items goes through these. QTreeWidgetItem's own
  // count and child see only the children made so far, none of an unopened branch; they are
  // hidden here, so that a call on an item cannot take them by mistake (Qt's own walks and a
  // deliberate QTreeWidgetItem::childCount still see the made items alone).
  int childItemCount() const;
  TreeItem* childItem(int i) const;
  int childCount() const = delete;
  QTreeWidgetItem* child(int i) const = delete;
  // The item's name (CHILD + cargo); DBFPARENT: the parent item's name, "!!!ROOT" under the root.
  std::string name() const { return node.name(); }
  std::string DBFPARENT() const { return parentItem() ? parentItem()->name() : std::string(data::tree::ROOT_PARENT); }
  char LEVELGET() const { return node.level(); }
  // NEXTGET: the previous sibling, else the next one, else the parent.
  TreeItem* NEXTGET() const;

  // The text, image, bold font and grey colour shown come from the node when the view asks:
  // a load of a hundred thousand items makes none of them for an item out of sight. A value
  // set on the item itself (the root's) comes first.
  QVariant data(int column, int role) const override;
  // Tells the view that the node's attributes changed.
  void nodeChanged() { emitDataChanged(); }

  // A tree is built a hundred thousand items at once: items live in blocks of many slots, not
  // in an allocation each; a slot given back serves the next item, and the blocks stay when the
  // last item goes (keltreeview_items.cpp).
  static void* operator new(std::size_t size);
  static void operator delete(void* item, std::size_t size) noexcept;
};

// What a tree view needs of the window that owns it.
class TreeViewHost {
 public:
  virtual ~TreeViewHost() = default;
  // The item image of a stored image number as {image, selected image}, and the number an item
  // read with that stored number writes back (its image as the table stores it).
  virtual std::pair<QIcon, QIcon> IMAGEDBF2ICONS(uint16_t stored) const = 0;
  virtual uint16_t IMAGEINDEX2DBF(uint16_t stored) const = 0;
  // The state image (1 alert, 2 warning); a null icon for none.
  virtual QIcon STATEICON(uint16_t state) const = 0;
  // Keeps PARENT + CHILD of the item to select at the next opening.
  virtual void INITITEMFOCUSSET(const std::string& focus) = 0;
  // The longest label the tree accepts.
  virtual uint16_t labelLimit() const = 0;
  virtual void POINTERACTIONON() = 0;
  virtual void POINTERACTIONOFF() = 0;
  // A new output writer for the list print of a branch (code type "1"); nullptr: none.
  virtual std::unique_ptr<PARAMSPRINT> PRINTPARAMSGET();
  // Label editing in place: whether an edit of the item may begin, and its end with the text
  // typed (the host decides what is written). asked: the user asked for the edit (F2, the edit
  // command); false for a click on the selected item, which the host refuses without a word.
  virtual bool labelEditBegins(TreeItem& item, bool asked) = 0;
  virtual void labelEditEnds(TreeItem& item, const std::string& text) = 0;
};

// The ask-for parameters: action word, caption, message, initial text, edit disabled.
struct ASK4PARAMS {
  std::string action;  // its button's caption; "&" marks its letter, the first one when none does
  std::string caption;
  std::string message;
  std::string text;
  bool confirmOnly = false;
  // The action deletes: the keys start on CANCEL, so Enter keeps what was asked about.
  bool deletes = false;
};

class KELTREEVIEW : public QTreeWidget {
  Q_OBJECT
 public:
  static constexpr const char* NESTEDTEXT = "NESTED BRANCHES cannot be moved or copied into themselves!";
  static constexpr const char* COPYFAILEDTEXT =
      "WARNING! DATABASE SYSTEM ERROR! Data could not be written to new Location.";
  static constexpr const char* NOMATCHTEXT = "NO MATCH Found for Search Text";
  static constexpr const char* WRITEERRORTEXT = "ERROR writing to Database!";

  explicit KELTREEVIEW(TreeViewHost& host, QWidget* parent = nullptr);
  ~KELTREEVIEW() override;

  TreeViewHost& OWNER;
  data::TREEVIEWSERVER* SERVER() const { return server_.get(); }
  TreeItem* ROOTITEM = nullptr;
  std::string SEARCHTEXT;  // upper case
  std::string WORKTEXT;    // the text of the last ask-for dialog
  data::TreeLevels LEVELS;
  // Whether the state, bold and disabled toggles act on top-level items too: the quick lists'
  // lists take them, the outliner's sections refuse them.
  bool TOPLEVELCHANGES = false;
  // Whether an item made by BRANCH_ADDNEW opens its label for editing at once.
  bool EDITNEWLABEL = false;

  // ---- set-up, load (the owner calls SETUPROOT, then SETUP) ----
  // Removes all items; the root item, named code, with the caption and the icon, bold.
  void SETUPROOT(const std::string& code, const std::string& caption, const QIcon& icon);
  // Binds the server (the tree owns it), seeds the defaults into an empty table, reads the
  // whole tree and selects the focus (PARENT + CHILD) or, without one, the root expanded.
  // Answers the TITLE width, the label limit of the tree.
  uint16_t SETUP(std::unique_ptr<data::TREEVIEWSERVER> server, const std::vector<data::TreeDefault>& defaults, char top,
                 char exception, const std::string& levels, const std::string& focus);
  // Reads the whole table again under the root, selecting the focus (PARENT + CHILD). The read
  // is kept: an item's children become items when first asked for (TreeItem::unmade).
  void TREECREATE(const std::string& focus);
  // Keeps the selected item (not the root) as the focus of the next opening; closes the server.
  void TREECLEANUP();

  // ---- items ----
  TreeItem* selectedItem() const { return static_cast<TreeItem*>(currentItem()); }
  TreeItem* itemOf(QTreeWidgetItem* item) const {
    return item && item->type() == TreeItem::Type ? static_cast<TreeItem*>(item) : nullptr;
  }
  // The item of a drop highlight (painted apart from the selection); nullptr: none.
  TreeItem* dropHighlight() const { return dropHighlight_; }
  void setDropHighlight(TreeItem* item);
  // Selects the item and makes it current (the drop highlight goes).
  void SELECTITEMEX(TreeItem* item);
  // Opens the item's ancestors and scrolls it into view, then SELECTITEMEX.
  void BRANCH_FOCUS(TreeItem* item);
  // A new node of the level with the next code of its counter under parent, written, then
  // added and selected, its label opened for editing when EDITNEWLABEL; nullptr when no code could be had (the status
  // bar says so) or the write failed.
  TreeItem* BRANCH_ADDNEW(const std::string& text, char level, uint16_t image, TreeItem* parent);
  // Writes the note node (its CHILD new from the exception level's counter) under parent, then
  // adds it; nullptr as BRANCH_ADDNEW.
  TreeItem* NOTEADD(TreeItem* parent, const std::string& cargo, const std::string& text, uint16_t image);
  // A new item of the node, not yet in the tree.
  TreeItem* makeItem(data::TreeNode node);
  // Shows the item's attributes (text, images, bold, grey) anew from its node.
  void SETITEMATTRIBUTES(TreeItem* item);
  // Writes the item's node to the table (its image as the owner stores it).
  bool EDITUPDATE(TreeItem* item);
  // Gives the item the title text and writes it; a failed write puts the old title back.
  bool RETITLE(TreeItem* item, const std::string& text);
  // The item named so among the children of parent; nullptr when none.
  static TreeItem* childNamed(const TreeItem* parent, const std::string& name);
  // The item and its descendants as nodes, depth first, the item first.
  static data::TreeBranch branchOf(const TreeItem* item);
  // Every item of the tree, the root included, depth first (every child is made an item).
  std::vector<TreeItem*> allItems() const;
  // The item and everything below it, depth first, each parent before its children.
  static std::vector<TreeItem*> branchItems(TreeItem* item);
  // Expands every item above item, so that it can be seen.
  static void openAncestors(TreeItem* item);

  // ---- toggles of the selected item ----
  // Each does nothing on the root, nor on a top-level item unless TOPLEVELCHANGES.
  void SETITEM_STATE(uint16_t state);
  void SETITEM_BOLD();
  // Collapses the branch before it greys the item: a disabled item is never opened again by
  // the branch operations, so it must not stay open either.
  void SETITEM_DISABLED();

  // ---- levels ----
  bool ISROOT(const TreeItem* item) const { return item && item == ROOTITEM; }
  bool ISTOPLEVEL(const TreeItem* item) const { return item && LEVELS.isTopLevel(item->LEVELGET()); }
  bool ISTITLE(const TreeItem* item) const { return item && LEVELS.isTitle(item->LEVELGET()); }
  bool ISLEVEL(const TreeItem* item) const { return item && LEVELS.isLevel(item->LEVELGET()); }
  bool ISEXCEPTION(const TreeItem* item) const { return item && LEVELS.isException(item->LEVELGET()); }
  char LEVELNEXTGET(char level) const { return LEVELS.next(level); }
  // {top-level ancestor, its child on the way to the item}: {item, nullptr} for a top-level
  // item, {nullptr, nullptr} for the root.
  std::pair<TreeItem*, TreeItem*> TOPLEVELOBJECTSGET(TreeItem* item) const;
  // {section text, section name, outline text, outline name}; for the root {root text, root
  // name, "<None>", root name}.
  std::vector<std::string> TOPLEVELNAMESGET(TreeItem* item) const;
  // The nodes from the top-level item down to the item (empty for the root).
  std::vector<data::TreeNode> pathNodes(const TreeItem* item) const;

  // ---- moves, drops and copies ----
  // Moves the selected item one place up or down among its siblings of its own level character
  // ("CLICK" when there is none).
  void MOVER(bool up);
  // False, with the status-bar error NESTEDTEXT, when target is dragged or lies in its branch.
  bool DRAGITEMVALID(const TreeItem* dragged, const TreeItem* target);
  // The move-or-copy question: 1 move, 2 copy, 0 cancelled.
  int DRAGITEMOPTIONS();
  // Makes the dragged branch a child of the target in the table, then re-reads the target's
  // branch. Answers the moved item.
  TreeItem* BRANCH_MOVE(TreeItem* dragged, TreeItem* target);
  // Copies the source branch under parent with new codes at level ('\0' keeps the levels);
  // the items are added for the nodes written, after the write. Answers the copy's top item.
  TreeItem* BRANCH_COPY(TreeItem* source, TreeItem* parent, char level);
  // Reads the item's children again from the table.
  void refreshChildren(TreeItem* parent);

  // ---- branch operations ----
  virtual void BRANCH_ACTION(uint16_t action);
  // Expands or collapses the selected branch (the root's when nothing is selected), every level
  // but under disabled items, in one layout.
  void BRANCH_VIEW(bool expand);
  void BRANCH_VIEWRECURSIVE(bool expand, TreeItem* item);
  // Scrolls into view every item of the selected branch (the root's) with the state image.
  void BRANCH_VIEWIMAGE(uint16_t state);
  // Searches the branch for SEARCHTEXT: the branch collapsed, every match shown; else
  // NOMATCHTEXT. Answers the items found.
  std::vector<TreeItem*> BRANCH_SEARCH(TreeItem* item);
  // The list print of the branch through the owner's writer (code type "1").
  void BRANCH_PRINT(TreeItem* item);
  // Deletes the branch from the table and the tree, then selects NEXTGET.
  void BRANCH_DELETE(TreeItem* item);
  // Called for every node whose record was deleted; nothing here.
  virtual void DELETEEXCEPTION(const data::TreeNode& node);

  // ---- ask-for dialogs ----
  bool ASK4(const ASK4PARAMS& params);
  bool ASK4MSG(const std::string& message);
  bool ASK4DELETE(TreeItem* item);
  TreeItem* ASK4EXPORT(TreeItem* item, const std::string& outlineName);
  std::string ASK4RENAME(TreeItem* item);
  std::string ASK4SEARCH(const std::string& what);
  // Whether the item may be the object of an ask-for action; false here.
  virtual bool ASK4VALIDATE(TreeItem* item);
  void ACTIONDISALLOWED(const std::string& action, const std::string& kind);
  // Starts a new note or topic from the selected item (windowCode: the tree's letter).
  bool ADDSPECIAL(const std::string& kind, uint16_t check, const std::string& windowCode);

  // The menu of the items (browse/row_menu.h): the right button selects the item under it first;
  // offRowItems: the ids of what it offers over the space below the items (none: no menu).
  void ROWMENU(gui::Menu* menu, std::vector<int> offRowItems) { rowMenu_.set(menu, std::move(offRowItems)); }

  // Label edits: the host decides whether one begins; never on the root.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void labelEdited(TreeItem* item, const QString& text);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The dialogs' owner window.
  QWidget* dialogOwner() const;
  // Adds the branch's nodes as items under parent (the nodes without parent in the branch go
  // there), in one batch; answers the items made, in the branch's order.
  std::vector<TreeItem*> addBranch(TreeItem* parent, data::TreeBranch branch);
  // Items made node by node, each node after its parent (a parent index of -1 or one not yet
  // added: a child of the place's item), then placed under an item of the tree at once.
  class ItemBatch {
   public:
    explicit ItemBatch(KELTREEVIEW& tree) : tree_(tree) {}
    void reserve(std::size_t count) { made_.reserve(count); }
    void add(data::TreeNode node, int32_t up);
    // Adds the items without parent under parent in one insertion, then opens those stored open.
    void place(TreeItem* parent);
    // The items made, in the order of their nodes.
    const std::vector<TreeItem*>& made() const { return made_; }

   private:
    KELTREEVIEW& tree_;
    std::vector<TreeItem*> made_;
    QList<QTreeWidgetItem*> tops_;
    std::vector<TreeItem*> expand_;
  };
  // Runs the changes of expanded states in one layout: with a full layout pending, every
  // expand or collapse only records its state.
  template <typename Change>
  void batchLayout(Change change) {
    scheduleDelayedItemsLayout();
    change();
  }
  void status(const std::string& text, const std::string& sound = "CLICK") const;
  // The status bar's message, while it is text, gives way to the standing message.
  void statusEnded(const std::string& text) const;

 private:
  friend class TreeItemDelegate;
  friend class TreeItem;
  // Writes a new node of the level under parent (its code from the level's counter), then adds
  // its item; nullptr, with the status bar told why, when no code could be had or the write
  // failed.
  TreeItem* addNode(TreeItem* parent, char level, const std::string& cargo, const std::string& text, uint16_t image);
  // Makes the unmade item's children items (and their children stored open, opened).
  void makeChildren(TreeItem* item);
  // Makes the read's nodes from begin to end, siblings, the children of parent.
  void makeItems(TreeItem* parent, std::size_t begin, std::size_t end);
  // The way to the item itemOfRead found last: per level its node in the read, its item and its
  // place among its siblings. Valid while no item is deleted.
  struct ReadWay {
    std::vector<int32_t> at;
    std::vector<TreeItem*> item;
    std::vector<int> place;
  };
  // The item of the read's node i, made with its ancestors as needed; way, when given, is the
  // way to the last one asked for, and becomes the way to this one.
  TreeItem* itemOfRead(std::size_t i, ReadWay* way = nullptr);
  // The items of the branch whose title and state match, depth first; a node not yet made is
  // looked at in the read and made an item only when it matches.
  template <typename Match>
  std::vector<TreeItem*> itemsWhere(TreeItem* item, Match match);
  // The selected item when the toggles may act on it; nullptr otherwise.
  TreeItem* toggleTarget() const;
  // Flips one style bit (bold or disabled) of the item in the table and the tree.
  void toggleStyle(TreeItem* item, int bit);
  // The item icon of a stored image number (selected image included), made once.
  const QIcon& iconOf(uint16_t stored);
  const QFont& boldFont();

  std::unique_ptr<data::TREEVIEWSERVER> server_;
  // The whole tree as TREECREATE read it: unmade items make their children from it.
  std::unique_ptr<data::TreeRead> read_;
  TreeItem* dropHighlight_ = nullptr;
  std::map<uint16_t, QIcon> icons_;
  std::unique_ptr<QFont> boldFont_;
  RowMenu rowMenu_;
};
