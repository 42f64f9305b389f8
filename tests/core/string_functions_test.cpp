/*
 * Checks free functions that test, convert, clean and lay out text and loosely typed values. Many
 * tests run a table of inputs against exact results, in which blanks, line breaks and quotes
 * count. Formatting can depend on runtime settings that outlive a single test, so the fixture puts
 * these back to their defaults around each test, and a test that needs fixed decimals turns them
 * on itself.
 */
#include "core/string_functions.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/runtime_settings.h"

namespace {

class StringFunctions : public ::testing::Test {
 protected:
  void SetUp() override { runtime::resetDefaults(); }
  void TearDown() override { runtime::resetDefaults(); }
};

TEST_F(StringFunctions, BinaryCompareIsSubsetTestForCategoryBytes) {
  for (int required = 0; required < 16; ++required)
    for (int present = 0; present < 16; ++present)
      EXPECT_EQ(BINARYCOMPARE(required, present), (required & present) == required) << required << " in " << present;
  // 5 is 4 + 1: 7 contains both bits, while 6 is 4 + 2 and lacks the 1.
  EXPECT_TRUE(BINARYCOMPARE(5, 7));
  EXPECT_FALSE(BINARYCOMPARE(5, 6));
  EXPECT_TRUE(BINARYCOMPARE(0, 200));
  // Above 15 the byte is not read as bits: 16 needs 8, 4, 2 and 1 from the subtraction chain.
  EXPECT_FALSE(BINARYCOMPARE(16, 0));
  EXPECT_TRUE(BINARYCOMPARE(16, 16));
}

TEST_F(StringFunctions, NoteFormatMakesOneLine) {
  // The literal with \x8D is split because the b of "break" is a hex digit and would be read into
  // the escape.
  struct Case {
    std::string memo, expected;
  } cases[] = {
      {"First para.\r\n\r\nSecond para.", "First para. Second para."},
      {"a    b", "a  b"},  // four blanks give two
      {"a   b", "a  b"},   // three blanks give two
      {"  padded  ", "padded"},
      {"line\r\n", "line "},  // trimming comes before the breaks
      {"soft\x8D"
       "break",
       "soft break"},
      {"lf\nonly", "lf only"},
      {"lone\rcr", "lone\rcr"},  // a lone CR stays
      {"tab\tstays", "tab\tstays"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NOTEFORMAT(c.memo), c.expected) << c.memo;
}

TEST_F(StringFunctions, RegLogicConvertsBothWaysExactly) {
  EXPECT_EQ(REGLOGIC(Value(true)), Value("1"));
  EXPECT_EQ(REGLOGIC(Value(false)), Value("0"));
  // Only the exact texts "1" and ".T." count as true here; nothing is trimmed and case matters, so
  // "1 " and ".t." are false.
  struct Case {
    const char* stored;
    bool expected;
  } cases[] = {{"1", true}, {".T.", true},        {"1 ", false}, {".t.", false}, {"0", false},
               {"", false}, {"<Unknown>", false}, {"T", false},  {" 1", false},  {".T. ", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(REGLOGIC(Value(c.stored)), Value(c.expected)) << c.stored;
    EXPECT_EQ(REGLOGIC(std::string(c.stored)), c.expected) << c.stored;
  }
  // An empty value, a number and a date give nil, which is distinct from false.
  EXPECT_TRUE(REGLOGIC(Value()).isNil());
  EXPECT_TRUE(REGLOGIC(Value(1)).isNil());
  EXPECT_TRUE(REGLOGIC(Value(Date(2003, 12, 9))).isNil());
}

TEST_F(StringFunctions, StrRemoveDropsEveryListedCharacter) {
  EXPECT_EQ(STRREMOVE("a/b\\c:d/e", "/\\:"), "abcde");
  EXPECT_EQ(STRREMOVE("unchanged", ""), "unchanged");
  EXPECT_EQ(STRREMOVE("", "abc"), "");
  // Both strings are built with a length or count, as a zero byte would end a plain literal.
  EXPECT_EQ(STRREMOVE(std::string("a\0b", 3), std::string(1, '\0')), "ab");
}

TEST_F(StringFunctions, AaddNilFillsFirstEmptySlotOrAppends) {
  Array a = {Value(1), Value(), Value()};
  Array& returned = AADDNIL(a, Value("x"));
  // The caller's own array is changed and returned by reference, not a copy.
  EXPECT_EQ(&returned, &a);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1], Value("x"));
  EXPECT_TRUE(a[2].isNil());

  Array full = {Value(1), Value(false), Value("")};  // FALSE and "" are no empty slots
  AADDNIL(full, Value(2));
  ASSERT_EQ(full.size(), 4u);
  EXPECT_EQ(full[3], Value(2));
}

TEST_F(StringFunctions, LengthLettersRoundTripAndRejectBadHeaders) {
  // The letter's code is the length plus 64, so 191 reaches 255, the last one-byte code, and 192
  // has no letter.
  for (int n = 0; n <= 191; ++n) {
    std::string letter = LENGTH2LETTER(static_cast<std::uint16_t>(n));
    ASSERT_EQ(letter.size(), 1u) << n;
    EXPECT_EQ(LETTER2LENGTH(letter), n);
  }
  EXPECT_EQ(LENGTH2LETTER(1), "A");
  EXPECT_EQ(LENGTH2LETTER(26), "Z");
  EXPECT_EQ(LETTER2LENGTH("@"), 0);
  EXPECT_EQ(LETTER2LENGTH("Zebra"), 26);  // only the first character counts
  EXPECT_EQ(LENGTH2LETTER(192), "");
  // Codes below 64 are no length letter: no value instead of an arithmetic fault.
  for (const char* bad : {"", "?", "9", " ", "\x01"}) EXPECT_FALSE(LETTER2LENGTH(bad)) << bad;
  EXPECT_FALSE(LETTER2LENGTH(std::string(1, '\0')));
}

TEST_F(StringFunctions, X2CShowsEveryKindOfValue) {
  // Fixed decimals make 2.5 come out as "2.50" below.
  runtime::setFixedDecimals(true);
  auto object = std::make_shared<int>(0);
  struct Case {
    Value value;
    std::string expected;
  } cases[] = {
      {Value("text"), "text"},
      {Value(42), "42"},
      {Value(-7), "-7"},
      {Value(2.5), "2.50"},
      {Value(Date(2003, 12, 9)), "12/09/03"},
      {Value(true), "TRUE"},
      {Value(false), "FALSE"},
      {Value(Symbol{"NOTESQUERY"}), "#NOTESQUERY"},
      {Value(Array{Value("a"), Value(1)}), "<ARRAY>\r\n{ \"a\", \"1\" }"},
      {Value(ObjectRef{object}), "<OBJECT> "},
      {Value(CodeBlock{}), "<CODEBLOCK>"},
      {Value(), "<NIL>"},
  };
  for (const Case& c : cases) EXPECT_EQ(X2C(c.value), c.expected);
}

TEST_F(StringFunctions, Array2StringLayout) {
  EXPECT_EQ(ARRAY2STRING({}, false), "");
  // Empty nested arrays add no text, and with nothing added the outer braces are left out too.
  EXPECT_EQ(ARRAY2STRING({Value(Array{}), Value(Array{})}, true), "");
  EXPECT_EQ(ARRAY2STRING({Value("a"), Value("b")}, false), "{ \"a\", \"b\" }");
  // With the second argument true, a line break follows each element, so the comma opens the next
  // line.
  EXPECT_EQ(ARRAY2STRING({Value("a"), Value("b")}, true), "{ \"a\"\r\n, \"b\"\r\n }");
  // A nested array's text goes in place, with nothing in front of it.
  EXPECT_EQ(ARRAY2STRING({Value(Array{Value("a")}), Value("b")}, false), "{{ \"a\" }, \"b\" }");
  // A plain element after the first brings its own comma; a nested array brings none, so it
  // follows "a" directly.
  EXPECT_EQ(ARRAY2STRING({Value("a"), Value(Array{Value("b")})}, false), "{ \"a\"{ \"b\" } }");
  EXPECT_EQ(ARRAY2STRING({Value(true), Value()}, false), "{ \".T.\", \"NIL\" }");
}

TEST_F(StringFunctions, WordWrapCutsAfterLastBreakCharacter) {
  struct Case {
    // Leading blanks are dropped, then the text is cut behind its last break character: "  one
    // two" gives "one ". With no break character the result is empty, so a caller has to handle
    // that case itself.
    std::string text, expected;
  } cases[] = {
      {"  one two", "one "}, {"nobreaks", ""},  {"", ""},
      {"end.", "end."},      {"a=b(c", "a="},   {"say \"hi\"x", "say \"hi\""},
      {"x)y", "x)"},         {"tab\there", ""},  // a tab is no break character
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WORDWRAP(c.text), c.expected) << c.text;
}

TEST_F(StringFunctions, PadRlGivesExactWidth) {
  runtime::setFixedDecimals(true);
  struct Case {
    Value value;
    // Longer text is cut, shorter text gets blanks on the right, and a width of zero or less gives
    // an empty string.
    int width;
    std::string expected;
  } cases[] = {
      {Value(true), 3, "Y  "},
      {Value(false), 1, "N"},
      {Value("abcdef"), 3, "abc"},
      {Value("ab"), 4, "ab  "},
      {Value(12), 5, "12   "},
      {Value(1.5), 6, "1.50  "},
      {Value(Date(2004, 5, 5)), 10, "05/05/04  "},
      {Value(), 2, "  "},
      {Value("x"), 0, ""},
      {Value("x"), -3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PADRL(c.value, c.width), c.expected);
}

TEST_F(StringFunctions, WordSearchWholeNeedsDelimitersAround) {
  struct Case {
    // Occurrences are tried until one has delimiters around it: in "AAA AA" the matches at 1 and 2
    // fail and the one at 5 succeeds. "CAT" alone fails with "," because the blank assumed before
    // it is not in that set.
    std::string word, text, delimiters;
    bool expected;
  } cases[] = {
      {"CAT", "CATEGORY CAT", " ", true},                              // the second occurrence ends the text
      {"CAT", "CATEGORY", " ", false},    {"CAT", "CAT", ",", false},  // the text counts as preceded by a blank
      {"CAT", "CAT", " ,", true},         {"CAT", "a,CAT,b", ",", true}, {"cat", "CAT", " ", false},  // case counts
      {"AA", "AAA AA", " ", true},  // overlapping occurrences are examined
      {"AA", " AAA", " ", false},         {"", "anything", " ", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WORDSEARCHWHOLE(c.word, c.text, c.delimiters), c.expected) << c.word << " in [" << c.text << "]";
}

TEST_F(StringFunctions, DigitsOnlyIs) {
  // Blanks at the ends are ignored but a tab is not. Empty or blank text passes as well, so true
  // does not mean that there is a number.
  struct Case {
    std::string text;
    bool expected;
  } cases[] = {{" 123 ", true}, {"12.5", false}, {"", true},    {"   ", true},
               {"-1", false},   {"1 2", false},  {"007", true}, {"\t1", false}};
  for (const Case& c : cases) EXPECT_EQ(DIGITSONLYIS(c.text), c.expected) << c.text;
}

}  // namespace
