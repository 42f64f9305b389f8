#include "platform/runtime/scratch_memory.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace runtime {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kSmallPage = 4096;
// From this size on a buffer takes a whole huge page: on a virtual machine zeroing one costs
// less than the faults of the 32 small pages this size needs.
constexpr size_t kWorthAHugePage = size_t(128) << 10;

}  // namespace

ScratchMemory::ScratchMemory(ScratchMemory&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      mappedLength_(std::exchange(other.mappedLength_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ScratchMemory& ScratchMemory::operator=(ScratchMemory&& other) noexcept {
  if (this != &other) {
    release();
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedLength_ = std::exchange(other.mappedLength_, 0);
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void ScratchMemory::release() {
  if (mapped_) munmap(mapped_, mappedLength_);
  mapped_ = nullptr;
  mappedLength_ = 0;
  data_ = nullptr;
  capacity_ = 0;
}

uint8_t* ScratchMemory::reserve(size_t bytes, size_t keep) {
  if (bytes <= capacity_) return data_;
  // Buffers worth a huge page start at a huge-page boundary, so that every huge page they
  // cover can be one; the address space beyond what is touched costs nothing.
  const bool huge = bytes >= kWorthAHugePage;
  const size_t align = huge ? kHugePage : kSmallPage;
  const size_t length = (bytes + align - 1) / align * align;
  const size_t mapLength = length + (huge ? kHugePage : 0);
  void* m = mmap(nullptr, mapLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<uint8_t*>(m);
  if (huge) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(start);
    start += (kHugePage - at % kHugePage) % kHugePage;
#ifdef MADV_HUGEPAGE
    madvise(start, length, MADV_HUGEPAGE);  // advice only: without huge pages it works as well
#endif
  }
  if (keep > capacity_) keep = capacity_;
  if (keep) std::memcpy(start, data_, keep);
  release();
  mapped_ = m;
  mappedLength_ = mapLength;
  data_ = start;
  capacity_ = length;
  return data_;
}

}  // namespace runtime
