// Which tables this process has open, and through how many servers. The database functions
// need the tables to themselves: after the windows have been closed and the application's own
// servers too, anything still open here is a window that refused to close (an open edit).
#pragma once

#include <string>
#include <vector>

namespace data {

struct OpenTable {
  std::string name;  // upper case, as the table list names it
  int servers = 0;   // open servers (work areas) on it
};

// The named tables (any case; "NOTEKEEP") that have at least one open server in this process,
// in the order of the list.
std::vector<OpenTable> tablesOpenHere(const std::vector<std::string>& names);

}  // namespace data
