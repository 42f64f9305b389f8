// Small byte-string helpers shared by every layer. Texts are Windows-1252 bytes;
// "blank" is the space character only, and case changes touch the ASCII letters only, so a
// text's bytes above 127 never change.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace text {

// The leading number of a text after blanks, as the runtime converts text to a number:
// sign, digits and one decimal point; no digits give 0.
inline double leadingNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  std::string number;
  if (text[i] == '-' || text[i] == '+') number += text[i++];
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      number += c;
    } else if (c == '.' && !point) {
      point = true;
      number += c;
    } else {
      break;
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

// TEXT cut or padded with blanks to WIDTH characters, as a fixed-width field or key holds it.
inline std::string fitted(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The number's digits with leading zeros up to WIDTH, as codes and counters are stored; a wider
// number keeps all its digits, since cutting one would make it another number.
inline std::string zeroPadded(uint64_t number, std::size_t width) {
  std::string out = std::to_string(number);
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

// The text without its trailing blanks, and without the leading ones too, as views of it: a bulk
// read trims a hundred thousand stored fields without making a string of each.
inline std::string_view trimmedRight(std::string_view s) {
  std::size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? std::string_view() : s.substr(0, i + 1);
}

inline std::string_view trimmed(std::string_view s) {
  s = trimmedRight(s);
  return s.empty() ? s : s.substr(s.find_first_not_of(' '));
}

inline std::string trimLeft(const std::string& s) {
  std::size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

inline std::string trimRight(const std::string& s) { return std::string(trimmedRight(s)); }

inline std::string trim(const std::string& s) { return std::string(trimmed(s)); }

inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// Equal but for the case of ASCII letters.
inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// Every occurrence of `from` replaced by `to` in one left-to-right pass: the replaced text is
// not searched again.
inline std::string replaceAll(const std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size())
    out.append(s, pos, hit - pos).append(to);
  out.append(s, pos, std::string::npos);
  return out;
}

}  // namespace text
