// A branch copied with new codes: levels shifted to the target, note nodes kept, every code
// reserved at once, nothing made without codes.
#include "data/tree_branch_copy.h"

#include <gtest/gtest.h>

#include "tests/data/tree_fixture.h"

namespace {

using data::DS_OUTLINES;
using data::TreeBranch;
using treefixture::node;
using treefixture::shape;
namespace tree = data::tree;

class BranchCopyTest : public treefixture::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    // A level-3 branch that a move put under an outline, with a deeper branch and a note node.
    makeTree({node(tree::ROOT_PARENT, "01PAPER", "Papers", "", 4, tree::STYLE_BOLD),
              node(tree::ROOT_PARENT, "04FRGMT", "Fragments", "", 5, tree::STYLE_BOLD),
              node("01PAPER", "1000001", "Outline", "", 3),
              node("1000001", "3000002", "Moved", "", 6, tree::STYLE_BOLD | tree::STYLE_EXPANDED, 1, 2),
              node("3000002", "4000003", "Deeper", "", 3, 0, 2), node("3000002", "X000004", "a note", "N000077", 1),
              node("1000001", "8000005", "Eight", "", 3)});
    server = std::make_unique<DS_OUTLINES>("", true);
  }
  std::unique_ptr<DS_OUTLINES> server;
  data::TreeLevels levels;
};

TEST_F(BranchCopyTest, ACopyTakesTheTargetsLevelAndNewCodesReservedAtOnce) {
  dataApp.nextCodes = {{"2", 10}, {"3", 20}, {"X", 30}};
  const TreeBranch source = server->READBRANCH("1000001", "3000002");
  ASSERT_EQ(source.size(), 3u);
  TreeBranch outline = server->READBRANCH("01PAPER", "1000001");
  const data::TreeCopyPlace place =
      data::copyPlace(outline.nodes[0], server->READTREE(tree::ROOT_PARENT).nodes[0], levels);
  const data::TreeCopy copy = data::copyBranch(*server, source, place.parent, place.level, levels);
  ASSERT_TRUE(copy.ok);
  EXPECT_EQ(shape(copy.nodes),
            (std::vector<std::string>{"2000010 Moved", "  3000020 Deeper", "  X000030N000077 a note"}));
  EXPECT_EQ(copy.nodes.nodes[0].parent, "1000001");
  EXPECT_EQ(dataApp.reservations, (std::vector<std::string>{"2:000010+1", "3:000020+1", "X:000030+1"}));
  EXPECT_TRUE(dataApp.codesGiven.empty()) << "no code taken one by one";

  // In the table: the copy beside the source, every attribute kept; the source unchanged.
  DS_OUTLINES reader("", true);
  EXPECT_EQ(shape(reader.READBRANCH("01PAPER", "1000001")),
            (std::vector<std::string>{"1000001 Outline", "  2000010 Moved", "    3000020 Deeper",
                                      "    X000030N000077 a note", "  3000002 Moved", "    4000003 Deeper",
                                      "    X000004N000077 a note", "  8000005 Eight"}));
  ASSERT_TRUE(reader.ITEMEXISTS("1000001", "2000010"));
  const data::TreeNode moved = reader.ITEMREAD();
  EXPECT_EQ(moved.image, 6);
  EXPECT_EQ(moved.style, tree::STYLE_BOLD | tree::STYLE_EXPANDED);
  EXPECT_EQ(moved.state, 1);
  EXPECT_EQ(moved.overlay, 2);
}

TEST_F(BranchCopyTest, LevelsStayWithinTheSchemeAndAFragmentCopyKeepsThem) {
  dataApp.nextCodes = {{"8", 50}, {"9", 60}};
  const TreeBranch eight = server->READBRANCH("1000001", "8000005");
  // Shifted past the deepest level it stays there.
  data::TreeCopy copy = data::copyBranch(*server, eight, "1000001", '9', levels);
  ASSERT_TRUE(copy.ok);
  EXPECT_EQ(copy.nodes.nodes[0].child, "9000060");
  // No target level: the levels stay as they are.
  copy = data::copyBranch(*server, eight, DS_OUTLINES::FRAGMENTS, '\0', levels);
  ASSERT_TRUE(copy.ok);
  EXPECT_EQ(copy.nodes.nodes[0].child, "8000050");
  EXPECT_EQ(copy.nodes.nodes[0].parent, DS_OUTLINES::FRAGMENTS);
}

TEST_F(BranchCopyTest, WithoutCodesNothingIsWritten) {
  const uint32_t before = testkit::recordCount(file());
  dataApp.nextCodes = {{"2", 999999}, {"4", 1000000}};  // the copy's level-4 node finds the counter full
  const TreeBranch source = server->READBRANCH("01PAPER", "1000001");
  const data::TreeCopy copy = data::copyBranch(*server, source, DS_OUTLINES::FRAGMENTS, '2', levels);
  EXPECT_FALSE(copy.ok);
  EXPECT_TRUE(copy.noCodes);
  EXPECT_TRUE(copy.nodes.empty());
  EXPECT_EQ(testkit::recordCount(file()), before);
  EXPECT_EQ(dataApp.nextCodes.at("2"), 999999) << "no other block taken either";
}

}  // namespace
