// Where the lines of a plain-text printout fall on the page. Every printout is laid out on one
// logical page of 300 units per inch, y counted upward from the bottom edge of the paper, so a
// page holds the same lines at the same places on every printer, whatever its resolution; the
// print engine scales the page to the device.
//
// A page prints its lines from the origin (100, 3000) downward, one line height apart, and is
// full once y falls below 4 line heights, unless it began within two lines of the end (such a
// page is never cut). The footer "Page " + number stands at 2 line heights. A missing line
// takes no place; an empty line array still gives one page carrying only its footer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace office {

constexpr int kUnitsPerInch = 300;
constexpr int kOriginX = 100;
constexpr int kOriginY = 3000;

// The lines of a printout; a missing element prints nothing and leaves no gap.
using PrintLines = std::vector<std::optional<std::string>>;

struct PlacedLine {
  std::size_t index = 0;  // into the line array, from 0
  int x = 0;
  int y = 0;              // logical units from the bottom edge
};

struct PageLayout {
  std::vector<PlacedLine> lines;
  std::string footer;  // "Page " + number
  int footerX = 0;
  int footerY = 0;
  bool more = false;   // another page follows
};

// Lays out page pageNumber, which begins with line nextLine (counted from 1), and moves nextLine
// to the first line of the following page (past the end when none follows).
PageLayout layoutPage(const PrintLines& lines, int lineHeight, int32_t& nextLine, int pageNumber,
                      int originX = kOriginX, int originY = kOriginY);

// Every page of a printout, in order.
std::vector<PageLayout> paginate(const PrintLines& lines, int lineHeight, int originX = kOriginX,
                                 int originY = kOriginY);

}  // namespace office
