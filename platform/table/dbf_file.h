// The .DBF data file: header, field list, fixed-length records and the lock offsets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/field.h"
#include "platform/table/file_handle.h"
#include "platform/table/header_map.h"
#include "platform/table/page_map.h"
#include "platform/table/value.h"

namespace xbase {

class DbfFile {
 public:
  // Writes an empty table: version 0xF5 when a memo field exists, else 0x03; table flag 0x01
  // when `structuralIndex`; language driver 0x03; header terminator 0x0D and end mark 0x1A.
  // Throws TableError on a bad field list (name empty or over 10 characters, duplicate name,
  // unknown type, length out of range: C 1-254, N 1-20 with decimals < length, L 1, D 8, M 10).
  static std::unique_ptr<DbfFile> create(const std::string& path, const std::vector<FieldDef>& fields,
                                         bool structuralIndex);
  // Opens and validates the header and field list. Throws TableError, changing nothing, on
  // a truncated or inconsistent header, an unknown field type (the message names the field and
  // its type letter), fields that overrun the record, or a record length that disagrees with
  // the fields.
  static std::unique_ptr<DbfFile> open(const std::string& path, bool readOnly);

  const std::string& path() const { return file_.path(); }
  const FieldList& fields() const { return fields_; }
  // Case-insensitive; -1 when there is no such field.
  int fieldIndex(std::string_view name) const;
  uint16_t recordLength() const { return recordLength_; }
  uint16_t headerLength() const { return headerLength_; }
  bool hasMemoFields() const;
  bool hasStructuralIndex() const { return structuralIndex_; }
  // Sets the table flag of a structural index (flushed to disk); the lock offsets follow it.
  // The caller has the table to itself and moves its own locks.
  void setStructuralIndex();
  // Takes the flag back, with the same conditions: for a table whose index file is gone.
  void clearStructuralIndex();
  bool readOnly() const { return !file_.writable(); }

  // Record count as of the last header read (with the records of an unfinished batch).
  uint32_t recordCount() const { return recordCount_; }
  // Re-reads the record count from the header; answers true when it changed. Costs no
  // system call: the header is mapped.
  bool refresh();
  // The records the file really holds, whatever the header counts.
  uint32_t recordsPresent() const;
  // Whether the file holds records 1 to n; asks the system only past the largest size seen.
  bool holdsRecords(uint32_t n) const { return n == 0 || fileHolds(recordOffset(n) + recordLength_); }

  // 1-based record numbers. readRecord throws TableError when the record lies beyond the file.
  void readRecord(uint32_t recno, char* buf) const;
  // The same, answering false where readRecord reports the record missing (the file ends
  // before it): another writer may be emptying the table (the count goes first, then the file
  // is cut) or another engine appending (the count before the record), so a reader looks again
  // once that writer is done.
  bool tryReadRecord(uint32_t recno, char* buf) const;
  // Reads up to `count` records from `first` on into `buf` in one read; answers how many
  // whole records the file held.
  uint32_t readRecords(uint32_t first, uint32_t count, char* buf) const;
  void writeRecord(uint32_t recno, const char* buf);
  // The caller holds the header lock. Re-reads the count, writes the record after the last
  // one with the end mark, then the new count and today's date in the header; answers the new
  // record number. A crash between the two writes leaves the old count, never a torn header.
  uint32_t appendRecord(const char* buf);
  // A batch of appends under the header lock, held by the caller throughout: each record is
  // written after the last one, and the count only when the batch is published, so a crash
  // before that leaves the batch's records unseen (the next append overwrites them).
  uint32_t appendUnpublished(const char* buf);
  // The same without writing the record yet: the next writeRecord of it writes it with the end
  // mark after it, in one write. Until then it reads as blank; should anything else append or
  // publish first (its write failed), it is written blank then.
  uint32_t reserveUnpublished();
  void publishCount();
  uint32_t unpublished() const { return unpublished_; }
  // Under the header lock (or exclusive use), outside a batch: whole rows past the count,
  // which a killed append or batch left behind and other programs that count records by the
  // file's length would show, are copied to `stray` (when given) and cut off, the end mark
  // after the last counted record; answers how many there were. Also measures the file (a
  // file cut below its header is reported), so that the next append finds the length fresh.
  uint32_t cutStrayRows(std::string* stray);
  // Removes every record (count 0, file cut after the header and end mark).
  void zap();
  // The header's date of the last change (bytes 1 to 3: years since 1900, month, day), read
  // from the file; the empty date when the header holds none.
  Date lastUpdate() const;
  // Flushes to disk what was written since the last flush (nothing when nothing was).
  void sync();

