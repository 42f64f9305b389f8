#include "platform/table/page_map.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace xbase {

namespace {

// The mapping covers room for growth, so that it is made again only when the file has
// doubled; address space that is never touched costs nothing.
constexpr uint64_t kMinimumMapping = uint64_t(16) << 20;
constexpr uint64_t kMostMapped = uint64_t(4) << 30;  // an index file never grows past 4 GB

}  // namespace

void PageMap::attach(FileHandle& file) {
  detach();
  if (!file.isOpen() || !file.writable()) return;
  file_ = &file;
  size_ = file.size();
  map(size_);
}

void PageMap::detach() {
  if (base_) ::munmap(base_, mapped_);
  base_ = nullptr;
  mapped_ = 0;
  file_ = nullptr;
  size_ = 0;
}

void PageMap::map(uint64_t atLeast) {
  if (base_) ::munmap(base_, mapped_);
  base_ = nullptr;
  mapped_ = 0;
  const uint64_t length = std::min(kMostMapped, std::max(kMinimumMapping, atLeast * 2));
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file_->fd(), 0);
  if (p == MAP_FAILED) return;  // every page then goes through the file handle
  base_ = static_cast<uint8_t*>(p);
  mapped_ = length;
}

void PageMap::setFileSize(uint64_t size) {
  size_ = size;
  if (file_ && size > mapped_ && mapped_ < kMostMapped) map(size);
}

bool PageMap::store(uint64_t offset, const void* data, size_t length) {
  if (!base_ || offset + length > size_ || offset + length > mapped_) return false;
  noteIo(IoEvent::Write, file_->path(), offset, length);
  std::memcpy(base_ + offset, data, length);
  return true;
}

}  // namespace xbase
