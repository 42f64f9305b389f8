// The table class the table servers stand on: one open table in a work area, with the
// operations under the names the servers call. Failures answer false (or an empty value)
// and keep a readable reason in LASTERROR(); the installed error reporter hears of every
// failure that is not a refused lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/field.h"
#include "platform/table/table.h"
#include "platform/table/value.h"

// The servers ask EOF() by that name; the C library's macro of the same name would turn each
// call into (-1)(), so it is withdrawn wherever this header is seen (std::char_traits<char>::eof()
// serves in its place).
#undef EOF

namespace xbase {

// A table file's name in its parts. Folders end with "/"; the extension keeps its dot.
class DBFILESPEC {
 public:
  DBFILESPEC() = default;
  explicit DBFILESPEC(const std::string& path);

  std::string DRIVE() const { return ""; }
  std::string PATH() const;       // folder, ending with "/"
  std::string FILENAME() const;   // base name without extension
  std::string EXTENSION() const;  // ".dbf", as given
  std::string FULLPATH() const { return path_; }

  // Creates an empty table (and its .fpt when a memo field exists) from {name, type, length,
  // decimals} rows; the driver must be "DBFCDX" (or empty). Answers false and changes nothing
  // on a bad structure; the reason is in LASTERROR().
  bool CREATE(const std::string& file, const std::vector<FieldDef>& structure, const std::string& driver = "DBFCDX",
              bool unused = false);
  // A table flagged as having a structural index cannot be opened once its .cdx is gone (the
  // flag also decides the lock offsets). When the .cdx is missing, the table named at
  // construction gets its flag taken back, so that it opens again and a new index can be built
  // for it; a table whose .cdx is there, or that has no flag, is left as it is. Answers false,
  // with the reason in LASTERROR() for the caller to report, when the table is missing, cannot
  // be read or written, or is open elsewhere.
  bool forgetMissingIndex();
  const std::string& LASTERROR() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

// ORDERINFO queries.
enum OrderInfoQuery { DBOI_NAME = 1, DBOI_NUMBER, DBOI_FULLPATH, DBOI_ORDERCOUNT, DBOI_EXPRESSION };

class DBSERVER {
 public:
  // Opens the table: shared or exclusive, read-only or not. A name without a folder is found
  // in the runtime's default folder; without an extension ".dbf" is added.
  DBSERVER(const std::string& file, bool shared, bool readOnly = false, const std::string& driver = "DBFCDX");
  // Opens the table exclusively without reading its structural index (Table::openForNewIndex),
  // for rebuilding an index that cannot be read: INDEXERASE, then CREATEORDER.
  struct ForNewIndex {};
  DBSERVER(const std::string& file, ForNewIndex);
  // Opens the table read-only without its structural index (Table::openWithoutIndex), for
  // reading the table and its memos when the index may be damaged.
  struct WithoutIndex {};
  DBSERVER(const std::string& file, WithoutIndex);
  virtual ~DBSERVER();
  DBSERVER(const DBSERVER&) = delete;
  DBSERVER& operator=(const DBSERVER&) = delete;

  // Reports every engine failure that is not a refused lock (the application shows and logs).
  static void setErrorReporter(std::function<void(const std::string&)> reporter);
  // Hears only what the engine did on its own where nothing failed (an index it rebuilt after a
  // write found it disagreeing with the records, a bus-error handler it went in front of again):
  // no caller reports those, so the application writes them to its error log.
  static void setNoticeReporter(std::function<void(const std::string&)> reporter);

  bool USED() const { return table_ != nullptr; }
  std::string ASSTRING() const;
  bool CLOSE();
  const std::string& LASTERROR() const { return error_; }

  DBFILESPEC FILESPEC() const { return spec_; }
  std::string ALIAS() const { return alias_; }
  int AREA() const { return area_; }
  std::string DRIVER() const { return driver_; }
  std::vector<FieldDef> DBSTRUCT() const;
  int FCOUNT() const;
  int FIELDPOS(std::string_view name) const;  // 1-based, 0 when there is no such field
  std::string FIELDNAME(int pos) const;
  // 1 name, 2 type letter, 3 length, 4 decimals; nil for a bad position.
  Value FIELDINFO(int what, int pos) const;

  Value FIELDGET(int pos);
  Value FIELDGET(std::string_view name);
  // The fields named, all of one record: a memo read that finds the record changed on disk
  // takes the record as it now stands (Table::fieldsGet), so fields read one by one around a
  // memo may come from two records. Empty, with LASTERROR(), when a field is unknown or the
  // record cannot be read whole.
  std::vector<Value> FIELDSGET(const std::vector<std::string_view>& names);
  bool FIELDPUT(int pos, const Value& value);
  bool FIELDPUT(std::string_view name, const Value& value);

  uint32_t RECNO() const;
  // The record count as the file says now; 0, with LASTERROR(), when it cannot be read.
  uint32_t LASTREC();
  // The date of the table's last change (the .DBF header's date); the empty date when closed.
  Date LUPDATE();
  bool GOTO(uint32_t recno);
  bool GOTOP();
  bool GOBOTTOM();
  bool SKIP(int64_t n = 1);
  bool EOF() const;
  bool BOF() const;
  bool DELETED() const;
  bool FOUND() const;

  // Positions in the controlling order within its scopes, from the index without reading
  // records (natural order: record numbers): the key count, the current key's 1-based
  // position (0 at EOF) and a move to the n-th key (a hidden record gives way to the next
  // shown one). RECORDSREAD counts the records this handle read by moving.
  uint64_t ORDERKEYCOUNT();
  uint64_t ORDERKEYNO();
  bool ORDERKEYGOTO(uint64_t n);
  uint64_t RECORDSREAD() const;
  // The record numbers of the order's keys in scope, in its direction, read from the index
  // alone (hidden records too); empty on a failure.
  std::vector<uint32_t> ORDERRECORDS();

