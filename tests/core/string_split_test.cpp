/*
 * Checks two steps of cutting text into parts: DELIMITERUNIQUE turns several separators into one,
 * and STRING2ARRAY cuts at a single separator.
 */
#include "core/string_split.h"

#include <gtest/gtest.h>

namespace {

using Parts = std::vector<std::string>;

TEST(StringSplit, DelimiterUniqueMapsEverySwitchCharacter) {
  EXPECT_EQ(DELIMITERUNIQUE("a/b-c", "/-", "|"), "a|b|c");
  EXPECT_EQ(DELIMITERUNIQUE("a//b", "/-", "|"), "a||b");   // runs are not merged
  EXPECT_EQ(DELIMITERUNIQUE("a     b", "/", "|"), "a b");  // runs of blanks are
  EXPECT_EQ(DELIMITERUNIQUE("a|b/c", "|/", "|"), "a|b|c");
  EXPECT_EQ(DELIMITERUNIQUE("", "/-", "|"), "");
}

TEST(StringSplit, String2ArrayCutsAtTheDelimiter) {
  struct Case {
    // A closing delimiter adds no part, so "a|b|" gives two, yet an empty text still gives one
    // empty part.
    std::string text;
    Parts expected;
  } cases[] = {
      {"a|b", {"a", "b"}},
      {"a|b|", {"a", "b"}},
      {"a||b", {"a", "", "b"}},
      {"|a", {"", "a"}},
      {"a | b", {"a", " b"}},  // blanks before a delimiter vanish, after it they stay
      {"a   |b", {"a", "b"}},
      {"  abc  ", {"abc"}},
      {"", {""}},
      {"|", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(STRING2ARRAY(c.text, "|"), c.expected) << c.text;
  // With a blank as delimiter a run of blanks cuts once, unlike "||" above.
  EXPECT_EQ(STRING2ARRAY("one two  three", " "), (Parts{"one", "two", "three"}));
  EXPECT_EQ(STRING2ARRAY("a::b", "::"), (Parts{"a", "b"}));
  EXPECT_EQ(STRING2ARRAY("a|b", ""), (Parts{"a|b"}));
}

}  // namespace
