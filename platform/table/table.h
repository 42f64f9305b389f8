// One open table: its .DBF, structural .CDX and .FPT, the record buffer, the controlling
// order with its scopes, the filter, this handle's locks and the bound observers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/cdx_index.h"
#include "platform/table/dbf_file.h"
#include "platform/table/fpt_file.h"
#include "platform/table/key_expression.h"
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
  // Character values are padded or cut to the width; numbers formatted to width and
  // decimals (a number too wide is refused with TableError); memos are written to the .FPT
  // at once and the record when it is flushed.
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
  // changes nothing when the expression does not compile.
  bool createOrder(const std::string& tag, const std::string& indexFile, const std::string& expression,
                   bool unique, std::string* error);
  // Natural order; index files other than the structural one are closed. The structural
  // index stays open and is still kept up to date by every write.
  void closeIndexes();
  // Opens an index file (the structural one is re-read); its first tag becomes the
  // controlling order. The record pointer stays where it is.
  bool openIndex(const std::string& path, std::string* error);
  // Rebuilds every tag from the records.
  void reindex();

  // --- scopes of the controlling order, compared as key prefixes
  void setScope(int which, const Value& value);  // 0 top, 1 bottom
  void clearScope(int which);
  Value scope(int which) const;

  // --- filter: called per record with the table positioned on it
  void setFilter(std::function<bool()> filter, std::string text);
  void clearFilter();
  const std::string& filterText() const { return filterText_; }

  // --- changes
  void append();  // appends a blank record, positions and locks it
  void deleteRecord();
  void recall();
  // Flushes the record buffer, then everything to the disk (fsync).
  void commit();
  // Flushes a changed record buffer to the file (under the engine's own short lock when
  // this handle holds none on the record).
  void flush();
  // Requires exclusive use (opened exclusively or table locked).
  void zap();
  void copyStructure(const std::string& path);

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

 private:
  struct TagState {
    CdxIndex* index = nullptr;
    CdxTag* tag = nullptr;
    std::unique_ptr<KeyExpression> expr;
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
  void readCurrent();
  void setEof();
  bool visible();
  bool inScope(std::string_view key) const;
  bool visibleEntry(const KeyEntry& e);
  void positionOn(const KeyEntry& e);
  bool stepOrdered(bool forward);
  bool stepNatural(bool forward);
  void gotoFirstVisible(bool fromTop);
  void afterMove(int code);
  void updateKeys(const std::string& before, const std::string& after, uint32_t recno);
  void writeRecordLocked(uint32_t recno, const std::string& before);
  std::string seekBytes(const Value& key, const TagState& t) const;
  void rebuildTags(std::vector<TagState*> which);
  TagState* current();
  const TagState* current() const;
  void beginIndexUpdate();
  void endIndexUpdate();
  // Holds every open index's update lock for its lifetime.
  struct IndexUpdate {
    explicit IndexUpdate(Table& table) : t(table) { t.beginIndexUpdate(); }
    ~IndexUpdate() { t.endIndexUpdate(); }
    Table& t;
  };

  OpenMode mode_ = OpenMode::Shared;
  std::unique_ptr<DbfFile> dbf_;
  std::unique_ptr<FptFile> fpt_;
  std::vector<std::unique_ptr<CdxIndex>> indexes_;  // the structural one first, when present
  std::vector<TagState> tags_;
  int order_ = 0;
  std::string scope_[2];
  bool hasScope_[2] = {false, false};
  std::function<bool()> filter_;
  std::string filterText_;

  uint32_t recno_ = 0;
  bool eof_ = true, bof_ = true, found_ = false;
  std::string record_;    // the buffer as the caller sees it
  std::string original_;  // the record as read from the file
  bool dirty_ = false;
  KeyEntry position_;     // where the controlling order stands
  bool positionValid_ = false;

  std::set<uint32_t> locks_;
  bool tableLocked_ = false;
  std::vector<TableObserver*> observers_;
  int suspended_ = 0;
  std::vector<Relation> relations_;
  bool rebuilt_ = false;
  std::string keyA_, keyB_;  // reused buffers
};

}  // namespace xbase
