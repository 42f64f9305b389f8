// Outline templates: the standard outlines, reading template files (levels, parents, invalid
// and refused files), making their items, and writing an outline as a file byte for byte.
#include "data/outline_templates.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/data/tree_fixture.h"

namespace {

using data::DS_OUTLINES;
using data::OutlineItem;
using data::OutlineTemplate;
using treefixture::node;
using treefixture::shape;
namespace tree = data::tree;

const std::string FILE_ID = "HB4K-PL92-ZD71-QE8M";
// The bytes the writer must put before the first item line. The reading test uses another first
// line, since the reader does not compare that one; the ID on the second line must match.
const std::string HEAD = "*** QIV Notes ExportFile Template ***\r\nFile ID: " + FILE_ID + " (Do NOT Remove!)\r\n\r\n";

// Shows an item as its level, its title and the index of its parent in the same list: "3 Facts <2"
// is a level 3 item under the third item, and "<-1" has no parent.
std::vector<std::string> listed(const std::vector<OutlineItem>& items) {
  std::vector<std::string> out;
  for (const OutlineItem& item : items)
    out.push_back(std::string(1, item.level) + " " + item.title + " <" + std::to_string(item.parent));
  return out;
}

class TemplateTest : public treefixture::TreeTest {
 protected:
  // The temporary stream closes at the end of its statement, so the bytes are in the file before
  // the path is returned. Binary mode keeps CR LF and lone LF as the test wrote them.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = tmp.path() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(TemplateTest, StandardOutlinesAreMadeUnderTheirSectionWithCodesDrawnInOrder) {
  const std::vector<OutlineItem> papers = data::standardOutline("Papers");
  EXPECT_EQ(papers.front().title, "<NEW PAPER: Rename, Add, Delete Sections>");
  EXPECT_EQ(papers[2].title, "<Section Theme>");
  EXPECT_EQ(data::standardOutline("Reports").front().title, "<NEW REPORT: Rename, Add, Delete Sections>");

  makeTree({node(tree::ROOT_PARENT, DS_OUTLINES::BOOKS, "Books", "", 3, tree::STYLE_BOLD)});
  DS_OUTLINES outlines("", true);
  const data::OutlineCreation made =
      data::createOutlineItems(outlines, data::standardOutline("Books"), DS_OUTLINES::BOOKS, 3);
  ASSERT_TRUE(made.ok);
  EXPECT_EQ(made.outline, 0);
  // Codes are reserved level by level: "2:000001+4" asks for four level 2 codes starting at
  // 000001. The requests add up to 1+4+2+2+2 = 11 items, and a node's code is the level digit
  // followed by the number drawn.
  EXPECT_EQ(dataApp.reservations,
            (std::vector<std::string>{"1:000001+1", "2:000001+4", "3:000001+2", "4:000001+2", "5:000001+2"}));
  EXPECT_EQ(
      shape(outlines.READTREE(DS_OUTLINES::BOOKS)),
      (std::vector<std::string>{"1000001 <NEW BOOK: Rename, Add, Delete Chapters>", "  2000001 Introduction",
                                "  2000002 <Chapter Theme>", "    3000001 <Add Topic>",
                                "      4000001 <Add Subject and/or more outline>", "        5000001 <Chapter Notes>",
                                "        5000002 <Chapter Notes>", "      4000002 <Add Subject and/or more outline>",
                                "    3000002 <Add Topic>", "  2000003 <Chapter Theme>", "  2000004 Conclusion"}));
  // The last item has the 3 passed to the call and style 0: the section's bold is not handed down.
  EXPECT_EQ(testkit::liveRows(file(), {"ISELECT", "STYLE"}).back(), "3|0");

