// One open table: its .DBF, structural .CDX and .FPT, the record buffer, the controlling
// order with its scopes, the filter, this handle's locks and the bound observers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/fpt_file.h"
#include "platform/table/key_condition.h"
#include "platform/table/key_expression.h"
#include "platform/runtime/scratch_memory.h"
#include "platform/table/value.h"

namespace xbase {

enum class OpenMode { Shared, Exclusive, ReadOnly };

// What a table tells the objects bound to it.
enum Notification : int {
  NotifyFieldChange = 1,
  NotifyClose = 2,
  NotifyCompletion = 3,
  NotifyIntentToMove = 4,
  NotifyRecordChange = 5,
  NotifyGoBottom = 6,
  NotifyGoTop = 7,
  NotifyDelete = 8,
  NotifyAppend = 9,
  NotifyFileChange = 10,  // re-read everything
  // The controlling order, a scope or the filter changed: the records shown are others now.
  NotifyViewChange = 11,
};

class TableObserver {
 public:
  virtual ~TableObserver() = default;
  virtual void tableNotify(int code) = 0;
};

class Table {
 public:
  // Opens `path` (found whatever its case) with the structural .CDX and .FPT beside it.
  // Throws TableError, changing nothing, when a file is missing, damaged or held exclusively
  // elsewhere. An index found interrupted half-way through an update is rebuilt (unless the
  // open is read-only, which then uses natural order only).
  static std::unique_ptr<Table> open(const std::string& path, OpenMode mode);
  // Opens the table exclusively without reading its structural index, which may be damaged:
  // natural order, no tags, the index file left as it is until createOrder makes a new one in
  // its place. For rebuilding an index that cannot be read.
  static std::unique_ptr<Table> openForNewIndex(const std::string& path);
  // Opens the table read-only without its structural index: natural order, no tags. For
  // reading the .DBF and .FPT alone, whatever state the index is in.
  static std::unique_ptr<Table> openWithoutIndex(const std::string& path);
  // Creates an empty table (and .FPT when a memo field exists). No index: add tags with
  // createOrder. Throws TableError on a bad field list or when the file cannot be written.
  static void create(const std::string& path, const std::vector<FieldDef>& fields);
  ~Table();

  void close();
  bool isOpen() const { return dbf_ != nullptr; }
  OpenMode mode() const { return mode_; }
  const std::string& path() const;
  const FieldList& fields() const;
  int fieldIndex(std::string_view name) const;  // 0-based, -1 when none

  // --- values of the current record (positions are 0-based here)
  Value fieldGet(int field);
  // The values of `fields`, all of one record. A memo read of a record this handle does not hold
  // may find it changed on disk and take the record as it now stands (memoReadAgain): the
  // fields are read again until one pass met the same record throughout, a few times at most,
  // then the table is in use elsewhere.
  std::vector<Value> fieldsGet(const std::vector<int>& fields);
  // Character values are padded or cut to the width; numbers formatted to width and
  // decimals (a number too wide is refused with TableError). Memos, like every other field,
  // reach the files when the record is flushed: the new text goes where no record points,
  // and the record's write switches to it, so a crash leaves the old record with its old
  // memo or the new one with the new.
  void fieldPut(int field, const Value& value);
  // The raw bytes of a non-memo field as stored.
  std::string fieldRaw(int field);

  // --- position
  uint32_t recno() const { return recno_; }
  uint32_t lastRec();
  // The date of the table's last change, as its header records it.
  Date lastUpdate() const;
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool deleted() const;
  bool found() const { return found_; }
  // Positions on record n whatever the order, filter or scope; beyond the table: EOF.
  void goTo(uint32_t recno);
  void goTop();
  void goBottom();
  // Answers false when it could not move the whole way (EOF or BOF reached).
  bool skip(int64_t n = 1);
  // In the controlling order; `key` shorter than the key length matches keys it begins;
  // a longer key is cut. Soft: positions on the next key when not found.
  bool seek(const Value& key, bool soft = false, bool last = false);

