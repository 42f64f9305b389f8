// The pages of one compound .CDX file as the engine keeps them: decoded pages in a cache that
// stays valid while the file's change counter has not moved, page images waiting to be written
// at the end of an update, page allocation and the free-page list, and the update protocol
// (lock, in-update mark, counter) between handles and processes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/table/cdx_page.h"
#include "platform/table/file_handle.h"
#include "platform/table/header_map.h"
#include "platform/table/page_map.h"
#include "platform/runtime/scratch_memory.h"
#include "platform/table/table_error.h"
#include "platform/table/wait_policy.h"

namespace xbase::cdx {

// Where the update protocol lives in the compound header (see docs/xbase-format.md).
constexpr uint64_t kUpdateLockOffset = 0x7FFFFFFE;
constexpr uint32_t kCounterOffset = 8;
constexpr uint32_t kMarkOffset = 0x100;
constexpr uint32_t kMarkSet = 1;
constexpr uint32_t kCoveredOffset = 0x104;
constexpr uint32_t kCoveredCheckOffset = 0x108;
constexpr uint32_t kBootOffset = 0x110;
constexpr size_t kBootLength = 16;

// Thrown for a page or header that breaks the format. Readers retry once after taking the
// update lock, because a page read while another process writes can look broken.
class DamageError : public TableError {
 public:
  using TableError::TableError;
};

class PageStore {
 public:
  PageStore(FileHandle file, bool readOnly);
  virtual ~PageStore() = default;
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  const std::string& name() const { return name_; }
  const std::string& filePath() const { return file_.path(); }

  // Pages. Every page an update changes is reached through node() or newNode(), so the pages
  // to write at its end are among those, not the whole cache.
  Node& node(uint32_t offset, const KeyLayout& layout);
  Node& newNode(const KeyLayout& layout, bool leaf);
  void freePage(uint32_t offset);
  uint32_t allocHeader();
  void readPage(uint32_t offset, uint8_t* page) const;
  // A leaf's place in the chain and its key count, checked like a decoded page's but without
  // decoding its entries or keeping it: counting keys walks every leaf and needs nothing else.
  struct LeafHead {
    uint32_t count;
    uint32_t left;
    uint32_t right;
  };
  LeafHead leafHead(uint32_t offset) const;
  // Queues a raw page image (tag headers) for the end of the update.
  void stagePage(uint32_t offset, const Page& page) { pending_[offset] = page; }
  // Bulk builds: a new page whose bytes the caller encodes in place, without a decoded node;
  // it is written at the end of the update with the other changed pages. Answers its slot.
  size_t newBulkPage();
  uint8_t* bulkPage(size_t slot) { return bulk_.data() + slot * kPageSize; }
  uint32_t bulkOffset(size_t slot) const { return bulkOffsets_[slot]; }
  // Room for this many more bulk pages, reserved at once (an upper bound costs nothing: only
  // the pages used are ever touched).
  void reserveBulkPages(size_t pages) {
    const size_t used = bulkOffsets_.size() * kPageSize;
    bulk_.reserve(used + pages * kPageSize, used);
  }

  void checkPointer(uint32_t offset, const char* what) const {
    if (offset % kPageSize != 0 || offset < kHeaderSize || uint64_t(offset) + kPageSize > fileEnd_)
      damage(what + std::string(" points to offset ") + std::to_string(offset) + ", which is not a page of the file");
  }
  [[noreturn]] void damage(const std::string& what) const { throw DamageError(name_ + ": " + what); }
  // Damage that stands once every writer is done: the handle refuses later updates.
  [[noreturn]] void damageStands(const std::string& what) {
    damaged_ = true;
    damage(what);
  }
  uint64_t generation() const { return gen_; }
  void changed() {
    ++gen_;
    changed_ = true;
  }
  uint64_t pageCount() const { return fileEnd_ / kPageSize; }
  // After an interrupted update, old pages may belong to two trees at once or sit on the free
  // list while in use: rebuilding a single tree then abandons them (and the free list)
  // instead of freeing. A rebuild of every tree repacks the file instead (beginRepack).
  bool distrustOldPages();
  void requireUpdate() const {
    if (!updating_) throw TableError(name_ + ": changed without holding its update lock");
  }

