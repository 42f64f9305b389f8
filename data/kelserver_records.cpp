// The server's records: reuse of deleted records for appends, blank records, deletes by a
// field's value, transfers to another server, the touch date, the archive and uniqueness.
#include <memory>
#include <string>

#include "core/app_interface.h"
#include "core/date.h"
#include "core/kelfilespec.h"
#include "data/kelserver_parts.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "data/kelserver.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

// The table's date type is separate from ::Date, so the day is carried across as year, month and
// day numbers.
xbase::Date todayForTable() {
  const ::Date today = ::Date::today();
  return xbase::Date::fromYmd(today.year(), today.month(), today.day());
}

}  // namespace

using serverparts::numberText;

// Tries to reuse a deleted record before it lengthens the table. On success the server stands on a
// blank, undeleted record. The deleted setting, the order and the scopes are put back on both
// outcomes, so nothing between here and the restoring lines may return early.
bool KELSERVER::APPENDFROMDELETED() {
  // Deleted records have to be visible during the search, or SEEK and SKIP would pass over the
  // very ones wanted.
  const bool wasHidden = SetDeleted(false);
  const xbase::Value keptOrder = ORDERINFO(xbase::DBOI_NUMBER);
  const xbase::Value keptScope[2] = {table() ? table()->scope(0) : xbase::Value(),
                                     table() ? table()->scope(1) : xbase::Value()};
  uint32_t taken = 0;
  if (ORDEREXISTS("DELETED")) {
    SETORDER("Deleted");
    // The order is sought by a true flag, so the candidates stand together and the loop can end at
    // the first record that is not deleted.
    bool more = SEEK(xbase::Value(true));
    // The candidate is locked before it is touched: another station may be reusing the same
    // record, and a recall without the lock could bring its old contents back.
    while (more && !EOF() && DELETED()) {
      const std::string key = numberText(RECNO());
      bool held = false;
      // held tells whether the lock was there beforehand; only a lock taken here is released
      // below. RECORDBLANK asks for the same lock again, finds it held and therefore leaves it in
      // place.
      if (lockOnce(key, -10, held)) {
        if (DELETED()) {  // the lock re-read the record: still free
          if (RECORDBLANK() && RECALL()) {
            // The break skips the unlock, so the reused record is still locked when the caller
            // starts to fill it.
            taken = RECNO();
            break;
          }
        }
        if (!held) NETUNLOCK(key);
      }
      more = SKIP();
    }
  }
  // A record appended while another handle holds its lock (or the whole table) could be neither
  // filled nor deleted again, and would stay behind blank: such an append is not made.
  if (taken == 0) {
    if (!appendLockable()) APP->ERRBOX("System could not Append Record: " + NAME());
    else if (APPENDMSG()) taken = RECNO();
  }
  SetDeleted(wasHidden);
  // A kept order that is not a number falls back to 0, the natural record order. The order comes
  // before the scopes, because a scope applies to the active order.
  SETORDER(std::holds_alternative<double>(keptOrder) ? static_cast<int>(std::get<double>(keptOrder)) : 0);
  for (int which = 0; which < 2; ++which)
    if (!xbase::isNil(keptScope[which])) ORDERSCOPE(which, keptScope[which]);
  // Done last, so that the server ends on the new record wherever the restored order and scopes
  // left it.
  if (taken != 0) GOTO(taken);
  return taken != 0;
}

// Tests whether the record an append would create can be locked, by trying its number in advance:
// with 120 records it tries 121. A lock already held counts as success and is kept; the trial lock
// is given back at once.
bool KELSERVER::appendLockable() {
  const uint32_t next = LASTREC() + 1;
  if (holdsLock(numberText(next))) return true;
  if (!RLOCK(next)) return false;
  UNLOCK(next);
  return true;
}

// Writes the empty value of each field's type into the current record, under a lock that is
// released only if it was taken here. It does not commit; that is left to the caller.
bool KELSERVER::RECORDBLANK() {
  if (EOF()) return false;
  const std::string key = numberText(RECNO());
  bool held = false;
  if (!lockOnce(key, -10, held)) return false;
  bool ok = true;
  for (const xbase::FieldDef& f : DBSTRUCT()) {
    xbase::Value blank;
    switch (f.type) {
      case 'C':
      case 'M': blank = std::string(); break;
      case 'N':
      case 'F': blank = 0.0; break;
      case 'L': blank = false; break;
      case 'D': blank = xbase::Date(); break;
      // A field of another type keeps its old content and does not count as a failure.
      default: continue;
    }
    // FIELDPUT stands before ok, so one failed field does not stop the remaining ones from being
    // blanked.
    ok = FIELDPUT(f.name, blank) && ok;
  }
  if (!held) NETUNLOCK(key);
  return ok;
}

bool KELSERVER::APPENDMSG() {
  if (APPEND()) return true;
  // The reason (another station holding the table, a full disk) goes to the error log.
  APP->ERRLOGWRITE(LASTERROR());
  APP->ERRBOX("System could not Append Record: " + NAME());
  return false;
}

// A record that is already deleted counts as success and leaves the position alone. Otherwise the
// server moves off the deleted record and its listeners are told.
bool KELSERVER::DELETEMSG() {
  if (DELETED()) return true;
  const uint32_t recno = RECNO();
  if (!DELETE()) {
    APP->ERRBOX("System could not Delete Record# " + numberText(recno) + ", Server: " + NAME());
    return false;
  }
  COMMIT();
  // Steps to the previous record so a view stays near the same place; if there is none, or it is
  // deleted too, the first record is used.
  SKIP(-1);
  if (BOF() || EOF() || DELETED()) GOTOP();
  NOTIFY(xbase::NotifyFileChange);
  return true;
}

