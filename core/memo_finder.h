// The search of the search-and-replace dialog over a memo's text, without the dialog: the text
// as the edit holds it (UTF-16 code units, one per character, a line break one unit), so that
// every position is the edit's own. Positions answered are 1-based; 0 means none. An offset is
// the number of characters skipped before the search begins (0: the whole text).
//
// Without "case sensitive" the search runs over a capital copy of the text made letter by
// letter in Windows-1252 (runtime::Cp1252::upper): every character keeps its place, so a hit in
// the copy is a hit at the same place in the text ("\xDF" stays, never "SS"). "Whole words"
// takes a hit only between word delimiters (or the ends of the text).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class MemoFinder {
 public:
  struct Options {
    bool caseSensitive = false;
    bool wholeWords = false;
  };

  // The text searched; the capital copy is made again here.
  void setText(std::u16string text);

  // Takes the search text as typed: blanks trimmed at both ends with whole words, capitals
  // without case. False when nothing is left to search for.
  bool prepare(std::u16string_view search, Options options);
  std::size_t searchLength() const { return search_.size(); }

  // The first hit at the offset or after it; 0 when none.
  std::size_t findFrom(std::size_t offset) const;
  // findFrom(offset), else once more from the start of the text.
  std::size_t find(std::size_t offset) const;
  // Every hit in text order, none overlapping the one before.
  std::vector<std::size_t> allHits() const;

  // Capitals letter by letter in Windows-1252; characters outside it stay.
  static std::u16string upper(std::u16string_view text);

 private:
  // The characters that end a word: ",.;:!?/\<>()#&%+-*'$@|", the double quote, NUL, tab, LF,
  // CR, 26, blank, the 1252 characters 138 and 141, and the edit's paragraph and line separators.
  static bool isDelimiter(char16_t c);
  std::size_t caseHit(std::size_t offset) const;
  std::size_t wholeWordHit(std::size_t p) const;

  std::u16string text_;
  std::u16string upper_;
  std::u16string search_;
  Options options_;
};

}  // namespace core
