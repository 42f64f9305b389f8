#include "app/security.h"

bool SECURITY::ACCESSFOREVER() const {
  // The flag read as a number: a digit is its value, anything else reads as 0.
  if (SECURITYSTRING.size() < 2) return true;
  const char flag = SECURITYSTRING[1];
  return !(flag >= '1' && flag <= '9');
}

Date SECURITY::ACCESSUNTIL() const {
  if (SECURITYSTRING.size() < 10) return Date();
  return Date::fromDtos(SECURITYSTRING.substr(2, 8));
}

void SECURITY::AXIT() {
  SECURITYSTRING.assign(24, 'X');
  SECURITYSTRING.clear();
  SECURITYSTRING.shrink_to_fit();
}
