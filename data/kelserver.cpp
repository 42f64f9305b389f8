/*
 * Wraps a table server with saved positions, orders and scopes, network locks and record tagging.
 * A save step notes the current state, the work moves the server freely, and the matching restore
 * step puts the state back; record numbers go on a stack, but order and scopes have a single slot,
 * so order saves must not be nested. On a network a lock is first registered in the lock table and
 * then taken from the engine, and both are released together. Tagging joins the two: it locks only
 * what is not already held, writes, unlocks what it took itself and tells sibling windows.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/app_interface.h"
#include "core/string_functions.h"
#include "platform/runtime/text_basics.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/table/table.h"
#include "output/paramsprint.h"
#include "data/ds_syslocks.h"
#include "data/kelserver_parts.h"
#include "data/table_damage.h"
#include "data/kelserver.h"  // last: the table header withdraws the C library's EOF macro
#include "core/window_keys.h"

namespace data {
namespace {

// The lock key's record number; "FILE" and anything else that is no number give 0.
uint32_t keyNumber(const std::string& key) {
  // Builds the number digit by digit: "120" goes 1, 12, 120. An empty key also gives 0.
  uint32_t n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  return n;
}

}  // namespace

namespace serverparts {

// A TAG value that is not text, or is empty, counts as untagged; only a capital X in first place
// marks the record.
bool isTagged(xbase::DBSERVER& server) {
  const xbase::Value v = server.FIELDGET("TAG");
  const auto* s = std::get_if<std::string>(&v);
  return s && !s->empty() && (*s)[0] == 'X';
}

}  // namespace serverparts

using serverparts::isTagged;
using serverparts::numberText;

// ---------------------------------------------------------------- construction

KELSERVER::KELSERVER(const std::string& file, std::optional<bool> shared, bool readOnly, const std::string& driver,
                     const std::string& name)
    : xbase::DBSERVER(file, shared ? *shared : !SetExclusive(), readOnly,
                      driver.empty() ? runtime::defaultDriver() : driver),
      shared_(shared ? *shared : !SetExclusive()),
      readOnly_(readOnly),
      driverArg_(driver) {
  // The base class has already tried to open the table by now, so init can judge the outcome of
  // that open.
  init(name, !file.empty());
}

KELSERVER::KELSERVER(const xbase::DBFILESPEC& file, std::optional<bool> shared, bool readOnly,
                     const std::string& driver, const std::string& name)
    : KELSERVER(file.FULLPATH(), shared, readOnly, driver, name) {}

KELSERVER::~KELSERVER() = default;

namespace {
// The engine's refusal of a table only because another program holds it: not a bar the start
// or an earlier look put on it for damage, which names the holder in its reason too.
bool refusedAsHeldOnly(const std::string& error) {
  // Both tests are needed: a damage bar can also name a holder, and taking it for a plain hold
  // would let OPENIFFREE retry a barred table.
  return tableHeldElsewhere(error) && error.find("not opened for writing") == std::string::npos;
}
}  // namespace

void KELSERVER::init(const std::string& name, bool fileGiven) {
  // Read before anything else here, while LASTERROR still speaks of the constructor's open.
  heldAtOpen_ = !USED() && refusedAsHeldOnly(LASTERROR());
  APP = &dataApp();
  if (!fileGiven) core::runningApp().ERR24("KELServer Init() Error", "ALERT");
  name_ = name.empty() ? "KELServer" : name;
  HASTAGORDER = ORDEREXISTS("Tag");
  HASMEMO = !MEMONAME().empty();
  CURRENTINDEXNAME.clear();
  CURRENTORDERNAME.clear();
  CURRENTSCOPE.clear();
}

// Retries an open that failed only because another program held the table. A table refused for any
// other reason, or closed through CLOSE, is not tried again.
bool KELSERVER::OPENIFFREE() {
  if (USED()) return true;
  if (!heldAtOpen_) return false;
  if (!openAgain()) {
    // The second refusal may have a different cause, such as damage; the flag then drops and later
    // calls answer false at once.
    heldAtOpen_ = refusedAsHeldOnly(LASTERROR());
    return false;
  }
  heldAtOpen_ = false;
  // init worked these out on a table that was not open, so they are asked again now that the
  // structure and orders can be read.
  HASTAGORDER = ORDEREXISTS("Tag");
  HASMEMO = !MEMONAME().empty();
  return true;
}

bool KELSERVER::CLOSE() {
  // A deliberate close ends the waiting, or OPENIFFREE would open the table again behind the
  // caller.
  heldAtOpen_ = false;
  return DBSERVER::CLOSE();
}

// ---------------------------------------------------------------- orders and positions

void KELSERVER::ORDERSAVE(const std::string& order) {
  // Name and scopes are read before SETORDER, which changes the order and drops its scopes.
  // Natural order has no name and is kept as "".
  const xbase::Value name = ORDERINFO(xbase::DBOI_NAME);
  CURRENTORDERNAME = std::holds_alternative<std::string>(name) ? std::get<std::string>(name) : "";
  savedScope_[0] = table() ? table()->scope(0) : xbase::Value();
  savedScope_[1] = table() ? table()->scope(1) : xbase::Value();
  orderSaved_ = true;
  SETORDER(text::upper(order));
}

KELSERVER& KELSERVER::ORDERRESTORE() {
  // The index comes back before the order, because the order's name can only be selected once its
  // index is open. Only ORDERNATURAL fills this name; after ORDERSAVE the step is skipped.
  if (!CURRENTINDEXNAME.empty()) {
    SETINDEX(CURRENTINDEXNAME);
    CURRENTINDEXNAME.clear();
    // Reopening an index makes its first order the active one; natural order was what the
    // save left behind when no order name was remembered.
    if (CURRENTORDERNAME.empty()) SETORDER(0);
  }
  if (!CURRENTORDERNAME.empty()) {
    SETORDER(CURRENTORDERNAME);
    CURRENTORDERNAME.clear();
  } else if (orderSaved_) {
    // An empty name with orderSaved_ set means natural order was in force at the save. Without the
    // flag nothing was saved, and the current order is left alone.
    SETORDER(0);
  }
  // Changing the order drops its scopes; the view the save found comes back with them.
  if (orderSaved_) {
    // Runs after the last SETORDER, which would drop the scopes again. A nil end was open at the
    // save and stays open.
    for (int which = 0; which < 2; ++which)
      if (!xbase::isNil(savedScope_[which])) ORDERSCOPE(which, savedScope_[which]);
  }
  orderSaved_ = false;
  savedScope_[0] = savedScope_[1] = xbase::Value();
  return *this;
}

void KELSERVER::ORDERSAVEINIT(const std::string& order) {
  // Remembers the order asked for, not the one in force, so a later ORDERRESTORE selects this
  // order rather than going back to the earlier one.
  CURRENTORDERNAME = text::upper(order);
  SETORDER(CURRENTORDERNAME);
}

KELSERVER& KELSERVER::ORDERNATURAL() {
  const xbase::Value path = ORDERINFO(xbase::DBOI_FULLPATH);
  const xbase::Value name = ORDERINFO(xbase::DBOI_NAME);
  // The index path is kept as well as the order name, since SETINDEX below leaves no index for
  // ORDERRESTORE to pick the order from.
  CURRENTINDEXNAME = std::holds_alternative<std::string>(path) ? std::get<std::string>(path) : "";
  CURRENTORDERNAME = std::holds_alternative<std::string>(name) ? std::get<std::string>(name) : "";
  savedScope_[0] = table() ? table()->scope(0) : xbase::Value();
  savedScope_[1] = table() ? table()->scope(1) : xbase::Value();
  orderSaved_ = true;
  SETINDEX();
  return *this;
}

bool KELSERVER::ORDEREXISTS(const std::string& order) const {
  const std::string wanted = text::upper(order);
  // The engine answers counts as double; any other type is taken as no orders. Orders are numbered
  // from 1.
  const xbase::Value count = ORDERINFO(xbase::DBOI_ORDERCOUNT);
  const int n = std::holds_alternative<double>(count) ? static_cast<int>(std::get<double>(count)) : 0;
  for (int i = 1; i <= n; ++i) {
    const xbase::Value name = ORDERINFO(xbase::DBOI_NAME, i);
    if (std::holds_alternative<std::string>(name) && text::upper(std::get<std::string>(name)) == wanted) return true;
  }
  return false;
}

// Order and scopes come back whether or not the key was found. The record number is not saved, so
// a caller that needs its old position must wrap this in RECNOSAVE and RECNORESTORE.
bool KELSERVER::ORDERSEEK(const xbase::Value& key, const std::string& order) {
  ORDERSAVE(order);
  const bool found = SEEK(key);
  ORDERRESTORE();
  return found;
}

void KELSERVER::RECNOSAVE() { recnoStack_.PUSH(::Value(static_cast<long long>(RECNO()))); }

uint32_t KELSERVER::RECNORESTORE() {
  const ::Value top = recnoStack_.POP();
  // With nothing saved the position stays where it is and its number is answered.
  if (top.isNil()) return RECNO();
  const auto recno = static_cast<uint32_t>(top.asInteger());
  GOTO(recno);
  return recno;
}

void KELSERVER::SERVERFREEZE(const std::string& order) {
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  ORDERSAVE(order);
}

void KELSERVER::SERVERTHAW() {
  // Undoes SERVERFREEZE, with notifications resumed last so that the moves back are not announced.
  // Each thaw needs its own freeze, or it takes a record number saved by someone else.
  RECNORESTORE();
  ORDERRESTORE();
  RESETNOTIFICATION();
}

// Answers the earlier top only; a caller that had a different bottom must remember it itself.
// Without a bottom the top serves for both ends: "A" limits the view to keys from "A" to "A".
std::string KELSERVER::SETSCOPE(const std::string& top, const std::optional<std::string>& bottom) {
  std::string kept = CURRENTSCOPE;
  if (top.empty()) {
    CURRENTSCOPE.clear();
    ORDERSCOPE(0, xbase::Value());
    ORDERSCOPE(1, xbase::Value());
  } else {
    CURRENTSCOPE = top;
    ORDERSCOPE(0, xbase::Value(top));
    ORDERSCOPE(1, xbase::Value(bottom ? *bottom : top));
  }
  // The current record may lie outside the new scope, so the position moves to the first one
  // inside it.
  GOTOP();
  return kept;
}

std::string KELSERVER::SETSCOPESTILL(const std::string& top, const std::optional<std::string>& bottom) {
  // Taken before SETSCOPE, whose GOTOP would lose it.
  const uint32_t recno = RECNO();
  std::string kept = SETSCOPE(top, bottom);
  GOTO(recno);
  return kept;
}

std::vector<std::pair<std::string, std::string>> KELSERVER::INDEXORDERS() {
  std::vector<std::pair<std::string, std::string>> orders;
  const std::string folder = APP->PATHSYS();
  std::unique_ptr<KELSERVER> catalogue;
  if (!folder.empty()) catalogue = std::make_unique<KELSERVER>(folder + "SysCDXs.DBF");
  if (!catalogue || !catalogue->USED() || !catalogue->SETORDER("CDXname")) {
    APP->ERRBOX("NULL OBJECT: Unable to Open SysCDXs");
    return orders;
  }
  // A second server on the same table has an alias with a suffix; the catalogue knows the table
  // by its own name.
  const std::string table = text::upper(text::trim(ALIASROOT()));
  // The answer is not needed: after a miss the server stands at the end or on another table's row,
  // and either ends the loop below.
  catalogue->SEEK(xbase::Value(table));
  while (!catalogue->EOF()) {
    const xbase::Value name = catalogue->FIELDGET("CDXNAME");
    if (!std::holds_alternative<std::string>(name) || text::upper(text::trim(std::get<std::string>(name))) != table)
      break;
    const xbase::Value show = catalogue->FIELDGET("TAGSHOW");
    if (std::holds_alternative<bool>(show) && std::get<bool>(show)) {
      orders.emplace_back(text::trim(catalogue->fieldText(catalogue->FIELDPOS("TAGDESC"))),
                          text::upper(text::trim(catalogue->fieldText(catalogue->FIELDPOS("TAGNAME")))));
    }
    // A failed skip would leave the same row current and repeat it without end.
    if (!catalogue->SKIP()) break;
  }
  catalogue->CLOSE();
  return orders;
}

uint32_t KELSERVER::indexIntervalFor(uint32_t n) {
  // The answer is never 0, even for an empty table. The steps are not continuous: 10001 records
  // give 100, 10000 give 200, 5000 give 500 and 1000 give 1.
  if (n > 10000) return n / 100;
  if (n > 5000) return n / 50;
  if (n > 1000) return n / 10;
  return 1;
}

uint32_t KELSERVER::INDEXINTERVAL() { return indexIntervalFor(LASTREC()); }

std::string KELSERVER::EXTNAMEGET(const std::string& extension) const {
  const xbase::DBFILESPEC spec = FILESPEC();
  // Accepts "cdx" and ".cdx" alike.
  const std::string ext = extension.find('.') == std::string::npos ? "." + extension : extension;
  return spec.DRIVE() + spec.PATH() + spec.FILENAME() + ext;
}

bool KELSERVER::INDEXTMPCREATE(const std::string& extension, const std::string& order, const std::string& keyText,
                               bool unique) {
  const std::string file = EXTNAMEGET(extension);
  std::error_code ec;
  // An old file of that name goes first, so the order is made in a fresh index; if it cannot be
  // removed, nothing is created.
  if (std::filesystem::exists(file, ec)) {
    if (!std::filesystem::remove(file, ec) || ec) return false;
  }
  return CREATEORDER(order, file, keyText, xbase::Value(), unique);
}

std::vector<std::string> KELSERVER::FIELDNAMESGET(bool withMemo) const {
  std::vector<std::string> names;
  for (const xbase::FieldDef& f : DBSTRUCT())
    if (withMemo || f.type != 'M') names.push_back(f.name);
  return names;
}

std::string KELSERVER::MEMONAME() const {
  for (const xbase::FieldDef& f : DBSTRUCT())
    if (f.type == 'M') return f.name;
  return "";
}

std::string KELSERVER::aliasRoot(const std::string& alias) {
  std::string root = alias;
  const size_t bar = root.rfind('_');
  // The suffix is cut before the padding: "NOTEKEEP_2" becomes "NOTEKEEP" and two spaces. A longer
  // root is cut to 10 characters, so the lock register sees one fixed-width key for each table.
  if (bar != std::string::npos && DIGITSONLYIS(root.substr(bar + 1))) root.resize(bar);
  root.resize(10, ' ');
  return root;
}

std::string KELSERVER::ALIASROOT() const { return aliasRoot(ALIAS()); }

// ---------------------------------------------------------------- locks

bool KELSERVER::NETLOCK(const std::string& key, int32_t activity) {
  // RLOCK locks the current record and does not look at the key, so the caller must stand on the
  // record whose number it passes.
  const auto engineLock = [&] { return key == "FILE" ? FLOCK() : RLOCK(); };
  if (!APP->NETWORK()) return engineLock();
  DS_SYSLOCKS* locks = APP->NETLOCKS();
  // Without its register a station could lock what another station holds unseen.
  if (!locks || !locks->USED()) return false;
  locks->MSGCODE = activity;
  const std::string tableKey = ALIASROOT();
  bool held = false;
  bool retry = true;
  while (retry && !held) {
    bool failedAfterRegistering = false;
    if (locks->TIMEDLOCK(tableKey, key)) {
      // The register's grant is not enough: the engine must take the lock too and report no
      // network error.
      held = engineLock() && !runtime::netErr();
      if (!held) {
        // The engine refused what the register granted: the row goes again. Only the lock
        // just asked for was not taken; the locks this server holds already (an open edit of
        // another record) stay held.
        failedAfterRegistering = true;
        locks->UNLOCKNET(tableKey, key);
      }
    }
    // NETALERT decides whether to try again, and is told if the engine was the one that refused.
    // Its false ends the loop with the lock not held.
    if (!held) retry = locks->NETALERT(tableKey, failedAfterRegistering);
  }
  return held;
}

bool KELSERVER::NETUNLOCK(const std::string& key) {
  if (APP->NETWORK()) return NETUNLOCK2NET(key);
  return UNLOCK(keyNumber(key));
}

bool KELSERVER::NETUNLOCK2NET(const std::string& key) {
  DS_SYSLOCKS* locks = APP->NETLOCKS();
  if (!locks || !locks->UNLOCKNET(ALIASROOT(), key))
    APP->ERRLOGWRITE("SYSLOCK Error: could not unlock " + text::trim(ALIASROOT()) + ", RecNo# " + key);
  // The engine's lock is released even when the register row could not be, and only the engine's
  // answer is returned.
  return UNLOCK(keyNumber(key));
}

bool KELSERVER::ISLOCKED() {
  DS_SYSLOCKS* locks = APP->NETWORK() ? APP->NETLOCKS() : nullptr;
  return locks && locks->ISLOCKED(ALIASROOT());
}

bool KELSERVER::holdsLock(const std::string& key) const {
  const xbase::Table* t = table();
  if (!t) return false;
  // Exclusive use or a table lock covers each record, so it satisfies a record key too. A record
  // lock does not satisfy "FILE".
  if (t->mode() == xbase::OpenMode::Exclusive || t->tableLocked()) return true;
  if (key == "FILE") return false;
  return t->isLocked(keyNumber(key));
}

bool KELSERVER::lockOnce(const std::string& key, int32_t activity, bool& held) {
  // held tells the caller that the lock was there before; it must unlock afterwards only when held
  // is false.
  held = holdsLock(key);
  return held || NETLOCK(key, activity);
}

bool KELSERVER::DELETEMSGLOCK(int32_t activity) {
  // Fixed before the deletion, so that the unlock names the locked record even if DELETEMSG moves
  // the position.
  const std::string key = numberText(RECNO());
  bool held = false;
  if (!lockOnce(key, activity, held)) return false;
  const bool deleted = DELETEMSG();
  if (!held) NETUNLOCK(key);
  return deleted;
}

// ---------------------------------------------------------------- tagging

bool KELSERVER::TAGWRITE(bool tagged, bool fromList) {
  if (EOF()) return false;
  const std::string key = numberText(RECNO());
  bool held = false;
  if (!lockOnce(key, -3, held)) {
    core::runningApp().ERR24("Record# " + key + " is in use: its Tag was not changed", "ALERT");
    return false;
  }
  // Committed while the lock is still held, so other stations do not get the record before the
  // mark is stored.
  const bool written = FIELDPUT("TAG", xbase::Value(std::string(tagged ? "X" : " "))) && COMMIT();
  // A lock the caller held (an open edit of the record) stays with the caller.
  if (!held) NETUNLOCK(key);
  if (!written) return false;
  // Siblings hear only of a mark that was stored. From a list the message carries the record's own
  // code; with no SYMPTRFIELD set, a list change sends nothing.
  if (!PTRID.empty()) {
    if (!fromList) {
      APP->SIBMESSAGEWRITE(PTRID + windowkeys::QUERY_SUFFIX, 1);
    } else if (!SYMPTRFIELD.empty()) {
      APP->SIBMESSAGEWRITE(PTRID + text::trimRight(fieldText(FIELDPOS(SYMPTRFIELD))), 1);
    }
  }
  return true;
}

bool KELSERVER::TAGTOGGLE(bool fromList) {
  if (EOF()) return false;
  return TAGWRITE(!isTagged(*this), fromList);
}

bool KELSERVER::TAGACTIONALL(int mode) {
  bool held = false;
  if (!lockOnce("FILE", -3, held)) {
    core::runningApp().ERR24("File is in use: no Tag was changed", "ALERT");
    return false;
  }
  // Mode 1 tags; any other mode clears.
  const xbase::Value mark(std::string(mode == 1 ? "X" : " "));
  const int tagPos = FIELDPOS("TAG");
  const int codePos = SYMPTRFIELD.empty() ? 0 : FIELDPOS(SYMPTRFIELD);
  RECNOSAVE();
  SUSPENDNOTIFICATION();
  // Natural order takes the walk past the current scope to the whole table, and keeps it steady if
  // TAG is part of an index key.
  ORDERNATURAL();
  // One batch: the marks go to the records as they come, the index changes in memory under
  // one hold of its lock and is stored once at the end, which commits.
  const bool batch = !table()->inBatch() && BATCHBEGIN();
  bool ok = GOTOP();
  while (ok && !EOF()) {
    if (!FIELDPUT(tagPos, mark)) {
      ok = false;
      break;
    }
    if (codePos > 0 && !PTRID.empty()) APP->SIBMESSAGEWRITE(PTRID + text::trimRight(fieldText(codePos)), 1);
    if (!SKIP()) break;
  }
  // BATCHEND stands before ok so that it runs after a failed walk as well. A batch the caller had
  // already begun is left for the caller to end.
  if (batch) ok = BATCHEND() && ok;
  ok = COMMIT() && ok;
  RECNORESTORE();
  ORDERRESTORE();
  RESETNOTIFICATION();
  // Sent after notifications resume, so that clients get one change notice for the whole run
  // instead of one for each record.
  NOTIFY(xbase::NotifyFileChange);
  if (!held) NETUNLOCK("FILE");
  return ok;
}

}  // namespace data
