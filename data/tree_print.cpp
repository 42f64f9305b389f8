/*
 * Prints a branch through a writer it owns, in a fixed order: header, open, item lines, trailer,
 * close. A refused open ends it before anything is written.
 */
#include "data/tree_print.h"

#include "core/keldate.h"
#include "data/data_app.h"
#include "output/paramsprint.h"

namespace data {

bool printTreeBranch(std::unique_ptr<PARAMSPRINT> writer, const TreeBranch& branch, const std::string& rootTitle) {
  if (!writer || branch.empty()) return false;
  PARAMSPRINT& out = *writer;
  const std::string type = out.CODETYPE();
  out.HEADER = rootTitle + " " + KELDATE().SAYDATEWITHDAYTIME();
  if (!out.FILEOPEN(KELFILESPEC::MODE_ASK)) return false;
  if (type == "1") {
    const std::vector<uint16_t> depth = branch.depths();
    for (std::size_t i = 0; i < branch.size(); ++i) {
      out.WRITE(std::string(4u * depth[i], ' ') + branch.nodes[i].title);
      ++out.COUNT;
    }
  }
  // Forms other than "1" add nothing to COUNT here, so they get a trailer only when the writer's
  // own count is above zero.
  if (out.COUNT > 0) {
    const std::string trailer =
        "*** " + dataApp().SYSIDNAME() + ": " + std::to_string(out.COUNT) + " Items printed ***";
    out.WRITE(type == "3" ? trailer : "\r\n" + trailer);
  }
  return out.FILECLOSE();
}

}  // namespace data
