// Large temporary buffers for bulk work (the keys of a whole table, their sort, the pages of
// a rebuilt index, the memo pointers of a search and its reading windows): uninitialised, taken from the system in one
// piece and, where it offers them, on huge pages. On a virtual machine the first touch of each small page of fresh
// memory costs more than the work done in it; a huge page is touched once for 512 of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace runtime {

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

// A growing array of plain values in scratch memory: a hundred thousand records' worth of
// places or texts taken on huge pages instead of one fresh small page after another.
template <typename T>
class ScratchArray {
  static_assert(std::is_trivially_copyable_v<T>, "scratch memory holds plain values only");

 public:
  ScratchArray() = default;
  ScratchArray(ScratchArray&& other) noexcept
      : memory_(std::move(other.memory_)),
        data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ScratchArray& operator=(ScratchArray&& other) noexcept {
    if (this != &other) {
      memory_ = std::move(other.memory_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  void reserve(size_t count) {
    if (count > capacity_) {
      data_ = reinterpret_cast<T*>(memory_.reserve(count * sizeof(T), size_ * sizeof(T)));
      capacity_ = memory_.capacity() / sizeof(T);
    }
  }
  void push_back(const T& value) {
    if (size_ == capacity_) reserve(capacity_ < 64 ? 64 : 2 * capacity_);
    data_[size_++] = value;
  }
  void append(const T* values, size_t count) {
    if (size_ + count > capacity_) reserve(std::max(size_ + count, 2 * capacity_));
    if (count) std::memcpy(data_ + size_, values, count * sizeof(T));
    size_ += count;
  }
  // count copies of value, in place of what it held.
  void assign(size_t count, const T& value) {
    size_ = 0;
    reserve(count);
    std::fill(data_, data_ + count, value);
    size_ = count;
  }
  void clear() { size_ = 0; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t at) { return data_[at]; }
  const T& operator[](size_t at) const { return data_[at]; }

 private:
  ScratchMemory memory_;
  T* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

}  // namespace runtime
