#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app_interface.h"
#include "core/date.h"
#include "core/keldate.h"
#include "core/kelfilespec.h"
#include "core/string_functions.h"
#include "platform/runtime/text_basics.h"
#include "platform/runtime/memo_lines.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/table/table.h"
#include "platform/table/text_finder.h"
#include "output/paramsprint.h"
#include "data/ds_syslocks.h"
#include "data/kelserver.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

// Word boundaries of whole-word search: the punctuation that can end or start a word in a note.
const std::string kWordDelimiters = std::string(" ,.\";?!:") + "'()/\\+-@$&#|*";

constexpr const char* kFilterText = "FilterComplex()";

std::string numberText(uint32_t n) { return std::to_string(n); }

xbase::Date todayForTable() {
  const ::Date today = ::Date::today();
  return xbase::Date::fromYmd(today.year(), today.month(), today.day());
}

::Value toCoreValue(const xbase::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return ::Value(*s);
  if (const auto* d = std::get_if<double>(&v)) return ::Value(*d);
  if (const auto* b = std::get_if<bool>(&v)) return ::Value(*b);
  if (const auto* d = std::get_if<xbase::Date>(&v)) {
    if (d->empty()) return ::Value(::Date());
    int y = 0, m = 0, day = 0;
    d->toYmd(y, m, day);
    return ::Value(::Date(y, m, day));
  }
  return ::Value();
}

// The lock key's record number; "FILE" and anything else that is no number give 0.
uint32_t keyNumber(const std::string& key) {
  uint32_t n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  return n;
}

bool isTagged(xbase::DBSERVER& server) {
  const xbase::Value v = server.FIELDGET("TAG");
  const auto* s = std::get_if<std::string>(&v);
  return s && !s->empty() && (*s)[0] == 'X';
}

}  // namespace

// ---------------------------------------------------------------- construction

KELSERVER::KELSERVER(const std::string& file, std::optional<bool> shared, bool readOnly,
                     const std::string& driver, const std::string& name)
    : xbase::DBSERVER(file, shared ? *shared : !SetExclusive(), readOnly,
                      driver.empty() ? runtime::defaultDriver() : driver),
      shared_(shared ? *shared : !SetExclusive()),
      readOnly_(readOnly),
      driverArg_(driver) {
  init(name, !file.empty());
}

KELSERVER::KELSERVER(const xbase::DBFILESPEC& file, std::optional<bool> shared, bool readOnly,
                     const std::string& driver, const std::string& name)
    : KELSERVER(file.FULLPATH(), shared, readOnly, driver, name) {}

KELSERVER::~KELSERVER() = default;

void KELSERVER::init(const std::string& name, bool fileGiven) {
  APP = &dataApp();
  if (!fileGiven) core::runningApp().ERR24("KELServer Init() Error", "ALERT");
  name_ = name.empty() ? "KELServer" : name;
  HASTAGORDER = ORDEREXISTS("Tag");
  HASMEMO = !MEMONAME().empty();
  CURRENTINDEXNAME.clear();
  CURRENTORDERNAME.clear();
  CURRENTSCOPE.clear();
}

// ---------------------------------------------------------------- orders and positions

void KELSERVER::ORDERSAVE(const std::string& order) {
  const xbase::Value name = ORDERINFO(xbase::DBOI_NAME);
  CURRENTORDERNAME = std::holds_alternative<std::string>(name) ? std::get<std::string>(name) : "";
  savedScope_[0] = table() ? table()->scope(0) : xbase::Value();
  savedScope_[1] = table() ? table()->scope(1) : xbase::Value();
  orderSaved_ = true;
  SETORDER(text::upper(order));
}

KELSERVER& KELSERVER::ORDERRESTORE() {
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
    SETORDER(0);
  }
  // Changing the order drops its scopes; the view the save found comes back with them.
  if (orderSaved_) {
    for (int which = 0; which < 2; ++which)
      if (!xbase::isNil(savedScope_[which])) ORDERSCOPE(which, savedScope_[which]);
  }
  orderSaved_ = false;
  savedScope_[0] = savedScope_[1] = xbase::Value();
  return *this;
}

void KELSERVER::ORDERSAVEINIT(const std::string& order) {
  CURRENTORDERNAME = text::upper(order);
  SETORDER(CURRENTORDERNAME);
}

