#include "platform/table/text_finder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xbase {

namespace {

inline char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

inline bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

TextFinder::TextFinder(std::string_view word, bool ignoreCase) : word_(word), ignoreCase_(ignoreCase) {
  if (ignoreCase_)
    for (char& c : word_) c = upperAscii(c);
}

bool TextFinder::matchesAt(const char* at) const {
  const size_t n = word_.size();
  if (!ignoreCase_) return std::memcmp(at, word_.data(), n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (upperAscii(at[i]) != word_[i]) return false;
  return true;
}

size_t TextFinder::find(std::string_view text, size_t from) const {
  const size_t n = word_.size();
  if (from > text.size()) return npos;
  if (n == 0) return from;
  if (text.size() - from < n) return npos;
  const char* s = text.data();
  const size_t lastStart = text.size() - n;
  size_t i = from;
#if defined(__SSE2__)
  // Without case a letter is looked for with its case bit set on both sides: the bit joins
  // some other bytes too, which only makes the full comparison below look at more places.
  const char fold = 0x20;
  const bool foldFirst = ignoreCase_ && letter(word_[0]);
  const bool foldLast = ignoreCase_ && letter(word_[n - 1]);
  const __m128i first = _mm_set1_epi8(char(word_[0] | (foldFirst ? fold : 0)));
  const __m128i last = _mm_set1_epi8(char(word_[n - 1] | (foldLast ? fold : 0)));
  const __m128i firstFold = _mm_set1_epi8(foldFirst ? fold : 0);
  const __m128i lastFold = _mm_set1_epi8(foldLast ? fold : 0);
  // Sixteen starting positions at once, while all of them leave room for the word.
  for (; i + 15 <= lastStart; i += 16) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), firstFold);
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + n - 1)), lastFold);
    unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask) {
      unsigned bit = unsigned(__builtin_ctz(mask));
      if (matchesAt(s + i + bit)) return i + bit;
      mask &= mask - 1;
    }
  }
#endif
  for (; i <= lastStart; ++i) {
    char c = ignoreCase_ ? upperAscii(s[i]) : s[i];
    if (c == word_[0] && matchesAt(s + i)) return i;
  }
  return npos;
}

}  // namespace xbase
