/*
 * Keeps help texts in a table that is searched by walking its rows from the top. INITDATA loads
 * files through readWhole and appends rows for codes not yet present; HELPGET and hasCode look a
 * code up in the same two-character form it was stored in. All three move the server's current
 * record, so a caller that relies on its position must save it first.
 */
#include "data/ds_syshelp.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"

namespace data {
namespace {

using text::fitted;

// The whole file as bytes; nullopt when it is missing or cannot be read to its end.
std::optional<std::string> readWhole(const std::string& path) {
  if (path.empty() || !sys::fileExists(path)) return std::nullopt;
  std::ifstream in(sys::resolvePath(path), std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being parsed as a function declaration; an empty file
  // yields an empty string, not nullopt.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

DS_SYSHELP::DS_SYSHELP(const std::string& folder, std::optional<bool> shared, bool readOnly, const std::string& driver)
    : KELSERVER(folder + "SysHelp.DBF", shared, readOnly, driver, "DS_SYSHELP") {}

DS_SYSHELP::~DS_SYSHELP() { CLOSE(); }

bool DS_SYSHELP::hasCode(const std::string& code) {
  if (!USED()) return false;
  const std::string wanted = fitted(code, 2);
  for (GOTOP(); !EOF(); SKIP())
    if (xbase::textOf(FIELDGET("HELPCODE")) == wanted) return true;
  return false;
}

std::size_t DS_SYSHELP::INITDATA(const std::vector<HelpSource>& list) {
  if (!USED()) return 0;
  std::set<std::string> present;
  for (GOTOP(); !EOF(); SKIP()) present.insert(xbase::textOf(FIELDGET("HELPCODE")));

  std::size_t added = 0;
  for (const auto& [code, path] : list) {
    const std::string key = fitted(code, 2);
    if (code.empty() || present.count(key)) continue;
    const std::optional<std::string> text = readWhole(path);
    if (!text) continue;
    if (!APPEND()) {
      APP->ERRLOGWRITE("SysHelp: help " + key + " could not be added: " + LASTERROR());
      continue;
    }
    if (FIELDPUT("HELPCODE", key) && FIELDPUT("HELPMEMO", *text)) {
      // Recorded only after both writes succeed, so a code listed twice gets one row, from the
      // first pair that could be read and stored.
      present.insert(key);
      ++added;
    } else {
      // A row without its text would stop a later fill from adding the code.
      FIELDPUT("HELPCODE", std::string("  "));
      DELETE();
    }
    UNLOCK(RECNO());
  }
  COMMIT();
  GOTOP();
  return added;
}

std::string DS_SYSHELP::HELPGET(const std::string& code) {
  if (!USED()) return {};
  GOTOP();
  if (EOF()) return {};
  // Starts from the first row's text, which stays the answer when the loop finds no match.
  std::string answer = xbase::textOf(FIELDGET("HELPMEMO"));
  const std::string wanted = fitted(code, 2);
  for (; !EOF(); SKIP()) {
    if (xbase::textOf(FIELDGET("HELPCODE")) == wanted) {
      answer = xbase::textOf(FIELDGET("HELPMEMO"));
      break;
    }
  }
  return answer;
}

}  // namespace data
