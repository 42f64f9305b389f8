// The tree-table server: reading a whole tree or a branch in one go, writing nodes, exchanging
// siblings, re-parenting, style bits, defaults and damaged tables.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/ds_syscodes.h"
#include "tests/data/system_tables_fixture.h"
#include "tests/data/tree_fixture.h"
#include "data/ds_quicklist.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using data::DS_OUTLINES;
using data::TreeBranch;
using data::TreeNode;
using treefixture::node;
using treefixture::shape;
namespace tree = data::tree;

// Parent code of the top nodes; it reads "!!!ROOT" in the expected keys and records.
const std::string ROOT = tree::ROOT_PARENT;

// Keeps additions and focus requests as text in one list, so a test can compare the order in which
// the two kinds of call arrive as well as their content.
class Recorder : public data::TreeViewOwner {
 public:
  void ADDITEM(const std::string& parentName, const TreeNode& n) override {
    calls.push_back(parentName + " < " + n.name());
  }
  void BRANCH_FOCUS(const TreeNode& n) override { calls.push_back("focus " + n.name()); }
  std::vector<std::string> calls;
};

class TreeServerTest : public treefixture::TreeTest {
 protected:
  // Papers holds an outline with two branches, a note node and a sub-branch; one record is
  // deleted and one names a parent that does not exist. Records lie in no particular order.
  void makeLibrary() {
    // Record numbers follow this row order from 1: the 4 passed as deleted is "Gone", and 01PAPER
    // is record 9. 2000008 names the absent parent 1000099.
    makeTree({node("2000001", "X000004", "a note", "N000123", 1), node("1000002", "2000003", "Intro", "", 3),
              node(ROOT, "02REPRT", "Reports", "", 2, tree::STYLE_BOLD), node("01PAPER", "1000009", "Gone"),
              node("1000002", "2000001", "Body", "", 3, tree::STYLE_DISABLED | tree::STYLE_EXPANDED, 1, 2),
              node("1000099", "2000008", "Orphan"), node("01PAPER", "1000002", "My Paper", "", 6, tree::STYLE_EXPANDED),
              node("2000001", "3000005", "Facts"), node(ROOT, "01PAPER", "Papers", "", 4, tree::STYLE_BOLD)},
             {4});
  }
};

TEST_F(TreeServerTest, ReadsTheWholeTreeDepthFirstInCodeOrder) {
  makeLibrary();
  DS_OUTLINES outlines("", true);
  ASSERT_TRUE(outlines.USED());
  // The focus key is the parent's code followed directly by the child's. The two literals join
  // into one string of 14 characters, with no separator.
  outlines.INITITEMFOCUS =
      "2000001"
      "3000005";
  const TreeBranch all = outlines.READTREE(ROOT);
  EXPECT_EQ(shape(all),
            (std::vector<std::string>{"01PAPER Papers", "  1000002 My Paper", "    2000001 Body", "      3000005 Facts",
                                      "      X000004N000123 a note", "    2000003 Intro", "02REPRT Reports"}));
  // Each entry is the index of the node's parent within this same list, -1 for a node at the top.
  // Both 3000005 and the note point to index 2, Body. A parent stands before its children, so one
  // forward pass can work out depths.
  EXPECT_EQ(all.parent, (std::vector<int32_t>{-1, 0, 1, 2, 2, 1, -1}));
  // The focus is an index into the nodes read, so it depends on where the reading started: 3000005
  // is 3 here and 1 when only the nodes below 1000002 are read.
  EXPECT_EQ(all.focus, 3);

  const TreeNode& body = all.nodes[2];
  // The record holds both the disabled and the expanded bit, and the reading drops the second.
  EXPECT_EQ(body.style, tree::STYLE_DISABLED) << "a disabled node is read collapsed";
  EXPECT_FALSE(body.expanded());
  EXPECT_EQ(body.state, 1);
  EXPECT_EQ(body.overlay, 2);
  EXPECT_EQ(body.image, 3);
  EXPECT_TRUE(all.nodes[1].expanded());
  const TreeNode& note = all.nodes[4];
  EXPECT_TRUE(note.isNote());
  // Both code functions drop the leading letter: N000123 gives 000123 and X000004 gives 000004.
  EXPECT_EQ(note.cargoCode(), "000123");
  EXPECT_EQ(note.code(), "000004");
  EXPECT_EQ(note.parent, "2000001");

  // A branch alone, by seeks, reads the same nodes.
  const TreeBranch paper = outlines.READTREE("1000002");
  // READTREE leaves out the node it is given, so the children of 1000002 are at depth 0 here.
  // READBRANCH puts the node itself first and its children one level down.
  EXPECT_EQ(shape(paper),
            (std::vector<std::string>{"2000001 Body", "  3000005 Facts", "  X000004N000123 a note", "2000003 Intro"}));
  EXPECT_EQ(paper.focus, 1);
  const TreeBranch withItself = outlines.READBRANCH("01PAPER", "1000002");
  EXPECT_EQ(shape(withItself).front(), "1000002 My Paper");
  EXPECT_EQ(withItself.parent, (std::vector<int32_t>{-1, 0, 1, 1, 0}));
  EXPECT_TRUE(outlines.READBRANCH("01PAPER", "1000009").empty()) << "deleted";
  EXPECT_TRUE(outlines.READTREE("3000005").empty());
  // Neither the orphan nor the deleted record counts as damage: they are left out without a log
  // entry.
  EXPECT_TRUE(dataApp.logEntries.empty());
}

