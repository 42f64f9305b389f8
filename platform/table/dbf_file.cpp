#include "platform/table/dbf_file.h"

#include <algorithm>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "platform/table/byte_order.h"
#include "platform/table/mapping_guard.h"
#include "platform/table/page_map.h"
#include "platform/table/table_error.h"
#include "platform/table/table_names.h"
#include "platform/runtime/text_basics.h"

namespace xbase {

namespace {

using table_names::fileName;

constexpr size_t kHeaderFixed = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kHeaderEnd = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kVersionPlain = 0x03;
constexpr uint8_t kVersionMemo = 0xF5;
constexpr uint8_t kFlagStructuralIndex = 0x01;
constexpr uint8_t kLanguageWindowsAnsi = 0x03;
constexpr size_t kMaxFields = 255;
// Other engines of this family address the file with signed 32-bit offsets.
constexpr uint64_t kMaxFileSize = 0x7FFFFFFF;

// Lock offsets of a table with a structural index.
constexpr uint64_t kIndexedHeaderLock = 0x7FFFFFFE;
constexpr uint64_t kIndexedTableLockStart = 0x77FFFFFF;
constexpr uint64_t kIndexedTableLockLength = 0x07FFFFFF;
// Lock offsets of a table without an index.
constexpr uint64_t kPlainHeaderLock = 0x40000000;
constexpr uint64_t kPlainTableLockStart = 0x40000001;
constexpr uint64_t kPlainTableLockLength = 0x3FFFFFFD;
// One byte beyond every range above: held shared by each open handle, exclusively by an
// exclusive open.
constexpr uint64_t kPresenceLock = 0x80000000;

bool validNameChar(char c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  return !first && c >= '0' && c <= '9';
}

// Checks a field's length against what its type allows; answers "" or the reason. Reading
// is wider than writing: other engines write longer character and numeric fields and leave
// stray decimals on fields that have none.
std::string lengthProblem(char type, int length, int decimals, bool reading) {
  const bool stray = !reading && decimals != 0;
  switch (type) {
    case 'C':
      if (length < 1 || length > (reading ? 255 : 254)) {
        return reading ? "a character field holds 1 to 255 bytes" : "a character field holds 1 to 254 bytes";
      }
      if (stray) return "a character field has no decimals";
      return "";
    case 'N':
      if (length < 1 || length > (reading ? 255 : 20)) {
        return reading ? "a numeric field needs at least one digit" : "a numeric field holds 1 to 20 digits";
      }
      if (decimals < 0 || (decimals > 0 && decimals >= length)) {
        return "its decimals must be fewer than its length";
      }
      return "";
    case 'L':
      if (length != 1 || stray) return "a logical field has length 1";
      return "";
    case 'D':
      if (length != 8 || stray) return "a date field has length 8";
      return "";
    case 'M':
      if (length != 10 || stray) return "a memo field has length 10";
      return "";
    default: return "unknown type";
  }
}

void putToday(uint8_t* p) {
  // Every record write stamps the date: the local calendar is looked up once a second, not
  // once a record.
  thread_local std::time_t known = -1;
  thread_local uint8_t today[3];
  const std::time_t now = std::time(nullptr);
  if (now != known) {
    std::tm local{};
    localtime_r(&now, &local);
    today[0] = static_cast<uint8_t>(local.tm_year);  // years since 1900
    today[1] = static_cast<uint8_t>(local.tm_mon + 1);
    today[2] = static_cast<uint8_t>(local.tm_mday);
    known = now;
  }
  std::copy(today, today + 3, p);
}

}  // namespace

std::unique_ptr<DbfFile> DbfFile::create(const std::string& path, const std::vector<FieldDef>& defs,
                                         bool structuralIndex) {
  if (defs.empty()) throw TableError(fileName(path) + ": a table needs at least one field");
  if (defs.size() > kMaxFields) {
    throw TableError(fileName(path) + ": " + std::to_string(defs.size()) + " fields, a table holds at most " +
                     std::to_string(kMaxFields));
  }
  FieldList fields;
  uint32_t offset = 1;
  bool memo = false;
  for (const FieldDef& d : defs) {
    std::string name = text::upper(d.name);
    if (name.empty()) throw TableError(fileName(path) + ": a field has no name");
    if (name.size() > 10) {
      throw TableError(fileName(path) + ": field name " + d.name + " is longer than 10 characters");
    }
    for (size_t i = 0; i < name.size(); ++i) {
      if (!validNameChar(name[i], i == 0)) {
        throw TableError(fileName(path) + ": field name " + d.name +
                         " must start with a letter and hold only letters, digits and _");
      }
    }
    for (const FieldInfo& f : fields) {
      if (f.name == name) throw TableError(fileName(path) + ": field " + name + " is declared twice");
    }
    char type = text::upper(d.type);
    std::string problem = lengthProblem(type, d.length, d.decimals, false);
    if (problem == "unknown type") {
      throw TableError(fileName(path) + ": field " + name + " has the unknown type " + std::string(1, d.type));
    }
    if (!problem.empty()) {
      throw TableError(fileName(path) + ": field " + name + " " + std::string(1, type) + " " +
                       std::to_string(d.length) + "," + std::to_string(d.decimals) + ": " + problem);
    }
    memo = memo || type == 'M';
    FieldInfo f;
    f.name = name;
    f.type = type;
    f.length = static_cast<uint16_t>(d.length);
    f.decimals = static_cast<uint8_t>(d.decimals);
    f.offset = static_cast<uint16_t>(offset);
    offset += f.length;
    fields.push_back(f);
  }
  // 255 fields of at most 254 bytes stay below the 16-bit record length.
  const uint16_t recordLength = static_cast<uint16_t>(offset);
  // The field list, its end mark and one pad byte, as other engines of the family write it.
  const size_t headerLength = kHeaderFixed + kDescriptorSize * fields.size() + 2;

  std::vector<uint8_t> bytes(headerLength + 1, 0);
  bytes[0] = memo ? kVersionMemo : kVersionPlain;
  putToday(&bytes[1]);
  putLE32(&bytes[4], 0);
  putLE16(&bytes[8], static_cast<uint16_t>(headerLength));
  putLE16(&bytes[10], recordLength);
  bytes[28] = structuralIndex ? kFlagStructuralIndex : 0;
  bytes[29] = kLanguageWindowsAnsi;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = &bytes[kHeaderFixed + kDescriptorSize * i];
    const FieldInfo& f = fields[i];
    for (size_t k = 0; k < f.name.size(); ++k) d[k] = static_cast<uint8_t>(f.name[k]);
    d[11] = static_cast<uint8_t>(f.type);
    putLE32(&d[12], f.offset);
    d[16] = static_cast<uint8_t>(f.length);
    d[17] = f.decimals;
  }
  bytes[headerLength - 2] = kHeaderEnd;
  bytes[headerLength] = kEndOfFile;

