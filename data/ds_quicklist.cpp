/*
 * Ties the generic tree-table server to the quick lists' own file and supplies the top-level rows
 * a new table starts with.
 */
#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "data/ds_quicklist.h"  // last: the table header withdraws the C library's EOF macro

namespace data {

std::string DS_QUICKLIST::fileName() { return runtime::defaultFolder() + "QLists.dbf"; }

DS_QUICKLIST::DS_QUICKLIST(const std::string& /*folder*/, std::optional<bool> shared, bool readOnly,
                           const std::string& driver)
    : TREEVIEWSERVER(fileName(), shared, readOnly, driver, "DS_QUICKLIST") {}

DS_QUICKLIST::~DS_QUICKLIST() = default;

std::vector<TreeDefault> DS_QUICKLIST::defaultLists(const std::string& companyName) {
  // The leading digit fixes the order, since a tree table shows siblings by code; counter codes
  // then sort after the seeds, 700000 following "6PERSN".
  std::vector<TreeDefault> lists{{"1NOTES", "pre-Notes", IMAGE},
                                 {"2EMAIL", "People to eMail", IMAGE},
                                 {"3DATES", "Important Dates", IMAGE},
                                 {"4CLASS", "Classes and Meetings", IMAGE},
                                 {"5TODOS", "Active Tasks", IMAGE}};
  const std::string company = text::trim(companyName);
  // A name of blanks trims to empty and adds no sixth list.
  if (!company.empty() && company != "<Unknown>") lists.push_back({"6PERSN", company, IMAGE});
  return lists;
}

}  // namespace data
