/*
 * Turns a memo into display lines in one pass: each text line is cut out at its line feed, has its
 * tabs expanded and is then broken to the width, in that order because tabs change where the width
 * falls.
 */
#include "platform/runtime/memo_lines.h"

namespace runtime {
namespace {

std::string expandTabs(std::string_view line, int tabSize) {
  const std::size_t step = tabSize < 1 ? 1 : static_cast<std::size_t>(tabSize);
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\t') {
      // The column is the length written so far: with a step of 4, "ab\tc" gets 2 blanks, and a
      // tab already on a stop gets a full step.
      out.append(step - out.size() % step, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

void addWrapped(std::vector<std::string>& lines, std::string line, std::size_t width, bool wrap) {
  while (width > 0 && line.size() > width) {
    std::size_t cut = width;
    std::size_t resume = width;
    if (wrap) {
      // A blank right after the width still ends the line exactly at the width.
      const std::size_t blank = line.rfind(' ', width);
      // A blank at position 0 is passed over, since cutting there would give an empty line.
      if (blank != std::string::npos && blank > 0) {
        cut = blank;
        resume = blank + 1;
      }
    }
    lines.push_back(line.substr(0, cut));
    line.erase(0, resume);
  }
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> memoLines(std::string_view text, int width, int tabSize, bool wrap) {
  std::vector<std::string> lines;
  const std::size_t limit = width < 1 ? 0 : static_cast<std::size_t>(width);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    addWrapped(lines, expandTabs(line, tabSize), limit, wrap);
    // A line feed at the very end opens no further line.
    start = last ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace runtime
