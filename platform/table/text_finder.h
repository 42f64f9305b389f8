// Finding a word in text at the speed of memory: sixteen positions at a time are tested for
// the word's first and last byte, and only where both agree are the bytes between compared.
// Without case, ASCII letters match either case (as the servers' upper-casing does); other
// bytes match themselves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xbase {

class TextFinder {
 public:
  static constexpr size_t npos = std::string_view::npos;

  TextFinder(std::string_view word, bool ignoreCase);

  // The first occurrence at or after `from`, or npos. An empty word is found at `from`.
  size_t find(std::string_view text, size_t from = 0) const;
  bool foundIn(std::string_view text) const { return find(text) != npos; }
  size_t size() const { return word_.size(); }

 private:
  bool matchesAt(const char* at) const;

  std::string word_;  // upper-cased when case is ignored
  bool ignoreCase_;
};

}  // namespace xbase
