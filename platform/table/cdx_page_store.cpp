#include "platform/table/cdx_page_store.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "platform/table/byte_order.h"
#include "platform/table/table_seams.h"
#include "platform/table/wait_policy.h"

namespace xbase::cdx {

namespace {

// Decoded pages kept between operations; beyond this the clean ones are dropped.
constexpr size_t kMaxCachedNodes = 40000;
// The covered-records count is trusted only beside this check of it: an index written by
// another engine holds zeros (or anything) there.
constexpr uint32_t kCoveredCheck = 0x5EEDC0DE;

using BootId = std::array<uint8_t, kBootLength>;

// The running system's boot: pages written but not yet flushed are lost only by a crash of
// the system, after which it has booted anew.
const BootId& thisBoot() {
  static const BootId id = [] {
    BootId b{};
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string text;
    std::getline(in, text);
    size_t n = 0;
    for (size_t i = 0; i + 1 < text.size() && n < b.size(); ++i) {
      auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
      };
      int hi = hex(text[i]), lo = hex(text[i + 1]);
      if (hi < 0 || lo < 0) continue;
      b[n++] = uint8_t(hi * 16 + lo);
      ++i;
    }
    // Without the system's boot id, any non-zero mark stands for this boot.
    if (std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; })) b[0] = 1;
    return b;
  }();
  return id;
}

// Reads a whole page through the shared mapping, which shows the file as it is whoever wrote
// it, when the mapping surely holds it: the system page after the page's own must still be in
// the file (probed), since past the end of a file cut short the mapping shows zeros up to the
// end of the last system page, and zeros decode as keys. Otherwise the caller asks the file.
bool readMapped(PageMap& pages, uint32_t offset, uint8_t* page) {
  static const uint64_t systemPage = [] {
    const long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? uint64_t(n) : uint64_t(4096);
  }();
  const uint64_t next = (uint64_t(offset) + kPageSize + systemPage - 1) / systemPage * systemPage;
  return pages.probe(next) == PageMap::kInside && pages.tryLoad(offset, page, kPageSize);
}

}  // namespace

PageStore::PageStore(FileHandle file, bool readOnly)
    : file_(std::move(file)), readOnly_(readOnly), name_(fileNameOf(file_.path())) {
  header_.attach(file_);
  if (!readOnly_) pages_.attach(file_);
}

bool PageStore::distrustOldPages() {
  if (!interrupted_) return false;
  if (!freeListDropped_) {
    freeHead_ = 0;
    freeListDropped_ = true;
    changed();
  }
  return true;
}

void PageStore::readHeaderFields(const uint8_t* h, uint32_t counter) {
  counter_ = counter;
  freeHead_ = getLE32(h + 4);
  if (freeHead_ != 0 && freeHead_ != kNone) checkPointer(freeHead_, "the free-page list");
}

bool PageStore::unsyncedFromEarlierBoot() const {
  BootId b;
  header_.load(kBootOffset, b.data(), b.size());
  return std::any_of(b.begin(), b.end(), [](uint8_t x) { return x != 0; }) && b != thisBoot();
}

void PageStore::checkMarkAtOpen() {
  if (unsyncedFromEarlierBoot()) {
    // Changes that were still waiting for the disk when the system went down: some of their
    // pages may never have arrived.
    interrupted_ = true;
    return;
  }
  if (header_.loadLE32(kMarkOffset) == 0) return;
  // The mark without an updater holding the lock: one died half-way.
  if (file_.lock(kUpdateLockOffset, 1, !readOnly_, false)) {
    file_.unlock(kUpdateLockOffset, 1);
    interrupted_ = true;
  }
}

void PageStore::writeRootPointer(uint32_t headerOffset, uint32_t root) {
  uint8_t b[4];
  putLE32(b, root);
  if (!pages_.store(headerOffset, b, 4)) file_.write(headerOffset, b, 4);
}

// A shared hold on the update lock, so that no writer is half-way. The wait is bounded: the
// writer may be another handle of this very thread, which cannot finish while we wait.
bool PageStore::waitForWriters() {
  return retryForAWhile([&] { return file_.lock(kUpdateLockOffset, 1, false, false); });
}

