/*
 * Checks a tokenizer that walks a text with TOKENNEXT until EOTOKEN reports the end, cutting at
 * each character of a delimiter set. The scan position belongs to the object, so the tests follow
 * which calls move it, which continue from it and which put it back. With skip empty on, a run of
 * delimiters separates only once; with it off, two neighbouring delimiters have an empty token
 * between them.
 */
#include "core/keltoken.h"

#include <gtest/gtest.h>

namespace {

using Tokens = std::vector<std::string>;

Tokens walk(KELTOKEN& t) {
  Tokens out;
  while (!t.EOTOKEN()) out.push_back(t.TOKENNEXT());
  return out;
}

TEST(Keltoken, DefaultDelimiterSet) {
  const std::string& d = KELTOKEN::defaultDelimiters();
  ASSERT_EQ(d.size(), 28u);
  EXPECT_EQ(d.substr(0, 18), ",.;:!?/\\<>()#&%+-*");
  // The length 10 is passed because this part starts with a zero byte, at which a plain literal
  // would end; 18 and 10 make the 28 above.
  EXPECT_EQ(d.substr(18), std::string("\0\t\n\r\x1A \x8A\x8D\"'", 10));
  KELTOKEN t("one,two three");
  EXPECT_EQ(walk(t), (Tokens{"one", "two", "three"}));
}

TEST(Keltoken, EmptyText) {
  KELTOKEN t("");
  // An empty text is not finished until one TOKENNEXT has returned its empty token; counting and
  // array filling do not use up that call.
  EXPECT_FALSE(t.EOTOKEN());
  EXPECT_EQ(t.TOKENCOUNT(), 0u);
  EXPECT_TRUE(t.ASARRAY().empty());
  EXPECT_FALSE(t.EOTOKEN());
  EXPECT_EQ(t.TOKENNEXT(), "");
  EXPECT_TRUE(t.EOTOKEN());
}

TEST(Keltoken, SkipEmptyDecidesWhetherEmptyTokensAppear) {
  KELTOKEN skipping("a\r\nb", std::string("\r\n"), true);
  EXPECT_EQ(walk(skipping), (Tokens{"a", "b"}));
  KELTOKEN keeping("a\r\nb", std::string("\r\n"), false);
  EXPECT_EQ(walk(keeping), (Tokens{"a", "", "b"}));
}

TEST(Keltoken, TokenPositionsAndEndingDelimiter) {
  KELTOKEN t("ab,,cde", std::string(","), false);
  EXPECT_EQ(t.TOKENNEXT(), "ab");
  EXPECT_EQ(t.endingDelimiter(), ",");
  // Positions count from 1 and include both ends: in "ab,,cde" the commas are 3 and 4, so the last
  // token spans 5 to 7. An empty token reports start 0.
  EXPECT_EQ(t.tokenStart(), 1u);
  EXPECT_EQ(t.tokenEnd(), 2u);
  EXPECT_EQ(t.TOKENLEN(), 2u);
  EXPECT_EQ(t.TOKENNEXT(), "");
  EXPECT_EQ(t.TOKENLEN(), 0u);
  EXPECT_EQ(t.tokenStart(), 0u);
  EXPECT_EQ(t.TOKENNEXT(), "cde");
  EXPECT_EQ(t.endingDelimiter(), "");
  EXPECT_EQ(t.tokenStart(), 5u);
  EXPECT_EQ(t.tokenEnd(), 7u);
  EXPECT_TRUE(t.EOTOKEN());  // finished at once after a last token without a delimiter
}

TEST(Keltoken, TrailingDelimiterNeedsOneMoreCall) {
  KELTOKEN t("a,b,", std::string(","));
  EXPECT_EQ(t.TOKENNEXT(), "a");
  EXPECT_EQ(t.TOKENNEXT(), "b");
  EXPECT_FALSE(t.EOTOKEN());
  EXPECT_EQ(t.TOKENNEXT(), "");
  EXPECT_TRUE(t.EOTOKEN());

  KELTOKEN runs("a,,,", std::string(","));  // runs off the end over the trailing run
  EXPECT_EQ(runs.TOKENNEXT(), "a");
  EXPECT_EQ(runs.TOKENNEXT(), "");
  EXPECT_FALSE(runs.EOTOKEN());
  EXPECT_EQ(runs.TOKENNEXT(), "");
  EXPECT_TRUE(runs.EOTOKEN());
}

TEST(Keltoken, CountAndArrayAtTheEdges) {
  struct Case {
    std::string text;
    bool skipEmpty;
    // The count is the separators plus one, where a run is one separator if empties are skipped:
    // ",a," gives 3, and "a,,b" gives 2 with skipping and 3 without. Where skipping finds fewer
    // tokens than that, the array is filled up with empty strings at the end.
    unsigned count;
    Tokens array;
  } cases[] = {
      {"a,", true, 2, {"a", ""}},    {",a", true, 2, {"a", ""}},         {",a,", true, 3, {"a", "", ""}},
      {"a,,b", true, 2, {"a", "b"}}, {"a,,b", false, 3, {"a", "", "b"}}, {",,a", false, 3, {"", "", "a"}},
      {"abc", true, 1, {"abc"}},     {",", true, 2, {"", ""}},
  };
  for (const Case& c : cases) {
    KELTOKEN t(c.text, std::string(","), c.skipEmpty);
    EXPECT_EQ(t.TOKENCOUNT(), c.count) << c.text;
    EXPECT_EQ(t.ASARRAY(), c.array) << c.text;
  }
}

TEST(Keltoken, ArrayContinuesFromTheCurrentPosition) {
  KELTOKEN t("a b c", std::string(" "));
  EXPECT_EQ(t.TOKENNEXT(), "a");
  // The whole text has three tokens and one is already consumed, so the array keeps three elements
  // and the last is empty.
  EXPECT_EQ(t.ASARRAY(), (Tokens{"b", "c", ""}));
}

TEST(Keltoken, TokenUpperAndLowerRebuildTheText) {
  KELTOKEN t("hello big world", std::string(" "));
  EXPECT_EQ(t.TOKENUPPER(), "Hello Big World");
  t.TOKENRESET();
  EXPECT_EQ(t.TOKENUPPER(2), "Hello Big world");

  KELTOKEN lower("ONE,,TWO", std::string(","), false);
  EXPECT_EQ(lower.TOKENLOWER(), "oNE,,tWO");  // complete with skip empty off
  KELTOKEN skipping("ab,,cd", std::string(","), true);
  EXPECT_EQ(skipping.TOKENUPPER(), "Ab,Cd");  // a run comes back as its first character
}

TEST(Keltoken, GetTokenCountsLikeTokenCount) {
  KELTOKEN t;
  struct Case {
    // The leading delimiter takes up number 1, so "a" is also number 2 and "b" is 3; 0 acts like
    // 1, and numbers past the end give an empty string.
    std::uint32_t number;
    std::string expected;
  } cases[] = {{0, "a"}, {1, "a"}, {2, "a"}, {3, "b"}, {4, ""}, {9, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(t.GETTOKEN(std::string(",a,b"), std::string(","), c.number, true), c.expected) << c.number;
  EXPECT_EQ(t.GETTOKEN(std::string("x;y;z"), std::string(";"), 3, false), "z");
}

TEST(Keltoken, GetTokenLeavesTheObjectAsItWas) {
  KELTOKEN t("one two three", std::string(" "), true);
  EXPECT_EQ(t.TOKENNEXT(), "one");
  const std::uint32_t scan = t.scanPosition();
  EXPECT_EQ(t.GETTOKEN(std::string("x,y"), std::string(","), 2, false), "y");
  EXPECT_EQ(t.scanPosition(), scan);
  EXPECT_EQ(t.endingDelimiter(), " ");
  EXPECT_EQ(t.SETTOKENSTRING(), "one two three");
  EXPECT_EQ(t.SETTOKENDELIMITERS(), " ");
  EXPECT_TRUE(t.SETTOKENSKIPEMPTY());
  EXPECT_EQ(t.TOKENNEXT(), "two");
  // Without a text the object's own is read from its start.
  EXPECT_EQ(t.GETTOKEN(std::nullopt, std::nullopt, 3), "three");
  // The call above read the text from its start up to "three", yet the walk still stands after
  // "two".
  EXPECT_EQ(t.TOKENNEXT(), "three");
}

TEST(Keltoken, SettersReturnThePreviousValue) {
  KELTOKEN t("a b", std::string(" "));
  EXPECT_EQ(t.TOKENNEXT(), "a");
  EXPECT_EQ(t.SETTOKENDELIMITERS(std::string(",")), " ");  // the walk goes on
  EXPECT_EQ(t.TOKENNEXT(), "b");
  EXPECT_EQ(t.SETTOKENSTRING(std::string("x,y")), "a b");  // a new text resets the walk
  EXPECT_EQ(t.TOKENNEXT(), "x");
  EXPECT_TRUE(t.SETTOKENSKIPEMPTY(false));
  EXPECT_FALSE(t.SETTOKENSKIPEMPTY());
  t.DESTROY();
  EXPECT_EQ(t.SETTOKENSTRING(), "");
  EXPECT_TRUE(t.EOTOKEN());
}

}  // namespace