  // Runs a read; a page that does not decode is looked at once more after any writer is done.
  template <class F>
  auto reading(F&& f) -> decltype(f());
  // Runs a change; a failure leaves the update poisoned, so none of its pages reach the file.
  template <class F>
  auto writing(F&& f) -> decltype(f());

  // The update protocol (see docs/xbase-format.md).
  bool lockForUpdate(bool wait);
  void unlockAfterUpdate();
  // Gives up the changes of the update in progress: none of its pages are written and the
  // in-update mark stays, so the index counts as interrupted.
  void abandonUpdate() {
    if (updating_) poisoned_ = true;
  }
  bool refreshIfChanged();
  // One try at a shared hold of the update lock (see CdxIndex::shareUpdateLock).
  bool tryShareUpdateLock() { return file_.lock(kUpdateLockOffset, 1, false, false); }
  void unshareUpdateLock() { file_.unlock(kUpdateLockOffset, 1); }
  // Throws when this handle may not change the index: read-only, or found damaged.
  void requireChangeable() const;
  // Said at the start of an update that will write many pages (a rebuild): the header's mark
  // that pages may wait for the disk goes to the disk in the background while the caller
  // prepares them, instead of holding up their first write.
  void expectPageWrites();
  bool interrupted() const { return interrupted_; }
  void clearInterruptedFlag() {
    interrupted_ = false;
    freeListDropped_ = false;
  }
  // Flushes what this handle wrote since its last flush; when closing, whatever anyone left
  // waiting too, and then the header says that nothing waits for the disk any more.
  void syncCommitted(bool closing);
  bool readOnly() const { return readOnly_; }

  // The records of the table whose keys every tag holds: all of 1 to n. Valid between
  // lockForUpdate and unlockAfterUpdate; an index that never said (written by another engine)
  // counts as covering `records`, the table's record count.
  uint32_t coveredRecords(uint32_t records) const;
  void setCoveredRecords(uint32_t n);
  // The same, read without the lock; 0 when the index does not say.
  uint32_t coveredRecordsNow(bool& known) const;

  // A rebuild of every tree: all pages but `keep` (the header, the tag list, the tag headers)
  // are handed out again from the start of the file, in order, so the trees come out
  // contiguous and the file never grows by rebuilding. endRepack puts the pages left over
  // below the highest one used on the free list and cuts the file after it.
  void beginRepack(const std::vector<uint32_t>& keep);
  void endRepack();

 protected:
  // Reads the header and the tag list again; at open and whenever another handle changed the file.
  virtual void reload() = 0;
  // Writes the root pointers of the tags whose roots moved; called before the header goes out.
  virtual void writeRoots() = 0;
  // The tag list's root, written into the compound header with the counter.
  virtual uint32_t listRoot() const = 0;

  // For reload(): starts over from the file as it is now. The change counter is read first
  // (counterNow), before the file is measured and its pages read: a writer that grows the file
  // in between then leaves this handle with a counter older than what it read, which the next
  // look at the counter finds moved and reads again. Read last, the counter would be the new
  // one beside the old length, and the next update would meet the new pages as damage.
  uint32_t counterNow() const { return header_.loadLE32(kCounterOffset); }
  void readHeaderFields(const uint8_t* header, uint32_t counter);
  void dropCaches();
  void checkMarkAtOpen();
  void writeRootPointer(uint32_t headerOffset, uint32_t root);
  FileHandle& file() { return file_; }
  uint64_t fileEnd() const { return fileEnd_; }
  void setFileEnd(uint64_t end) { fileEnd_ = end; }
  // The file's size as just measured (at every reload).
  void fileMeasured(uint64_t size) { pages_.setFileSize(size); }
  bool updating() const { return updating_; }

