// The damage a table's files meet on a real disk, made to order: a .DBF cut inside its header,
// a header length or a record count no table has, an index overwritten with noise, a memo file
// whose header is gone, memo pointers past the end of the memo file. Each changes the file in
// place and answers false when the file is not there to damage.
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace damage {

enum class Kind { HeaderCut, HeaderLength, RecordCount, IndexScrambled, MemoHeader, MemoPastEnd };

struct Case {
  Kind kind;
  const char* name;        // for the test's messages
  const char* damagedExt;  // the file it damages: ".dbf", ".cdx" or ".fpt"
};

// Every kind, in order.
inline const std::vector<Case>& cases() {
  static const std::vector<Case> all{{Kind::HeaderCut, "header cut", ".dbf"},
                                     {Kind::HeaderLength, "header length 0xFFFF", ".dbf"},
                                     {Kind::RecordCount, "record count 0x7FFFFFFF", ".dbf"},
                                     {Kind::IndexScrambled, "index scrambled", ".cdx"},
                                     {Kind::MemoHeader, "memo header bad", ".fpt"},
                                     {Kind::MemoPastEnd, "memo pointers past the end", ".dbf"}};
  return all;
}

inline std::string upperCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The file beside the table with the extension ext (names compared in any case), or "".
inline std::string companion(const std::string& table, const std::string& ext) {
  namespace fs = std::filesystem;
  const fs::path given(table);
  const std::string wanted = upperCased(given.stem().string() + ext);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(given.parent_path(), error))
    if (upperCased(entry.path().filename().string()) == wanted) return entry.path().string();
  return {};
}

inline std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void putLittle(std::vector<char>& bytes, std::size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Damages the table whose .dbf is `table` as kind says.
inline bool apply(const std::string& table, Kind kind) {
  const std::string dbf = companion(table, ".dbf");
  if (dbf.empty()) return false;
  std::vector<char> bytes = readAll(dbf);
  if (bytes.size() < 32) return false;
  switch (kind) {
    case Kind::HeaderCut: bytes.resize(20); break;
    case Kind::HeaderLength: putLittle(bytes, 8, 0xFFFF, 2); break;
    case Kind::RecordCount: putLittle(bytes, 4, 0x7FFFFFFF, 4); break;
    case Kind::IndexScrambled: {
      const std::string cdx = companion(table, ".cdx");
      if (cdx.empty()) return false;
      std::vector<char> index = readAll(cdx);
      uint32_t noise = 2463534242u;
      for (char& c : index) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        c = static_cast<char>(noise & 0xFF);
      }
      writeAll(cdx, index);
      return true;
    }
    case Kind::MemoHeader: {
      const std::string fpt = companion(table, ".fpt");
      if (fpt.empty()) return false;
      std::vector<char> memo = readAll(fpt);
      if (memo.size() < 8) return false;
      // Next free block and block size both zero: no memo file says that.
      for (int i = 0; i < 8; ++i) memo[i] = 0;
      writeAll(fpt, memo);
      return true;
    }
    case Kind::MemoPastEnd: {
      // Every memo field of every record points far beyond the end of the memo file.
      const uint32_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
      const uint32_t length = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
      const uint32_t count = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8 |
                             static_cast<unsigned char>(bytes[6]) << 16 | static_cast<unsigned char>(bytes[7]) << 24;
      uint32_t offset = 1;  // the deletion flag
      for (std::size_t field = 32; field + 32 <= header && bytes[field] != 0x0D; field += 32) {
        const uint32_t width = static_cast<unsigned char>(bytes[field + 16]);
        if (bytes[field + 11] == 'M' && width == 10)
          for (uint32_t r = 0; r < count; ++r) {
            const std::size_t at = header + r * length + offset;
            if (at + 10 <= bytes.size()) {
              const std::string far = "   9000000";
              for (int i = 0; i < 10; ++i) bytes[at + i] = far[i];
            }
          }
        if (bytes[field + 11] == 'M' && width == 4)
          for (uint32_t r = 0; r < count; ++r) {
            const std::size_t at = header + r * length + offset;
            if (at + 4 <= bytes.size()) putLittle(bytes, at, 9000000, 4);
          }
        offset += width;
      }
      break;
    }
  }
  writeAll(dbf, bytes);
  return true;
}

}  // namespace damage