  // No codes, nothing made.
  dataApp.nextCodes["3"] = 999999;
  // Level 3 needs two codes and its counter is at the end of its six digits. The whole outline is
  // then given up, so the table keeps its 12 records: the section and the 11 items made before.
  const data::OutlineCreation none =
      data::createOutlineItems(outlines, data::standardOutline("Books"), DS_OUTLINES::BOOKS, 3);
  EXPECT_TRUE(none.noCodes);
  EXPECT_TRUE(none.nodes.empty());
  EXPECT_EQ(testkit::recordCount(file()), 12u);
}

TEST_F(TemplateTest, ItemLinesHangUnderTheNearestShallowerLevelEnteredLast) {
  using Status = OutlineTemplate::Status;
  const std::string head = "any first line\r\nFile ID: " + FILE_ID + " (Do NOT Remove!)\r\n\r\n";
  // An Invalid file still gives the items before its first bad line; a Refused one gives none.
  struct Case {
    const char* what;
    std::string body;
    Status status;
    std::vector<std::string> items;
  };
  // An item's parent is the latest earlier item of a lower level. In "deeper jumps" C (03) goes
  // under A at index 1, because D (04) is deeper than C. In "back out and down again" E (03) goes
  // under D at index 4, the later of the two level 02 items.
  const std::vector<Case> cases{
      {"an exported outline",
       "XPT01 My Paper\r\nXPT02 Intro\r\nXPT02 Body\r\nXPT03 Facts\r\n\r\n",
       Status::Valid,
       {"1 My Paper <-1", "2 Intro <0", "2 Body <0", "3 Facts <2"}},
      {"blank lines between items", "XPT01 O\r\n\r\n   \r\nXPT02 A\n", Status::Valid, {"1 O <-1", "2 A <0"}},
      {"deeper jumps",
       "XPT01 O\r\nXPT02 A\r\nXPT04 D\r\nXPT03 C\r\n",
       Status::Valid,
       {"1 O <-1", "2 A <0", "4 D <1", "3 C <1"}},
      {"back out and down again",
       "XPT01 O\r\nXPT02 A\r\nXPT03 B\r\nXPT04 C\r\nXPT02 D\r\nXPT03 E\r\n",
       Status::Valid,
       {"1 O <-1", "2 A <0", "3 B <1", "4 C <2", "2 D <0", "3 E <4"}},
      {"two outlines",
       "XPT01 One\r\nXPT02 A\r\nXPT01 Two\r\nXPT02 B\r\n",
       Status::Valid,
       {"1 One <-1", "2 A <0", "1 Two <-1", "2 B <2"}},
      {"character 6 is not looked at", "XPT01xTitle\r\n", Status::Valid, {"1 Title <-1"}},
      {"a line that is no item line",
       "XPT01 O\r\nXPT02 A\r\nnot an item\r\nXPT02 B\r\n",
       Status::Invalid,
       {"1 O <-1", "2 A <0"}},
      {"first item not level 01", "XPT02 A\r\nXPT01 O\r\n", Status::Refused, {}},
      {"a level 00", "XPT01 O\r\nXPT00 A\r\n", Status::Refused, {}},
      {"a level above 09", "XPT01 O\r\nXPT02 A\r\nXPT10 B\r\n", Status::Refused, {}},
      {"a level that is no number", "XPT01 O\r\nXPTab B\r\n", Status::Refused, {}},
      {"a bad level after a bad line", "XPT01 O\r\nno item\r\nXPT12 B\r\n", Status::Refused, {}},
      {"no items at all", "", Status::Valid, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OutlineTemplate read = data::readOutlineTemplate(write("OTF_Case.txt", head + c.body), FILE_ID);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(listed(read.items), c.items);
  }
  EXPECT_EQ(data::readOutlineTemplate(
                write("OTF_Id.txt", "x\r\nFile ID: HB4K-PL92-ZD71-QE8X (Do NOT Remove!)\r\n\r\nXPT01 O\r\n"), FILE_ID)
                .status,
            Status::Invalid);
  // A file that ends before its ID line is Invalid; Missing is for a path without a file, or an
  // empty path.
  EXPECT_EQ(data::readOutlineTemplate(write("OTF_Short.txt", "x\r\n"), FILE_ID).status, Status::Invalid);
  EXPECT_EQ(data::readOutlineTemplate(tmp.path() + "OTF_None.txt", FILE_ID).status, Status::Missing);
  EXPECT_EQ(data::readOutlineTemplate("", FILE_ID).status, Status::Missing);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() + "OTF_None.txt")) << "reading makes no file";
  EXPECT_EQ(OutlineTemplate::errorText("/x/OTF_A.txt"),
            "/x/OTF_A.txt Is Invalid, not Found or Corrupted, Outline Template cannot be imported.");
}

