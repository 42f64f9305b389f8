/*
 * Checks how text lines are spread over printed pages: which lines land on each page, at what
 * coordinates, with which footer, and whether another page follows. Two tests go through paginate,
 * which returns the pages together; the last calls layoutPage directly and hands the same position
 * variable from one page to the next. Lines start at y 3000 and count down, so a greater line
 * height leaves room for fewer of them.
 */
#include "platform/office/page_layout.h"

#include <gtest/gtest.h>

namespace {

using office::PageLayout;
using office::PrintLines;

PrintLines numbered(int count) {
  PrintLines lines;
  for (int i = 1; i <= count; ++i) lines.emplace_back("line " + std::to_string(i));
  return lines;
}

std::vector<std::size_t> indices(const PageLayout& page) {
  std::vector<std::size_t> found;
  for (const auto& line : page.lines) found.push_back(line.index);
  return found;
}

TEST(PageLayoutTest, PagesAsTheLinesAndTheLineHeightGiveThem) {
  struct Case {
    const char* what;
    PrintLines lines;
    int lineHeight;
    std::vector<std::size_t> perPage;  // lines on each page
  };
  // Entries 1 and 3 hold no value, so five entries leave three lines to print.
  PrintLines gapped = numbered(5);
  gapped[1].reset();
  gapped[3].reset();
  const std::vector<Case> cases = {
      // Page 1 ends after the line at y 200: the y after it, 150, is below 4 x 50.
      {"a hundred lines", numbered(100), 50, {57, 43}},
      // A page that begins within two lines of the end is never cut, however tall its lines.
      {"three tall lines", numbered(3), 1000, {3}},
      {"four tall lines", numbered(4), 1000, {1, 3}},
      {"missing lines", gapped, 50, {3}},
      {"no lines", {}, 50, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<PageLayout> pages = office::paginate(c.lines, c.lineHeight);
    // A wrong page count must stop the case here, since the loop indexes perPage by page. An empty
    // list still gives one page, with a footer and no lines.
    ASSERT_EQ(pages.size(), c.perPage.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      EXPECT_EQ(pages[p].lines.size(), c.perPage[p]) << "page " << p + 1;
      EXPECT_EQ(pages[p].footer, "Page " + std::to_string(p + 1));
      EXPECT_EQ(pages[p].footerX, 100);
      EXPECT_EQ(pages[p].footerY, 2 * c.lineHeight);
      EXPECT_EQ(pages[p].more, p + 1 < pages.size());
    }
  }
}

TEST(PageLayoutTest, LinesRunDownFromTheOriginOneLineHeightApartAndMissingOnesLeaveNoGap) {
  const std::vector<PageLayout> hundred = office::paginate(numbered(100), 50);
  ASSERT_EQ(hundred.size(), 2u);
  EXPECT_EQ(hundred[0].lines.front().y, 3000);
  EXPECT_EQ(hundred[0].lines.front().x, 100);
  EXPECT_EQ(hundred[0].lines.back().y, 200);
  EXPECT_EQ(hundred[1].lines.front().index, 57u) << "page 2 begins with line 58";
  EXPECT_EQ(hundred[1].lines.front().y, 3000);

  PrintLines gapped = numbered(5);
  gapped[1].reset();
  gapped[3].reset();
  const PageLayout page = office::paginate(gapped, 50).front();
  // The index is the zero-based place in the input, so it skips missing entries while y keeps
  // stepping by 50: 3000, 2950, 2900.
  EXPECT_EQ(indices(page), (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(page.lines[1].y, 2950);
  EXPECT_EQ(page.lines[2].y, 2900);
}

TEST(PageLayoutTest, EachPageMovesTheNextLineOn) {
  const PrintLines lines = numbered(100);
  // The position is one-based and updated in place: 57 lines take it from 1 to 58, the other 43 to
  // 101, one past the end.
  int32_t next = 1;
  EXPECT_TRUE(office::layoutPage(lines, 50, next, 1).more);
  EXPECT_EQ(next, 58);
  EXPECT_FALSE(office::layoutPage(lines, 50, next, 2).more);
  EXPECT_EQ(next, 101);
}

}  // namespace
