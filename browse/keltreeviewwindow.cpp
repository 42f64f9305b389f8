/*
 * Holds the window's side of its tree: it decides which label edits reach TREEVIEW and, on
 * closing, raises CLOSING before the tree's cleanup, so that an edit ending from then on is
 * dropped.
 */
#include "browse/keltreeviewwindow.h"

#include "app/paramswindow.h"

KELTREEVIEWWINDOW::KELTREEVIEWWINDOW(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName)
    : KELCREATOR(owner, params, layoutName) {
  WINDOWTYPE = TREE;
}

KELTREEVIEWWINDOW::~KELTREEVIEWWINDOW() = default;

// Answers the limit in force before the call; without an argument it only reads.
uint16_t KELTREEVIEWWINDOW::TEXTLIMITSET(std::optional<uint16_t> limit) {
  const uint16_t previous = TEXTLIMIT;
  if (limit) TEXTLIMIT = *limit;
  return previous;
}

// The root is never stored: an edit of its label would write a stray record.
bool KELTREEVIEWWINDOW::labelEditBegins(TreeItem& item, bool /*asked*/) { return TREEVIEW && !TREEVIEW->ISROOT(&item); }

void KELTREEVIEWWINDOW::labelEditEnds(TreeItem& item, const std::string& text) {
  if (CLOSING || isClosing() || !TREEVIEW || text.empty()) return;
  if (TREEVIEW->ISEXCEPTION(&item) || TREEVIEW->ISROOT(&item)) return;
  TREEVIEW->RETITLE(&item, text);
}

void KELTREEVIEWWINDOW::windowClosing() {
  CLOSING = true;
  if (TREEVIEW) TREEVIEW->TREECLEANUP();
}
