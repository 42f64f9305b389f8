// DS_OUTLINES: the server of the outliner's tree table Outlines.dbf in the data folder (the
// tree-table layout and data::tree are in data/tree_node.h). Under the root "Library" stand
// five fixed sections ("0" + the section's name), the user's outlines are their first-level
// branches ("1" ...), sub-branches go down to level "9", and note nodes ("X" + code, CARGO
// "N" + the note's code) stand for notes filed under a branch.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/treeviewserver.h"

namespace data {

class DS_OUTLINES : public TREEVIEWSERVER {
 public:
  // CHILD of the sections.
  static constexpr const char* PAPERS = "01PAPER";
  static constexpr const char* REPORTS = "02REPRT";
  static constexpr const char* BOOKS = "03BOOKS";
  static constexpr const char* FRAGMENTS = "04FRGMT";
  static constexpr const char* ARCHIVES = "05ARCHV";

  // Opens the runtime's default folder (the data folder) + "Outlines.dbf" whatever folder is
  // given, labelled "DS_OUTLINES", with the default order "Parent". shared: nullopt follows the
  // runtime's exclusive setting.
  explicit DS_OUTLINES(const std::string& folder = "", std::optional<bool> shared = std::nullopt, bool readOnly = false,
                       const std::string& driver = "");
  ~DS_OUTLINES() override;

  // The table's file name in the data folder.
  static std::string fileName();
  // The five sections an empty table is seeded with (top-level character "0"), in the order
  // the tree view hands them over; they show in code order: Papers, Reports, Books,
  // Fragments, Archives.
  static std::vector<TreeDefault> sections();
};

}  // namespace data