  std::unique_ptr<DbfFile> dbf(new DbfFile);
  // Written aside and renamed over: a table of that name still open elsewhere keeps its own
  // file instead of finding it cut short under its feet.
  dbf->file_ = FileHandle::createBeside(path);
  try {
    dbf->file_.write(0, bytes.data(), bytes.size());
    dbf->file_.sync();
    dbf->file_.renameTo(path);
    syncFolderOf(path);
  } catch (...) {
    std::string written = dbf->file_.path();
    dbf->file_.close();
    ::unlink(written.c_str());
    throw;
  }
  dbf->header_.attach(dbf->file_);
  dbf->tail_.attach(dbf->file_);
  dbf->fields_ = std::move(fields);
  dbf->recordLength_ = recordLength;
  dbf->headerLength_ = static_cast<uint16_t>(headerLength);
  dbf->fieldListEnd_ = static_cast<uint16_t>(headerLength - 2);
  dbf->recordCount_ = 0;
  dbf->structuralIndex_ = structuralIndex;
  return dbf;
}

std::unique_ptr<DbfFile> DbfFile::open(const std::string& path, bool readOnly) {
  std::unique_ptr<DbfFile> dbf(new DbfFile);
  dbf->file_ = FileHandle::open(path, readOnly ? FileHandle::Mode::ReadOnly : FileHandle::Mode::ReadWrite);
  const uint64_t size = dbf->file_.size();
  auto damaged = [&](const std::string& what) { return TableError(fileName(path) + ": " + what); };

  uint8_t fixed[kHeaderFixed];
  if (dbf->file_.readSome(0, fixed, sizeof fixed) < sizeof fixed) {
    throw damaged("the table header is truncated (the file has " + std::to_string(size) +
                  " bytes, a header needs at least 32)");
  }
  const uint32_t count = getLE32(&fixed[4]);
  const uint16_t headerLength = getLE16(&fixed[8]);
  const uint16_t recordLength = getLE16(&fixed[10]);
  if (headerLength < kHeaderFixed + kDescriptorSize + 1) {
    throw damaged("the header length " + std::to_string(headerLength) + " is too small to hold a field list");
  }
  if (headerLength > size) {
    throw damaged("the header length " + std::to_string(headerLength) + " runs past the end of the file (" +
                  std::to_string(size) + " bytes)");
  }
  if (recordLength < 2) {
    throw damaged("the record length " + std::to_string(recordLength) + " is too small");
  }

  std::vector<uint8_t> header(headerLength);
  dbf->file_.readExact(0, header.data(), header.size());

  FieldList fields;
  uint32_t offset = 1;
  size_t pos = kHeaderFixed;
  bool ended = false;
  while (pos < headerLength) {
    if (header[pos] == kHeaderEnd) {
      ended = true;
      break;
    }
    if (pos + kDescriptorSize > headerLength) {
      throw damaged("field " + std::to_string(fields.size() + 1) + " runs past the header length " +
                    std::to_string(headerLength));
    }
    const uint8_t* d = &header[pos];
    std::string name;
    for (size_t k = 0; k < 11 && d[k] != 0; ++k) name += static_cast<char>(d[k]);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::string which = "field " + std::to_string(fields.size() + 1);
    if (name.empty()) throw damaged(which + " has no name");
    for (char c : name) {
      auto u = static_cast<unsigned char>(c);
      if (u <= 0x20 || u == 0x7F) throw damaged(which + " has a name with control characters");
    }
    name = text::upper(name);
    for (const FieldInfo& f : fields) {
      if (f.name == name) throw damaged("field " + name + " appears twice");
    }
    const char type = static_cast<char>(d[11]);
    const int length = d[16];
    const int decimals = d[17];
    std::string problem = lengthProblem(type, length, decimals, true);
    if (problem == "unknown type") {
      std::string letter = std::isprint(static_cast<unsigned char>(type))
                               ? std::string(1, type)
                               : "byte " + std::to_string(static_cast<unsigned char>(type));
      throw damaged("field " + name + " has the unknown type " + letter);
    }
    if (!problem.empty()) {
      throw damaged("field " + name + " " + std::string(1, type) + " " + std::to_string(length) + "," +
                    std::to_string(decimals) + ": " + problem);
    }
    if (offset + length > recordLength) {
      throw damaged("field " + name + " (bytes " + std::to_string(offset) + " to " +
                    std::to_string(offset + length - 1) + ") runs past the record length " +
                    std::to_string(recordLength));
    }
    FieldInfo f;
    f.name = name;
    f.type = type;
    f.length = static_cast<uint16_t>(length);
    f.decimals = type == 'N' ? static_cast<uint8_t>(decimals) : 0;
    f.offset = static_cast<uint16_t>(offset);
    offset += f.length;
    fields.push_back(f);
    pos += kDescriptorSize;
  }
  if (!ended) throw damaged("the field list has no end mark within the header");
  if (fields.empty()) throw damaged("the table has no fields");
  if (offset != recordLength) {
    throw damaged("the record length " + std::to_string(recordLength) + " disagrees with the fields, which need " +
                  std::to_string(offset));
  }

  // A file shorter than its record count says keeps the records it has readable; each
  // missing record is reported when it is read.
  dbf->fields_ = std::move(fields);
  dbf->recordLength_ = recordLength;
  dbf->headerLength_ = headerLength;
  dbf->fieldListEnd_ = static_cast<uint16_t>(pos);
  dbf->recordCount_ = count;
  dbf->structuralIndex_ = (fixed[28] & kFlagStructuralIndex) != 0;
  dbf->header_.attach(dbf->file_);
  dbf->tail_.attach(dbf->file_);
  return dbf;
}

