// Case-insensitive comparison of the names that settings keys, settings values and profile
// sections and keys carry. Names are Windows-1252 bytes; the letters of that code page fold
// to their capitals, as names copied from Windows compare there.
#pragma once

#include <cstddef>
#include <string_view>

namespace sys {

constexpr unsigned char foldName1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
  }
}

constexpr int compareNames(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = foldName1252(static_cast<unsigned char>(a[i]));
    const unsigned char y = foldName1252(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

constexpr bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareNames(a, b) == 0;
}

// Orders names as the settings store lists them: case-insensitively.
struct NameLess {
  using is_transparent = void;
  constexpr bool operator()(std::string_view a, std::string_view b) const {
    return compareNames(a, b) < 0;
  }
};

}  // namespace sys
