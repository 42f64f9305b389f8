#include "platform/runtime/scratch_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using runtime::ScratchArray;
using runtime::ScratchMemory;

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

// A growing array keeps its values across every move of its memory, and one handed over
// leaves the other empty and usable again.
TEST(ScratchArray, KeepsItsValuesAsItGrowsAndIsHandedOver) {
  ScratchArray<uint32_t> values;
  for (uint32_t i = 0; i < 300000; ++i) values.push_back(i * 3);
  const char text[] = "abc";
  ScratchArray<char> texts;
  for (int i = 0; i < 100000; ++i) texts.append(text, 3);
  ASSERT_EQ(values.size(), 300000u);
  ASSERT_EQ(texts.size(), 300000u);
  for (uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i * 3) << i;
  EXPECT_EQ(std::string(texts.begin() + 299997, texts.end()), "abc");

  ScratchArray<uint32_t> taken = std::move(values);
  EXPECT_EQ(taken.size(), 300000u);
  EXPECT_EQ(taken[299999], 299999u * 3);
  EXPECT_TRUE(values.empty());
  values.push_back(7);
  EXPECT_EQ(values[0], 7u);
  taken.assign(5, 1);
  EXPECT_EQ(std::vector<uint32_t>(taken.begin(), taken.end()), std::vector<uint32_t>(5, 1));
}

}  // namespace
