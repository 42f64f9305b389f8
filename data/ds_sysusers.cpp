/*
 * Looks up users' names and keeps their on-line marks by seeking or scanning the open table. The
 * lookups suspend notifications and save the record position before they move, then restore both,
 * so a caller sees no trace of the scan. The log-off reset does the same under the table lock and
 * announces its change when everything is restored.
 */
#include "data/ds_sysusers.h"
#include "platform/runtime/text_basics.h"

#include <string>

namespace data {
namespace {

// A value that holds no bool counts as false, so such a row is neither counted as on line nor
// reset.
bool isTrue(const xbase::Value& value) {
  const auto* flag = std::get_if<bool>(&value);
  return flag && *flag;
}

constexpr std::size_t kUserCodeWidth = 3;  // USERCODE C 3

std::string fittedCode(const std::string& code) { return text::fitted(code, kUserCodeWidth); }

}  // namespace

DS_SYSUSERS::DS_SYSUSERS(const std::string& folder, std::optional<bool> shared, bool readOnly,
                         const std::string& driver)
    : KELSERVER(folder + "SysUsers.DBF", shared, readOnly, driver, "DS_SYSUSERS") {
  if (USED()) ORDERSAVEINIT("UserCode");
}

DS_SYSUSERS::~DS_SYSUSERS() { CLOSE(); }

std::string DS_SYSUSERS::HANDLEGET(const std::string& userCode) {
  std::string name = "<Unknown person>";
  // A longer code is no user's; a shorter one must not find a code that merely begins with it.
  if (!USED() || userCode.size() > kUserCodeWidth) return name;
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  if (SEEK(fittedCode(userCode))) {
    name = text::trim(xbase::textOf(FIELDGET("USERHANDLE")));
    if (name.empty()) name = text::trim(xbase::textOf(FIELDGET("USERNAME")));
  }
  RECNORESTORE();
  RESETNOTIFICATION();
  return name;
}

uint32_t DS_SYSUSERS::NETONLINECOUNT() {
  if (!USED()) return 0;
  uint32_t count = 0;
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  for (GOTOP(); !EOF(); SKIP())
    if (isTrue(FIELDGET("USERONLINE"))) ++count;
  RECNORESTORE();
  RESETNOTIFICATION();
  return count;
}

bool DS_SYSUSERS::RESETLOGOFF(const std::string& userCode) {
  // The table lock covers the whole scan, which is why the loop writes without record locks.
  if (!USED() || !FLOCK()) return false;
  // A code longer than the field is nobody's row: then every user goes off line.
  const std::string own = userCode.size() > kUserCodeWidth ? std::string() : fittedCode(userCode);
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  bool changed = false;
  for (GOTOP(); !EOF(); SKIP()) {
    if (xbase::textOf(FIELDGET("USERCODE")) == own || !isTrue(FIELDGET("USERONLINE"))) continue;
    FIELDPUT("USERONLINE", false);
    changed = true;
  }
  // Committed while the lock is still held, so the marks are written before another station can
  // get it.
  if (changed) COMMIT();
  RECNORESTORE();
  UNLOCK();
  RESETNOTIFICATION();
  if (changed) NOTIFY(xbase::NotifyFileChange);
  return true;
}

}  // namespace data
