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

namespace xbase {
namespace {

std::string baseWithoutExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot);
  return path;
}

std::string fileName(const std::string& path) { return fileNameOf(path); }

// Finds the companion file (".cdx", ".fpt") whatever its case; "" when there is none.
std::string companion(const std::string& dbfPath, const char* ext) {
  return findFileNoCase(baseWithoutExtension(dbfPath) + ext);
}

// New companion files take the case of the data file's extension: "NOTES.DBF" gets
// "NOTES.CDX", "notes.dbf" gets "notes.cdx".
std::string companionName(const std::string& dbfPath, const char* ext) {
  std::string base = baseWithoutExtension(dbfPath);
  std::string dbfExt = dbfPath.substr(base.size());
  bool upper = dbfExt.size() > 1 && std::isupper(static_cast<unsigned char>(dbfExt[1]));
  return base + (upper ? text::upper(ext) : ext);
}

std::string resolveTablePath(const std::string& path) {
  std::string p = path;
  if (p.empty() || p[0] != '/') p = runtime::defaultFolder() + p;
  std::string base = fileName(p);
  if (base.find('.') == std::string::npos) p += ".dbf";
  return p;
}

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

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// Compares the first min(len) bytes: the key's prefix of the bound's length against it.
int comparePrefix(std::string_view key, std::string_view bound) {
  size_t n = std::min(key.size(), bound.size());
  int c = std::memcmp(key.data(), bound.data(), n);
  return c;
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

// ---------------------------------------------------------------- orders

Table::TagState* Table::current() {
  if (order_ <= 0 || order_ > static_cast<int>(tags_.size())) return nullptr;
  return &tags_[order_ - 1];
}
const Table::TagState* Table::current() const {
  if (order_ <= 0 || order_ > static_cast<int>(tags_.size())) return nullptr;
  return &tags_[order_ - 1];
}

std::string Table::orderName(int n) const {
  if (n < 0) n = order_;
  if (n <= 0 || n > static_cast<int>(tags_.size())) return "";
  return tags_[n - 1].tag->info().name;
}

std::string Table::orderExpression(int n) const {
  if (n < 0) n = order_;
  if (n <= 0 || n > static_cast<int>(tags_.size())) return "";
  return tags_[n - 1].tag->info().expression;
}

int Table::orderNumber(std::string_view name) const {
  for (size_t i = 0; i < tags_.size(); ++i) {
    const std::string& tn = tags_[i].tag->info().name;
    if (text::sameIgnoringCase(tn, name))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

bool Table::setOrder(int n) {
  if (n < 0 || n > static_cast<int>(tags_.size())) return false;
  if (n > 0 && !tags_[n - 1].expr && mode_ != OpenMode::ReadOnly) return false;
  flush();
  order_ = n;
  positionValid_ = false;
  hasScope_[0] = hasScope_[1] = false;
  return true;
}

bool Table::setOrder(std::string_view name) {
  if (name.empty()) return setOrder(0);
  int n = orderNumber(name);
  return n > 0 && setOrder(n);
}

std::string Table::indexPath(int n) const {
  if (n < 0) n = order_;
  if (n <= 0 || n > static_cast<int>(tags_.size())) return structural() ? structural()->path() : std::string();
  return tags_[n - 1].index->path();
}

std::string Table::orderKeyVal() {
  const TagState* t = current();
  if (!t || !t->expr || eof_) return std::string();
  std::string out;
  t->expr->evaluate(record_.data(), out);
  return out;
}

bool Table::createOrder(const std::string& tagName, const std::string& indexFile, const std::string& expression,
                        bool unique, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!dbf_) return fail("the table is closed");
  if (mode_ == OpenMode::ReadOnly) return fail(fileName(dbf_->path()) + ": the table is open read-only");
  const std::string name = text::upper(tagName);
  if (name.empty() || name.size() > 10 ||
      std::any_of(name.begin(), name.end(), [](char c) { return !std::isalnum((unsigned char)c) && c != '_'; }))
    return fail("\"" + tagName + "\" is not a valid tag name (1 to 10 letters, digits or _)");
  std::string why;
  auto expr = KeyExpression::compile(expression, dbf_->fields(), &why);
  if (!expr) return fail(why);
  if (expr->length() <= 0 || expr->length() > 240)
    return fail("the key expression " + expression + " gives keys of " + std::to_string(expr->length()) +
                " bytes; an index key holds 1 to 240");
  try {
    flush();
    CdxIndex* target = nullptr;
    if (isStructuralPath(indexFile)) {
      if (!structural()) {
        std::string path = companionName(dbf_->path(), ".cdx");
        std::string stale = findFileNoCase(path);
        if (!stale.empty()) std::remove(stale.c_str());
        auto created = CdxIndex::create(path);
        // The table flag decides the lock offsets, so the data file is reopened after it is set.
        unsigned char flags = 0;
        dbf_->file().readExact(28, &flags, 1);
        flags |= 0x01;
        dbf_->file().write(28, &flags, 1);
        std::string dbfPath = dbf_->path();
        std::set<uint32_t> held;
        held.swap(locks_);
        bool hadTable = tableLocked_;
        tableLocked_ = false;
        dbf_.reset();
        dbf_ = DbfFile::open(dbfPath, false);
        if (!dbf_->lockPresence(mode_ == OpenMode::Exclusive))
          throw TableError(fileName(dbfPath) + ": lost its hold on the table while adding an index");
        for (uint32_t r : held)
          if (dbf_->lockRecord(r)) locks_.insert(r);
        if (hadTable) tableLocked_ = dbf_->lockTable();
        indexes_.insert(indexes_.begin(), std::move(created));
      }
      target = structural();
    } else {
      std::string path = indexFile;
      if (baseWithoutExtension(fileName(path)) == fileName(path)) path += ".cdx";
      for (auto& index : indexes_)
        if (isStructuralPath(index->path()) == false && findFileNoCase(path) == index->path()) target = index.get();
      if (!target) {
        std::string existing = findFileNoCase(path);
        indexes_.push_back(existing.empty() ? CdxIndex::create(path) : CdxIndex::open(existing, false));
        target = indexes_.back().get();
      }
    }
    TagInfo info;
    info.name = name;
    info.expression = expression;
    info.keyLength = static_cast<uint16_t>(expr->length());
    info.keyType = expr->keyType();
    info.unique = unique;
    if (!target->lockForUpdate(true)) throw TableError(fileName(target->path()) + ": the index could not be locked");
    {
      struct End {
        CdxIndex* index;
        ~End() { index->unlockAfterUpdate(); }
      } end{target};
      target->addTag(info);
    }
    loadTags();
    int n = 0;
    for (size_t i = 0; i < tags_.size(); ++i)
      if (tags_[i].index == target && tags_[i].tag->info().name == name) n = static_cast<int>(i) + 1;
    if (n == 0) throw TableError(fileName(target->path()) + ": the new tag " + name + " cannot be found");
    rebuildTags({&tags_[n - 1]});
    order_ = n;
    hasScope_[0] = hasScope_[1] = false;
    positionValid_ = false;
  } catch (const TableError& e) {
    return fail(e.what());
  }
  return true;
}

void Table::closeIndexes() {
  flush();
  if (structural()) {
    indexes_.resize(1);
  } else {
    indexes_.clear();
  }
  loadTags();
  order_ = 0;
  hasScope_[0] = hasScope_[1] = false;
  positionValid_ = false;
}

bool Table::openIndex(const std::string& path, std::string* error) {
  try {
    flush();
    std::string want = path;
    if (!want.empty() && want[0] != '/') {
      size_t slash = dbf_->path().rfind('/');
      if (slash != std::string::npos) want = dbf_->path().substr(0, slash + 1) + want;
    }
    if (baseWithoutExtension(fileName(want)) == fileName(want)) want += ".cdx";
    std::string found = findFileNoCase(want);
    if (found.empty()) throw TableError(want + ": no such index file");
    if (isStructuralPath(found) && structural()) {
      indexes_[0] = CdxIndex::open(found, mode_ == OpenMode::ReadOnly);
    } else {
      bool open = false;
      for (auto& index : indexes_) open = open || index->path() == found;
      if (!open) indexes_.push_back(CdxIndex::open(found, mode_ == OpenMode::ReadOnly));
    }
    loadTags();
    size_t first = tags_.size();
    for (size_t i = tags_.size(); i-- > 0;)
      if (tags_[i].index->path() == found) first = i;
    order_ = first < tags_.size() ? static_cast<int>(first) + 1 : (tags_.empty() ? 0 : 1);
    positionValid_ = false;
    return true;
  } catch (const TableError& e) {
    if (error) *error = e.what();
    return false;
  }
}

void Table::reindex() {
  requireWritable();
  flush();
  std::vector<TagState*> all;
  for (TagState& t : tags_)
    if (t.expr) all.push_back(&t);
  rebuildTags(all);
  positionValid_ = false;
}

void Table::rebuildTags(std::vector<TagState*> which) {
  if (which.empty()) return;
  IndexUpdate update(*this);
  dbf_->refresh();
  uint32_t count = dbf_->recordCount();
  size_t reclen = dbf_->recordLength();
  // Keys of one tag live side by side in one buffer and are sorted through an index array.
  std::vector<std::string> keys(which.size());
  std::vector<size_t> lens(which.size());
  for (size_t i = 0; i < which.size(); ++i) {
    lens[i] = static_cast<size_t>(which[i]->expr->length());
    keys[i].resize(lens[i] * count);
  }
  const size_t chunkRecords = std::max<size_t>(1, (1 << 20) / reclen);
  std::string chunk;
  std::string key;
  for (uint32_t first = 1; first <= count; first += static_cast<uint32_t>(chunkRecords)) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(chunkRecords, count - first + 1));
    chunk.resize(size_t(n) * reclen);
    size_t got = dbf_->file().readSome(dbf_->headerLength() + uint64_t(first - 1) * reclen, chunk.data(), chunk.size());
    if (got < chunk.size())
      throw TableError(fileName(dbf_->path()) + ": the file is shorter than its record count says");
    for (uint32_t k = 0; k < n; ++k) {
      const char* rec = chunk.data() + size_t(k) * reclen;
      for (size_t i = 0; i < which.size(); ++i) {
        which[i]->expr->evaluate(rec, key);
        std::memcpy(keys[i].data() + size_t(first - 1 + k) * lens[i], key.data(), lens[i]);
      }
    }
  }
  std::vector<uint32_t> idx(count);
  std::vector<KeyEntry> sorted;
  for (size_t i = 0; i < which.size(); ++i) {
    const char* base = keys[i].data();
    size_t len = lens[i];
    for (uint32_t r = 0; r < count; ++r) idx[r] = r;
    std::stable_sort(idx.begin(), idx.end(), [base, len](uint32_t a, uint32_t b) {
      return std::memcmp(base + size_t(a) * len, base + size_t(b) * len, len) < 0;
    });
    sorted.clear();
    sorted.reserve(count);
    bool unique = which[i]->tag->info().unique;
    for (uint32_t r : idx) {
      std::string_view k(base + size_t(r) * len, len);
      if (unique && !sorted.empty() && sorted.back().key == k) continue;
      sorted.push_back(KeyEntry{std::string(k), r + 1});
    }
    which[i]->tag->rebuild(sorted);
  }
}

