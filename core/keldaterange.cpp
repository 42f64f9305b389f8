/*
 * Counts both limits from one reading of today; INIT resets them first, so a count of 0 keeps no
 * earlier limit.
 */
#include "core/keldaterange.h"

#include "core/keldate.h"

void KELDATERANGE::INIT(std::uint16_t yearsBack, std::uint16_t yearsAhead) {
  MAXPAST = Date();
  MAXFUTURE = Date();
  RANGELIMITS(yearsBack, yearsAhead);
}

void KELDATERANGE::RANGELIMITS(std::uint16_t yearsBack, std::uint16_t yearsAhead) {
  KELDATE today;
  if (yearsBack > 0) MAXPAST = today.YEARPAST(yearsBack);
  if (yearsAhead > 0) MAXFUTURE = today.YEARFUTURE(yearsAhead);
}
