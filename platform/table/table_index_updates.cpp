// The index updates of one open table's writes: the update lock of every index, the rebuild of
// an index an interrupted writer left, the catch-up of records appended without their keys, and
// a batch's hold of the index.
#include <algorithm>
#include <exception>
#include <string>

#include "platform/table/table.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"

namespace xbase {
namespace {

using table_names::fileName;

}  // namespace

// ---------------------------------------------------------------- index updates

uint32_t Table::publishedCount() const { return dbf_->recordCount() - dbf_->unpublished(); }

bool Table::holdsRecord(uint32_t recno) const {
  return mode_ == OpenMode::Exclusive || tableLocked_ || locks_.count(recno) || (batch_ && recno > publishedCount());
}

void Table::beginIndexUpdate(uint32_t writing, bool catchUpFirst) {
  for (size_t i = 0; i < indexes_.size(); ++i) {
    if (!indexes_[i]->lockForUpdate(true)) {
      while (i-- > 0) indexes_[i]->unlockAfterUpdate();
      throw TableError(fileName(indexes_[0]->path()) + ": the index could not be locked");
    }
  }
  bool interrupted = false;
  try {
    hadKeys_.assign(indexes_.size(), true);
    for (auto& index : indexes_) interrupted = interrupted || index->interruptedUpdateFound();
    if (interrupted) {
      // A writer died half-way (or the system went down before a commit): nothing in the
      // index can be trusted, so it is built anew from the records before anything else.
      rebuildLocked();
      for (auto& index : indexes_) index->clearInterrupted();
      rebuilt_ = true;
    } else if (catchUpFirst) {
      catchUp(writing);
    }
  } catch (const InUseError&) {
    // Met by the catch-up before it changed this index (the keys are read before any goes in),
    // or after it caught up an index whole: the update ends as it stands, so that nobody
    // rebuilds an index that nothing broke. A rebuild met by it is given up as any failure is.
    endIndexUpdate(interrupted);
    throw;
  } catch (...) {
    endIndexUpdate(true);
    throw;
  }
}

void Table::endIndexUpdate(bool failed) {
  std::exception_ptr error;
  for (auto it = indexes_.rbegin(); it != indexes_.rend(); ++it) {
    if (failed) (*it)->abandonUpdate();
    try {
      (*it)->unlockAfterUpdate();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  hadKeys_.clear();
  if (!error || failed) return;
  // The index that failed wrote none of its pages and keeps its in-update mark: the next update
  // of any handle (or the next writable open) builds it anew from the records. Until then it
  // lacks this update's changes, which the caller hears with the failure.
  const std::string rebuilt = "; the index is built anew from the records at the next write";
  try {
    std::rethrow_exception(error);
  } catch (const TableError& e) {
    throw TableError(e.what() + rebuilt, e.osError());
  } catch (const std::exception& e) {
    throw TableError(fileName(indexes_[0]->path()) + ": " + e.what() + rebuilt);
  }
}

std::vector<Table::TagState*> Table::tagsOf(const CdxIndex* index) {
  std::vector<TagState*> out;
  for (TagState& t : tags_)
    if (t.index == index) out.push_back(&t);
  return out;
}

void Table::rebuildLocked() {
  const uint32_t count = publishedCount();
  for (auto& index : indexes_) {
    index->expectPageWrites();
    KeyRuns runs;
    sortedKeys(tagsOf(index.get()), 1, count, 0, runs);
    index->rebuildAll(runs.runs());
    index->setCoveredRecords(count);
  }
}

void Table::catchUp(uint32_t writing) {
  dbf_->refresh();
  const uint32_t count = publishedCount();
  for (size_t i = 0; i < indexes_.size(); ++i) {
    CdxIndex& index = *indexes_[i];
    const uint32_t covered = index.coveredRecords(count);
    if (writing > covered && writing <= count) hadKeys_[i] = false;
    // Another program appends a blank record and the count first, and writes the data and
    // then its keys while it holds the record's lock: a key taken from it now would be the
    // blank record's, and the appender adds its own after it. So the catch-up ends before the
    // first record another handle holds; the rest follow once it is done.
    // The record being written gets its keys from the write itself (and is this handle's).
    uint32_t upTo = count;
    const bool onlyWriting = covered + 1 == count && writing == count;
    if (covered < count && !onlyWriting) {
      const uint32_t held = dbf_->firstRecordLockedElsewhere(covered + 1, count);
      if (held != 0) upTo = held - 1;
    }
    if (covered < upTo && !(covered + 1 == upTo && writing == upTo)) {
      index.expectPageWrites();
      std::vector<TagState*> tags = tagsOf(&index);
      KeyRuns runs;
      sortedKeys(tags, covered + 1, upTo, writing, runs);
      std::vector<SortedKeys> sorted = runs.runs();
      for (size_t t = 0; t < tags.size(); ++t) tags[t]->tag->insertSorted(sorted[t]);
    }
    index.setCoveredRecords(std::max(covered, upTo));
  }
}

void Table::bringIndexUpToDate() {
  if (!batch_ || indexes_.empty()) return;
  const bool appended = dbf_->unpublished() != 0;
  if (!appended && !staleTags_) return;
  if (appended) dbf_->publishCount();
  if (batchIndexHeld_) {
    try {
      if (appended) catchUp(0);
      rebuildStaleTags();
    } catch (...) {
      releaseBatchIndex(true);
      throw;
    }
    return;
  }
  IndexUpdate update(*this);
}

void Table::rebuildStaleTags() {
  for (TagState& t : tags_) {
    t.batchChanges = 0;
    if (!t.stale) continue;
    t.index->expectPageWrites();
    buildTag(t);
    t.stale = false;
  }
  staleTags_ = false;
}

void Table::releaseBatchIndex(bool failed) {
  if (!batchIndexHeld_) return;
  std::exception_ptr error;
  if (!failed) {
    try {
      rebuildStaleTags();
    } catch (...) {
      // Abandoned: the mark stays, and the next writer builds every tag anew.
      error = std::current_exception();
      failed = true;
    }
  }
  for (TagState& t : tags_) {
    t.batchChanges = 0;
    t.stale = false;
  }
  staleTags_ = false;
  batchIndexHeld_ = false;
  endIndexUpdate(failed);
  if (error) std::rethrow_exception(error);
}

}  // namespace xbase