// The order must be sorted by the given field: the loop starts at the first match and ends at the
// first record with a different value. The server finishes on the top record, not where it stood
// before.
void KELSERVER::DELETESET(const std::string& field, const xbase::Value& value, const std::string& order) {
  ORDERSAVE(order);
  bool more = SEEK(value);
  while (more && !EOF() && FIELDGET(field) == value) {
    if (!DELETE()) break;
    more = SKIP();
  }
  COMMIT();
  ORDERRESTORE();
  NOTIFY(xbase::NotifyFileChange);
  GOTOP();
}

// Copies the current record field by field, matching names without regard to case or outer blanks;
// fields the target lacks are skipped. With newRecord false it overwrites the record the target
// stands on.
bool KELSERVER::RECORDTRANSFER(KELSERVER& target, bool newRecord) {
  if (newRecord && !target.APPENDFROMDELETED()) return false;
  bool ok = true;
  const std::vector<xbase::FieldDef> fields = DBSTRUCT();
  for (size_t i = 0; i < fields.size(); ++i) {
    const int pos = target.FIELDPOS(text::upper(text::trim(fields[i].name)));
    if (pos > 0) ok = target.FIELDPUT(pos, FIELDGET(static_cast<int>(i) + 1)) && ok;
  }
  // COMMIT comes first so that the fields that were accepted are committed even when another one
  // failed.
  return target.COMMIT() && ok;
}

// Differs from RECORDTRANSFER in two ways: names must match exactly, and memo texts are trimmed
// before they are written.
bool KELSERVER::RECORDTRANSFERMEMO(KELSERVER& target, bool newRecord) {
  if (newRecord && !target.APPENDFROMDELETED()) return false;
  bool ok = true;
  const std::vector<xbase::FieldDef> fields = DBSTRUCT();
  const std::vector<xbase::FieldDef> targetFields = target.DBSTRUCT();
  for (size_t i = 0; i < fields.size(); ++i) {
    int pos = 0;
    for (size_t j = 0; j < targetFields.size(); ++j)
      if (targetFields[j].name == fields[i].name) pos = static_cast<int>(j) + 1;
    if (pos == 0) continue;
    xbase::Value value = FIELDGET(static_cast<int>(i) + 1);
    if (fields[i].type == 'M') {
      const std::string memo = text::trim(xbase::textOf(value));
      // A blank memo is not copied, so an existing target record keeps the memo it has.
      if (memo.empty()) continue;
      value = memo;
    }
    ok = target.FIELDPUT(pos, value) && ok;
  }
  return target.COMMIT() && ok;
}

// Stamps today's date into the field and commits it before the lock is released. An unknown field
// or a position at the end gives false without locking.
bool KELSERVER::RECORDTOUCH(const std::string& dateField) {
  if (EOF() || FIELDPOS(dateField) == 0) return false;
  const std::string key = numberText(RECNO());
  bool held = false;
  if (!lockOnce(key, 9, held)) return false;
  const bool ok = FIELDPUT(dateField, xbase::Value(todayForTable())) && COMMIT();
  if (!held) NETUNLOCK(key);
  return ok;
}

// Opens the archive table, creating it with this table's structure if the file is not there yet.
// The folder must end in its separator, since the name is simply appended: base NOTES gives
// Arc_NOTES.dbf. The caller owns the result; null means it could not be created or opened.
std::unique_ptr<KELSERVER> KELSERVER::ARCHIVECREATE(const std::string& folder) {
  const std::string base = FILESPEC().FILENAME();
  const std::string file = folder + "Arc_" + base + ".dbf";
  KELFILESPEC probe(file);
  if (!probe.FIND() && !COPYSTRUCTURE(file)) return nullptr;
  auto archive = std::make_unique<KELSERVER>(file, false, false, DRIVER(), "DS_ARC_" + base);
  if (!archive->USED()) return nullptr;
  return archive;
}

// Seeks in the active order, then returns to the former record with notifications held back. The
// current record is not exempt: if it already carries the key, the answer is false.
bool KELSERVER::ISUNIQUE(const xbase::Value& key) {
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  const bool found = SEEK(key, false);
  RECNORESTORE();
  RESETNOTIFICATION();
  return !found;
}

bool KELSERVER::ISUNIQUEBYORDER(const xbase::Value& key, const std::string& order) {
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  ORDERSAVE(order);
  bool unique = !SEEK(key, false);
  if (!unique) {
    // The key found has to be read before ORDERRESTORE, while the order and position of the hit
    // still apply.
    const xbase::Value found = ORDERKEYVAL();
    const auto* foundText = std::get_if<std::string>(&found);
    const auto* keyText = std::get_if<std::string>(&key);
    // A seek may match on the beginning of a key only. Looking for "AB" and landing on "ABC" is no
    // duplicate, while "AB" padded with blanks is. Keys that are not text are taken as found.
    if (foundText && keyText && text::trim(*foundText) != text::trim(*keyText)) unique = true;
  }
  ORDERRESTORE();
  RECNORESTORE();
  RESETNOTIFICATION();
  return unique;
}

bool KELSERVER::ISUNIQUEMSG(const xbase::Value& key, const std::string& order, const std::string& label) {
  const bool unique = ISUNIQUEBYORDER(key, order);
  if (!unique) core::runningApp().ERR24(label + " must be Unique!", "CLICK");
  return unique;
}

}  // namespace data