TEST_F(TreeServerTest, TheWholeTreeHoldsEachNodeAsItsRecordReadsAlone) {
  // Texts of every length the fields allow, blanks around them, numbers of two digits: the
  // whole tree, read in one pass, gives each node exactly as the record read by itself does.
  makeTree({node(ROOT, "01PAPER", "  " + std::string(78, 'T'), "", 99, tree::STYLE_BOLD | tree::STYLE_EXPANDED, 2, 12),
            node("01PAPER", "1000002", std::string(80, 'x'), "", 3, tree::STYLE_DISABLED | tree::STYLE_EXPANDED),
            node("1000002", "X000004", "   short  ", "N000123   ", 1, 0, 1, 0),
            node("1000002", "X000005", "", "N12345678", 1),
            node("01PAPER", "1000003", " a b  c ", "", 0, tree::STYLE_EXPANDED, 0, 7)});
  DS_OUTLINES outlines("", true);
  ASSERT_TRUE(outlines.USED());
  const TreeBranch all = outlines.READTREE(ROOT);
  ASSERT_EQ(all.size(), 5u);
  // The key of the node just read finds its record again, so two separate ways of reading are
  // compared field by field, down to the record number.
  for (const TreeNode& read : all.nodes) {
    SCOPED_TRACE(read.child);
    ASSERT_TRUE(outlines.ITEMEXISTS(read.parent, read.child));
    const TreeNode alone = outlines.ITEMREAD();
    EXPECT_EQ(read.parent, alone.parent);
    EXPECT_EQ(read.child, alone.child);
    EXPECT_EQ(read.cargo, alone.cargo);
    EXPECT_EQ(read.title, alone.title);
    EXPECT_EQ(read.image, alone.image);
    EXPECT_EQ(read.overlay, alone.overlay);
    EXPECT_EQ(read.state, alone.state);
    EXPECT_EQ(read.style, alone.style);
    EXPECT_EQ(read.recno, alone.recno);
  }
  // The two leading blanks and 78 letters fill the title field of 80. The blanks are dropped on
  // reading, as are those around "short" and after the cargo.
  EXPECT_EQ(all.nodes[0].title, std::string(78, 'T'));
  EXPECT_EQ(all.nodes[1].style, tree::STYLE_DISABLED) << "a disabled node is read collapsed";
  EXPECT_EQ(all.nodes[2].title, "short");
  EXPECT_EQ(all.nodes[2].cargo, "N000123");
}

TEST_F(TreeServerTest, ReadingThroughTheOwnerAddsUnderParentNamesAndFocusesAfterTheItem) {
  makeLibrary();
  DS_OUTLINES outlines("", true);
  Recorder owner;
  // With an owner set, ITEMREADRECURSIVE hands the nodes to it one by one instead of returning a
  // list.
  outlines.TREEOWNER = &owner;
  outlines.INITITEMFOCUS =
      "1000002"
      "2000003";
  // The focus node 2000003 is not below 2000001, so this reading asks for no focus.
  outlines.ITEMREADRECURSIVE("2000001");
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"2000001 < 3000005", "2000001 < X000004N000123"}));
  owner.calls.clear();
  outlines.ITEMREADRECURSIVE(ROOT);
  // The focus call comes straight after the node's own addition and before 02REPRT: the owner must
  // already have the item it is told to select.
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"!!!ROOT < 01PAPER", "01PAPER < 1000002", "1000002 < 2000001",
                                                   "2000001 < 3000005", "2000001 < X000004N000123", "1000002 < 2000003",
                                                   "focus 2000003", "!!!ROOT < 02REPRT"}));
  // 01PAPER was written as the ninth row, but its key begins with "!!!ROOT", and '!' sorts before
  // the digits.
  EXPECT_EQ(outlines.RECNO(), 9u) << "ends at the top: the first record in order";
}

