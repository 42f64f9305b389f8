/*
 * Holds KELCRYPT to exact results and to round trips. ENCRYPT and DECRYPT depend on the key and
 * block length given to the constructor, while the table, reverse and shift calls and the
 * ENCRYPTEX pair run on an object made without them. A refused input comes back without a value,
 * which the EXPECT_FALSE checks look for. Small helpers build strings from codes that are awkward
 * to type in a literal.
 */
#include "core/kelcrypt.h"

#include <gtest/gtest.h>

namespace {

std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

std::string fromHex(const std::string& hex) {
  std::string s;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return s;
}

std::string allBytes() {
  std::string s;
  for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

TEST(KelCrypt, CyclicTableIsItsOwnInverseOnEveryByte) {
  KELCRYPT crypt;
  const std::string all = allBytes();
  const std::string once = crypt.CYCLICTABLE(all);
  ASSERT_EQ(once.size(), 256u);
  EXPECT_EQ(crypt.CYCLICTABLE(once), all);
  for (int c = 0; c < 256; ++c) {
    // Through unsigned char, as codes from 128 up are negative where char is signed and would
    // index before the string.
    int mapped = static_cast<unsigned char>(once[c]);
    EXPECT_EQ(static_cast<unsigned char>(once[mapped]), c) << c;  // a pairing, not only a cycle
  }
  // Each letter and its image add up to 286: 97 + 189, 98 + 188, 99 + 187. The line break codes
  // add up to 29: 13 + 16 and 10 + 19.
  EXPECT_EQ(crypt.CYCLICTABLE("abc"), bytes({189, 188, 187}));
  EXPECT_EQ(crypt.CYCLICTABLE("\r\n"), bytes({16, 19}));
  EXPECT_EQ(crypt.CYCLICTABLE(bytes({31, 143, 255, 0, 9})), bytes({255, 143, 31, 0, 9}));
}

TEST(KelCrypt, CyclicTableExRotatesLineBreakCodes) {
  KELCRYPT crypt;
  std::string pairs;
  for (int i = 0; i < 5; ++i) pairs += "\r\n";
  // CR and LF each have a counter that steps through four codes: 16 to 19 for CR, 23 to 26 for LF.
  // The fifth pair is back at 16 and 23.
  EXPECT_EQ(crypt.CYCLICTABLEEX(pairs), bytes({16, 23, 17, 24, 18, 25, 19, 26, 16, 23}));
  EXPECT_EQ(crypt.CYCLICTABLEEX(crypt.CYCLICTABLEEX(pairs)), pairs);
  // The counters start again with every call.
  EXPECT_EQ(crypt.CYCLICTABLEEX("\r"), bytes({16}));
  const std::string memo = "Line one\r\nLine two\r\n\tEnd\x01";
  EXPECT_EQ(crypt.CYCLICTABLEEX(crypt.CYCLICTABLEEX(memo)), memo);
}

TEST(KelCrypt, ReverseAndLetterShift) {
  KELCRYPT crypt;
  EXPECT_EQ(crypt.REVERSE(""), "");
  EXPECT_EQ(crypt.REVERSE("abc"), "cba");
  EXPECT_EQ(crypt.HAL2IBM(""), "");
  EXPECT_EQ(crypt.IBM2HAL(""), "");
  // HAL2IBM steps each character down by one and IBM2HAL up by one, wrapping inside letters and
  // digits: I, B, M become H, A, L, while A, a and 0 become Z, z and 9.
  EXPECT_EQ(crypt.HAL2IBM("Aa0IBM"), "Zz9HAL");
  EXPECT_EQ(crypt.IBM2HAL("Zz9HAL"), "Aa0IBM");
  for (int c = 1; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    // These three don't come back: [ steps down to Z, which A also gives, so the way back ends at
    // A. In the same way { ends at a and : at 0.
    if (one == "[" || one == "{" || one == ":") continue;
    EXPECT_EQ(crypt.IBM2HAL(*crypt.HAL2IBM(one)), one) << c;
  }
  EXPECT_EQ(crypt.IBM2HAL(*crypt.HAL2IBM("[")), "A");
  EXPECT_EQ(crypt.IBM2HAL(bytes({255})), bytes({255}));
  // Code 0 has no character below it: no value instead of an arithmetic fault.
  EXPECT_FALSE(crypt.HAL2IBM(std::string("ab\0c", 4)));
}

TEST(KelCrypt, KeyOffsetFromFirstThreeCharacters) {
  struct Case {
    std::string key;
    // The sum of the first three upper-cased codes less 260, so QIV gives 240 - 260 = -20. The key
    // is trimmed first and a short one is filled up with A (65): a gives 195 - 260 = -65. The
    // empty key is not filled and counts as 0.
    int offset;
  } cases[] = {{"QIV", 81 + 73 + 86 - 260},
               {"qiv", 81 + 73 + 86 - 260},
               {"a", 3 * 65 - 260},
               {"", -260},
               {"  ab  ", 65 + 66 + 65 - 260},
               {"QIVAPP", -20}};
  for (const Case& c : cases) EXPECT_EQ(KELCRYPT(c.key, 20).keyOffset(), c.offset) << c.key;
  KELCRYPT crypt("k", 20);
  EXPECT_EQ(crypt.SECONDKEYASARRAY().size(), 24u);
  EXPECT_EQ(crypt.SECONDKEYASARRAY().front(), 'q');
}

TEST(KelCrypt, EncryptIsByteExact) {
  // Stored security strings depend on these exact bytes.
  EXPECT_EQ(KELCRYPT("QIV", 20).ENCRYPT("hello"), fromHex("c3b3cbc7ccb5c2bdb3cec1cdcab9bec0c4baccd1"));
  EXPECT_EQ(KELCRYPT("Secret key", 12).ENCRYPT("  Ab1 "), fromHex("ac053ef4aa64fe1cc8247265"));
  EXPECT_EQ(KELCRYPT("QIV", 30).ENCRYPT(""), fromHex("beececececec5a5e5152d2b2c7bcccb5c5b2bac8c6bfcab2c4b9c4baccec"));
}

TEST(KelCrypt, EncryptIgnoresCaseAndAlwaysFillsTheBlock) {
  KELCRYPT crypt("QIV", 20);
  EXPECT_EQ(crypt.ENCRYPT("Secret"), crypt.ENCRYPT("SECRET"));
  EXPECT_EQ(crypt.ENCRYPT("  secret "), crypt.ENCRYPT("secret"));
  EXPECT_EQ(crypt.ENCRYPT("")->size(), 20u);
  EXPECT_EQ(crypt.ENCRYPT(std::string(16, 'x'))->size(), 20u);
  // A longer text would come back cut: refused instead of stored in part.
  EXPECT_FALSE(crypt.ENCRYPT(std::string(17, 'x')));
  EXPECT_TRUE(crypt.ENCRYPT("  " + std::string(16, 'x') + "  "));
}

TEST(KelCrypt, DecryptRoundTripsInUpperCase) {
  for (int block : {4, 5, 12, 20, 24, 40, 64}) {
    KELCRYPT crypt("Supervisor", block);
    for (std::size_t length = 0; length <= 60; ++length) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += "abcdefghij0123 ,.XYZ"[i % 20];
      // ENCRYPT would trim an outer blank and the result could not match. The pattern's blank is
      // at index 14, so lengths 15, 35 and 55 end in one and grow by two through the q on each
      // side.
      text = text.empty() || (text.front() != ' ' && text.back() != ' ') ? text : "q" + text + "q";
      std::string expected;
      for (char c : text) expected += (c >= 'a' && c <= 'z') ? c - 32 : c;
      auto sealed = crypt.ENCRYPT(text);
      // Block 4 has room for no text at all, so only length 0 gets past this; block 64 takes the
      // whole range up to 60.
      if (text.size() > static_cast<std::size_t>(block - 4)) {
        EXPECT_FALSE(sealed) << "block " << block << " text " << text;
        continue;
      }
      ASSERT_TRUE(sealed);
      EXPECT_EQ(crypt.DECRYPT(*sealed), expected) << "block " << block << " text " << text;
    }
  }
}

TEST(KelCrypt, DecryptKeepsLengthsFrom32To57) {
  // Their length letters are lower-case letters; the repeats in the block tell them apart.
  KELCRYPT crypt("QIV", 64);
  const std::string text = "THIRTY-THREE CHARACTERS LONG TEXT";
  ASSERT_EQ(text.size(), 33u);
  EXPECT_EQ(crypt.DECRYPT(*crypt.ENCRYPT(text)), text);
  EXPECT_EQ(crypt.DECRYPT(*crypt.ENCRYPT("B")), "B");  // shares its letter with 33 characters
}

TEST(KelCrypt, WrongKeyOrDamagedTextFails) {
  // "secret" fills the block twice, so every character has a twin that shows damage.
  KELCRYPT crypt("QIV", 20);
  const std::string sealed = *crypt.ENCRYPT("secret");
  EXPECT_FALSE(KELCRYPT("Other", 20).DECRYPT(sealed));
  EXPECT_FALSE(KELCRYPT("QIV", 21).DECRYPT(sealed));
  EXPECT_FALSE(crypt.DECRYPT(sealed.substr(1)));
  EXPECT_FALSE(crypt.DECRYPT(""));
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string damaged = sealed;
    // 0x21 flips two bits, so the byte is sure to change whatever its value.
    damaged[i] = static_cast<char>(damaged[i] ^ 0x21);
    EXPECT_FALSE(crypt.DECRYPT(damaged)) << "damage at " << i;
  }
  EXPECT_FALSE(crypt.DECRYPT(std::string(20, 'A')));
}

