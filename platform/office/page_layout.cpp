#include "platform/office/page_layout.h"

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

}  // namespace office