int DbfFile::fieldIndex(std::string_view name) const {
  std::string wanted = text::upper(std::string(name));
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == wanted) return static_cast<int>(i);
  }
  return -1;
}

bool DbfFile::hasMemoFields() const {
  for (const FieldInfo& f : fields_) {
    if (f.type == 'M') return true;
  }
  return false;
}

bool DbfFile::refresh() {
  // A batch holds the header lock: nobody else can have appended.
  if (unpublished_) return false;
  uint32_t count = header_.loadLE32(4);
  bool changed = count != recordCount_;
  recordCount_ = count;
  return changed;
}

uint32_t DbfFile::recordsPresent() const {
  uint64_t size = file_.size();
  if (size <= headerLength_) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>((size - headerLength_) / recordLength_, UINT32_MAX));
}

uint32_t DbfFile::readRecords(uint32_t first, uint32_t count, char* buf) const {
  if (count == 0) return 0;
  size_t got = file_.readSome(recordOffset(first), buf, size_t(count) * recordLength_);
  uint32_t records = static_cast<uint32_t>(got / recordLength_);
  // A reserved record not written yet is blank (it lies at the end, where the file stops).
  if (reserved_ != 0 && first + records == reserved_ && records < count) {
    std::fill_n(buf + size_t(records) * recordLength_, recordLength_, ' ');
    ++records;
  }
  return records;
}