TEST_F(TreeServerTest, ARecordThatIsItsOwnAncestorIsSkippedAndLogged) {
  // Records 3 and 4 close loops: one puts the top node below its own child, the other names itself
  // as parent. Following either would never end.
  makeTree({node(ROOT, "0000001", "Top"), node("0000001", "1000002", "Child"),
            node("1000002", "0000001", "Loop back to the top"), node("1000002", "1000002", "Itself"),
            node("1000002", "2000003", "Grandchild")});
  DS_OUTLINES outlines("", true);
  const std::vector<std::string> expected{"0000001 Top", "  1000002 Child", "    2000003 Grandchild"};
  EXPECT_EQ(shape(outlines.READTREE(ROOT)), expected);
  // One entry for each skipped record, in key order: under 1000002 the child 0000001 sorts before
  // 1000002, so record 3 is reported first.
  ASSERT_EQ(dataApp.logEntries.size(), 2u);
  EXPECT_NE(dataApp.logEntries[0].find("record 3 (PARENT 1000002, CHILD 0000001)"), std::string::npos)
      << dataApp.logEntries[0];
  // The seek-by-seek read of a branch ends as well.
  EXPECT_EQ(shape(outlines.READTREE("1000002")),
            (std::vector<std::string>{"0000001 Loop back to the top", "2000003 Grandchild"}));
  EXPECT_EQ(shape(outlines.READBRANCH(ROOT, "0000001")), expected);
}

// Each node is the only child of the one before, so depth equals the number of records. A reading
// that called itself once per level would need 12000 nested calls.
TEST_F(TreeServerTest, AParentChainLongerThanAnyStackIsRead) {
  constexpr int depth = 12000;
  makeTree({});
  {
    // The block closes this handle before the outline server opens the same table.
    xbase::DBSERVER table(file(), false);
    ASSERT_TRUE(table.BATCHBEGIN());
    std::string parent = ROOT;
    for (int i = 1; i <= depth; ++i) {
      std::string code = std::to_string(i);
      // Codes are padded to seven characters: 1 gives 1000001 and 12000 gives 1012000. The level
      // character stays '1' all the way down, so the depth must come from following PARENT, not
      // from the code.
      code = "1" + std::string(6 - code.size(), '0') + code;
      ASSERT_TRUE(table.APPEND() && table.FIELDPUT("PARENT", parent) && table.FIELDPUT("CHILD", code));
      parent = code;
    }
    ASSERT_TRUE(table.BATCHEND());
  }
  DS_OUTLINES outlines("", true);
  const TreeBranch all = outlines.READTREE(ROOT);
  ASSERT_EQ(all.size(), std::size_t(depth));
  EXPECT_EQ(all.depths().back(), depth - 1);
  // The starting node is left out of its own tree, which leaves 11999.
  EXPECT_EQ(outlines.READTREE("1000001").size(), std::size_t(depth - 1));
}

