#include "browse/kelexplorerwindow.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QSplitter>

#include "app/paramswindow.h"

KELEXPLORERWINDOW::KELEXPLORERWINDOW(gui::ShellWindow* owner, const PARAMSWINDOW& params)
    : KELCREATOR(owner, params) {
  WINDOWTYPE = TREE;
  SERVERCLOSE = false;
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_);
}

KELEXPLORERWINDOW::~KELEXPLORERWINDOW() = default;

void KELEXPLORERWINDOW::setPanes(KELTREEVIEW* tree, KELLISTVIEW* list) {
  TREEVIEW = tree;
  LISTVIEW = list;
  if (tree) splitter_->addWidget(tree);
  if (list) splitter_->addWidget(list);
}

void KELEXPLORERWINDOW::PANESIZESET(uint16_t percent) {
  percent = std::clamp<uint16_t>(percent, 10, 90);
  const int whole = std::max(splitter_->width(), width());
  const int tree = whole * percent / 100;
  splitter_->setSizes({tree, std::max(1, whole - tree)});
}

uint16_t KELEXPLORERWINDOW::TEXTLIMITSET(std::optional<uint16_t> limit) {
  const uint16_t previous = TEXTLIMIT;
  if (limit) TEXTLIMIT = *limit;
  return previous;
}

void KELEXPLORERWINDOW::listPaneShow(bool shown) {
  if (LISTVIEW) LISTVIEW->setVisible(shown);
}

bool KELEXPLORERWINDOW::listPaneShown() const { return LISTVIEW && !LISTVIEW->isHidden(); }

void KELEXPLORERWINDOW::action(uint16_t number) {
  if (TREEVIEW) TREEVIEW->BRANCH_ACTION(number);
}

void KELEXPLORERWINDOW::BRANCHEXPAND() {
  if (TREEVIEW) TREEVIEW->BRANCH_VIEW(true);
}
void KELEXPLORERWINDOW::BRANCHCOLLAPSE() {
  if (TREEVIEW) TREEVIEW->BRANCH_VIEW(false);
}
void KELEXPLORERWINDOW::BRANCHALERTS() {
  if (TREEVIEW) TREEVIEW->BRANCH_VIEWIMAGE(data::tree::STATE_ALERT);
}
void KELEXPLORERWINDOW::BRANCHWARNINGS() {
  if (TREEVIEW) TREEVIEW->BRANCH_VIEWIMAGE(data::tree::STATE_WARNING);
}
void KELEXPLORERWINDOW::SETITEM_ALERT() {
  if (TREEVIEW) TREEVIEW->SETITEM_STATE(data::tree::STATE_ALERT);
}
void KELEXPLORERWINDOW::SETITEM_WARNING() {
  if (TREEVIEW) TREEVIEW->SETITEM_STATE(data::tree::STATE_WARNING);
}
void KELEXPLORERWINDOW::SETITEM_BOLD() {
  if (TREEVIEW) TREEVIEW->SETITEM_BOLD();
}
void KELEXPLORERWINDOW::SETITEM_DISABLED() {
  if (TREEVIEW) TREEVIEW->SETITEM_DISABLED();
}