std::vector<KeyEntry> Table::orderEntries(int n) {
  std::vector<KeyEntry> out;
  if (n <= 0 || n > static_cast<int>(tags_.size())) return out;
  refreshFromDisk();
  tags_[n - 1].tag->forEach([&](const KeyEntry& e) {
    out.push_back(e);
    return true;
  });
  return out;
}

// ---------------------------------------------------------------- scopes and filters

void Table::setScope(int which, const Value& value) {
  if (which < 0 || which > 1) return;
  const TagState* t = current();
  if (!t) return;
  scope_[which] = seekBytes(value, *t);
  hasScope_[which] = true;
  positionValid_ = false;
}

void Table::clearScope(int which) {
  if (which < 0 || which > 1) return;
  hasScope_[which] = false;
  scope_[which].clear();
}

Value Table::scope(int which) const {
  if (which < 0 || which > 1 || !hasScope_[which]) return Value();
  return scope_[which];
}

void Table::setFilter(std::function<bool()> filter, std::string text) {
  filter_ = std::move(filter);
  filterText_ = std::move(text);
}

void Table::clearFilter() {
  filter_ = nullptr;
  filterText_.clear();
}

bool Table::inScope(std::string_view key) const {
  const TagState* t = current();
  if (!t) return true;
  bool desc = t->tag->info().descending;
  const std::string* lo = hasScope_[desc ? 1 : 0] ? &scope_[desc ? 1 : 0] : nullptr;
  const std::string* hi = hasScope_[desc ? 0 : 1] ? &scope_[desc ? 0 : 1] : nullptr;
  if (desc) std::swap(lo, hi);
  if (lo && comparePrefix(key, *lo) < 0) return false;
  if (hi && comparePrefix(key, *hi) > 0) return false;
  return true;
}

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
  dirty_ = false;
  eof_ = true;
  positionValid_ = false;
}