  bool SETORDER(int number);
  bool SETORDER(std::string_view name);
  // DBOI_NAME, DBOI_NUMBER, DBOI_FULLPATH, DBOI_ORDERCOUNT, DBOI_EXPRESSION; `order` 0 =
  // the controlling one.
  Value ORDERINFO(int query, int order = 0) const;
  Value ORDERINFO(int query, std::string_view orderName) const;
  bool SETINDEX();
  bool SETINDEX(const std::string& indexFile);
  Value ORDERKEYVAL();
  bool CREATEORDER(const std::string& tag, const std::string& indexFile, const std::string& keyText,
                   const Value& keyBlock = Value(), bool unique = false);
  // The condition of the orders this server creates from now on: CREATEORDER calls the
  // evaluation block after every `step` records it has read for the new tag (0 counts as 1),
  // so that a long build can show its progress. The block must not throw. Without a block
  // the condition is removed.
  void ORDERCONDITION(std::function<void()> evalBlock = {}, uint32_t step = 1);
  // Closes the table's index files and erases its structural index, so that CREATEORDER
  // builds a new one from nothing. Only for a table opened exclusively; until then it has no
  // orders. A table closed without a new index cannot be opened until its index is made again.
  bool INDEXERASE();
  // Sets (or, without a value, clears) the top (0) or bottom (1) scope; answers the previous one.
  Value ORDERSCOPE(int which);
  Value ORDERSCOPE(int which, const Value& value);
  bool SEEK(const Value& key, bool soft = false, bool last = false);

  // eval is called on each record the table stands on; recordTest, when given, first with
  // the record number alone (a record it refuses is not read).
  bool SETFILTER(std::function<bool()> eval, const std::string& text,
                 std::function<bool(uint32_t)> recordTest = nullptr);
  bool CLEARFILTER();
  std::string DBFILTER() const;

  bool RLOCK();
  bool RLOCK(uint32_t recno);
  bool FLOCK();
  bool UNLOCK(uint32_t recno = 0);
  std::vector<uint32_t> DBRLOCKLIST() const;
  // Whether this handle holds the table's lock (FLOCK).
  bool FLOCKED() const;

  bool APPEND();
  bool DELETE();
  bool RECALL();
  // The flush point: the record, then the memo, data and index files on the disk.
  bool COMMIT();
  bool ZAP();
  // Rebuilds every tag from the records, each bottom-up from its sorted keys.
  bool REINDEX();
  // Many appends under one hold of the table (imports, conversions, copies to a new table,
  // the copy of an outline branch, a mark written on every record): appends between the two
  // write their records only, the record count and the index once at BATCHEND, which
  // commits; rewrites hold the index's update lock until then. COMMIT inside a batch
  // writes the record without flushing to disk. Closing the table ends an open batch.
  bool BATCHBEGIN();
  bool BATCHEND();

  // Records in bulk, at the speed of memory (no system call per record): every shown record
  // as stored (byte 0 the deletion flag), in record order, whatever the order or filter.
  bool RECORDSCAN(const std::function<void(uint32_t recno, std::string_view record)>& visit);
  // Memo text in bulk, at the speed of memory (no system call per memo): every shown
  // record's text of memo field `pos`, in the order the memos lie in the memo file.
  bool MEMOSCAN(int pos, const std::function<void(uint32_t recno, std::string_view text)>& visit);
  // The shown records, in record order, whose memo field `pos` holds the word; empty when
  // none, or on failure (LASTERROR says).
  std::vector<uint32_t> MEMOSEARCH(int pos, const std::string& word, bool ignoreCase);
  // The shown records, in record order, whose memo field `pos` satisfies `holds`; empty when
  // none, or on failure (LASTERROR says). A large memo file is read by several threads at
  // once, each calling `holds`: it must be safe for that.
  std::vector<uint32_t> MEMOFIND(int pos, const std::function<bool(std::string_view text)>& holds);
  bool COPYSTRUCTURE(const std::string& file);

  void REGISTERCLIENT(TableObserver* client);
  void UNREGISTERCLIENT(TableObserver* client);
  void SUSPENDNOTIFICATION();
  void RESETNOTIFICATION();
  void NOTIFY(int code);

  bool SETSELECTIVERELATION(DBSERVER* child, std::function<Value()> key, const std::string& keyText);
  bool SETSELECTIVERELATION();

  Table* table() const { return table_.get(); }

 protected:
  bool fail(const std::string& message);
  // Opens the table again as the construction opened it, when it is not open (one another
  // program held then): true once it is open, else false with the reason, reported, in
  // LASTERROR(). Not for a server closed on purpose, which stays closed.
  bool openAgain();

 private:
  using Opener = std::function<std::unique_ptr<Table>(const std::string& path)>;
  // Opens the table through `open` (one of Table's ways of opening); a failure is reported.
  void openTable(const std::string& file, const Opener& open);
  template <typename F>
  bool guard(F&& f);

  std::unique_ptr<Table> table_;
  Opener opener_;  // how the construction opened the table, for openAgain
  DBFILESPEC spec_;
  std::string alias_;
  std::string driver_;
  std::string error_;
  int area_ = 0;
  std::function<void()> orderEval_;  // ORDERCONDITION's block and step
  uint32_t orderStep_ = 1;
};

}  // namespace xbase
