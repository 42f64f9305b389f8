/*
 * Turns calls on an engine table into plain answers: an exception from the engine becomes false or
 * an empty value, with its text kept in error_ and handed to a reporter shared by the whole
 * process. openTable completes the file name, opens through a stored opener and enters the server
 * in a work area. Most later operations then run inside guard, which refuses a closed table,
 * catches failures and passes on notices the engine left. Field numbers count from 1 here and from
 * 0 in the table below. CLOSE gives up table and work area, after which the simple queries answer
 * empty values.
 */
#include "platform/table/dbserver.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/dbf_file.h"
#include "platform/table/mapping_guard.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"
#include "platform/table/work_areas.h"

namespace xbase {
namespace {

// One function for the process, made at the first call and returned by reference so that the
// setter can assign to it. It is empty until one is installed, and calling an empty std::function
// throws, hence the test before each call.
std::function<void(const std::string&)>& reporter() {
  static std::function<void(const std::string&)> r;
  return r;
}

std::function<void(const std::string&)>& noticeReporter() {
  static std::function<void(const std::string&)> r;
  return r;
}

// What the engine did on its own without a failure: the error reporter hears it as it always
// has, and the notice reporter (the application's log) too.
void reportNotice(const std::string& notice) {
  // Guarded operations ask for notices each time, so an empty text simply means there is nothing
  // to tell.
  if (notice.empty()) return;
  if (reporter()) reporter()(notice);
  if (noticeReporter()) noticeReporter()(notice);
}

// The bus-error guard found another handler in its place (at a mapping made or given up) and
// went in front of it again: the reporter hears of it once.
void reportGuardReplaced() { reportNotice(MappingGuard::takeReplacementNotice()); }

// A write found the index disagreeing with the records and rebuilt it: not a failure of the
// write, but never done without a word.
void reportRepair(Table& table) { reportNotice(table.takeRepairNotice()); }

// A name that starts with "/" stays as it is. Any other, including one with a relative folder, is
// put straight behind the default folder with no separator added, so that folder has to bring its
// own final "/".
std::string absolutePath(const std::string& file) {
  std::string p = file;
  if (p.empty() || p[0] != '/') p = runtime::defaultFolder() + p;
  return p;
}

// Only a dot after the last slash starts an extension: in "/a.b/kunde" the dot is at 2 and the
// slash at 4, so the result is "/a.b/kunde.dbf", while "/a/kunde.dat" keeps its own.
std::string withDbfExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".dbf";
  return path;
}

}  // namespace

// ---------------------------------------------------------------- DBFILESPEC

DBFILESPEC::DBFILESPEC(const std::string& path) : path_(path) {}

std::string DBFILESPEC::PATH() const {
  size_t slash = path_.rfind('/');
  return slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
}

