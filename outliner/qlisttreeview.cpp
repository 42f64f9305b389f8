#include "outliner/qlisttreeview.h"

#include <QMouseEvent>

#include "app/app_services.h"
#include "app/info_icon.h"
#include "app/msgbox.h"
#include "data/ds_quicklist.h"
#include "output/paramsprint.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/widget_factory.h"
#include "platform/runtime/text_basics.h"

// The window that hosts the tree, found among the tree's parents once the window is complete
// (the widget factory makes the tree while the window is still being built). A tree without
// such a window (a layout shown for a check) answers nothing.
class QuickListTreeHost final : public TreeViewHost {
 public:
  explicit QuickListTreeHost(QWidget* parent) : parent_(parent) {}

  std::pair<QIcon, QIcon> IMAGEDBF2ICONS(uint16_t stored) const override {
    TreeViewHost* h = host();
    return h ? h->IMAGEDBF2ICONS(stored) : std::pair<QIcon, QIcon>();
  }
  uint16_t IMAGEINDEX2DBF(uint16_t stored) const override {
    TreeViewHost* h = host();
    return h ? h->IMAGEINDEX2DBF(stored) : stored;
  }
  QIcon STATEICON(uint16_t state) const override {
    TreeViewHost* h = host();
    return h ? h->STATEICON(state) : QIcon();
  }
  void INITITEMFOCUSSET(const std::string& focus) override {
    if (TreeViewHost* h = host()) h->INITITEMFOCUSSET(focus);
  }
  uint16_t labelLimit() const override {
    TreeViewHost* h = host();
    return h ? h->labelLimit() : static_cast<uint16_t>(data::tree::TITLE_WIDTH);
  }
  void POINTERACTIONON() override {
    if (TreeViewHost* h = host()) h->POINTERACTIONON();
  }
  void POINTERACTIONOFF() override {
    if (TreeViewHost* h = host()) h->POINTERACTIONOFF();
  }
  std::unique_ptr<PARAMSPRINT> PRINTPARAMSGET() override {
    TreeViewHost* h = host();
    return h ? h->PRINTPARAMSGET() : nullptr;
  }
  bool labelEditBegins(TreeItem& item, bool asked) override {
    TreeViewHost* h = host();
    return h && h->labelEditBegins(item, asked);
  }
  void labelEditEnds(TreeItem& item, const std::string& text) override {
    if (TreeViewHost* h = host()) h->labelEditEnds(item, text);
  }

 private:
  TreeViewHost* host() const {
    if (!found_)
      for (QWidget* at = parent_; at && !found_; at = at->parentWidget()) found_ = dynamic_cast<TreeViewHost*>(at);
    return found_;
  }

  QWidget* parent_;  // the tree's parent, which outlives the tree
  mutable TreeViewHost* found_ = nullptr;
};

namespace {

void registerQuickListTree() {
  gui::WidgetFactory::registerClass("QLISTTREEVIEW", [](const gui::ControlSpec& spec, QWidget* parent) {
    auto* tree = new QLISTTREEVIEW(parent);
    tree->setRootIsDecorated(spec.hasStyle("linesatroot") || spec.hasStyle("buttons"));
    if (!spec.hasStyle("editlabels")) tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return tree;
  });
}

[[maybe_unused]] const bool quickListTreeRegistered = (registerQuickListTree(), true);

}  // namespace

QLISTTREEVIEW::QLISTTREEVIEW(QWidget* parent) : QLISTTREEVIEW(parent, std::make_unique<QuickListTreeHost>(parent)) {}

QLISTTREEVIEW::QLISTTREEVIEW(QWidget* parent, std::unique_ptr<QuickListTreeHost> host)
    : KELTREEVIEW(*host, parent), host_(std::move(host)) {
  // A list is an item like any other: the toggles act on it, and a new item opens its label.
  TOPLEVELCHANGES = true;
  EDITNEWLABEL = true;
  // Items are moved by nothing but their own commands.
  setDragEnabled(false);
  setAcceptDrops(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  // Any other row made current is the user's choice (or a new row's); the removal sets its own
  // after it has moved the selection.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) {
    if (now != unchosen_) unchosen_ = nullptr;
  });
}

QLISTTREEVIEW::~QLISTTREEVIEW() = default;