KELSERVER& KELSERVER::ORDERNATURAL() {
  const xbase::Value path = ORDERINFO(xbase::DBOI_FULLPATH);
  const xbase::Value name = ORDERINFO(xbase::DBOI_NAME);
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
  const xbase::Value count = ORDERINFO(xbase::DBOI_ORDERCOUNT);
  const int n = std::holds_alternative<double>(count) ? static_cast<int>(std::get<double>(count)) : 0;
  for (int i = 1; i <= n; ++i) {
    const xbase::Value name = ORDERINFO(xbase::DBOI_NAME, i);
    if (std::holds_alternative<std::string>(name) && text::upper(std::get<std::string>(name)) == wanted)
      return true;
  }
  return false;
}

bool KELSERVER::ORDERSEEK(const xbase::Value& key, const std::string& order) {
  ORDERSAVE(order);
  const bool found = SEEK(key);
  ORDERRESTORE();
  return found;
}

void KELSERVER::RECNOSAVE() { recnoStack_.PUSH(::Value(static_cast<long long>(RECNO()))); }

uint32_t KELSERVER::RECNORESTORE() {
  const ::Value top = recnoStack_.POP();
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
  RECNORESTORE();
  ORDERRESTORE();
  RESETNOTIFICATION();
}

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
  GOTOP();
  return kept;
}

std::string KELSERVER::SETSCOPESTILL(const std::string& top, const std::optional<std::string>& bottom) {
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
    if (!catalogue->SKIP()) break;
  }
  catalogue->CLOSE();
  return orders;
}

uint32_t KELSERVER::indexIntervalFor(uint32_t n) {
  if (n > 10000) return n / 100;
  if (n > 5000) return n / 50;
  if (n > 1000) return n / 10;
  return 1;
}

uint32_t KELSERVER::INDEXINTERVAL() { return indexIntervalFor(LASTREC()); }

std::string KELSERVER::EXTNAMEGET(const std::string& extension) const {
  const xbase::DBFILESPEC spec = FILESPEC();
  const std::string ext = extension.find('.') == std::string::npos ? "." + extension : extension;
  return spec.DRIVE() + spec.PATH() + spec.FILENAME() + ext;
}

bool KELSERVER::INDEXTMPCREATE(const std::string& extension, const std::string& order,
                               const std::string& keyText, bool unique) {
  const std::string file = EXTNAMEGET(extension);
  std::error_code ec;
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
  if (bar != std::string::npos && DIGITSONLYIS(root.substr(bar + 1))) root.resize(bar);
  root.resize(10, ' ');
  return root;
}

std::string KELSERVER::ALIASROOT() const { return aliasRoot(ALIAS()); }

// ---------------------------------------------------------------- locks

bool KELSERVER::NETLOCK(const std::string& key, int32_t activity) {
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
      held = engineLock() && !runtime::netErr();
      if (!held) {
        // The engine refused what the register granted: the row goes again. Only the lock
        // just asked for was not taken; the locks this server holds already (an open edit of
        // another record) stay held.
        failedAfterRegistering = true;
        locks->UNLOCKNET(tableKey, key);
      }
    }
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
  return UNLOCK(keyNumber(key));
}

bool KELSERVER::ISLOCKED() {
  DS_SYSLOCKS* locks = APP->NETWORK() ? APP->NETLOCKS() : nullptr;
  return locks && locks->ISLOCKED(ALIASROOT());
}

bool KELSERVER::holdsLock(const std::string& key) const {
  const xbase::Table* t = table();
  if (!t) return false;
  if (t->mode() == xbase::OpenMode::Exclusive || t->tableLocked()) return true;
  if (key == "FILE") return false;
  return t->isLocked(keyNumber(key));
}

bool KELSERVER::lockOnce(const std::string& key, int32_t activity, bool& held) {
  held = holdsLock(key);
  return held || NETLOCK(key, activity);
}

