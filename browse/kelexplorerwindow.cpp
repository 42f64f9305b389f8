/*
 * Builds a horizontal splitter that fills the window and manages the two panes a subclass hands
 * over. The panes go in through setPanes first, since PANESIZESET has nothing to divide until
 * then.
 */
#include "browse/kelexplorerwindow.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QSplitter>

#include "app/paramswindow.h"

KELEXPLORERWINDOW::KELEXPLORERWINDOW(gui::ShellWindow* owner, const PARAMSWINDOW& params) : KELCREATOR(owner, params) {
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
  // The tree goes in first: PANESIZESET gives its sizes in the order the panes were added.
  if (tree) splitter_->addWidget(tree);
  if (list) splitter_->addWidget(list);
}

void KELEXPLORERWINDOW::PANESIZESET(uint16_t percent) {
  percent = std::clamp<uint16_t>(percent, 10, 90);
  // 5 percent is raised to 10, so a width of 1000 splits into 100 and 900.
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
