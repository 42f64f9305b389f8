/*
 * Checks number conversions for a byte and a word: binary, hexadecimal and decimal text in both
 * directions, and the setting, clearing and testing of bits. The width of the group decides how
 * far text is padded and which high bits are dropped.
 */
#include "core/hexgroup.h"

#include <gtest/gtest.h>

namespace {

TEST(HexGroup, Widths) {
  MATHBYTE b;
  MATHWORD w;
  EXPECT_EQ(b.bits(), 8);
  EXPECT_EQ(b.maximumValue(), 255);
  EXPECT_EQ(w.bits(), 16);
  EXPECT_EQ(w.maximumValue(), 65535);
}

TEST(HexGroup, TextForms) {
  MATHBYTE b;
  MATHWORD w;
  // Binary text is padded to the width of the group; the flag puts a blank between groups of four
  // digits.
  EXPECT_EQ(b.BINASSTRING(5, false), "00000101");
  EXPECT_EQ(b.BINASSTRING(165, true), "1010 0101");
  EXPECT_EQ(w.BINASSTRING(5, true), "0000 0000 0000 0101");
  EXPECT_EQ(b.HEXASSTRING(165), "A5");
  EXPECT_EQ(w.HEXASSTRING(165), "00A5");
  EXPECT_EQ(b.HEXASSTRING(0x1A5), "A5");  // the last digits only
  EXPECT_EQ(w.DECASSTRING(65535), "65535");
}

// Binary reading skips characters that are not 0 or 1, so "10x1" is 101, or 5. In hex an inner
// blank counts as a zero digit, so "1 0" is 0x100, or 256, while outer blanks are ignored.
TEST(HexGroup, ReadingTextBack) {
  MATHWORD w;
  struct Case {
    std::string text;
    std::uint16_t binary, hex;
  } cases[] = {
      {"1010 0101", 165, 0},  // hex: the blank takes a place
      {"10x1", 5, 0},
      {"a5", 0, 165},
      {"A5", 0, 165},
      {"1 0", 2, 256},
      {"  ff  ", 0, 255},
      {"", 0, 0},
      {"1111111111111111", 65535, 4369},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w.BINSTRINGVALUE(c.text), c.binary) << c.text;
    // The hex column of these two rows is never compared.
    if (c.text != "1010 0101" && c.text != "10x1") {
      EXPECT_EQ(w.HEXSTRINGVALUE(c.text), c.hex) << c.text;
    }
  }
  for (std::uint16_t v : {0, 1, 165, 4096, 65535}) {
    EXPECT_EQ(w.BINSTRINGVALUE(w.BINASSTRING(v, true)), v);
    EXPECT_EQ(w.HEXSTRINGVALUE(w.HEXASSTRING(v)), v);
    EXPECT_EQ(w.DECSTRINGVALUE(w.DECASSTRING(v)), v);
  }
  EXPECT_EQ(w.DECSTRINGVALUE(" 42abc"), 42);
  // Decimal reading stops at the first character that is no digit and holds the result within 0 to
  // 65535.
  EXPECT_EQ(w.DECSTRINGVALUE("99999"), 65535);
  EXPECT_EQ(w.DECSTRINGVALUE("-5"), 0);
  // Over-long texts have no meaning but must not fail.
  EXPECT_NO_FATAL_FAILURE(w.BINSTRINGVALUE(std::string(300, '1')));
  EXPECT_NO_FATAL_FAILURE(w.HEXSTRINGVALUE(std::string(300, 'F')));
}

TEST(HexGroup, Bits) {
  MATHBYTE b;
  MATHWORD w;
  EXPECT_EQ(w.BITSET(0, 1), 1);
  // Bit numbers count from 1, so bit 16 is 32768. The calls ending in WORD take a mask instead of
  // a bit number.
  EXPECT_EQ(w.BITSET(0, 16), 32768);
  EXPECT_EQ(w.BITSETWORD(0x10, 0x01), 0x11);
  EXPECT_EQ(w.BITCLEAR(255, 1), 254);
  EXPECT_FALSE(w.ISSET(254, 1));
  EXPECT_TRUE(w.ISSET(254, 2));
  EXPECT_EQ(b.BITCLEARWORD(511, 1), 254);  // clears above the group's width too
  EXPECT_EQ(w.BITCLEARWORD(0xFFFF, 0x0F0F), 0xF0F0);
  // Bit numbers outside 1 to 16 change nothing and are never set.
  EXPECT_EQ(w.BITSET(7, 0), 7);
  EXPECT_EQ(w.BITSET(7, 17), 7);
  EXPECT_FALSE(w.ISSET(0xFFFF, 0));
  EXPECT_FALSE(w.ISSET(0xFFFF, 17));
}

}  // namespace