TEST_F(TemplateTest, AnOutlineIsWrittenByDepthAndReadsBackInTheShapeItShows) {
  // A level-3 branch moved under the outline, a note node, and a sub-branch.
  makeTree({node(tree::ROOT_PARENT, DS_OUTLINES::PAPERS, "Papers"),
            node(tree::ROOT_PARENT, DS_OUTLINES::REPORTS, "Reports"), node(DS_OUTLINES::PAPERS, "1000001", "My Paper"),
            node("1000001", "2000002", "Intro"), node("1000001", "3000003", "Moved"),
            node("3000003", "4000004", "Deeper"), node("3000003", "X000005", "a note", "N000001"),
            node("1000001", "2000006", "Body")});
  DS_OUTLINES outlines("", true);
  const std::string path = tmp.path() + "download/OTF_MyPaper.txt";
  ASSERT_TRUE(data::exportOutlineTemplate(path, outlines.READBRANCH(DS_OUTLINES::PAPERS, "1000001"), FILE_ID));
  // The level written is the depth in the branch, not the first digit of the code: Moved (3000003)
  // sits directly under the outline and becomes XPT02. Body precedes Moved although it was added
  // last, as children come in the order of their codes. The note node is left out.
  const std::string expected =
      HEAD + "XPT01 My Paper\r\nXPT02 Intro\r\nXPT02 Body\r\nXPT02 Moved\r\nXPT03 Deeper\r\n\r\n";
  EXPECT_EQ(bytesOf(path), expected);
  EXPECT_EQ(app.of("MSG24").back().text, "Template \"" + path + "\" write SUCCESS.");
  EXPECT_TRUE(app.of("infoBox").empty()) << "no offer to open the file";

  // Read back under Reports and written again: the same bytes.
  dataApp.nextCodes = {{"1", 10}, {"2", 10}, {"3", 10}};
  // The counters were set to 10 so that the new codes do not meet those already in the tree; three
  // are enough, as the file goes down to level 3.
  const OutlineTemplate read = data::readOutlineTemplate(path, FILE_ID);
  ASSERT_EQ(read.status, OutlineTemplate::Status::Valid);
  const data::OutlineCreation made = data::createOutlineItems(outlines, read.items, DS_OUTLINES::REPORTS, 3);
  ASSERT_TRUE(made.ok);
  const std::string again = tmp.path() + "download/OTF_Again.txt";
  ASSERT_TRUE(data::exportOutlineTemplate(again, outlines.READBRANCH(DS_OUTLINES::REPORTS, made.nodes.nodes[0].child),
                                          FILE_ID));
  EXPECT_EQ(bytesOf(again), expected);
}

TEST_F(TemplateTest, DepthsBelowNineAreWrittenAsNine) {
  // Eleven nodes, each under the one before; -1 leaves the first without a parent. They share one
  // code, so depth alone decides the level. d8 is the ninth deep and d10 the eleventh, yet both
  // get 09, the highest level the reader accepts.
  data::TreeBranch chain;
  for (int i = 0; i < 11; ++i) {
    data::TreeNode n;
    n.child = "1000001";
    n.title = "d" + std::to_string(i);
    chain.add(n, i - 1);
  }
  const std::vector<std::string> lines = data::templateItemLines(chain);
  EXPECT_EQ(lines[8], "XPT09 d8");
  EXPECT_EQ(lines[10], "XPT09 d10");
}

TEST_F(TemplateTest, TheProposedFileNameIsTheTitleInProperCaseWithoutPunctuation) {
  EXPECT_EQ(data::templateFileName("my first paper"), "OTF_MyFirstPaper.txt");
  EXPECT_EQ(data::templateFileName("Mr. O'NEIL's <draft>, part-2: a/b|c\\d$e+f\"g"),
            "OTF_Mr.OneilsdraftPart2Abcdefg.txt");
}

}  // namespace
