// Case-insensitive comparison of the names that settings keys, settings values and profile
// sections and keys carry. Names are Windows-1252 bytes; the letters of that code page fold
// to their capitals, as names copied from Windows compare there.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/runtime/cp1252.h"

namespace sys {

constexpr int compareNames(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = runtime::Cp1252::upper(static_cast<unsigned char>(a[i]));
    const unsigned char y = runtime::Cp1252::upper(static_cast<unsigned char>(b[i]));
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
  constexpr bool operator()(std::string_view a, std::string_view b) const { return compareNames(a, b) < 0; }
};

}  // namespace sys
