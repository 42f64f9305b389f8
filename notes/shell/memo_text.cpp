/*
 * Converts note text between its stored form, with "\r\n" line breaks, and the form shown in an
 * edit, with "\n" alone, and offers clean-up steps for reflowing it. Each function returns a new
 * string and keeps no state.
 */
#include "notes/shell/memo_text.h"

#include <algorithm>

namespace memotext {

std::string formatLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // The double break is tested first; otherwise a paragraph gap would turn into two spaces.
    // "a\r\nb\r\n\r\nc" becomes "a b\r\n\r\nc".
    if (text.substr(i, 4) == "\r\n\r\n") {
      out += "\r\n\r\n";
      i += 4;
    } else if (text.substr(i, 2) == "\r\n") {
      out += ' ';
      i += 2;
    } else if (static_cast<unsigned char>(text[i]) == 141) {
      out += ' ';
      ++i;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string formatSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A leading run also shrinks to one space, not to none. Tabs are not merged, so formatTabs has
  // to run first for mixed runs.
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

std::string formatTabs(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

std::string trimmed(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t first = 0, last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::string toShown(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    out += stored[i];
  }
  return out;
}

std::string toStored(std::string_view shown) {
  std::string out;
  out.reserve(shown.size() + shown.size() / 16);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Existing "\r\n" pairs are not doubled, so applying this twice changes nothing more.
    if (shown[i] == '\n' && (i == 0 || shown[i - 1] != '\r')) out += '\r';
    out += shown[i];
  }
  return out;
}

}  // namespace memotext