uint64_t DbfFile::recordOffset(uint32_t recno) const {
  return uint64_t(headerLength_) + uint64_t(recno - 1) * recordLength_;
}

void DbfFile::readRecord(uint32_t recno, char* buf) const {
  if (!tryReadRecord(recno, buf)) {
    throw TableError(fileName(path()) + ": record " + std::to_string(recno) +
                     " is missing: the file ends before it although the header counts " + std::to_string(recordCount_) +
                     " records");
  }
}

bool DbfFile::tryReadRecord(uint32_t recno, char* buf) const {
  if (recno == 0 || recno > recordCount_) {
    throw TableError(fileName(path()) + ": record " + std::to_string(recno) + " does not exist (the table has " +
                     std::to_string(recordCount_) + " records)");
  }
  if (recno == reserved_) {
    std::fill_n(buf, recordLength_, ' ');
    return true;
  }
  // Through the mapping, without a system call, when it holds the record. A record with a
  // zero byte may lie past the end of a file cut short inside its last page, where the mapping
  // shows zeros: the file is asked then, as it is for fields that store binary numbers.
  if (tail_.tryLoad(recordOffset(recno), buf, recordLength_) && std::memchr(buf, 0, recordLength_) == nullptr)
    return true;
  return file_.readSome(recordOffset(recno), buf, recordLength_) == recordLength_;
}

uint64_t DbfFile::measure() const {
  const uint64_t size = file_.size();
  if (size < headerLength_)
    throwCutShort(path(),
                  "it has " + std::to_string(size) + " bytes, its header needs " + std::to_string(headerLength_));
  knownSize_ = size;
  tail_.setFileSize(size);
  return size;
}

void DbfFile::grew(uint64_t size) const {
  knownSize_ = std::max(knownSize_, size);
  if (size > tail_.fileSize()) tail_.setFileSize(size);
}

