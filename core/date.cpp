/*
 * Converts between calendar dates and day numbers, with 0 reserved for the empty date. toJulian
 * and split are inverses and must change together. Construction and fromJulian both refuse days
 * outside the years 1 to 9999, so arithmetic that leaves this range ends in the empty date.
 */
#include "core/date.h"

#include <cstdio>
#include <ctime>

#include "platform/runtime/runtime_settings.h"

namespace {
// Julian day numbers of the Gregorian calendar, counted through a year that starts in March
// so that the leap day falls at the end of it.
std::int32_t toJulian(int year, int month, int day) {
  // January and February get shift 1 and count as months 10 and 11 of the previous year; March is
  // month 0.
  int shift = (14 - month) / 12;
  std::int64_t y = std::int64_t{year} + 4800 - shift;
  std::int64_t m = month + 12 * shift - 3;
  // (153 * m + 2) / 5 is the number of days before month m: 31 for April, 61 for May. For 1
  // January 2000, y is 6799 and m is 10, which gives 2451545.
  return static_cast<std::int32_t>(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}
}  // namespace

Date::Date(int year, int month, int day) {
  if (isValid(year, month, day)) julian_ = toJulian(year, month, day);
}

bool Date::isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int Date::daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool Date::isValid(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

Date Date::today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

Date Date::fromJulian(std::int32_t julianDay) {
  Date d;
  // Only days of the years 1 to 9999 are dates.
  if (julianDay >= toJulian(1, 1, 1) && julianDay <= toJulian(9999, 12, 31)) d.julian_ = julianDay;
  return d;
}

Date Date::fromText(const std::string& text) {
  int y = 0, m = 0, d = 0;
  if (!runtime::parseDateText(text, y, m, d) || y == 0) return Date();
  return Date(y, m, d);
}

Date Date::fromDtos(const std::string& digits) {
  if (digits.size() != 8) return Date();
  int value[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t pos = 0;
  for (int part = 0; part < 3; ++part) {
    for (int i = 0; i < widths[part]; ++i, ++pos) {
      // Blanks fail here at the first character, so a blank field needs no test of its own.
      if (digits[pos] < '0' || digits[pos] > '9') return Date();
      value[part] = value[part] * 10 + (digits[pos] - '0');
    }
  }
  return Date(value[0], value[1], value[2]);
}

void Date::split(int& year, int& month, int& day) const {
  // Without this test the formula would turn 0 into a date long before year 1.
  if (empty()) {
    year = month = day = 0;
    return;
  }
  // Undoes toJulian: b counts centuries, d the years within one, and m the months from March. For
  // 2451545, b is 67, c 36465, d 99, e 306 and m 10, which gives 1 January 2000.
  std::int64_t a = std::int64_t{julian_} + 32044;
  std::int64_t b = (4 * a + 3) / 146097;
  std::int64_t c = a - 146097 * b / 4;
  std::int64_t d = (4 * c + 3) / 1461;
  std::int64_t e = c - 1461 * d / 4;
  std::int64_t m = (5 * e + 2) / 153;
  day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m + 3 - 12 * (m / 10));
  year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

int Date::year() const {
  int y, m, d;
  split(y, m, d);
  return y;
}
int Date::month() const {
  int y, m, d;
  split(y, m, d);
  return m;
}
int Date::day() const {
  int y, m, d;
  split(y, m, d);
  return d;
}

// 2451545 + 1 leaves 6 when divided by 7, so 1 January 2000 gives 7, a Saturday.
int Date::dayOfWeek() const { return empty() ? 0 : static_cast<int>((julian_ + 1) % 7) + 1; }

std::string Date::text() const {
  int y, m, d;
  split(y, m, d);
  return runtime::dateText(y, m, d);
}

std::string Date::dtos() const {
  // split would give zeros here and the text would become "00000000" instead of blanks.
  if (empty()) return std::string(8, ' ');
  int y, m, d;
  split(y, m, d);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", y, m, d);
  return buffer;
}

Date Date::operator+(std::int32_t days) const {
  if (empty()) return Date();
  // The 64-bit sum cannot overflow; one too large for 32 bits narrows to a negative number, which
  // fromJulian turns into the empty date.
  return fromJulian(static_cast<std::int32_t>(std::int64_t{julian_} + days));
}

std::int32_t Date::operator-(const Date& other) const {
  if (empty() || other.empty()) return 0;
  return julian_ - other.julian_;
}
