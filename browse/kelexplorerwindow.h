// KELEXPLORERWINDOW: the framework's explorer window, a data window of two panes side by side:
// a tree view (TREEVIEW) and a list view (LISTVIEW) in a splitter. Its branch commands do no
// work of their own: each goes to the tree view, as a numbered branch action or as the tree's
// own operation. The subclass makes the two panes (setPanes) and supplies what the tree does.
#pragma once

#include <cstdint>
#include <optional>

#include "app/kelcreator.h"
#include "browse/kellistview.h"
#include "browse/keltreeview.h"

class QSplitter;

class KELEXPLORERWINDOW : public KELCREATOR {
  Q_OBJECT
 public:
  KELEXPLORERWINDOW(gui::ShellWindow* owner, const PARAMSWINDOW& params);
  ~KELEXPLORERWINDOW() override;

  KELTREEVIEW* TREEVIEW = nullptr;
  KELLISTVIEW* LISTVIEW = nullptr;
  uint16_t TEXTLIMIT = 80;

  // The tree pane takes percent of the window width (clamped to 10 .. 90).
  virtual void PANESIZESET(uint16_t percent);
  // Answers the limit before the call; sets it when a value is given.
  uint16_t TEXTLIMITSET(std::optional<uint16_t> limit = std::nullopt);
  QSplitter* splitter() const { return splitter_; }
  // Shows or hides the list pane.
  void listPaneShow(bool shown);
  bool listPaneShown() const;

  // ---- the branch commands ----
  void BRANCHCREATE() { action(1); }
  void BRANCHRENAME() { action(2); }
  void BRANCHPRINT() { action(3); }
  void BRANCHDELETE() { action(4); }
  void BRANCHADDNEW() { action(5); }
  void BRANCHSEARCH() { action(6); }
  void BRANCHXPORT() { action(7); }
  void BRANCHEXPAND();
  void BRANCHCOLLAPSE();
  void BRANCHALERTS();
  void BRANCHWARNINGS();
  void SETITEM_ALERT();
  void SETITEM_WARNING();
  void SETITEM_BOLD();
  void SETITEM_DISABLED();

  QIV_EVENTS(KELEXPLORERWINDOW, KELCREATOR, BRANCHCREATE, BRANCHRENAME, BRANCHPRINT, BRANCHDELETE, BRANCHADDNEW,
             BRANCHSEARCH, BRANCHXPORT, BRANCHEXPAND, BRANCHCOLLAPSE, BRANCHALERTS, BRANCHWARNINGS, SETITEM_ALERT,
             SETITEM_WARNING, SETITEM_BOLD, SETITEM_DISABLED)

 protected:
  // Places the two panes (the window takes them).
  void setPanes(KELTREEVIEW* tree, KELLISTVIEW* list);

 private:
  void action(uint16_t number);
  QSplitter* splitter_ = nullptr;
};