void Table::readCurrent() {
  record_.resize(dbf_->recordLength());
  dbf_->readRecord(recno_, record_.data());
  original_ = record_;
  dirty_ = false;
}

bool Table::visible() {
  if (runtime::deletedHidden() && record_[0] == '*') return false;
  if (filter_ && !filter_()) return false;
  return true;
}

void Table::positionOn(const KeyEntry& e) {
  recno_ = e.recno;
  eof_ = false;
  readCurrent();
  position_ = e;
  positionValid_ = true;
}

bool Table::visibleEntry(const KeyEntry& e) {
  if (e.recno > dbf_->recordCount()) dbf_->refresh();
  if (e.recno == 0 || e.recno > dbf_->recordCount()) return false;
  positionOn(e);
  return visible();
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
    readCurrent();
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
    uint32_t count = dbf_->recordCount();
    if (fromTop) {
      for (uint32_t r = 1; r <= count && !found; ++r) {
        recno_ = r;
        eof_ = false;
        readCurrent();
        found = visible();
      }
    } else {
      for (uint32_t r = count; r >= 1 && !found; --r) {
        recno_ = r;
        eof_ = false;
        readCurrent();
        found = visible();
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
  refreshFromDisk();
  gotoFirstVisible(true);
  afterMove(NotifyGoTop);
}

void Table::goBottom() {
  if (!dbf_) return;
  flush();
  refreshFromDisk();
  gotoFirstVisible(false);
  afterMove(NotifyGoBottom);
}

bool Table::stepNatural(bool forward) {
  uint32_t count = dbf_->recordCount();
  int64_t r = recno_;
  if (eof_ && !forward) r = int64_t(count) + 1;
  while (true) {
    r += forward ? 1 : -1;
    // Records another handle appended are found when the walk reaches the old end.
    if (r > int64_t(count) && dbf_->refresh()) count = dbf_->recordCount();
    if (r < 1 || r > int64_t(count)) return false;
    recno_ = static_cast<uint32_t>(r);
    eof_ = false;
    readCurrent();
    if (visible()) return true;
  }
}

bool Table::stepOrdered(bool forward) {
  TagState* t = current();
  bool storageForward = forward != t->tag->info().descending;
  KeyEntry from;
  if (eof_) {
    if (forward) return false;
    // Backwards from the end: the last entry in scope.
    gotoFirstVisible(false);
    return !eof_;
  }
  if (positionValid_) {
    from = position_;
  } else {
    if (!t->expr) return false;
    t->expr->evaluate(original_.data(), from.key);
    from.recno = recno_;
  }
  KeyEntry e;
  while (true) {
    bool ok = storageForward ? t->tag->next(from, e) : t->tag->prev(from, e);
    if (!ok || !inScope(e.key)) return false;
    if (visibleEntry(e)) return true;
    from = e;
  }
}

bool Table::skip(int64_t n) {
  if (!dbf_) return false;
  flush();
  // Records are read from the file at every step; only the index pages may be stale, and
  // they matter only when the walk follows an order.
  if (current())
    for (auto& index : indexes_) index->refreshIfChanged();
  if (n == 0) {
    if (!eof_) readCurrent();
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
    KeyEntry herePos = position_;
    bool hereValid = positionValid_;
    bool wasEof = eof_;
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
          if (!eof_) readCurrent();
          position_ = herePos;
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
    bytes = *b ? "T" : "F";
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
    if (recno_ <= dbf_->recordCount()) readCurrent();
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
    if (!eof_ && !dirty_) readCurrent();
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
  // would open a gap in that range.
  if (locks_.erase(recno) && !tableLocked_) dbf_->unlockRecord(recno);
}

void Table::unlockAll() {
  if (!dbf_) return;
  flush();
  if (tableLocked_) dbf_->unlockTable();
  for (uint32_t r : locks_) dbf_->unlockRecord(r);
  locks_.clear();
  tableLocked_ = false;
}

bool Table::isLocked(uint32_t recno) const {
  return mode_ == OpenMode::Exclusive || tableLocked_ || locks_.count(recno) > 0;
}

std::vector<uint32_t> Table::lockedRecords() const { return {locks_.begin(), locks_.end()}; }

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
