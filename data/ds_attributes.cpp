#include "platform/runtime/text_basics.h"
#include "platform/runtime/runtime_settings.h"
#include "data/ds_systables.h"
#include "data/ds_attributes.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

constexpr std::size_t kAttributeCodeWidth = 6;

// A code as the six-character field holds it.
std::string fieldCode(const std::string& code) { return text::fitted(code, kAttributeCodeWidth); }

std::string currentOrder(const xbase::DBSERVER& server) {
  return text::upper(xbase::textOf(server.ORDERINFO(xbase::DBOI_NAME)));
}

}  // namespace

std::string DS_ATTRIBUTES::fileName() { return runtime::defaultFolder() + "Attribs.dbf"; }

DS_ATTRIBUTES::DS_ATTRIBUTES(const std::string& /*file*/, std::optional<bool> shared, bool readOnly,
                             const std::string& driver)
    : KELSERVER(fileName(), shared, readOnly, driver, "DS_ATTRIBUTES") {
  if (USED()) ORDERSAVEINIT("NoteCode");
}

DS_ATTRIBUTES::~DS_ATTRIBUTES() = default;

std::size_t DS_ATTRIBUTES::DELETEGROUP(const std::string& noteCode) {
  // A blank code would address the rows of no note at all.
  if (!USED() || text::trim(noteCode).empty()) return 0;
  const std::string code = fieldCode(noteCode);
  // The seek is by note code; should a caller have left another order active, the rows of the
  // note are still the ones found.
  const bool switched = currentOrder(*this) != "NOTECODE";
  if (switched) ORDERSAVE("NoteCode");
  std::size_t count = 0;
  bool more = SEEK(xbase::Value(code));
  while (more && !EOF() && xbase::textOf(FIELDGET("NOTECODE")) == code) {
    if (!DELETE()) break;
    ++count;
    more = SKIP();
  }
  if (switched) ORDERRESTORE();
  return count;
}

std::size_t DS_ATTRIBUTES::DELETEATTRIBUTE(const std::string& topicCode) {
  if (!USED() || text::trim(topicCode).empty()) return 0;
  const std::string code = fieldCode(topicCode);
  ORDERSAVE("SysCode");
  std::size_t count = 0;
  bool more = SEEK(xbase::Value(code));
  while (more && !EOF() && xbase::textOf(FIELDGET("SYSCODE")) == code) {
    if (!DELETE()) break;
    ++count;
    more = SKIP();
  }
  if (count > 0) COMMIT();
  ORDERRESTORE();
  return count;
}

std::vector<std::pair<std::string, std::string>> DS_ATTRIBUTES::REPORTARRAY(const std::string& codeType) {
  std::vector<std::pair<std::string, std::string>> report;
  if (!USED() || !NETLOCK("FILE", 5)) return report;
  DS_SYSTABLES* tables = APP->TABLES();
  SETFILTER([this] { return !DELETED(); }, "!Deleted()");
  ORDERSAVE("SysCode");
  bool more = GOTOP();
  while (more && !EOF()) {
    const std::string code = xbase::textOf(FIELDGET("SYSCODE"));
    const std::string description =
        text::trimRight(tables ? tables->DESCGET(codeType, code) : std::string("<unknown>"));
    long count = 0;
    while (more && !EOF() && xbase::textOf(FIELDGET("SYSCODE")) == code) {
      ++count;
      more = SKIP();
    }
    if (description != "<unknown>") report.emplace_back(description, std::to_string(count));
  }
  ORDERRESTORE();
  CLEARFILTER();
  NETUNLOCK("FILE");
  return report;
}

long DS_ATTRIBUTES::SYSCODEREPLACE(const std::string& oldCode, const std::string& newCode) {
  // A blank old code would seek every row; equal codes would find the same row for ever.
  if (!USED() || text::trim(oldCode).empty() || text::trim(newCode).empty()) return 0;
  const std::string from = fieldCode(oldCode);
  const std::string to = fieldCode(newCode);
  if (from == to) return 0;
  if (!NETLOCK("FILE", 7)) return 0;
  ORDERSAVE("SysCode");

  // The old topic's rows, gathered before any of them changes: every write moves a row within
  // this order.
  struct Link {
    uint32_t recno;
    std::string noteCode;
  };
  std::vector<Link> links;
  bool more = SEEK(xbase::Value(from));
  while (more && !EOF() && xbase::textOf(FIELDGET("SYSCODE")) == from) {
    if (!DELETED()) links.push_back({RECNO(), xbase::textOf(FIELDGET("NOTECODE"))});
    more = SKIP();
  }

  long moved = 0;
  for (const Link& link : links) {
    // A note that carries the new topic already keeps that link; its old link goes.
    const bool linked = SEEK(xbase::Value(to + link.noteCode)) && !DELETED();
    if (!GOTO(link.recno)) continue;
    const bool ok = linked ? DELETE() : FIELDPUT("SYSCODE", xbase::Value(to));
    if (ok) ++moved;
  }
  COMMIT();
  NETUNLOCK("FILE");
  ORDERRESTORE();
  return moved;
}

}  // namespace data
