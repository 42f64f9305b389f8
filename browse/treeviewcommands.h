// TreeViewCommands: the branch commands the tree windows share (the explorer window and the
// tree window). None does work of its own: each goes to the window's tree view, as a numbered
// branch action or as the tree view's own operation. A window derives from it beside its
// window base and lists the commands in its dispatch.
#pragma once

#include <cstdint>

#include "browse/keltreeview.h"

class TreeViewCommands {
 public:
  virtual ~TreeViewCommands() = default;

  KELTREEVIEW* TREEVIEW = nullptr;

  // The numbered branch actions: 1 create, 2 rename, 3 print, 4 delete, 5 add new, 6 search,
  // 7 export.
  void BRANCHCREATE() { action(1); }
  void BRANCHRENAME() { action(2); }
  void BRANCHPRINT() { action(3); }
  void BRANCHDELETE() { action(4); }
  void BRANCHADDNEW() { action(5); }
  void BRANCHSEARCH() { action(6); }
  void BRANCHXPORT() { action(7); }
  void BRANCHEXPAND() {
    if (TREEVIEW) TREEVIEW->BRANCH_VIEW(true);
  }
  void BRANCHCOLLAPSE() {
    if (TREEVIEW) TREEVIEW->BRANCH_VIEW(false);
  }
  void BRANCHALERTS() {
    if (TREEVIEW) TREEVIEW->BRANCH_VIEWIMAGE(data::tree::STATE_ALERT);
  }
  void BRANCHWARNINGS() {
    if (TREEVIEW) TREEVIEW->BRANCH_VIEWIMAGE(data::tree::STATE_WARNING);
  }
  void SETITEM_ALERT() {
    if (TREEVIEW) TREEVIEW->SETITEM_STATE(data::tree::STATE_ALERT);
  }
  void SETITEM_WARNING() {
    if (TREEVIEW) TREEVIEW->SETITEM_STATE(data::tree::STATE_WARNING);
  }
  void SETITEM_BOLD() {
    if (TREEVIEW) TREEVIEW->SETITEM_BOLD();
  }
  void SETITEM_DISABLED() {
    if (TREEVIEW) TREEVIEW->SETITEM_DISABLED();
  }

 private:
  void action(uint16_t number) {
    if (TREEVIEW) TREEVIEW->BRANCH_ACTION(number);
  }
};

// The commands as dispatch entries, for a window's QIV_EVENTS list.
#define QIV_TREE_COMMANDS                                                                                        \
  BRANCHCREATE, BRANCHRENAME, BRANCHPRINT, BRANCHDELETE, BRANCHADDNEW, BRANCHSEARCH, BRANCHXPORT, BRANCHEXPAND, \
      BRANCHCOLLAPSE, BRANCHALERTS, BRANCHWARNINGS, SETITEM_ALERT, SETITEM_WARNING, SETITEM_BOLD, SETITEM_DISABLED
