/*
 * Converts between Windows-1252 bytes and UTF-8, going through Unicode code points in both
 * directions. One table covers the bytes 0x80 to 0x9F and is read forwards for decoding and
 * searched backwards for encoding, so every byte survives a round trip. A strict decoder, which
 * reports malformed input as length 0, drives the validity check, the conversion of mixed text and
 * the encoder; each of them reacts to that 0 in its own way.
 */
#include "platform/runtime/cp1252.h"

namespace runtime {
namespace {

// Characters of the bytes 0x80 to 0x9F; every other byte is the character of the same number.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one character at pos; answers its length, or 0 for malformed input (stray or
// missing continuation bytes, overlong forms, surrogates, values above U+10FFFF).
std::size_t decodeUtf8(std::string_view s, std::size_t pos, char32_t& c) {
  // Reads s[pos] unchecked, so pos must be below s.size(). On a 0 result c may already hold a
  // partial value and must not be used.
  const auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t length;
  char32_t min;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Has to come before the loop, which would otherwise read past the end on a sequence cut short.
  if (pos + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[pos + i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    c = (c << 6) | (next & 0x3F);
  }
  // min catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

char32_t Cp1252::toUnicode(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : byte; }

// U+20AC is found at index 0 and gives 0x80, while U+0080 is not in the table and gives nothing.
std::optional<unsigned char> Cp1252::fromUnicode(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<unsigned char>(codePoint);
  for (unsigned i = 0; i < 32; ++i)
    if (kHigh[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::string Cp1252::toUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) appendUtf8(out, toUnicode(static_cast<unsigned char>(b)));
  return out;
}

// Empty and pure ASCII input both count as UTF-8.
bool Cp1252::isUtf8(std::string_view bytes) {
  char32_t c = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length = decodeUtf8(bytes, pos, c);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string Cp1252::mixedToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  char32_t c = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length = decodeUtf8(bytes, pos, c);
    // Length 1 and length 0 share the other branch, since ASCII maps to itself. A lone E9 becomes
    // C3 A9, but an existing C3 A9 is kept as one character, even if two Windows-1252 characters
    // were meant.
    if (length > 1) {
      out.append(bytes.substr(pos, length));
      pos += length;
    } else {
      appendUtf8(out, toUnicode(static_cast<unsigned char>(bytes[pos])));
      ++pos;
    }
  }
  return out;
}

Cp1252::Encoded Cp1252::fromUtf8(std::string_view utf8) {
  Encoded result;
  result.bytes.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = 0;
    const std::size_t length = decodeUtf8(utf8, pos, c);
    if (length == 0) {
      // Drops the bytes converted so far, so a failure carries no partial text, only the byte
      // offset where it stopped.
      result = Encoded{};
      result.ok = false;
      result.offset = pos;
      result.invalidUtf8 = true;
      return result;
    }
    const auto byte = fromUnicode(c);
    if (!byte) {
      result = Encoded{};
      result.ok = false;
      result.offset = pos;
      result.codePoint = c;
      return result;
    }
    result.bytes += static_cast<char>(*byte);
    pos += length;
  }
  return result;
}

std::string Cp1252::upper(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(upper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace runtime
