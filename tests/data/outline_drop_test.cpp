// What a drop in the outliner does, by the sections and outlines of its two ends.
#include "data/outline_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using data::OutlineDropAction;
using data::OutlineDropEnd;
using data::OutlineDropSelect;
using data::TreeNode;

// Sets only the code and the title; the codes matter, since ends are told apart by them.
TreeNode n(const std::string& child, const std::string& title) {
  TreeNode node;
  node.child = child;
  node.title = title;
  return node;
}

const TreeNode papers = n("01PAPER", "Papers"), reports = n("02REPRT", "Reports"),
               fragments = n("04FRGMT", "Fragments"), archives = n("05ARCHV", "Archives");
// The first character of a code tells a note (X) from the other nodes. The byte 0xE9 in the old
// paper's title is there for the questions, which show titles in capitals.
const TreeNode myPaper = n("1000001", "My Paper"), body = n("2000002", "Body"), looseNote = n("X000003", "a note"),
               otherPaper = n("1000004", "Other Paper"), annual = n("1000005", "Annual"), quote = n("2000006", "Quote"),
               oldPaper = n("1000007", "Old Paper\xe9"), oldBody = n("2000008", "Old Body");

// The path runs from the section down to the node itself, and an empty path means the root.
OutlineDropEnd at(const std::vector<TreeNode>& path) { return data::outlineDropEnd(path); }

TEST(OutlineDrop, EndsArePlacedByTheirSectionAndOutline) {
  // The first node of the path gives the section and the second the outline, however deep the end
  // lies. The last one, X000003, makes the end a note.
  const OutlineDropEnd end = at({papers, myPaper, body, looseNote});
  EXPECT_EQ(end.sectionName, "01PAPER");
  EXPECT_EQ(end.sectionTitle, "Papers");
  EXPECT_EQ(end.outlineName, "1000001");
  EXPECT_EQ(end.outlineTitle, "My Paper");
  EXPECT_TRUE(end.note);
  EXPECT_FALSE(end.section);
  EXPECT_TRUE(at({papers}).section);
  EXPECT_EQ(at({papers}).outlineName, "");
  EXPECT_EQ(at({papers, myPaper}).outlineName, "1000001") << "an outline is its own outline";
  EXPECT_TRUE(at({}).root);
}

// Ends are built once and paired in the table, so each row differs from its neighbours by one end
// or the other.
TEST(OutlineDrop, TheFirstRuleThatHoldsDecides) {
  const OutlineDropEnd panel = data::panelNoteDropEnd();
  const OutlineDropEnd root = at({});
  const OutlineDropEnd inBody = at({papers, myPaper, body}), inNote = at({papers, myPaper, body, looseNote}),
                       inMyPaper = at({papers, myPaper}), inOther = at({papers, otherPaper}), inPapers = at({papers}),
                       inReports = at({reports}), inAnnual = at({reports, annual}), inFragments = at({fragments}),
                       inQuote = at({fragments, quote}), inArchives = at({archives}),
                       inOldBody = at({archives, oldPaper, oldBody});
  struct Case {
    const char* what;
    OutlineDropEnd source, target;
    OutlineDropAction action;
    // The defaults describe the plain drop: no question, the target selected afterwards, and the
    // branch put under the target itself.
    std::string question = "";
    OutlineDropSelect select = OutlineDropSelect::Target;
    // True where the target is a note node: what is dropped then goes under the note's parent.
    bool onParent = false;
  };
  using A = OutlineDropAction;
  using S = OutlineDropSelect;
  // The question names the outline and not the node dragged: dropping Body on Archives asks about
  // MY PAPER. Capitals reach beyond ASCII, so 0xE9 becomes 0xC9. A branch moves without asking
  // only inside its own outline; dropped on its own section it already has to ask, because a
  // section belongs to no outline. Fragments are copied into a branch and stay where they are, and
  // a section or the root cannot be dragged at all.
  const std::vector<Case> cases{
      {"note onto a branch", panel, inBody, A::AddNote},
      {"note onto a note node", panel, inNote, A::AddNote, "", S::Target, true},
      {"note onto a section", panel, inPapers, A::None},
      {"note onto the root", panel, root, A::None},
      {"branch onto Archives", inBody, inArchives, A::Archive, "Archive MY PAPER?", S::Root},
      {"branch onto an archived branch", inNote, inOldBody, A::Archive, "Archive MY PAPER?", S::Root},
      {"archived branch onto Archives", inOldBody, inArchives, A::None},
      {"fragment onto Archives", inQuote, inArchives, A::None},
      {"archived branch onto a Reports outline", inOldBody, inAnnual, A::Reinstate,
       "Reinstate OLD PAPER\xc9 from Archives into Reports?"},
      {"archived branch onto the Reports section", inOldBody, inReports, A::Reinstate,
       "Reinstate OLD PAPER\xc9 from Archives into Reports?"},
      {"archived branch onto Fragments", inOldBody, inFragments, A::None},
      {"branch onto Fragments", inBody, inFragments, A::CopyToFragments, "", S::Source},
      {"branch onto a fragment", inBody, inQuote, A::CopyToFragments, "", S::Source},
      {"fragment onto Fragments", inQuote, inFragments, A::None},
      {"fragment onto a section", inQuote, inPapers, A::None},
      {"fragment onto a branch", inQuote, inBody, A::CopyInto},
      {"fragment onto a note node", inQuote, inNote, A::CopyInto, "", S::Target, true},
      {"branch within its outline", inBody, inMyPaper, A::Move},
      {"note node within its outline", inNote, inMyPaper, A::Move},
      {"branch into another outline", inBody, inOther, A::AskMoveOrCopy},
      {"branch onto its own section", inBody, inPapers, A::AskMoveOrCopy},
      {"branch into another section", inBody, inAnnual, A::AskMoveOrCopy},
      {"branch onto the root", inBody, root, A::None},
      {"a section", inPapers, inBody, A::None},
      {"the root", root, inBody, A::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const data::OutlineDrop drop = data::decideDrop(c.source, c.target);
    EXPECT_EQ(drop.action, c.action);
    EXPECT_EQ(drop.question, c.question);
    // Without an action there is nothing to select or expand, so those members are not compared;
    // the question has already been checked to be empty.
    if (c.action == A::None) continue;
    EXPECT_EQ(drop.select, c.select);
    EXPECT_EQ(drop.onTargetParent, c.onParent);
    // Expanding follows from the action alone, so it is derived here and has no column in the
    // table: only archiving and reinstating expand.
    EXPECT_EQ(drop.expand, c.action == A::Archive || c.action == A::Reinstate);
  }
}

}  // namespace
