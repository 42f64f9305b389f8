// The branch commands the tree windows share (the explorer window and the tree window). None
// does work of its own: each goes to the window's tree view (TREEVIEW), as a numbered branch
// action (1 create, 2 rename, 3 print, 4 delete, 5 add new, 6 search, 7 export) or as the tree
// view's own operation. A window writes QIV_TREE_COMMAND_MEMBERS among its members and
// QIV_TREE_COMMANDS in its dispatch list; the commands are its own members, so that its
// dispatch table calls them on the window itself.
#pragma once

#include "browse/keltreeview.h"

#define QIV_TREE_COMMAND_MEMBERS                                         \
  KELTREEVIEW* TREEVIEW = nullptr;                                       \
  void BRANCHCREATE() { treeAction(1); }                                 \
  void BRANCHRENAME() { treeAction(2); }                                 \
  void BRANCHPRINT() { treeAction(3); }                                  \
  void BRANCHDELETE() { treeAction(4); }                                 \
  void BRANCHADDNEW() { treeAction(5); }                                 \
  void BRANCHSEARCH() { treeAction(6); }                                 \
  void BRANCHXPORT() { treeAction(7); }                                  \
  void BRANCHEXPAND() {                                                  \
    if (TREEVIEW) TREEVIEW->BRANCH_VIEW(true);                           \
  }                                                                      \
  void BRANCHCOLLAPSE() {                                                \
    if (TREEVIEW) TREEVIEW->BRANCH_VIEW(false);                          \
  }                                                                      \
  void BRANCHALERTS() {                                                  \
    if (TREEVIEW) TREEVIEW->BRANCH_VIEWIMAGE(data::tree::STATE_ALERT);   \
  }                                                                      \
  void BRANCHWARNINGS() {                                                \
    if (TREEVIEW) TREEVIEW->BRANCH_VIEWIMAGE(data::tree::STATE_WARNING); \
  }                                                                      \
  void SETITEM_ALERT() {                                                 \
    if (TREEVIEW) TREEVIEW->SETITEM_STATE(data::tree::STATE_ALERT);      \
  }                                                                      \
  void SETITEM_WARNING() {                                               \
    if (TREEVIEW) TREEVIEW->SETITEM_STATE(data::tree::STATE_WARNING);    \
  }                                                                      \
  void SETITEM_BOLD() {                                                  \
    if (TREEVIEW) TREEVIEW->SETITEM_BOLD();                              \
  }                                                                      \
  void SETITEM_DISABLED() {                                              \
    if (TREEVIEW) TREEVIEW->SETITEM_DISABLED();                          \
  }                                                                      \
  void treeAction(uint16_t number) {                                     \
    if (TREEVIEW) TREEVIEW->BRANCH_ACTION(number);                       \
  }

// The commands as dispatch entries, for a window's QIV_EVENTS list.
#define QIV_TREE_COMMANDS                                                                                       \
  BRANCHCREATE, BRANCHRENAME, BRANCHPRINT, BRANCHDELETE, BRANCHADDNEW, BRANCHSEARCH, BRANCHXPORT, BRANCHEXPAND, \
      BRANCHCOLLAPSE, BRANCHALERTS, BRANCHWARNINGS, SETITEM_ALERT, SETITEM_WARNING, SETITEM_BOLD, SETITEM_DISABLED
