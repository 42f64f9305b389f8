// KELTREEVIEWWINDOW: the framework's data window that hosts one tree view bound to a tree table
// (the quick lists' base). Its branch commands go to the tree view (browse/treeviewcommands.h); a label
// edit that ends with a text is written to the item and the table, unless the window is
// closing, the text is empty, or the item is the root (never stored) or an exception node; at
// closing the tree keeps its focus for the next opening and closes its table. The subclass
// makes the tree view, stores it in TREEVIEW, sets TEXTLIMIT and supplies the images.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/kelcreator.h"
#include "browse/keltreeview.h"
#include "browse/treeviewcommands.h"

class KELTREEVIEWWINDOW : public KELCREATOR, public TreeViewHost {
  Q_OBJECT
 public:
  KELTREEVIEWWINDOW(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName = {});
  ~KELTREEVIEWWINDOW() override;

  uint16_t IMAGEDIM = 16;
  uint16_t TEXTLIMIT = 0;

  // Answers the limit before the call; sets it when a value is given.
  uint16_t TEXTLIMITSET(std::optional<uint16_t> limit = std::nullopt);

  // ---- TreeViewHost: the parts every tree window answers alike ----
  uint16_t labelLimit() const override { return TEXTLIMIT; }
  void POINTERACTIONON() override { KELCREATOR::POINTERACTIONON(); }
  void POINTERACTIONOFF() override { KELCREATOR::POINTERACTIONOFF(); }
  bool labelEditBegins(TreeItem& item, bool asked) override;
  void labelEditEnds(TreeItem& item, const std::string& text) override;

  QIV_TREE_COMMAND_MEMBERS

  QIV_EVENTS(KELTREEVIEWWINDOW, KELCREATOR, QIV_TREE_COMMANDS)

 protected:
  void windowClosing() override;
};
