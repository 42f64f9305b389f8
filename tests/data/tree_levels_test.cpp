// The level scheme of the tree tables and where a dropped copy goes.
#include "data/tree_levels.h"

#include <gtest/gtest.h>

#include "data/tree_branch_copy.h"

namespace {

using data::TreeLevels;

TEST(TreeLevels, NextAndAdjustStayWithinTheScheme) {
  // The default scheme runs from '0' to '9', with 'X' for notes and '!' for the root marker as
  // characters outside that run.
  const TreeLevels levels;
  struct Next {
    char level, next;
  };
  // The deepest level '9' is its own successor, and 'X' and '!' come back unchanged.
  for (const Next& c :
       std::vector<Next>{{'0', '1'}, {'1', '2'}, {'3', '4'}, {'8', '9'}, {'9', '9'}, {'X', 'X'}, {'!', '!'}})
    EXPECT_EQ(levels.next(c.level), c.next) << c.level;

  struct Adjust {
    char level;
    int delta;
    char adjusted;
  };
  // Sums outside the digits are held at the ends: '3' with -5 gives '0' and '3' with 8 gives '9'.
  // 'X' ignores the shift, while '!' counts as zero, so 2 makes it '2'.
  for (const Adjust& c : std::vector<Adjust>{
           {'3', -5, '0'}, {'3', 8, '9'}, {'8', 3, '9'}, {'3', -1, '2'}, {'1', 0, '1'}, {'X', 2, 'X'}, {'!', 2, '2'}})
    EXPECT_EQ(levels.adjust(c.level, c.delta), c.adjusted) << c.level << " " << c.delta;

  EXPECT_TRUE(levels.isTopLevel('0'));
  EXPECT_TRUE(levels.isTopLevel('!'));
  EXPECT_FALSE(levels.isTopLevel('1'));
  EXPECT_TRUE(levels.isTitle('1'));
  EXPECT_FALSE(levels.isTitle('2'));
  EXPECT_TRUE(levels.isLevel('9'));
  EXPECT_FALSE(levels.isLevel('0'));
  EXPECT_FALSE(levels.isLevel('X'));
  EXPECT_TRUE(levels.isLevelMax('9'));
  EXPECT_TRUE(levels.isException('X'));
}

TEST(TreeLevels, ACopyGoesUnderItsTargetOrBesideADeepestOrNoteTarget) {
  const TreeLevels levels;
  auto node = [](const std::string& child) {
    data::TreeNode n;
    n.child = child;
    return n;
  };
  struct Case {
    std::string target, parent, under;
    char level;
  };
  // A copy goes one level below the node it lands under. Target 9000001 has no deeper level and
  // X000001 is a note, so their copies become siblings under the target's parent: next('8') is
  // '9', next('3') is '4'.
  for (const Case& c : std::vector<Case>{{"1000001", "01PAPER", "1000001", '2'},
                                         {"01PAPER", "!!!ROOT", "01PAPER", '1'},
                                         {"9000001", "8000001", "8000001", '9'},
                                         {"X000001", "3000001", "3000001", '4'}}) {
    const data::TreeCopyPlace place = data::copyPlace(node(c.target), node(c.parent), levels);
    EXPECT_EQ(place.parent, c.under) << c.target;
    EXPECT_EQ(place.level, c.level) << c.target;
  }
}

}  // namespace
