/*
 * Checks a set of ids that all instances share, together with the helper that adds a value to an
 * array unless it is already matched. An id counts as present when a stored one begins with it.
 * Removal empties a slot for later reuse, and the set itself goes away when DESTROY finds no id
 * left in it.
 */
#include "core/idarraylogic.h"

#include <gtest/gtest.h>

namespace {

// Every test starts without the shared set.
class IdArrayLogic : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    IDARRAYLOGIC ids;
    if (const Array* set = IDARRAYLOGIC::sharedSet()) {
      // Walks a copy, because REMOVE changes the shared set. Emptied slots hold no text and are
      // passed over. The ids must go first, as DESTROY keeps a set that still holds one.
      for (const Value& v : Array(*set))
        if (v.isText()) ids.REMOVE(v.asText());
    }
    ids.DESTROY();
  }
};

TEST_F(IdArrayLogic, IdsMatchByTheirBeginning) {
  IDARRAYLOGIC ids;
  ids.INSERT("ABC");
  EXPECT_TRUE(ids.ISTRUE("AB"));
  EXPECT_TRUE(ids.ISTRUE("ABC"));
  EXPECT_FALSE(ids.ISTRUE("ABCD"));
  EXPECT_FALSE(ids.ISTRUE("abc"));
  ids.INSERT("AB");  // already matched by ABC
  EXPECT_EQ(IDARRAYLOGIC::sharedSet()->size(), 1u);
}

TEST_F(IdArrayLogic, LongerIdAfterShorterIsAdded) {
  IDARRAYLOGIC ids;
  ids.INSERT("AB");
  // The stored "AB" does not begin with "ABC", so the longer id is new.
  ids.INSERT("ABC");
  EXPECT_EQ(*IDARRAYLOGIC::sharedSet(), (Array{Value("AB"), Value("ABC")}));
}

TEST_F(IdArrayLogic, RemovedSlotsAreReused) {
  IDARRAYLOGIC ids;
  ids.INSERT("A");
  ids.INSERT("B");
  ids.REMOVE("A");
  ids.INSERT("C");
  // "C" takes the slot "A" left, so the size stays 2.
  EXPECT_EQ(*IDARRAYLOGIC::sharedSet(), (Array{Value("C"), Value("B")}));
  ids.REMOVE("nothing");
  EXPECT_EQ(IDARRAYLOGIC::sharedSet()->size(), 2u);
}

TEST_F(IdArrayLogic, InstancesShareOneSet) {
  IDARRAYLOGIC first;
  IDARRAYLOGIC second;
  first.INSERT("COMBO1");
  EXPECT_TRUE(second.ISTRUE("COMBO1"));
  second.DESTROY();  // still holds an id: kept
  ASSERT_NE(IDARRAYLOGIC::sharedSet(), nullptr);
  EXPECT_TRUE(first.ISTRUE("COMBO1"));
  first.REMOVE("COMBO1");
  first.DESTROY();
  EXPECT_EQ(IDARRAYLOGIC::sharedSet(), nullptr);
  EXPECT_FALSE(second.ISTRUE("COMBO1"));
  second.INSERT("again");  // a later insert brings the set back
  EXPECT_TRUE(first.ISTRUE("again"));
}

TEST(AaddNilUnique, MatchesTextsByBeginningAndOthersByEquality) {
  Array a = {Value("HELLO"), Value(), Value(5)};
  AADDNILUNIQUE(a, Value("HE"));
  EXPECT_EQ(a.size(), 3u);
  AADDNILUNIQUE(a, Value(5.0));  // equal to 5
  EXPECT_EQ(a.size(), 3u);
  AADDNILUNIQUE(a, Value(6));
  // 6 fills the empty slot in the middle; the next new value finds none and is appended.
  EXPECT_EQ(a, (Array{Value("HELLO"), Value(6), Value(5)}));
  AADDNILUNIQUE(a, Value("HELLO WORLD"));
  EXPECT_EQ(a.size(), 4u);
}

}  // namespace
