// One open table: opening, closing and creating the family of files. Field values, writes,
// the index updates of writes, navigation, orders and scopes, and locks have files of their own
// (table_fields.cpp, table_writes.cpp, table_index_updates.cpp, table_navigation.cpp,
// table_orders.cpp, table_locks.cpp).
#include "platform/table/table.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "platform/runtime/text_basics.h"
#include "platform/table/cdx_page_store.h"
#include "platform/table/file_handle.h"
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

// Whether a writer holds the update lock of the index at cdxPath now: a shared hold of it cannot
// be had. A file that cannot be asked counts as no writer.
bool indexWriterAtWork(const std::string& cdxPath) {
  try {
    FileHandle file = FileHandle::open(cdxPath, FileHandle::Mode::ReadOnly);
    if (!file.lock(cdx::kUpdateLockOffset, 1, false, false)) return true;
    file.unlock(cdx::kUpdateLockOffset, 1);
  } catch (const TableError&) {
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- opening and closing

std::unique_ptr<Table> Table::open(const std::string& path, OpenMode mode) { return openTable(path, mode, true); }

std::unique_ptr<Table> Table::openForNewIndex(const std::string& path) {
  return openTable(path, OpenMode::Exclusive, false);
}

std::unique_ptr<Table> Table::openWithoutIndex(const std::string& path) {
  return openTable(path, OpenMode::ReadOnly, false);
}

std::unique_ptr<Table> Table::openTable(const std::string& path, OpenMode mode, bool withIndex) {
  std::string want = resolveTablePath(path);
  std::string found = findFileNoCase(want);
  if (found.empty()) throw TableError(want + ": no such table");
  // A rebuild of the index (withIndex false) reads only the .DBF and .FPT, which it checks as
  // every open does, and is how a barred table's index is mended.
  if (mode != OpenMode::ReadOnly && withIndex) {
    if (const std::string barred = WriteBar::reasonFor(found); !barred.empty()) {
      const WriteBar::Cause cause = WriteBar::causeFor(found);
      if (cause != WriteBar::Cause::InUse)
        throw TableError(fileName(found) + ": not opened for writing while it " +
                         (cause == WriteBar::Cause::Unwritable ? "may not be written" : "is damaged") + " (" + barred +
                         ")");
      lookAgainOnceFree(found);
    }
  }

  std::unique_ptr<Table> t(new Table());
  t->mode_ = mode;
  bool readOnly = mode == OpenMode::ReadOnly;
  t->dbf_ = DbfFile::open(found, readOnly);
  if (!t->dbf_->lockPresence(mode == OpenMode::Exclusive)) {
    throw InUseError(fileName(found) + (mode == OpenMode::Exclusive
                                            ? ": the table is in use elsewhere and cannot be opened exclusively"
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
    // as damage. A refusal of the system (no permission, a read-only file system) stays what
    // it is however long one waits, and is answered at once.
    std::exception_ptr failure;
    bool opened = retryForAWhile(
        [&] {
          try {
            t->indexes_.push_back(CdxIndex::open(cdx, readOnly));
            return true;
          } catch (const TableError& error) {
            failure = std::current_exception();
            return mode == OpenMode::Exclusive || refusalIsFinal(error.osError());
          }
        },
        std::chrono::milliseconds(25));
    if (!opened || t->indexes_.empty()) {
      try {
        std::rethrow_exception(failure);
      } catch (const cdx::DamageError&) {
        // A writer still in the middle of an update past the wait: what did not read cleanly
        // may be its change half-done.
        if (mode != OpenMode::Exclusive && indexWriterAtWork(cdx)) throwHeldPastTheWait(fileName(found));
        throw;
      }
    }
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
        // Another program emptying the table (its count and its file cut under its table lock,
        // the index after) may land inside the catch-up, which cannot wait for it while it holds
        // the index's update lock that writer takes next: the update is let go and tried again
        // once that writer is done, and past the wait the open says the table is in use.
        std::exception_ptr inUse;
        const bool caughtUp = retryForAWhile([&] {
          try {
            IndexUpdate update(*t);
            return true;
          } catch (const InUseError&) {
            inUse = std::current_exception();
            return false;
          }
        });
        if (!caughtUp) std::rethrow_exception(inUse);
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

void Table::lookAgainOnceFree(const std::string& found) {
  // Looked at as the start looks (read-only, so that the look writes nothing, and the last
  // counted record read): a writable open would write before anything is asked of it (stray rows
  // cut, keys caught up with a count the file does not hold).
  try {
    std::unique_ptr<Table> look = openTable(found, OpenMode::ReadOnly, true);
    if (const uint32_t count = look->lastRec(); count != 0) look->goTo(count);
  } catch (const InUseError&) {
    throw;  // still held: the refusal says so, and the bar stays for the next look
  } catch (const TableError& damage) {
    WriteBar::bar(found, damage.what(), WriteBar::Cause::Damaged);
    throw TableError(fileName(found) + ": not opened for writing while it is damaged (" + damage.what() + ")");
  }
  WriteBar::lift(found);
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
      // A FOR condition is kept on every write: a tag whose condition cannot be evaluated here
      // would gain keys of records outside it, so such a tag opens for reading only.
      const std::string& forText = st.tag->info().forExpression;
      if (!forText.empty()) {
        st.condition = KeyCondition::compile(forText, dbf_->fields(), &error);
        if (!st.condition && mode_ != OpenMode::ReadOnly)
          throw TableError(fileName(index->path()) + ": tag " + st.tag->info().name +
                           " cannot be kept up to date (open the table read-only to read it): " + error);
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
  bool memo =
      std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M' || f.type == 'm'; });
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
    if (fpt_) fpt_->giveBackUnused();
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

}  // namespace xbase