TEST_F(TreeServerTest, WritesRewriteTheirKeyAndReuseDeletedRecords) {
  makeTree({node(ROOT, "01PAPER", "Papers", "", 4, tree::STYLE_BOLD | tree::STYLE_EXPANDED),
            node("01PAPER", "1000005", "Old")},
           {2});
  DS_OUTLINES outlines("", true);
  // A new node takes the deleted record.
  ASSERT_TRUE(outlines.ITEMWRITETEXT("01PAPER", "X000007N000042", "A note", 1, false));
  EXPECT_EQ(records(), (std::vector<std::string>{"!!!ROOT|01PAPER||Papers", "01PAPER|X000007|N000042|A note"}));
  EXPECT_EQ(testkit::onDisk(file(), 2, "ISELECT"), "1");

  // The same key is rewritten in place: image 0 leaves ISELECT, bold changes only its bit.
  ASSERT_TRUE(outlines.ITEMWRITETEXT(ROOT, "01PAPER", "Papers again", 0, false));
  EXPECT_EQ(testkit::onDisk(file(), 1, "ISELECT"), "4");
  // The record held 6, bold 2 plus expanded 4. Writing it as not bold clears the 2 and leaves the
  // 4.
  EXPECT_EQ(testkit::onDisk(file(), 1, "STYLE"), "4");
  EXPECT_EQ(testkit::recordCount(file()), 2u);

  TreeNode n;
  // Trimming must come before cutting to 80 characters; the other way round, the three blanks
  // would use up room and only 77 letters would be left.
  n.title = "   " + std::string(90, 'T');
  n.image = 6;
  n.state = 2;
  n.overlay = 1;
  n.style = tree::STYLE_BOLD | tree::STYLE_DISABLED;
  // Parent and child come from the arguments, as n has neither set. Style, state, overlay and
  // image are taken from n.
  ASSERT_TRUE(outlines.ITEMWRITETVI("01PAPER", "1000008", n));
  ASSERT_TRUE(outlines.ITEMEXISTS("01PAPER", "1000008"));
  const TreeNode back = outlines.ITEMREAD();
  EXPECT_EQ(back.title, std::string(80, 'T')) << "leading blanks dropped, cut to the field";
  EXPECT_EQ(back.image, 6);
  EXPECT_EQ(back.state, 2);
  EXPECT_EQ(back.overlay, 1);
  EXPECT_EQ(back.style, tree::STYLE_BOLD | tree::STYLE_DISABLED);
  EXPECT_EQ(back.cargo, "");
  EXPECT_EQ(testkit::recordCount(file()), 3u);

  // A node named after a failed counter is never written.
  EXPECT_FALSE(outlines.ITEMWRITETEXT("01PAPER", "1ERROR", "no code", 3, false));
  EXPECT_FALSE(outlines.ITEMWRITETEXT("01PAPER", "N000042", "a cargo without its code", 1, false));
  EXPECT_FALSE(outlines.ITEMWRITETVI("01PAPER", "", n));
  EXPECT_EQ(testkit::recordCount(file()), 3u);

  EXPECT_TRUE(outlines.ITEMRENAME("01PAPER", "1000008", "Renamed"));
  EXPECT_FALSE(outlines.ITEMRENAME("01PAPER", "1000099", "Nobody"));
  // An empty parent is no wildcard: a node is found only by its full key of parent and child.
  EXPECT_FALSE(outlines.ITEMEXISTS("", "1000008"));
  EXPECT_TRUE(outlines.ITEMDELETE("01PAPER", "1000008"));
  // The record is already deleted, so a second delete finds nothing and says so.
  EXPECT_FALSE(outlines.ITEMDELETE("01PAPER", "1000008"));
  EXPECT_EQ(records(), (std::vector<std::string>{"!!!ROOT|01PAPER||Papers again", "01PAPER|X000007|N000042|A note"}));
}

TEST_F(TreeServerTest, SwitchExchangesTwoSiblingsWithTheirChildren) {
  makeTree({node("01PAPER", "1000001", "First"), node("01PAPER", "1000002", "Second"),
            node("1000001", "2000003", "first's child"), node("1000001", "X000004", "first's note", "N000001"),
            node("1000002", "2000005", "second's child"), node("1000002", "2000006", "second's other child"),
            node("01PAPER", "X000007", "a note beside them", "N000002")});
  DS_OUTLINES outlines("", true);
  TreeBranch paper = outlines.READTREE("01PAPER");
  ASSERT_EQ(paper.size(), 7u);
  // Reading depth first puts the first sibling's two children at 1 and 2, so the second sibling is
  // node 3 and the note beside them node 6.
  const TreeNode first = paper.nodes[0], second = paper.nodes[3], note = paper.nodes[6];

  EXPECT_FALSE(data::TREEVIEWSERVER::SWITCHABLE(second, note)) << "a branch beside a note node";
  // SWITCH applies the same rule as SWITCHABLE, and also refuses to exchange a node with itself.
  EXPECT_FALSE(outlines.SWITCH(second, note));
  EXPECT_FALSE(outlines.SWITCH(first, first));

  // Siblings are ordered by code, so they change places by exchanging codes: "Second" becomes
  // 1000001. Their children must follow in PARENT, or they would end up under the wrong sibling:
  // 2000005 now names 1000001. The children's own codes stay, and X000007 is untouched.
  ASSERT_TRUE(outlines.SWITCH(first, second));
  EXPECT_EQ(shape(outlines.READTREE("01PAPER")),
            (std::vector<std::string>{"1000001 Second", "  2000005 second's child", "  2000006 second's other child",
                                      "1000002 First", "  2000003 first's child", "  X000004N000001 first's note",
                                      "X000007N000002 a note beside them"}));

  // Another handle holding the table keeps it unchanged.
  DS_OUTLINES other("", true);
  ASSERT_TRUE(other.NETLOCK("FILE", 6));
  // The nodes are read again because first and second still carry their codes from before the
  // exchange. Reading works while the other handle holds the file lock.
  paper = outlines.READTREE("01PAPER");
  EXPECT_FALSE(outlines.SWITCH(paper.nodes[0], paper.nodes[3]));
  other.NETUNLOCK("FILE");
  EXPECT_EQ(outlines.READTREE("01PAPER").nodes[0].title, "Second");
}

