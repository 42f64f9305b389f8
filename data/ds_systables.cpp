#include "data/ds_systables.h"

#include <string>
#include <utility>

#include "core/app_interface.h"
#include "core/kelfilespec.h"
#include "data/ds_syscodes.h"
#include "platform/runtime/text_basics.h"

namespace data {
namespace {

constexpr int32_t kActivityEnteringData = -14;  // "entering data"

bool allBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

using text::fitted;

std::size_t fieldWidth(const xbase::DBSERVER& server, const char* name, std::size_t fallback) {
  const int pos = server.FIELDPOS(name);
  if (pos == 0) return fallback;
  const xbase::Value length = server.FIELDINFO(3, pos);
  const auto* n = std::get_if<double>(&length);
  return n && *n > 0 ? static_cast<std::size_t>(*n) : fallback;
}

}  // namespace

DS_SYSTABLES::DS_SYSTABLES(const std::string& folder, std::optional<bool> shared, bool readOnly,
                           const std::string& driver)
    : KELSERVER(folder + "SysTable.DBF", shared, readOnly, driver, "DS_SYSTABLES") {
  if (!USED()) return;
  ORDERSAVEINIT("TypeDesc");
  codeWidth_ = fieldWidth(*this, "SYSCODE", codeWidth_);
  descWidth_ = fieldWidth(*this, "SYSDESC", descWidth_);
}

DS_SYSTABLES::~DS_SYSTABLES() { CLOSE(); }

CodeList DS_SYSTABLES::FILLUSINGARRAYSUB(int mode, const std::string& type, const std::string& noneText,
                                         bool withNone, const std::string& order, bool trim) {
  CodeList list;
  if (withNone) list.push_back({noneText.empty() ? "<none>" : noneText, std::string(codeWidth_, '0')});
  if (!USED()) return list;

  if (!order.empty()) ORDERSAVE(order);
  const std::string wanted = fitted(type, 2);
  if (SEEK(type)) {
    for (; !EOF() && xbase::textOf(FIELDGET("SYSTYPE")) == wanted; SKIP()) {
      std::string description = xbase::textOf(FIELDGET("SYSDESC"));
      if (trim) description = text::trimRight(description);
      std::string code = xbase::textOf(FIELDGET("SYSCODE"));
      if (mode == MODE_EXTENDED) code += xbase::textOf(FIELDGET("SYSMARK")) + xbase::textOf(FIELDGET("SYSSORT"));
      list.push_back({std::move(description), std::move(code)});
    }
  }
  if (!order.empty()) {
    const uint32_t stoppedAt = RECNO();
    ORDERRESTORE();
    GOTO(stoppedAt);
  }
  return list;
}

CodeList DS_SYSTABLES::FILLUSINGARRAYGET(const std::string& type, const std::string& noneText, bool withNone,
                                         const std::string& order, bool trim) {
  return FILLUSINGARRAYSUB(MODE_CODE, type, noneText, withNone, order, trim);
}

CodeList DS_SYSTABLES::FILLUSINGARRAYEXGET(const std::string& type, const std::string& noneText, bool withNone,
                                           const std::string& order, bool trim) {
  return FILLUSINGARRAYSUB(MODE_EXTENDED, type, noneText, withNone, order, trim);
}

std::string DS_SYSTABLES::DESCGET(const std::string& type, const std::string& code) {
  std::string answer = "<unknown>";
  if (!USED()) return answer;
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  ORDERSAVE("TypeCode");
  // The whole key, padded: a shorter code must not find a longer one that begins with it.
  if (SEEK(fitted(type, 2) + fitted(code, codeWidth_))) answer = xbase::textOf(FIELDGET("SYSDESC"));
  ORDERRESTORE();
  RECNORESTORE();
  RESETNOTIFICATION();
  return answer;
}

std::string DS_SYSTABLES::DESCEXGET(const std::string& type, const std::string& extendedCode) {
  return DESCGET(type, extendedCode.substr(0, codeWidth_));
}

std::size_t DS_SYSTABLES::FILEINSERT(KELFILESPEC& file, const std::string& type, const std::string& counter) {
  if (!USED() || allBlank(type)) return 0;
  std::size_t added = 0;
  std::size_t refused = 0;
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  ORDERSAVE("TypeDesc");
  SETSCOPE("");
  const std::string typeKey = fitted(type, 2);

  while (!file.ISEOF()) {
    std::string line = file.READLINE();
    if (allBlank(line)) continue;
    // A longer line could never be found again in the index and would come in anew each time.
    if (line.size() > descWidth_) line.resize(descWidth_);
    if (SEEK(typeKey + text::upper(line))) continue;

    if (!APPENDFROMDELETED()) {
      ++refused;
      continue;
    }
    const uint32_t recno = RECNO();
    const std::string key = std::to_string(recno);
    const bool locked = NETLOCK(key, kActivityEnteringData);
    // Never a code the table holds already (a code table brought from elsewhere).
    const CodeHolder holder{this, "TypeCode", typeKey, ""};
    const std::string code = locked ? dataApp().PTRNEXTGET(counter, &holder) : std::string();
    if (!locked || code.empty() || DS_SYSCODES::isFailure(code)) {
      // Give the blank record back for reuse rather than leave a row without a code.
      DELETE();
      COMMIT();
      if (locked)
        NETUNLOCK(key);
      else
        UNLOCK(recno);
      ++refused;
      continue;
    }
    const bool written = FIELDPUT("SYSTYPE", typeKey) && FIELDPUT("SYSCODE", code) &&
                         FIELDPUT("SYSMARK", std::string(IMPORT_LETTER)) &&
                         FIELDPUT("SYSSORT", std::string(IMPORT_LETTER)) && FIELDPUT("SYSDESC", line) &&
                         COMMIT();
    if (!written) {
      DELETE();
      COMMIT();
      ++refused;
    } else {
      ++added;
    }
    NETUNLOCK(key);
  }

  ORDERRESTORE();
  SETSCOPE(type);
  RECNORESTORE();
  RESETNOTIFICATION();
  if (added) NOTIFY(xbase::NotifyFileChange);
  if (refused)
    core::runningApp().ERR24(std::to_string(refused) + (refused == 1 ? " imported line was" : " imported lines were") +
                                 " not added: no free record, record lock or new code could be had.",
                             "ERROR");
  return added;
}

}  // namespace data