bool KELSERVER::DELETEMSGLOCK(int32_t activity) {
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
  const bool written = FIELDPUT("TAG", xbase::Value(std::string(tagged ? "X" : " "))) && COMMIT();
  // A lock the caller held (an open edit of the record) stays with the caller.
  if (!held) NETUNLOCK(key);
  if (!written) return false;
  if (!PTRID.empty()) {
    if (!fromList) {
      APP->SIBMESSAGEWRITE(PTRID + "_QUERY", 1);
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
  const xbase::Value mark(std::string(mode == 1 ? "X" : " "));
  const int tagPos = FIELDPOS("TAG");
  const int codePos = SYMPTRFIELD.empty() ? 0 : FIELDPOS(SYMPTRFIELD);
  RECNOSAVE();
  SUSPENDNOTIFICATION();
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
  if (batch) ok = BATCHEND() && ok;
  ok = COMMIT() && ok;
  RECNORESTORE();
  ORDERRESTORE();
  RESETNOTIFICATION();
  NOTIFY(xbase::NotifyFileChange);
  if (!held) NETUNLOCK("FILE");
  return ok;
}

// ---------------------------------------------------------------- filters

bool KELSERVER::SETFILTER(std::function<bool()> eval, const std::string& text,
                          std::function<bool(uint32_t)> recordTest) {
  filterFn_ = eval;
  recordTest_ = recordTest;
  filterText_ = text;
  return xbase::DBSERVER::SETFILTER(std::move(eval), text, std::move(recordTest));
}

bool KELSERVER::CLEARFILTER() {
  filterFn_ = nullptr;
  recordTest_ = nullptr;
  filterText_.clear();
  return xbase::DBSERVER::CLEARFILTER();
}

void KELSERVER::installFilter() {
  SETFILTER([this] { return EVAL(); }, kFilterText, filterRecordTest());
  BINARYSTATE.REGISTERID(STATE_FILTER);
}

bool KELSERVER::FILTERCOMPLEX() { return true; }

std::function<bool(uint32_t)> KELSERVER::filterRecordTest() { return nullptr; }

const std::vector<uint32_t>* KELSERVER::filterCandidates() { return nullptr; }

void KELSERVER::lookAside(const std::string& order, const std::function<void()>& look) {
  const uint32_t recno = RECNO();
  const xbase::Value name = ORDERINFO(xbase::DBOI_NAME);
  const std::string keptOrder = std::holds_alternative<std::string>(name) ? std::get<std::string>(name) : "";
  const xbase::Value keptScope[2] = {table() ? table()->scope(0) : xbase::Value(),
                                     table() ? table()->scope(1) : xbase::Value()};
  const bool filtered = filterFn_ || recordTest_;
  SUSPENDNOTIFICATION();
  if (filtered) xbase::DBSERVER::CLEARFILTER();
  if (order.empty())
    SETORDER(0);
  else
    SETORDER(std::string_view(order));
  look();
  if (keptOrder.empty())
    SETORDER(0);
  else
    SETORDER(std::string_view(keptOrder));
  for (int which = 0; which < 2; ++which)
    if (!xbase::isNil(keptScope[which])) ORDERSCOPE(which, keptScope[which]);
  if (filtered) xbase::DBSERVER::SETFILTER(filterFn_, filterText_, recordTest_);
  GOTO(recno);
  RESETNOTIFICATION();
}

std::vector<uint32_t> KELSERVER::viewOrderOf(const std::vector<uint32_t>& records) {
  std::vector<std::pair<uint64_t, uint32_t>> placed;  // place in the view, record
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  const bool hideDeleted = runtime::deletedHidden();
  for (uint32_t recno : records) {
    if (!GOTO(recno) || EOF()) continue;
    if (hideDeleted && DELETED()) continue;
    if (recordTest_ && !recordTest_(recno)) continue;
    if (filterFn_ && !filterFn_()) continue;
    // The place among the order's keys in scope (the record number in natural order); 0 when
    // the scope leaves the record out.
    const uint64_t at = ORDERKEYNO();
    if (at != 0) placed.emplace_back(at, recno);
  }
  RECNORESTORE();
  RESETNOTIFICATION();
  std::sort(placed.begin(), placed.end());
  placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
  std::vector<uint32_t> out;
  out.reserve(placed.size());
  for (const auto& [at, recno] : placed) out.push_back(recno);
  return out;
}

bool KELSERVER::NUKEDUPES() { return false; }

bool KELSERVER::MSGPROGRESSBARACTION(const ::Value&) { return true; }

void KELSERVER::FILTERSET(const std::optional<std::vector<uint32_t>>& records) {
  FILTERCLEAR();
  if (records) SEARCHARRAY = *records;
  hitsData_ = nullptr;
  installFilter();
}

void KELSERVER::FILTERCLEAR() {
  CLEARFILTER();
  SEARCHARRAY.clear();
  BINARYSTATE.REMOVEID(STATE_FILTER);
  FILTERSEARCH = ::Value(std::string());
  FILTERFIELDPOS = 0;
  GOTOP();
}

void KELSERVER::FILTERCOMPLEXSET(int mode, const ::Value& search) {
  CLEARFILTER();
  FILTERSEARCH = search;
  if (mode == 1) {
    installFilter();
  } else {
    BINARYSTATE.REMOVEID(STATE_FILTER);
  }
}

void KELSERVER::FILTERPOSSET(const std::string& fieldName) {
  FILTERFIELDPOS = static_cast<uint16_t>(FIELDPOS(fieldName));
}

namespace {

// The whole-word test on a memo's text as it is (the finder folds case as upper-casing
// would): each occurrence, overlapping ones too, counts when a delimiter or the text's start
// stands before it and a delimiter or the text's end after it.
bool wholeWordIn(const xbase::TextFinder& finder, std::string_view text) {
  auto delimiter = [](char c) { return kWordDelimiters.find(c) != std::string::npos; };
  for (size_t at = finder.find(text); at != xbase::TextFinder::npos; at = finder.find(text, at + 1)) {
    const size_t after = at + finder.size();
    if ((at == 0 || delimiter(text[at - 1])) && (after == text.size() || delimiter(text[after]))) return true;
  }
  return false;
}

std::string_view trimmedView(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

std::vector<uint32_t> KELSERVER::FILESEARCH(const std::vector<std::string>& words,
                                            const std::vector<std::string>& fields, bool allWords,
                                            bool caseSensitive, bool wholeWords) {
  std::vector<uint32_t> hits;
  // An empty word would be found everywhere; the search window can hand one on for a double
  // blank, and it must not turn the search into "every record".
  std::vector<xbase::TextFinder> finders;
  for (const std::string& w : words)
    if (!w.empty()) finders.emplace_back(caseSensitive ? w : text::upper(w), !caseSensitive);
  if (finders.empty()) return hits;

  // Whether one field's text, without blanks at either end, holds the words: any of them, or
  // all of them (all words). The finder folds case as upper-casing would.
  auto holds = [&](std::string_view value) {
    value = trimmedView(value);
    if (value.empty()) return false;
    bool found = false;
    for (const xbase::TextFinder& finder : finders) {
      found = wholeWords ? wholeWordIn(finder, value) : finder.foundIn(value);
      if (found != allWords) break;
    }
    return found;
  };

  // The records that hold the words in one of the fields, found in bulk at the speed of
  // memory: the memo fields as their text lies in the memo file, the others from the records
  // read in large pieces.
  std::vector<int> positions;
  for (const std::string& f : fields) positions.push_back(FIELDPOS(f));
  std::vector<uint32_t> holders;
  std::vector<const xbase::FieldInfo*> others;
  bool inBulk = true;
  for (int pos : positions) {
    if (pos < 1) continue;
    const xbase::FieldInfo& info = table()->fields()[size_t(pos) - 1];
    if (info.type != 'M')
      others.push_back(&info);
    else
      inBulk = inBulk && MEMOSCAN(pos, [&](uint32_t recno, std::string_view memo) {
                 if (holds(memo)) holders.push_back(recno);
               });
  }
  if (inBulk && !others.empty()) {
    inBulk = RECORDSCAN([&](uint32_t recno, std::string_view record) {
      for (const xbase::FieldInfo* info : others) {
        const std::string_view stored = record.substr(info->offset, info->length);
        if (info->type == 'C' ? holds(stored) : holds(fieldTextOf(*info, stored))) {
          holders.push_back(recno);
          return;
        }
      }
    });
  }
  std::sort(holders.begin(), holders.end());
  holders.erase(std::unique(holders.begin(), holders.end()), holders.end());

  if (inBulk && holders.size() * 16 < LASTREC()) return viewOrderOf(holders);
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  if (inBulk) {
    // The view (its order, scope, filter, deleted records) is walked over those records
    // alone: every other record is passed over by its number, never read.
    const std::function<bool()> keptFilter = filterFn_;
    const std::function<bool(uint32_t)> keptTest = recordTest_;
    const std::string keptText = filterText_;
    SETFILTER(keptFilter, keptText, [&holders, keptTest](uint32_t recno) {
      return std::binary_search(holders.begin(), holders.end(), recno) && (!keptTest || keptTest(recno));
    });
    for (bool more = GOTOP(); more && !EOF(); more = SKIP()) hits.push_back(RECNO());
    if (keptFilter || keptTest)
      SETFILTER(keptFilter, keptText, keptTest);
    else
      CLEARFILTER();
  } else {
    // A table that cannot be read in bulk: every record of the view read and tested.
    for (bool more = GOTOP(); more && !EOF(); more = SKIP()) {
      for (int pos : positions)
        if (holds(fieldText(pos))) {
          hits.push_back(RECNO());
          break;
        }
    }
  }
  RECNORESTORE();
  RESETNOTIFICATION();
  return hits;
}

bool KELSERVER::searchHit(uint32_t recno) {
  if (SEARCHARRAY.size() < 32) return std::find(SEARCHARRAY.begin(), SEARCHARRAY.end(), recno) != SEARCHARRAY.end();
  // Looked up in a sorted copy, made again whenever the list is another one.
  if (SEARCHARRAY.data() != hitsData_ || SEARCHARRAY.size() != sortedHits_.size() ||
      SEARCHARRAY.front() != hitsFront_ || SEARCHARRAY.back() != hitsBack_) {
    sortedHits_ = SEARCHARRAY;
    std::sort(sortedHits_.begin(), sortedHits_.end());
    hitsData_ = SEARCHARRAY.data();
    hitsFront_ = SEARCHARRAY.front();
    hitsBack_ = SEARCHARRAY.back();
  }
  return std::binary_search(sortedHits_.begin(), sortedHits_.end(), recno);
}

void KELSERVER::SELECTIVERELATIONSETARRAY(const std::vector<Relation>& relations) {
  SETSELECTIVERELATION();
  relationList = relations;
  for (const Relation& r : relationList) SETSELECTIVERELATION(r.child, r.key, r.keyText);
}

// ---------------------------------------------------------------- record reuse

bool KELSERVER::APPENDFROMDELETED() {
  const bool wasHidden = SetDeleted(false);
  const xbase::Value keptOrder = ORDERINFO(xbase::DBOI_NUMBER);
  const xbase::Value keptScope[2] = {table() ? table()->scope(0) : xbase::Value(),
                                     table() ? table()->scope(1) : xbase::Value()};
  uint32_t taken = 0;
  if (ORDEREXISTS("DELETED")) {
    SETORDER("Deleted");
    bool more = SEEK(xbase::Value(true));
    // The candidate is locked before it is touched: another station may be reusing the same
    // record, and a recall without the lock could bring its old contents back.
    while (more && !EOF() && DELETED()) {
      const std::string key = numberText(RECNO());
      bool held = false;
      if (lockOnce(key, -10, held)) {
        if (DELETED()) {  // the lock re-read the record: still free
          if (RECORDBLANK() && RECALL()) {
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
    if (!appendLockable())
      APP->ERRBOX("System could not Append Record: " + NAME());
    else if (APPENDMSG())
      taken = RECNO();
  }
  SetDeleted(wasHidden);
  SETORDER(std::holds_alternative<double>(keptOrder) ? static_cast<int>(std::get<double>(keptOrder)) : 0);
  for (int which = 0; which < 2; ++which)
    if (!xbase::isNil(keptScope[which])) ORDERSCOPE(which, keptScope[which]);
  if (taken != 0) GOTO(taken);
  return taken != 0;
}

bool KELSERVER::appendLockable() {
  const uint32_t next = LASTREC() + 1;
  if (holdsLock(numberText(next))) return true;
  if (!RLOCK(next)) return false;
  UNLOCK(next);
  return true;
}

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
      case 'M':
        blank = std::string();
        break;
      case 'N':
      case 'F':
        blank = 0.0;
        break;
      case 'L':
        blank = false;
        break;
      case 'D':
        blank = xbase::Date();
        break;
      default:
        continue;
    }
    ok = FIELDPUT(f.name, blank) && ok;
  }
  if (!held) NETUNLOCK(key);
  return ok;
}

bool KELSERVER::APPENDMSG() {
  if (APPEND()) return true;
  APP->ERRBOX("System could not Append Record: " + NAME());
  return false;
}

bool KELSERVER::DELETEMSG() {
  if (DELETED()) return true;
  const uint32_t recno = RECNO();
  if (!DELETE()) {
    APP->ERRBOX("System could not Delete Record# " + numberText(recno) + ", Server: " + NAME());
    return false;
  }
  COMMIT();
  SKIP(-1);
  if (BOF() || EOF() || DELETED()) GOTOP();
  NOTIFY(xbase::NotifyFileChange);
  return true;
}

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

bool KELSERVER::RECORDTRANSFER(KELSERVER& target, bool newRecord) {
  if (newRecord && !target.APPENDFROMDELETED()) return false;
  bool ok = true;
  const std::vector<xbase::FieldDef> fields = DBSTRUCT();
  for (size_t i = 0; i < fields.size(); ++i) {
    const int pos = target.FIELDPOS(text::upper(text::trim(fields[i].name)));
    if (pos > 0) ok = target.FIELDPUT(pos, FIELDGET(static_cast<int>(i) + 1)) && ok;
  }
  return target.COMMIT() && ok;
}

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
      if (memo.empty()) continue;
      value = memo;
    }
    ok = target.FIELDPUT(pos, value) && ok;
  }
  return target.COMMIT() && ok;
}

bool KELSERVER::RECORDTOUCH(const std::string& dateField) {
  if (EOF() || FIELDPOS(dateField) == 0) return false;
  const std::string key = numberText(RECNO());
  bool held = false;
  if (!lockOnce(key, 9, held)) return false;
  const bool ok = FIELDPUT(dateField, xbase::Value(todayForTable())) && COMMIT();
  if (!held) NETUNLOCK(key);
  return ok;
}

std::unique_ptr<KELSERVER> KELSERVER::ARCHIVECREATE(const std::string& folder) {
  const std::string base = FILESPEC().FILENAME();
  const std::string file = folder + "Arc_" + base + ".dbf";
  KELFILESPEC probe(file);
  if (!probe.FIND() && !COPYSTRUCTURE(file)) return nullptr;
  auto archive = std::make_unique<KELSERVER>(file, false, false, DRIVER(), "DS_ARC_" + base);
  if (!archive->USED()) return nullptr;
  return archive;
}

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
    const xbase::Value found = ORDERKEYVAL();
    const auto* foundText = std::get_if<std::string>(&found);
    const auto* keyText = std::get_if<std::string>(&key);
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

// ---------------------------------------------------------------- text output

std::string KELSERVER::fieldText(int pos) {
  if (pos < 1 || pos > FCOUNT() || EOF()) return "";
  const xbase::FieldInfo& info = table()->fields()[pos - 1];
  if (info.type == 'M') {
    const xbase::Value v = FIELDGET(pos);
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
  }
  return fieldTextOf(info, table()->fieldRaw(pos - 1));
}

std::string KELSERVER::fieldTextOf(const xbase::FieldInfo& info, std::string_view stored) {
  switch (info.type) {
    case 'N':
    case 'F':
      return text::trim(std::string(stored));
    case 'D': {
      const xbase::Date d = xbase::Date::fromDtos(stored);
      if (d.empty()) return ::Date().text();
      int y = 0, m = 0, day = 0;
      d.toYmd(y, m, day);
      return ::Date(y, m, day).text();
    }
    case 'L': {
      const char c = stored.empty() ? ' ' : stored[0];
      return c == 'T' || c == 't' || c == 'Y' || c == 'y' ? "T" : "F";
    }
  }
  return std::string(stored);
}

void KELSERVER::PRINTDETAIL(uint16_t, bool) {}

bool KELSERVER::PRINTSTART(uint16_t indent) {
  if (!PRINTPARAMS) return false;
  // PRINTDETAIL of the subclasses writes through PRINTPARAMS as well.
  PARAMSPRINT& out = *PRINTPARAMS;

  const std::string scope = out.CODETYPE();
  static const char* const kSubHeaders[] = {"CURRENT RECORD ONLY", "ALL TAGGED FILTERED-VIEW RECORDS",
                                            "ALL FILTERED-VIEW RECORDS", "ALL TAGGED RECORDS", "ALL RECORDS"};
  if (scope.size() == 1 && scope[0] >= '1' && scope[0] <= '5') out.HEADERSUB = kSubHeaders[scope[0] - '1'];
  out.HEADER = APP->SYSIDNAMETITLE() + " OUTPUT " + KELDATE().SAYDATEWITHDAYTIME();
  out.HEADERSUB += "\r\n";

  if (!out.FILEOPEN(KELFILESPEC::MODE_ASK)) {
    PRINTPARAMS.reset();
    return false;
  }
  SUSPENDNOTIFICATION();
  const uint32_t recno = RECNO();
  // The records are read here, on the GUI thread; a long run shows how far it is, keeps the
  // windows painted and stops when the user cancels it.
  const uint64_t total = scope == "5" ? LASTREC() : 0;
  uint64_t written = 0;
  bool going = true;
  auto print = [&] {
    PRINTDETAIL(indent, true);
    going = out.collecting(++written, total);
  };
  auto each = [&](bool taggedOnly) {
    bool more = GOTOP();
    while (going && more && !EOF()) {
      if (!taggedOnly || isTagged(*this)) print();
      more = SKIP();
    }
  };
  if (scope == "1") {
    if (!EOF()) PRINTDETAIL(indent, true);
  } else if (scope == "2") {
    each(true);
  } else if (scope == "3") {
    each(false);
  } else if (scope == "4" || scope == "5") {
    // Every record of the table, whatever the view shows; the view comes back exactly as it
    // was, with the filter that was installed (or none).
    const std::function<bool()> keptFilter = filterFn_;
    const std::function<bool(uint32_t)> keptTest = recordTest_;
    const std::string keptText = filterText_;
    CLEARFILTER();
    if (scope == "4") {
      ORDERSAVE("TAG");
      bool more = HASTAGORDER && SEEK(xbase::Value(std::string("X")));
      while (going && more && !EOF() && isTagged(*this)) {
        print();
        more = SKIP();
      }
      ORDERRESTORE();
    } else {
      each(false);
    }
    if (keptFilter) SETFILTER(keptFilter, keptText, keptTest);
  }
  GOTO(recno);
  RESETNOTIFICATION();
  if (!going) {
    out.cancelRun();
    PRINTPARAMS.reset();
    return false;
  }
  if (out.COUNT > 0)
    out.WRITE("*** EOF: " + std::to_string(out.COUNT) + " " + APP->SYSIDNAME() + " Note(s) printed ***\r\n");
  // The records were written into the run; only the target's answer says whether they arrived.
  const bool delivered = out.FILECLOSE();
  PRINTPARAMS.reset();
  return delivered;
}

void KELSERVER::FIELD2TEXT(KELFILESPEC& file, const std::vector<TextItem>& items, uint32_t limit) {
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  const bool numbered = limit > 0;
  const size_t width = std::to_string(limit).size();
  std::vector<int> positions;
  for (const TextItem& item : items)
    positions.push_back(std::holds_alternative<std::string>(item) ? FIELDPOS(std::get<std::string>(item)) : 0);
  uint32_t counter = 0;
  bool more = GOTOP();
  while (more && !EOF()) {
    std::string line;
    for (size_t i = 0; i < items.size(); ++i) {
      if (const int* blanks = std::get_if<int>(&items[i])) {
        if (*blanks > 0) line.append(static_cast<size_t>(*blanks), ' ');
      } else {
        line += fieldText(positions[i]);
      }
    }
    // A record whose items are all blank gives no line.
    line = text::trimRight(line);
    if (numbered) {
      ++counter;
      std::string number = std::to_string(counter);
      if (number.size() < width) number.insert(0, width - number.size(), '0');
      line = number + ") " + line;
    }
    if (!line.empty()) file.WRITE(line);
    if (numbered && counter >= limit) break;
    more = SKIP();
  }
  RECNORESTORE();
  RESETNOTIFICATION();
}

std::string KELSERVER::RECORDASSTRING(const std::vector<std::pair<std::string, int>>& columns) {
  std::string out;
  for (const auto& [field, width] : columns) {
    out += ' ';
    out += PADRL(toCoreValue(FIELDGET(field)), width);
  }
  return out.empty() ? out : out.substr(1);
}

std::vector<std::string> KELSERVER::MEMO2ARRAY(const std::string& text, int width, int tabSize) {
  return runtime::memoLines(text, width, tabSize, true);
}

void KELSERVER::PRINTARRAYADD(const std::vector<std::string>& lines, std::size_t first, uint16_t indent) {
  for (std::size_t i = first; i < lines.size(); ++i) lineBuffer.push_back(std::string(indent, ' ') + lines[i]);
}

std::unique_ptr<PARAMSPRINT> newOutputWriter() {
  return std::make_unique<PARAMSPRINT>(dataApp().PATHRPT(), dataApp().SYSIDNAMETITLE());
}

}  // namespace data