void PageStore::trimCache() {
  if (updating_ || nodes_.size() <= kMaxCachedNodes) return;
  dropCaches();
}

void PageStore::dropCaches() {
  nodes_.clear();
  pending_.clear();
  touched_.clear();
  clearBulkPages();
  ++gen_;
}

void PageStore::clearBulkPages() {
  bulk_.release();
  bulkOffsets_.clear();
  bulkIndex_.clear();
}

size_t PageStore::newBulkPage() {
  uint32_t offset = allocPage();
  pending_.erase(offset);
  size_t slot = bulkOffsets_.size();
  // The caller writes every byte of the page (encodePageHead clears it first).
  if ((slot + 1) * kPageSize > bulk_.capacity())
    bulk_.reserve(std::max<size_t>(2 * bulk_.capacity(), 64 * kPageSize), slot * kPageSize);
  bulkOffsets_.push_back(offset);
  bulkIndex_.clear();
  return slot;
}

const uint8_t* PageStore::findBulkPage(uint32_t offset) const {
  if (bulkOffsets_.empty()) return nullptr;
  if (bulkIndex_.size() != bulkOffsets_.size()) {
    bulkIndex_.clear();
    for (size_t i = 0; i < bulkOffsets_.size(); ++i) bulkIndex_.emplace_back(bulkOffsets_[i], uint32_t(i));
    std::sort(bulkIndex_.begin(), bulkIndex_.end());
  }
  auto it = std::lower_bound(bulkIndex_.begin(), bulkIndex_.end(), std::make_pair(offset, uint32_t(0)));
  if (it == bulkIndex_.end() || it->first != offset) return nullptr;
  // A page handed out twice (freed and taken again) is the later one.
  while (std::next(it) != bulkIndex_.end() && std::next(it)->first == offset) ++it;
  return bulk_.data() + size_t(it->second) * kPageSize;
}

void PageStore::readPage(uint32_t offset, uint8_t* page) const {
  auto it = pending_.find(offset);
  if (it != pending_.end()) {
    std::memcpy(page, it->second.data(), kPageSize);
    return;
  }
  if (const uint8_t* bulk = findBulkPage(offset)) {
    std::memcpy(page, bulk, kPageSize);
    return;
  }
  // A walk over a view's leaves after another handle's change reads hundreds of pages.
  if (readMapped(pages_, offset, page)) return;
  if (file_.readSome(offset, page, kPageSize) != kPageSize)
    damage("the page at offset " + std::to_string(offset) + " lies beyond the end of the file");
}

PageStore::LeafHead PageStore::leafHead(uint32_t offset) const {
  auto cached = nodes_.find(offset);
  if (cached != nodes_.end()) {
    // This handle's own view, changes of an update in progress included.
    const Node& n = *cached->second;
    if (!n.isLeaf()) damage("the page at offset " + std::to_string(offset) + " is not a leaf");
    return LeafHead{n.count, n.left, n.right};
  }
  std::array<uint8_t, kLeafHeader> p{};
  if (pending_.count(offset) || findBulkPage(offset)) {
    Page page;
    readPage(offset, page.data());
    std::memcpy(p.data(), page.data(), p.size());
    return checkedLeafHead(offset, p.data());
  }
  // A count walks every leaf after any change, this process's own included: the heads are read
  // through the shared mapping, where a writer's pages are as soon as it stored them, without a
  // system call each. The mapping shows the file as it is, whoever wrote it. A head that does
  // not check out may lie past the end of a file cut short inside its last page (zeros there):
  // the file is asked then, and tells what is missing.
  LeafHead h;
  if (pages_.tryLoad(offset, p.data(), p.size()) && soundLeafHead(offset, p.data(), h)) return h;
  if (file_.readSome(offset, p.data(), p.size()) != p.size())
    damage("the page at offset " + std::to_string(offset) + " lies beyond the end of the file");
  return checkedLeafHead(offset, p.data());
}

