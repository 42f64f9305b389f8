// The five draft forms of an outline branch, written to a text file byte for byte.
#include "data/outline_draft.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "output/paramsprint.h"
#include "tests/data/tree_fixture.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using data::DS_OUTLINES;
using treefixture::node;
namespace tree = data::tree;

class DraftTest : public treefixture::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    // The records lie in the reverse order of their codes, so a draft that took notes by record
    // number instead of by code would print the wrong text.
    apptables::makeNotes(data, {apptables::noteRow("000002", "Src two", "Another note."),
                                apptables::noteRow("000001", "Src one", "First note text.\r\nSecond line.")});
    apptables::makeLinks(data, {});
    // A note node has a child code beginning with X and names its note by an N before the note
    // code. N000009 has no record in the notes table, so "gone note" exists only as a title in the
    // tree.
    makeTree({node(tree::ROOT_PARENT, DS_OUTLINES::PAPERS, "Papers"), node(DS_OUTLINES::PAPERS, "1000001", "My Paper"),
              node("1000001", "2000002", "Intro"), node("2000002", "X000003", "first note one line", "N000001", 1),
              node("1000001", "2000005", "Body"), node("2000005", "3000006", "Facts"),
              node("3000006", "X000007", "second note", "N000002", 1), node("1000001", "2000008", "Conclusion"),
              node("2000008", "X000009", "gone note", "N000009", 1)});
  }

  // The draft of the branch in the form, read back from its text file without its first line
  // (which carries the moment of the output).
  std::string draft(const std::string& form, const std::string& child = "1000001", uint16_t numbering = 1,
                    uint16_t detail = 0) {
    DS_OUTLINES outlines("", true);
    // The parent is worked out from the child: 1000001 lies under Papers, and any other child
    // passed here must lie directly under 1000001.
    const data::TreeBranch branch = outlines.READBRANCH(child == "1000001" ? DS_OUTLINES::PAPERS : "1000001", child);
    data::DS_NOTES notes("", true);
    notes.SETORDER("NoteCode");
    // A known place, set after the order is chosen, against which the position is compared once
    // the draft has looked up its notes.
    notes.GOTO(2);
    auto writer = data::newOutputWriter();
    const std::string path = tmp.path() + "Output.txt";
    // A test may make several drafts under this one name; removing the file keeps an earlier draft
    // from being read as the result of a run that wrote nothing.
    std::filesystem::remove(path);
    writer->SOURCE(path);
    writer->CODETYPE(form);
    writer->DETAIL(detail);
    // The writer is handed over here, so its path, form and detail have to be set before this
    // call.
    EXPECT_TRUE(data::printOutlineDraft(notes, std::move(writer), branch, "Paper", numbering));
    EXPECT_FALSE(notes.PRINTPARAMS) << "the writer is let go";
    EXPECT_EQ(notes.RECNO(), 2u) << "the notes server stays where it was";
    // Binary mode keeps each "\r\n" as written, which the byte for byte comparison and the search
    // for the first line's end rely on.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.substr(0, 12), "QIV OUTLINE ");
    return bytes.substr(bytes.find("\r\n") + 2);
  }
};

// The last line gets its "\r\n" too, so a final "" in a list stands for one empty line at the end
// of the file.
std::string lines(const std::vector<std::string>& text) {
  std::string out;
  for (const std::string& line : text) out += line + "\r\n";
  return out;
}

TEST_F(DraftTest, TheFiveFormsByteForByte) {
  struct Case {
    const char* form;
    uint16_t numbering;
    uint16_t detail;
    std::string expected;
  };
  // Form 1 prints titles and counts all 8 nodes, while forms 2 and 3 print note texts, leave out
  // the missing note and count 7. Forms 4 and 5 count only the 2 notes found. Numbering 1 gives
  // [2.1.1] where numbering 2 gives II, A, 1 by depth. Detail 1 puts a source line before the
  // note's text, and the number then stands on that line. Form 5's introduction names the headings
  // directly under the paper, so Facts is not in it.
  const std::vector<Case> cases{
      {"1", 1, 0,
       lines({"SKELETAL OUTLINE FORM", "", "My Paper", "    Intro", "        first note one line", "    Body",
              "        Facts", "            second note", "    Conclusion", "        gone note", "",
              "*** QIV: 8 Items printed ***", ""})},
      {"2", 1, 0,
       lines({"OUTLINE FORM WITH FULL NOTES", "", "My Paper", "    Intro", "        First note text.",
              "        Second line.", "    Body", "        Facts", "            Another note.", "    Conclusion", "",
              "*** QIV: 7 Items printed ***", ""})},
      {"3", 1, 0,
       lines({"NUMBERED OUTLINE FORM", "", " My Paper", "    [1] Intro", "        [1.1] First note text.",
              "        Second line.", "    [2] Body", "        [2.1] Facts", "            [2.1.1] Another note.",
              "    [3] Conclusion", "*** QIV: 7 Items printed ***", ""})},
      {"3", 2, 1,
       lines({"NUMBERED OUTLINE FORM", "", " My Paper", "    I. Intro", "        A.     Source: Src one",
              "        First note text.", "        Second line.", "    II. Body", "        A. Facts",
              "            1.     Source: Src two", "            Another note.", "    III. Conclusion",
              "*** QIV: 7 Items printed ***", ""})},
      {"4", 1, 0,
       lines({"Paper DRAFT FORM", "", "My Paper", "Intro", "First note text.", "Second line.", "", "Body", "Facts",
              "Another note.", "", "Conclusion", "", "*** QIV: 2 Items printed ***", ""})},
      {"5", 1, 0,
       lines({"Paper DRAFT FORM WITH AUTO-INTRODUCTION", "(Auto) Introduction to My Paper", " Intro Body Conclusion",
              "", "", "My Paper", "Intro", "First note text.", "Second line.", "", "Body", "Facts", "Another note.", "",
              "Conclusion", "", "*** QIV: 2 Items printed ***", ""})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.numbering));
    EXPECT_EQ(draft(c.form, "1000001", c.numbering, c.detail), c.expected);
  }
}

TEST_F(DraftTest, ADraftWithoutNotesHasNoTrailer) {
  // Conclusion holds only the node whose note is missing, so no note is printed and the line with
  // the count is left out altogether.
  EXPECT_EQ(draft("4", "2000008"), lines({"Paper DRAFT FORM", "", "Conclusion", ""}));
}

TEST_F(DraftTest, KindAndIntroduction) {
  // The kind is the section's title without its final s, in either case, with a capital first
  // letter and the rest small: FRAGMENTS gives Fragment. An empty title stays empty.
  EXPECT_EQ(data::draftKind("Papers"), "Paper");
  EXPECT_EQ(data::draftKind("FRAGMENTS"), "Fragment");
  EXPECT_EQ(data::draftKind(""), "");
  data::TreeNode branch;
  branch.child = "1000001";
  branch.title = "My Paper";
  EXPECT_EQ(data::draftIntroduction(branch, {"A", "B"}), "(Auto) Introduction to My Paper\r\n A B");
  data::TreeNode note = branch;
  note.child = "X000001";
  // A child code beginning with X makes the branch a note, and the headings passed in are then
  // left out: "A" does not appear.
  EXPECT_EQ(data::draftIntroduction(note, {"A"}), "(Auto) Introduction to My Paper\r\n");
}

}  // namespace
