// The search-and-replace dialog's search over a memo: case, whole words, wrapping, the capital
// copy that keeps every character in place, and the hits a "Replace All" takes.
#include "core/memo_finder.h"

#include <gtest/gtest.h>

namespace {

using core::MemoFinder;

// prepare must succeed here, so a search that is empty after trimming cannot go through this
// helper.
MemoFinder finder(const std::u16string& text, std::u16string_view search, bool caseSensitive = false,
                  bool wholeWords = false) {
  MemoFinder f;
  f.setText(text);
  EXPECT_TRUE(f.prepare(search, {caseSensitive, wholeWords}));
  return f;
}

TEST(MemoFinder, FindsInTextOrderAndWrapsOnce) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string search;
    bool caseSensitive, wholeWords;
    // offset is the number of characters passed over and expected a position counted from 1, with
    // 0 for no hit. In "a word and a WORD" an offset of 6 starts at character 7 and finds 14; 17
    // is the whole length, so the search wraps to 3.
    std::size_t offset, expected;
  } cases[] = {
      {"case ignored: first", u"a word and a WORD", u"word", false, false, 0, 3},
      {"case ignored: next", u"a word and a WORD", u"word", false, false, 6, 14},
      {"case ignored: wraps", u"a word and a WORD", u"word", false, false, 17, 3},
      {"case kept", u"a word and a WORD", u"WORD", true, false, 0, 14},
      {"starts at the selection", u"word word", u"word", false, false, 5, 6},
      {"whole words skip a longer word", u"swordfish, word.", u"word", false, true, 0, 12},
      {"a hit at the very end is whole", u"swords word", u"word", false, true, 0, 8},
      {"whole words trim the search", u"sword word", u" word ", false, true, 0, 7},
      {"line breaks end words", u"x\u2029word\u2029y", u"word", false, true, 0, 3},
      {"none", u"nothing here", u"word", false, false, 0, 0},
      {"accents by 1252", u"caf\u00e9 CAF\u00c9", u"caf\u00c9", false, true, 5, 6},
      {"sharp s is no SS", u"STRASSE stra\u00dfe", u"stra\u00dfe", false, false, 0, 9},
  };
  for (const Case& c : cases) {
    const MemoFinder f = finder(c.text, c.search, c.caseSensitive, c.wholeWords);
    EXPECT_EQ(f.find(c.offset), c.expected) << c.name;
  }
}

TEST(MemoFinder, TheCapitalCopyKeepsEveryCharacterInPlace) {
  const std::u16string text = u"stra\u00dfe \u0161\u0153\u00ff \u00e0\u00f7 ~\u00a0\u2029\u20ac";
  // The sharp s stays because a two-letter SS would shift every later position; the division sign
  // lies among the accented letters but has no capital.
  const std::u16string upper = MemoFinder::upper(text);
  EXPECT_EQ(upper, u"STRA\u00dfE \u0160\u0152\u0178 \u00c0\u00f7 ~\u00a0\u2029\u20ac");
  EXPECT_EQ(upper.size(), text.size());
}

TEST(MemoFinder, EmptySearchFindsNothingAndAllHitsDoNotOverlap) {
  MemoFinder f;
  f.setText(u"text");
  EXPECT_FALSE(f.prepare(u"", {}));
  // A whole-word search trims the blanks, which leaves nothing to look for.
  EXPECT_FALSE(f.prepare(u"   ", {false, true}));
  EXPECT_EQ(f.find(0), 0u);
  // After the hit at 1 the next may start at 3, and then only one character is left at 5.
  EXPECT_EQ(finder(u"aaaaa", u"aa").allHits(), (std::vector<std::size_t>{1, 3}));
  // The "word" at 14 is passed over because the s of "sword" stands before it.
  EXPECT_EQ(finder(u"Word, word; sword WORD", u"word", false, true).allHits(), (std::vector<std::size_t>{1, 7, 19}));
}

}  // namespace
