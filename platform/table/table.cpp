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
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"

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

std::unique_ptr<Table> Table::open(const std::string& path, OpenMode mode) {
  std::string want = resolveTablePath(path);
  std::string found = findFileNoCase(want);
  if (found.empty()) throw TableError(want + ": no such table");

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
  if (t->dbf_->hasStructuralIndex()) {
    std::string cdx = companion(found, ".cdx");
    if (cdx.empty()) throw TableError(fileName(found) + ": its index file (.cdx) is missing");
    // Another process may be half-way through an index update while this one reads the tag
    // list: a page that does not read cleanly is tried again for a moment before it counts
    // as damage.
    for (int attempt = 0;; ++attempt) {
      try {
        t->indexes_.push_back(CdxIndex::open(cdx, readOnly));
        break;
      } catch (const TableError&) {
        if (mode == OpenMode::Exclusive || attempt >= 40) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
    t->loadTags();
    if (t->indexes_[0]->interruptedUpdateFound() && !readOnly) {
      t->reindex();
      t->indexes_[0]->clearInterrupted();
      t->rebuilt_ = true;
    }
  }
  t->record_.assign(t->dbf_->recordLength(), ' ');
  t->original_ = t->record_;
  t->order_ = t->tags_.empty() ? 0 : 1;
  t->goTop();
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
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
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
    flush();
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
      uint32_t block = memoBlock(p, fi.length);
      if (block == 0 || !fpt_) return std::string();
      return fpt_->read(block);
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
  if (isNil(value)) {
    if (fi.type == 'M') {
      // An empty memo points nowhere; the old blocks are simply abandoned.
      out.assign(fi.length, ' ');
    } else {
      out.assign(fi.length, fi.type == 'L' ? 'F' : ' ');
    }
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
        out = *b ? "T" : "F";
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
      case 'M': {
        auto s = std::get_if<std::string>(&value);
        if (!s) throw typeError();
        if (!fpt_) throw TableError(fileName(dbf_->path()) + ": the memo file is not open");
        uint32_t old = memoBlock(record_.data() + fi.offset, fi.length);
        uint32_t block = fpt_->write(*s, old);
        if (block == 0) {
          out.assign(fi.length, ' ');
        } else {
          std::string number = std::to_string(block);
          if (number.size() > fi.length)
            throw TableError(fileName(dbf_->path()) + ": memo block " + number + " does not fit field " + fi.name);
          out = std::string(fi.length - number.size(), ' ') + number;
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

void Table::beginIndexUpdate() {
  for (size_t i = 0; i < indexes_.size(); ++i) {
    if (!indexes_[i]->lockForUpdate(true)) {
      while (i-- > 0) indexes_[i]->unlockAfterUpdate();
      throw TableError(fileName(indexes_[0]->path()) + ": the index could not be locked");
    }
  }
}

void Table::endIndexUpdate() {
  for (auto it = indexes_.rbegin(); it != indexes_.rend(); ++it) (*it)->unlockAfterUpdate();
}

void Table::updateKeys(const std::string& before, const std::string& after, uint32_t recno) {
  for (TagState& t : tags_) {
    if (!t.expr) continue;
    t.expr->evaluate(before.data(), keyA_);
    t.expr->evaluate(after.data(), keyB_);
    if (keyA_ == keyB_) continue;
    t.tag->remove(keyA_, recno);
    if (t.tag->info().unique) {
      KeyEntry e;
      if (t.tag->seek(keyB_, 0, e) && e.key == keyB_) continue;
    }
    t.tag->insert(keyB_, recno);
  }
}

void Table::writeRecordLocked(uint32_t recno, const std::string& before) {
  bool haveLock = mode_ == OpenMode::Exclusive || tableLocked_ || locks_.count(recno);
  bool tempLock = false;
  if (!haveLock) {
    // The engine's own short lock: a write never lands while another handle holds the record.
    for (int attempt = 0; attempt < 200 && !tempLock; ++attempt) {
      tempLock = dbf_->lockRecord(recno);
      if (!tempLock) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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

  if (!tags_.empty()) {
    IndexUpdate update(*this);
    dbf_->writeRecord(recno, record_.data());
    updateKeys(before, record_, recno);
  } else {
    dbf_->writeRecord(recno, record_.data());
  }
}

void Table::flush() {
  if (!dirty_ || !dbf_ || eof_) {
    dirty_ = false;
    return;
  }
  try {
    writeRecordLocked(recno_, original_);
  } catch (...) {
    // The change is reported once and dropped, so that every later move does not fail on it.
    record_ = original_;
    dirty_ = false;
    throw;
  }
  original_ = record_;
  dirty_ = false;
  positionValid_ = false;
}

void Table::append() {
  requireWritable();
  flush();
  std::string blank(dbf_->recordLength(), ' ');
  if (mode_ != OpenMode::Exclusive && !dbf_->lockHeader(true))
    throw TableError(fileName(dbf_->path()) + ": the table header could not be locked for appending");
  uint32_t recno = 0;
  {
    struct Unlock {
      Table* t;
      bool active;
      ~Unlock() {
        if (active) t->dbf_->unlockHeader();
      }
    } unlock{this, mode_ != OpenMode::Exclusive};
    if (!tags_.empty()) {
      IndexUpdate update(*this);
      recno = dbf_->appendRecord(blank.data());
      for (TagState& t : tags_) {
        if (!t.expr) continue;
        t.expr->evaluate(blank.data(), keyA_);
        t.tag->insert(keyA_, recno);
      }
    } else {
      recno = dbf_->appendRecord(blank.data());
    }
  }
  recno_ = recno;
  record_ = blank;
  original_ = blank;
  dirty_ = false;
  eof_ = bof_ = false;
  positionValid_ = false;
  if (mode_ != OpenMode::Exclusive && !tableLocked_) {
    bool ok = dbf_->lockRecord(recno);
    if (ok) locks_.insert(recno);
    runtime::setNetErr(!ok);
  }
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
  flush();
  if (mode_ == OpenMode::ReadOnly) return;
  if (fpt_) fpt_->sync();
  dbf_->sync();
  for (auto& index : indexes_) index->sync();
}

void Table::zap() {
  requireWritable();
  if (mode_ != OpenMode::Exclusive && !tableLocked_)
    throw TableError(fileName(dbf_->path()) + ": emptying the table needs it for itself (exclusive or locked)");
  dirty_ = false;
  dbf_->zap();
  if (fpt_) fpt_->zap();
  if (!indexes_.empty()) {
    IndexUpdate update(*this);
    for (auto& index : indexes_) index->zap();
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
