// An index file's pages written through a shared mapping of the file instead of a write
// system call each: the pages one update changes lie scattered over the file, and on a
// virtual machine each system call costs more than the page it writes. What is stored here
// is in the system's page cache at once, as a write's bytes would be, so other handles read
// it at once, a killed process leaves exactly what it stored, and a flush of the file
// (fdatasync) takes it to the disk.
//
// Only bytes wholly inside the file as last measured are stored this way (touching the
// mapping past the end of the file would be a fault, not an error): the file grows, and is
// cut, through the file handle, and its owner tells the map the new size. Whoever cuts the
// file does so under the lock the writers share, so the size measured under it holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/table/file_handle.h"

namespace xbase {

class PageMap {
 public:
  PageMap() = default;
  ~PageMap() { detach(); }
  PageMap(const PageMap&) = delete;
  PageMap& operator=(const PageMap&) = delete;

  // Maps `file` when it is writable (otherwise every store answers false); `file` must
  // outlive the mapping.
  void attach(FileHandle& file);
  void detach();
  // The file's size as its owner last measured or made it.
  void setFileSize(uint64_t size);
  uint64_t fileSize() const { return size_; }
  // Stores `length` bytes at `offset` when the mapping holds them inside the file; answers
  // false, storing nothing, otherwise (the caller writes them through the file handle).
  bool store(uint64_t offset, const void* data, size_t length);

 private:
  void map(uint64_t atLeast);

  FileHandle* file_ = nullptr;
  uint8_t* base_ = nullptr;
  uint64_t mapped_ = 0;
  uint64_t size_ = 0;
};

}  // namespace xbase