  // --- orders (numbers are 1-based, 0 = natural order)
  int orderCount() const { return static_cast<int>(tags_.size()); }
  int order() const { return order_; }
  std::string orderName(int n = -1) const;  // "" for natural order
  std::string orderExpression(int n = -1) const;
  int orderNumber(std::string_view name) const;  // 0 when absent
  // By name (any case) or number; answers false (order unchanged) when there is none.
  bool setOrder(int n);
  bool setOrder(std::string_view name);
  // Full path of the index file of order n (default: the controlling one).
  std::string indexPath(int n = -1) const;
  // The current record's key in the controlling order.
  std::string orderKeyVal();
  // Builds (or replaces) a tag over every record, in the structural index (`indexFile`
  // empty or the table's own .cdx, created when missing) or in another index file, which
  // stays open and maintained until closeIndexes(). The new tag becomes the controlling
  // order. Answers false with `error` set (naming an unknown function or field) and
  // changes nothing when the expression does not compile. While the keys are read, progress
  // (when given) is called after every `step` records.
  bool createOrder(const std::string& tag, const std::string& indexFile, const std::string& expression, bool unique,
                   std::string* error, const std::function<void()>& progress = {}, uint32_t step = 1);
  // Closes the index files and erases the structural one, so that createOrder builds a new
  // one from nothing; needs the table opened exclusively. Natural order, no tags until then.
  void dropStructuralIndex();
  // Natural order; index files other than the structural one are closed. The structural
  // index stays open and is still kept up to date by every write.
  void closeIndexes();
  // Opens an index file (the structural one is re-read); its first tag becomes the
  // controlling order. The record pointer stays where it is.
  bool openIndex(const std::string& path, std::string* error);
  // Rebuilds every tag from the records, each built bottom-up from its sorted keys into the
  // index file's own pages.
  void reindex();

  // --- positions in the controlling order within its scopes, from the index alone, so that a
  // grid can size and place its scroll bar over a large table without reading its records.
  // Hidden records (deleted, filtered out) count like the others; in natural order the
  // positions are record numbers.
  uint64_t orderKeyCount();
  // The current record's position, 1-based; 0 at EOF or when the record lies outside the scope.
  uint64_t orderKeyNo();
  // Goes to the n-th key (1-based); when its record is hidden, to the next shown one, or the
  // last shown one when none follows. Answers false, at EOF, when nothing is shown.
  bool orderKeyGoto(uint64_t n);
  // The record numbers of the controlling order's keys within its scopes, in the order's
  // direction, from the index alone: no record is read, none is tested (hidden ones are
  // listed too). In natural order, every record number.
  std::vector<uint32_t> orderRecords();
  // How many records this handle has read from the data file by moving (a grid's cost).
  uint64_t recordsRead() const { return recordsRead_; }

  // --- scopes of the controlling order, compared as key prefixes
  void setScope(int which, const Value& value);  // 0 top, 1 bottom
  void clearScope(int which);
  Value scope(int which) const;

  // --- filter: called per record with the table positioned on it. `recordTest`, when given,
  // is asked first with the record number alone: a record it refuses is not even read, so a
  // filter that lets through a known set of records walks the order's keys, not the table.
  void setFilter(std::function<bool()> filter, std::string text, std::function<bool(uint32_t)> recordTest = nullptr);
  void clearFilter();
  const std::string& filterText() const { return filterText_; }
  // Counts the filters set and cleared on this handle: two filters of the same text differ in it.
  uint64_t filterChanges() const { return filterChanges_; }

  // --- changes
  void append();  // appends a blank record, positions and locks it
  void deleteRecord();
  void recall();
  // The flush point: flushes the record buffer, then the memo file, the data file and the
  // indexes to the disk, each before the one that refers to it (fdatasync). Inside a batch
  // it only flushes the record; the batch's end commits.
  void commit();
  // Flushes a changed record buffer to the file (under the engine's own short lock when
  // this handle holds none on the record).
  void flush();
  // Requires exclusive use (opened exclusively or table locked).
  void zap();
  void copyStructure(const std::string& path);

  // --- batches: many appends under one hold of the table's header lock (imports,
  // conversions, copies to a new table). The records are written as they come, the record
  // count and the index once at the end, which commits. A crash before the end leaves the
  // batch's records unseen; one between the count and the index leaves records whose keys
  // the next writer adds. Ordered moves inside a batch bring the index up to date first.
  // Rewrites of existing records in a batch (a mark set on every record) hold the index's
  // update lock from the first rewrite to the end: their keys change in memory and the pages
  // are stored once; a crash meanwhile leaves the in-update mark, and the index is rebuilt.
  void beginBatch();
  void endBatch();
  bool inBatch() const { return batch_; }

