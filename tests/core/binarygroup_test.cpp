/*
 * Checks a set of named bits held as one number, where the first label stands for 1, the second
 * for 2, the third for 4. Ids are registered, removed and toggled by value, and the resulting
 * state is read back as a number, as text or as a list of labels.
 */
#include "core/binarygroup.h"

#include <gtest/gtest.h>

namespace {

using Labels = std::vector<std::string>;

BINARYGROUP serverStates() { return BINARYGROUP({"SCOPE", "TAGGED", "FILTER"}); }

TEST(BinaryGroup, RegisterAndSay) {
  BINARYGROUP g = serverStates();
  g.REGISTERID(4);
  g.REGISTERID(1);
  EXPECT_EQ(g.state(), 5);
  // SAY names the highest bit first, while NUM2ARRAY keeps the order of the labels: 5 is 4 + 1.
  EXPECT_EQ(g.SAY(), "FILTER, SCOPE");
  EXPECT_EQ(g.NUM2ARRAY(5), (Labels{"SCOPE", "FILTER"}));
  EXPECT_EQ(g.SAY(7), "FILTER, TAGGED, SCOPE");
  EXPECT_EQ(g.SAY(0), "");
  EXPECT_TRUE(g.NUM2ARRAY(0).empty());
}

TEST(BinaryGroup, RegisterRemoveToggle) {
  BINARYGROUP g = serverStates();
  g.REGISTERID(4);
  g.REGISTERID(4);
  EXPECT_EQ(g.state(), 4);
  g.REGISTERID(1);
  // Removing an id that is not set must not subtract it, or 5 would become 3.
  g.REMOVEID(2);
  EXPECT_EQ(g.state(), 5);
  g.TOGGLEID(2);
  EXPECT_EQ(g.state(), 7);
  g.TOGGLEID(2);
  EXPECT_EQ(g.state(), 5);
  EXPECT_TRUE(g.EXISTS(4));
  EXPECT_FALSE(g.EXISTS(2));
}

TEST(BinaryGroup, IdsThatAreNoSingleBit) {
  BINARYGROUP g = serverStates();
  g.REGISTERID(3);  // never found set, so added each time
  g.REGISTERID(3);
  // 3 + 3 gives 6, a state in which 3 still does not count as set, so REMOVEID has nothing to take
  // away.
  EXPECT_EQ(g.state(), 6);
  EXPECT_FALSE(g.EXISTS(3));
  g.REMOVEID(3);
  EXPECT_EQ(g.state(), 6);
  EXPECT_FALSE(g.EXISTS(0));
  g.GROUPSTATESET(65535);
  g.REGISTERID(16);  // would pass 65535: refused, not wrapped
  EXPECT_EQ(g.state(), 65535);
}

TEST(BinaryGroup, StateSetReturnsOldState) {
  BINARYGROUP g = serverStates();
  g.REGISTERID(2);
  // Without an argument the call just reports the state; with one it returns the state it
  // replaces.
  EXPECT_EQ(g.GROUPSTATESET(), 2);
  EXPECT_EQ(g.state(), 2);
  EXPECT_EQ(g.GROUPSTATESET(0), 2);
  EXPECT_EQ(g.state(), 0);
}

TEST(BinaryGroup, OnlyTheLabelledBitsAreRead) {
  BINARYGROUP g({"RTF", "XFILE"});
  // 8 lies above the two labelled bits: the greedy reading from bit 2 down takes both.
  EXPECT_EQ(g.NUM2ARRAY(8), (Labels{"RTF", "XFILE"}));
  EXPECT_EQ(g.NUM2ARRAY(2), (Labels{"XFILE"}));
  BINARYGROUP none;
  EXPECT_EQ(none.SAY(7), "");
}

TEST(BinaryGroup, AReverse) {
  EXPECT_TRUE(AREVERSE(std::vector<int>{}).empty());
  const std::vector<int> original = {1, 2, 3};
  EXPECT_EQ(AREVERSE(original), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(original, (std::vector<int>{1, 2, 3}));
}

}  // namespace
