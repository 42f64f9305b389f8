// The server's filters: a filter of records or of an evaluation block, its record-number test
// and candidates, the view's order of a set of records, and the text search over the notes.
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/text_finder.h"
#include "data/kelserver.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

// Word boundaries of whole-word search: the punctuation that can end or start a word in a note.
const std::string kWordDelimiters = std::string(" ,.\";?!:") + "'()/\\+-@$&#|*";

constexpr const char* kFilterText = "FilterComplex()";

// viewOrderOf reads records one by one below one in this many of the table's.
constexpr size_t kIndexOrderShare = 64;

// The records in both sorted lists, sorted.
std::vector<uint32_t> sortedBoth(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<uint32_t> both;
  both.reserve(std::min(a.size(), b.size()));
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  return both;
}

}  // namespace

bool KELSERVER::SETFILTER(std::function<bool()> eval, const std::string& text,
                          std::function<bool(uint32_t)> recordTest) {
  ownFilter_ = false;
  filterFn_ = eval;
  recordTest_ = recordTest;
  filterText_ = text;
  return xbase::DBSERVER::SETFILTER(std::move(eval), text, std::move(recordTest));
}

bool KELSERVER::CLEARFILTER() {
  ownFilter_ = false;
  filterFn_ = nullptr;
  recordTest_ = nullptr;
  filterText_.clear();
  return xbase::DBSERVER::CLEARFILTER();
}

void KELSERVER::installFilter() {
  SETFILTER([this] { return EVAL(); }, kFilterText, filterRecordTest());
  ownFilter_ = true;
  BINARYSTATE.REGISTERID(STATE_FILTER);
}

bool KELSERVER::FILTERCOMPLEX() { return true; }

bool KELSERVER::filterComplexReadsRecord() const { return true; }

bool KELSERVER::filterReadsRecord() const { return filterFn_ && !(ownFilter_ && !filterComplexReadsRecord()); }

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
  if (order.empty()) SETORDER(0);
  else SETORDER(std::string_view(order));
  look();
  if (keptOrder.empty()) SETORDER(0);
  else SETORDER(std::string_view(keptOrder));
  for (int which = 0; which < 2; ++which)
    if (!xbase::isNil(keptScope[which])) ORDERSCOPE(which, keptScope[which]);
  if (filtered) xbase::DBSERVER::SETFILTER(filterFn_, filterText_, recordTest_);
  GOTO(recno);
  RESETNOTIFICATION();
}

std::vector<uint32_t> KELSERVER::viewOrderOf(const std::vector<uint32_t>& records) {
  // One pass over the order's index and one over the table cost about what a few hundredths of
  // the table's records read one by one cost.
  if (records.size() * kIndexOrderShare < LASTREC()) return keyOrderOf(records);
  std::vector<uint32_t> sorted = records;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (filterReadsRecord()) {
    // The filter's conditions judged on the records read in bulk, when the server can.
    std::optional<std::vector<uint32_t>> passing = ownFilterInBulk();
    if (!passing) return keyOrderOf(records);
    return indexOrderOf(sortedBoth(sorted, *passing));
  }
  if (runtime::deletedHidden()) {
    // The scan leaves out the deleted records while they are hidden.
    std::vector<uint32_t> shown;
    shown.reserve(sorted.size());
    auto next = sorted.begin();
    const bool scanned = RECORDSCAN([&](uint32_t recno, std::string_view) {
      while (next != sorted.end() && *next < recno) ++next;
      if (next != sorted.end() && *next == recno) shown.push_back(recno);
    });
    if (!scanned) return keyOrderOf(records);
    sorted.swap(shown);
  }
  return indexOrderOf(sorted);
}

std::optional<std::vector<uint32_t>> KELSERVER::filterComplexInBulk() { return std::nullopt; }

std::optional<std::vector<uint32_t>> KELSERVER::ownFilterInBulk() {
  if (!ownFilter_ || !filterFn_ || !filterComplexReadsRecord()) return std::nullopt;
  return filterComplexInBulk();
}

std::optional<std::vector<uint32_t>> KELSERVER::viewInBulk() {
  std::optional<std::vector<uint32_t>> passing = ownFilterInBulk();
  if (!passing) return std::nullopt;
  return indexOrderOf(*passing);
}

bool KELSERVER::goTopOfView() {
  const std::optional<std::vector<uint32_t>> passing = ownFilterInBulk();
  if (!passing) return GOTOP();
  std::vector<bool> passes(passing->empty() ? 0 : size_t(passing->back()) + 1);
  for (uint32_t recno : *passing) passes[recno] = true;
  // The filter stays as installed (the server's own members untouched); only the engine's
  // record test is narrowed for the one walk.
  xbase::DBSERVER::SETFILTER(filterFn_, filterText_,
                             [&passes](uint32_t recno) { return recno < passes.size() && passes[recno]; });
  const bool moved = GOTOP();
  xbase::DBSERVER::SETFILTER(filterFn_, filterText_, recordTest_);
  return moved;
}

