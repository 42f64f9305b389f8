// Small outline tables for the tree tests: a row per node, the table made in the fixture's data
// folder, and a tree as text to compare (one line per node, two blanks per depth, then CHILD,
// cargo when there is one, and title).
#pragma once

#include <string>
#include <vector>

#include "tests/data/app_tables_fixture.h"
#include "data/ds_outlines.h"  // last: the table header withdraws the C library's EOF macro

namespace treefixture {

using testkit::Row;

inline Row node(const std::string& parent, const std::string& child, const std::string& title,
                const std::string& cargo = "", int image = 0, int style = 0, int state = 0, int overlay = 0) {
  return {
      {"PARENT", parent},         {"CHILD", child},         {"CARGO", cargo},          {"TITLE", title},
      {"ISELECT", double(image)}, {"STYLE", double(style)}, {"ISTATE", double(state)}, {"IOVERLAY", double(overlay)}};
}

// "  1000002 Intro": two blanks per depth, the node's name and its title.
inline std::vector<std::string> shape(const data::TreeBranch& branch) {
  std::vector<std::string> lines;
  const std::vector<uint16_t> depth = branch.depths();
  for (std::size_t i = 0; i < branch.size(); ++i)
    lines.push_back(std::string(2u * depth[i], ' ') + branch.nodes[i].name() + " " + branch.nodes[i].title);
  return lines;
}

class TreeTest : public apptables::AppTablesTest {
 protected:
  void makeTree(const std::vector<Row>& rows, const std::vector<uint32_t>& deleted = {}) {
    testkit::makeAppTable(data, "Outlines", rows, deleted);
  }
  std::string file() const { return data + "Outlines.DBF"; }
  // PARENT|CHILD|CARGO|TITLE of every live record in record order.
  std::vector<std::string> records() const { return testkit::liveRows(file(), {"PARENT", "CHILD", "CARGO", "TITLE"}); }
};

}  // namespace treefixture
