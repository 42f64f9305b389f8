#include "data/ds_syscodes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"

namespace data {
namespace {

constexpr int32_t kActivityPtrCode = -2;  // "accessing PTR Code"
constexpr int kCodeFieldWidth = 10;       // PTRCODE C 10

// The number a code text stands for; nullopt for anything but digits (blanks around them
// allowed, all blanks read as 0) or a number too large to be a code at all.
std::optional<uint64_t> codeNumber(const std::string& text) {
  const std::string digits = text::trim(text);
  uint64_t number = 0;
  int significant = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    if (number == 0 && c == '0') continue;
    if (++significant > kCodeFieldWidth) return std::nullopt;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  return number;
}

uint64_t largestOfWidth(int width) {
  uint64_t largest = 1;
  for (int i = 0; i < width; ++i) largest *= 10;
  return largest - 1;
}

// The row's width when it is one a code can have, else 0.
int rowWidth(const xbase::Value& value) {
  const auto* number = std::get_if<double>(&value);
  if (!number || !std::isfinite(*number)) return 0;
  const int width = static_cast<int>(*number);
  return width >= 1 && width <= 9 ? width : 0;
}

// A field value as text: characters as stored, numbers without blanks, dates as yyyymmdd,
// logicals "T" or "F".
std::string valueAsText(const xbase::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<double>(&value)) {
    if (std::isfinite(*number) && *number == std::floor(*number) && std::fabs(*number) < 1e15)
      return std::to_string(static_cast<long long>(*number));
    return runtime::numberText(*number);
  }
  if (const auto* date = std::get_if<xbase::Date>(&value)) return date->dtos();
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "T" : "F";
  return {};
}

bool validName(const std::string& name) { return name.size() == 1 && name[0] != ' '; }

// The code of the width that follows the prefix at the start of the text, when there is one.
std::optional<uint64_t> codeAfter(std::string_view text, const std::string& prefix, int width) {
  if (text.size() < prefix.size() + size_t(width) || text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  uint64_t number = 0;
  for (char c : text.substr(prefix.size(), size_t(width))) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + uint64_t(c - '0');
  }
  return number;
}

// The highest code of the width among the keys of the table's current order that begin with
// the prefix; 0 when none. Codes of the width lie last among those keys: only keys with other
// bytes after the prefix (letters, marks) sort after them and are passed over.
uint64_t highestHeld(KELSERVER& table, const std::string& prefix, int width) {
  for (bool more = table.SEEK(xbase::Value(prefix), false, true); more && !table.EOF(); more = table.SKIP(-1)) {
    const std::string key = xbase::textOf(table.ORDERKEYVAL());
    if (key.compare(0, prefix.size(), prefix) != 0) break;
    if (const std::optional<uint64_t> code = codeAfter(key, prefix, width)) return *code;
  }
  return 0;
}

// The least code of the width whose text sorts after the code that follows the prefix at the
// start of the text, digits or not (a seeded list's "5TODOS": "600000"); nullopt when the text
// holds no code of the prefix, or when only a wider code would sort after it. A code of digits
// answers the one after it, even past the width: that counter has no code left.
std::optional<uint64_t> firstCodeSortingAfter(std::string_view text, const std::string& prefix, int width) {
  if (text.size() < prefix.size() + size_t(width) || text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string_view code = text.substr(prefix.size(), size_t(width));
  std::size_t digits = 0;
  uint64_t lead = 0;
  for (; digits < code.size() && code[digits] >= '0' && code[digits] <= '9'; ++digits)
    lead = lead * 10 + uint64_t(code[digits] - '0');
  if (digits == code.size()) return lead + 1;
  const uint64_t scale = largestOfWidth(width - int(digits)) + 1;
  // A blank or a mark below "0" after the digits: those digits followed by zeros sort after it.
  if (code[digits] < '0') return lead * scale;
  // A letter: only a greater leading number does.
  if (digits == 0 || lead + 1 > largestOfWidth(int(digits))) return std::nullopt;
  return (lead + 1) * scale;
}

struct CodesInUse {
  // A record of the table holds the wanted code, or (a tree table) a code it would not sort
  // after.
  bool holdsWanted = false;
  // The code to move past: the highest code of the width the table holds; for a tree table the
  // one before the first code that sorts after every code it holds. 0 when none.
  uint64_t highest = 0;
  // Among them a code of digits at or past the wanted one, one the counter would have handed
  // out: the counter fell behind its table (a table copied or restored from elsewhere), which is
  // a repair. Moving past the seeded codes of letters of a tree table is the design (a fresh
  // installation's first list): nothing to log.
  bool behind = false;
};

// What the holder's table holds of the codes first to last of a counter: whether it holds any
// of them, and (when it does) the highest code of the width it holds. A table without an order
// on the codes (the tree tables) shows its rows in the order of their codes: a new node is
// shown after its siblings, so the codes must sort after every code the table holds, the
// seeded ones of letters among them, or the node would come back first at the next reading.
CodesInUse codesInRange(const CodeHolder& holder, int width, uint64_t first, uint64_t last) {
  CodesInUse used;
  KELSERVER& table = *holder.table;
  if (holder.order.empty() || !table.ORDEREXISTS(holder.order)) {
    const int pos = table.FIELDPOS(holder.field);
    if (pos == 0) return used;
    const xbase::FieldInfo& info = table.table()->fields()[size_t(pos) - 1];
    // No order on the codes: every record is read, in bulk, without moving the server.
    uint64_t after = 0;
    uint64_t afterDigits = 0;
    table.RECORDSCAN([&](uint32_t, std::string_view record) {
      const std::string_view child = record.substr(info.offset, info.length);
      const std::optional<uint64_t> code = firstCodeSortingAfter(child, holder.prefix, width);
      if (!code) return;
      after = std::max(after, *code);
      if (codeAfter(child, holder.prefix, width)) afterDigits = std::max(afterDigits, *code);
    });
    if (after > first) used = {true, after - 1, afterDigits > first};
    return used;
  }
  // The first key at or after the range's first code tells whether the range is free.
  table.lookAside(holder.order, [&] {
    table.SEEK(xbase::Value(holder.prefix + text::zeroPadded(first, width)), true);
    if (table.EOF()) return;
    const std::optional<uint64_t> code = codeAfter(xbase::textOf(table.ORDERKEYVAL()), holder.prefix, width);
    used.holdsWanted = code && *code <= last;
    used.behind = used.holdsWanted;
    if (used.holdsWanted) used.highest = highestHeld(table, holder.prefix, width);
  });
  return used;
}

}  // namespace

DS_SYSCODES::DS_SYSCODES(const std::string& folder, std::optional<bool> shared, bool readOnly,
                         const std::string& driver)
    : KELSERVER(folder + "SysCodes.DBF", shared, readOnly, driver, "DS_SysCodes") {}

DS_SYSCODES::~DS_SYSCODES() { CLOSE(); }

uint32_t DS_SYSCODES::findRow(const std::string& name) {
  if (!USED() || !validName(name)) return 0;
  for (GOTOP(); !EOF(); SKIP()) {
    if (DELETED()) continue;
    if (xbase::textOf(FIELDGET("PTRDEFINE")) == name) return RECNO();
  }
  return 0;
}

uint32_t DS_SYSCODES::createRowLocked(const std::string& name, int width, const std::string& code, bool& created) {
  created = false;
  // The table lock makes "look, then append" one step, so two stations starting the same
  // counter at once cannot both create it and hand out its first code twice.
  if (!NETLOCK("FILE", kActivityPtrCode)) return 0;
  if (uint32_t existing = findRow(name)) return existing;
  if (!APPEND()) {
    dataApp().ERRLOGWRITE("Counter " + name + " could not be added: " + LASTERROR());
    NETUNLOCK("FILE");
    return 0;
  }
  const uint32_t recno = RECNO();
  const bool written = FIELDPUT("PTRDEFINE", name) && FIELDPUT("PTRCODE", code) &&
                       FIELDPUT("PTRLEN", static_cast<double>(width)) && COMMIT();
  if (!written) {
    // Leave no half-made counter behind: a row without its name is never found again.
    FIELDPUT("PTRDEFINE", std::string(" "));
    DELETE();
    COMMIT();
    NETUNLOCK("FILE");
    return 0;
  }
  created = true;
  return recno;
}

bool DS_SYSCODES::PTRINIT(const std::string& name, int width) {
  if (!USED() || !validName(name) || width < 1 || width > 9) return false;
  if (findRow(name)) return true;
  bool created = false;
  const uint32_t recno = createRowLocked(name, width, std::string(static_cast<std::size_t>(width), '0'), created);
  if (!recno) return false;
  NETUNLOCK("FILE");
  return true;
}

std::string DS_SYSCODES::PTRSET(const std::string& name, const std::string& value) {
  std::string previous = "<?>";
  if (!USED() || !validName(name)) return previous;
  const std::optional<uint64_t> number = [&]() -> std::optional<uint64_t> {
    if (value.empty()) return std::nullopt;
    const std::optional<uint64_t> code = codeNumber(value);
    if (code && !text::trim(value).empty()) return code;
    dataApp().ERRLOGWRITE("Counter " + name + " not set: \"" + value + "\" is not a code");
    return std::nullopt;
  }();
  for (GOTOP(); !EOF(); SKIP()) {
    if (DELETED() || xbase::textOf(FIELDGET("PTRDEFINE")) != name) continue;
    const uint32_t recno = RECNO();
    const std::string key = std::to_string(recno);
    previous = xbase::textOf(FIELDGET("PTRCODE"));
    if (!number || !NETLOCK(key, kActivityPtrCode)) continue;
    previous = xbase::textOf(FIELDGET("PTRCODE"));  // as the lock re-read it
    const int width = rowWidth(FIELDGET("PTRLEN"));
    if (width == 0 || *number > largestOfWidth(width)) {
      dataApp().ERRLOGWRITE("Counter " + name + " not set: \"" + value + "\" does not fit its width");
    } else {
      FIELDPUT("PTRCODE", text::zeroPadded(*number, width));
      COMMIT();
    }
    NETUNLOCK(key);
    GOTO(recno);
  }
  return previous;
}

std::string DS_SYSCODES::PTRNEXT(const std::string& name) { return PTRNEXT(name, nullptr); }

std::string DS_SYSCODES::PTRNEXT(const std::string& name, const CodeHolder* holder) {
  if (!USED()) return FAILED;
  if (!validName(name)) {
    dataApp().ERRLOGWRITE("Counter name not valid: \"" + name + "\"");
    return FAILED;
  }
  uint32_t recno = findRow(name);
  std::string key;
  if (recno) {
    key = std::to_string(recno);
    GOTO(recno);
    if (!NETLOCK(key, kActivityPtrCode)) return FAILED;
  } else {
    bool created = false;
    // A new counter starts past whatever its table holds already.
    const std::optional<uint64_t> start = freeCodeAfter(0, DEFAULT_WIDTH, name, holder);
    if (!start) return FAILED;
    const std::string first = text::zeroPadded(*start, DEFAULT_WIDTH);
    recno = createRowLocked(name, DEFAULT_WIDTH, first, created);
    if (!recno) return FAILED;
    if (created) {
      NETUNLOCK("FILE");
      return first;
    }
    // Another station started the counter meanwhile: advance its row, still under the table lock.
    key = "FILE";
    GOTO(recno);
  }

  // The lock re-read the row: what another station handed out is counted on from here.
  std::string answer = FAILED;
  const std::string current = xbase::textOf(FIELDGET("PTRCODE"));
  const int width = rowWidth(FIELDGET("PTRLEN"));
  const std::optional<uint64_t> number = codeNumber(current);
  if (width == 0 || !number) {
    dataApp().ERRLOGWRITE("Counter " + name + " is damaged: code \"" + current + "\"");
  } else if (const std::optional<uint64_t> free = freeCodeAfter(*number, width, name, holder)) {
    const std::string next = text::zeroPadded(*free, width);
    if (FIELDPUT("PTRCODE", next) && COMMIT()) answer = next;
  }
  NETUNLOCK(key);
  return answer;
}

std::optional<uint64_t> DS_SYSCODES::freeCodeAfter(uint64_t number, int width, const std::string& name,
                                                   const CodeHolder* holder) {
  const uint64_t largest = largestOfWidth(width);
  auto exhausted = [&](uint64_t last) -> std::optional<uint64_t> {
    // One more would need a wider code than every table keeps: hand out nothing.
    dataApp().ERRLOGWRITE("Counter " + name + " has no code left after " + text::zeroPadded(last, width));
    return std::nullopt;
  };
  if (number >= largest) return exhausted(number);
  const uint64_t next = number + 1;
  if (!holder || !holder->table || !holder->table->USED()) return next;
  const CodesInUse used = codesInRange(*holder, width, next, next);
  if (!used.holdsWanted) return next;
  if (used.highest >= largest) return exhausted(used.highest);
  if (used.behind)
    dataApp().REPAIRLOGWRITE("Counter " + name + " was behind its table, which holds " + text::zeroPadded(next, width) +
                             " or a code sorting after it: moved past " + text::zeroPadded(used.highest, width));
  return used.highest + 1;
}

std::string DS_SYSCODES::PTRFIND(KELSERVER& server, const std::string& field) {
  if (!server.USED() || server.FIELDPOS(field) == 0) return {};
  server.SUSPENDNOTIFICATION();
  server.RECNOSAVE();
  xbase::Value greatest;
  bool first = true;
  for (server.GOTOP(); !server.EOF(); server.SKIP()) {
    xbase::Value value = server.FIELDGET(field);
    if (first || greatest < value) greatest = std::move(value);
    first = false;
  }
  server.RECNORESTORE();
  server.RESETNOTIFICATION();
  if (first) return {};
  return valueAsText(greatest);
}

std::vector<std::string> DS_SYSCODES::PTRRESERVE(const std::vector<std::pair<std::string, uint32_t>>& blocks,
                                                 const CodeHolder* holder) {
  if (!USED() || blocks.empty()) return {};
  for (const auto& [name, count] : blocks) {
    if (!validName(name) || count == 0) {
      dataApp().ERRLOGWRITE("Counter block not valid: \"" + name + "\" x " + std::to_string(count));
      return {};
    }
  }
  // One table lock for every counter: the codes of the whole block are taken at once, and the
  // rows read under it are what every other station has handed out.
  if (!NETLOCK("FILE", kActivityPtrCode)) return {};
  struct Counter {
    uint32_t recno = 0;  // 0: a row to create
    int width = DEFAULT_WIDTH;
    uint64_t last = 0;
  };
  std::map<std::string, Counter> counters;
  std::vector<std::string> firsts;
  bool ok = true;
  for (const auto& [name, count] : blocks) {
    auto [it, fresh] = counters.try_emplace(name);
    Counter& counter = it->second;
    if (fresh) {
      if ((counter.recno = findRow(name)) != 0) {
        GOTO(counter.recno);
        const std::string current = xbase::textOf(FIELDGET("PTRCODE"));
        const std::optional<uint64_t> number = codeNumber(current);
        counter.width = rowWidth(FIELDGET("PTRLEN"));
        if (counter.width == 0 || !number) {
          dataApp().ERRLOGWRITE("Counter " + name + " is damaged: code \"" + current + "\"");
          ok = false;
          break;
        }
        counter.last = *number;
      }
    }
    if (fresh && holder && holder->table && holder->table->USED()) {
      // Every code the counter's blocks would take, as far as the table holds one: the blocks
      // start past the highest code the table holds instead.
      uint32_t total = 0;
      for (const auto& [other, n] : blocks)
        if (other == name) total += n;
      const CodeHolder own{holder->table, holder->order, holder->prefix + name, holder->field};
      const CodesInUse used = codesInRange(own, counter.width, counter.last + 1, counter.last + total);
      if (used.holdsWanted) {
        if (used.behind)
          dataApp().REPAIRLOGWRITE("Counter " + name + " was behind its table, which holds codes after " +
                                   text::zeroPadded(counter.last, counter.width) + ": moved past " +
                                   text::zeroPadded(used.highest, counter.width));
        counter.last = std::max(counter.last, used.highest);
      }
    }
    if (counter.last + count > largestOfWidth(counter.width)) {
      dataApp().ERRLOGWRITE("Counter " + name + " has no room for " + std::to_string(count) + " codes after " +
                            text::zeroPadded(counter.last, counter.width));
      ok = false;
      break;
    }
    firsts.push_back(text::zeroPadded(counter.last + 1, counter.width));
    counter.last += count;
  }
  for (auto it = counters.begin(); ok && it != counters.end(); ++it) {
    const Counter& counter = it->second;
    const std::string code = text::zeroPadded(counter.last, counter.width);
    if (counter.recno != 0) {
      ok = GOTO(counter.recno) && FIELDPUT("PTRCODE", code);
    } else {
      ok = APPEND();
      if (!ok) dataApp().ERRLOGWRITE("Counter " + it->first + " could not be added: " + LASTERROR());
      ok = ok && FIELDPUT("PTRDEFINE", it->first) && FIELDPUT("PTRCODE", code) &&
           FIELDPUT("PTRLEN", static_cast<double>(counter.width));
    }
  }
  // Nothing is answered before the counters are on disk: a code handed out and then lost in a
  // crash would be handed out again.
  ok = COMMIT() && ok;
  NETUNLOCK("FILE");
  if (!ok) return {};
  return firsts;
}

}  // namespace data
