#include "platform/runtime/runtime_settings.h"
#include "data/ds_syscodes.h"
#include "data/ds_outlines.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace tree {

bool isLevel(char level) { return (level >= '0' && level <= '9') || level == LEVEL_NOTE; }

bool isNoteNode(const std::string& child) { return !child.empty() && child[0] == LEVEL_NOTE; }

std::string noteCargo(const std::string& noteCode) { return "N" + noteCode; }

std::string noteCodeOfCargo(const std::string& cargo) {
  if (cargo.empty() || cargo[0] != 'N') return "";
  std::string code = cargo.substr(1);
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

std::string newChild(char level, KELSERVER* tree) {
  if (!isLevel(level)) return "";
  // The tree has no order on CHILD: its nodes are read to keep a name it holds from coming again.
  const CodeHolder holder{tree, "", std::string(1, level), "CHILD"};
  const std::string code = dataApp().PTRNEXTGET(std::string(1, level), tree ? &holder : nullptr);
  // A failed counter answers "ERROR"; a node named after it would collide with the next one.
  if (code.size() != 6 || code.find_first_not_of("0123456789") != std::string::npos) return "";
  return std::string(1, level) + code;
}

}  // namespace tree

std::string DS_OUTLINES::fileName() { return runtime::defaultFolder() + "Outlines.dbf"; }

DS_OUTLINES::DS_OUTLINES(const std::string& /*folder*/, std::optional<bool> shared, bool readOnly,
                         const std::string& driver)
    : KELSERVER(fileName(), shared, readOnly, driver, "DS_OUTLINES") {
  if (USED()) ORDERSAVEINIT("Parent");
}

DS_OUTLINES::~DS_OUTLINES() = default;

}  // namespace data
