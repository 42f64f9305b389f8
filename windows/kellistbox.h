// KELLISTBOX: a list of {text, value} items that answers the values of all its selected items,
// for lists where the user picks several entries (the topics of a filter).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QListWidget>

class KELLISTBOX : public QListWidget {
  Q_OBJECT
 public:
  explicit KELLISTBOX(QWidget* owner);

  // Replaces the items by {text, value} pairs (1252 bytes), in order.
  void FILLUSING(const std::vector<std::pair<std::string, std::string>>& items);
  // The value of the item at a 1-based position; "" outside the list.
  std::string GETITEMVALUE(int position) const;
  // The values of the selected items in list order; empty when nothing is selected.
  std::vector<std::string> SELECTEDMULTIGET() const;
  void CLEARSELECTION();
  // Scrolls the item at a 1-based position to the top of the list.
  void SETTOP(int position);
};
