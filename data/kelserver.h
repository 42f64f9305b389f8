// KELSERVER: the base of every table server (notes, topic links, projects, system tables, the
// tree tables and the temporary servers of archives, clones and the index catalogue). It adds to
// the engine's table class: opening by name or file specification, a state word, a one-level
// memory of the active order and index, a stack of record numbers, scopes, freezing during long
// work, record and table locks, tag marks, the filter hook with its data, word search, record
// reuse, transfer between tables, archives, uniqueness tests and text output of records.
//
// Servers are used on one thread; each window or dialog opens its own server, so the order
// memory, scope and record-number stack belong to one user of the table at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/binarygroup.h"
#include "core/stack.h"
#include "core/value.h"
#include "data/data_app.h"
#include "platform/table/dbserver.h"  // after every C header: it withdraws the EOF macro

class KELFILESPEC;
class PARAMSPRINT;

namespace data {

// A value of the table engine as the framework's loose value (the empty engine value is NIL).
::Value toCoreValue(const xbase::Value& v);

class KELSERVER : public xbase::DBSERVER {
 public:
  // Bits of BINARYSTATE.
  static constexpr uint16_t STATE_SCOPE = 1;
  static constexpr uint16_t STATE_TAGGED = 2;
  static constexpr uint16_t STATE_FILTER = 4;

  // One selective relation to a child table: the child, the key of this table's record that
  // selects the child's records, and its text.
  struct Relation {
    xbase::DBSERVER* child = nullptr;
    std::function<xbase::Value()> key;
    std::string keyText;
  };

  // One element of FIELD2TEXT's item list: a field name (its value as text) or a number of blanks.
  using TextItem = std::variant<std::string, int>;

  // Opens the table. shared: nullopt takes the opposite of the runtime's exclusive setting;
  // driver: empty takes the runtime's default. name: the server's label (empty: "KELServer").
  // A table that cannot be opened leaves the server not USED(); an empty file name is reported
  // as "KELServer Init() Error" with the sound "ALERT".
  explicit KELSERVER(const std::string& file, std::optional<bool> shared = std::nullopt, bool readOnly = false,
                     const std::string& driver = "", const std::string& name = "");
  explicit KELSERVER(const xbase::DBFILESPEC& file, std::optional<bool> shared = std::nullopt, bool readOnly = false,
                     const std::string& driver = "", const std::string& name = "");
  ~KELSERVER() override;

  // ---- fields ----
  DataApp* APP = nullptr;  // the running application object at construction
  void* OWNER = nullptr;   // free for subclasses and callers (a query view makes itself owner)
  BINARYGROUP BINARYSTATE{{"SCOPE", "TAGGED", "FILTER"}};
  std::string SYMPTRFIELD;                   // name of the field holding the record's code, set by subclasses
  std::string PTRID;                         // record-code counter letter, also the prefix of window keys
  bool HASTAGORDER = false;                  // the index has an order named "Tag"
  bool HASMEMO = false;                      // the table has a memo field
  std::string DEFAULTORDER;                  // free for subclasses
  std::string CURRENTINDEXNAME;              // index file remembered by ORDERNATURAL
  std::string CURRENTORDERNAME;              // order remembered for ORDERRESTORE
  std::string CURRENTSCOPE;                  // value of the current scope
  std::unique_ptr<PARAMSPRINT> PRINTPARAMS;  // the caller's output writer; PRINTSTART releases it
  std::vector<uint32_t> SEARCHARRAY;         // record numbers of the last word search
  ::Value FILTERSEARCH;                      // a search value for the subclass's filter
  uint16_t FILTERFIELDPOS = 0;               // position of a field the filter looks at
  std::string FILTERCODE;                    // free for subclasses
  std::vector<std::string> lineBuffer;       // filled by PRINTARRAYADD
  // The records a grid's check-box column shows checked; empty until a caller fills it.
  std::vector<uint32_t>& SETCHECKEDRECORDS() { return checkedRecords_; }

  // The server's label (name, caption and help context).
  const std::string& NAME() const { return name_; }
  // A server whose table another program held when it was made (in use, never damaged nor refused
  // for permission) opens it now that it may be free: true once the table is open. While it is
  // still held, false with the refusal ("in use elsewhere") reported and in LASTERROR(), and it is
  // tried again at the next call. A table that failed for another reason, or a server closed on
  // purpose (CLOSE), is left closed.
  virtual bool OPENIFFREE();
  // Closes the table; OPENIFFREE leaves it closed from then on.
  bool CLOSE();

