// Large temporary buffers for bulk work (the keys of a whole table, their sort, the pages of
// a rebuilt index, the memo pointers of a search and its reading windows): uninitialised, taken from the system in one
// piece and, where it offers them, on huge pages. On a virtual machine the first touch of each small page of fresh
// memory costs more than the work done in it; a huge page is touched once for 512 of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xbase {

class ScratchMemory {
 public:
  ScratchMemory() = default;
  ~ScratchMemory() { release(); }
  ScratchMemory(ScratchMemory&& other) noexcept;
  ScratchMemory& operator=(ScratchMemory&& other) noexcept;
  ScratchMemory(const ScratchMemory&) = delete;
  ScratchMemory& operator=(const ScratchMemory&) = delete;

  // Room for at least `bytes`; the first `keep` bytes stay as they were (copied when the
  // buffer moves), the rest is uninitialised. Throws std::bad_alloc when the system has no
  // room. Answers the start, which stays until the next reserve that grows it.
  uint8_t* reserve(size_t bytes, size_t keep = 0);
  uint8_t* data() const { return data_; }
  size_t capacity() const { return capacity_; }
  void release();

 private:
  void* mapped_ = nullptr;  // what the system handed out (data_ lies within)
  size_t mappedLength_ = 0;
  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace xbase
