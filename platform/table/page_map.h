// A file's bytes read and written through a shared mapping instead of a system call each: the
// pages an index update changes come back again and again, and on a virtual machine each
// system call costs more than the bytes it moves (the first touch of a page costs more still:
// bytes touched once, like memo blocks cleared at a commit, go through the file handle). What
// is stored here is in the system's page cache at once, as a write's bytes would be, so other
// handles read it at once, a killed process leaves exactly what it stored, and a flush of the
// file (fdatasync) takes it to the disk.
//
// Only bytes wholly inside the file as last measured are reached this way (touching the
// mapping past the end of the file would be a fault, not an error): the file grows, and is
// cut, through the file handle, and its owner tells the map the new size. Whoever cuts the
// file does so under the lock the writers share, so the size measured under it holds; a file
// cut by anything else is caught by the guard (mapping_guard.h) and reported.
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

  // Maps `file` when it is writable (otherwise every access answers false); `file` must
  // outlive the mapping.
  void attach(FileHandle& file);
  void detach();
  // The file's size as its owner last measured or made it.
  void setFileSize(uint64_t size);
  uint64_t fileSize() const { return size_; }
  // Each answers false, touching nothing, when the mapping does not hold the bytes inside the
  // file (the caller then uses the file handle), and throws TableError naming the file when
  // the file turned out to have been cut short under the mapping.
  bool store(uint64_t offset, const void* data, size_t length);
  bool load(uint64_t offset, void* out, size_t length);
  // Like load, for reads that have a second way to the bytes: a file cut short under the
  // mapping answers false (the mapping made anew) instead of throwing, so that the caller asks
  // the file, which tells what is missing. A cut inside the last page is not seen here: the
  // bytes past the end read as zeros, which the caller must not take for data.
  bool tryLoad(uint64_t offset, void* out, size_t length);
  // Whether the page that holds byte `offset` is still part of the file, asked by touching it
  // (a page past the end of a file cut short faults, and the guard catches it): kInside,
  // kCut, or kUnknown when the mapping does not hold the byte (the caller measures the file).
  enum Probe { kUnknown, kInside, kCut };
  Probe probe(uint64_t offset);

 private:
  void map(uint64_t atLeast);
  void unmap();
  bool holds(uint64_t offset, size_t length) const {
    return base_ && offset + length <= size_ && offset + length <= mapped_;
  }
  // After touching the mapping: reports a file cut short under it.
  void checkAccess();

  FileHandle* file_ = nullptr;
  uint8_t* base_ = nullptr;
  int slot_ = -1;
  uint64_t mapped_ = 0;
  uint64_t size_ = 0;
};

}  // namespace xbase
