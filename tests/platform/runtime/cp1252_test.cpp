#include "platform/runtime/cp1252.h"

#include <gtest/gtest.h>

namespace {

using runtime::Cp1252;

TEST(Cp1252, EveryByteSurvivesARoundTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1252::toUtf8(all);
  const Cp1252::Encoded back = Cp1252::fromUtf8(utf8);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.bytes, all);
}

TEST(Cp1252, BytesMapToTheirCharacters) {
  struct Case {
    unsigned char byte;
    char32_t character;
    const char* utf8;
  } cases[] = {
      {0x41, U'A', "A"},
      {0x80, 0x20AC, "\xE2\x82\xAC"},  // euro sign
      {0x8A, 0x0160, "\xC5\xA0"},
      {0x92, 0x2019, "\xE2\x80\x99"},  // right quote
      {0x99, 0x2122, "\xE2\x84\xA2"},
      {0x9F, 0x0178, "\xC5\xB8"},
      {0xA0, 0x00A0, "\xC2\xA0"},
      {0xE9, 0x00E9, "\xC3\xA9"},
      {0xFF, 0x00FF, "\xC3\xBF"},
      {0x81, 0x0081, "\xC2\x81"},  // unassigned: same control
      {0x9D, 0x009D, "\xC2\x9D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Cp1252::toUnicode(c.byte), c.character);
    EXPECT_EQ(Cp1252::fromUnicode(c.character), c.byte);
    EXPECT_EQ(Cp1252::toUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
  }
}

TEST(Cp1252, ACharacterThatCannotBeHeldIsReportedNotReplaced) {
  struct Case {
    const char* utf8;
    std::size_t offset;
    char32_t codePoint;
  } cases[] = {
      {"ab\xE4\xB8\xAD"
       "cd",
       2, 0x4E2D},                        // a CJK character
      {"\xC2\x80", 0, 0x0080},            // a control whose byte holds the euro sign
      {"x\xF0\x9F\x98\x80", 1, 0x1F600},  // outside the basic plane
      {"\xC4\x80", 0, 0x0100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const Cp1252::Encoded result = Cp1252::fromUtf8(c.utf8);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.invalidUtf8);
    EXPECT_EQ(result.offset, c.offset);
    EXPECT_EQ(result.codePoint, c.codePoint);
    EXPECT_TRUE(result.bytes.empty());
  }
}

TEST(Cp1252, MalformedUtf8IsRefused) {
  struct Case {
    std::string utf8;
    std::size_t offset;
  } cases[] = {
      {"ok\x80", 2},            // stray continuation byte
      {"\xC0\x80", 0},          // overlong NUL
      {"a\xE2\x82", 1},         // cut short
      {"\xED\xA0\x80", 0},      // surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xFF", 0},
  };
  for (const Case& c : cases) {
    const Cp1252::Encoded result = Cp1252::fromUtf8(c.utf8);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.invalidUtf8);
    EXPECT_EQ(result.offset, c.offset);
  }
}

TEST(Cp1252, CapitalsLetterByLetterKeepEveryCharacterInPlace) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"stra\xDF"
       "e caf\xE9",
       "STRA\xDF"
       "E CAF\xC9"},  // sharp s keeps its place
      {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},
      {"\xF7\xB5\xE0\xFE", "\xF7\xB5\xC0\xDE"},  // division sign and micro stay
      {std::string("~|\xA0\x00z", 5), std::string("~|\xA0\x00Z", 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(runtime::Cp1252::upper(c.in), c.out) << c.in;
}

}  // namespace

namespace {

// A message is 1252 text with the file system's UTF-8 names in it: each reads as written.
TEST(Cp1252, AMessageShowsItsTextAndItsPathsAsWritten) {
  struct Case {
    std::string bytes, shown;
    bool utf8;
  };
  const Case cases[] = {
      {"plain", "plain", true},
      {"/home/J\u00F6ns \u00D1u\u00F1o/Sicherung-\u00EB/", "/home/J\u00F6ns \u00D1u\u00F1o/Sicherung-\u00EB/", true},
      {"Caf\xE9 \x80 \x85", "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\xA6", false},  // 1252 alone
      // Both in one message: a note's title beside a folder.
      {"\"J\xF6ns\" in /tmp/J\xC3\xB6ns/", "\"J\xC3\xB6ns\" in /tmp/J\xC3\xB6ns/", false},
      {"/\xD0\x96/\xE2\x82\xAC/\xF0\x9F\x93\x81", "/\xD0\x96/\xE2\x82\xAC/\xF0\x9F\x93\x81", true},  // beyond 1252
      // Broken sequences are bytes: a lead without its continuation, an overlong form.
      {"\xC3 x \xC0\xAF \xE2\x82", "\xC3\x83 x \xC3\x80\xC2\xAF \xC3\xA2\xE2\x80\x9A", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1252::mixedToUtf8(c.bytes), c.shown) << c.bytes;
    EXPECT_EQ(Cp1252::isUtf8(c.bytes), c.utf8) << c.bytes;
  }
}

}  // namespace
