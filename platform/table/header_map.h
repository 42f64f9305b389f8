// The first page of an open file mapped into memory, so that the header fields every
// operation looks at (a record count, a change counter, the next free memo block, the index's
// in-update mark) are read and written without a system call. The mapping shares the
// system's page cache with every other handle's reads and writes, so what another process
// wrote is seen at once and what is stored here reaches their reads at once; it is flushed
// with the file (fdatasync). Where the system cannot map the file, each access falls back to
// a positioned read or write. A file found cut short under the mapping (mapping_guard.h) is
// reported as a TableError naming it, at that access and every later one, until the file
// holds the header again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/table/file_handle.h"

namespace xbase {

class HeaderMap {
 public:
  static constexpr size_t kLength = 4096;

  HeaderMap() = default;
  ~HeaderMap();
  HeaderMap(const HeaderMap&) = delete;
  HeaderMap& operator=(const HeaderMap&) = delete;

  // Maps the first page of `file`, which must hold at least one byte and must outlive the
  // mapping (or the next attach). Writable when the file is.
  void attach(FileHandle& file);
  void detach();

  // Offsets of 32-bit fields are multiples of 4.
  uint32_t loadLE32(size_t offset) const;
  uint32_t loadBE32(size_t offset) const;
  void storeLE32(size_t offset, uint32_t value);
  void storeBE32(size_t offset, uint32_t value);
  void load(size_t offset, void* out, size_t length) const;
  void store(size_t offset, const void* in, size_t length);

 private:
  void map() const;
  void unmap() const;
  // Reports an access that met the file cut short under the mapping.
  void checkAccess() const;
  // An access after that, reaching up to `end`.
  void afterCut(size_t end) const;

  FileHandle* file_ = nullptr;
  // Dropped by a const access that finds the file cut short, made again once it is whole.
  mutable uint8_t* base_ = nullptr;
  mutable int slot_ = -1;
  mutable bool cut_ = false;
};

}  // namespace xbase
