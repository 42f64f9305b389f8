#include "platform/system/memory_status.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/system/shared_library.h"

namespace {

TEST(MemoryStatus, TellsTheSystemsAndThisThreadsFigures) {
  const sys::MemoryStatus status = sys::memoryStatus();
  ASSERT_TRUE(status.systemKnown);
  EXPECT_GT(status.freeRam, 0u);
  EXPECT_GE(status.totalRam, status.freeRam);
  EXPECT_GT(status.pageSize, 0u);
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  EXPECT_GT(here, status.stackLow);
  EXPECT_LT(here, status.stackLow + status.stackSize);
}

TEST(SharedLibrary, LoadsWhatTheLoaderFinds) {
  void* library = sys::loadLibrary("libm.so.6");
  EXPECT_NE(library, nullptr);
  sys::freeLibrary(library);
  EXPECT_EQ(sys::loadLibrary("libqiv-none.so"), nullptr);
  sys::freeLibrary(nullptr);
}

}  // namespace