  // --- records and memo text in bulk
  // Calls `visit` with every record as stored (the deletion flag in byte 0), in record order,
  // leaving out deleted records while they are hidden. The table is read in large pieces, with
  // no system call per record; the bytes are valid during the call only.
  void scanRecords(const std::function<void(uint32_t recno, std::string_view record)>& visit);
  // Calls `visit` with the text of memo field `field` of every record that has one (deleted
  // records too), about in the order the memos lie in the memo file (piece by piece of it,
  // within a piece in record order). The memo file is read in large pieces, with no system
  // call per memo; the text is valid during the call only.
  void scanMemos(int field, const std::function<void(uint32_t recno, std::string_view text)>& visit);
  // The same, leaving out deleted records while they are hidden (onlyShown).
  void scanMemos(int field, bool onlyShown, const std::function<void(uint32_t recno, std::string_view text)>& visit);
  // The records, in record order, whose memo field `field` holds `word` (ASCII letters
  // compared without case when `ignoreCase`). Deleted records count only while they are shown.
  std::vector<uint32_t> searchMemos(int field, std::string_view word, bool ignoreCase);
  // The records, in record order, whose memo in field `field` satisfies `holds`; deleted
  // records count only while they are shown. A large memo file is read by several threads,
  // which call `holds` at the same time: it must be safe for that.
  std::vector<uint32_t> findMemos(int field, const std::function<bool(std::string_view text)>& holds);

  // --- locks
  bool rlock();  // current record; keeps other record locks
  bool rlock(uint32_t recno);
  bool flock();
  void unlock(uint32_t recno);  // 0 = everything
  void unlockAll();
  bool isLocked(uint32_t recno) const;
  bool tableLocked() const { return tableLocked_; }
  std::vector<uint32_t> lockedRecords() const;

  // --- observers
  void attach(TableObserver* observer);
  void detach(TableObserver* observer);
  void suspendNotification();
  void resetNotification();
  bool notificationsSuspended() const { return suspended_ > 0; }
  void notify(int code);

  // --- relations: when this table moves, `child` is scoped to the key `key()` gives.
  void setSelectiveRelation(Table* child, std::function<Value()> key, std::string keyText);
  void clearRelations();

  // Every entry of order n as stored, in stored order (for checking an index).
  std::vector<KeyEntry> orderEntries(int n);

  // True when the table was opened and the .CDX had to be rebuilt.
  bool indexWasRebuilt() const { return rebuilt_; }
  // How many times this handle found the index disagreeing with the records (a key to remove
  // that was not there) and rebuilt it.
  int indexRepairs() const { return repairs_; }
  // What the last of those repairs found, once (empty when there was none since the last
  // call): the facade's error reporter hears it, so that no tag is rebuilt without a word.
  std::string takeRepairNotice() { return std::exchange(repairNotice_, std::string()); }

 private:
  static std::unique_ptr<Table> openTable(const std::string& path, OpenMode mode, bool withIndex);
  // A table barred because another program held it when it was looked at (WriteBar::Cause::InUse),
  // at an open for writing: looked at again read-only; whole, its bar is lifted; still held, the
  // InUseError stands; damaged, it is barred as damaged and the open refused as for damage.
  static void lookAgainOnceFree(const std::string& found);
  struct TagState {
    CdxIndex* index = nullptr;
    CdxTag* tag = nullptr;
    std::unique_ptr<KeyExpression> expr;
    // The tag's FOR condition (none when the tag has none, or in a read-only open that cannot
    // evaluate it): only records that meet it have a key.
    std::unique_ptr<KeyCondition> condition;
    // Keys changed one by one under the current batch hold of the index; past a share of the
    // table the tag goes stale instead and is built anew from the records before it is read.
    uint32_t batchChanges = 0;
    bool stale = false;
  };
  struct Relation {
    Table* child;
    std::function<Value()> key;
    std::string text;
  };

