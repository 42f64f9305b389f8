// The server's text output: field texts, the printing run over the records into the output
// writer, fields into a text file, a record as one line, memo lines.
#include <memory>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/keldate.h"
#include "core/kelfilespec.h"
#include "core/string_functions.h"
#include "data/kelserver_parts.h"
#include "output/paramsprint.h"
#include "platform/runtime/memo_lines.h"
#include "platform/runtime/text_basics.h"
#include "data/kelserver.h"  // last: the table header withdraws the C library's EOF macro

namespace data {

::Value toCoreValue(const xbase::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return ::Value(*s);
  if (const auto* d = std::get_if<double>(&v)) return ::Value(*d);
  if (const auto* b = std::get_if<bool>(&v)) return ::Value(*b);
  if (const auto* d = std::get_if<xbase::Date>(&v)) {
    if (d->empty()) return ::Value(::Date());
    int y = 0, m = 0, day = 0;
    d->toYmd(y, m, day);
    return ::Value(::Date(y, m, day));
  }
  return ::Value();
}

using serverparts::isTagged;

std::string KELSERVER::fieldText(int pos) {
  if (pos < 1 || pos > FCOUNT() || EOF()) return "";
  const xbase::FieldInfo& info = table()->fields()[pos - 1];
  if (info.type == 'M') {
    const xbase::Value v = FIELDGET(pos);
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
  }
  return fieldTextOf(info, table()->fieldRaw(pos - 1));
}

std::string KELSERVER::fieldTextOf(const xbase::FieldInfo& info, std::string_view stored) {
  switch (info.type) {
    case 'N':
    case 'F': return text::trim(std::string(stored));
    case 'D': {
      const xbase::Date d = xbase::Date::fromDtos(stored);
      if (d.empty()) return ::Date().text();
      int y = 0, m = 0, day = 0;
      d.toYmd(y, m, day);
      return ::Date(y, m, day).text();
    }
    case 'L': {
      const char c = stored.empty() ? ' ' : stored[0];
      return c == 'T' || c == 't' || c == 'Y' || c == 'y' ? "T" : "F";
    }
  }
  return std::string(stored);
}

void KELSERVER::PRINTDETAIL(uint16_t, bool) {}

bool KELSERVER::PRINTSTART(uint16_t indent) {
  if (!PRINTPARAMS) return false;
  // PRINTDETAIL of the subclasses writes through PRINTPARAMS as well.
  PARAMSPRINT& out = *PRINTPARAMS;

  const std::string scope = out.CODETYPE();
  static const char* const kSubHeaders[] = {"CURRENT RECORD ONLY", "ALL TAGGED FILTERED-VIEW RECORDS",
                                            "ALL FILTERED-VIEW RECORDS", "ALL TAGGED RECORDS", "ALL RECORDS"};
  if (scope.size() == 1 && scope[0] >= '1' && scope[0] <= '5') out.HEADERSUB = kSubHeaders[scope[0] - '1'];
  out.HEADER = APP->SYSIDNAMETITLE() + " OUTPUT " + KELDATE().SAYDATEWITHDAYTIME();
  out.HEADERSUB += "\r\n";

  if (!out.FILEOPEN(KELFILESPEC::MODE_ASK)) {
    PRINTPARAMS.reset();
    return false;
  }
  SUSPENDNOTIFICATION();
  const uint32_t recno = RECNO();
  // The records are read here, on the GUI thread; a long run shows how far it is, keeps the
  // windows painted and stops when the user cancels it.
  const uint64_t total = scope == "5" ? LASTREC() : 0;
  uint64_t written = 0;
  bool going = true;
  auto print = [&] {
    PRINTDETAIL(indent, true);
    going = out.collecting(++written, total);
  };
  auto each = [&](bool taggedOnly) {
    bool more = GOTOP();
    while (going && more && !EOF()) {
      if (!taggedOnly || isTagged(*this)) print();
      more = SKIP();
    }
  };
  if (scope == "1") {
    if (!EOF()) PRINTDETAIL(indent, true);
  } else if (scope == "2") {
    each(true);
  } else if (scope == "3") {
    each(false);
  } else if (scope == "4" || scope == "5") {
    // Every record of the table, whatever the view shows; the view comes back exactly as it
    // was, with the filter that was installed (or none).
    const std::function<bool()> keptFilter = filterFn_;
    const std::function<bool(uint32_t)> keptTest = recordTest_;
    const std::string keptText = filterText_;
    CLEARFILTER();
    if (scope == "4") {
      ORDERSAVE("TAG");
      bool more = HASTAGORDER && SEEK(xbase::Value(std::string("X")));
      while (going && more && !EOF() && isTagged(*this)) {
        print();
        more = SKIP();
      }
      ORDERRESTORE();
    } else {
      each(false);
    }
    if (keptFilter) SETFILTER(keptFilter, keptText, keptTest);
  }
  GOTO(recno);
  RESETNOTIFICATION();
  if (!going) {
    out.cancelRun();
    PRINTPARAMS.reset();
    return false;
  }
  if (out.COUNT > 0)
    out.WRITE("*** EOF: " + std::to_string(out.COUNT) + " " + APP->SYSIDNAME() + " Note(s) printed ***\r\n");
  // The records were written into the run; only the target's answer says whether they arrived.
  const bool delivered = out.FILECLOSE();
  PRINTPARAMS.reset();
  return delivered;
}

void KELSERVER::FIELD2TEXT(KELFILESPEC& file, const std::vector<TextItem>& items, uint32_t limit) {
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  const bool numbered = limit > 0;
  const size_t width = std::to_string(limit).size();
  std::vector<int> positions;
  for (const TextItem& item : items)
    positions.push_back(std::holds_alternative<std::string>(item) ? FIELDPOS(std::get<std::string>(item)) : 0);
  uint32_t counter = 0;
  bool more = GOTOP();
  while (more && !EOF()) {
    std::string line;
    for (size_t i = 0; i < items.size(); ++i) {
      if (const int* blanks = std::get_if<int>(&items[i])) {
        if (*blanks > 0) line.append(static_cast<size_t>(*blanks), ' ');
      } else {
        line += fieldText(positions[i]);
      }
    }
    // A record whose items are all blank gives no line.
    line = text::trimRight(line);
    if (numbered) line = text::zeroPadded(++counter, width) + ") " + line;
    if (!line.empty()) file.WRITE(line);
    if (numbered && counter >= limit) break;
    more = SKIP();
  }
  RECNORESTORE();
  RESETNOTIFICATION();
}

std::string KELSERVER::RECORDASSTRING(const std::vector<std::pair<std::string, int>>& columns) {
  std::string out;
  for (const auto& [field, width] : columns) {
    out += ' ';
    out += PADRL(toCoreValue(FIELDGET(field)), width);
  }
  return out.empty() ? out : out.substr(1);
}

std::vector<std::string> KELSERVER::MEMO2ARRAY(const std::string& text, int width, int tabSize) {
  return runtime::memoLines(text, width, tabSize, true);
}

void KELSERVER::PRINTARRAYADD(const std::vector<std::string>& lines, std::size_t first, uint16_t indent) {
  for (std::size_t i = first; i < lines.size(); ++i) lineBuffer.push_back(std::string(indent, ' ') + lines[i]);
}

std::unique_ptr<PARAMSPRINT> newOutputWriter() {
  return std::make_unique<PARAMSPRINT>(dataApp().PATHRPT(), dataApp().SYSIDNAMETITLE());
}

}  // namespace data
