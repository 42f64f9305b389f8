/*
 * Checks counters kept per key, each starting at 0 and rising with every request, and a separate
 * fold of a number into a cycle that counts from 1.
 */
#include "core/cyclicgroup.h"

#include <gtest/gtest.h>

namespace {

TEST(CyclicGroup, CountersPerKey) {
  CYCLICGROUP group;
  EXPECT_EQ(group.ELEMENTNEXTGET("A"), 0);
  EXPECT_EQ(group.ELEMENTNEXTGET("A"), 1);
  EXPECT_EQ(group.ELEMENTNEXTGET("b"), 0);
  EXPECT_EQ(group.ELEMENTNEXTGET("B"), 0);  // keys compare exactly
  EXPECT_EQ(group.ELEMENTNEXTGET("A"), 2);
  group.ELEMENTRESET("A");
  EXPECT_EQ(group.ELEMENTNEXTGET("A"), 0);
  // Resetting a key that was never used is allowed and leaves it starting at 0.
  group.ELEMENTRESET("new");
  EXPECT_EQ(group.ELEMENTNEXTGET("new"), 0);
  group.CLEANUP();
  EXPECT_EQ(group.ELEMENTNEXTGET("A"), 0);
}

// A multiple of the modulus gives the modulus itself, so 6 with 3 is 3 and 7 is 1. Zero stays 0,
// and a modulus of 0 returns the value unchanged.
TEST(CyclicGroup, ElementByModFoldsIntoOneToModulus) {
  CYCLICGROUP group;
  struct Case {
    std::uint16_t value, modulus, expected;
  } cases[] = {{0, 3, 0}, {3, 3, 3}, {4, 3, 1}, {6, 3, 3}, {7, 3, 1}, {2, 3, 2}, {65535, 1, 1}, {5, 0, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(group.ELEMENTBYMOD(c.value, c.modulus), c.expected) << c.value << " mod " << c.modulus;
}

}  // namespace
