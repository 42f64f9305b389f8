/*
 * Finds a search text in a memo, comparing capitals unless case matters. setText and prepare may
 * run in either order, but both must run before a search. findFrom is the base of find and
 * allHits: caseHit looks for the plain match, and wholeWordHit moves on until both neighbours fit.
 * A hit counts from 1 and an offset from 0, so a hit passed back as an offset starts the search
 * one character after the hit began.
 */
#include "core/memo_finder.h"

#include <array>
#include <optional>

#include "platform/runtime/cp1252.h"

namespace core {

namespace {

std::u16string_view trimBlanks(std::u16string_view s) {
  const std::size_t first = s.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(u' ') - first + 1);
}

// The capital of every UTF-16 unit, made once.
const std::array<char16_t, 0x10000>& upperTable() {
  // Starts with each unit mapped to itself, then replaces just those that Windows-1252 knows.
  // Every char16_t is a valid index, so lookups need no range check.
  static const std::array<char16_t, 0x10000> table = [] {
    std::array<char16_t, 0x10000> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = static_cast<char16_t>(c);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      const char32_t from = runtime::Cp1252::toUnicode(byte);
      const char32_t to = runtime::Cp1252::toUnicode(runtime::Cp1252::upper(byte));
      if (from < 0x10000) t[from] = static_cast<char16_t>(to);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::u16string MemoFinder::upper(std::u16string_view text) {
  const auto& table = upperTable();
  std::u16string out(text);
  for (char16_t& c : out) c = table[c];
  return out;
}

bool MemoFinder::isDelimiter(char16_t c) {
  static constexpr std::u16string_view kMarks = u",.;:!?/\\<>()#&%+-*'$@|\"";
  switch (c) {
    case 0:
    case 9:
    case 10:
    case 13:
    case 26:
    case 32:
    case 0x0160:  // 1252's 138
    case 0x008D:  // 1252's 141
    case 0x2028:
    case 0x2029:  // the edit's line and paragraph separators: the memo's line breaks
      return true;
    default: return kMarks.find(c) != std::u16string_view::npos;
  }
}

void MemoFinder::setText(std::u16string text) {
  text_ = std::move(text);
  upper_ = upper(text_);
}

bool MemoFinder::prepare(std::u16string_view search, Options options) {
  options_ = options;
  std::u16string_view taken = options.wholeWords ? trimBlanks(search) : search;
  search_ = options.caseSensitive ? std::u16string(taken) : upper(taken);
  return !search_.empty();
}

std::size_t MemoFinder::caseHit(std::size_t offset) const {
  // An empty search text would match at every offset, so it is answered as no hit.
  if (search_.empty() || offset >= text_.size()) return 0;
  const std::u16string& in = options_.caseSensitive ? text_ : upper_;
  const std::size_t at = in.find(search_, offset);
  return at == std::u16string::npos ? 0 : at + 1;
}

std::size_t MemoFinder::wholeWordHit(std::size_t p) const {
  const std::size_t length = search_.size();
  while (p > 0) {
    const bool before = p == 1 || isDelimiter(upper_[p - 2]);
    // p - 1 + length is the 0-based index after the hit: "cat" in "a cat" gives p = 3 and index 5,
    // the end of the text.
    const bool after = p - 1 + length >= upper_.size() || isDelimiter(upper_[p - 1 + length]);
    if (before && after) return p;
    p = caseHit(p);  // skips p characters: the search goes on one character after the hit's start
  }
  return 0;
}

std::size_t MemoFinder::findFrom(std::size_t offset) const {
  std::size_t p = caseHit(offset);
  if (p > 0 && options_.wholeWords) p = wholeWordHit(p);
  return p;
}

std::size_t MemoFinder::find(std::size_t offset) const {
  const std::size_t p = findFrom(offset);
  return p > 0 ? p : findFrom(0);
}

std::vector<std::size_t> MemoFinder::allHits() const {
  std::vector<std::size_t> hits;
  // Going on after the hit's last character keeps the hits apart: "aa" in "aaaa" gives 1 and 3.
  for (std::size_t p = findFrom(0); p > 0; p = findFrom(p - 1 + search_.size())) hits.push_back(p);
  return hits;
}

}  // namespace core
