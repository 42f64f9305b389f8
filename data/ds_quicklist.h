// DS_QUICKLIST: the server of the quick lists' tree table QLists.dbf in the data folder (the
// layout in data/tree_node.h). Top-level lists ("0" + code) stand under the root "Quick
// Lists", their items at the levels "1" to "9"; an item is a title with its style and state
// marks, stored with image 2 and no cargo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/treeviewserver.h"

namespace data {

class DS_QUICKLIST : public TREEVIEWSERVER {
 public:
  // The image every quick-list item is stored with.
  static constexpr uint16_t IMAGE = 2;

  // Opens the runtime's default folder (the data folder) + "QLists.dbf" whatever folder is
  // given, labelled "DS_QUICKLIST", with the order "Parent". shared: nullopt follows the
  // runtime's exclusive setting.
  explicit DS_QUICKLIST(const std::string& folder = "", std::optional<bool> shared = std::nullopt,
                        bool readOnly = false, const std::string& driver = "");
  ~DS_QUICKLIST() override;

  static std::string fileName();
  // The lists an empty table is seeded with (top-level character "0"): five fixed ones, then
  // one named after the company recorded at installation when there is one (neither empty nor
  // "<Unknown>").
  static std::vector<TreeDefault> defaultLists(const std::string& companyName);
};

}  // namespace data
