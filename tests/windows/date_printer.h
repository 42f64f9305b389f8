// Dates in test failures as "yyyymmdd" (blanks for the empty date).
#pragma once

#include <ostream>

#include "core/date.h"

inline void PrintTo(const Date& date, std::ostream* out) { *out << '"' << date.dtos() << '"'; }
