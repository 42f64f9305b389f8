// SECURITY: the decoder of one deciphered security string of the users table: the level letter,
// an expiry flag ("0": never expires), the valid-until date as yyyymmdd and the access word.
// The deciphered text is overwritten when the object goes, so that it does not linger.
#pragma once

#include <string>

#include "core/date.h"

class SECURITY {
 public:
  explicit SECURITY(std::string deciphered) : SECURITYSTRING(std::move(deciphered)) {}
  ~SECURITY() { AXIT(); }
  SECURITY(const SECURITY&) = delete;
  SECURITY& operator=(const SECURITY&) = delete;

  std::string SECURITYSTRING;

  // The first character.
  std::string ACCESSLEVEL() const { return SECURITYSTRING.substr(0, 1); }
  // Whether the second character reads as the number 0.
  bool ACCESSFOREVER() const;
  // Characters 3 to 10 as yyyymmdd; the empty date when they do not form one.
  Date ACCESSUNTIL() const;
  // Everything from character 11 on.
  std::string ACCESSWORD() const { return SECURITYSTRING.size() > 10 ? SECURITYSTRING.substr(10) : ""; }
  // Overwrites the string with 24 "X" characters, then empties it.
  void AXIT();
};