TEST(KelCrypt, BlockLengthBelowTwoAndCleanupFail) {
  EXPECT_FALSE(KELCRYPT("QIV", 1).ENCRYPT(""));
  KELCRYPT tiny("QIV", 2);  // room for part of the header only: the empty text alone fits
  EXPECT_EQ(tiny.DECRYPT(*tiny.ENCRYPT("")), "");
  EXPECT_FALSE(tiny.ENCRYPT("x"));
  EXPECT_FALSE(KELCRYPT("QIV", 0).DECRYPT(""));
  KELCRYPT crypt("QIV", 20);
  const std::string sealed = *crypt.ENCRYPT("secret");
  crypt.CLEANUP();
  EXPECT_EQ(crypt.blockLength(), 0);
  EXPECT_EQ(crypt.keyOffset(), 0);
  EXPECT_TRUE(crypt.SECONDKEYASARRAY().empty());
  EXPECT_FALSE(crypt.ENCRYPT("secret"));
  EXPECT_FALSE(crypt.DECRYPT(sealed));
  // The keyless operations still work.
  EXPECT_EQ(crypt.CYCLICTABLE(crypt.CYCLICTABLE("abc")), "abc");
}

TEST(KelCrypt, EncryptExShiftTable) {
  KELCRYPT crypt;
  // The first three entries of the shift table are 43, 41 and 44, added after the outer blanks are
  // trimmed: a (97) becomes 140.
  EXPECT_EQ(crypt.ENCRYPTEX("  abc  "), bytes({'a' + 43, 'b' + 41, 'c' + 44}));
  const std::string text(27, 'm');
  const std::string sealed = crypt.ENCRYPTEX(text);
  ASSERT_EQ(sealed.size(), 27u);
  EXPECT_EQ(sealed[26], sealed[0]);  // the 27th character uses the first entry again
  EXPECT_NE(sealed[1], sealed[0]);
}

TEST(KelCrypt, EncryptExRoundTripsEveryByteWithCase) {
  KELCRYPT crypt;
  const std::string text = "x" + allBytes() + "Mixed Case";
  EXPECT_EQ(crypt.DECRYPTEX(crypt.ENCRYPTEX(text)), text);
  EXPECT_EQ(crypt.DECRYPTEX(""), "");
  // Codes below 40 are what characters near the top of the code range become, so they decode.
  const std::string high = crypt.ENCRYPTEX(bytes({250, 251}));
  EXPECT_LT(static_cast<unsigned char>(high[0]), 40);
  EXPECT_EQ(crypt.DECRYPTEX(high), bytes({250, 251}));
}

TEST(KelCrypt, DecryptExRefusesWhatEncryptExCannotMake) {
  KELCRYPT crypt;
  // Deciphers to a leading or trailing blank, which ENCRYPTEX trims away.
  EXPECT_FALSE(crypt.DECRYPTEX(bytes({' ' + 43, 'a' + 41})));
  EXPECT_FALSE(crypt.DECRYPTEX(bytes({'a' + 43, ' ' + 41})));
}

}  // namespace