KELSERVER::ViewPlace KELSERVER::viewPlaceOf(const std::vector<uint32_t>& view, uint32_t recno) {
  ViewPlace place;
  const auto at = std::find(view.begin(), view.end(), recno);
  if (at != view.end()) place.from = long(at - view.begin());
  const uint32_t kept = EOF() ? 0 : RECNO();
  SUSPENDNOTIFICATION();
  // The record's position among the order's keys in scope (its number in natural order), as
  // keyOrderOf places a record; 0 when the view does not show it.
  const auto keyNo = [this](uint32_t r) -> uint64_t {
    if (!GOTO(r) || EOF()) return 0;
    if (runtime::deletedHidden() && DELETED()) return 0;
    if (recordTest_ && !recordTest_(r)) return 0;
    if (filterFn_ && !filterFn_()) return 0;
    return ORDERKEYNO();
  };
  const uint64_t wanted = keyNo(recno);
  if (wanted != 0) {
    // The rows of the view without the record's old one, in the order's sequence: the first whose
    // key stands after the record's is where it goes.
    const size_t count = view.size() - (place.from >= 0 ? 1 : 0);
    const auto rowAt = [&](size_t k) { return view[place.from >= 0 && k >= size_t(place.from) ? k + 1 : k]; };
    size_t low = 0;
    size_t high = count;
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      const uint32_t other = rowAt(middle);
      const bool before = GOTO(other) && !EOF() && ORDERKEYNO() < wanted;
      if (before) low = middle + 1;
      else high = middle;
    }
    place.to = long(low);
  }
  GOTO(kept);
  RESETNOTIFICATION();
  return place;
}

std::vector<uint32_t> KELSERVER::indexOrderOf(const std::vector<uint32_t>& sortedShown) {
  std::vector<uint32_t> out;
  if (sortedShown.empty()) return out;
  std::vector<bool> wanted(size_t(sortedShown.back()) + 1);
  for (uint32_t recno : sortedShown) wanted[recno] = true;
  out.reserve(sortedShown.size());
  for (uint32_t recno : ORDERRECORDS())
    if (recno < wanted.size() && wanted[recno] && (!recordTest_ || recordTest_(recno))) out.push_back(recno);
  return out;
}

std::vector<uint32_t> KELSERVER::keyOrderOf(const std::vector<uint32_t>& records) {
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

}  // namespace

std::vector<uint32_t> KELSERVER::FILESEARCH(const std::vector<std::string>& words,
                                            const std::vector<std::string>& fields, bool allWords, bool caseSensitive,
                                            bool wholeWords) {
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
    value = text::trimmed(value);
    if (value.empty()) return false;
    bool found = false;
    for (const xbase::TextFinder& finder : finders) {
      found = wholeWords ? wholeWordIn(finder, value) : finder.foundIn(value);
      if (found != allWords) break;
    }
    return found;
  };

  // The records that hold the words in one of the fields, found in bulk at the speed of
  // memory: the memo fields as their text lies in the memo file (read by several threads at
  // once, each asking `holds`, which only reads), the others from the records read in large
  // pieces.
  std::vector<int> positions;
  for (const std::string& f : fields) positions.push_back(FIELDPOS(f));
  std::vector<uint32_t> holders;
  std::vector<const xbase::FieldInfo*> others;
  bool inBulk = true;
  for (int pos : positions) {
    if (pos < 1) continue;
    const xbase::FieldInfo& info = table()->fields()[size_t(pos) - 1];
    if (info.type != 'M') others.push_back(&info);
    else if (inBulk) {
      const std::vector<uint32_t> found = MEMOFIND(pos, holds);
      inBulk = LASTERROR().empty();
      holders.insert(holders.end(), found.begin(), found.end());
    }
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

  // Many hits in a view whose filter reads records: the filter judged in bulk, when the server
  // can, places them without walking the view.
  if (inBulk && filterReadsRecord() && holders.size() * 16 >= LASTREC())
    if (std::optional<std::vector<uint32_t>> passing = ownFilterInBulk())
      return indexOrderOf(sortedBoth(holders, *passing));
  // Few hits, or a view whose filter needs no record: placed without walking the view.
  if (inBulk && (holders.size() * 16 < LASTREC() || !filterReadsRecord())) return viewOrderOf(holders);
  SUSPENDNOTIFICATION();
  RECNOSAVE();
  if (inBulk) {
    // The view (its order, scope, filter, deleted records) is walked over those records
    // alone: every other record is passed over by its number, never read.
    const std::function<bool()> keptFilter = filterFn_;
    const std::function<bool(uint32_t)> keptTest = recordTest_;
    const std::string keptText = filterText_;
    const bool keptOwn = ownFilter_;
    SETFILTER(keptFilter, keptText, [&holders, keptTest](uint32_t recno) {
      return std::binary_search(holders.begin(), holders.end(), recno) && (!keptTest || keptTest(recno));
    });
    for (bool more = GOTOP(); more && !EOF(); more = SKIP()) hits.push_back(RECNO());
    if (keptFilter || keptTest) SETFILTER(keptFilter, keptText, keptTest);
    else CLEARFILTER();
    ownFilter_ = keptOwn;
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

}  // namespace data
