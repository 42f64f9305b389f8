/*
 * Serves header reads and writes from one shared mapping, or by positioned I/O on the file
 * whenever base_ is null. Accesses first settle an earlier cut through afterCut, then touch the
 * page, then ask the guard through checkAccess whether that touch faulted. base_ and slot_ are set
 * and cleared together, and cut_ is raised only once the mapping is gone. Accesses use file_
 * unchecked, so attach must come first.
 */
#include "platform/table/header_map.h"

#include <sys/mman.h>

#include <cstring>

#include "platform/table/byte_order.h"
#include "platform/table/mapping_guard.h"
#include "platform/table/table_error.h"

namespace xbase {

HeaderMap::~HeaderMap() { detach(); }

void HeaderMap::attach(FileHandle& file) {
  detach();
  file_ = &file;
  // A page wholly past the end of the file cannot be read through the mapping: an empty file
  // is left to positioned reads, and one cut to nothing later is caught by the guard.
  if (file.size() > 0) map();
}

void HeaderMap::map() const {
  const bool writable = file_->writable();
  void* p = ::mmap(nullptr, kLength, PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, file_->fd(), 0);
  if (p == MAP_FAILED) return;
  slot_ = MappingGuard::enrol(p, kLength, writable);
  if (slot_ < 0) {
    ::munmap(p, kLength);
    // base_ stays null, so a mapping the guard did not enrol is never read or written.
    return;
  }
  base_ = static_cast<uint8_t*>(p);
}

void HeaderMap::detach() {
  unmap();
  cut_ = false;
  file_ = nullptr;
}

void HeaderMap::unmap() const {
  if (!base_) return;
  // Withdrawn while still mapped: after munmap the system may give the same addresses to another
  // mapping.
  MappingGuard::withdraw(slot_);
  ::munmap(base_, kLength);
  base_ = nullptr;
  slot_ = -1;
}

void HeaderMap::checkAccess() const {
  if (!MappingGuard::faulted(slot_)) return;
  unmap();
  cut_ = true;
  throwCutShort(file_->path(), "it has " + std::to_string(file_->size()) + " bytes");
}

void HeaderMap::afterCut(size_t end) const {
  // Every access is reported as the cut until the file holds the bytes again (restored), and
  // then the mapping is made anew.
  const uint64_t size = file_->size();
  // A loadLE32 at offset 8 passes end 12: a file of 10 bytes throws again, one of 12 is mapped
  // anew.
  if (size < end) throwCutShort(file_->path(), "it has " + std::to_string(size) + " bytes");
  cut_ = false;
  map();
}

uint32_t HeaderMap::loadLE32(size_t offset) const {
  if (cut_) afterCut(offset + 4);
  if (base_) {
    uint32_t v = __atomic_load_n(reinterpret_cast<const uint32_t*>(base_ + offset), __ATOMIC_ACQUIRE);
    // Checked before v is used, since a faulted load holds no file data.
    checkAccess();
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return getLE32(b);
  }
  uint8_t b[4];
  file_->readExact(offset, b, 4);
  return getLE32(b);
}

// Undoes the little-endian reading to get the file's bytes back: 00 00 01 02 loads as 0x02010000,
// is put back as those four bytes, and reads big-endian as 258.
uint32_t HeaderMap::loadBE32(size_t offset) const {
  uint32_t le = loadLE32(offset);
  uint8_t b[4];
  putLE32(b, le);
  return getBE32(b);
}

void HeaderMap::storeLE32(size_t offset, uint32_t value) {
  uint8_t b[4];
  putLE32(b, value);
  if (cut_) afterCut(offset + 4);
  // A read-only file is mapped without PROT_WRITE, so a store through base_ would fault.
  if (base_ && file_->writable()) {
    uint32_t v;
    std::memcpy(&v, b, 4);
    noteIo(IoEvent::Write, file_->path(), offset, 4);
    __atomic_store_n(reinterpret_cast<uint32_t*>(base_ + offset), v, __ATOMIC_RELEASE);
    checkAccess();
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
  if (cut_) afterCut(offset + length);
  // A block that crosses the page's end goes wholly through the file: offset 4090 with length 10
  // ends at 4100, past 4096.
  if (base_ && offset + length <= kLength) {
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    std::memcpy(out, base_ + offset, length);
    checkAccess();
    return;
  }
  file_->readExact(offset, out, length);
}

void HeaderMap::store(size_t offset, const void* in, size_t length) {
  if (cut_) afterCut(offset + length);
  if (base_ && file_->writable() && offset + length <= kLength) {
    noteIo(IoEvent::Write, file_->path(), offset, length);
    std::memcpy(base_ + offset, in, length);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    checkAccess();
    return;
  }
  file_->write(offset, in, length);
}

}  // namespace xbase