  // ---- typed operations, in slot order ----
  // Writes today's date into the date field under the record's lock (activity 9); false when
  // the lock was refused or the field does not exist.
  virtual bool RECORDTOUCH(const std::string& dateField);
  // Writes the records of PRINTPARAMS' scope ("1" to "5") through PRINTPARAMS, each with
  // PRINTDETAIL; releases PRINTPARAMS at the end. False when the output could not start or its
  // target did not receive the text (the writer has told the user why).
  virtual bool PRINTSTART(uint16_t indent);
  // Writes one record through PRINTPARAMS; empty in the base class.
  virtual void PRINTDETAIL(uint16_t indent, bool blankLine);
  virtual void SELECTIVERELATIONSETARRAY(const std::vector<Relation>& relations);
  // Record numbers of the records of the view in which the words occur (see the .cpp).
  virtual std::vector<uint32_t> FILESEARCH(const std::vector<std::string>& words,
                                           const std::vector<std::string>& fields, bool allWords, bool caseSensitive,
                                           bool wholeWords);
  // Opens the archive table "Arc_" + base name + ".dbf" in folder (ending with "/"), creating
  // it with this table's structure when missing; nullptr when that fails.
  virtual std::unique_ptr<KELSERVER> ARCHIVECREATE(const std::string& folder);
  // The table's folder and base name followed by the extension ("TMP" and ".TMP" alike).
  virtual std::string EXTNAMEGET(const std::string& extension) const;
  // Locks the current record, DELETEMSG, unlocks; false when the lock was refused.
  virtual bool DELETEMSGLOCK(int32_t activity);
  virtual bool MSGPROGRESSBARACTION(const ::Value& value);  // hook: true
  // mode 1 installs the server's filter, any other mode removes it; FILTERSEARCH := search.
  virtual void FILTERCOMPLEXSET(int mode, const ::Value& search);
  // Suspends notification, RECNOSAVE, ORDERSAVE(order). SERVERTHAW undoes it.
  virtual void SERVERFREEZE(const std::string& order);
  // Lock key: the record number as text, or "FILE" for the table lock. With network mode off
  // one attempt of the engine's lock of the current record or of the table. In network mode
  // the lock is registered in the application's lock register with the activity first, then
  // taken from the engine; a refusal asks the user to retry (the holder's name and activity)
  // or cancel, and a cancelled lock leaves no row of this station. Without a register nothing
  // is locked in network mode.
  virtual bool NETLOCK(const std::string& key, int32_t activity);
  // Releases the record lock of the key's record number; "FILE" releases every lock.
  virtual bool NETUNLOCK(const std::string& key);
  // The network-mode release: the register's row, then the engine's lock (logged when the
  // row could not be removed).
  virtual bool NETUNLOCK2NET(const std::string& key);
  // One line per record of the view into file (see the .cpp); limit > 0 numbers the lines and
  // stops after limit of them.
  virtual void FIELD2TEXT(KELFILESPEC& file, const std::vector<TextItem>& items, uint32_t limit);
  // Writes the tag mark of the current record under its lock (activity -3) and posts the change
  // to the record's window (fromList) or to the table's query view. False, with a status-bar
  // message and nothing written, when the lock is refused.
  virtual bool TAGWRITE(bool tagged, bool fromList);
  virtual bool TAGTOGGLE(bool fromList);
  // The fields of columns {name, width} padded and separated by one blank.
  virtual std::string RECORDASSTRING(const std::vector<std::pair<std::string, int>>& columns);
  // As RECORDTRANSFER, names matched exactly, an empty memo leaves the target's memo as it was.
  virtual bool RECORDTRANSFERMEMO(KELSERVER& target, bool newRecord);

  // ---- filter hook ----
  // Whether the current record passes the server's filter; the base lets every record pass.
  virtual bool FILTERCOMPLEX();
  // The part of the filter that needs the record number alone (a search's hits), asked before
  // a record is read so that the records it refuses are never read; none in the base.
  virtual std::function<bool(uint32_t)> filterRecordTest();
  // The records outside which the filter lets none through (a search's hits), when it knows
  // them; nullptr in the base. A grid collects a filtered view from them (viewOrderOf).
  virtual const std::vector<uint32_t>* filterCandidates();
  // Whether FILTERCOMPLEX, beyond filterRecordTest, looks at the record at all; true in the base.
  // A subclass whose conditions are all off answers false, and its view is then collected from
  // the index and the record numbers alone.
  virtual bool filterComplexReadsRecord() const;
  // Whether the view's filter must read a record to judge it: false without a filter, or with
  // the server's own filter while filterComplexReadsRecord is false.
  bool filterReadsRecord() const;
  // The shown records (not deleted while those are hidden), in record order, that FILTERCOMPLEX
  // lets through, judged from the records read in bulk instead of one by one; nullopt when the
  // subclass cannot judge them so (the base: always).
  virtual std::optional<std::vector<uint32_t>> filterComplexInBulk();
  bool EVAL() { return FILTERCOMPLEX(); }
  // Hook for subclasses that remove duplicate records; false in the base class.
  virtual bool NUKEDUPES();

