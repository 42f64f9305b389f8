// Labels of the numbered outline form: legal numbers and outline labels.
#include "output/outline_numbering.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Letters repeat instead of counting on in base 26: the letter is (n-1) mod 26 and the repeat
// count is (n-1)/26 + 1, so 28 gives "BB" and 494 gives Z nineteen times. Zero and 4000 fall
// outside the Roman range and come back as plain digits.
TEST(OutlineNumbering, RomanNumeralsAndLetterLabels) {
  struct Case {
    uint32_t n;
    const char* roman;
    // A null pointer skips the letter check, while the empty string for 0 is a result that is
    // compared.
    const char* capital;
  };
  for (const Case& c : std::vector<Case>{{0, "0", ""},
                                         {1, "I", "A"},
                                         {4, "IV", "D"},
                                         {26, "XXVI", "Z"},
                                         {27, "XXVII", "AA"},
                                         {28, "XXVIII", "BB"},
                                         {52, "LII", "ZZ"},
                                         {53, "LIII", "AAA"},
                                         {78, "LXXVIII", "ZZZ"},
                                         {79, "LXXIX", "AAAA"},
                                         {494, "CDXCIV", "ZZZZZZZZZZZZZZZZZZZ"},
                                         {1994, "MCMXCIV", nullptr},
                                         {3999, "MMMCMXCIX", nullptr},
                                         {4000, "4000", nullptr}}) {
    EXPECT_EQ(OutlineNumbering::NUMBER2ROMAN(c.n), c.roman) << c.n;
    if (c.capital) {
      EXPECT_EQ(OutlineNumbering::NUMBER2CAPITAL(c.n), c.capital) << c.n;
    }
  }
}

TEST(OutlineNumbering, OutlineLabelsByDepth) {
  struct Case {
    const char* number;
    const char* label;
  };
  for (const Case& c : std::vector<Case>{{"12", "XII."},
                                         {"1.27", "AA."},
                                         {"4.2", "B."},
                                         {"4.2.3", "3."},
                                         {"4.2.3.3", "c."},
                                         {"1.1.1.1.9", "ix."},
                                         {"1.1.1.1.1.1", "*"},
                                         {"1.1.1.1.1.1.1", "**"}})
    EXPECT_EQ(OutlineNumbering::NUMBEREDROMAN(c.number), c.label) << c.number;
}

// Takes the numbering by reference because each NUMBERGET call moves its counters on, so the
// depths must be asked in walking order.
std::vector<std::string> labels(OutlineNumbering& numbering, const std::vector<uint16_t>& depths) {
  std::vector<std::string> out;
  for (uint16_t depth : depths) out.push_back(numbering.NUMBERGET(depth));
  return out;
}

TEST(OutlineNumbering, NumbersFollowTheDepthFirstWalk) {
  OutlineNumbering legal;
  // A step up drops the deeper counters: after [1.2.1], depth 2 gives [1.3], and after [2] the
  // next depth 2 starts again at [2.1]. The depth 0 that opens the next walk restarts the count at
  // [1].
  EXPECT_EQ(labels(legal, {0, 1, 2, 2, 3, 2, 1, 2}),
            (std::vector<std::string>{"", "[1]", "[1.1]", "[1.2]", "[1.2.1]", "[1.3]", "[2]", "[2.1]"}));
  // Back out over several depths, then down again.
  EXPECT_EQ(labels(legal, {0, 1, 2, 3, 4, 2, 3, 4, 5, 1}),
            (std::vector<std::string>{"", "[1]", "[1.1]", "[1.1.1]", "[1.1.1.1]", "[1.2]", "[1.2.1]", "[1.2.1.1]",
                                      "[1.2.1.1.1]", "[2]"}));
  // With true the same walk yields only the last part in its depth's style, so "C." stands where
  // the legal form has [1.3].
  OutlineNumbering outline(true);
  EXPECT_EQ(labels(outline, {0, 1, 2, 2, 3, 2, 1, 2, 3, 4, 5, 6}),
            (std::vector<std::string>{"", "I.", "A.", "B.", "1.", "C.", "II.", "A.", "1.", "a.", "i.", "*"}));
}

}  // namespace
