#include "data/table_damage.h"

#include <algorithm>

#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/system/user_account.h"
#include "platform/table/dbserver.h"

namespace data {

// The engine's refusals of a table another handle holds exclusively, that others hold open while
// this one asked for it alone, or that another program was still in the middle of changing when
// the engine's wait for it ended.
bool tableHeldElsewhere(const std::string& reason) {
  return reason.find("opened exclusively elsewhere") != std::string::npos ||
         reason.find("the table is in use elsewhere") != std::string::npos;
}

std::string damageOfOpenTable(xbase::DBSERVER& table) {
  const uint32_t count = table.LASTREC();
  if (count == 0 || table.GOTO(count)) return {};
  return table.LASTERROR().empty()
             ? table.FILESPEC().FILENAME() + ": record " + std::to_string(count) + " cannot be read"
             : table.LASTERROR();
}

std::string tableOpenFailure(const std::string& path) {
  xbase::DBSERVER table(path, true, true);
  if (!table.USED()) return table.LASTERROR().empty() ? path + ": the table could not be opened" : table.LASTERROR();
  std::string damage = damageOfOpenTable(table);
  table.CLOSE();
  return damage;
}

std::string tableOpenFailureWithoutIndex(const std::string& path) {
  xbase::DBSERVER table(path, xbase::DBSERVER::WithoutIndex{});
  if (!table.USED()) return table.LASTERROR().empty() ? path + ": the table could not be opened" : table.LASTERROR();
  return damageOfOpenTable(table);
}

std::string tableCopyDamage(const std::string& path) {
  xbase::DBSERVER table(path, xbase::DBSERVER::WithoutIndex{});
  if (!table.USED()) return table.LASTERROR().empty() ? path + ": the table could not be opened" : table.LASTERROR();
  if (std::string damage = damageOfOpenTable(table); !damage.empty()) return damage;
  const std::vector<xbase::FieldDef> fields = table.DBSTRUCT();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type != 'M') continue;
    table.MEMOFIND(int(i) + 1, [](std::string_view) { return false; });
    if (!table.LASTERROR().empty()) return table.LASTERROR();
  }
  return {};
}

sys::AccessRefusal tableAccessRefusal(const std::string& path) {
  const std::string table = sys::resolvePath(path);
  const std::size_t slash = table.rfind('/');
  const std::size_t dot = table.rfind('.');
  const std::string base =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? table : table.substr(0, dot);
  for (const std::string& file : {table, sys::resolvePath(base + ".fpt"), sys::resolvePath(base + ".cdx")})
    if (sys::AccessRefusal refusal = sys::accessRefusal(file)) return refusal;
  return {};
}

std::string accessRefusalMend(const sys::AccessRefusal& refusal, const std::string& then) {
  std::string mend = refusal.mend;
  if (!mend.empty()) mend[0] = text::upper(mend[0]);
  return mend + " and " + then + ".";
}

namespace {

// Said in both boxes: what the user can do, and that nothing was changed.
const char* const kDamageAdvice =
    "Nothing has been written to a table that could not be opened.  A damaged index (.CDX) is "
    "rebuilt by REINDEX in the ToolKit; a damaged table (.DBF) or memo file (.FPT) is put back "
    "from its backup.";

// Said of a table another program (or another copy of this one) holds open exclusively: it is
// whole, and nothing about it is to be mended or put back.
const char* const kHeldAdvice =
    "A table held by another program is not damaged: nothing has been written to it.  Close the "
    "other program (or the other copy of this one) and start again.";

// The advice for the reasons given: the damage advice only where a table may be damaged.
std::string adviceFor(const std::vector<std::string>& reasons) {
  std::string advice;
  if (std::any_of(reasons.begin(), reasons.end(), tableHeldElsewhere)) advice += kHeldAdvice;
  if (!std::all_of(reasons.begin(), reasons.end(), tableHeldElsewhere))
    advice += (advice.empty() ? "" : "  ") + std::string(kDamageAdvice);
  return advice;
}

// The engine's reasons begin with the file's name; the boxes name the file before the reason
// already, so it is said once.
std::string reasonOf(const std::string& name, const std::string& reason) {
  const std::string head = name + ": ";
  if (reason.size() > head.size() && sys::equalsNoCase(std::string_view(reason).substr(0, head.size()), head))
    return reason.substr(head.size());
  return reason;
}

}  // namespace