TEST_F(TreeServerTest, AdoptMovesABranchWithItsDescendantsKeepingTheirCodes) {
  makeTree({node(ROOT, "01PAPER", "Papers"), node(ROOT, "05ARCHV", "Archives"), node("01PAPER", "1000001", "Outline"),
            node("1000001", "2000002", "Branch"), node("2000002", "3000003", "Deeper")});
  DS_OUTLINES outlines("", true);
  EXPECT_FALSE(outlines.ITEMADOPT("01PAPER", "1000099", "05ARCHV"));
  // Descendants name their parent by code, and the moved node keeps its code, so 2000002 and
  // 3000003 come along under the new parent.
  ASSERT_TRUE(outlines.ITEMADOPT("01PAPER", "1000001", "05ARCHV"));
  EXPECT_EQ(shape(outlines.READTREE(ROOT)),
            (std::vector<std::string>{"01PAPER Papers", "05ARCHV Archives", "  1000001 Outline", "    2000002 Branch",
                                      "      3000003 Deeper"}));

  // A record another handle holds stays where it is.
  DS_OUTLINES other("", true);
  // The other handle must stand on the record first, since its record number is the name of the
  // lock it then takes.
  ASSERT_TRUE(other.ITEMEXISTS("1000001", "2000002"));
  ASSERT_TRUE(other.NETLOCK(std::to_string(other.RECNO()), 6));
  // The lock makes the move fail with false instead of writing past the other handle.
  EXPECT_FALSE(outlines.ITEMADOPT("1000001", "2000002", "01PAPER"));
}

TEST_F(TreeServerTest, StyleBitsAndStateAreWrittenOneAtATime) {
  makeTree({node(ROOT, "01PAPER", "Papers", "", 4, tree::STYLE_EXPANDED)});
  DS_OUTLINES outlines("", true);
  TreeNode papers = outlines.READTREE(ROOT).nodes.at(0);
  struct Case {
    bool (data::TREEVIEWSERVER::*update)(const TreeNode&);
    int bit;
    bool set;
    const char* stored;
  };
  // The cases build on one another in a single record that starts at 4: bold adds 2 for 6,
  // disabled adds 1 for 7, then clearing expanded, bold and disabled leaves 3, 1 and 0. Changing
  // the order changes the expected values.
  const std::vector<Case> cases{{&data::TREEVIEWSERVER::UPDATEBOLD, tree::STYLE_BOLD, true, "6"},
                                {&data::TREEVIEWSERVER::UPDATEDISABLED, tree::STYLE_DISABLED, true, "7"},
                                {&data::TREEVIEWSERVER::UPDATEEXPANDED, tree::STYLE_EXPANDED, false, "3"},
                                {&data::TREEVIEWSERVER::UPDATEBOLD, tree::STYLE_BOLD, false, "1"},
                                {&data::TREEVIEWSERVER::UPDATEDISABLED, tree::STYLE_DISABLED, false, "0"}};
  for (const Case& c : cases) {
    // The node in memory is changed first and then written. It is not read again between cases,
    // since a disabled node would come back without its expanded bit.
    papers.setStyle(c.bit, c.set);
    EXPECT_TRUE((outlines.*c.update)(papers));
    EXPECT_EQ(testkit::onDisk(file(), 1, "STYLE"), c.stored) << c.bit << " " << c.set;
  }
  papers.state = tree::STATE_WARNING;
  EXPECT_TRUE(outlines.UPDATESTATE(papers));
  EXPECT_EQ(testkit::onDisk(file(), 1, "ISTATE"), "2");
  TreeNode missing = papers;
  // With no record under this key, the updates return false and do not create one.
  missing.child = "0MISSIN";
  EXPECT_FALSE(outlines.UPDATEBOLD(missing));
  EXPECT_FALSE(outlines.UPDATESTATE(missing));
}

