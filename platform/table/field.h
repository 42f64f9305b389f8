// Field descriptions as callers give them and as the .DBF header holds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xbase {

// A field as a caller declares it: name (up to 10 characters), type C N L D M, length, decimals.
struct FieldDef {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

// A field as the open table knows it: upper-case name and its offset inside the record buffer
// (offset 0 is the deletion flag, so the first field is at offset 1).
struct FieldInfo {
  std::string name;
  char type = 'C';
  uint16_t length = 0;
  uint8_t decimals = 0;
  uint16_t offset = 0;

  // The first memo block a memo field of `record` names (0 for none): its digits, right-aligned
  // among blanks or NULs; anything else ends the number.
  uint32_t memoBlock(const char* record) const {
    uint32_t v = 0;
    const char* field = record + offset;
    for (int i = 0; i < length; ++i) {
      const char c = field[i];
      if (c >= '0' && c <= '9') {
        v = v * 10 + uint32_t(c - '0');
      } else if (c != ' ' && c != '\0') {
        break;
      }
    }
    return v;
  }
};

using FieldList = std::vector<FieldInfo>;

}  // namespace xbase
