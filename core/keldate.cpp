/*
 * Writes dates as English text and moves them by months, quarters and weekdays. INIT sets the date
 * held in date_; methods with an optional date get the one to work on from pick. MONTHADD and
 * MONTHSUB hand negative counts to each other and shorten the day through MONTHMAXDAY. For an
 * empty date the display texts are "N/A" and the month and weekday moves give an empty Date.
 */
#include "core/keldate.h"

#include <algorithm>
#include <cstdio>

#include "platform/runtime/text_basics.h"

std::uint32_t CYCLICGROUPFUNC(std::uint32_t value, std::uint32_t groupSize) {
  // Folds a count into 1 to groupSize: with groups of 12, 13 gives 1 and 24 gives 12. Zero stays
  // zero, and a group size of 0 returns the value before the division.
  if (groupSize == 0 || value <= groupSize) return value;
  std::uint32_t folded = value % groupSize;
  return folded == 0 ? groupSize : folded;
}

std::string KELDATE::monthName(int month) {
  static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

std::string KELDATE::weekdayName(int weekday) {
  static const char* const kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return weekday >= 1 && weekday <= 7 ? kNames[weekday - 1] : "";
}

void KELDATE::INIT(std::optional<Date> date) {
  date_ = date ? *date : Date::today();
  OTIME = KELTIME();
}

std::string KELDATE::DATESTRING(bool showWeekday, bool showTime) const {
  if (date_.empty()) return "N/A";
  std::string out;
  if (showWeekday) out = weekdayName(date_.dayOfWeek()) + ", ";
  out += monthName(date_.month()) + " " + std::to_string(date_.day()) + ", " + std::to_string(date_.year());
  if (showTime) out += "  " + OTIME.TIMETRIMMED();
  return out;
}

std::string KELDATE::SAYDATEDAYFIRST(bool fullMonth) const {
  if (date_.empty()) return "N/A";
  std::string month = monthName(date_.month());
  if (!fullMonth) month = text::upper(month.substr(0, 3));
  char day[8];
  std::snprintf(day, sizeof day, "%02d", date_.day());
  return std::string(day) + " " + month + " " + std::to_string(date_.year());
}

std::string KELDATE::SAYMONTHYEAR(std::optional<Date> date) const {
  Date d = pick(date);
  if (d.empty()) return "N/A";
  char year[8];
  std::snprintf(year, sizeof year, "%02d", d.year() % 100);
  return text::upper(monthName(d.month()).substr(0, 3)) + " " + year;
}

std::string KELDATE::SAYMONTHYEAR4(std::optional<Date> date) const {
  Date d = pick(date);
  if (d.empty()) return "N/A";
  return text::upper(monthName(d.month()).substr(0, 3)) + " " + std::to_string(d.year());
}

std::string KELDATE::DTOS(int format) const {
  // An empty date is replaced by today here, unlike in the display texts.
  std::string digits = (date_.empty() ? Date::today() : date_).dtos();
  return format == 2 ? digits.substr(2) : digits;
}

Date KELDATE::MONTHADD(std::int64_t months, std::optional<Date> date) const {
  Date d = pick(date);
  if (d.empty()) return Date();
  // The picked date d is passed on, so both directions start from the same day.
  if (months < 0) return MONTHSUB(-months, d);
  std::int64_t years = months / 12;
  std::int64_t rest = months % 12;
  // The remainder is 0 to 11, so one year at most has to be carried. 30 November 2022 plus 3
  // months reaches 14, which becomes month 2 of 2023, and the day drops to 28.
  if (d.month() + rest > 12) {
    years += 1;
    rest -= 12;
  }
  int month = static_cast<int>(d.month() + rest);
  int day = std::min<int>(d.day(), MONTHMAXDAY(month));
  std::int64_t year = d.year() + years;
  // A year past 9999 gives an empty date; MONTHSUB does the same below year 1.
  if (year > 9999) return Date();
  return Date(static_cast<int>(year), month, day);
}

Date KELDATE::MONTHSUB(std::int64_t months, std::optional<Date> date) const {
  Date d = pick(date);
  if (d.empty()) return Date();
  if (months < 0) return MONTHADD(-months, d);
  std::int64_t years = months / 12;
  std::int64_t rest = months % 12;
  // Month 0 or less borrows a year: 31 March minus 4 months gives -1, which becomes month 11 of
  // the year before, and the day drops to 30.
  if (d.month() - rest <= 0) {
    years += 1;
    rest -= 12;
  }
  int month = static_cast<int>(d.month() - rest);
  int day = std::min<int>(d.day(), MONTHMAXDAY(month));
  std::int64_t year = d.year() - years;
  if (year < 1) return Date();
  return Date(static_cast<int>(year), month, day);
}

Date KELDATE::QTRNEXT(const std::array<Date, 4>& quarterStarts, std::optional<Date> date) const {
  Date d = pick(date);
  // The starts must be in ascending order, because the loop takes the first one not before the
  // date. A date equal to a start returns that start.
  if (d > quarterStarts[3]) return YEARNEXT(quarterStarts[0]);
  for (const Date& start : quarterStarts)
    if (start >= d) return start;
  return quarterStarts[3];
}

Date KELDATE::MONTHSTART(std::optional<Date> date) const {
  Date d = pick(date);
  return d.empty() ? Date() : Date(d.year(), d.month(), 1);
}

Date KELDATE::MONTHEND(std::optional<Date> date) const {
  Date d = pick(date);
  return d.empty() ? Date() : Date(d.year(), d.month(), Date::daysInMonth(d.year(), d.month()));
}

std::int32_t KELDATE::MONTHMAXDAY(std::optional<std::uint32_t> month) const {
  // No year is known here, so February counts 28 days; MONTHEND asks Date::daysInMonth with the
  // year instead.
  static const std::int32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month 14 counts as February, while month 0 stays 0 and gives 0 days.
  std::uint32_t m = CYCLICGROUPFUNC(month ? *month : static_cast<std::uint32_t>(date_.month()), 12);
  return m >= 1 && m <= 12 ? kLengths[m - 1] : 0;
}

Date KELDATE::DAYNEXT(int weekday, std::optional<Date> date) const {
  Date d = pick(date);
  if (d.empty() || weekday < 1 || weekday > 7) return Date();
  // Adding 7 keeps the remainder from going negative: from Wednesday (4) to Monday (2) is 5 days.
  // The same weekday gives 0, which becomes a full week, so the date always moves forward.
  int ahead = (weekday - d.dayOfWeek() + 7) % 7;
  return d + (ahead == 0 ? 7 : ahead);
}

// The result is signed: positive when the first date is the later one.
std::int32_t KELDATE::DAYSELAPSED(const Date& first, std::optional<Date> second) const { return first - pick(second); }
