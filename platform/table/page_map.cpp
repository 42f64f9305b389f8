#include "platform/table/page_map.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/table/mapping_guard.h"

namespace xbase {

namespace {

// The mapping covers room for growth, so that it is made again only when the file has
// doubled; address space that is never touched costs nothing.
constexpr uint64_t kMinimumMapping = uint64_t(16) << 20;
constexpr uint64_t kMostMapped = uint64_t(4) << 30;  // the files mapped here never grow past 4 GB

}  // namespace

void PageMap::attach(FileHandle& file) {
  detach();
  if (!file.isOpen() || !file.writable()) return;
  file_ = &file;
  size_ = file.size();
  map(size_);
}

void PageMap::detach() {
  unmap();
  file_ = nullptr;
  size_ = 0;
}

void PageMap::unmap() {
  if (base_) {
    MappingGuard::withdraw(slot_);
    ::munmap(base_, mapped_);
  }
  base_ = nullptr;
  slot_ = -1;
  mapped_ = 0;
}

void PageMap::map(uint64_t atLeast) {
  unmap();
  const uint64_t length = std::min(kMostMapped, std::max(kMinimumMapping, atLeast * 2));
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file_->fd(), 0);
  if (p == MAP_FAILED) return;  // every access then goes through the file handle
  slot_ = MappingGuard::enrol(p, length, true);
  if (slot_ < 0) {
    ::munmap(p, length);
    return;
  }
  base_ = static_cast<uint8_t*>(p);
  mapped_ = length;
}

void PageMap::setFileSize(uint64_t size) {
  size_ = size;
  if (file_ && size > mapped_ && mapped_ < kMostMapped) map(size);
}

void PageMap::checkAccess() {
  if (!MappingGuard::faulted(slot_)) return;
  // The pages replaced by zeros must not stay in the mapping: it is made anew over the file as
  // it is now.
  const uint64_t size = file_->size();
  map(size);
  size_ = size;
  throwCutShort(file_->path(), "it has " + std::to_string(size) + " bytes");
}

bool PageMap::store(uint64_t offset, const void* data, size_t length) {
  if (!holds(offset, length)) return false;
  noteIo(IoEvent::Write, file_->path(), offset, length);
  std::memcpy(base_ + offset, data, length);
  checkAccess();
  return true;
}

bool PageMap::load(uint64_t offset, void* out, size_t length) {
  if (!holds(offset, length)) return false;
  std::memcpy(out, base_ + offset, length);
  checkAccess();
  return true;
}

bool PageMap::tryLoad(uint64_t offset, void* out, size_t length) {
  if (!holds(offset, length)) return false;
  std::memcpy(out, base_ + offset, length);
  if (!MappingGuard::faulted(slot_)) return true;
  // The page of zeros the guard put there must not stay in the mapping.
  map(size_);
  return false;
}

PageMap::Probe PageMap::probe(uint64_t offset) {
  if (!holds(offset, 1)) return kUnknown;
  (void)__atomic_load_n(base_ + offset, __ATOMIC_RELAXED);
  if (!MappingGuard::faulted(slot_)) return kInside;
  // The page of zeros the guard put there must not stay in the mapping.
  map(size_);
  return kCut;
}

}  // namespace xbase