  Table() = default;
  void loadTags();
  CdxIndex* structural() const;
  bool isStructuralPath(const std::string& path) const;
  void requireWritable() const;
  void refreshFromDisk();
  // walking: the next record of a forward walk in natural order, which a batch under the table
  // lock reads ahead in pieces.
  // False when the record is gone: past the count once every other writer was done (the table
  // emptied under this handle); the buffer is blank then.
  bool readCurrent(bool walking = false);
  // Runs `look` (a second look at what seemed damaged) once no other handle is at work: under
  // shared holds of the table lock, the header lock and the index's update lock, waited for up
  // to the wait policy's bound, then looked at all the same. `settled` (also answered) is false
  // when a writer was still at work past the wait: what the look meets may be its change
  // half-done, which is the table in use elsewhere (throwHeldPastTheWait), never damage.
  bool afterOtherWriters(const std::function<void(bool settled)>& look);
  // The writers' locks of the .DBF this handle does not hold itself (header, table): those a
  // look asks shared holds of.
  std::pair<bool, bool> writerLocksToShare() const;
  // One try, no wait: whether another handle holds the table lock or the header lock now (an
  // append, a batch, a ZAP under way). For a handle that must not wait, as it holds the index's
  // update lock, which that writer takes next.
  bool anotherWriterAtWork();
  // The memo of field `fi` of the record as this handle read it (memoReadAgain when the record
  // changed on disk since).
  std::string memoOfRecordAsRead(const FieldInfo& fi);
  // Whether the current record on disk is `record` (read into disk_); false when it is gone.
  bool recordOnDiskIs(const std::string& record);
  // The record read again with its memo, together, once other writers are done; the buffer
  // takes the record as it is now when it changed (blank when gone, whose memo is empty).
  std::string memoReadAgain(const FieldInfo& fi);
  // The record from the pieces read ahead (read now when recno lies outside them); false when
  // reading ahead does not apply (no batch under the table lock).
  bool readAhead(uint32_t recno, char* out);
  void setEof();
  bool visible();
  bool inScope(std::string_view key) const;
  // The storage positions [first, end) of the controlling order's entries within the scopes.
  void scopeRange(TagState& t, uint64_t& first, uint64_t& end);
  bool visibleEntry(const KeyEntry& e);
  // False when the entry's record is gone (readCurrent).
  bool positionOn(const KeyEntry& e);
  bool skipSteps(int64_t n);
  bool stepOrdered(bool forward);
  bool stepNatural(bool forward);
  void gotoFirstVisible(bool fromTop);
  void afterMove(int code);
  // Writes the record buffer as record `recno`, with its memos and keys.
  void writeRecord(uint32_t recno);
  void storePendingMemos(uint32_t recno, const std::string& onDisk,
                         std::vector<std::pair<int, FptFile::Extent>>& replaced);
  // Memo fields this handle did not change keep what the record on disk points to.
  void keepMemoPointers(const std::string& onDisk);
  // Under the header lock (or exclusive use): rows past the count that a killed append or
  // batch left behind are cut off, so that programs that count records by the file's length
  // see the table this engine sees, and the memo blocks only those rows used are cleared.
  void dropStrayRows();
  void updateKeys(const std::string& before, const std::string& after, uint32_t recno);
  // Rebuilds every tag after a key to remove was not in its tag (`disagreement` says which).
  void repairIndex(const std::string& disagreement);
  std::string seekBytes(const Value& key, const TagState& t) const;
  TagState* current();
  const TagState* current() const;
  // The record count other handles see (without a batch's records not yet published).
  uint32_t publishedCount() const;
  // Keys of `tags` for records [first, last], sorted per tag; `skip` is left out.
  // The keys of each tag lie in record order, once; sorting orders their slots.
  struct KeyRuns {
    size_t count = 0;
    runtime::ScratchMemory memory;            // holds everything below
    const uint32_t* recnos = nullptr;         // of each slot, for every tag alike
    std::vector<const char*> keys;            // per tag: count keys side by side
    std::vector<const uint32_t*> order;       // per tag: the slots in key order, or none where
                                              // the records are in key order already
    std::vector<size_t> counts;               // per tag: its keys (fewer than count under a FOR condition)
    std::vector<std::vector<uint32_t>> kept;  // per tag with a FOR condition: its slots in key order
    std::vector<SortedKeys> runs() const;
  };
  void sortedKeys(const std::vector<TagState*>& tags, uint32_t first, uint32_t last, uint32_t skip, KeyRuns& out,
                  const std::function<void()>* progress = nullptr, uint32_t step = 1);
  std::vector<TagState*> tagsOf(const CdxIndex* index);
  // Builds one tag over every record (a new tag), calling progress after every step records.
  void buildTag(TagState& t, const std::function<void()>& progress = {}, uint32_t step = 1);
  // Every index's trees rebuilt from the records, under the update lock already held.
  void rebuildLocked();
  // Adds the keys of records the indexes do not cover yet (appended without their keys).
  void catchUp(uint32_t writing);
  void beginIndexUpdate(uint32_t writing, bool catchUpFirst);
  void endIndexUpdate(bool failed);
  // Holds every open index's update lock for its lifetime; an exception leaving the scope
  // abandons the update (its mark stays, the next writer rebuilds). The end of an update that
  // ran through writes its pages, which may fail: that failure leaves the scope as the
  // caller's error (the index marked to be built anew), never as the end of the process, so
  // the destructor may throw, and does only when no exception is on its way already.
  struct IndexUpdate {
    explicit IndexUpdate(Table& table, uint32_t writing = 0, bool catchUpFirst = true)
        : t(table), exceptions(std::uncaught_exceptions()) {
      t.beginIndexUpdate(writing, catchUpFirst);
    }
    ~IndexUpdate() noexcept(false) { t.endIndexUpdate(std::uncaught_exceptions() > exceptions); }
    IndexUpdate(const IndexUpdate&) = delete;
    IndexUpdate& operator=(const IndexUpdate&) = delete;
    Table& t;
    int exceptions;
  };
  void bringIndexUpToDate();
  // Every record the file holds (up to its count), in record order, read in large pieces.
  void readInPieces(const std::function<void(uint32_t recno, const char* record)>& visit);
  // scanMemos, the memo file read by up to `threads` threads that call `visit` at once.
  void scanMemosIn(int field, bool onlyShown, const std::function<void(uint32_t recno, std::string_view text)>& visit,
                   unsigned threads);
  // Ends the index update a batch holds for its rewrites, its stale tags built anew first
  // (failed: abandoned, its mark left for the next writer to rebuild from); nothing when none
  // is held.
  void releaseBatchIndex(bool failed);
  // Gives up the lock byte a batch held from its start (beginBatch).
  void releaseBatchHold();
  // Builds the stale tags anew from the records, under the batch's hold of the index.
  void rebuildStaleTags();
  // Flushes what this handle wrote to the disk, memo file first; closing also clears the
  // index's mark of changes waiting for the disk.
  void syncFiles(bool closing);
  // Whether this handle holds record `recno` against every other writer.
  bool holdsRecord(uint32_t recno) const;
  // After locks are released: drops what only a holder may rely on.
  void afterRelease();
  // Adding or replacing a tag of the structural index needs the table to itself.
  void requireSoleUse(const char* what);
  void releaseSoleUse();

