// The structural compound .CDX: a header tag listing the tags by name, and one B-tree per
// tag with 512-byte pages, interior nodes of full keys and compressed (compact) leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

struct TagInfo {
  std::string name;        // upper case, up to 10 characters
  std::string expression;  // key expression text as stored
  std::string forExpression;
  uint16_t keyLength = 0;
  char keyType = 'C';       // 'C' or other (see KeyExpression::keyType)
  bool descending = false;  // the tag's own DESCENDING flag (not the DESCEND() function)
  bool unique = false;
};

struct KeyEntry {
  std::string key;  // keyLength bytes
  uint32_t recno = 0;
};

// Orders entries by key bytes (unsigned), then record number.
int compareEntry(std::string_view keyA, uint32_t recA, std::string_view keyB, uint32_t recB);

// Entries of one tag in order: `count` keys of the tag's key length side by side, and their
// record numbers. Bulk builds read them without a string per key. Where `order` is given, the
// keys and record numbers lie in another order (the records') and entry i is their slot
// order[i]: sorting moved the slots, not the keys.
struct SortedKeys {
  const char* keys = nullptr;
  const uint32_t* recnos = nullptr;
  size_t count = 0;
  const uint32_t* order = nullptr;

  size_t slot(size_t i) const { return order ? order[i] : i; }
};

class CdxIndex;

class CdxTag {
 public:
  virtual ~CdxTag() = default;
  virtual const TagInfo& info() const = 0;

  // Keys are exactly keyLength bytes. Callers hold the index's update lock.
  virtual void insert(std::string_view key, uint32_t recno) = 0;
  // Answers false when the entry is not there.
  virtual bool remove(std::string_view key, uint32_t recno) = 0;

  // Navigation in stored (ascending) order. Each answers false when there is no such entry.
  virtual bool first(KeyEntry& out) = 0;
  virtual bool last(KeyEntry& out) = 0;
  // First entry >= (key, recno); `key` may be shorter than keyLength: a shorter key sorts
  // before every key it begins, so seek(prefix, 0) finds the first key with that prefix.
  virtual bool seek(std::string_view key, uint32_t recno, KeyEntry& out) = 0;
  // Last entry <= (key, recno), with the same rule for a shorter key.
  virtual bool seekLast(std::string_view key, uint32_t recno, KeyEntry& out) = 0;
  // The entry after / before `from`, which need not exist any more.
  virtual bool next(const KeyEntry& from, KeyEntry& out) = 0;
  virtual bool prev(const KeyEntry& from, KeyEntry& out) = 0;

  virtual uint64_t keyCount() = 0;
  // Positions by count, for grids that scroll a large order without reading its records:
  // how many entries sort before (key, recno) (with the rule of seek for a shorter key, and a
  // key longer than keyLength sorting after every key it begins), and the entry at 0-based
  // position n. Both read index pages only: after the first call of an index generation,
  // which walks the leaves once, each costs one descent.
  virtual uint64_t countBefore(std::string_view key, uint32_t recno) = 0;
  virtual bool entryAt(uint64_t n, KeyEntry& out) = 0;
  // Whether the tag still holds entry `e`, looked up afresh, by a caller that met `e` naming
  // record 0 or one past the table's count and then waited for every other writer to finish
  // (readers take no lock: an update, the table emptied or filled, may have been half-way).
  // When the tag holds it and it names record 0 or one past `records` (the count read again),
  // the index names a record the table lacks: damage, thrown naming the leaf (the handle then
  // refuses updates). False when the entry is gone: the caller passes over it.
  virtual bool holdsEntry(const KeyEntry& e, uint32_t records) = 0;
  // Every entry in order; stops when `visit` answers false.
  virtual void forEach(const std::function<bool(const KeyEntry&)>& visit) = 0;
  // Replaces the whole tree by these entries, already sorted (bulk build, leaves filled);
  // entries out of order are refused.
  virtual void rebuild(const std::vector<KeyEntry>& sorted) = 0;
  // The same from keys side by side, which the caller has sorted.
  virtual void rebuild(const SortedKeys& sorted) = 0;
  // Adds many entries, which the caller has sorted; where they are many beside the tree's own,
  // the tree is built anew from both. Entries already there stay once.
  virtual void insertSorted(const SortedKeys& sorted) = 0;
};