 private:
  uint32_t allocPage();
  void flush();
  void writeChangedPages();
  const uint8_t* findBulkPage(uint32_t offset) const;
  void clearBulkPages();
  void trimCache();
  bool waitForWriters();
  // A leaf's head as leafHead checks it: soundLeafHead answers whether it holds, checkedLeafHead
  // names the damage.
  bool soundLeafHead(uint32_t offset, const uint8_t* head, LeafHead& h) const;
  LeafHead checkedLeafHead(uint32_t offset, const uint8_t* head) const;
  bool unsyncedFromEarlierBoot() const;
  // Before the first page of this boot that may wait for the disk, the header says so on the
  // disk; `background` leaves that flush running (flush() waits for it).
  void markPagesWaiting(bool background);

  FileHandle file_;
  BackgroundSync markSync_;  // after file_: waited for before the file closes
  HeaderMap header_;
  // Where changed pages are stored, and leaf heads read (writable handles); reading may make the
  // mapping anew, which changes nothing the store shows.
  mutable PageMap pages_;
  bool readOnly_;
  std::string name_;
  std::unordered_map<uint32_t, std::unique_ptr<Node>> nodes_;
  std::map<uint32_t, Page> pending_;  // page images to write at the end of the update
  std::vector<uint32_t> touched_;     // pages reached during the update (may repeat)
  // Pages of bulk builds, encoded in place: page i of bulk_ goes to bulkOffsets_[i].
  runtime::ScratchMemory bulk_;
  std::vector<uint32_t> bulkOffsets_;
  mutable std::vector<std::pair<uint32_t, uint32_t>> bulkIndex_;  // (offset, slot), sorted when looked up
  // Reused by every flush, so that writing the pages of an update allocates nothing.
  struct OutPage {
    uint32_t offset;
    uint32_t rank;  // what wins where two sources hold one page: a node over a staged image over a bulk page,
                    // a later bulk page over an earlier one
    const uint8_t* data;
  };
  std::vector<OutPage> out_;
  std::vector<FileHandle::Piece> pieces_;
  uint32_t freeHead_ = 0;
  uint32_t counter_ = 0;
  uint64_t fileEnd_ = 0;
  uint64_t gen_ = 1;
  uint32_t covered_ = 0;
  bool coveredKnown_ = false;
  bool coveredChanged_ = false;
  int updateDepth_ = 0;
  bool updating_ = false;
  bool changed_ = false;
  bool poisoned_ = false;
  bool damaged_ = false;
  bool interrupted_ = false;
  bool freeListDropped_ = false;
  bool unflushed_ = false;  // this handle wrote pages since its last flush to disk
  // The change counter when this handle last flushed the file (outside an update).
  uint32_t syncedCounter_ = 0;
  bool syncedKnown_ = false;
  // Repacking: the pages kept in place, the next page to hand out, and where to cut.
  bool repacking_ = false;
  std::vector<uint32_t> keep_;
  size_t keepAt_ = 0;
  uint64_t repackNext_ = 0;
  uint64_t cutAt_ = 0;

  friend class Tag;
};

template <class F>
auto PageStore::reading(F&& f) -> decltype(f()) {
  trimCache();
  try {
    return f();
  } catch (const DamageError&) {
    if (updating_) {
      poisoned_ = true;
      damaged_ = true;
      throw;
    }
  }
  // Another process may have been writing while we read: look again once it is done.
  bool locked = waitForWriters();
  struct Release {
    FileHandle& f;
    bool locked;
    ~Release() {
      if (locked) f.unlock(kUpdateLockOffset, 1);
    }
  } release{file_, locked};
  try {
    reload();
    return f();
  } catch (const DamageError&) {
    // A writer still at work past the wait: what was read may be its change half-done.
    if (!locked) throwHeldPastTheWait(name_);
    damaged_ = true;
    throw;
  }
}

template <class F>
auto PageStore::writing(F&& f) -> decltype(f()) {
  requireUpdate();
  try {
    return f();
  } catch (const DamageError&) {
    poisoned_ = true;
    damaged_ = true;
    throw;
  } catch (...) {
    // The decoded pages may be half changed: none of them may reach the file.
    poisoned_ = true;
    throw;
  }
}

}  // namespace xbase::cdx