uint32_t DbfFile::cutStrayRows(std::string* stray) {
  // A batch of this handle's own holds the header lock: its rows are not stray.
  if (unpublished_ || reserved_) return 0;
  refresh();
  const uint64_t end = recordOffset(recordCount_ + 1);
  // Asked of the mapping first, without a system call: where the next record goes lies the
  // end mark, or the end of the file, unless a writer that died left rows there (a row
  // begins with its deletion flag). A file cut short there faults, which the guard catches.
  uint8_t next = 0;
  if (end < tail_.fileSize() && end + recordLength_ >= tail_.fileSize() && tail_.probe(end) == PageMap::kInside &&
      tail_.load(end, &next, 1) && next == kEndOfFile)
    return 0;
  const uint64_t size = measure();
  if (size <= end + 1) return 0;
  const uint64_t rows = (size - end) / recordLength_;
  if (stray) {
    stray->resize(size_t(rows) * recordLength_);
    file_.readExact(end, stray->data(), stray->size());
  }
  // The cut, then the end mark where the next record goes: other programs that count records
  // by the file's length then see the count the header says. (A crash in between leaves the
  // file ending after the last record, without its mark, which every engine accepts.)
  file_.truncate(end);
  const uint8_t mark = kEndOfFile;
  file_.write(end, &mark, 1);
  unflushed_ = true;
  knownSize_ = end + 1;
  tail_.setFileSize(end + 1);
  return uint32_t(std::min<uint64_t>(rows, UINT32_MAX));
}

bool DbfFile::fileHolds(uint64_t end) const {
  // The counted records stay while a table is shared (emptying it needs it for oneself, and
  // stray rows are cut only past the count), so a size seen once holds for them; a file cut
  // by another program is caught where writes measure it.
  if (end <= knownSize_) return true;
  const uint64_t size = file_.size();
  knownSize_ = size;
  tail_.setFileSize(size);
  return end <= knownSize_;
}

void DbfFile::writeRecord(uint32_t recno, const char* buf) {
  if (recno == reserved_ && recno != 0) {
    writeReserved(buf);
    return;
  }
  if (recno > recordCount_) refresh();
  if (recno == 0 || recno > recordCount_) {
    throw TableError(fileName(path()) + ": record " + std::to_string(recno) + " cannot be written, the table has " +
                     std::to_string(recordCount_) + " records");
  }
  const uint64_t offset = recordOffset(recno);
  // A file another program cut below its header would get the record past its end, after a
  // gap of zeros: the field list's end mark, read through the mapped first page, tells without
  // a system call (a file cut to nothing faults there, which the mapping reports).
  uint8_t mark = 0;
  header_.load(fieldListEnd_, &mark, 1);
  if (mark != kHeaderEnd) measure();
  // Writing a record the damaged file lacks would leave a gap of zero bytes before it.
  if (!fileHolds(offset + recordLength_)) {
    throw TableError(fileName(path()) + ": record " + std::to_string(recno) +
                     " cannot be written: the file ends before it although the header counts " +
                     std::to_string(recordCount_) + " records");
  }
  stampDate();
  file_.write(offset, buf, recordLength_);
  unflushed_ = true;
}

void DbfFile::writeCountAndDate(uint32_t count) {
  // The date first, then the count in one aligned store: the count is never torn, and a
  // reader that sees the new count sees the record written before it.
  uint8_t b[3];
  putToday(b);
  header_.store(1, b, sizeof b);
  header_.storeLE32(4, count);
  unflushed_ = true;
}

uint32_t DbfFile::reserveUnpublished() {
  if (!file_.writable()) throw TableError(fileName(path()) + ": is open read-only, no record can be added");
  writeReservedBlank();
  if (unpublished_ == 0) refresh();
  const uint32_t count = recordCount_;
  nextRecordOffset(count);
  ++unpublished_;
  recordCount_ = count + 1;
  reserved_ = recordCount_;
  return recordCount_;
}

uint64_t DbfFile::nextRecordOffset(uint32_t count) const {
  if (count == UINT32_MAX || !withinLockScheme(count + 1) ||
      recordOffset(count + 1) + recordLength_ + 1 > kMaxFileSize) {
    throw TableError(fileName(path()) + ": the table is full, it cannot hold more than " + std::to_string(count) +
                     " records");
  }
  const uint64_t offset = recordOffset(count + 1);
  if (!fileHolds(offset)) {
    throw TableError(fileName(path()) + ": no record can be added: the file is shorter than the " +
                     std::to_string(count) + " records its header counts");
  }
  return offset;
}