  // Locks at the FoxPro-family offsets (see docs/xbase-format.md). Single attempts unless
  // `wait`.
  bool lockRecord(uint32_t recno);
  // False when record `recno` would fall outside the lock scheme's ranges.
  bool withinLockScheme(uint32_t recno) const;
  // The highest record whose lock byte lies inside the table lock's range.
  uint32_t lastLockableRecord() const;
  void unlockRecord(uint32_t recno);
  bool lockTable();
  // Releases the table lock's range, all but the lock byte of record `keep` when it has one.
  void unlockTable(uint32_t keep = 0);
  bool lockHeader(bool wait);
  void unlockHeader();
  // Presence lock: every open handle holds a shared lock on one byte beyond all lock
  // ranges; an exclusive open takes it exclusively, so the two exclude each other.
  bool lockPresence(bool exclusive);
  // One try at shared holds on the header lock's byte (`header`) and on the first byte of the
  // table lock's range (`table`: every table lock covers it, and no record's lock uses it but
  // that of the last record the lock scheme can lock): while the caller holds them, nobody
  // appends and nobody holds the table lock. False, holding nothing, while another handle holds
  // either. The caller asks only for what this handle does not hold itself: a shared request
  // over its own exclusive lock would turn that lock shared.
  bool shareWriterLocks(bool header, bool table);
  void unshareWriterLocks(bool header, bool table);
  // The lowest record of first..last whose lock another handle holds (a table lock counts for
  // every record), 0 when none: a record another program appends is locked until its keys are in.
  uint32_t firstRecordLockedElsewhere(uint32_t first, uint32_t last) const;

  FileHandle& file() { return file_; }

 private:
  void writeStructuralIndexFlag(bool present);
  void writeReserved(const char* buf);
  // Where record count + 1 goes, once it is sure to fit: refused when the table is full, or when
  // the file is shorter than the records counted (the record would follow a gap of zeros).
  uint64_t nextRecordOffset(uint32_t count) const;
  // The record at offset with the end mark after it, in one write.
  void writeWithEndMark(uint64_t offset, const char* buf);
  void writeReservedBlank();
  DbfFile() = default;
  uint64_t recordOffset(uint32_t recno) const;
  uint64_t recordLockOffset(uint32_t recno) const;
  void writeCountAndDate(uint32_t count);
  // Writes today's date into the header unless this handle wrote it already today: every
  // write of a record changes the table, and the header's date says when it last changed.
  void stampDate();

  // Whether the file reaches `end` bytes; asks the system only past the largest size seen.
  bool fileHolds(uint64_t end) const;
  // The file's length now; a file cut below its header (by another program, under this
  // handle) is reported as a TableError naming it.
  uint64_t measure() const;
  // After this handle wrote up to `size`: the file is at least that long.
  void grew(uint64_t size) const;

  FileHandle file_;
  HeaderMap header_;
  // The file mapped whole (writable handles), for the look at where the next record goes.
  mutable PageMap tail_;
  mutable uint64_t knownSize_ = 0;
  uint32_t unpublished_ = 0;
  uint32_t reserved_ = 0;   // a record reserved but not written yet
  bool unflushed_ = false;  // written since the last flush to disk
  FieldList fields_;
  uint16_t recordLength_ = 0;
  uint16_t headerLength_ = 0;
  uint16_t fieldListEnd_ = 0;  // where the header holds the field list's end mark
  uint32_t recordCount_ = 0;
  bool structuralIndex_ = false;
  uint8_t stamped_[3] = {0, 0, 0};  // the date this handle last wrote into the header
};

}  // namespace xbase