bool PageStore::soundLeafHead(uint32_t offset, const uint8_t* p, LeafHead& h) const {
  const uint16_t attr = getLE16(p);
  h = LeafHead{getLE16(p + 2), getLE32(p + 4), getLE32(p + 8)};
  const auto pointerOk = [&](uint32_t ptr) {
    return ptr == kNone || (ptr % kPageSize == 0 && ptr >= kHeaderSize && uint64_t(ptr) + kPageSize <= fileEnd_);
  };
  const int bytes = p[23];
  return attr <= 3 && (attr & kAttrLeaf) && pointerOk(h.left) && pointerOk(h.right) && h.left != offset &&
         h.right != offset && bytes >= 1 && bytes <= 8 && h.count * size_t(bytes) <= kLeafSpace;
}

PageStore::LeafHead PageStore::checkedLeafHead(uint32_t offset, const uint8_t* p) const {
  LeafHead h;
  if (soundLeafHead(offset, p, h)) return h;
  auto at = "the page at offset " + std::to_string(offset);
  uint16_t attr = getLE16(p);
  if (attr > 3) damage(at + " has the unknown node type " + std::to_string(attr));
  if (!(attr & kAttrLeaf)) damage(at + " is not a leaf");
  if (h.left != kNone) checkPointer(h.left, "a sibling pointer");
  if (h.right != kNone) checkPointer(h.right, "a sibling pointer");
  if (h.left == offset || h.right == offset) damage(at + " is its own sibling");
  damage(at + " has " + std::to_string(h.count) + " keys");
}

Node& PageStore::node(uint32_t offset, const KeyLayout& layout) {
  auto it = nodes_.find(offset);
  if (it != nodes_.end()) {
    if (it->second->layout.keyLength != layout.keyLength)
      damage("the page at offset " + std::to_string(offset) + " is shared by two tags");
    if (updating_) touched_.push_back(offset);
    return *it->second;
  }
  Page page;
  readPage(offset, page.data());
  auto n = std::make_unique<Node>();
  std::string error;
  if (!decodeNode(page.data(), offset, layout, fileEnd_, *n, error)) damage(error);
  Node& ref = *n;
  nodes_.emplace(offset, std::move(n));
  if (updating_) touched_.push_back(offset);
  return ref;
}

Node& PageStore::newNode(const KeyLayout& layout, bool leaf) {
  uint32_t offset = allocPage();
  auto n = std::make_unique<Node>();
  n->offset = offset;
  n->layout = layout;
  n->attr = leaf ? kAttrLeaf : 0;
  n->dirty = true;
  Node& ref = *n;
  nodes_[offset] = std::move(n);
  touched_.push_back(offset);
  pending_.erase(offset);
  changed();
  return ref;
}

uint32_t PageStore::allocPage() {
  if (repacking_) {
    for (;;) {
      uint64_t offset = repackNext_;
      repackNext_ += kPageSize;
      while (keepAt_ < keep_.size() && keep_[keepAt_] < offset) ++keepAt_;
      if (keepAt_ < keep_.size() && keep_[keepAt_] == offset) continue;
      if (offset + kPageSize > 0xFFFFFE00u) throw TableError(name_ + ": the index file is full (4 GB)");
      fileEnd_ = std::max<uint64_t>(fileEnd_, offset + kPageSize);
      changed();
      return uint32_t(offset);
    }
  }
  if (freeHead_ != 0 && freeHead_ != kNone) {
    uint32_t offset = freeHead_;
    checkPointer(offset, "the free-page list");
    if (nodes_.count(offset))
      damage("the free-page list holds the page at offset " + std::to_string(offset) + ", which is in use");
    Page page;
    readPage(offset, page.data());
    uint32_t next = getLE32(page.data());
    if (next != 0 && next != kNone) {
      if (next == offset) damage("the free-page list loops at offset " + std::to_string(offset));
      checkPointer(next, "the free-page list");
    }
    freeHead_ = next;
    changed();
    return offset;
  }
  uint32_t offset = uint32_t(fileEnd_);
  if (fileEnd_ + kPageSize > 0xFFFFFE00u) throw TableError(name_ + ": the index file is full (4 GB)");
  fileEnd_ += kPageSize;
  changed();
  return offset;
}

