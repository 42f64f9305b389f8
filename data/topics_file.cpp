#include "data/topics_file.h"

#include "core/kelfilespec.h"
#include "data/ds_systables.h"
#include "platform/runtime/text_basics.h"

namespace data::topicsfile {
namespace {

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

}  // namespace

std::string idLine(const std::string& fileId) { return "File ID: " + fileId + " (Do NOT Remove!)"; }

bool carriesId(const std::string& line, const std::string& fileId) {
  return !fileId.empty() && line.size() >= 9 + fileId.size() && line.compare(9, fileId.size(), fileId) == 0;
}

std::size_t write(DS_SYSTABLES& table, KELFILESPEC& file, const std::string& type, const std::string& fileId) {
  // The header's own line end and the one the write adds leave the third line empty.
  file.WRITE(std::string(HEADER) + "\r\n" + idLine(fileId) + "\r\n");
  if (!table.USED()) return 0;
  std::size_t written = 0;
  const std::string wanted = text::fitted(type, 2);  // as SYSTYPE holds it
  table.lookAside("TypeDesc", [&] {
    for (bool more = table.SEEK(xbase::Value(wanted)); more && !table.EOF(); more = table.SKIP()) {
      if (xbase::textOf(table.FIELDGET("SYSTYPE")) != wanted) break;
      // As stored: the description with its trailing blanks, the field's 40 characters.
      const std::string description = xbase::textOf(table.FIELDGET("SYSDESC"));
      if (blank(description)) continue;
      file.WRITE(description);
      ++written;
    }
  });
  return written;
}

std::vector<std::string> listLines(DS_SYSTABLES& table, const std::string& type, bool developer,
                                   const std::string& title) {
  std::vector<std::string> lines{title, std::string(title.size(), '='), std::string()};
  if (!table.USED()) return lines;
  table.SUSPENDNOTIFICATION();
  table.ORDERSAVE("SortDesc");
  const std::string previousScope = table.SETSCOPE(type);
  for (bool more = !table.EOF(); more && !table.EOF(); more = table.SKIP()) {
    const std::string description = xbase::textOf(table.FIELDGET("SYSDESC"));
    std::string line = description;
    if (developer)
      line = xbase::textOf(table.FIELDGET("SYSCODE")) + "   " + xbase::textOf(table.FIELDGET("SYSMARK")) + "  " +
             xbase::textOf(table.FIELDGET("SYSSORT")) + " " + description;
    if (!blank(line)) lines.push_back(line);
  }
  // The first entry of the type in print order stays current.
  table.GOTOP();
  const uint32_t first = table.RECNO();
  // The order comes back with the scope it had.
  table.ORDERRESTORE();
  table.CURRENTSCOPE = previousScope;
  table.GOTO(first);
  table.RESETNOTIFICATION();
  return lines;
}

}  // namespace data::topicsfile