// ---- branch actions --------------------------------------------------------------------------

void QLISTTREEVIEW::BRANCH_ACTION(uint16_t action) {
  TreeItem* item = selectedItem();
  if (!item) return;
  bool create = false;
  switch (action) {
    case 6: {
      const std::string answer = ASK4SEARCH(item->node.title);
      if (answer.empty()) return;
      SEARCHTEXT = text::upper(answer);
      BRANCH_SEARCH(item);
      return;
    }
    case 1:
      // Create on the root is add on the root: a new top-level list.
      create = !ISROOT(item);
      [[fallthrough]];
    case 5: {
      const std::optional<NewItemData> data = ADDNEWDATAGET(item, create);
      if (!data) return;
      OWNER.POINTERACTIONON();
      BRANCH_ADDNEW(data->text, data->level, data->image, data->parent);
      OWNER.POINTERACTIONOFF();
      return;
    }
    case 4: {
      if (!ASK4VALIDATE(item) || !ASK4DELETE(item)) return;
      TreeItem* parent = item->parentItem();
      const int rows = parent ? parent->childItemCount() : 0;
      BRANCH_DELETE(item);
      // A chord pressed twice would take the row the selection went to next, one the user never
      // chose: that row asks first, items or not.
      if (parent && parent->childItemCount() < rows) unchosen_ = selectedItem();
      return;
    }
    case 3:
      if (item->childItemCount() == 0 &&
          !MSGBOX(item->parentItem() == ROOTITEM ? PRINTEMPTY : PRINTSINGLE, std::string(PRINTCAPTION),
                  BoxButtons{{"&PRINT", ""}, {"&CANCEL", ""}}, std::nullopt, InfoIcon::resource("Icon_Printer")))
        return;
      BRANCH_PRINT(item);
      return;
    default: return;
  }
}

bool QLISTTREEVIEW::ASK4VALIDATE(TreeItem* item) {
  if (!item) return false;
  if (ISROOT(item)) {
    ASK4MSG("SELECT " + item->node.title + "!");
    return false;
  }
  return true;
}

bool QLISTTREEVIEW::ASK4DELETE(TreeItem* item) {
  if (!item) return false;
  app::AppServices* app = app::services();
  if (item == unchosen_)
    return ASK4({core::deleteChoice, "Erase Quick List",
                 item->childItemCount() == 0 ? "Remove \"" + item->node.title + "\"?"
                                             : "Remove \"" + item->node.title + "\" and all items beneath it?",
                 "", true, true});
  if ((app && !app->options().CONFIRMDELETIONS) || item->childItemCount() == 0) return true;
  return ASK4({core::deleteChoice, "Erase Quick List", "Remove \"" + item->node.title + "\" and all items beneath it?",
               "", true, true});
}

std::optional<QLISTTREEVIEW::NewItemData> QLISTTREEVIEW::ADDNEWDATAGET(TreeItem* item, bool create) {
  if (!item) return std::nullopt;
  NewItemData data;
  data.image = data::DS_QUICKLIST::IMAGE;
  if (ISROOT(item)) {
    data.text = item->node.title + " Detail";
    data.level = LEVELS.top;
    data.parent = item;
    return data;
  }
  TreeItem* parent = item->parentItem();
  if (create) {
    data.level = item->LEVELGET();
    data.text = (parent ? parent->node.title : std::string()) + " Detail";
    data.parent = parent;
  } else {
    data.level = LEVELNEXTGET(item->LEVELGET());
    data.text = item->node.title + " Detail";
    // Below the deepest level nothing is made: the new item stands beside the selected one.
    data.parent = LEVELS.isLevelMax(item->LEVELGET()) ? parent : item;
  }
  if (!data.parent) return std::nullopt;
  return data;
}

void QLISTTREEVIEW::mousePressEvent(QMouseEvent* event) {
  // The left button selects through the view itself: selecting here first would make every
  // first click on an item open its label for editing.
  TreeItem* pressed = itemOf(itemAt(event->position().toPoint()));
  // A click on the row a removal left selected chooses it.
  if (pressed && pressed == unchosen_) unchosen_ = nullptr;
  if (event->button() != Qt::LeftButton && pressed) SELECTITEMEX(pressed);
  KELTREEVIEW::mousePressEvent(event);
}