void DbfFile::writeWithEndMark(uint64_t offset, const char* buf) {
  std::vector<char> out(recordLength_ + 1u);
  std::copy(buf, buf + recordLength_, out.begin());
  out.back() = static_cast<char>(kEndOfFile);
  file_.write(offset, out.data(), out.size());
  unflushed_ = true;
  grew(offset + out.size());
}

void DbfFile::writeReserved(const char* buf) {
  writeWithEndMark(recordOffset(reserved_), buf);
  reserved_ = 0;
}

void DbfFile::writeReservedBlank() {
  if (reserved_ == 0) return;
  std::vector<char> blank(recordLength_, ' ');
  writeReserved(blank.data());
}

uint32_t DbfFile::appendUnpublished(const char* buf) {
  if (!file_.writable()) throw TableError(fileName(path()) + ": is open read-only, no record can be added");
  writeReservedBlank();
  // Outside a batch the count on disk is the truth: another handle may have appended since
  // this one last looked.
  if (unpublished_ == 0) refresh();
  const uint32_t count = recordCount_;
  writeWithEndMark(nextRecordOffset(count), buf);
  ++unpublished_;
  recordCount_ = count + 1;
  return recordCount_;
}

void DbfFile::publishCount() {
  if (unpublished_ == 0) return;
  // A reserved record whose write failed is counted as the blank record it is.
  writeReservedBlank();
  writeCountAndDate(recordCount_);
  unpublished_ = 0;
}

uint32_t DbfFile::appendRecord(const char* buf) {
  // Appended as a batch of one: the record after the last one, then the new count.
  const uint32_t recno = appendUnpublished(buf);
  publishCount();
  return recno;
}

void DbfFile::zap() {
  if (!file_.writable()) throw TableError(fileName(path()) + ": is open read-only and cannot be emptied");
  unpublished_ = 0;
  reserved_ = 0;
  // Count first: a crash after it leaves an empty table with stale bytes behind it.
  writeCountAndDate(0);
  const uint8_t end = kEndOfFile;
  file_.write(headerLength_, &end, 1);
  file_.truncate(uint64_t(headerLength_) + 1);
  recordCount_ = 0;
  knownSize_ = 0;
  tail_.setFileSize(uint64_t(headerLength_) + 1);
}

void DbfFile::sync() {
  if (!unflushed_) return;
  file_.syncData();
  unflushed_ = false;
}

void DbfFile::setStructuralIndex() { writeStructuralIndexFlag(true); }

void DbfFile::clearStructuralIndex() { writeStructuralIndexFlag(false); }

void DbfFile::writeStructuralIndexFlag(bool present) {
  if (!file_.writable()) throw TableError(fileName(path()) + ": is open read-only and cannot be changed");
  uint8_t flags = 0;
  header_.load(28, &flags, 1);
  flags = present ? uint8_t(flags | kFlagStructuralIndex) : uint8_t(flags & ~kFlagStructuralIndex);
  header_.store(28, &flags, 1);
  file_.syncData();
  unflushed_ = false;
  structuralIndex_ = present;
}

void DbfFile::stampDate() {
  uint8_t today[3];
  putToday(today);
  if (std::equal(today, today + 3, stamped_)) return;
  file_.write(1, today, sizeof today);
  std::copy(today, today + 3, stamped_);
}

Date DbfFile::lastUpdate() const {
  uint8_t b[3];
  file_.readExact(1, b, sizeof b);
  return Date::fromYmd(1900 + b[0], b[1], b[2]);
}

uint32_t DbfFile::lastLockableRecord() const {
  if (structuralIndex_) return uint32_t(kIndexedTableLockLength);
  // The record's lock byte must stay inside the table lock range: header lock + header length
  // + (recno - 1) x record length below its end.
  const uint64_t end = kPlainTableLockStart + kPlainTableLockLength;
  const uint64_t first = kPlainHeaderLock + headerLength_;
  if (first >= end || recordLength_ == 0) return 0;
  return uint32_t(std::min<uint64_t>((end - 1 - first) / recordLength_ + 1, UINT32_MAX));
}

