// The one place where the engine turns integers into file bytes and back.
// .DBF and .CDX leaf bit fields are little-endian; .FPT and .CDX node pointers big-endian.
#pragma once

#include <cstdint>

namespace xbase {

// Puts the value together byte by byte, so p needs no alignment and the host's own byte order does
// not matter: 34 12 gives 0x1234. Two bytes must be readable at p.
inline uint16_t getLE16(const void* p) {
  auto b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t getLE32(const void* p) {
  auto b = static_cast<const uint8_t*>(p);
  // Each byte is widened before its shift: as a plain int, 0x80 << 24 would not fit.
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
// Made of two 32-bit halves, the low half first.
inline uint64_t getLE64(const void* p) {
  auto b = static_cast<const uint8_t*>(p);
  return uint64_t(getLE32(b)) | (uint64_t(getLE32(b + 4)) << 32);
}
// The bytes 00 00 02 00 are 512 here and 131072 through getLE32.
inline uint32_t getBE32(const void* p) {
  auto b = static_cast<const uint8_t*>(p);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}
inline uint16_t getBE16(const void* p) {
  auto b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline void putLE16(void* p, uint16_t v) {
  auto b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}
inline void putLE32(void* p, uint32_t v) {
  auto b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
  b[3] = uint8_t(v >> 24);
}
inline void putLE64(void* p, uint64_t v) {
  putLE32(p, uint32_t(v));
  // The cast makes + 4 count bytes, which a void pointer cannot do in standard C++.
  putLE32(static_cast<uint8_t*>(p) + 4, uint32_t(v >> 32));
}
inline void putBE32(void* p, uint32_t v) {
  auto b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 24);
  b[1] = uint8_t(v >> 16);
  b[2] = uint8_t(v >> 8);
  b[3] = uint8_t(v);
}
inline void putBE16(void* p, uint16_t v) {
  auto b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 8);
  b[1] = uint8_t(v);
}

}  // namespace xbase
