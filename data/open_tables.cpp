#include "data/open_tables.h"

#include "platform/runtime/text_basics.h"
#include "platform/table/dbserver.h"
#include "platform/table/work_areas.h"

namespace data {

std::vector<OpenTable> tablesOpenHere(const std::vector<std::string>& names) {
  std::vector<OpenTable> open;
  const xbase::WorkAreas& areas = xbase::WorkAreas::instance();
  for (const std::string& wanted : names) {
    OpenTable table{text::upper(wanted), 0};
    for (const auto& [area, alias] : areas.openAreas()) {
      const xbase::DBSERVER* server = areas.server(area);
      // The alias may carry a number for a second server; the file's base name does not.
      if (server && text::upper(server->FILESPEC().FILENAME()) == table.name) ++table.servers;
    }
    if (table.servers > 0) open.push_back(table);
  }
  return open;
}

}  // namespace data