class CdxIndex {
 public:
  virtual ~CdxIndex() = default;

  static std::unique_ptr<CdxIndex> create(const std::string& path);
  // Validates the header and the tag list; throws TableError on damage.
  static std::unique_ptr<CdxIndex> open(const std::string& path, bool readOnly);

  virtual const std::string& path() const = 0;
  virtual int tagCount() const = 0;
  // Tags in creation order (ascending header offset), 0-based.
  virtual CdxTag& tag(int i) = 0;
  // Case-insensitive; nullptr when absent.
  virtual CdxTag* findTag(std::string_view name) = 0;
  // Adds an empty tag (or replaces one of the same name) and answers it. Caller holds the
  // update lock.
  virtual CdxTag& addTag(const TagInfo& info) = 0;
  // Empties every tag, keeping their definitions.
  virtual void zap() = 0;
  // Builds every tag anew from its sorted entries (one per tag, in tag order), reusing the
  // file's pages from the start, whatever state the old trees were left in: the file never
  // grows by rebuilding, and pages a crash left in two trees are not handed out twice.
  virtual void rebuildAll(const std::vector<SortedKeys>& perTag) = 0;

  // Update protocol, across handles and processes: lockForUpdate takes the lock at byte
  // 0x7FFFFFFE, re-reads the change counter (dropping cached pages when it moved) and sets
  // the in-update mark in the header; unlockAfterUpdate writes the pages, advances the
  // counter, clears the mark and releases the lock. A crash between the two leaves the mark.
  virtual bool lockForUpdate(bool wait) = 0;
  virtual void unlockAfterUpdate() = 0;
  // Re-reads the change counter; drops cached pages and answers true when another handle
  // changed the index since this one last looked.
  virtual bool refreshIfChanged() = 0;
  // One try at a shared hold of the update lock, so that no other handle is half-way through an
  // update while the caller looks again at what it met: false while another handle updates.
  // `held` says whether a hold was taken, to be given back by unshareUpdateLock (none is taken
  // while this handle updates itself).
  virtual bool shareUpdateLock(bool& held) = 0;
  virtual void unshareUpdateLock() = 0;
  // Throws, as an update would, when this handle may not change the index (read-only, or found
  // damaged): for writes that must not begin when their keys cannot follow.
  virtual void requireChangeable() const = 0;
  // True when the in-update mark was found set while no other handle held the update lock
  // (at open, or on taking the update lock): an updater died half-way, the index may
  // disagree with the data and must be rebuilt. Stays true until clearInterrupted().
  virtual bool interruptedUpdateFound() const = 0;
  virtual void clearInterrupted() = 0;
  // Makes the update in progress leave nothing behind but its in-update mark (a failure
  // outside the index, half-way).
  virtual void abandonUpdate() = 0;
  // Said at the start of an update that will write many pages (a rebuild), so that what must
  // reach the disk before the first of them does so while they are being prepared.
  virtual void expectPageWrites() = 0;
  // The table's records 1 to n whose keys every tag holds (see docs/xbase-format.md); during
  // an update. Records beyond were appended without their keys yet.
  virtual uint32_t coveredRecords(uint32_t tableRecords) const = 0;
  virtual void setCoveredRecords(uint32_t n) = 0;
  // The same without the lock; `known` false when the index does not say.
  virtual uint32_t coveredRecordsNow(bool& known) const = 0;
  // The commit point: flushes to disk what this handle wrote. Closing also clears the mark
  // that changes wait for the disk (after flushing whatever anyone left waiting).
  virtual void sync(bool closing = false) = 0;
};

}  // namespace xbase
