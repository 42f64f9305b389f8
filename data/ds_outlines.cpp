#include "platform/runtime/runtime_settings.h"
#include "data/ds_outlines.h"  // last: the table header withdraws the C library's EOF macro

namespace data {

std::string DS_OUTLINES::fileName() { return runtime::defaultFolder() + "Outlines.dbf"; }

DS_OUTLINES::DS_OUTLINES(const std::string& /*folder*/, std::optional<bool> shared, bool readOnly,
                         const std::string& driver)
    : TREEVIEWSERVER(fileName(), shared, readOnly, driver, "DS_OUTLINES") {}

DS_OUTLINES::~DS_OUTLINES() = default;

std::vector<TreeDefault> DS_OUTLINES::sections() {
  return {{"3BOOKS", "Books", 3},
          {"2REPRT", "Reports", 2},
          {"1PAPER", "Papers", 4},
          {"4FRGMT", "Fragments", 5},
          {"5ARCHV", "Archives", 6}};
}

}  // namespace data
