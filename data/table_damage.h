// Damaged tables: what the start finds when it opens every table once, and how a table that
// cannot be opened is named to the user. A table that does not open is left exactly as it is:
// nothing here writes to it, and the start bars it from every open for writing
// (xbase::WriteBar).
#pragma once

#include <string>
#include <vector>

#include "platform/system/file_system.h"

namespace xbase {
class DBSERVER;
}

namespace data {

struct TableDamage {
  std::string name;    // as the user knows the file ("NOTEKEEP.DBF", "SysTable.DBF")
  std::string reason;  // the engine's reason, or the refusal of tableAccessRefusal
  // The table is whole as far as anyone knows, but this user may not read or write one of its
  // files: named with its mode and owner, never as damage to be put back from a backup.
  bool refused = false;
  // What mends a refusal (accessRefusalMend's words, "start again"); "" for damage.
  std::string mend{};
};

// Why this process may not read and write the table at path or its memo or index file (each
// that is there): the file, the account, its mode and its owner, or the read-only file system
// it lies on (sys::accessRefusal); a table that cannot even be looked at is refused by the
// folder on its way that may not be entered. Nothing refused when it may.
sys::AccessRefusal tableAccessRefusal(const std::string& path);

// What mends a refusal, ending with what to do then ("start again"): "Give it back to ann (sudo
// chown ann: <file>) and start again.", "Give yourself the permission it lacks (chmod u+w
// <file>) and start again." for a file the user owns already.
std::string accessRefusalMend(const sys::AccessRefusal& refusal, const std::string& then);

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

// Whether the engine's reason is another program holding the table (opened exclusively there,
// held open while this one asked for it alone, or in the middle of a change past the wait): the
// table is not damaged, and is barred only until it is free (xbase::WriteBar::Cause::InUse).
bool tableHeldElsewhere(const std::string& reason);

// The start's box: each table that could not be opened, why, and what the user can do: a
// damaged one is mended by REINDEX or its backup, one this user may not write by giving it back
// (never by its backup, which would put older notes over the ones it holds).
std::string damageReport(const std::vector<TableDamage>& damaged);

// The box of a window whose server could not open its table: the file, why (looked at again
// now: a refusal of this user's access first), and what mends it.
std::string windowTableDamageText(const xbase::DBSERVER& server);

// The box of a window that opens without the whole of a table it only takes lists from (a note
// window's topics, from the code table): the file, why, and that those lists are empty or cut
// short. Empty when the table opened and, looked at again now, reads whole; a server that is
// none says nothing either.
std::string listTableDamageText(const xbase::DBSERVER* server, const std::string& lists);

}  // namespace data