  // ---- orders, scopes, positions ----
  void ORDERSAVE(const std::string& order);
  KELSERVER& ORDERRESTORE();
  void ORDERSAVEINIT(const std::string& order);
  KELSERVER& ORDERNATURAL();
  bool ORDEREXISTS(const std::string& order) const;
  bool ORDERSEEK(const xbase::Value& key, const std::string& order);
  void RECNOSAVE();
  // Goes to the last saved record number and answers it; with nothing saved stays and answers
  // the current record number.
  uint32_t RECNORESTORE();
  void SERVERTHAW();
  // Empty top clears the scope; bottom nullopt makes a one-value scope. Goes to the first record
  // and answers the previous scope value.
  std::string SETSCOPE(const std::string& top, const std::optional<std::string>& bottom = std::nullopt);
  std::string SETSCOPESTILL(const std::string& top, const std::optional<std::string>& bottom = std::nullopt);
  // {description, tag name} of the orders the index catalogue marks as shown.
  std::vector<std::pair<std::string, std::string>> INDEXORDERS();
  uint32_t INDEXINTERVAL();
  static uint32_t indexIntervalFor(uint32_t recordCount);
  bool INDEXTMPCREATE(const std::string& extension, const std::string& order, const std::string& keyText, bool unique);
  std::vector<std::string> FIELDNAMESGET(bool withMemo = true) const;
  std::string MEMONAME() const;
  // The alias without its duplicate-open suffix, padded or cut to 10 characters.
  std::string ALIASROOT() const;
  static std::string aliasRoot(const std::string& alias);

  // ---- locks ----
  // Whether the lock register holds a lock of this table; without a register (network mode
  // off) false.
  bool ISLOCKED();
  // Whether this server holds the lock of the key already: an exclusive open, its table lock,
  // or (for a record key) that record's lock. An operation that finds the lock held leaves it
  // held for its owner (an open edit) instead of releasing it.
  bool holdsLock(const std::string& key) const;
  // NETLOCK unless holdsLock(key); held tells the caller whether to leave the lock alone after.
  bool lockOnce(const std::string& key, int32_t activity, bool& held);
  // Whether the record an append would add now could be locked by this server (another handle
  // may hold that record's lock, or the whole table).
  bool appendLockable();

  // ---- tagging and filters ----
  // mode 1 tags every record of the filtered view, any other value untags them; false when the
  // table lock was refused (nothing changed).
  bool TAGACTIONALL(int mode);
  // Installs the server's filter, with SEARCHARRAY := records when given.
  void FILTERSET(const std::optional<std::vector<uint32_t>>& records = std::nullopt);
  void FILTERCLEAR();
  void FILTERPOSSET(const std::string& fieldName);

  // ---- record reuse, transfer, archive, uniqueness ----
  // Positions on a blank record to fill, reused (the deleted one with the lowest record number,
  // when the table has the order "Deleted") or appended. A reused record is held locked for the
  // caller; the caller releases it with NETUNLOCK of its number. False when none could be had,
  // also when the record an append would add is locked by another handle.
  bool APPENDFROMDELETED();
  // Empties every field of the current record under its lock (activity -10); false when the
  // lock was refused (nothing changed).
  bool RECORDBLANK();
  bool APPENDMSG();
  bool DELETEMSG();
  void DELETESET(const std::string& field, const xbase::Value& value, const std::string& order);
  bool RECORDTRANSFER(KELSERVER& target, bool newRecord);
  bool ISUNIQUE(const xbase::Value& key);
  bool ISUNIQUEBYORDER(const xbase::Value& key, const std::string& order);
  bool ISUNIQUEMSG(const xbase::Value& key, const std::string& order, const std::string& label = "Field Value");

  // ---- text output ----
  static std::vector<std::string> MEMO2ARRAY(const std::string& text, int width = 80, int tabSize = 3);
  void PRINTARRAYADD(const std::vector<std::string>& lines, std::size_t first, uint16_t indent);

