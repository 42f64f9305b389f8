// KELEXPLORERWINDOW: the framework's explorer window, a data window of two panes side by side:
// a tree view (TREEVIEW) and a list view (LISTVIEW) in a splitter. Its branch commands do no
// work of their own (browse/treeviewcommands.h). The subclass makes the two panes (setPanes) and supplies
// what the tree does.
#pragma once

#include <cstdint>
#include <optional>

#include "app/kelcreator.h"
#include "browse/kellistview.h"
#include "browse/keltreeview.h"
#include "browse/treeviewcommands.h"

class QSplitter;

class KELEXPLORERWINDOW : public KELCREATOR {
  Q_OBJECT
 public:
  KELEXPLORERWINDOW(gui::ShellWindow* owner, const PARAMSWINDOW& params);
  ~KELEXPLORERWINDOW() override;

  KELLISTVIEW* LISTVIEW = nullptr;
  uint16_t TEXTLIMIT = 80;

  // The tree pane takes percent of the window width (clamped to 10 .. 90).
  virtual void PANESIZESET(uint16_t percent);
  // Answers the limit before the call; sets it when a value is given.
  uint16_t TEXTLIMITSET(std::optional<uint16_t> limit = std::nullopt);
  // Shows or hides the list pane.
  void listPaneShow(bool shown);
  bool listPaneShown() const;

  QIV_TREE_COMMAND_MEMBERS

  QIV_EVENTS(KELEXPLORERWINDOW, KELCREATOR, QIV_TREE_COMMANDS)

 protected:
  // Places the two panes (the window takes them).
  void setPanes(KELTREEVIEW* tree, KELLISTVIEW* list);

 private:
  QSplitter* splitter_ = nullptr;
};
