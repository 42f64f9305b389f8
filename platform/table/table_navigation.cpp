// Moving through one open table: natural order and the controlling order, seeks, the
// visibility of deleted and filtered records, and what observers and related tables hear.
#include <algorithm>
#include <cstring>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/table.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"
#include "platform/table/wait_policy.h"

namespace xbase {
namespace {

using table_names::fileName;

// Sortable 8-byte form of a number, as numeric and date keys are stored.
std::string numericKey(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (value >= 0 || (bits >> 63) == 0) {
    bits |= uint64_t(1) << 63;
  } else {
    bits = ~bits;
  }
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bits >> (56 - 8 * i));
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

// ---------------------------------------------------------------- navigation

void Table::refreshFromDisk() {
  if (!dbf_) return;
  dbf_->refresh();
  for (auto& index : indexes_) index->refreshIfChanged();
}

uint32_t Table::lastRec() {
  if (!dbf_) return 0;
  dbf_->refresh();
  return dbf_->recordCount();
}

Date Table::lastUpdate() const { return dbf_ ? dbf_->lastUpdate() : Date(); }

bool Table::deleted() const { return !eof_ && !record_.empty() && record_[0] == '*'; }

void Table::setEof() {
  recno_ = dbf_->recordCount() + 1;
  record_.assign(dbf_->recordLength(), ' ');
  original_ = record_;
  originalTrusted_ = false;
  pendingMemos_.clear();
  dirty_ = false;
  eof_ = true;
  onUnreadRecord_ = false;
  positionValid_ = false;
}

bool Table::readCurrent(bool walking) {
  record_.resize(dbf_->recordLength());
  pendingMemos_.clear();
  dirty_ = false;
  bool gone = false;
  // A record past the count is gone: another writer emptied or cut the table since this handle
  // counted it (a step back to where a walk stood, a record looked at again).
  if (recno_ > dbf_->recordCount()) dbf_->refresh();
  if (recno_ == 0 || recno_ > dbf_->recordCount()) gone = true;
  try {
    if (!gone && (!walking || !readAhead(recno_, record_.data())) && !dbf_->tryReadRecord(recno_, record_.data())) {
      // The file ends before the record: damage, unless another writer is emptying the table
      // (the count goes first, then the file is cut) or another engine appending (the count
      // before the record). Looked at again once that writer is done: a record past the count
      // then is gone, and one the file still lacks is damage; a writer still at work past the
      // wait leaves the table in use.
      lookedAgain_ = true;
      afterOtherWriters([&](bool settled) {
        dbf_->refresh();
        if (recno_ > dbf_->recordCount()) {
          gone = true;
        } else if (!dbf_->tryReadRecord(recno_, record_.data())) {
          if (!settled) throwHeldPastTheWait(fileName(dbf_->path()));
          dbf_->readRecord(recno_, record_.data());
        }
      });
    }
  } catch (...) {
    // A record the file lacks: the table stands on it with a blank buffer, which nothing
    // writes back, and the next move goes on from here.
    record_.assign(dbf_->recordLength(), ' ');
    original_ = record_;
    originalTrusted_ = false;
    onUnreadRecord_ = true;
    readFailed_ = true;
    throw;
  }
  onUnreadRecord_ = false;
  if (gone) {
    record_.assign(dbf_->recordLength(), ' ');
    original_ = record_;
    originalTrusted_ = false;
    return false;
  }
  ++recordsRead_;
  original_ = record_;
  originalTrusted_ = holdsRecord(recno_);
  return true;
}

std::pair<bool, bool> Table::writerLocksToShare() const {
  // A batch holds the header lock; the table lock, or the lock of the record its first byte
  // is, may be this handle's own.
  const uint32_t probeRecord = dbf_->lastLockableRecord();
  return {!batch_, !tableLocked_ && !locks_.count(probeRecord) && batchHold_ != probeRecord};
}

bool Table::anotherWriterAtWork() {
  if (mode_ == OpenMode::Exclusive) return false;
  const auto [header, table] = writerLocksToShare();
  if (!dbf_->shareWriterLocks(header, table)) return true;
  dbf_->unshareWriterLocks(header, table);
  return false;
}

bool Table::afterOtherWriters(const std::function<void(bool settled)>& look) {
  if (mode_ == OpenMode::Exclusive) {
    look(true);
    return true;
  }
  // Shared holds of every lock a writer works under, each unless this handle holds it itself
  // (a shared request over its own lock would turn that lock shared): the table lock (a
  // ZAP, another program's mass change), the header lock (appends, batches), every index's
  // update lock. Taken in the order writers take them, all or none, so that a writer holding
  // one while it waits for the next is never held up by this wait.
  const std::pair<bool, bool> share = writerLocksToShare();
  const bool header = share.first, table = share.second;
  std::vector<bool> held(indexes_.size(), false);
  bool dbfHeld = false;
  auto release = [&] {
    for (size_t i = 0; i < indexes_.size(); ++i)
      if (held[i]) indexes_[i]->unshareUpdateLock();
    held.assign(indexes_.size(), false);
    if (dbfHeld) dbf_->unshareWriterLocks(header, table);
    dbfHeld = false;
  };
  const bool settled = retryForAWhile([&] {
    dbfHeld = dbf_->shareWriterLocks(header, table);
    if (!dbfHeld) return false;
    for (size_t i = 0; i < indexes_.size(); ++i) {
      bool taken = false;
      const bool free = indexes_[i]->shareUpdateLock(taken);
      held[i] = taken;
      if (!free) {
        release();
        return false;
      }
    }
    return true;
  });
  // Past the wait's bound (a writer that does not finish), the look is made all the same, told
  // that what it meets may be that writer's change half-done.
  try {
    look(settled);
  } catch (...) {
    release();
    throw;
  }
  release();
  return settled;
}

bool Table::readAhead(uint32_t recno, char* out) {
  if (!batch_ || !(tableLocked_ || mode_ == OpenMode::Exclusive)) {
    aheadCount_ = 0;
    return false;
  }
  const size_t reclen = dbf_->recordLength();
  if (recno < aheadFirst_ || recno - aheadFirst_ >= aheadCount_) {
    // Records appended in the batch are not read ahead: the batch writes them as it goes.
    const uint32_t last = publishedCount();
    aheadCount_ = 0;
    if (recno == 0 || recno > last) return false;
    const uint32_t want = std::min<uint32_t>(uint32_t(std::max<size_t>(1, (256 << 10) / reclen)), last - recno + 1);
    ahead_.resize(size_t(want) * reclen);
    aheadFirst_ = recno;
    aheadCount_ = dbf_->readRecords(recno, want, ahead_.data());
    if (aheadCount_ == 0) return false;
  }
  std::memcpy(out, ahead_.data() + size_t(recno - aheadFirst_) * reclen, reclen);
  return true;
}

bool Table::visible() {
  if (recordTest_ && !recordTest_(recno_)) return false;
  if (runtime::deletedHidden() && record_[0] == '*') return false;
  if (filter_ && !filter_()) return false;
  return true;
}

bool Table::positionOn(const KeyEntry& e) {
  recno_ = e.recno;
  eof_ = false;
  // The entry is the position before its record is read: a record the file lacks is reported
  // once, and the next step goes on past it instead of trying it again.
  if (&e != &position_) {
    position_.key.assign(e.key);
    position_.recno = e.recno;
  }
  positionValid_ = true;
  return readCurrent();
}

bool Table::visibleEntry(const KeyEntry& e) {
  if (e.recno > dbf_->recordCount()) dbf_->refresh();
  if (e.recno == 0 || e.recno > dbf_->recordCount()) {
    // Keys are added after their records are counted, and a table is emptied under its index's
    // update lock, by this engine: an entry past the count is a writer still at work (another
    // program emptying or filling the table under its table lock), or damage. The tag looks
    // once more after every writer is done, with the index and the count read again.
    bool holds = false;
    afterOtherWriters([&](bool settled) {
      for (auto& index : indexes_) index->refreshIfChanged();
      dbf_->refresh();
      const uint32_t count = dbf_->recordCount();
      if (settled) {
        holds = current()->tag->holdsEntry(e, count);
        return;
      }
      // The writer is still at work past the wait: an entry it has not taken away yet is its
      // change half-done, not damage (asked without a count, so that nothing is marked damaged).
      if (e.recno == 0) throwHeldPastTheWait(fileName(dbf_->path()));
      holds = current()->tag->holdsEntry(e, UINT32_MAX);
      if (holds && e.recno > count) throwHeldPastTheWait(fileName(dbf_->path()));
    });
    // Gone: a step goes on from the entry. Still there, its record is in the table now.
    if (!holds) return false;
  }
  if (recordTest_ && !recordTest_(e.recno)) return false;
  lookedAgain_ = false;
  const bool there = positionOn(e);
  if (lookedAgain_) {
    // The record was read once another writer was done: the entry that led to it is looked up
    // again, since that writer may have emptied the table and filled it with other records.
    for (auto& index : indexes_) index->refreshIfChanged();
    if (!there || !current()->tag->holdsEntry(e, dbf_->recordCount())) return false;
  }
  return there && visible();
}

void Table::afterMove(int code) {
  notify(code);
  for (Relation& r : relations_) {
    Value key = r.key ? r.key() : Value();
    r.child->flush();
    if (r.child->current()) {
      r.child->setScope(0, key);
      r.child->setScope(1, key);
    }
    r.child->goTop();
  }
}

void Table::goTo(uint32_t recno) {
  if (!dbf_) return;
  flush();
  if (recno > dbf_->recordCount()) dbf_->refresh();
  bof_ = false;
  if (recno == 0 || recno > dbf_->recordCount()) {
    setEof();
  } else {
    recno_ = recno;
    eof_ = false;
    if (!readCurrent()) setEof();
    positionValid_ = false;
  }
  afterMove(NotifyRecordChange);
}

void Table::gotoFirstVisible(bool fromTop) {
  TagState* t = current();
  bool found = false;
  if (t) {
    bool desc = t->tag->info().descending;
    bool storageForward = fromTop != desc;
    KeyEntry e;
    bool ok;
    int boundary = fromTop ? 0 : 1;
    if (hasScope_[boundary]) {
      if (storageForward) {
        ok = t->tag->seek(scope_[boundary], 0, e);
      } else {
        std::string hi = scope_[boundary];
        hi.resize(t->tag->info().keyLength, '\xFF');
        ok = t->tag->seekLast(hi, UINT32_MAX, e);
      }
    } else {
      ok = storageForward ? t->tag->first(e) : t->tag->last(e);
    }
    while (ok && inScope(e.key)) {
      if (visibleEntry(e)) {
        found = true;
        break;
      }
      KeyEntry n;
      ok = storageForward ? t->tag->next(e, n) : t->tag->prev(e, n);
      e = std::move(n);
    }
  } else {
    // The count is read afresh after a record found gone (the table emptied meanwhile).
    if (fromTop) {
      for (uint32_t r = 1; r <= dbf_->recordCount() && !found; ++r) {
        if (recordTest_ && !recordTest_(r)) continue;
        recno_ = r;
        eof_ = false;
        found = readCurrent() && visible();
      }
    } else {
      for (uint32_t r = dbf_->recordCount(); r >= 1 && !found; --r) {
        r = std::min(r, dbf_->recordCount());
        if (r == 0) break;
        if (recordTest_ && !recordTest_(r)) continue;
        recno_ = r;
        eof_ = false;
        found = readCurrent() && visible();
      }
    }
    positionValid_ = false;
  }
  if (!found) {
    setEof();
    bof_ = true;
  } else {
    bof_ = false;
  }
}

void Table::goTop() {
  if (!dbf_) return;
  flush();
  if (current()) bringIndexUpToDate();
  refreshFromDisk();
  gotoFirstVisible(true);
  afterMove(NotifyGoTop);
}

void Table::goBottom() {
  if (!dbf_) return;
  flush();
  if (current()) bringIndexUpToDate();
  refreshFromDisk();
  gotoFirstVisible(false);
  afterMove(NotifyGoBottom);
}

bool Table::stepNatural(bool forward) {
  uint32_t count = dbf_->recordCount();
  int64_t r = recno_;
  if (eof_ && !forward) r = int64_t(count) + 1;
  if (onUnreadRecord_ && !eof_) {
    // Every record past the end of a file shorter than its count is missing: the walk has
    // reported the first it met and goes no further that way (a flipped bit in the count
    // would otherwise mean millions of failing steps); backwards it goes on from the last
    // record the file holds.
    const uint32_t present = dbf_->recordsPresent();
    if (recno_ > present) {
      if (forward) return false;
      r = int64_t(present) + 1;
    }
  }
  while (true) {
    r += forward ? 1 : -1;
    // Records another handle appended are found when the walk reaches the old end.
    if (r > int64_t(count) && dbf_->refresh()) count = dbf_->recordCount();
    // A table cut below where the walk stood (emptied and filled again by another writer): a
    // walk backwards goes on from its last record, not to the top.
    if (!forward && r > int64_t(count)) r = int64_t(count);
    if (r < 1 || r > int64_t(count)) return false;
    if (recordTest_ && !recordTest_(static_cast<uint32_t>(r))) continue;
    recno_ = static_cast<uint32_t>(r);
    eof_ = false;
    if (!readCurrent(forward)) {
      // Gone: the table was emptied or cut down meanwhile.
      count = dbf_->recordCount();
      continue;
    }
    if (visible()) return true;
  }
}

bool Table::stepOrdered(bool forward) {
  TagState* t = current();
  bool storageForward = forward != t->tag->info().descending;
  if (eof_) {
    if (forward) return false;
    // Backwards from the end: the last entry in scope.
    gotoFirstVisible(false);
    return !eof_;
  }
  if (!positionValid_) {
    if (!t->expr) return false;
    t->expr->evaluate(original_.data(), position_.key);
    position_.recno = recno_;
  }
  // Every entry visited becomes the position, visible or not: the next step starts there.
  while (true) {
    bool ok = storageForward ? t->tag->next(position_, step_) : t->tag->prev(position_, step_);
    if (!ok || !inScope(step_.key)) return false;
    if (visibleEntry(step_)) return true;
    // Past an entry that shows nothing (a record beyond the table, one filtered out).
    position_.key.swap(step_.key);
    position_.recno = step_.recno;
  }
}

bool Table::skip(int64_t n) {
  if (!dbf_) return false;
  flush();
  readFailed_ = false;
  try {
    return skipSteps(n);
  } catch (const TableError&) {
    // A record the file lacks, met by this step, leaves the table standing on it, and the
    // next step goes on past it; anything else (a damaged index, a file cut short) ends the
    // walk at EOF, and a walk backwards at BOF as well: from EOF the next step back would
    // start again at the bottom and meet the damage again, so that a loop until BOF never
    // ended. Whatever record the walk stood on: a step from a missing record that fails in the
    // index would otherwise leave it there, and every later step would fail the same way.
    if (!readFailed_) {
      setEof();
      if (n < 0) bof_ = true;
    }
    throw;
  }
}

bool Table::skipSteps(int64_t n) {
  if (current()) bringIndexUpToDate();
  // Records are read from the file at every step; only the index pages may be stale, and
  // they matter only when the walk follows an order.
  if (current())
    for (auto& index : indexes_) index->refreshIfChanged();
  if (n == 0) {
    if (!eof_ && !readCurrent()) setEof();
    afterMove(NotifyRecordChange);
    return true;
  }
  bool forward = n > 0;
  uint64_t steps = forward ? uint64_t(n) : uint64_t(-n);
  uint32_t startRec = recno_;
  bool startEof = eof_;
  bool moved = true;
  bof_ = false;
  for (uint64_t i = 0; i < steps; ++i) {
    // Remember where we stand so a failed step backwards can come back to it.
    uint32_t here = recno_;
    herePos_.key.assign(position_.key);
    herePos_.recno = position_.recno;
    bool hereValid = positionValid_;
    bool wasEof = eof_;
    const bool hereUnread = onUnreadRecord_;
    bool ok = current() ? stepOrdered(forward) : stepNatural(forward);
    if (!ok) {
      moved = false;
      if (forward) {
        setEof();
      } else {
        // At the top: stay on the first visible record, BOF set.
        if (wasEof && startEof && i == 0) {
          setEof();
        } else {
          recno_ = here;
          eof_ = wasEof;
          if (hereUnread && !eof_) {
            // Back on the record the file lacks, reported when the walk reached it: read
            // again, it would fail again, and BOF would never be reached.
            record_.assign(dbf_->recordLength(), ' ');
            original_ = record_;
            originalTrusted_ = false;
            onUnreadRecord_ = true;
          } else if (!eof_ && !readCurrent()) {
            setEof();
          }
          position_.key.assign(herePos_.key);
          position_.recno = herePos_.recno;
          positionValid_ = hereValid;
          if (eof_) gotoFirstVisible(true);
        }
        bof_ = true;
      }
      break;
    }
  }
  (void)startRec;
  afterMove(NotifyRecordChange);
  return moved;
}

std::string Table::seekBytes(const Value& key, const TagState& t) const {
  std::string bytes;
  const TagInfo& info = t.tag->info();
  if (auto s = std::get_if<std::string>(&key)) {
    bytes = *s;
  } else if (auto b = std::get_if<bool>(&key)) {
    bytes.assign(1, *b ? 'T' : 'F');
  } else if (auto d = std::get_if<double>(&key)) {
    bytes = numericKey(*d);
  } else if (auto dt = std::get_if<Date>(&key)) {
    bytes = info.keyType == 'C' ? dt->dtos() : numericKey(double(dt->julian()));
  }
  if (bytes.size() > info.keyLength) bytes.resize(info.keyLength);
  return bytes;
}

bool Table::seek(const Value& key, bool soft, bool last) {
  if (!dbf_) return false;
  flush();
  bringIndexUpToDate();
  // Records are read from the file; the record count is looked at again only for an entry
  // beyond it.
  for (auto& index : indexes_) index->refreshIfChanged();
  TagState* t = current();
  found_ = false;
  bof_ = false;
  if (!t) throw TableError(fileName(dbf_->path()) + ": seeking needs an index order");
  std::string bytes = seekBytes(key, *t);
  bool desc = t->tag->info().descending;
  KeyEntry e;
  bool ok;
  bool forward = !(last != desc);
  if (!forward) {
    std::string hi = bytes;
    hi.resize(t->tag->info().keyLength, '\xFF');
    ok = t->tag->seekLast(hi, UINT32_MAX, e);
  } else {
    ok = t->tag->seek(bytes, 0, e);
  }
  // The first visible entry with the key as prefix; otherwise (soft) the next visible one.
  bool positioned = false;
  while (ok && inScope(e.key)) {
    bool matches = startsWith(e.key, bytes);
    if (!matches && !soft) break;
    if (visibleEntry(e)) {
      found_ = matches;
      positioned = true;
      break;
    }
    KeyEntry n;
    ok = forward ? t->tag->next(e, n) : t->tag->prev(e, n);
    e = std::move(n);
  }
  if (!positioned) setEof();
  afterMove(NotifyRecordChange);
  return found_;
}

// ---------------------------------------------------------------- observers and relations

void Table::attach(TableObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void Table::detach(TableObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Table::suspendNotification() { ++suspended_; }

void Table::resetNotification() {
  if (suspended_ > 0) --suspended_;
}

void Table::notify(int code) {
  if (suspended_ > 0 || observers_.empty()) return;
  // An observer may detach itself while being told.
  std::vector<TableObserver*> copy = observers_;
  for (TableObserver* o : copy)
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->tableNotify(code);
}

void Table::setSelectiveRelation(Table* child, std::function<Value()> key, std::string keyText) {
  if (!child) return;
  relations_.push_back(Relation{child, std::move(key), std::move(keyText)});
  afterMove(NotifyRecordChange);
}

void Table::clearRelations() {
  for (Relation& r : relations_) {
    r.child->clearScope(0);
    r.child->clearScope(1);
  }
  relations_.clear();
}

}  // namespace xbase
