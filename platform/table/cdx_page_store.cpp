#include "platform/table/cdx_page_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/table/byte_order.h"

namespace xbase::cdx {

namespace {

// Decoded pages kept between operations; beyond this the clean ones are dropped.
constexpr size_t kMaxCachedNodes = 40000;

}  // namespace

PageStore::PageStore(FileHandle file, bool readOnly)
    : file_(std::move(file)), readOnly_(readOnly), name_(fileNameOf(file_.path())) {}

bool PageStore::distrustOldPages() {
  if (!interrupted_) return false;
  if (!freeListDropped_) {
    freeHead_ = 0;
    freeListDropped_ = true;
    changed();
  }
  return true;
}

void PageStore::readHeaderFields(const uint8_t* h) {
  counter_ = getLE32(h + kCounterOffset);
  freeHead_ = getLE32(h + 4);
  if (freeHead_ != 0 && freeHead_ != kNone) checkPointer(freeHead_, "the free-page list");
}

void PageStore::checkMarkAtOpen() {
  uint8_t mark[4];
  file_.readExact(kMarkOffset, mark, 4);
  if (getLE32(mark) == 0) return;
  // The mark without an updater holding the lock: one died half-way.
  if (file_.lock(kUpdateLockOffset, 1, !readOnly_, false)) {
    file_.unlock(kUpdateLockOffset, 1);
    interrupted_ = true;
  }
}

void PageStore::writeRootPointer(uint32_t headerOffset, uint32_t root) {
  uint8_t b[4];
  putLE32(b, root);
  file_.write(headerOffset, b, 4);
}

// A shared hold on the update lock, so that no writer is half-way. The wait is bounded: the
// writer may be another handle of this very thread, which cannot finish while we wait.
bool PageStore::waitForWriters() {
  for (int i = 0; i < 200; ++i) {
    if (file_.lock(kUpdateLockOffset, 1, false, false)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void PageStore::trimCache() {
  if (updating_ || nodes_.size() <= kMaxCachedNodes) return;
  dropCaches();
}

void PageStore::dropCaches() {
  nodes_.clear();
  pending_.clear();
  touched_.clear();
  ++gen_;
}

void PageStore::readPage(uint32_t offset, uint8_t* page) const {
  auto it = pending_.find(offset);
  if (it != pending_.end()) {
    std::memcpy(page, it->second.data(), kPageSize);
    return;
  }
  if (file_.readSome(offset, page, kPageSize) != kPageSize)
    damage("the page at offset " + std::to_string(offset) + " lies beyond the end of the file");
}

Node& PageStore::node(uint32_t offset, const KeyLayout& layout) {
  auto it = nodes_.find(offset);
  if (it != nodes_.end()) {
    if (it->second->layout.keyLength != layout.keyLength)
      damage("the page at offset " + std::to_string(offset) + " is shared by two tags");
    // Every page an update changes is reached through here or newNode, so the pages to write
    // at its end are among these, not the whole cache.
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
  if (freeHead_ != 0 && freeHead_ != kNone) {
    uint32_t offset = freeHead_;
    checkPointer(offset, "the free-page list");
    if (nodes_.count(offset)) damage("the free-page list holds the page at offset " + std::to_string(offset) + ", which is in use");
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

bool PageStore::lockForUpdate(bool wait) {
  if (readOnly_) throw TableError(name_ + ": is open read-only and cannot be changed");
  if (damaged_) throw TableError(name_ + ": is damaged; it must be rebuilt before it can be changed");
  if (updateDepth_ > 0) {
    ++updateDepth_;
    return true;
  }
  if (!file_.lock(kUpdateLockOffset, 1, true, wait)) return false;
  try {
    std::array<uint8_t, kMarkOffset + 4>& h = head_;
    file_.readExact(0, h.data(), h.size());
    if (getLE32(h.data() + kCounterOffset) != counter_ || poisoned_) reload();
    if (getLE32(h.data() + kMarkOffset) != 0) {
      interrupted_ = true;
      // A writer that died may have grown the file without moving the counter.
      fileEnd_ = std::max<uint64_t>(fileEnd_, (file_.size() + kPageSize - 1) / kPageSize * kPageSize);
    }
    uint8_t mark[4];
    putLE32(mark, kMarkSet);
    file_.write(kMarkOffset, mark, 4);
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
  return true;
}

void PageStore::unlockAfterUpdate() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  struct Release {
    PageStore& ix;
    ~Release() {
      ix.updating_ = false;
      ix.file_.unlock(kUpdateLockOffset, 1);
    }
  } release{*this};
  if (poisoned_) {
    // Nothing of this update reaches the file; the mark stays, so the next updater (or the
    // next open) learns that the index may disagree with the data.
    dropCaches();
    try {
      reload();
    } catch (const TableError&) {
      damaged_ = true;
    }
    return;
  }
  try {
    flush();
  } catch (...) {
    poisoned_ = true;
    dropCaches();
    throw;
  }
}

void PageStore::flush() {
  if (changed_) {
    for (uint32_t offset : touched_) {
      auto it = nodes_.find(offset);
      if (it == nodes_.end() || !it->second->dirty) continue;
      it->second->dirty = false;
      encodeNode(*it->second, pending_[offset].data());
    }
#ifndef NDEBUG
    for (auto& [offset, n] : nodes_)
      if (n->dirty) throw std::logic_error(name_ + ": a changed page was not reached through the cache");
#endif
    // Adjacent pages go out in one write.
    std::vector<uint8_t> run;
    run.reserve(pending_.size() * kPageSize);
    uint32_t runStart = 0;
    auto emit = [&] {
      if (!run.empty()) file_.write(runStart, run.data(), run.size());
      run.clear();
    };
    for (auto& [offset, page] : pending_) {
      if (!run.empty() && offset != runStart + run.size()) emit();
      if (run.empty()) runStart = offset;
      run.insert(run.end(), page.begin(), page.end());
      // The header bytes written last below must carry what this update put on page 0.
      if (offset == 0) std::memcpy(head_.data(), page.data(), head_.size());
    }
    emit();
    pending_.clear();
    writeRoots();
    // Root, free list and counter go out together with the cleared in-update mark.
    putLE32(head_.data(), listRoot());
    putLE32(head_.data() + 4, freeHead_);
    putLE32(head_.data() + kCounterOffset, ++counter_);
    putLE32(head_.data() + kMarkOffset, 0);
    file_.write(0, head_.data(), head_.size());
    changed_ = false;
    touched_.clear();
    return;
  }
  touched_.clear();
  uint8_t clear[4] = {0, 0, 0, 0};
  file_.write(kMarkOffset, clear, 4);
}

bool PageStore::refreshIfChanged() {
  if (updating_) return false;
  uint8_t b[4];
  file_.readExact(kCounterOffset, b, 4);
  if (getLE32(b) == counter_) return false;
  try {
    reload();
  } catch (const DamageError&) {
    // Perhaps caught half-way through another handle's write: look again under the lock.
    bool locked = waitForWriters();
    try {
      reload();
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