bool DbfFile::withinLockScheme(uint32_t recno) const { return recno != 0 && recno <= lastLockableRecord(); }

uint64_t DbfFile::recordLockOffset(uint32_t recno) const {
  if (!withinLockScheme(recno)) {
    throw TableError(fileName(path()) + ": record " + std::to_string(recno) + " has no lock position");
  }
  return structuralIndex_ ? kIndexedHeaderLock - recno : kPlainHeaderLock + recordOffset(recno);
}

bool DbfFile::lockRecord(uint32_t recno) { return file_.lock(recordLockOffset(recno), 1); }

void DbfFile::unlockRecord(uint32_t recno) {
  if (!withinLockScheme(recno)) return;
  file_.unlock(recordLockOffset(recno), 1);
}

uint32_t DbfFile::firstRecordLockedElsewhere(uint32_t first, uint32_t last) const {
  if (first == 0) first = 1;
  // A count the header got wrong (0xFFFFFFFF) would otherwise be counted down one by one.
  last = std::min(last, lastLockableRecord());
  if (last < first) return 0;
  // Whether any record of first..r is held, asked of the lock bytes of the whole span at once;
  // the answer only grows with r, so the lowest held record is found by halving.
  auto heldUpTo = [&](uint32_t r) {
    const uint64_t a = recordLockOffset(first), b = recordLockOffset(r);
    const uint64_t lo = std::min(a, b), hi = std::max(a, b);
    return file_.lockedElsewhere(lo, hi - lo + 1);
  };
  if (!heldUpTo(last)) return 0;
  uint32_t lo = first, hi = last;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (heldUpTo(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

bool DbfFile::lockTable() {
  return structuralIndex_ ? file_.lock(kIndexedTableLockStart, kIndexedTableLockLength)
                          : file_.lock(kPlainTableLockStart, kPlainTableLockLength);
}

void DbfFile::unlockTable(uint32_t keep) {
  const uint64_t start = structuralIndex_ ? kIndexedTableLockStart : kPlainTableLockStart;
  const uint64_t length = structuralIndex_ ? kIndexedTableLockLength : kPlainTableLockLength;
  if (keep == 0 || !withinLockScheme(keep)) {
    file_.unlock(start, length);
    return;
  }
  // In two pieces around the byte kept: released and taken again, it could go to a waiter.
  const uint64_t kept = recordLockOffset(keep);
  if (kept > start) file_.unlock(start, kept - start);
  if (kept + 1 < start + length) file_.unlock(kept + 1, start + length - kept - 1);
}

bool DbfFile::lockHeader(bool wait) {
  return file_.lock(structuralIndex_ ? kIndexedHeaderLock : kPlainHeaderLock, 1, true, wait);
}

void DbfFile::unlockHeader() { file_.unlock(structuralIndex_ ? kIndexedHeaderLock : kPlainHeaderLock, 1); }

bool DbfFile::lockPresence(bool exclusive) { return file_.lock(kPresenceLock, 1, exclusive, false); }

bool DbfFile::shareWriterLocks(bool header, bool table) {
  const uint64_t headerByte = structuralIndex_ ? kIndexedHeaderLock : kPlainHeaderLock;
  const uint64_t tableByte = structuralIndex_ ? kIndexedTableLockStart : kPlainTableLockStart;
  // In the order writers take them, the table lock before the header lock.
  if (table && !file_.lock(tableByte, 1, false, false)) return false;
  if (header && !file_.lock(headerByte, 1, false, false)) {
    if (table) file_.unlock(tableByte, 1);
    return false;
  }
  return true;
}

void DbfFile::unshareWriterLocks(bool header, bool table) {
  if (header) file_.unlock(structuralIndex_ ? kIndexedHeaderLock : kPlainHeaderLock, 1);
  if (table) file_.unlock(structuralIndex_ ? kIndexedTableLockStart : kPlainTableLockStart, 1);
}

}  // namespace xbase