TEST_F(TreeServerTest, DefaultsAreSeededIntoAnEmptyTableOnly) {
  makeTree({});
  DS_OUTLINES outlines("", true);
  // A default's code is the level character followed by its name: '0' and "1PAPER" give 01PAPER.
  ASSERT_TRUE(outlines.SEEDDEFAULTS(DS_OUTLINES::sections(), tree::LEVEL_TOP));
  const TreeBranch all = outlines.READTREE(ROOT);
  EXPECT_EQ(shape(all), (std::vector<std::string>{"01PAPER Papers", "02REPRT Reports", "03BOOKS Books",
                                                  "04FRGMT Fragments", "05ARCHV Archives"}));
  for (const TreeNode& section : all.nodes) EXPECT_TRUE(section.bold()) << section.title;
  EXPECT_EQ(all.nodes[0].image, 4);
  // The table now has records, so seeding is refused as a whole and the count stays at five.
  EXPECT_FALSE(outlines.SEEDDEFAULTS(DS_OUTLINES::sections(), tree::LEVEL_TOP));
  EXPECT_EQ(testkit::recordCount(file()), 5u);
}

TEST_F(TreeServerTest, QuickListsSeedTheCompanyListOnlyWhenThereIsACompany) {
  auto titles = [](const std::vector<data::TreeDefault>& lists) {
    std::vector<std::string> names;
    for (const data::TreeDefault& list : lists) names.push_back(list.name + " " + list.title);
    return names;
  };
  const std::vector<std::string> five{"1NOTES pre-Notes", "2EMAIL People to eMail", "3DATES Important Dates",
                                      "4CLASS Classes and Meetings", "5TODOS Active Tasks"};
  EXPECT_EQ(titles(data::DS_QUICKLIST::defaultLists("")), five);
  // The placeholder for an unknown company counts as no company, just like an empty name.
  EXPECT_EQ(titles(data::DS_QUICKLIST::defaultLists("<Unknown>")), five);
  std::vector<std::string> six = five;
  // The company's name becomes the title of the sixth list.
  six.push_back("6PERSN Quorva Press");
  EXPECT_EQ(titles(data::DS_QUICKLIST::defaultLists("Quorva Press")), six);

  testkit::makeAppTable(data, "QLists", {});
  data::DS_QUICKLIST lists("", true);
  ASSERT_TRUE(lists.USED());
  EXPECT_EQ(lists.NAME(), "DS_QUICKLIST");
  ASSERT_TRUE(lists.SEEDDEFAULTS(data::DS_QUICKLIST::defaultLists("Quorva Press"), tree::LEVEL_TOP));
  // The company's list is written last. Its style 2 is the bold bit alone.
  EXPECT_EQ(testkit::liveRows(data + "QLists.DBF", {"PARENT", "CHILD", "ISELECT", "STYLE"}).back(),
            "!!!ROOT|06PERSN|2|2");
}

