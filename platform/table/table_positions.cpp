// Positions by count in the controlling order: how many keys the scope holds, where the
// current record stands among them and the n-th one, all from the index pages. A grid sizes
// its scroll bar and jumps with these without reading the records it does not show.
#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/table.h"

namespace xbase {

void Table::scopeRange(TagState& t, uint64_t& first, uint64_t& end) {
  const uint16_t keyLength = t.tag->info().keyLength;
  // Scopes are key prefixes in storage order: [scope 0, scope 1] whatever the direction.
  first = hasScope_[0] ? t.tag->countBefore(scope_[0], 0) : 0;
  if (hasScope_[1]) {
    // Past every key that begins with the bottom scope: the scope padded with 0xFF, one
    // byte longer than the keys.
    std::string past = scope_[1];
    past.resize(size_t(keyLength) + 1, '\xFF');
    end = t.tag->countBefore(past, UINT32_MAX);
  } else {
    end = t.tag->keyCount();
  }
  if (end < first) end = first;
}

uint64_t Table::orderKeyCount() {
  if (!dbf_) return 0;
  flush();
  refreshFromDisk();
  TagState* t = current();
  if (!t) return dbf_->recordCount();
  bringIndexUpToDate();
  uint64_t first, end;
  scopeRange(*t, first, end);
  return end - first;
}

std::vector<uint32_t> Table::orderRecords() {
  std::vector<uint32_t> out;
  if (!dbf_) return out;
  flush();
  refreshFromDisk();
  TagState* t = current();
  if (!t) {
    out.resize(dbf_->recordCount());
    std::iota(out.begin(), out.end(), 1u);
    return out;
  }
  bringIndexUpToDate();
  uint64_t first, end;
  scopeRange(*t, first, end);
  out.reserve(end - first);
  uint64_t at = 0;
  t->tag->forEach([&](const KeyEntry& e) {
    if (at >= end) return false;
    if (at++ >= first) out.push_back(e.recno);
    return true;
  });
  if (t->tag->info().descending) std::reverse(out.begin(), out.end());
  return out;
}

uint64_t Table::orderKeyNo() {
  if (!dbf_ || eof_) return 0;
  flush();
  TagState* t = current();
  if (!t) return recno_;
  bringIndexUpToDate();
  for (auto& index : indexes_) index->refreshIfChanged();
  if (!positionValid_) {
    if (!t->expr) return 0;
    t->expr->evaluate(original_.data(), position_.key);
    position_.recno = recno_;
    positionValid_ = true;
  }
  if (!inScope(position_.key)) return 0;
  uint64_t first, end;
  scopeRange(*t, first, end);
  uint64_t at = t->tag->countBefore(position_.key, position_.recno);
  if (at < first || at >= end) return 0;
  uint64_t offset = at - first;
  return (t->tag->info().descending ? (end - first - 1 - offset) : offset) + 1;
}

bool Table::orderKeyGoto(uint64_t n) {
  if (!dbf_) return false;
  flush();
  refreshFromDisk();
  TagState* t = current();
  bof_ = false;
  bool shown = false;
  if (!t) {
    uint32_t count = dbf_->recordCount();
    if (n >= 1 && n <= count) {
      recno_ = uint32_t(n);
      eof_ = false;
      const bool there = readCurrent();
      positionValid_ = false;
      shown = (there && visible()) || stepNatural(true) || stepNatural(false);
    }
  } else {
    bringIndexUpToDate();
    uint64_t first, end;
    scopeRange(*t, first, end);
    if (n >= 1 && n <= end - first) {
      uint64_t offset = t->tag->info().descending ? (end - first - n) : (n - 1);
      KeyEntry e;
      if (t->tag->entryAt(first + offset, e)) {
        shown = visibleEntry(e);
        if (!shown) {
          // Hidden: the next shown record in the order, else the last shown one before it.
          position_ = e;
          positionValid_ = true;
          shown = stepOrdered(true);
          if (!shown) {
            position_ = e;
            positionValid_ = true;
            eof_ = false;
            shown = stepOrdered(false);
          }
        }
      }
    }
  }
  if (!shown) setEof();
  afterMove(NotifyRecordChange);
  return shown;
}

}  // namespace xbase