// The folder is cut off first, so a dot in a folder name cannot shorten the result. Only the last
// extension goes: "/data/a.b.dbf" gives "a.b".
std::string DBFILESPEC::FILENAME() const {
  size_t slash = path_.rfind('/');
  std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Works on the whole path, so it needs the comparison with the slash: for "/a.b/kunde" the last
// dot belongs to the folder and the answer is empty.
std::string DBFILESPEC::EXTENSION() const {
  size_t slash = path_.rfind('/');
  size_t dot = path_.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path_.substr(dot);
}

bool DBFILESPEC::CREATE(const std::string& file, const std::vector<FieldDef>& structure, const std::string& driver,
                        bool) {
  error_.clear();
  // The driver is compared in upper case, so "dbfcdx" passes too. A refused driver is answered
  // before path_ changes and is not sent to the reporter, unlike a failure of the creation itself.
  const std::string d = text::upper(driver);
  if (!d.empty() && d != "DBFCDX") {
    error_ = "the table driver " + driver + " is not available";
    return false;
  }
  try {
    // Set before the creation is tried, so after a failure the spec names the file that was
    // attempted.
    path_ = withDbfExtension(absolutePath(file));
    Table::create(path_, structure);
    return true;
  } catch (const std::exception& e) {
    error_ = e.what();
    if (reporter()) reporter()(error_);
    return false;
  }
}

bool DBFILESPEC::forgetMissingIndex() {
  error_.clear();
  try {
    // The name is completed just as openTable does it, so both look for the same file; from here
    // on the spelling found on disk is used.
    const std::string want = withDbfExtension(absolutePath(path_));
    const std::string found = findFileNoCase(want);
    if (found.empty()) throw TableError(want + ": no such table");
    // An index that is there ends the matter before the table file is opened at all.
    if (!table_names::companion(found, ".cdx").empty()) return true;
    // Opened for writing, since taking the flag back changes the header.
    std::unique_ptr<DbfFile> dbf = DbfFile::open(found, false);
    if (!dbf->hasStructuralIndex()) return true;
    // Nobody can have such a table open as a table; this keeps out anyone who opens it now.
    if (!dbf->lockPresence(true)) throw TableError(table_names::fileName(found) + ": the table is in use elsewhere");
    dbf->clearStructuralIndex();
    return true;
  } catch (const std::exception& e) {
    error_ = e.what();
    return false;
  }
}

// ---------------------------------------------------------------- opening

DBSERVER::DBSERVER(const std::string& file, bool shared, bool readOnly, const std::string& driver)
    : driver_(driver.empty() ? "DBFCDX" : driver) {
  // readOnly wins over shared: with both true the mode is ReadOnly. The lambda below holds the
  // mode by value because opener_ keeps it after the constructor has returned.
  const OpenMode mode = readOnly ? OpenMode::ReadOnly : (shared ? OpenMode::Shared : OpenMode::Exclusive);
  openTable(file, [mode](const std::string& path) { return Table::open(path, mode); });
}

DBSERVER::DBSERVER(const std::string& file, ForNewIndex) : driver_("DBFCDX") {
  openTable(file, &Table::openForNewIndex);
}

DBSERVER::DBSERVER(const std::string& file, WithoutIndex) : driver_("DBFCDX") {
  openTable(file, &Table::openWithoutIndex);
}

// Failures end in fail, not in an exception, so a constructor that could not open its table still
// yields an object; USED() tells the two apart. The opener is stored before the attempt, which
// lets openAgain repeat one that failed.
void DBSERVER::openTable(const std::string& file, const Opener& open) {
  opener_ = open;
  std::string path = withDbfExtension(absolutePath(file));
  spec_ = DBFILESPEC(path);
  try {
    table_ = open(path);
    // Until here spec_ held the name asked for, which the messages below need if the opening
    // fails; now it takes the path the table itself reports.
    spec_ = DBFILESPEC(table_->path());
    area_ = WorkAreas::instance().enter(this, spec_.FILENAME(), alias_);
    // Area 0 means no place was given. The table is dropped then, so that a server is never left
    // open without a work area.
    if (area_ == 0) {
      table_.reset();
      fail("no free work area for " + spec_.FILENAME());
    }
  } catch (const TableError& e) {
    // The exception may come from entering the work area, when table_ is already set, so it is
    // emptied here as well.
    table_.reset();
    fail(e.what());
  } catch (const std::exception& e) {
    table_.reset();
    // Other exceptions know nothing of tables, so the file name is put before their text; a
    // TableError is passed on as worded.
    fail(spec_.FILENAME() + ": " + e.what());
  }
  reportGuardReplaced();
}

DBSERVER::~DBSERVER() {
  // Runs for servers that CLOSE already took out or that never got an area, so leave has to accept
  // a server it does not hold.
  WorkAreas::instance().leave(this);
  try {
    if (table_) table_->close();
  } catch (...) {
    // Nothing to tell from a destructor; an explicit CLOSE() reports.
  }
}

void DBSERVER::setErrorReporter(std::function<void(const std::string&)> r) { reporter() = std::move(r); }
void DBSERVER::setNoticeReporter(std::function<void(const std::string&)> r) { noticeReporter() = std::move(r); }

// Starts from the path spec_ already holds, not from the name first given. A server without a
// stored opener cannot be reopened.
bool DBSERVER::openAgain() {
  if (table_) return true;
  if (!opener_) return false;
  const Opener open = opener_;  // openTable keeps its own copy
  openTable(spec_.FULLPATH(), open);
  return table_ != nullptr;
}

// The text is stored before the reporter runs, so LASTERROR() already holds it during the call.
// The constant false lets callers write "return fail(...)".
bool DBSERVER::fail(const std::string& message) {
  error_ = message;
  if (reporter()) reporter()(message);
  return false;
}

// Runs one operation on the open table. error_ is cleared first, so a false with an empty
// LASTERROR() is an ordinary no, such as a refused lock or a key not found, while a false with a
// text is a failure. A closed table sets the text without calling the reporter. Only exceptions
// derived from std::exception are caught; a caller's block that throws anything else gets through.
template <typename F>
bool DBSERVER::guard(F&& f) {
  if (!table_) {
    error_ = spec_.FILENAME() + ": the table is not open";
    return false;
  }
  try {
    error_.clear();
    reportGuardReplaced();
    const bool ok = f();
    // Tested again because f may run a caller's block, and table_ may have been emptied by then.
    if (table_) reportRepair(*table_);
    return ok;
  } catch (const TableError& e) {
    return fail(e.what());
  } catch (const std::bad_alloc&) {
    // Must stand before the std::exception handler, which would catch it too and show the
    // library's own wording.
    return fail(spec_.FILENAME() + ": not enough memory for the operation");
  } catch (const std::exception& e) {
    // Whatever went wrong below, the caller hears it as the engine's failure, never as an
    // exception it did not expect.
    return fail(spec_.FILENAME() + ": " + e.what());
  }
}

std::string DBSERVER::ASSTRING() const { return alias_.empty() ? spec_.FILENAME() : alias_; }

// A failed close still drops the table and the work area: false says that something went wrong,
// not that the table remains open. Closing twice answers true.
bool DBSERVER::CLOSE() {
  if (!table_) return true;
  bool ok = true;
  try {
    table_->close();
  } catch (const TableError& e) {
    ok = fail(e.what());
  } catch (const std::exception& e) {
    ok = fail(spec_.FILENAME() + ": " + e.what());
  }
  // Has to come before the reset, as the notice is kept in the table; closing can itself write and
  // so leave one.
  reportRepair(*table_);
  table_.reset();
  WorkAreas::instance().leave(this);
  area_ = 0;
  reportGuardReplaced();
  return ok;
}

// ---------------------------------------------------------------- structure

std::vector<FieldDef> DBSERVER::DBSTRUCT() const {
  std::vector<FieldDef> out;
  if (!table_) return out;
  for (const FieldInfo& f : table_->fields()) out.push_back({f.name, f.type, f.length, f.decimals});
  return out;
}

int DBSERVER::FCOUNT() const { return table_ ? static_cast<int>(table_->fields().size()) : 0; }

// Adding 1 turns the index into a position and "not found" into 0: index 2 becomes 3, and -1
// becomes 0.
int DBSERVER::FIELDPOS(std::string_view name) const { return table_ ? table_->fieldIndex(name) + 1 : 0; }

std::string DBSERVER::FIELDNAME(int pos) const {
  if (!table_ || pos < 1 || pos > FCOUNT()) return "";
  return table_->fields()[pos - 1].name;
}

Value DBSERVER::FIELDINFO(int what, int pos) const {
  if (!table_ || pos < 1 || pos > FCOUNT()) return Value();
  const FieldInfo& f = table_->fields()[pos - 1];
  switch (what) {
    case 1: return f.name;
    case 2: return std::string(1, f.type);
    case 3: return double(f.length);
    case 4: return double(f.decimals);
  }
  return Value();
}

// ---------------------------------------------------------------- values

Value DBSERVER::FIELDGET(int pos) {
  // guard hands back only a bool, so the value leaves the lambda through this variable, which
  // stays nil on a failure. The other readers below work the same way.
  Value out;
  guard([&] {
    if (pos < 1 || pos > FCOUNT())
      throw TableError(spec_.FILENAME() + ": there is no field number " + std::to_string(pos));
    out = table_->fieldGet(pos - 1);
    return true;
  });
  return out;
}

Value DBSERVER::FIELDGET(std::string_view name) {
  int pos = FIELDPOS(name);
  if (pos == 0) {
    fail(spec_.FILENAME() + ": there is no field " + std::string(name));
    return Value();
  }
  return FIELDGET(pos);
}

// All names are looked up before anything is read, so one unknown name means no field is read at
// all.
std::vector<Value> DBSERVER::FIELDSGET(const std::vector<std::string_view>& names) {
  std::vector<int> fields;
  for (std::string_view name : names) {
    const int pos = FIELDPOS(name);
    if (pos == 0) {
      fail(spec_.FILENAME() + ": there is no field " + std::string(name));
      return {};
    }
    fields.push_back(pos - 1);
  }
  std::vector<Value> out;
  guard([&] {
    out = table_->fieldsGet(fields);
    return true;
  });
  return out;
}

bool DBSERVER::FIELDPUT(int pos, const Value& value) {
  return guard([&] {
    // Thrown inside guard so that a bad position is stored and reported like an engine failure.
    if (pos < 1 || pos > FCOUNT())
      throw TableError(spec_.FILENAME() + ": there is no field number " + std::to_string(pos));
    table_->fieldPut(pos - 1, value);
    return true;
  });
}

bool DBSERVER::FIELDPUT(std::string_view name, const Value& value) {
  int pos = FIELDPOS(name);
  if (pos == 0) return fail(spec_.FILENAME() + ": there is no field " + std::string(name));
  return FIELDPUT(pos, value);
}

// ---------------------------------------------------------------- position

uint32_t DBSERVER::RECNO() const { return table_ ? table_->recno() : 0; }
uint32_t DBSERVER::LASTREC() {
  // The count is read again from the file, which may have been cut since it was opened.
  uint32_t count = 0;
  guard([&] {
    count = table_->lastRec();
    return true;
  });
  return count;
}
Date DBSERVER::LUPDATE() {
  Date date;
  guard([&] {
    date = table_->lastUpdate();
    return true;
  });
  return date;
}
bool DBSERVER::GOTO(uint32_t recno) {
  return guard([&] {
    table_->goTo(recno);
    // A move that ends at EOF answers false with an empty LASTERROR().
    return !table_->eof();
  });
}
// Answers true for an empty table as well; whether there is a record to read is for EOF() to say.
bool DBSERVER::GOTOP() {
  return guard([&] {
    table_->goTop();
    return true;
  });
}
bool DBSERVER::GOBOTTOM() {
  return guard([&] {
    table_->goBottom();
    return true;
  });
}
bool DBSERVER::SKIP(int64_t n) {
  return guard([&] { return table_->skip(n); });
}
// A closed table is at both ends at once, so a loop that runs until EOF() stops, as does one that
// goes backwards until BOF().
bool DBSERVER::EOF() const { return !table_ || table_->eof(); }
bool DBSERVER::BOF() const { return !table_ || table_->bof(); }
bool DBSERVER::DELETED() const { return table_ && table_->deleted(); }
bool DBSERVER::FOUND() const { return table_ && table_->found(); }

uint64_t DBSERVER::ORDERKEYCOUNT() {
  // 0 stands for no keys and for a failure alike; LASTERROR() tells which.
  uint64_t n = 0;
  guard([&] {
    n = table_->orderKeyCount();
    return true;
  });
  return n;
}
std::vector<uint32_t> DBSERVER::ORDERRECORDS() {
  std::vector<uint32_t> records;
  guard([&] {
    records = table_->orderRecords();
    return true;
  });
  return records;
}
uint64_t DBSERVER::ORDERKEYNO() {
  uint64_t n = 0;
  guard([&] {
    n = table_->orderKeyNo();
    return true;
  });
  return n;
}
bool DBSERVER::ORDERKEYGOTO(uint64_t n) {
  return guard([&] { return table_->orderKeyGoto(n); });
}
uint64_t DBSERVER::RECORDSREAD() const { return table_ ? table_->recordsRead() : 0; }

// ---------------------------------------------------------------- orders

bool DBSERVER::SETORDER(int number) {
  return guard([&] { return table_->setOrder(number); });
}

bool DBSERVER::SETORDER(std::string_view name) {
  return guard([&] { return table_->setOrder(name); });
}

Value DBSERVER::ORDERINFO(int query, int order) const {
  if (!table_) return Value();
  // 0 or less selects the controlling order. DBOI_ORDERCOUNT does not depend on it.
  int n = order > 0 ? order : table_->order();
  switch (query) {
    case DBOI_NAME: return table_->orderName(n);
    case DBOI_NUMBER: return double(n);
    case DBOI_FULLPATH: return table_->indexPath(n);
    case DBOI_ORDERCOUNT: return double(table_->orderCount());
    case DBOI_EXPRESSION: return table_->orderExpression(n);
  }
  return Value();
}

Value DBSERVER::ORDERINFO(int query, std::string_view orderName) const {
  if (!table_) return Value();
  int n = table_->orderNumber(orderName);
  // Must stop here: passed on, 0 would be read as the controlling order, and an unknown name would
  // be answered with another order's data.
  if (n == 0) return Value();
  return ORDERINFO(query, n);
}

bool DBSERVER::SETINDEX() {
  return guard([&] {
    table_->closeIndexes();
    return true;
  });
}

bool DBSERVER::SETINDEX(const std::string& indexFile) {
  return guard([&] {
    std::string why;
    // openIndex answers false with a reason instead of throwing; the throw brings that reason to
    // guard, which stores and reports it.
    if (!table_->openIndex(indexFile, &why)) throw TableError(why);
    return true;
  });
}

Value DBSERVER::ORDERKEYVAL() {
  // Having no order or standing at EOF is no failure, so nil is answered before guard and
  // LASTERROR() stays as it was.
  if (!table_ || table_->order() == 0 || table_->eof()) return Value();
  Value out;
  guard([&] {
    out = table_->orderKeyVal();
    return true;
  });
  return out;
}

bool DBSERVER::CREATEORDER(const std::string& tag, const std::string& indexFile, const std::string& keyText,
                           const Value&, bool unique) {
  return guard([&] {
    std::string why;
    // The block and step come from the last ORDERCONDITION and stay in force for further orders,
    // as they are passed on without being reset.
    if (!table_->createOrder(tag, indexFile, keyText, unique, &why, orderEval_, orderStep_)) throw TableError(why);
    return true;
  });
}

void DBSERVER::ORDERCONDITION(std::function<void()> evalBlock, uint32_t step) {
  orderEval_ = std::move(evalBlock);
  orderStep_ = step == 0 ? 1 : step;
}

bool DBSERVER::INDEXERASE() {
  return guard([&] {
    table_->dropStructuralIndex();
    return true;
  });
}

// Not a mere query: the nil it passes clears the scope.
Value DBSERVER::ORDERSCOPE(int which) { return ORDERSCOPE(which, Value()); }

Value DBSERVER::ORDERSCOPE(int which, const Value& value) {
  if (!table_) return Value();
  // Read before the change, and answered even when setting the new scope then fails.
  Value old = table_->scope(which);
  guard([&] {
    if (isNil(value)) {
      table_->clearScope(which);
    } else {
      table_->setScope(which, value);
    }
    return true;
  });
  return old;
}

bool DBSERVER::SEEK(const Value& key, bool soft, bool last) {
  return guard([&] { return table_->seek(key, soft, last); });
}

// ---------------------------------------------------------------- filters

bool DBSERVER::SETFILTER(std::function<bool()> eval, const std::string& text,
                         std::function<bool(uint32_t)> recordTest) {
  if (!table_) return false;
  return guard([&] {
    // guard calls the lambda at most once, so the blocks can be moved out of the captured
    // parameters.
    table_->setFilter(std::move(eval), text, std::move(recordTest));
    return true;
  });
}

bool DBSERVER::CLEARFILTER() {
  if (!table_) return false;
  return guard([&] {
    table_->clearFilter();
    return true;
  });
}

std::string DBSERVER::DBFILTER() const { return table_ ? table_->filterText() : std::string(); }

// ---------------------------------------------------------------- locks

bool DBSERVER::RLOCK() {
  return guard([&] { return table_->rlock(); });
}
bool DBSERVER::RLOCK(uint32_t recno) {
  return guard([&] { return table_->rlock(recno); });
}
bool DBSERVER::FLOCK() {
  return guard([&] { return table_->flock(); });
}
bool DBSERVER::UNLOCK(uint32_t recno) {
  return guard([&] {
    table_->unlock(recno);
    return true;
  });
}
std::vector<uint32_t> DBSERVER::DBRLOCKLIST() const {
  return table_ ? table_->lockedRecords() : std::vector<uint32_t>();
}

bool DBSERVER::FLOCKED() const { return table_ && table_->tableLocked(); }

// ---------------------------------------------------------------- changes

bool DBSERVER::APPEND() {
  return guard([&] {
    table_->append();
    return true;
  });
}
bool DBSERVER::DELETE() {
  return guard([&] {
    // At EOF there is no record to mark, which is answered with false and no error text. RECALL
    // does the same.
    if (table_->eof()) return false;
    table_->deleteRecord();
    return true;
  });
}
bool DBSERVER::RECALL() {
  return guard([&] {
    if (table_->eof()) return false;
    table_->recall();
    return true;
  });
}
bool DBSERVER::COMMIT() {
  return guard([&] {
    table_->commit();
    return true;
  });
}
bool DBSERVER::ZAP() {
  return guard([&] {
    table_->zap();
    return true;
  });
}
bool DBSERVER::BATCHBEGIN() {
  return guard([&] {
    table_->beginBatch();
    return true;
  });
}
bool DBSERVER::BATCHEND() {
  return guard([&] {
    table_->endBatch();
    return true;
  });
}
// The visitor runs inside guard: a std::exception it throws ends the scan and comes back as false
// with its text in LASTERROR().
bool DBSERVER::RECORDSCAN(const std::function<void(uint32_t recno, std::string_view record)>& visit) {
  return guard([&] {
    table_->scanRecords(visit);
    return true;
  });
}
bool DBSERVER::MEMOSCAN(int pos, const std::function<void(uint32_t recno, std::string_view text)>& visit) {
  return guard([&] {
    table_->scanMemos(pos - 1, true, visit);
    return true;
  });
}
std::vector<uint32_t> DBSERVER::MEMOSEARCH(int pos, const std::string& word, bool ignoreCase) {
  std::vector<uint32_t> hits;
  guard([&] {
    hits = table_->searchMemos(pos - 1, word, ignoreCase);
    return true;
  });
  return hits;
}
std::vector<uint32_t> DBSERVER::MEMOFIND(int pos, const std::function<bool(std::string_view text)>& holds) {
  std::vector<uint32_t> hits;
  guard([&] {
    hits = table_->findMemos(pos - 1, holds);
    return true;
  });
  return hits;
}
bool DBSERVER::REINDEX() {
  return guard([&] {
    table_->reindex();
    // The rebuild ends on the first record of the controlling order; the position held before is
    // not restored.
    table_->goTop();
    return true;
  });
}
bool DBSERVER::COPYSTRUCTURE(const std::string& file) {
  return guard([&] {
    // The target name is completed like that of a table to open: "neu" becomes "neu.dbf" in the
    // default folder.
    table_->copyStructure(withDbfExtension(absolutePath(file)));
    return true;
  });
}

// ---------------------------------------------------------------- notification and relations

void DBSERVER::REGISTERCLIENT(TableObserver* client) {
  // The observer is attached to the Table object, not to this server. After CLOSE or openAgain it
  // has to be registered anew, and on a closed server the call does nothing.
  if (table_) table_->attach(client);
}
void DBSERVER::UNREGISTERCLIENT(TableObserver* client) {
  if (table_) table_->detach(client);
}
void DBSERVER::SUSPENDNOTIFICATION() {
  if (table_) table_->suspendNotification();
}
void DBSERVER::RESETNOTIFICATION() {
  if (table_) table_->resetNotification();
}
void DBSERVER::NOTIFY(int code) {
  if (table_) table_->notify(code);
}

bool DBSERVER::SETSELECTIVERELATION(DBSERVER* child, std::function<Value()> key, const std::string& keyText) {
  // A missing or closed child clears the existing relations instead of leaving the old ones in
  // place.
  if (!child || !child->table_) return SETSELECTIVERELATION();
  return guard([&] {
    // Only a plain pointer is handed over; the child server goes on owning its table and destroys
    // it in its own CLOSE.
    table_->setSelectiveRelation(child->table_.get(), std::move(key), keyText);
    return true;
  });
}

// Removes all relations of this table, not a single one. It runs outside guard, so LASTERROR() is
// not touched.
bool DBSERVER::SETSELECTIVERELATION() {
  if (!table_) return false;
  table_->clearRelations();
  return true;
}

}  // namespace xbase
