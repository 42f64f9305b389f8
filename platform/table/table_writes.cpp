// The writes of one open table: the record buffer written with its memos and keys, appends,
// deletions, commits and their order of flushes, batches, emptying.
#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/table.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"
#include "platform/table/wait_policy.h"

namespace xbase {
namespace {

using table_names::fileName;

}  // namespace

// ---------------------------------------------------------------- writing

namespace {

// A record lock taken for one write, given back when the write is over unless handed on.
struct HeldRecordLock {
  DbfFile& dbf;
  uint32_t recno;
  bool active;
  ~HeldRecordLock() {
    if (active) dbf.unlockRecord(recno);
  }
};

// Thrown when a key the record had is not in its tag: the index disagrees with the records.
class KeysDisagree : public TableError {
 public:
  using TableError::TableError;
};

// Thrown when the record reached the file and the index update around it failed: the change
// stands (the index, marked, is built anew from the records), so the buffer keeps it.
class KeysLeftBehind : public TableError {
 public:
  using TableError::TableError;
};

// The failure of the index update around a record already written, told as such.
std::exception_ptr keysLeftBehind(uint32_t recno, const std::exception& e) {
  const auto* table = dynamic_cast<const TableError*>(&e);
  return std::make_exception_ptr(
      KeysLeftBehind("record " + std::to_string(recno) + " was written, its keys were not: " + e.what(),
                     table ? table->osError() : 0));
}

}  // namespace

void Table::updateKeys(const std::string& before, const std::string& after, uint32_t recno) {
  for (TagState& t : tags_) {
    if (!t.expr) continue;
    size_t i =
        size_t(std::find_if(indexes_.begin(), indexes_.end(), [&](const auto& x) { return x.get() == t.index; }) -
               indexes_.begin());
    bool had = i < hadKeys_.size() ? hadKeys_[i] : true;
    // A stale tag is built anew from the records before anything reads it.
    if (t.stale) continue;
    // Most writes change fields no key is made from (a mark, a memo, one field of many).
    if (had && t.expr->sameSource(before.data(), after.data()) &&
        (!t.condition || t.condition->sameSource(before.data(), after.data())))
      continue;
    // Under a FOR condition only records that meet it have a key.
    const bool wasIn = !t.condition || t.condition->holds(before.data());
    const bool isIn = !t.condition || t.condition->holds(after.data());
    t.expr->evaluate(after.data(), keyB_);
    if (!had) {
      // Beyond the covered records: appended without its keys, by this handle or a writer that
      // died, or with them by another program of the format, which knows nothing of the
      // covered count. A key it has goes.
      if (recno != keylessAppend_) {
        t.expr->evaluate(before.data(), keyA_);
        if (keyA_ != keyB_ || !isIn) t.tag->remove(keyA_, recno);
      }
      if (!isIn) continue;
    } else {
      t.expr->evaluate(before.data(), keyA_);
      if (wasIn == isIn && (!isIn || keyA_ == keyB_)) continue;
    }
    // A batch that changes the keys of a good share of the table (a mark set on every record)
    // builds the tag anew once instead of moving each key.
    if (batchIndexHeld_ && !t.tag->info().unique && ++t.batchChanges > std::max<uint32_t>(64, publishedCount() / 32)) {
      t.stale = true;
      staleTags_ = true;
      continue;
    }
    if (had && wasIn) {
      if (!t.tag->remove(keyA_, recno)) {
        // A unique tag keeps one record per key: the key may belong to another record.
        KeyEntry e;
        bool elsewhere = t.tag->info().unique && t.tag->seek(keyA_, 0, e) && e.key == keyA_;
        if (!elsewhere)
          throw KeysDisagree(fileName(t.index->path()) + ": tag " + t.tag->info().name + " lacked the key of record " +
                             std::to_string(recno));
      }
    }
    if (!isIn) continue;
    if (t.tag->info().unique) {
      KeyEntry e;
      if (t.tag->seek(keyB_, 0, e) && e.key == keyB_) continue;
    }
    t.tag->insert(keyB_, recno);
  }
}

void Table::repairIndex(const std::string& disagreement) {
  // The record is written; the update that met the disagreement left its mark, so taking the
  // lock again rebuilds every tag from the records, this one included. A tag with a FOR
  // condition is rebuilt by the rules its maker keeps (a writable open accepts no condition
  // whose result is not certain), and the repair is told: it may change what another
  // program's tag holds.
  ++repairs_;
  IndexUpdate repair(*this, 0, false);
  repairNotice_ = disagreement + "; the index was built anew from the records";
}

void Table::storePendingMemos(uint32_t recno, const std::string& onDisk,
                              std::vector<std::pair<int, FptFile::Extent>>& replaced) {
  const FieldList& f = dbf_->fields();
  const bool mine = holdsRecord(recno);
  for (const auto& [field, text] : pendingMemos_) {
    const FieldInfo& fi = f[size_t(field)];
    const uint32_t old = fi.memoBlock(onDisk.data());
    // The record this handle holds may reuse the blocks it gave up before; anything else goes
    // to blocks no record points to.
    FptFile::Extent spare;
    auto it = spareMemos_.find({recno, field});
    if (mine && it != spareMemos_.end() && it->second.block != old) spare = it->second;
    const uint32_t block = fpt_->store(text, spare, durable_);
    if (block == 0) {
      std::memset(record_.data() + fi.offset, ' ', fi.length);
    } else {
      std::string number = std::to_string(block);
      if (number.size() > fi.length)
        throw TableError(fileName(dbf_->path()) + ": memo block " + number + " does not fit field " + fi.name);
      std::memset(record_.data() + fi.offset, ' ', fi.length - number.size());
      std::memcpy(record_.data() + fi.offset + fi.length - number.size(), number.data(), number.size());
    }
    if (block == spare.block && spare.blocks != 0) {
      // In use again: no longer to be cleared.
      spareMemos_.erase(it);
      auto freed = std::find_if(freedMemos_.rbegin(), freedMemos_.rend(),
                                [&](const FptFile::Extent& e) { return e.block == block; });
      if (freed != freedMemos_.rend()) freedMemos_.erase(std::next(freed).base());
    }
    if (old != 0 && old != block) replaced.emplace_back(field, fpt_->extentOf(old));
  }
}

void Table::keepMemoPointers(const std::string& onDisk) {
  for (const FieldInfo& fi : dbf_->fields()) {
    if (fi.type != 'M') continue;
    const int field = int(&fi - dbf_->fields().data());
    if (std::any_of(pendingMemos_.begin(), pendingMemos_.end(), [&](const auto& p) { return p.first == field; }))
      continue;
    // Another handle may have replaced the memo since this one read the record, and cleared
    // the blocks this buffer still names.
    std::memcpy(record_.data() + fi.offset, onDisk.data() + fi.offset, fi.length);
  }
}

void Table::writeRecord(uint32_t recno) {
  bool tempLock = false;
  if (!holdsRecord(recno)) {
    // The engine's own short lock: a write never lands while another handle holds the record.
    tempLock = retryForAWhile([&] { return dbf_->lockRecord(recno); });
    if (!tempLock)
      throw TableError(fileName(dbf_->path()) + ": record " + std::to_string(recno) +
                       " is locked by another user; the change was not written");
  }
  HeldRecordLock release{*dbf_, recno, tempLock};

  // The record as it is on disk, under the lock: what its keys and memos are now, whatever
  // this handle read before another one changed it.
  const std::string* before = &original_;
  if (!originalTrusted_ || tempLock) {
    if (recno > dbf_->recordCount()) dbf_->refresh();
    disk_.resize(dbf_->recordLength());
    dbf_->readRecord(recno, disk_.data());
    before = &disk_;
  }
  std::vector<std::pair<int, FptFile::Extent>> replaced;
  if (fpt_ && before != &original_) keepMemoPointers(*before);
  if (!pendingMemos_.empty()) storePendingMemos(recno, *before, replaced);

  const bool published = recno <= publishedCount();
  // The record reached the file but not its keys: reported once the write is over.
  std::exception_ptr leftBehind;
  if (!tags_.empty() && published && batch_) {
    // A batch rewrites its records under one hold of the index, taken at its first rewrite:
    // one lock and one in-update mark for the run, each changed page stored once at its end.
    bool written = false;
    try {
      if (!batchIndexHeld_) {
        beginIndexUpdate(recno, true);
        batchIndexHeld_ = true;
      }
      dbf_->writeRecord(recno, record_.data());
      written = true;
      updateKeys(*before, record_, recno);
      // Only the record being written when the hold began can have lacked its keys.
      hadKeys_.assign(indexes_.size(), true);
    } catch (const KeysDisagree& e) {
      releaseBatchIndex(true);
      try {
        repairIndex(e.what());
      } catch (const std::exception& failed) {
        leftBehind = keysLeftBehind(recno, failed);
      }
    } catch (const std::exception& e) {
      releaseBatchIndex(true);
      if (!written) throw;
      leftBehind = keysLeftBehind(recno, e);
    }
  } else if (!tags_.empty() && published) {
    bool written = false;
    try {
      IndexUpdate update(*this, recno);
      dbf_->writeRecord(recno, record_.data());
      written = true;
      updateKeys(*before, record_, recno);
    } catch (const KeysDisagree& e) {
      try {
        repairIndex(e.what());
      } catch (const std::exception& failed) {
        leftBehind = keysLeftBehind(recno, failed);
      }
    } catch (const std::exception& e) {
      // The update's end (its pages written) failed, or a key did not go in: the record is on
      // the file all the same.
      if (!written) throw;
      leftBehind = keysLeftBehind(recno, e);
    }
    if (recno == keylessAppend_) keylessAppend_ = 0;
  } else {
    dbf_->writeRecord(recno, record_.data());
  }
  if (recno >= aheadFirst_ && recno - aheadFirst_ < aheadCount_)
    std::memcpy(ahead_.data() + size_t(recno - aheadFirst_) * record_.size(), record_.data(), record_.size());
  // The memos the record no longer points to: cleared at the next commit, and kept for its
  // next memo while this handle holds the record (no other writer can then take them for
  // anything else).
  for (const auto& [field, extent] : replaced) {
    if (extent.blocks == 0) continue;
    freedMemos_.push_back(extent);
    if (holdsRecord(recno) && !tempLock) spareMemos_[{recno, field}] = extent;
  }
  if (leftBehind) std::rethrow_exception(leftBehind);
}

void Table::flush() {
  if (!dirty_ || !dbf_ || eof_) {
    dirty_ = false;
    pendingMemos_.clear();
    return;
  }
  try {
    writeRecord(recno_);
  } catch (const KeysLeftBehind&) {
    // The record is on the file: the buffer shows it as written, and the error is reported once.
    pendingMemos_.clear();
    original_ = record_;
    originalTrusted_ = false;
    dirty_ = false;
    positionValid_ = false;
    throw;
  } catch (...) {
    // The change is reported once and dropped, so that every later move does not fail on it.
    record_ = original_;
    dirty_ = false;
    pendingMemos_.clear();
    throw;
  }
  pendingMemos_.clear();
  original_ = record_;
  originalTrusted_ = holdsRecord(recno_);
  dirty_ = false;
  positionValid_ = false;
}

void Table::append() {
  requireWritable();
  flush();
  // A record is never published without the means to give it its keys: an index this handle
  // may not change (found damaged) refuses the append before anything is written.
  for (auto& index : indexes_) index->requireChangeable();
  std::string blank(dbf_->recordLength(), ' ');
  uint32_t recno = 0;
  if (batch_) {
    // Written once, when the record is flushed (it is marked changed below).
    recno = dbf_->reserveUnpublished();
  } else {
    if (mode_ != OpenMode::Exclusive && !dbf_->lockHeader(true))
      throw TableError(fileName(dbf_->path()) + ": the table header could not be locked for appending");
    struct Unlock {
      Table* t;
      bool active;
      ~Unlock() {
        if (active) t->dbf_->unlockHeader();
      }
    } unlock{this, mode_ != OpenMode::Exclusive};
    dropStrayRows();
    // The new record's lock comes first: while another handle holds it, or the whole table
    // (whose lock covers every record's), the record could be neither filled nor written
    // with its keys, and would stay behind blank and keyless. Nothing is published then.
    dbf_->refresh();
    const uint32_t next = dbf_->recordCount() + 1;
    const bool lockFirst = mode_ != OpenMode::Exclusive && !tableLocked_ && next != 0 && !locks_.count(next) &&
                           dbf_->withinLockScheme(next);
    if (lockFirst && !dbf_->lockRecord(next)) {
      runtime::setNetErr(true);
      throw TableError(fileName(dbf_->path()) + ": no record was appended: record " + std::to_string(next) +
                       " is locked by another user, or the whole table is");
    }
    HeldRecordLock release{*dbf_, next, lockFirst};
    // The index learns of the record when it is written (below, at the first flush), or from
    // whoever writes next should this handle not get that far.
    recno = dbf_->appendRecord(blank.data());
    keylessAppend_ = recno;
    if (lockFirst) {
      // Under the header lock nobody else appends: the record is the one locked.
      release.active = recno != next;
      if (recno == next) locks_.insert(recno);
    }
  }
  recno_ = recno;
  record_ = blank;
  original_ = blank;
  pendingMemos_.clear();
  // Written again with its keys at the next flush, whether or not a field changes (in a
  // batch, written then for the first time).
  dirty_ = batch_ || !indexes_.empty();
  eof_ = bof_ = false;
  positionValid_ = false;
  bool held = true;
  if (mode_ != OpenMode::Exclusive && !tableLocked_ && !batch_) {
    if (!locks_.count(recno)) held = dbf_->lockRecord(recno);
    if (held) locks_.insert(recno);
    runtime::setNetErr(!held);
  }
  originalTrusted_ = held;
  notify(NotifyAppend);
}

void Table::deleteRecord() {
  requireWritable();
  if (eof_) return;
  record_[0] = '*';
  dirty_ = true;
  flush();
  notify(NotifyDelete);
}

void Table::recall() {
  requireWritable();
  if (eof_) return;
  record_[0] = ' ';
  dirty_ = true;
  flush();
  notify(NotifyRecordChange);
}

void Table::commit() {
  if (!dbf_) return;
  durable_ = !batch_;
  try {
    flush();
  } catch (...) {
    durable_ = false;
    throw;
  }
  durable_ = false;
  if (mode_ == OpenMode::ReadOnly || batch_) return;
  syncFiles(false);
}

void Table::syncFiles(bool closing) {
  if (mode_ == OpenMode::ReadOnly) return;
  // Each file reaches the disk before the one that refers to it: the memos before the
  // records that point to them, the records before the index that lists them. A file this
  // handle did not write since its last commit is left alone.
  if (fpt_) fpt_->sync();
  dbf_->sync();
  // The records are on the disk without the memos they gave up: those blocks are cleared.
  if (fpt_ && !freedMemos_.empty()) {
    std::vector<FptFile::Extent> freed = std::move(freedMemos_);
    freedMemos_.clear();
    fpt_->clear(std::move(freed));
  }
  for (auto& index : indexes_) index->sync(closing);
}

void Table::beginBatch() {
  requireWritable();
  if (batch_) return;
  flush();
  for (auto& index : indexes_) index->requireChangeable();
  if (mode_ != OpenMode::Exclusive && !dbf_->lockHeader(true))
    throw TableError(fileName(dbf_->path()) + ": the table header could not be locked for a batch");
  try {
    dropStrayRows();
    // The batch's records get their keys at its end, which passes over records another handle
    // holds (the table lock covers every record's): under another's table lock they would stay
    // keyless. So the batch holds the lock of its first record until its end, which keeps every
    // other handle's table lock out (the header lock the batch holds lies outside that lock's
    // range), and is refused before it starts while another handle holds that record or the table.
    if (mode_ != OpenMode::Exclusive) {
      dbf_->refresh();
      const uint32_t next = dbf_->recordCount() + 1;
      if (next != 0 && dbf_->withinLockScheme(next)) {
        if (!tableLocked_ && !locks_.count(next) && !dbf_->lockRecord(next)) {
          runtime::setNetErr(true);
          throw TableError(fileName(dbf_->path()) + ": no records can be appended: record " + std::to_string(next) +
                           " is locked by another user, or the whole table is");
        }
        batchHold_ = next;
      }
      runtime::setNetErr(false);
    }
  } catch (...) {
    if (mode_ != OpenMode::Exclusive) dbf_->unlockHeader();
    throw;
  }
  batch_ = true;
}

void Table::releaseBatchHold() {
  const uint32_t held = batchHold_;
  batchHold_ = 0;
  // Under this handle's table lock, or as a record it locked itself, the byte stays held.
  if (held != 0 && !tableLocked_ && !locks_.count(held)) dbf_->unlockRecord(held);
}

void Table::endBatch() {
  if (!batch_) return;
  struct End {
    Table* t;
    ~End() {
      t->batch_ = false;
      t->aheadCount_ = 0;
      t->releaseBatchHold();
      if (t->mode_ != OpenMode::Exclusive) t->dbf_->unlockHeader();
    }
  } end{this};
  flush();
  // Records, then their count, then their keys: a crash between the last two leaves
  // records whose keys the next writer adds.
  dbf_->publishCount();
  if (batchIndexHeld_) {
    try {
      catchUp(0);
    } catch (...) {
      releaseBatchIndex(true);
      throw;
    }
    releaseBatchIndex(false);
  } else if (!indexes_.empty()) {
    IndexUpdate update(*this);
  }
  batch_ = false;
  syncFiles(false);
}

void Table::zap() {
  requireWritable();
  if (mode_ != OpenMode::Exclusive && !tableLocked_)
    throw TableError(fileName(dbf_->path()) + ": emptying the table needs it for itself (exclusive or locked)");
  dirty_ = false;
  pendingMemos_.clear();
  spareMemos_.clear();
  releaseBatchIndex(false);
  aheadCount_ = 0;
  freedMemos_.clear();
  keylessAppend_ = 0;
  if (indexes_.empty()) {
    dbf_->zap();
    if (fpt_) fpt_->zap();
  } else {
    // The index's update lock is held from before the count goes to 0 until the index is
    // empty: a reader that meets keys of records no longer counted waits for it and looks
    // again, and a crash half-way leaves the in-update mark, so the next writer rebuilds.
    IndexUpdate update(*this, 0, false);
    dbf_->zap();
    if (fpt_) fpt_->zap();
    for (auto& index : indexes_) {
      index->zap();
      index->setCoveredRecords(0);
    }
  }
  setEof();
  bof_ = true;
  notify(NotifyFileChange);
}

void Table::copyStructure(const std::string& path) {
  std::vector<FieldDef> defs;
  for (const FieldInfo& f : dbf_->fields()) defs.push_back({f.name, f.type, f.length, f.decimals});
  create(path, defs);
}

}  // namespace xbase