// Tag headers take two adjacent pages, so they always come from the end of the file.
uint32_t PageStore::allocHeader() {
  if (fileEnd_ + kHeaderSize > 0xFFFFFE00u) throw TableError(name_ + ": the index file is full (4 GB)");
  uint32_t offset = uint32_t(fileEnd_);
  fileEnd_ += kHeaderSize;
  changed();
  return offset;
}

void PageStore::freePage(uint32_t offset) {
  nodes_.erase(offset);
  Page page{};
  putLE32(page.data(), freeHead_ == kNone ? 0 : freeHead_);
  pending_[offset] = page;
  freeHead_ = offset;
  changed();
}

void PageStore::beginRepack(const std::vector<uint32_t>& keep) {
  requireUpdate();
  // Every decoded page of the old trees is about to be overwritten.
  nodes_.clear();
  pending_.clear();
  touched_.clear();
  clearBulkPages();
  ++gen_;
  keep_ = keep;
  std::sort(keep_.begin(), keep_.end());
  keepAt_ = 0;
  repackNext_ = kHeaderSize;
  freeHead_ = 0;
  repacking_ = true;
  changed();
}

void PageStore::endRepack() {
  repacking_ = false;
  uint64_t end = repackNext_;
  for (uint32_t k : keep_) end = std::max<uint64_t>(end, uint64_t(k) + kPageSize);
  // Pages between the last one handed out and a kept page beyond it go on the free list.
  std::vector<uint32_t> spare;
  for (uint64_t p = repackNext_; p < end; p += kPageSize)
    if (!std::binary_search(keep_.begin(), keep_.end(), uint32_t(p))) spare.push_back(uint32_t(p));
  for (auto it = spare.rbegin(); it != spare.rend(); ++it) freePage(*it);
  fileEnd_ = end;
  cutAt_ = end;
  keep_.clear();
  changed();
}

uint32_t PageStore::coveredRecords(uint32_t records) const {
  if (!coveredKnown_) return records;
  return std::min(covered_, records);
}

void PageStore::setCoveredRecords(uint32_t n) {
  requireUpdate();
  if (coveredKnown_ && covered_ == n) return;
  covered_ = n;
  coveredKnown_ = true;
  coveredChanged_ = true;
}

uint32_t PageStore::coveredRecordsNow(bool& known) const {
  uint32_t n = header_.loadLE32(kCoveredOffset);
  known = (n ^ kCoveredCheck) == header_.loadLE32(kCoveredCheckOffset);
  return known ? n : 0;
}

void PageStore::requireChangeable() const {
  if (readOnly_) throw TableError(name_ + ": is open read-only and cannot be changed");
  if (damaged_) throw TableError(name_ + ": is damaged; it must be rebuilt before it can be changed");
}

bool PageStore::lockForUpdate(bool wait) {
  requireChangeable();
  if (updateDepth_ > 0) {
    ++updateDepth_;
    return true;
  }
  if (!file_.lock(kUpdateLockOffset, 1, true, wait)) return false;
  try {
    // Measured before the mapped header is touched, and once per update for the pages stored
    // through the mapping: writers that keep the protocol change the length only under this
    // lock, but another program may have cut the file.
    const uint64_t size = file_.size();
    if (size < kHeaderSize)
      damage("the file was cut short while it was open (it has " + std::to_string(size) + " bytes, its header needs " +
             std::to_string(kHeaderSize) + ")");
    pages_.setFileSize(size);
    if (header_.loadLE32(kCounterOffset) != counter_ || poisoned_) reload();
    if (header_.loadLE32(kMarkOffset) != 0 || unsyncedFromEarlierBoot()) {
      interrupted_ = true;
      // A writer that died may have grown (or cut) the file without moving the counter.
      fileEnd_ = std::max<uint64_t>(fileEnd_, (size + kPageSize - 1) / kPageSize * kPageSize);
    }
    covered_ = coveredRecordsNow(coveredKnown_);
    coveredChanged_ = false;
    header_.storeLE32(kMarkOffset, kMarkSet);
  } catch (const DamageError&) {
    damaged_ = true;
    file_.unlock(kUpdateLockOffset, 1);
    throw;
  } catch (...) {
    file_.unlock(kUpdateLockOffset, 1);
    throw;
  }
  updateDepth_ = 1;
  updating_ = true;
  changed_ = false;
  poisoned_ = false;
  cutAt_ = 0;
  return true;
}