  // Whether the record is one of SEARCHARRAY's, without reading the whole list per record.
  bool searchHit(uint32_t recno);

  // Those of the records that the view shows (order, scope, filter, deleted records), in the
  // view's order. Cheaper than walking the view while the records are few against the
  // table's, or whatever their number while the filter needs no record (filterReadsRecord):
  // then the order comes from the index in one pass and the deleted marks from the table read
  // in large pieces; else each record is read and placed by its key.
  std::vector<uint32_t> viewOrderOf(const std::vector<uint32_t>& records);
  // The whole view in its order, collected without walking it: while the server's own filter
  // reads records and its subclass judges them in bulk (filterComplexInBulk), the records that
  // pass are placed by the order's index in one pass. nullopt otherwise: a caller's filter, no
  // filter, or one that cannot be judged in bulk; the caller walks the view then.
  std::optional<std::vector<uint32_t>> viewInBulk();
  // GOTOP, which reads every record before the first that passes the filter; with a filter
  // judged in bulk (as viewInBulk) the records that fail are passed over by their number alone.
  bool goTopOfView();
  // Where one changed record stands in a view collected before (`view`: the view's records in
  // its order, as viewOrderOf, viewInBulk or a walk give them) that collecting it again would
  // give, the other records taken to stand as they did: `from`, its row in `view` (-1: none);
  // `to`, its row once taken out of there, when the view shows it now (shown, let through by
  // the filter, inside the scopes), else -1. The place is found by the record's position among
  // the order's keys against a few rows' (a binary search), so that one changed note costs some
  // twenty record reads, not the whole view collected again.
  struct ViewPlace {
    long from = -1;
    long to = -1;
  };
  ViewPlace viewPlaceOf(const std::vector<uint32_t>& view, uint32_t recno);

  // Runs `look` with the server in the named order ("" natural order), without scope or filter
  // and with notifications suspended, then puts back the record, order, scopes and filter it
  // found. ORDERSAVE's and RECNOSAVE's memories stay the caller's.
  void lookAside(const std::string& order, const std::function<void()>& look);

  // The current record's field as text: characters and memos as stored, numbers as their
  // stored digits without blanks, dates in the runtime's date format, logicals "T" or "F";
  // "" for a position that is no field.
  std::string fieldText(int pos);
  // The same for a non-memo field from its bytes as stored.
  static std::string fieldTextOf(const xbase::FieldInfo& info, std::string_view stored);

  // The engine's filter, kept here as well so that output of all records can lift it and put
  // back exactly what was installed.
  bool SETFILTER(std::function<bool()> eval, const std::string& text,
                 std::function<bool(uint32_t)> recordTest = nullptr);
  bool CLEARFILTER();

 protected:
  // The last relation list given to SELECTIVERELATIONSETARRAY.
  std::vector<Relation> relationList;

 private:
  void init(const std::string& name, bool fileGiven);
  void installFilter();
  // viewOrderOf's ways: the records sorted and shown (not deleted while those are hidden) taken
  // in the order's index sequence; each record read and placed by its key.
  std::vector<uint32_t> indexOrderOf(const std::vector<uint32_t>& sortedShown);
  std::vector<uint32_t> keyOrderOf(const std::vector<uint32_t>& records);
  // filterComplexInBulk while the installed filter is the server's own and reads records.
  std::optional<std::vector<uint32_t>> ownFilterInBulk();
  std::string name_;
  bool heldAtOpen_ = false;  // the table was in use elsewhere when this server opened it
  bool shared_ = true;
  bool readOnly_ = false;
  std::string driverArg_;
  STACK recnoStack_{2};
  bool orderSaved_ = false;     // ORDERSAVE/ORDERNATURAL ran since the last ORDERRESTORE
  xbase::Value savedScope_[2];  // scopes of the order active at that save
  std::function<bool()> filterFn_;
  std::function<bool(uint32_t)> recordTest_;
  std::string filterText_;
  bool ownFilter_ = false;  // the filter is installFilter's (FILTERCOMPLEX), not a caller's
  std::vector<uint32_t> checkedRecords_;
  std::vector<uint32_t> sortedHits_;  // SEARCHARRAY sorted, and which list it was made from
  const uint32_t* hitsData_ = nullptr;
  uint32_t hitsFront_ = 0, hitsBack_ = 0;
};

// A new output writer for the running application: its reports folder and identity.
std::unique_ptr<PARAMSPRINT> newOutputWriter();

}  // namespace data
