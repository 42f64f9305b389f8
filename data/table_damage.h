// Damaged tables: what the start finds when it opens every table once, and how a table that
// cannot be opened is named to the user. A table that does not open is left exactly as it is:
// nothing here writes to it, and the start bars it from every open for writing
// (xbase::WriteBar).
#pragma once

#include <string>
#include <vector>

namespace xbase {
class DBSERVER;
}

namespace data {

struct TableDamage {
  std::string name;    // as the user knows the file ("NOTEKEEP.DBF", "SysTable.DBF")
  std::string reason;  // the engine's reason
};

// Opens the table at path read-only (so that the look itself never writes) and closes it again:
// empty when it opened whole, else the reason it did not (damageOfOpenTable included).
std::string tableOpenFailure(const std::string& path);

// The same look for a table whose index is missing (one the start is about to build): the
// table opened read-only without its index. Empty when it opened whole.
std::string tableOpenFailureWithoutIndex(const std::string& path);

// The damage an open table shows without a walk: a record count the file does not hold (the
// engine opens such a table and refuses each missing record). Empty when there is none.
std::string damageOfOpenTable(xbase::DBSERVER& table);

// Whether the table at path reads whole as a copy would take it: its records and every memo
// (the index is not copied and is not looked at). Empty when it does, else the reason.
std::string tableCopyDamage(const std::string& path);

// The start's box: each table that could not be opened, why, and what the user can do.
std::string damageReport(const std::vector<TableDamage>& damaged);

// The box of a window whose server could not open its table: the file, why (looked at again
// now), and what mends it.
std::string windowTableDamageText(const xbase::DBSERVER& server);

// The box of a window that opens without the whole of a table it only takes lists from (a note
// window's topics, from the code table): the file, why, and that those lists are empty or cut
// short. Empty when the table opened and, looked at again now, reads whole; a server that is
// none says nothing either.
std::string listTableDamageText(const xbase::DBSERVER* server, const std::string& lists);

}  // namespace data