void PageStore::unlockAfterUpdate() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  struct Release {
    PageStore& ix;
    ~Release() {
      ix.updating_ = false;
      ix.repacking_ = false;
      ix.file_.unlock(kUpdateLockOffset, 1);
    }
  } release{*this};
  std::exception_ptr error;
  if (!poisoned_) {
    try {
      flush();
      return;
    } catch (...) {
      // Pages that could not be encoded or written: the mark stays as for an abandoned update.
      error = std::current_exception();
      poisoned_ = true;
    }
  }
  // Nothing of this update reaches the file (or not all of it); the mark stays, so the next
  // updater (or the next open) learns that the index may disagree with the data. The tags'
  // roots and the free list this update moved in memory are read back as the file has them.
  markSync_.finish(false);
  dropCaches();
  try {
    reload();
  } catch (const TableError&) {
    damaged_ = true;
  }
  if (error) std::rethrow_exception(error);
}

// Should the system go down before the next commit flushes the pages, whoever opens the
// index next knows that some of them may be missing.
void PageStore::markPagesWaiting(bool background) {
  BootId b;
  header_.load(kBootOffset, b.data(), b.size());
  if (b == thisBoot()) return;
  header_.store(kBootOffset, thisBoot().data(), thisBoot().size());
  if (background) {
    markSync_.start(file_);
  } else {
    file_.syncData();
  }
}

void PageStore::expectPageWrites() {
  if (updating_ && !readOnly_) markPagesWaiting(true);
}

void PageStore::flush() {
  markSync_.finish();
  if (changed_) {
    TableSeams::current().beforeIndexPagesWritten();
    markPagesWaiting(false);
    unflushed_ = true;
    writeChangedPages();
    writeRoots();
    if (cutAt_ != 0) {
      // Pages the same update took after the repack (a split of the key it then wrote) lie past
      // where the repack ended, and stay.
      const uint64_t cut = std::max(cutAt_, fileEnd_);
      const uint64_t size = file_.size();
      if (size > cut) file_.truncate(cut);
      pages_.setFileSize(std::min(size, cut));
    }
    cutAt_ = 0;
    // Root, free list, covered records and counter, then the cleared in-update mark last.
    header_.storeLE32(0, listRoot());
    header_.storeLE32(4, freeHead_);
    if (coveredChanged_) {
      header_.storeLE32(kCoveredOffset, covered_);
      header_.storeLE32(kCoveredCheckOffset, covered_ ^ kCoveredCheck);
      coveredChanged_ = false;
    }
    header_.storeLE32(kCounterOffset, ++counter_);
    header_.storeLE32(kMarkOffset, 0);
    changed_ = false;
    touched_.clear();
    return;
  }
  touched_.clear();
  if (coveredChanged_) {
    header_.storeLE32(kCoveredOffset, covered_);
    header_.storeLE32(kCoveredCheckOffset, covered_ ^ kCoveredCheck);
    coveredChanged_ = false;
  }
  header_.storeLE32(kMarkOffset, 0);
}

