// The Windows-1252 text codec: tables and text files hold 1252 bytes, the GUI works in
// Unicode, and the conversion happens once at that boundary. A character that 1252 cannot
// hold is reported to the caller, never replaced.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

class Cp1252 {
 public:
  // The Unicode character of a byte. The five bytes that 1252 leaves unassigned (0x81, 0x8D,
  // 0x8F, 0x90, 0x9D) stand for the control characters of the same number, so every byte
  // string survives a round trip.
  static char32_t toUnicode(unsigned char byte);
  // The byte of a Unicode character, or nothing when 1252 cannot hold it.
  static std::optional<unsigned char> fromUnicode(char32_t codePoint);

  // Always succeeds: every byte has a character.
  static std::string toUtf8(std::string_view bytes);

  // Whether the bytes are well-formed UTF-8 (ASCII is).
  static bool isUtf8(std::string_view bytes);

  // The bytes of a message, or of a path, as UTF-8. A message is 1252 text with the file
  // system's names in it, and those are UTF-8: each well-formed UTF-8 sequence of two bytes or
  // more is kept as the character it is, every other byte is read as its 1252 character. A
  // path shows so too, a name that is no UTF-8 byte by byte.
  static std::string mixedToUtf8(std::string_view bytes);

  struct Encoded {
    std::string bytes;  // the 1252 text; empty when ok is false
    bool ok = true;
    std::size_t offset = 0;    // byte offset in the UTF-8 input of the first refused character
    char32_t codePoint = 0;    // that character (0 when the input was not valid UTF-8)
    bool invalidUtf8 = false;  // the input itself was malformed at offset
    explicit operator bool() const { return ok; }
  };
  // Converts UTF-8 to 1252; on the first character 1252 cannot hold (or malformed UTF-8)
  // answers ok = false with where and what it was, and no bytes.
  static Encoded fromUtf8(std::string_view utf8);

  // The capital of a 1252 letter that has one in 1252 ("a" to "z", "\xE0" to "\xFE" but the
  // division sign, "\x9A", "\x9C", "\x9E", "\xFF"); any other byte unchanged. Letter by letter,
  // so a text keeps its length and every character its place ("\xDF" stays "\xDF", never "SS").
  static constexpr unsigned char upper(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 32);
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<unsigned char>(byte - 32);
    switch (byte) {
      case 0x9A: return 0x8A;  // s caron
      case 0x9C: return 0x8C;  // oe
      case 0x9E: return 0x8E;  // z caron
      case 0xFF: return 0x9F;  // y diaeresis
      default: return byte;
    }
  }
  static std::string upper(std::string_view bytes);
};

}  // namespace runtime
