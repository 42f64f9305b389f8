// Builds small cursor files for tests: a 32 x 32 Windows cursor (.cur) and an animated
// cursor (.ani) holding frames of that kind.
#pragma once

#include <cstdint>
#include <string>

namespace testcursors {

inline void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
inline void put32(std::string& s, uint32_t v) {
  put16(s, static_cast<uint16_t>(v & 0xFFFF));
  put16(s, static_cast<uint16_t>(v >> 16));
}

// A 32 x 32, 32-bit cursor with its hot spot at (hotX, hotY).
inline std::string cursorFile(uint16_t hotX, uint16_t hotY) {
  const uint32_t w = 32;
  const uint32_t h = 32;
  std::string image;
  put32(image, 40);
  put32(image, w);
  put32(image, h * 2);  // colour rows and mask rows
  put16(image, 1);
  put16(image, 32);
  put32(image, 0);
  put32(image, 0);
  put32(image, 0);
  put32(image, 0);
  put32(image, 0);
  put32(image, 0);
  for (uint32_t i = 0; i < w * h; ++i) put32(image, 0xFF204080u);
  image.append(w / 8 * h, '\0');  // the AND mask: every pixel shown
  std::string file;
  put16(file, 0);
  put16(file, 2);  // a cursor
  put16(file, 1);
  file.push_back(static_cast<char>(w));
  file.push_back(static_cast<char>(h));
  file.push_back(0);
  file.push_back(0);
  put16(file, hotX);
  put16(file, hotY);
  put32(file, static_cast<uint32_t>(image.size()));
  put32(file, 22);
  return file + image;
}

inline std::string chunk(const std::string& id, const std::string& body) {
  std::string out = id;
  put32(out, static_cast<uint32_t>(body.size()));
  out += body;
  if (body.size() % 2) out.push_back('\0');
  return out;
}

inline std::string aniFile(const std::string& frame) {
  std::string header;
  put32(header, 36);
  put32(header, 2);  // frames
  put32(header, 2);  // steps
  for (int i = 0; i < 4; ++i) put32(header, 0);
  put32(header, 10);  // jiffies
  put32(header, 1);   // flags: frames are icons
  const std::string list = chunk("LIST", "fram" + chunk("icon", frame) + chunk("icon", frame));
  const std::string body = "ACON" + chunk("anih", header) + list;
  std::string out = "RIFF";
  put32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

}  // namespace testcursors