// Every page the update changed, once: decoded nodes encoded, staged images and bulk pages
// as they are.
void PageStore::writeChangedPages() {
  out_.clear();
  for (uint32_t offset : touched_) {
    auto it = nodes_.find(offset);
    if (it == nodes_.end() || !it->second->dirty) continue;
    Node& n = *it->second;
    n.dirty = false;
    const uint8_t* page = encodeImage(n);
    if (!page) damage("the page at offset " + std::to_string(n.offset) + " holds more than a page can take back");
    out_.push_back(OutPage{n.offset, UINT32_MAX, page});
  }
#ifndef NDEBUG
  for (auto& [offset, n] : nodes_)
    if (n->dirty) throw std::logic_error(name_ + ": a changed page was not reached through the cache");
#endif
  for (auto& [offset, page] : pending_) out_.push_back(OutPage{offset, UINT32_MAX - 1, page.data()});
  for (size_t i = 0; i < bulkOffsets_.size(); ++i) out_.push_back(OutPage{bulkOffsets_[i], uint32_t(i), bulkPage(i)});
  std::sort(out_.begin(), out_.end(), [](const OutPage& a, const OutPage& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.rank > b.rank;
  });
  // Runs of adjacent pages, each in one write where it is long (a rebuild's pages, each
  // written once: the first store to each small page of the mapping would cost more) or
  // reaches past the end of the file; the few scattered pages of an everyday update are
  // stored through the mapping instead, where the same pages are written again and again.
  constexpr size_t kLongRun = 8;
  // The file's size was measured when the update took the lock (and follows this handle's
  // own growing and cutting since).
  size_t runStart = 0;
  uint64_t runEnd = 0;
  pieces_.clear();
  auto emit = [&] {
    if (pieces_.empty()) return;
    bool stored = pieces_.size() < kLongRun && runEnd <= pages_.fileSize();
    for (size_t j = 0; stored && j < pieces_.size(); ++j)
      stored = pages_.store(runStart + j * kPageSize, pieces_[j].data, kPageSize);
    if (!stored) {
      file_.write(runStart, pieces_.data(), pieces_.size());
      if (runEnd > pages_.fileSize()) pages_.setFileSize(runEnd);
    }
    pieces_.clear();
  };
  for (size_t i = 0; i < out_.size(); ++i) {
    if (i > 0 && out_[i].offset == out_[i - 1].offset) continue;  // the winner came first
    if (pieces_.empty() || out_[i].offset != runEnd) {
      emit();
      runStart = out_[i].offset;
    }
    pieces_.push_back(FileHandle::Piece{out_[i].data, kPageSize});
    runEnd = uint64_t(out_[i].offset) + kPageSize;
  }
  emit();
  pending_.clear();
  clearBulkPages();
}

void PageStore::syncCommitted(bool closing) {
  if (readOnly_) return;
  if (updating_) {
    markSync_.finish();
    file_.syncData();
    unflushed_ = false;
    return;
  }
  BootId b;
  header_.load(kBootOffset, b.data(), b.size());
  const bool waiting = b == thisBoot();
  if (!unflushed_ && !(closing && waiting)) return;
  file_.lock(kUpdateLockOffset, 1, true, true);
  struct Release {
    FileHandle& f;
    ~Release() { f.unlock(kUpdateLockOffset, 1); }
  } release{file_};
  // Every update that writes pages moves the counter, and one that died half-way leaves its
  // mark: when neither happened since this handle's last flush, and it wrote nothing since,
  // everything is on the disk already.
  const uint32_t counter = header_.loadLE32(kCounterOffset);
  const bool onDisk = !unflushed_ && syncedKnown_ && counter == syncedCounter_ && header_.loadLE32(kMarkOffset) == 0;
  if (!onDisk) file_.syncData();
  syncedCounter_ = counter;
  syncedKnown_ = true;
  unflushed_ = false;
  // The mark stays while the table is open: the next update then needs no flush of its own.
  // Whoever closes last after a flush clears it; should the system go down before that, the
  // next open merely rebuilds what was complete.
  if (closing) {
    header_.load(kBootOffset, b.data(), b.size());
    if (b == thisBoot()) {
      const BootId none{};
      header_.store(kBootOffset, none.data(), none.size());
    }
  }
}

bool PageStore::refreshIfChanged() {
  if (updating_) return false;
  if (header_.loadLE32(kCounterOffset) == counter_) return false;
  try {
    reload();
  } catch (const DamageError&) {
    // Perhaps caught half-way through another handle's write: look again under the lock.
    bool locked = waitForWriters();
    try {
      reload();
    } catch (const DamageError&) {
      if (locked) file_.unlock(kUpdateLockOffset, 1);
      // A writer still at work past the wait: what was read may be its change half-done.
      if (!locked) throwHeldPastTheWait(name_);
      damaged_ = true;
      throw;
    } catch (...) {
      if (locked) file_.unlock(kUpdateLockOffset, 1);
      damaged_ = true;
      throw;
    }
    if (locked) file_.unlock(kUpdateLockOffset, 1);
  }
  return true;
}

}  // namespace xbase::cdx
