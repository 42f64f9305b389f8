#include "platform/table/header_map.h"

#include <sys/mman.h>

#include <cstring>

#include "platform/table/byte_order.h"
#include "platform/table/table_error.h"

namespace xbase {

HeaderMap::~HeaderMap() { detach(); }

void HeaderMap::attach(FileHandle& file) {
  detach();
  file_ = &file;
  // A page wholly past the end of the file could not be read through the mapping; the files
  // mapped here never shrink below their header, so only an empty file is left to the reads.
  if (file.size() == 0) return;
  int prot = PROT_READ | (file.writable() ? PROT_WRITE : 0);
  void* p = ::mmap(nullptr, kLength, prot, MAP_SHARED, file.fd(), 0);
  if (p != MAP_FAILED) base_ = static_cast<uint8_t*>(p);
}

void HeaderMap::detach() {
  if (base_) ::munmap(base_, kLength);
  base_ = nullptr;
  file_ = nullptr;
}

uint32_t HeaderMap::loadLE32(size_t offset) const {
  if (base_) {
    uint32_t v = __atomic_load_n(reinterpret_cast<const uint32_t*>(base_ + offset), __ATOMIC_ACQUIRE);
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return getLE32(b);
  }
  uint8_t b[4];
  file_->readExact(offset, b, 4);
  return getLE32(b);
}

uint32_t HeaderMap::loadBE32(size_t offset) const {
  uint32_t le = loadLE32(offset);
  uint8_t b[4];
  putLE32(b, le);
  return getBE32(b);
}

void HeaderMap::storeLE32(size_t offset, uint32_t value) {
  uint8_t b[4];
  putLE32(b, value);
  if (base_ && file_->writable()) {
    uint32_t v;
    std::memcpy(&v, b, 4);
    noteIo(IoEvent::Write, file_->path(), offset, 4);
    __atomic_store_n(reinterpret_cast<uint32_t*>(base_ + offset), v, __ATOMIC_RELEASE);
    return;
  }
  file_->write(offset, b, 4);
}

void HeaderMap::storeBE32(size_t offset, uint32_t value) {
  uint8_t b[4];
  putBE32(b, value);
  storeLE32(offset, getLE32(b));
}

void HeaderMap::load(size_t offset, void* out, size_t length) const {
  if (base_ && offset + length <= kLength) {
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    std::memcpy(out, base_ + offset, length);
    return;
  }
  file_->readExact(offset, out, length);
}

void HeaderMap::store(size_t offset, const void* in, size_t length) {
  if (base_ && file_->writable() && offset + length <= kLength) {
    noteIo(IoEvent::Write, file_->path(), offset, length);
    std::memcpy(base_ + offset, in, length);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    return;
  }
  file_->write(offset, in, length);
}

}  // namespace xbase
