// KELDATERANGE is a date range whose earliest and latest allowed dates lie a number of years
// before and after today; report parameters use it for their date limits.
#pragma once

#include <cstdint>

#include "core/date.h"

class KELDATERANGE {
 public:
  explicit KELDATERANGE(std::uint16_t yearsBack = 1, std::uint16_t yearsAhead = 1) { INIT(yearsBack, yearsAhead); }
  virtual ~KELDATERANGE() = default;

  void INIT(std::uint16_t yearsBack = 1, std::uint16_t yearsAhead = 1);
  // Moves MAXPAST to that many years before today and MAXFUTURE to that many years after;
  // a count of 0 leaves that limit as it is.
  virtual void RANGELIMITS(std::uint16_t yearsBack, std::uint16_t yearsAhead);

  Date MAXPAST;
  Date MAXFUTURE;
};
