/*
 * Places printout lines on pages from the top down. layoutPage fills one page and advances
 * nextLine, which paginate and pageCount carry from call to call until more is false. It checks no
 * widths, so long lines have to go through wrapLines first.
 */
#include "platform/office/page_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/memo_lines.h"

namespace office {

PageLayout layoutPage(const PrintLines& lines, int lineHeight, int32_t& nextLine, int pageNumber, int originX,
                      int originY) {
  PageLayout page;
  const int32_t count = static_cast<int32_t>(lines.size());
  const int32_t first = nextLine < 1 ? 1 : nextLine;
  int y = originY;
  int32_t i = first;
  for (; i <= count; ++i) {
    if (!lines[static_cast<std::size_t>(i - 1)]) continue;
    page.lines.push_back({static_cast<std::size_t>(i - 1), originX, y});
    y -= lineHeight;
    // Tested after a line is placed: with line height 50 and origin 3000, the 57th printed line
    // lands at 200 and y drops to 150, which ends the page.
    if (y < 4 * lineHeight && count - first > 2) {
      page.more = true;
      break;
    }
  }
  nextLine = page.more ? i + 1 : count + 1;
  page.footer = "Page " + std::to_string(pageNumber);
  page.footerX = originX;
  page.footerY = 2 * lineHeight;
  return page;
}

std::vector<PageLayout> paginate(const PrintLines& lines, int lineHeight, int originX, int originY) {
  std::vector<PageLayout> pages;
  int32_t next = 1;
  do {
    pages.push_back(layoutPage(lines, lineHeight, next, static_cast<int>(pages.size()) + 1, originX, originY));
  } while (pages.back().more);
  return pages;
}

// Runs the same layout as paginate so that the two agree; originX has no effect on page breaks.
int pageCount(const PrintLines& lines, int lineHeight, int originY) {
  int pages = 0;
  int32_t next = 1;
  bool more = true;
  while (more) more = layoutPage(lines, lineHeight, next, ++pages, kOriginX, originY).more;
  return pages;
}

int originYFor(int paperHeight) { return std::max(paperHeight - kTopMargin, kTopMargin); }

int columnsFor(int paperWidth, double characterWidth, int originX) {
  if (characterWidth <= 0) return 1;
  // Paper 2550 wide with origin 100 and characters 30 wide gives 2350 / 30, rounded down to 78.
  return std::max(1, static_cast<int>(std::floor((paperWidth - 2.0 * originX) / characterWidth)));
}

PrintLines wrapLines(const PrintLines& lines, std::size_t columns) {
  PrintLines out;
  out.reserve(lines.size());
  for (const std::optional<std::string>& line : lines) {
    // Zero columns turns wrapping off.
    if (!line || line->size() <= columns || columns == 0) {
      out.push_back(line);
      continue;
    }
    for (std::string& piece : runtime::memoLines(*line, static_cast<int>(columns), 1, true))
      out.emplace_back(std::move(piece));
  }
  return out;
}

}  // namespace office
