#include "platform/table/scratch_memory.h"

#include <gtest/gtest.h>

#include <cstring>

using xbase::ScratchMemory;

namespace {

// Growing keeps what the caller asked to keep, whether the buffer moves from small pages to
// huge ones or within either; buffers of huge-page size start on a huge-page boundary.
TEST(ScratchMemory, GrowingKeepsTheBytesAskedFor) {
  ScratchMemory m;
  EXPECT_EQ(m.data(), nullptr);
  const size_t sizes[] = {100, 5000, size_t(3) << 20, size_t(9) << 20};
  size_t filled = 0;
  for (size_t size : sizes) {
    uint8_t* p = m.reserve(size, filled);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(m.capacity(), size);
    for (size_t i = 0; i < filled; ++i) ASSERT_EQ(p[i], uint8_t(i * 7)) << "size " << size << " at " << i;
    for (size_t i = filled; i < size; ++i) p[i] = uint8_t(i * 7);
    filled = size;
    if (size >= (size_t(2) << 20)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t(2) << 20), 0u);
    }
  }
  // Asking for less is a no-op; moving hands the buffer over.
  uint8_t* before = m.data();
  EXPECT_EQ(m.reserve(10), before);
  ScratchMemory moved = std::move(m);
  EXPECT_EQ(moved.data(), before);
  EXPECT_EQ(m.data(), nullptr);
  moved.release();
  EXPECT_EQ(moved.capacity(), 0u);
}

}  // namespace
