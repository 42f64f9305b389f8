// Where the lines of a plain-text printout fall on the page. Every printout is laid out on one
// logical page of 300 units per inch, y counted upward from the bottom edge of the paper, so a
// page holds the same lines at the same places on every printer, whatever its resolution; the
// print engine scales the page to the device.
//
// A page prints its lines from the origin downward, one line height apart, and is full once y
// falls below 4 line heights, unless it began within two lines of the end (such a page is never
// cut). The origin stands a third of an inch from the left edge and an inch below the top edge
// of the paper: (100, 3000) on letter paper. The footer "Page " + number stands at 2 line
// heights. A missing line takes no place; an empty line array still gives one page carrying
// only its footer. A line wider than the paper is broken to its width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace office {

constexpr int kUnitsPerInch = 300;
constexpr int kOriginX = 100;
constexpr int kOriginY = 3000;  // on letter paper
constexpr int kTopMargin = kUnitsPerInch;

// The lines of a printout; a missing element prints nothing and leaves no gap.
using PrintLines = std::vector<std::optional<std::string>>;

struct PlacedLine {
  std::size_t index = 0;  // into the line array, from 0
  int x = 0;
  int y = 0;  // logical units from the bottom edge
};

struct PageLayout {
  std::vector<PlacedLine> lines;
  std::string footer;  // "Page " + number
  int footerX = 0;
  int footerY = 0;
  bool more = false;  // another page follows
};

// Lays out page pageNumber, which begins with line nextLine (counted from 1), and moves nextLine
// to the first line of the following page (past the end when none follows).
PageLayout layoutPage(const PrintLines& lines, int lineHeight, int32_t& nextLine, int pageNumber,
                      int originX = kOriginX, int originY = kOriginY);

// Every page of a printout, in order.
std::vector<PageLayout> paginate(const PrintLines& lines, int lineHeight, int originX = kOriginX,
                                 int originY = kOriginY);
// How many pages paginate makes.
int pageCount(const PrintLines& lines, int lineHeight, int originY = kOriginY);

// The origin's y on paper of that height (logical units): an inch below the top edge.
int originYFor(int paperHeight);
// How many characters of that width (logical units) fit on a line of paper of that width, with
// the left margin kept on the right as well; at least 1.
int columnsFor(int paperWidth, double characterWidth, int originX = kOriginX);
// The lines, each one longer than columns broken into lines that fit: after its last blank that
// fits, else inside the word (a tab counts as one blank). Missing and empty lines stay as they are.
PrintLines wrapLines(const PrintLines& lines, std::size_t columns);

}  // namespace office
