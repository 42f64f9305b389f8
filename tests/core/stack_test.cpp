/*
 * Checks a last-in, first-out store of mixed values that doubles its room when full, answers nil
 * when empty and can be filled again after DESTROY.
 */
#include "core/stack.h"

#include <gtest/gtest.h>

namespace {

TEST(Stack, GrowsByDoublingAndPopsInReverse) {
  STACK s(2);
  EXPECT_EQ(s.capacity(), 2u);
  s.PUSH(Value(1));
  s.PUSH(Value("two"));
  s.PUSH(Value(3.5));
  EXPECT_EQ(s.capacity(), 4u);
  EXPECT_EQ(s.top(), 3u);
  EXPECT_EQ(s.PEEK(), Value(3.5));
  EXPECT_EQ(s.top(), 3u);
  EXPECT_EQ(s.POP(), Value(3.5));
  EXPECT_EQ(s.POP(), Value("two"));
  EXPECT_EQ(s.POP(), Value(1));
  EXPECT_EQ(s.top(), 0u);
  // Popping gives no room back.
  EXPECT_EQ(s.capacity(), 4u);
}

TEST(Stack, EmptyAndZeroCapacityDoNotFail) {
  STACK s(0);
  EXPECT_TRUE(s.POP().isNil());
  EXPECT_TRUE(s.PEEK().isNil());
  EXPECT_EQ(s.top(), 0u);
  s.PUSH(Value(7));
  // Doubling zero would stay zero, so the first push has to make room for one.
  EXPECT_EQ(s.capacity(), 1u);
  EXPECT_EQ(s.POP(), Value(7));
  s.DESTROY();
  EXPECT_EQ(s.capacity(), 0u);
  s.PUSH(Value(8));
  EXPECT_EQ(s.PEEK(), Value(8));
}

}  // namespace
