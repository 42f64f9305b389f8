// The tree's moves, drops and copies, and its branch operations: expanding, the state-image
// view, search, print and delete of the selected branch.
#include <algorithm>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "browse/keltreeview.h"
#include "data/tree_branch_copy.h"
#include "data/tree_print.h"
#include "output/paramsprint.h"
#include "platform/runtime/text_basics.h"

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
  // Siblings of another level are stepped over, not swapped with: moving up from index 2, a
  // sibling of another level at 1 is passed and one of the same level at 0 is taken.
  for (int i = at + (up ? -1 : 1); i >= 0 && i < parent->childItemCount(); i += up ? -1 : 1) {
    if (parent->childItem(i)->LEVELGET() == item->LEVELGET()) {
      sibling = parent->childItem(i);
      break;
    }
  }
  // SWITCH runs only for a pair that SWITCHABLE accepts, and the tree is touched only after the
  // server has succeeded, so a refusal leaves nodes and items as they were.
  if (!sibling || !data::TREEVIEWSERVER::SWITCHABLE(item->node, sibling->node) ||
      !server_->SWITCH(item->node, sibling->node)) {
    if (app::AppServices* app = app::services()) app->PLAYSOUND("CLICK");
    return;
  }
  // The codes changed hands: each item takes the other's CHILD, its children follow it by
  // PARENT. The items change places among their siblings.
  std::swap(item->node.child, sibling->node.child);
  // The record number goes along with CHILD, so the two stay paired as they were.
  std::swap(item->node.recno, sibling->node.recno);
  const int from = parent->indexOfChild(item);
  const int to = parent->indexOfChild(sibling);
  // Read before the item is taken out, because Qt forgets the expanded state of an item that
  // leaves its tree.
  const bool open = item->isExpanded();
  // The higher index is taken first and put back last, so the lower one stays valid throughout.
  // From 3 to 1: take 3, take 1, insert item at 1, then sibling at 3.
  parent->takeChild(std::max(from, to));
  parent->takeChild(std::min(from, to));
  TreeItem* first = from < to ? sibling : item;
  TreeItem* second = from < to ? item : sibling;
  parent->insertChild(std::min(from, to), first);
  parent->insertChild(std::max(from, to), second);
  // Only direct children name these items as PARENT; deeper nodes refer to codes that did not
  // change. Both items are back in the tree by now, which childItemCount needs to make children
  // not yet made.
  for (TreeItem* moved : {item, sibling})
    for (int i = 0; i < moved->childItemCount(); ++i) moved->childItem(i)->node.parent = moved->name();
  item->setExpanded(open);
  SELECTITEMEX(item);
}

bool KELTREEVIEW::DRAGITEMVALID(const TreeItem* dragged, const TreeItem* target) {
  // The walk starts at target itself, so dropping an item on itself is refused just like dropping
  // it somewhere below itself.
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
  // The name is copied because the item is about to go, and it finds the new item afterwards. The
  // delete comes before the refresh: if dragged already sits under target, refreshChildren would
  // delete it too. After a move, old pointers to dragged or to anything below target are invalid.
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
  // With no nodes there is no first item to focus or return. After a partial failure the message
  // is shown and the result is still the first item made.
  if (copy.nodes.empty()) return nullptr;
  std::vector<TreeItem*> made;
  batchLayout([&] { made = addBranch(parent, copy.nodes); });
  BRANCH_FOCUS(made.front());
  return made.front();
}

void KELTREEVIEW::refreshChildren(TreeItem* parent) {
  if (!parent || !server_) return;
  // The highlight may point at one of the children deleted below.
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
  // An explicit stack takes the place of recursion, so a deep tree does not deepen the call stack.
  // A null item leaves it empty and nothing happens.
  std::vector<TreeItem*> stack;
  if (item) stack.push_back(item);
  while (!stack.empty()) {
    TreeItem* at = stack.back();
    stack.pop_back();
    // A disabled item is skipped with everything under it, since its children are never pushed.
    if (at->node.disabled()) continue;
    // An unmade item is closed and so is all below it: closing it makes nothing.
    if (!expand && at->unmade) continue;
    // When expanding, this count also makes the children of an unmade item, which is how the walk
    // reaches levels not built before.
    if (at->childItemCount() == 0) continue;
    at->setExpanded(expand);
    for (int i = 0; i < at->childItemCount(); ++i) stack.push_back(at->childItem(i));
  }
}

void KELTREEVIEW::BRANCH_VIEWIMAGE(uint16_t state) {
  TreeItem* item = selectedItem() ? selectedItem() : ROOTITEM;
  // The state must be equal as a whole; it is not tested bit by bit.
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
    // An empty SEARCHTEXT finds nothing; without this test std::search would match it at the start
    // of every title that has text.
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
    // The branch is closed first, so that only the ways to the matches end up open. With no match
    // the method has already returned and the tree keeps its shape.
    BRANCH_VIEWRECURSIVE(false, item);
    for (TreeItem* at : found) openAncestors(at);
  });
  scrollToItem(found.front());
  return found;
}

void KELTREEVIEW::BRANCH_PRINT(TreeItem* item) {
  if (!item) return;
  std::unique_ptr<PARAMSPRINT> writer = OWNER.PRINTPARAMSGET();
  // A host that supplies no writer, as TreeViewHost does by default, prints nothing.
  if (!writer) return;
  OWNER.POINTERACTIONON();
  data::printTreeBranch(std::move(writer), branchOf(item), ROOTITEM ? ROOTITEM->node.title : std::string());
  OWNER.POINTERACTIONOFF();
}

void KELTREEVIEW::BRANCH_DELETE(TreeItem* item) {
  if (!item || ISROOT(item) || !server_) return;
  // Asked while the item still has its place: the previous sibling, else the following one, else
  // the parent. Of children 0, 1 and 2, deleting 1 selects 0, and deleting 0 selects the old 1.
  TreeItem* next = item->NEXTGET();
  OWNER.POINTERACTIONON();
  data::TreeBranch branch = branchOf(item);
  // The server answers the indices into branch.nodes of the nodes it deleted; index 0 is item.
  const std::vector<std::size_t> deleted = server_->BRANCHDELETE(branch);
  for (std::size_t index : deleted) DELETEEXCEPTION(branch.nodes[index]);
  OWNER.POINTERACTIONOFF();
  // The item leaves the tree only if its own record was deleted; otherwise it stays and the status
  // line reports the error.
  if (std::find(deleted.begin(), deleted.end(), std::size_t{0}) != deleted.end()) {
    if (dropHighlight_) dropHighlight_ = nullptr;
    delete item;
    SELECTITEMEX(next);
  } else {
    status(WRITEERRORTEXT, "ERROR");
  }
}

void KELTREEVIEW::DELETEEXCEPTION(const data::TreeNode&) {}