std::string damageReport(const std::vector<TableDamage>& damaged) {
  std::vector<const TableDamage*> broken, refused;
  for (const TableDamage& table : damaged) (table.refused ? refused : broken).push_back(&table);
  const auto counted = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " table" : " tables"); };
  std::string text;
  if (!broken.empty()) {
    std::vector<std::string> reasons;
    for (const TableDamage* table : broken) reasons.push_back(table->reason);
    const bool allHeld = std::all_of(reasons.begin(), reasons.end(), tableHeldElsewhere);
    text =
        std::string(allHeld ? "FILES IN USE: " : "DAMAGED FILES: ") + counted(broken.size()) + " could not be opened.";
    for (const TableDamage* table : broken) text += "\r\n" + table->name + ": " + reasonOf(table->name, table->reason);
    text += "\r\n" + adviceFor(reasons);
  }
  if (!refused.empty()) {
    if (!text.empty()) text += "\r\n\r\n";
    text += "FILES THAT MAY NOT BE WRITTEN: " + counted(refused.size()) + " could not be opened by " +
            sys::loginName() + ".";
    for (const TableDamage* table : refused) text += "\r\n" + table->name + ": " + table->reason + ".";
    // Each mend once: the tables of one folder that may not be entered share it.
    std::vector<std::string> mends;
    for (const TableDamage* table : refused)
      if (std::find(mends.begin(), mends.end(), table->mend) == mends.end()) mends.push_back(table->mend);
    text += "\r\nNothing has been written to " + std::string(refused.size() == 1 ? "it" : "them") +
            ", and nothing is put in " + (refused.size() == 1 ? "its" : "their") + " place.";
    for (const std::string& mend : mends) text += "  " + mend;
  }
  return text;
}

namespace {

// The box of a window over a table this user may not read or write; empty when it may.
std::string refusedTableText(const std::string& path, const std::string& name, const std::string& what) {
  const sys::AccessRefusal refusal = tableAccessRefusal(path);
  if (!refusal) return {};
  return name + " may not be written by " + sys::loginName() + ", so " + what + ".\r\n" + refusal.words +
         ".\r\nNothing has been written to it.  " + accessRefusalMend(refusal, "start again");
}

}  // namespace

std::string windowTableDamageText(const xbase::DBSERVER& server) {
  const std::string path = server.FILESPEC().FULLPATH();
  // Named as it stands on disk (QLISTS.DBF, not the program's QLists.dbf), a folder or a link
  // at its name too.
  const std::string shown = sys::resolvePath(path);
  const std::string name = shown.substr(shown.rfind('/') + 1);
  if (std::string refused = refusedTableText(path, name, "this window cannot open"); !refused.empty()) return refused;
  std::string reason = tableOpenFailure(path);
  if (reason.empty()) reason = server.LASTERROR();
  return name + " could not be opened, so this window cannot open.\r\n" + reasonOf(name, reason) + "\r\n" +
         adviceFor({reason});
}

std::string listTableDamageText(const xbase::DBSERVER* server, const std::string& lists) {
  if (!server) return {};
  const std::string path = server->FILESPEC().FULLPATH();
  std::string reason = tableOpenFailure(path);
  if (reason.empty() && !server->USED())
    reason = server->LASTERROR().empty() ? path + ": the table is not open" : server->LASTERROR();
  if (reason.empty()) return {};
  // Named as it stands on disk (QLISTS.DBF, not the program's QLists.dbf), a folder or a link
  // at its name too.
  const std::string shown = sys::resolvePath(path);
  const std::string name = shown.substr(shown.rfind('/') + 1);
  if (std::string refused = refusedTableText(path, name, "the " + lists + " of this window are empty or incomplete");
      !refused.empty())
    return refused;
  return name + " could not be opened whole, so the " + lists + " of this window are empty or incomplete.\r\n" +
         reasonOf(name, reason) + "\r\n" + adviceFor({reason});
}

}  // namespace data
