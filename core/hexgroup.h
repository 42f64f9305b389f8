// HEXGROUP shows an 8- or 16-bit number as base-2, decimal and hexadecimal text, reads such
// text back, and sets, clears and tests bits. The value is never stored: every operation
// takes it. MATHBYTE and MATHWORD are its 8-bit and 16-bit forms.
#pragma once

#include <cstdint>
#include <string>

class HEXGROUP {
 public:
  explicit HEXGROUP(int hexDigits = 4) { INIT(hexDigits); }
  virtual ~HEXGROUP() = default;

  // Sets the group's width from its number of hexadecimal digits (1 to 4).
  void INIT(int hexDigits);

  // Base-2 text: only "0" and "1" count, from the last character backwards; any other
  // character (the blanks of the spaced form) is skipped.
  virtual std::uint16_t BINSTRINGVALUE(const std::string& text) const;
  // Hexadecimal text: every character takes a place from the last backwards; characters other
  // than the digits 1-9 and A-F (any case) add nothing.
  virtual std::uint16_t HEXSTRINGVALUE(const std::string& text) const;
  // The leading number of the text; below 0 gives 0, above 65535 gives 65535.
  virtual std::uint16_t DECSTRINGVALUE(const std::string& text) const;
  // "A5" (MATHBYTE), "00A5" (MATHWORD).
  virtual std::string HEXASSTRING(std::uint16_t value) const;
  // One digit per bit, highest first; spaced: a blank after every fourth digit but the last.
  virtual std::string BINASSTRING(std::uint16_t value, bool spaced) const;
  virtual std::string DECASSTRING(std::uint16_t value) const;
  // Bits count from 1 (the lowest); a bit outside 1 to 16 changes nothing.
  virtual std::uint16_t BITSET(std::uint16_t value, int bit) const;
  virtual std::uint16_t BITSETWORD(std::uint16_t value, std::uint16_t mask) const;
  // Also clears every bit above the group's width.
  virtual std::uint16_t BITCLEAR(std::uint16_t value, int bit) const;
  virtual std::uint16_t BITCLEARWORD(std::uint16_t value, std::uint16_t mask) const;
  // FALSE for a bit outside 1 to 16.
  virtual bool ISSET(std::uint16_t value, int bit) const;

  int hexDigits() const { return hexDigits_; }
  int bits() const { return bits_; }
  std::uint16_t maximumValue() const { return maximum_; }

 private:
  int hexDigits_ = 4;
  int bits_ = 16;
  std::uint16_t maximum_ = 0xFFFF;
};

class MATHBYTE : public HEXGROUP {
 public:
  MATHBYTE() : HEXGROUP(2) {}
  void INIT() { HEXGROUP::INIT(2); }
};

class MATHWORD : public HEXGROUP {
 public:
  MATHWORD() : HEXGROUP(4) {}
  void INIT() { HEXGROUP::INIT(4); }
};
