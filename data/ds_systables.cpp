#include "data/ds_systables.h"

#include <set>
#include <string>
#include <utility>

#include "core/app_interface.h"
#include "core/kelfilespec.h"
#include "data/ds_syscodes.h"
#include "platform/runtime/cp1252.h"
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

enum class ImportText { Kept, Converted, Refused };

bool importUnassigned1252(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// An imported line as the table holds it, in Windows-1252: a control character refuses it;
// UTF-8 (as most editors write) is converted, and refused when 1252 cannot hold a character;
// bytes that are no UTF-8 are taken as 1252 already (as an export of the table writes them).
ImportText importTableText(std::string& line) {
  bool ascii = true;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return ImportText::Refused;
    if (byte >= 0x80) ascii = false;
  }
  if (ascii) return ImportText::Kept;
  runtime::Cp1252::Encoded encoded = runtime::Cp1252::fromUtf8(line);
  if (!encoded.ok && !encoded.invalidUtf8) return ImportText::Refused;
  const std::string& bytes = encoded.ok ? encoded.bytes : line;
  for (const char c : bytes)
    if (importUnassigned1252(static_cast<unsigned char>(c))) return ImportText::Refused;
  if (!encoded.ok) return ImportText::Kept;
  line = std::move(encoded.bytes);
  return ImportText::Converted;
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

CodeList DS_SYSTABLES::FILLUSINGARRAYSUB(int mode, const std::string& type, const std::string& noneText, bool withNone,
                                         const std::string& order, bool trim) {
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

std::string DS_SYSTABLES::DESCKEY(const std::string& description) const {
  std::string key = text::trim(description);
  if (key.size() > descWidth_) key = text::trimRight(key.substr(0, descWidth_));
  return text::upper(key);
}

bool DS_SYSTABLES::importCodesHeld(const std::string& typeKey, const std::string& first, std::size_t count) {
  const uint64_t from = std::stoull(first);
  bool held = false;
  lookAside("TypeCode", [&] {
    // The first key at or after the block's first code: codes of one width sort as numbers.
    SEEK(xbase::Value(typeKey + first), true);
    if (EOF()) return;
    const std::string key = xbase::textOf(ORDERKEYVAL());
    if (key.compare(0, typeKey.size(), typeKey) != 0) return;
    const std::string code = text::trim(key.substr(typeKey.size()));
    if (code.size() != first.size() || code.find_first_not_of("0123456789") != std::string::npos) return;
    held = std::stoull(code) < from + count;
  });
  return held;
}

bool DS_SYSTABLES::DESCEXISTS(const std::string& type, const std::string& description) {
  if (!USED()) return false;
  // The whole key of "TypeDesc", padded: a seek matches any key that begins with the value,
  // so only the full width finds the one description and not a longer one that begins so.
  const std::string key = fitted(type, 2) + fitted(DESCKEY(description), descWidth_);
  bool found = false;
  lookAside("TypeDesc", [&] { found = SEEK(xbase::Value(key)) && !EOF(); });
  return found;
}

std::size_t DS_SYSTABLES::FILEINSERT(KELFILESPEC& file, const std::string& type, const std::string& counter) {
  if (!USED() || allBlank(type)) return 0;
  const std::string typeKey = fitted(type, 2);

  // The file's descriptions, in its order, each once, with their DESCKEY.
  std::vector<std::pair<std::string, std::string>> candidates;
  std::set<std::string> seen;
  std::size_t refusedText = 0;
  std::size_t converted = 0;
  while (!file.ISEOF()) {
    std::string line = text::trim(file.READLINE());
    if (line.empty()) continue;
    switch (importTableText(line)) {
      case ImportText::Refused: ++refusedText; continue;
      case ImportText::Converted: ++converted; break;
      case ImportText::Kept: break;
    }
    // A longer line could never be found again in the index and would come in anew each time.
    if (line.size() > descWidth_) line = text::trimRight(line.substr(0, descWidth_));
    std::string key = DESCKEY(line);
    if (!seen.insert(key).second) continue;
    candidates.emplace_back(std::move(line), std::move(key));
  }
  if (refusedText > 0)
    core::runningApp().ERR24(std::to_string(refusedText) +
                                 (refusedText == 1 ? " imported line was" : " imported lines were") +
                                 " refused: control characters, or characters the tables' code page (Windows-1252) "
                                 "cannot hold" +
                                 (converted > 0 ? "; " + std::to_string(converted) + " converted from UTF-8." : "."),
                             "ERROR");
  else if (converted > 0)
    core::runningApp().MSG24(std::to_string(converted) +
                             (converted == 1 ? " imported line was" : " imported lines were") +
                             " converted from UTF-8 to the tables' code page (Windows-1252).");
  if (candidates.empty()) return 0;
  // Those the type does not hold yet. One look aside for the whole file: switching order, scope
  // and filter away and back for every line costs more than the seeks themselves.
  std::vector<std::string> entries;
  lookAside("TypeDesc", [&] {
    for (auto& [line, key] : candidates) {
      // The whole key, padded, as DESCEXISTS seeks it: a shorter one would find a longer description.
      if (SEEK(xbase::Value(typeKey + fitted(key, descWidth_))) && !EOF()) continue;
      entries.push_back(std::move(line));
    }
  });
  if (entries.empty()) return 0;

  // Every code of the import in one locked step: a code handed out one at a time is first
  // committed to disk, which a long list would pay for once per line. A table brought from
  // elsewhere may hold codes of that block already; then each line takes its code alone, past
  // whatever the table holds (the block is left unused).
  const std::vector<std::string> firsts = dataApp().PTRRESERVEGET({{counter, static_cast<uint32_t>(entries.size())}});
  const bool blockFree = !firsts.empty() && !DS_SYSCODES::isFailure(firsts.front()) &&
                         !importCodesHeld(typeKey, firsts.front(), entries.size());
  std::vector<std::string> codes;
  codes.reserve(entries.size());
  if (blockFree) {
    const std::string& first = firsts.front();
    const uint64_t firstNumber = std::stoull(first);
    for (std::size_t i = 0; i < entries.size(); ++i) codes.push_back(text::zeroPadded(firstNumber + i, first.size()));
  } else {
    const CodeHolder holder{this, "TypeCode", typeKey, ""};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::string code = dataApp().PTRNEXTGET(counter, &holder);
      if (code.empty() || DS_SYSCODES::isFailure(code)) break;
      codes.push_back(std::move(code));
    }
  }
  if (codes.size() < entries.size()) {
    core::runningApp().ERR24("Nothing was imported: no new codes could be had for " + std::to_string(entries.size()) +
                                 (entries.size() == 1 ? " line." : " lines."),
                             "ERROR");
    return 0;
  }

  std::size_t added = 0;
  std::size_t refused = 0;
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  ORDERSAVE("TypeDesc");
  SETSCOPE("");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& code = codes[i];
    if (!APPENDFROMDELETED()) {
      ++refused;
      continue;
    }
    const uint32_t recno = RECNO();
    const std::string key = std::to_string(recno);
    if (!NETLOCK(key, kActivityEnteringData)) {
      // Give the blank record back for reuse rather than leave a row without a code.
      DELETE();
      UNLOCK(recno);
      ++refused;
      continue;
    }
    const bool written = FIELDPUT("SYSTYPE", typeKey) && FIELDPUT("SYSCODE", code) &&
                         FIELDPUT("SYSMARK", std::string(IMPORT_LETTER)) &&
                         FIELDPUT("SYSSORT", std::string(IMPORT_LETTER)) && FIELDPUT("SYSDESC", entries[i]);
    if (!written) {
      DELETE();
      ++refused;
    } else {
      ++added;
    }
    NETUNLOCK(key);
  }
  COMMIT();

  ORDERRESTORE();
  SETSCOPE(type);
  RECNORESTORE();
  RESETNOTIFICATION();
  if (added) NOTIFY(xbase::NotifyFileChange);
  if (refused)
    core::runningApp().ERR24(std::to_string(refused) + (refused == 1 ? " imported line was" : " imported lines were") +
                                 " not added: no free record or record lock could be had.",
                             "ERROR");
  return added;
}

}  // namespace data