TEST_F(TreeServerTest, BranchDeleteKeepsTheBranchOfANodeItCouldNotDelete) {
  makeLibrary();
  DS_OUTLINES outlines("", true);
  TreeBranch paper = outlines.READBRANCH("01PAPER", "1000002");
  ASSERT_EQ(paper.size(), 5u);
  // Body's record went meanwhile: its children stay, Intro and the outline go.
  ASSERT_TRUE(outlines.ITEMDELETE("1000002", "2000001"));
  const std::vector<std::size_t> gone = outlines.BRANCHDELETE(paper);
  // The result holds indexes into the branch passed in: 0 is the outline and 4 is Intro. Body at 1
  // could not be deleted, so its children at 2 and 3 are kept as well, although the outline above
  // them goes.
  EXPECT_EQ(gone, (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(records(),
            (std::vector<std::string>{"2000001|X000004|N000123|a note", "!!!ROOT|02REPRT||Reports",
                                      "1000099|2000008||Orphan", "2000001|3000005||Facts", "!!!ROOT|01PAPER||Papers"}));
  EXPECT_FALSE(outlines.ITEMEXISTS("01PAPER", "1000002"));
  EXPECT_FALSE(outlines.ITEMEXISTS("1000002", "2000003"));
  EXPECT_TRUE(outlines.ITEMEXISTS("2000001", "3000005"));
  EXPECT_TRUE(outlines.ITEMEXISTS("2000001", "X000004"));
}

TEST_F(TreeServerTest, ANewBranchGetsNewCodesAndIsAppendedInOneBatch) {
  makeTree({node(ROOT, "04FRGMT", "Fragments")});
  DS_OUTLINES outlines("", true);
  dataApp.nextCodes = {{"2", 10}, {"3", 12}, {"X", 11}};
  TreeBranch fresh;
  // CHILD holds just the level character here; APPENDBRANCH completes it with a reserved number.
  // The parent is given as an index into the new branch, -1 for its top.
  auto add = [&](const std::string& level, const std::string& title, int32_t parent, const std::string& cargo = "") {
    TreeNode n;
    n.child = level;
    n.title = title;
    n.cargo = cargo;
    fresh.add(n, parent);
  };
  add("2", "copy", -1);
  add("X", "note", 0, "N000005");
  add("3", "under", 0);
  const data::TreeAppend made = outlines.APPENDBRANCH(fresh, "04FRGMT");
  ASSERT_TRUE(made.ok);
  // The parent index 0 has been turned into the code that node received, 2000010.
  EXPECT_EQ(made.nodes.nodes[2].parent, "2000010");
  // One reservation per level, in the order the levels first appear in the branch: counter, first
  // number and how many.
  EXPECT_EQ(dataApp.reservations, (std::vector<std::string>{"2:000010+1", "X:000011+1", "3:000012+1"}));
  DS_OUTLINES reader("", true);
  // Reading sorts by code, and digits come before 'X', so "under" precedes the note that was added
  // first.
  EXPECT_EQ(shape(reader.READTREE(ROOT)), (std::vector<std::string>{"04FRGMT Fragments", "  2000010 copy",
                                                                    "    3000012 under", "    X000011N000005 note"}));
}

// The counters live apart from the tree, which a restore may have brought back with codes past
// them: the reservation is made with the tree in view, so a new branch never repeats a CHILD
// the table holds.
TEST_F(TreeServerTest, ABranchsReservationSkipsTheCodesTheTreeHolds) {
  makeTree({node(ROOT, "04FRGMT", "Fragments"), node("04FRGMT", "2000001", "restored"),
            node("2000001", "X000001", "note", "N000001", 1), node("2000001", "X000002", "note", "N000003", 1)});
  systables::makeSysCodes(data);
  data::DS_SYSCODES counters(data, true);
  ASSERT_TRUE(counters.PTRINIT("2", 6) && counters.PTRINIT("X", 6));
  // The holder passed along lets the counters ask the tree which codes it already has. Dropping it
  // here would leave them counting from their own position alone.
  dataApp.reserveSource = [&](const std::vector<std::pair<std::string, uint32_t>>& blocks,
                              const data::CodeHolder* holder) { return counters.PTRRESERVE(blocks, holder); };
  DS_OUTLINES outlines("", true);
  TreeBranch fresh;
  TreeNode branch, note;
  branch.child = "2";
  branch.title = "new";
  note.child = "X";
  note.cargo = "N000002";
  fresh.add(branch, -1);
  fresh.add(note, 0);
  const data::TreeAppend made = outlines.APPENDBRANCH(fresh, "04FRGMT");
  ASSERT_TRUE(made.ok);
  // 2000001 is held, so the branch gets 2000002. X000001 and X000002 are held, so the note gets
  // X000003; the cargo N000003 in the table does not stand in the way, as only CHILD counts.
  EXPECT_EQ(made.nodes.nodes[0].child, "2000002");
  EXPECT_EQ(made.nodes.nodes[1].child, "X000003");
  EXPECT_EQ(made.nodes.nodes[1].parent, "2000002");
}

// Siblings show in CHILD order, and a new list is shown after the others: its code must sort
// after every code of its level the table holds, the seeded lists' letters too, or it comes
// back first at the next reading. A code no code of the width sorts after is passed over (it
// cannot collide with one of digits).
TEST_F(TreeServerTest, ANewNodesCodeSortsAfterEveryCodeOfItsLevelTheTableHolds) {
  // The seeded codes mix digits and letters, so the comparison is by characters, not by number.
  const std::vector<std::string> seeds{"01NOTES", "02EMAIL", "03DATES", "04CLASS", "05TODOS"};
  struct Case {
    const char* what;
    std::vector<std::string> held;  // besides the seeds
    std::string counter;            // where counter "0" stands
    // After 05TODOS the first code of digits to sort higher is 0600000, and after 06PERSN it is
    // 0700000. A counter at 700 is behind that and gives way; one at 800000 is ahead and simply
    // moves on to 800001. In the last case no six digits sort after 9ABCDE, as '9' comes before
    // 'A', so both held codes are passed over.
    std::string expected;
    // False where the held codes sort after any code of digits, so the new lists cannot come last.
    bool readLast = true;  // the new lists are read back last
  } cases[] = {
      {"the five seeded lists", {}, "000000", "0600000"},
      {"with the company's list", {"06PERSN"}, "000000", "0700000"},
      {"a counter behind them", {"06PERSN"}, "000700", "0700000"},
      {"a counter past them all", {"06PERSN"}, "800000", "0800001"},
      {"a code of digits past a gap", {"0000003", "0600050"}, "000000", "0600051"},
      {"digits before a blank", {"0612   "}, "000000", "0612000"},
      {"codes only a wider one sorts after", {"0ZZZZZZ", "09ABCDE"}, "000000", "0600000", false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<testkit::Row> rows;
    for (const std::string& code : seeds) rows.push_back(node(ROOT, code, code.substr(1)));
    for (const std::string& code : c.held) rows.push_back(node(ROOT, code, "held"));
    // Table and index of the previous case go together, so each case starts from its own rows.
    for (const char* made : {"QLists.DBF", "QLists.CDX"}) std::filesystem::remove(data + made);
    testkit::makeAppTable(data, "QLists", rows);
    // A folder of its own gives every case fresh counters.
    const std::string sys = data + "sys" + std::to_string(++round) + "/";
    std::filesystem::create_directories(sys);
    systables::makeSysCodes(sys);
    data::DS_SYSCODES counters(sys, true);
    ASSERT_TRUE(counters.PTRINIT("0", 6));
    counters.PTRSET("0", c.counter);
    // Single codes and reserved blocks come through separate hooks, but both draw on the same
    // counters and pass the holder on.
    dataApp.codeSource = [&](const std::string& name, const data::CodeHolder* holder) {
      return counters.PTRNEXT(name, holder);
    };
    dataApp.reserveSource = [&](const std::vector<std::pair<std::string, uint32_t>>& blocks,
                                const data::CodeHolder* holder) { return counters.PTRRESERVE(blocks, holder); };
    data::DS_QUICKLIST lists("", true);
    ASSERT_TRUE(lists.USED());
    const std::string child = tree::newChild(tree::LEVEL_TOP, &lists);
    EXPECT_EQ(child, c.expected);
    // The new list must be in the table before the copy is made, so that the copy's code is chosen
    // after it.
    ASSERT_TRUE(lists.ITEMWRITETEXT(ROOT, child, "Errands", data::DS_QUICKLIST::IMAGE, false));
    // A branch appended at once (a copy) takes its codes after it.
    TreeBranch copy;
    TreeNode list;
    list.child = "0";
    list.title = "Copied";
    copy.add(list, -1);
    const data::TreeAppend made = lists.APPENDBRANCH(copy, ROOT);
    ASSERT_TRUE(made.ok);
    // A comparison of text, the same order in which siblings are read back.
    EXPECT_GT(made.nodes.nodes[0].child, child);
    // Both hooks refer to counters, which ends with this round, so they are cleared before the
    // case can be left early.
    dataApp.codeSource = nullptr;
    dataApp.reserveSource = nullptr;
    if (!c.readLast) continue;
    data::DS_QUICKLIST reader("", true);
    const TreeBranch all = reader.READTREE(ROOT);
    ASSERT_GE(all.size(), 2u);
    // "Errands" was made first and the copy after it, so they must come back as the last two in
    // that order.
    EXPECT_EQ(all.nodes[all.size() - 2].title, "Errands");
    EXPECT_EQ(all.nodes.back().title, "Copied");
  }
}

}  // namespace