  OpenMode mode_ = OpenMode::Shared;
  std::unique_ptr<DbfFile> dbf_;
  std::unique_ptr<FptFile> fpt_;
  std::vector<std::unique_ptr<CdxIndex>> indexes_;  // the structural one first, when present
  std::vector<TagState> tags_;
  int order_ = 0;
  std::string scope_[2];
  bool hasScope_[2] = {false, false};
  std::function<bool()> filter_;
  std::function<bool(uint32_t)> recordTest_;
  std::string filterText_;
  uint64_t filterChanges_ = 0;

  uint32_t recno_ = 0;
  bool eof_ = true, bof_ = true, found_ = false;
  std::string record_;    // the buffer as the caller sees it
  std::string original_;  // the record as read from the file
  bool dirty_ = false;
  // original_ is the record as it is on disk: this handle has held it against other writers
  // since it read or wrote it.
  bool originalTrusted_ = false;
  bool onUnreadRecord_ = false;                            // the table stands on a record the file could not give
  bool readFailed_ = false;                                // a record read failed since the move in progress began
  bool lookedAgain_ = false;                               // a record read waited for another writer (readCurrent)
  std::vector<std::pair<int, std::string>> pendingMemos_;  // memo texts not yet written
  // Memo blocks this handle switched a record away from while holding its lock: no record
  // points to them, so the next memo of that record may go there.
  std::map<std::pair<uint32_t, int>, FptFile::Extent> spareMemos_;
  // Memo blocks records gave up since the last commit: cleared once the records are on the
  // disk without them.
  std::vector<FptFile::Extent> freedMemos_;
  std::vector<bool> hadKeys_;   // per index, during an update: the written record had its keys
  uint32_t keylessAppend_ = 0;  // the record this handle appended, whose keys nobody wrote yet
  bool batch_ = false;
  // The lock byte of the batch's first record, held from BATCHBEGIN to BATCHEND (0: none): it
  // lies inside the table lock's range, so nobody else takes the table while the batch's
  // records wait for their keys.
  uint32_t batchHold_ = 0;
  bool batchIndexHeld_ = false;  // the batch's rewrites hold the index update (writeRecord)
  bool staleTags_ = false;       // some tag went stale under that hold
  // Records read ahead by a walk in a batch under the table lock (nobody else writes them
  // meanwhile; this handle's writes are copied in): aheadCount_ records from aheadFirst_.
  std::string ahead_;
  uint32_t aheadFirst_ = 0;
  uint32_t aheadCount_ = 0;
  bool durable_ = false;  // the flush in progress is a commit's
  int repairs_ = 0;
  std::string repairNotice_;
  std::string disk_;   // a record as read from the file, reused
  KeyEntry position_;  // where the controlling order stands
  bool positionValid_ = false;

  std::set<uint32_t> locks_;
  bool tableLocked_ = false;
  std::vector<TableObserver*> observers_;
  int suspended_ = 0;
  std::vector<Relation> relations_;
  bool rebuilt_ = false;
  uint64_t recordsRead_ = 0;
  std::string keyA_, keyB_;  // reused buffers
  KeyEntry step_, herePos_;  // reused by ordered steps
};

}  // namespace xbase
