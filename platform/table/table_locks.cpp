// Record and table locks of one open table, as other handles and processes see them.
#include "platform/runtime/runtime_settings.h"
#include "platform/table/table.h"

#include <iterator>

namespace xbase {

// ---------------------------------------------------------------- locks

bool Table::rlock() {
  if (eof_) {
    runtime::setNetErr(true);
    return false;
  }
  return rlock(recno_);
}

bool Table::rlock(uint32_t recno) {
  if (!dbf_ || recno == 0) return false;
  if (mode_ == OpenMode::Exclusive || tableLocked_ || locks_.count(recno)) {
    runtime::setNetErr(false);
    return true;
  }
  if (mode_ == OpenMode::ReadOnly) {
    runtime::setNetErr(true);
    return false;
  }
  bool ok = dbf_->lockRecord(recno);
  runtime::setNetErr(!ok);
  if (!ok) return false;
  locks_.insert(recno);
  // What another process committed before our lock is what we now edit.
  if (recno == recno_ && !eof_ && !dirty_) {
    refreshFromDisk();
    if (recno_ <= dbf_->recordCount() && !readCurrent()) setEof();
  }
  return true;
}

bool Table::flock() {
  if (!dbf_) return false;
  if (mode_ == OpenMode::Exclusive || tableLocked_) {
    runtime::setNetErr(false);
    return true;
  }
  if (mode_ == OpenMode::ReadOnly) {
    runtime::setNetErr(true);
    return false;
  }
  bool ok = dbf_->lockTable();
  runtime::setNetErr(!ok);
  if (ok) {
    tableLocked_ = true;
    refreshFromDisk();
    if (!eof_ && !dirty_ && !readCurrent()) setEof();
  }
  return ok;
}

void Table::unlock(uint32_t recno) {
  if (!dbf_) return;
  if (recno == 0) {
    unlockAll();
    return;
  }
  if (recno == recno_) flush();
  // Under a table lock the record's byte belongs to the table lock's range: releasing it
  // would open a gap in that range. An open batch keeps its first record's byte.
  if (locks_.erase(recno) && !tableLocked_ && recno != batchHold_) dbf_->unlockRecord(recno);
  afterRelease();
}

void Table::afterRelease() {
  // What this handle holds no more, another writer may change: the record read before is no
  // longer known to be what is on disk, and memo blocks given up may be taken by others.
  if (!holdsRecord(recno_)) originalTrusted_ = false;
  for (auto it = spareMemos_.begin(); it != spareMemos_.end();)
    it = holdsRecord(it->first.first) ? std::next(it) : spareMemos_.erase(it);
}

void Table::unlockAll() {
  if (!dbf_) return;
  flush();
  aheadCount_ = 0;
  // A batch keeps its first record's byte of the table lock's range (beginBatch).
  if (tableLocked_) dbf_->unlockTable(batchHold_);
  for (uint32_t r : locks_)
    if (r != batchHold_) dbf_->unlockRecord(r);
  locks_.clear();
  tableLocked_ = false;
  afterRelease();
}

bool Table::isLocked(uint32_t recno) const {
  return mode_ == OpenMode::Exclusive || tableLocked_ || locks_.count(recno) > 0;
}

std::vector<uint32_t> Table::lockedRecords() const { return {locks_.begin(), locks_.end()}; }

}  // namespace xbase
