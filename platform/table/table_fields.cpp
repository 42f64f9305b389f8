// Field values of one open table: reading a field of the record buffer as a value, and putting
// one into it (memos included, written with the record).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/text_basics.h"
#include "platform/table/table.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"
#include "platform/table/wait_policy.h"

namespace xbase {
namespace {

using table_names::fileName;

}  // namespace

// ---------------------------------------------------------------- field values

Value Table::fieldGet(int field) {
  const FieldList& f = dbf_->fields();
  if (field < 0 || field >= static_cast<int>(f.size())) throw TableError("field number out of range");
  const FieldInfo& fi = f[field];
  const char* p = record_.data() + fi.offset;
  switch (fi.type) {
    case 'C': return std::string(p, fi.length);
    case 'N':
    case 'F': {
      std::string s(p, fi.length);
      size_t a = s.find_first_not_of(' ');
      if (a == std::string::npos) return 0.0;
      char* end = nullptr;
      double v = std::strtod(s.c_str() + a, &end);
      return v;
    }
    case 'L': return *p == 'T' || *p == 't' || *p == 'Y' || *p == 'y';
    case 'D': return Date::fromDtos(std::string_view(p, fi.length));
    case 'M': {
      for (const auto& [f, text] : pendingMemos_)
        if (f == field) return text;
      if (!fpt_) return std::string();
      return memoOfRecordAsRead(fi);
    }
  }
  return std::string(p, fi.length);
}

std::vector<Value> Table::fieldsGet(const std::vector<int>& fields) {
  for (int attempt = 1;; ++attempt) {
    const std::string before = record_;
    std::vector<Value> values;
    values.reserve(fields.size());
    for (int field : fields) values.push_back(fieldGet(field));
    if (record_ == before) return values;
    // Another writer keeps changing the record under the reads.
    if (attempt >= 3) throwHeldPastTheWait(fileName(dbf_->path()));
  }
}

std::string Table::memoOfRecordAsRead(const FieldInfo& fi) {
  const uint32_t block = fi.memoBlock(record_.data());
  if (block == 0) return std::string();
  // Nobody else writes a record this handle holds, nor empties its table.
  if (holdsRecord(recno_)) return fpt_->read(block);
  // Read without a hold: another writer may have replaced the memo since the record was read
  // (its blocks cleared), or emptied the table and filled it again (the blocks another record's
  // memo now). The memo counts only while the record on disk is still the record as read.
  try {
    std::string text = fpt_->read(block);
    if (recordOnDiskIs(original_)) return text;
  } catch (const TableError&) {
    // Looked at again below.
  }
  return memoReadAgain(fi);
}

bool Table::recordOnDiskIs(const std::string& record) {
  dbf_->refresh();
  if (recno_ == 0 || recno_ > dbf_->recordCount()) return false;
  disk_.resize(dbf_->recordLength());
  return dbf_->tryReadRecord(recno_, disk_.data()) && disk_ == record;
}

std::string Table::memoReadAgain(const FieldInfo& fi) {
  // The record and its memo read again together, once no other writer is at work: nobody
  // empties the table or fills it meanwhile. The record's own writer may still move its memo
  // (a write of a table without tags takes no lock a reader shares): a memo whose record
  // changed under the read is read again, a few times.
  std::string text, now;
  bool gone = false;
  afterOtherWriters([&](bool settled) {
    const auto inUse = [&] {
      if (!settled) throwHeldPastTheWait(fileName(dbf_->path()));
    };
    for (int attempt = 1;; ++attempt) {
      dbf_->refresh();
      gone = recno_ == 0 || recno_ > dbf_->recordCount();
      if (gone) return;
      now.resize(dbf_->recordLength());
      if (!dbf_->tryReadRecord(recno_, now.data())) {
        inUse();
        dbf_->readRecord(recno_, now.data());  // names the record the file lacks
      }
      const uint32_t block = fi.memoBlock(now.data());
      try {
        text = block == 0 ? std::string() : fpt_->read(block);
        if (recordOnDiskIs(now)) return;
      } catch (const TableError&) {
        // Damage, unless the record moved on meanwhile.
        if (attempt >= 3 || recordOnDiskIs(now)) {
          inUse();
          throw;
        }
      }
      if (attempt >= 3) throwHeldPastTheWait(fileName(dbf_->path()));
    }
  });
  if (gone) now.assign(dbf_->recordLength(), ' ');
  if (now != original_) {
    // The record the buffer shows is gone or another now: it is read again with its memo, so
    // that a memo is never shown under another record. A buffer this handle changed cannot be
    // read again without losing the change.
    if (dirty_)
      throw TableError(fileName(dbf_->path()) + ": record " + std::to_string(recno_) +
                       " was changed by another writer since it was read; its memo is not shown with it");
    record_ = now;
    original_ = now;
    originalTrusted_ = false;
    positionValid_ = false;
  }
  return gone ? std::string() : text;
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
      default: throw typeError();
    }
  }
  std::memcpy(record_.data() + fi.offset, out.data(), fi.length);
  dirty_ = true;
  notify(NotifyFieldChange);
}

}  // namespace xbase
