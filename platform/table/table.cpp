// One open table: opening, closing and creating the family of files, field values, and the
// writes (record buffer, appends, deletions, commits). Navigation, orders and scopes, and
// locks have files of their own (table_navigation.cpp, table_orders.cpp, table_locks.cpp).
#include "platform/table/table.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"
#include "platform/table/wait_policy.h"
#include "platform/table/write_bar.h"

namespace xbase {
namespace {

using table_names::baseWithoutExtension;
using table_names::companion;
using table_names::companionName;
using table_names::fileName;
using table_names::resolveTablePath;

uint32_t memoBlock(const char* field, int length) {
  uint32_t v = 0;
  bool any = false;
  for (int i = 0; i < length; ++i) {
    char c = field[i];
    if (c >= '0' && c <= '9') {
      v = v * 10 + uint32_t(c - '0');
      any = true;
    } else if (c != ' ' && c != '\0') {
      break;
    }
  }
  return any ? v : 0;
}

}  // namespace

// ---------------------------------------------------------------- opening and closing

std::unique_ptr<Table> Table::open(const std::string& path, OpenMode mode) { return openTable(path, mode, true); }

std::unique_ptr<Table> Table::openForNewIndex(const std::string& path) {
  return openTable(path, OpenMode::Exclusive, false);
}

std::unique_ptr<Table> Table::openTable(const std::string& path, OpenMode mode, bool withIndex) {
  std::string want = resolveTablePath(path);
  std::string found = findFileNoCase(want);
  if (found.empty()) throw TableError(want + ": no such table");
  // A rebuild of the index (withIndex false) reads only the .DBF and .FPT, which it checks as
  // every open does, and is how a barred table's index is mended.
  if (mode != OpenMode::ReadOnly && withIndex) {
    if (const std::string barred = WriteBar::reasonFor(found); !barred.empty())
      throw TableError(fileName(found) + ": not opened for writing while it is damaged (" + barred + ")");
  }

  std::unique_ptr<Table> t(new Table());
  t->mode_ = mode;
  bool readOnly = mode == OpenMode::ReadOnly;
  t->dbf_ = DbfFile::open(found, readOnly);
  if (!t->dbf_->lockPresence(mode == OpenMode::Exclusive)) {
    throw TableError(fileName(found) + (mode == OpenMode::Exclusive ? ": the table is in use elsewhere and cannot be opened exclusively"
                                                                    : ": the table is opened exclusively elsewhere"));
  }
  if (t->dbf_->hasMemoFields()) {
    std::string fpt = companion(found, ".fpt");
    if (fpt.empty()) throw TableError(fileName(found) + ": its memo file (.fpt) is missing");
    t->fpt_ = FptFile::open(fpt, readOnly);
  }
  // Rows a killed writer left past the count go before anyone reads the table, unless another
  // handle is appending just now (it holds the header lock, and cuts them itself).
  if (mode == OpenMode::Exclusive) {
    t->dropStrayRows();
  } else if (!readOnly && t->dbf_->lockHeader(false)) {
    struct Unlock {
      DbfFile& dbf;
      ~Unlock() { dbf.unlockHeader(); }
    } unlock{*t->dbf_};
    t->dropStrayRows();
  }
  if (withIndex && t->dbf_->hasStructuralIndex()) {
    std::string cdx = companion(found, ".cdx");
    if (cdx.empty()) throw TableError(fileName(found) + ": its index file (.cdx) is missing");
    // Another process may be half-way through an index update while this one reads the tag
    // list: a page that does not read cleanly is tried again for a moment before it counts
    // as damage.
    std::exception_ptr failure;
    bool opened = retryForAWhile(
        [&] {
          try {
            t->indexes_.push_back(CdxIndex::open(cdx, readOnly));
            return true;
          } catch (const TableError&) {
            failure = std::current_exception();
            return mode == OpenMode::Exclusive;
          }
        },
        std::chrono::milliseconds(25));
    if (!opened || t->indexes_.empty()) std::rethrow_exception(failure);
    t->loadTags();
    if (!readOnly) {
      // An index a writer left half-way is rebuilt, and records appended without their keys
      // (a writer killed between the two) get them, before anyone reads through it.
      bool known = false;
      CdxIndex& index = *t->indexes_[0];
      uint32_t covered = index.coveredRecordsNow(known);
      t->dbf_->refresh();
      if (index.interruptedUpdateFound() || (known && covered < t->dbf_->recordCount())) {
        bool interrupted = index.interruptedUpdateFound();
        { IndexUpdate update(*t); }
        t->rebuilt_ = interrupted;
      }
    }
  }
  t->record_.assign(t->dbf_->recordLength(), ' ');
  t->original_ = t->record_;
  t->order_ = t->tags_.empty() ? 0 : 1;
  try {
    t->goTop();
  } catch (const TableError&) {
    // The first record in order lies beyond the end of a file shorter than its count: the
    // table opens standing on it, and the caller hears of it when it moves there.
    if (!t->onUnreadRecord_) throw;
  }
  return t;
}

void Table::loadTags() {
  tags_.clear();
  for (auto& index : indexes_) {
    for (int i = 0; i < index->tagCount(); ++i) {
      TagState st;
      st.index = index.get();
      st.tag = &index->tag(i);
      std::string error;
      st.expr = KeyExpression::compile(st.tag->info().expression, dbf_->fields(), &error);
      if (!st.expr && mode_ != OpenMode::ReadOnly) {
        throw TableError(fileName(index->path()) + ": tag " + st.tag->info().name +
                         " cannot be kept up to date: " + error);
      }
      if (st.expr && st.expr->length() != st.tag->info().keyLength) {
        if (mode_ != OpenMode::ReadOnly)
          throw TableError(fileName(index->path()) + ": tag " + st.tag->info().name + " has keys of " +
                           std::to_string(st.tag->info().keyLength) + " bytes but its expression gives " +
                           std::to_string(st.expr->length()));
        st.expr.reset();
      }
      tags_.push_back(std::move(st));
    }
  }
}

CdxIndex* Table::structural() const {
  return dbf_ && dbf_->hasStructuralIndex() && !indexes_.empty() ? indexes_[0].get() : nullptr;
}

bool Table::isStructuralPath(const std::string& path) const {
  if (path.empty()) return true;
  std::string a = baseWithoutExtension(path), b = baseWithoutExtension(dbf_->path());
  if (!a.empty() && a[0] != '/') {
    size_t slash = b.rfind('/');
    if (a.find('/') == std::string::npos && slash != std::string::npos) a = b.substr(0, slash + 1) + a;
  }
  return text::sameIgnoringCase(a, b);
}

void Table::create(const std::string& path, const std::vector<FieldDef>& fields) {
  std::string p = resolveTablePath(path);
  bool memo = std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M' || f.type == 'm'; });
  DbfFile::create(p, fields, false);
  std::string base = baseWithoutExtension(p);
  // A stale index or memo file of an earlier table of that name must not be picked up.
  for (const char* ext : {".cdx", ".fpt"}) {
    std::string old = findFileNoCase(base + ext);
    if (!old.empty()) std::remove(old.c_str());
  }
  if (memo) FptFile::create(companionName(p, ".fpt"));
}

Table::~Table() {
  try {
    close();
  } catch (...) {
    // A destructor cannot report; close() failures surface through an explicit close().
  }
}

void Table::close() {
  if (!dbf_) return;
  std::exception_ptr failure;
  try {
    // Closing is a flush point like a commit.
    if (batch_) endBatch();
    commit();
    syncFiles(true);
  } catch (...) {
    failure = std::current_exception();
  }
  relations_.clear();
  notify(NotifyClose);
  tags_.clear();
  indexes_.clear();
  fpt_.reset();
  dbf_.reset();  // closing the descriptor releases every lock this handle held
  locks_.clear();
  tableLocked_ = false;
  if (failure) std::rethrow_exception(failure);
}

const std::string& Table::path() const { return dbf_->path(); }
const FieldList& Table::fields() const { return dbf_->fields(); }
int Table::fieldIndex(std::string_view name) const { return dbf_->fieldIndex(name); }

void Table::requireWritable() const {
  if (!dbf_) throw TableError("the table is closed");
  if (mode_ == OpenMode::ReadOnly) throw TableError(fileName(dbf_->path()) + ": the table is open read-only");
}

// ---------------------------------------------------------------- field values

Value Table::fieldGet(int field) {
  const FieldList& f = dbf_->fields();
  if (field < 0 || field >= static_cast<int>(f.size())) throw TableError("field number out of range");
  const FieldInfo& fi = f[field];
  const char* p = record_.data() + fi.offset;
  switch (fi.type) {
    case 'C':
      return std::string(p, fi.length);
    case 'N':
    case 'F': {
      std::string s(p, fi.length);
      size_t a = s.find_first_not_of(' ');
      if (a == std::string::npos) return 0.0;
      char* end = nullptr;
      double v = std::strtod(s.c_str() + a, &end);
      return v;
    }
    case 'L':
      return *p == 'T' || *p == 't' || *p == 'Y' || *p == 'y';
    case 'D':
      return Date::fromDtos(std::string_view(p, fi.length));
    case 'M': {
      for (const auto& [f, text] : pendingMemos_)
        if (f == field) return text;
      uint32_t block = memoBlock(p, fi.length);
      if (block == 0 || !fpt_) return std::string();
      try {
        return fpt_->read(block);
      } catch (const TableError&) {
        // Another handle may have replaced the memo since this one read the record, and
        // cleared the blocks this buffer names: the memo the record points to now is shown.
        if (eof_ || holdsRecord(recno_)) throw;
        disk_.resize(dbf_->recordLength());
        dbf_->readRecord(recno_, disk_.data());
        const uint32_t now = memoBlock(disk_.data() + fi.offset, fi.length);
        if (now == block) throw;
        return now == 0 ? std::string() : fpt_->read(now);
      }
    }
  }
  return std::string(p, fi.length);
}

std::string Table::fieldRaw(int field) {
  const FieldList& f = dbf_->fields();
  if (field < 0 || field >= static_cast<int>(f.size())) throw TableError("field number out of range");
  return record_.substr(f[field].offset, f[field].length);
}

void Table::fieldPut(int field, const Value& value) {
  requireWritable();
  const FieldList& f = dbf_->fields();
  if (field < 0 || field >= static_cast<int>(f.size())) throw TableError("field number out of range");
  if (eof_) throw TableError(fileName(dbf_->path()) + ": there is no current record to write " + f[field].name);
  const FieldInfo& fi = f[field];
  std::string out;
  auto typeError = [&] {
    return TableError(fileName(dbf_->path()) + ": a value of the wrong type for field " + fi.name);
  };
  if (fi.type == 'M') {
    auto s = std::get_if<std::string>(&value);
    if (!s && !isNil(value)) throw typeError();
    if (!fpt_) throw TableError(fileName(dbf_->path()) + ": the memo file is not open");
    if (s && s->size() > UINT32_MAX - 8)
      throw TableError(fileName(dbf_->path()) + ": a memo of " + std::to_string(s->size()) + " bytes is too long");
    // Kept until the record is written (an empty text points nowhere).
    std::string text = s ? *s : std::string();
    auto it = std::find_if(pendingMemos_.begin(), pendingMemos_.end(), [&](const auto& p) { return p.first == field; });
    if (it != pendingMemos_.end()) {
      it->second = std::move(text);
    } else {
      pendingMemos_.emplace_back(field, std::move(text));
    }
    dirty_ = true;
    notify(NotifyFieldChange);
    return;
  }
  if (isNil(value)) {
    out.assign(fi.length, fi.type == 'L' ? 'F' : ' ');
  } else {
    switch (fi.type) {
      case 'C': {
        auto s = std::get_if<std::string>(&value);
        if (!s) throw typeError();
        out = s->substr(0, fi.length);
        out.resize(fi.length, ' ');
        break;
      }
      case 'N':
      case 'F': {
        auto d = std::get_if<double>(&value);
        if (!d) throw typeError();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%*.*f", int(fi.length), int(fi.decimals), *d);
        if (std::strlen(buf) > fi.length || !std::isfinite(*d))
          throw TableError(fileName(dbf_->path()) + ": the number " + buf + " does not fit field " + fi.name);
        out = buf;
        break;
      }
      case 'L': {
        auto b = std::get_if<bool>(&value);
        if (!b) throw typeError();
        out.assign(1, *b ? 'T' : 'F');
        break;
      }
      case 'D': {
        if (auto d = std::get_if<Date>(&value)) {
          out = d->dtos();
        } else if (auto s = std::get_if<std::string>(&value)) {
          out = Date::fromDtos(*s).dtos();
        } else {
          throw typeError();
        }
        break;
      }
      default:
        throw typeError();
    }
  }
  std::memcpy(record_.data() + fi.offset, out.data(), fi.length);
  dirty_ = true;
  notify(NotifyFieldChange);
}

// ---------------------------------------------------------------- writing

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
  try {
    hadKeys_.assign(indexes_.size(), true);
    bool interrupted = false;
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
  if (error && !failed) std::rethrow_exception(error);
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

namespace {

// Thrown when a key the record had is not in its tag: the index disagrees with the records.
class KeysDisagree : public TableError {
 public:
  using TableError::TableError;
};

}  // namespace

void Table::updateKeys(const std::string& before, const std::string& after, uint32_t recno) {
  for (TagState& t : tags_) {
    if (!t.expr) continue;
    size_t i = size_t(std::find_if(indexes_.begin(), indexes_.end(), [&](const auto& x) { return x.get() == t.index; }) -
                      indexes_.begin());
    bool had = i < hadKeys_.size() ? hadKeys_[i] : true;
    // A stale tag is built anew from the records before anything reads it.
    if (t.stale) continue;
    // Most writes change fields no key is made from (a mark, a memo, one field of many).
    if (had && t.expr->sameSource(before.data(), after.data())) continue;
    t.expr->evaluate(after.data(), keyB_);
    if (!had) {
      // Beyond the covered records: appended without its keys, by this handle or a writer that
      // died, or with them by another program of the format, which knows nothing of the
      // covered count. A key it has goes.
      if (recno != keylessAppend_) {
        t.expr->evaluate(before.data(), keyA_);
        if (keyA_ != keyB_) t.tag->remove(keyA_, recno);
      }
    } else {
      t.expr->evaluate(before.data(), keyA_);
      if (keyA_ == keyB_) continue;
    }
    // A batch that changes the keys of a good share of the table (a mark set on every record)
    // builds the tag anew once instead of moving each key.
    if (batchIndexHeld_ && !t.tag->info().unique &&
        ++t.batchChanges > std::max<uint32_t>(64, publishedCount() / 32)) {
      t.stale = true;
      staleTags_ = true;
      continue;
    }
    if (had) {
      if (!t.tag->remove(keyA_, recno)) {
        // A unique tag keeps one record per key: the key may belong to another record.
        KeyEntry e;
        bool elsewhere = t.tag->info().unique && t.tag->seek(keyA_, 0, e) && e.key == keyA_;
        if (!elsewhere)
          throw KeysDisagree(fileName(t.index->path()) + ": tag " + t.tag->info().name + " lacks the key of record " +
                             std::to_string(recno));
      }
    }
    if (t.tag->info().unique) {
      KeyEntry e;
      if (t.tag->seek(keyB_, 0, e) && e.key == keyB_) continue;
    }
    t.tag->insert(keyB_, recno);
  }
}

void Table::storePendingMemos(uint32_t recno, const std::string& onDisk,
                              std::vector<std::pair<int, FptFile::Extent>>& replaced) {
  const FieldList& f = dbf_->fields();
  const bool mine = holdsRecord(recno);
  for (const auto& [field, text] : pendingMemos_) {
    const FieldInfo& fi = f[size_t(field)];
    const uint32_t old = memoBlock(onDisk.data() + fi.offset, fi.length);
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
  struct Release {
    Table* t;
    uint32_t recno;
    bool active;
    ~Release() {
      if (active) t->dbf_->unlockRecord(recno);
    }
  } release{this, recno, tempLock};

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
  if (!tags_.empty() && published && batch_) {
    // A batch rewrites its records under one hold of the index, taken at its first rewrite:
    // one lock and one in-update mark for the run, each changed page stored once at its end.
    try {
      if (!batchIndexHeld_) {
        beginIndexUpdate(recno, true);
        batchIndexHeld_ = true;
      }
      dbf_->writeRecord(recno, record_.data());
      updateKeys(*before, record_, recno);
      // Only the record being written when the hold began can have lacked its keys.
      hadKeys_.assign(indexes_.size(), true);
    } catch (const KeysDisagree&) {
      releaseBatchIndex(true);
      ++repairs_;
      IndexUpdate repair(*this, 0, false);
    } catch (...) {
      releaseBatchIndex(true);
      throw;
    }
  } else if (!tags_.empty() && published) {
    try {
      IndexUpdate update(*this, recno);
      dbf_->writeRecord(recno, record_.data());
      updateKeys(*before, record_, recno);
    } catch (const KeysDisagree&) {
      // The record is written; the update that met the disagreement left its mark, so taking
      // the lock again rebuilds every tag from the records, this one included.
      ++repairs_;
      IndexUpdate repair(*this, 0, false);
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
}

void Table::flush() {
  if (!dirty_ || !dbf_ || eof_) {
    dirty_ = false;
    pendingMemos_.clear();
    return;
  }
  try {
    writeRecord(recno_);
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
    // The index learns of the record when it is written (below, at the first flush), or from
    // whoever writes next should this handle not get that far.
    recno = dbf_->appendRecord(blank.data());
    keylessAppend_ = recno;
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
    held = dbf_->lockRecord(recno);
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
  if (mode_ != OpenMode::Exclusive && !dbf_->lockHeader(true))
    throw TableError(fileName(dbf_->path()) + ": the table header could not be locked for a batch");
  try {
    dropStrayRows();
  } catch (...) {
    if (mode_ != OpenMode::Exclusive) dbf_->unlockHeader();
    throw;
  }
  batch_ = true;
}

void Table::endBatch() {
  if (!batch_) return;
  struct End {
    Table* t;
    ~End() {
      t->batch_ = false;
      t->aheadCount_ = 0;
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
  dbf_->zap();
  if (fpt_) fpt_->zap();
  if (!indexes_.empty()) {
    IndexUpdate update(*this, 0, false);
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
