// QLISTTREEVIEW: the tree of the quick lists. Under the root "Quick Lists" (never stored) stand
// the top-level lists and their items, nine levels deep; an item is a title with its marks.
// Its branch actions: create (a sibling), add (a child; on the deepest level a sibling), delete
// (asking first when a list with items goes and deletions are confirmed, and always for the row
// a removal left selected until the user chooses a row: outliner/DECISIONS.md), print (asking first
// when the selection is a single item) and search. A new item opens its label for editing at
// once; every toggle applies to top-level lists too.
//
// It is the layout's control class QLISTTREEVIEW (resources/layouts/controls.table): the
// widget factory makes it inside its window before the window is complete, so it finds the
// window that hosts it (a TreeViewHost) among its parents when it first asks something of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browse/keltreeview.h"

class QuickListTreeHost;

class QLISTTREEVIEW : public KELTREEVIEW {
  Q_OBJECT
 public:
  static constexpr const char* PRINTSINGLE = "Print selection is NOT a List.  Print single item only?";
  // A list without items is a list still: it is not asked about as a single item.
  static constexpr const char* PRINTEMPTY = "This Quick List has no items yet.  Print its title only?";
  static constexpr const char* PRINTCAPTION = "QUICK LISTS PRINT";

  explicit QLISTTREEVIEW(QWidget* parent);
  ~QLISTTREEVIEW() override;

  // 1 create, 3 print, 4 delete, 5 add, 6 search, on the selected item.
  void BRANCH_ACTION(uint16_t action) override;
  // Every item but the root ("SELECT Quick Lists!").
  bool ASK4VALIDATE(TreeItem* item) override;
  // Asks before a list with items goes, when deletions are confirmed, and before the row a
  // removal left selected goes, which the user did not choose.
  bool ASK4DELETE(TreeItem* item);
  // The row the last removal left selected, while the user has chosen no other; nullptr once
  // they have. Compared, never read: it may be gone.
  const TreeItem* unchosen() const { return unchosen_; }

  // The data of a new item beside (create) or under (add) the item.
  struct NewItemData {
    std::string text;
    char level = '\0';
    uint16_t image = 0;
    TreeItem* parent = nullptr;
  };
  std::optional<NewItemData> ADDNEWDATAGET(TreeItem* item, bool create);

 protected:
  // MOUSEBUTTONDOWN: a right or middle press selects the item under the pointer first, so that
  // the context menu acts on it.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLISTTREEVIEW(QWidget* parent, std::unique_ptr<QuickListTreeHost> host);
  std::unique_ptr<QuickListTreeHost> host_;
  const TreeItem* unchosen_ = nullptr;
};
