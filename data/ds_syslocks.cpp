#include "data/ds_syslocks.h"

#include <chrono>
#include <thread>

#include "core/app_interface.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/write_bar.h"
#include "data/ds_sysusers.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

constexpr int kKeyWidth = 10;  // NETALIAS, NETLOCKNO
constexpr int kSiteWidth = 2;  // NETNODE, NETSITE
constexpr int kUserWidth = 3;  // NETPER
constexpr const char* kFileKey = "FILE";

using text::fitted;

void pause(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

// The register's lock taken for one change, and let go when the change is done.
class Guard {
 public:
  Guard(DS_SYSLOCKS& locks, const std::string& caller) : locks_(locks), held_(locks.NETLOCKSLOOP(0, caller)) {}
  ~Guard() {
    if (held_) locks_.NETUNLOCKGUARD();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  explicit operator bool() const { return held_; }

 private:
  DS_SYSLOCKS& locks_;
  bool held_;
};

void netLockErrorBox(const std::string& text, const std::string& caption) {
  core::InfoBoxRequest box;
  box.text = text;
  box.caption = caption;
  box.buttons = {{"&OK", ""}};
  box.sound = "ERROR";
  box.colourKind = 7;
  box.icon = "Icon_ErrorBox";
  core::runningApp().infoBox(box);
}

}  // namespace

DS_SYSLOCKS::DS_SYSLOCKS(const std::string& folder, const std::string& node, double timeout, DataApp* app,
                         std::optional<bool> shared, bool readOnly, const std::string& driver)
    : xbase::DBSERVER(folder + "SysLocks.DBF", shared ? *shared : !SetExclusive(), readOnly,
                      driver.empty() ? runtime::defaultDriver() : driver),
      APP(app ? app : &dataApp()),
      folder_(folder),
      node_(fitted(node, kSiteWidth)),
      timeout_(timeout) {
  station_ = fitted(APP->STATIONID(), kSiteWidth);
  if (USED()) SETORDER("NetLock");
}

DS_SYSLOCKS::~DS_SYSLOCKS() { CLOSE(); }

std::string DS_SYSLOCKS::rowKey(const std::string& tableKey, const std::string& lockKey) {
  return text::upper(fitted(tableKey, kKeyWidth) + fitted(lockKey, kKeyWidth));
}

std::string DS_SYSLOCKS::field(const char* name) { return xbase::textOf(FIELDGET(name)); }

bool DS_SYSLOCKS::ownRow() { return !EOF() && field("NETSITE") == station_ && field("NETNODE") == node_; }

void DS_SYSLOCKS::failFromRow() {
  const xbase::Value reason = FIELDGET("NETMSG");
  FAILREASON = std::holds_alternative<double>(reason) ? static_cast<int32_t>(std::get<double>(reason)) : 0;
  FAILPERSON = text::trim(field("NETPER"));
}

uint32_t DS_SYSLOCKS::stationRecord() const { return stationRecordOf(station_); }

uint32_t DS_SYSLOCKS::stationRecordOf(const std::string& station) {
  const std::string site = fitted(station, kSiteWidth);
  const auto byte = [](char c) { return static_cast<uint32_t>(static_cast<unsigned char>(c)); };
  return GUARD_RECORD + 1 + (byte(site[0]) << 8) + byte(site[1]);
}

bool DS_SYSLOCKS::clearDeadStation() {
  // Only a station that runs as one (its own lock held) judges the others.
  if (!stationHeld_ || EOF()) return false;
  const std::string site = field("NETSITE");
  const std::string node = field("NETNODE");
  if (text::trim(site).empty() || stationRecordOf(site) == stationRecord()) return false;
  // A running station holds its lock for the whole run: when it can be had, nobody runs as
  // that station, and every row of it is left from a run that ended without releasing it.
  if (!RLOCK(stationRecordOf(site))) {
    runtime::setNetErr(false);
    return false;
  }
  UNLOCK(stationRecordOf(site));
  const bool cleared = blankRowsOf(site, node, "clearDeadStation");
  APP->ERRLOGWRITE("SYSLOCKS: the locks of station " + text::trim(site) + ", which no longer runs, were " +
                   (cleared ? "cleared" : "not all cleared"));
  return cleared;
}

// ---------------------------------------------------------------- the register's locks

bool DS_SYSLOCKS::NETLOCKSLOOP(int mode, const std::string& caller) {
  if (!USED()) return false;
  if (mode == 0 && guardDepth_ > 0) {
    ++guardDepth_;
    return true;
  }
  for (int attempt = 0; attempt < 10; ++attempt) {
    const bool locked = mode == 0 ? RLOCK(GUARD_RECORD) : FLOCK();
    if (locked && !runtime::netErr()) {
      if (mode == 0) guardDepth_ = 1;
      return true;
    }
    pause(std::chrono::milliseconds(200));
  }
  APP->ERRLOGWRITE("SYSLOCKS UnLock NetErr of some sort - See NetLocksLoop");
  netLockErrorBox(std::string(MESSAGEPREFIX) + caller + "().", "");
  return false;
}

void DS_SYSLOCKS::NETUNLOCKGUARD() {
  if (guardDepth_ > 0 && --guardDepth_ == 0) UNLOCK(GUARD_RECORD);
}

// ---------------------------------------------------------------- rows

void DS_SYSLOCKS::NETWRITEEMPTY() {
  FIELDPUT("NETALIAS", std::string(kKeyWidth, ' '));
  FIELDPUT("NETLOCKNO", std::string(kKeyWidth, ' '));
  FIELDPUT("NETNODE", std::string(kSiteWidth, ' '));
  FIELDPUT("NETSITE", std::string(kSiteWidth, ' '));
  FIELDPUT("NETPER", std::string(kUserWidth, ' '));
  FIELDPUT("NETMSG", -1.0);
}

bool DS_SYSLOCKS::SEEKBLANK() {
  if (!USED()) return false;
  if (SEEK(xbase::Value(blankKey()))) return true;
  APP->ERRLOGWRITE("SysLocks SeekBlank not found: " + blankKey());
  if (!APPEND()) {
    if (runtime::netErr()) APP->ERRLOGWRITE("DS_SysLocks: NETERR in SeekBlank()");
    APP->ERRLOGWRITE("DS_SysLocks: " + LASTERROR());
    return false;
  }
  // The new row is a blank row like any other before it is filled, so that a write that fails
  // leaves a row the next lock reuses.
  NETWRITEEMPTY();
  const bool committed = COMMIT();
  UNLOCK(RECNO());
  return committed;
}

bool DS_SYSLOCKS::NETWRITE(const std::string& tableKey, const std::string& lockKey) {
  Guard guard(*this, "netWrite");
  if (!guard || EOF()) return false;
  // Under the register's lock the row is read again: only a row that is still blank is taken.
  GOTO(RECNO());
  if (EOF() || field("NETALIAS") + field("NETLOCKNO") != blankKey()) return false;
  return FIELDPUT("NETALIAS", fitted(tableKey, kKeyWidth)) && FIELDPUT("NETLOCKNO", fitted(lockKey, kKeyWidth)) &&
         FIELDPUT("NETNODE", node_) && FIELDPUT("NETSITE", station_) &&
         FIELDPUT("NETPER", fitted(APP->LOGGER(), kUserWidth)) && FIELDPUT("NETMSG", static_cast<double>(MSGCODE)) &&
         COMMIT();
}

bool DS_SYSLOCKS::NETBLANK(const std::string& caller) {
  Guard guard(*this, caller);
  if (!guard || EOF()) return false;
  NETWRITEEMPTY();
  return COMMIT();
}

// ---------------------------------------------------------------- registering and releasing

bool DS_SYSLOCKS::registerLock(const std::string& tableKey, const std::string& lockKey) {
  const bool tableLock = lockKey == kFileKey;
  Guard guard(*this, tableLock ? "netFileLock" : "netRecLock");
  if (!guard) return false;
  // A row in the way that a dead station left is cleared and the look repeated; each clearing
  // takes every row of one station, so the looks end.
  if (tableLock) {
    // Any row of the table refuses its table lock, this station's own record locks included.
    while (SEEK(xbase::Value(text::upper(fitted(tableKey, kKeyWidth))))) {
      if (clearDeadStation()) continue;
      FAILBYFILE = text::trim(field("NETLOCKNO")) == kFileKey;
      failFromRow();
      return false;
    }
  } else {
    while (LOCKBYFILEEXISTS(tableKey)) {
      // The station that holds the table lock may lock its records; nobody else may.
      if (ownRow()) return true;
      if (clearDeadStation()) continue;
      failFromRow();
      return false;
    }
    while (SEEK(xbase::Value(rowKey(tableKey, lockKey)))) {
      if (clearDeadStation()) continue;
      failFromRow();
      return false;
    }
  }
  return SEEKBLANK() && NETWRITE(tableKey, lockKey);
}

bool DS_SYSLOCKS::NETFILELOCK(const std::string& tableKey) { return registerLock(tableKey, kFileKey); }

bool DS_SYSLOCKS::NETRECLOCK(const std::string& tableKey, const std::string& recordKey) {
  return registerLock(tableKey, recordKey);
}

bool DS_SYSLOCKS::TIMEDLOCK(const std::string& tableKey, const std::string& lockKey) {
  const auto attempt = [&] { return lockKey == kFileKey ? NETFILELOCK(tableKey) : NETRECLOCK(tableKey, lockKey); };
  double remaining = timeout_;
  bool locked = attempt();
  while (!locked && remaining > 0) {
    pause(std::chrono::milliseconds(490));
    remaining -= 0.5;
    locked = attempt();
  }
  return locked;
}

bool DS_SYSLOCKS::UNLOCKNET(const std::string& tableKey, const std::string& lockKey) {
  Guard guard(*this, "unLockNet");
  if (!guard) return false;
  if (SEEK(xbase::Value(rowKey(tableKey, lockKey)))) return ownRow() && NETBLANK("unLockNet");
  // A record lock this station's table lock granted was never given a row of its own.
  return lockKey != kFileKey && LOCKBYFILEEXISTS(tableKey) && ownRow();
}

bool DS_SYSLOCKS::ISLOCKED(const std::string& key) {
  if (!USED() || text::trim(key).empty()) return false;
  return SEEK(xbase::Value(text::upper(key)));
}

bool DS_SYSLOCKS::LOCKBYFILEEXISTS(const std::string& tableKey) {
  FAILBYFILE = USED() && SEEK(xbase::Value(rowKey(tableKey, kFileKey)));
  return FAILBYFILE;
}

bool DS_SYSLOCKS::LOCKBYRECEXISTS(const std::string& tableKey) {
  return !LOCKBYFILEEXISTS(tableKey) && ISLOCKED(tableKey);
}

// ---------------------------------------------------------------- clearing rows

namespace {

// Blanks, in record order, every row the test picks; false at the first that cannot be.
template <typename Pick>
bool blankRows(DS_SYSLOCKS& locks, const std::string& caller, Pick pick) {
  if (!locks.NETLOCKSLOOP(0, caller)) return false;
  // A blanked row moves in the lock order: the scan goes in record order.
  const xbase::Value order = locks.ORDERINFO(xbase::DBOI_NUMBER);
  locks.SETORDER(0);
  bool ok = true;
  for (locks.GOTOP(); ok && !locks.EOF(); locks.SKIP()) {
    if (pick()) ok = locks.NETBLANK(caller);
  }
  locks.SETORDER(std::holds_alternative<double>(order) ? static_cast<int>(std::get<double>(order)) : 0);
  locks.NETUNLOCKGUARD();
  return ok;
}

}  // namespace

bool DS_SYSLOCKS::UNLOCKNODE() {
  return blankRows(*this, "unLockNode",
                   [this] { return ownRow() && field("NETALIAS") + field("NETLOCKNO") != blankKey(); });
}

bool DS_SYSLOCKS::blankRowsOf(const std::string& site, const std::string& node, const std::string& caller) {
  return blankRows(*this, caller, [this, &site, &node] {
    return field("NETSITE") == site && field("NETNODE") == node && field("NETALIAS") + field("NETLOCKNO") != blankKey();
  });
}

bool DS_SYSLOCKS::UNLOCKUSER() {
  const std::string user = fitted(APP->LOGGER(), kUserWidth);
  return blankRows(*this, "unLockUser", [this, &user] {
    return field("NETPER") == user && field("NETALIAS") + field("NETLOCKNO") != blankKey();
  });
}

bool DS_SYSLOCKS::RESETNETLOCKS() {
  if (!NETLOCKSLOOP(1, "resetNetLocks")) return false;
  const xbase::Value order = ORDERINFO(xbase::DBOI_NUMBER);
  SETORDER(0);
  for (GOTOP(); !EOF(); SKIP()) NETWRITEEMPTY();
  COMMIT();
  // Releasing the table lock releases every lock of this handle, the station's own with it.
  UNLOCK();
  guardDepth_ = 0;
  if (stationHeld_ && !RLOCK(stationRecord())) {
    stationHeld_ = false;
    APP->ERRLOGWRITE("SYSLOCKS: the lock of station " + text::trim(station_) + " could not be taken again");
  }
  SETORDER(std::holds_alternative<double>(order) ? static_cast<int>(std::get<double>(order)) : 0);
  return true;
}

bool DS_SYSLOCKS::STATIONOPEN() {
  if (!USED()) {
    const std::string message =
        "The network lock register " + folder_ + "SysLocks.DBF could not be opened: " + LASTERROR();
    APP->ERRLOGWRITE(message);
    // One the start found damaged is named in the start's damage box instead.
    if (xbase::WriteBar::reasonFor(FILESPEC().FULLPATH()).empty()) netLockErrorBox(message, "SYSTEM NETLOCKS");
    return false;
  }
  if (!RLOCK(stationRecord())) {
    const std::string message = "Station \"" + text::trim(station_) + "\" is already running on the data in " +
                                folder_ + ".  A station can run only once on its data: this copy cannot start.";
    APP->ERRLOGWRITE(message);
    netLockErrorBox(message, "SYSTEM NETLOCKS");
    return false;
  }
  stationHeld_ = true;
  // Nobody else can be this station now: every row of it is left from a run that ended
  // without releasing its locks (killed, or its machine lost).
  return UNLOCKNODE();
}

// ---------------------------------------------------------------- the question

bool DS_SYSLOCKS::NETALERT(const std::string& tableKey, bool failedAfterRegistering) {
  std::string question = "UNKNOWN NETWORK ERROR OCCURRED!  Retry?";
  if (!failedAfterRegistering) {
    DS_SYSUSERS users(folder_);
    question = users.HANDLEGET(FAILPERSON) + " is " + APP->NETMSGGET(FAILREASON) + ".  Retry?";
  }
  core::InfoBoxRequest box;
  box.text = question;
  box.caption = text::trim(tableKey) + " FILE IS CURRENTLY BUSY...";
  box.buttons = {{"&RETRY", ""}, {"&CANCEL", ""}};
  box.sound = "DOOM";
  box.colourKind = 8;
  box.icon = "Icon_NetBox";
  return core::runningApp().infoBox(box) == 1;
}

}  // namespace data
