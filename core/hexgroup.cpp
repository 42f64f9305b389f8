/*
 * Converts numbers to and from digit text and works on their bits. INIT derives the bit count and
 * the highest value from the digit count; the text output and the clearing of bits depend on them.
 * Reading text and setting bits ignore the width, so a two-digit group can still return more than
 * 255.
 */
#include "core/hexgroup.h"

#include <algorithm>
#include <cstdio>

#include "platform/runtime/text_basics.h"

void HEXGROUP::INIT(int hexDigits) {
  // The clamp keeps the shift below in range and the cut in HEXASSTRING from going negative. Two
  // digits give 8 bits and a maximum of 255.
  hexDigits_ = std::clamp(hexDigits, 1, 4);
  bits_ = hexDigits_ * 4;
  maximum_ = static_cast<std::uint16_t>((1u << bits_) - 1);
}

std::uint16_t HEXGROUP::BINSTRINGVALUE(const std::string& text) const {
  const std::string t = text::trim(text);
  std::uint32_t value = 0;
  int position = 0;
  for (auto it = t.rbegin(); it != t.rend(); ++it) {
    if (*it != '0' && *it != '1') continue;
    // Digits past the sixteenth are dropped, which also keeps the shift within 32 bits.
    if (*it == '1' && position < 16) value |= 1u << position;
    ++position;
  }
  return static_cast<std::uint16_t>(value);
}

std::uint16_t HEXGROUP::HEXSTRINGVALUE(const std::string& text) const {
  // The "0" is left out, so place + 1 is the digit's worth and "0" adds nothing, like an unknown
  // character. "1G2" gives 256 + 0 + 2 = 258.
  static const std::string kDigits = "123456789ABCDEF";
  const std::string t = text::upper(text::trim(text));
  std::uint32_t value = 0;
  int position = 0;
  for (auto it = t.rbegin(); it != t.rend() && position < 4; ++it, ++position) {
    std::size_t place = kDigits.find(*it);
    if (place != std::string::npos) value += static_cast<std::uint32_t>(place + 1) << (4 * position);
  }
  return static_cast<std::uint16_t>(value);
}

std::uint16_t HEXGROUP::DECSTRINGVALUE(const std::string& text) const {
  const std::string t = text::trimLeft(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  std::uint32_t value = 0;
  // Capping after each digit keeps value * 10 from overflowing, however long the text is.
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    value = std::min<std::uint32_t>(value * 10 + (t[i] - '0'), 65535);
  return negative ? 0 : static_cast<std::uint16_t>(value);
}

std::string HEXGROUP::HEXASSTRING(std::uint16_t value) const {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", value);
  // Two digits cut "00A5" to "A5"; higher digits of a larger value are lost.
  return std::string(buffer).substr(4 - hexDigits_);
}

std::string HEXGROUP::BINASSTRING(std::uint16_t value, bool spaced) const {
  std::string out;
  for (int bit = bits_ - 1; bit >= 0; --bit) {
    out += (value >> bit) & 1 ? '1' : '0';
    if (spaced && bit > 0 && bit % 4 == 0) out += ' ';
  }
  return out;
}

std::string HEXGROUP::DECASSTRING(std::uint16_t value) const { return std::to_string(value); }

std::uint16_t HEXGROUP::BITSET(std::uint16_t value, int bit) const {
  if (bit < 1 || bit > 16) return value;
  return static_cast<std::uint16_t>(value | (1u << (bit - 1)));
}

std::uint16_t HEXGROUP::BITSETWORD(std::uint16_t value, std::uint16_t mask) const {
  return static_cast<std::uint16_t>(value | mask);
}

std::uint16_t HEXGROUP::BITCLEAR(std::uint16_t value, int bit) const {
  std::uint16_t mask = bit >= 1 && bit <= 16 ? static_cast<std::uint16_t>(1u << (bit - 1)) : 0;
  return BITCLEARWORD(value, mask);
}

std::uint16_t HEXGROUP::BITCLEARWORD(std::uint16_t value, std::uint16_t mask) const {
  return static_cast<std::uint16_t>(value & (maximum_ ^ mask));
}

bool HEXGROUP::ISSET(std::uint16_t value, int bit) const {
  // Setting a bit that is already set changes nothing. The range test is needed because BITSET
  // also returns the value unchanged for a bit out of range.
  return bit >= 1 && bit <= 16 && BITSET(value, bit) == value;
}
