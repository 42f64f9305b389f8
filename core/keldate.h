// KELDATE is one date plus the clock time of the moment the object was made, with the text
// forms that logs, error reports and print headers show and month, quarter, year and day
// arithmetic. Operations that take an optional date work on the object's date without one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/date.h"
#include "core/keltime.h"

// The value folded into a cyclic group of 1 to groupSize (months: 13 gives 1, 24 gives 12);
// a value up to the group size comes back unchanged. A group size of 0 folds nothing.
std::uint32_t CYCLICGROUPFUNC(std::uint32_t value, std::uint32_t groupSize);

class KELDATE {
 public:
  KELDATE() { INIT(); }
  explicit KELDATE(const Date& date) { INIT(date); }
  virtual ~KELDATE() = default;

  // Full English names: "December", "Tuesday" (weekday 1 is Sunday).
  static std::string monthName(int month);
  static std::string weekdayName(int weekday);

  // The date (today without one) and OTIME, the clock time of this moment.
  void INIT(std::optional<Date> date = std::nullopt);
  void DATESET(const Date& date) { date_ = date; }
  Date DATEGET() const { return date_; }

  // "Tuesday, December 9, 2003  3:15pm" with both parts, "December 9, 2003" without;
  // "N/A" for the empty date.
  std::string DATESTRING(bool showWeekday, bool showTime) const;
  std::string SAYDATE() const { return DATESTRING(false, false); }
  std::string SAYDATEWITHDAY() const { return DATESTRING(true, false); }
  std::string SAYDATEWITHTIME() const { return DATESTRING(false, true); }
  std::string SAYDATEWITHDAYTIME() const { return DATESTRING(true, true); }
  // "09 DEC 2003", or "09 December 2003" with the full month.
  virtual std::string SAYDATEDAYFIRST(bool fullMonth) const;
  // "DEC 03" and "DEC 2003"; "N/A" for the empty date.
  std::string SAYMONTHYEAR(std::optional<Date> date = std::nullopt) const;
  std::string SAYMONTHYEAR4(std::optional<Date> date = std::nullopt) const;
  // yyyymmdd (today's when the date is empty); format 2 gives yymmdd.
  virtual std::string DTOS(int format = 1) const;

  // Month arithmetic keeps the day where the new month has it and otherwise takes the month's
  // last day by the fixed month lengths (February 28). A negative count goes the other way;
  // the empty date stays empty.
  Date MONTHADD(std::int64_t months, std::optional<Date> date = std::nullopt) const;
  Date MONTHSUB(std::int64_t months, std::optional<Date> date = std::nullopt) const;
  Date YEARNEXT(std::optional<Date> date = std::nullopt) const { return MONTHADD(12, date); }
  Date YEARFUTURE(std::int64_t years = 1, std::optional<Date> date = std::nullopt) const {
    return MONTHADD(12 * years, date);
  }
  Date YEARPAST(std::int64_t years = 1, std::optional<Date> date = std::nullopt) const {
    return MONTHSUB(12 * years, date);
  }
  // The first quarter start on or after the date; after the fourth, the first one year later.
  Date QTRNEXT(const std::array<Date, 4>& quarterStarts, std::optional<Date> date = std::nullopt) const;
  Date MONTHSTART(std::optional<Date> date = std::nullopt) const;
  // The month's real last day (February 29 in leap years).
  Date MONTHEND(std::optional<Date> date = std::nullopt) const;
  // The fixed length of the month (February always 28); 0 for month 0.
  std::int32_t MONTHMAXDAY(std::optional<std::uint32_t> month = std::nullopt) const;
  // The first date after the date that falls on the weekday (1 Sunday to 7 Saturday); the
  // empty date for a weekday outside 1 to 7.
  Date DAYNEXT(int weekday, std::optional<Date> date = std::nullopt) const;
  // first - second in days; 0 when either is empty.
  std::int32_t DAYSELAPSED(const Date& first, std::optional<Date> second = std::nullopt) const;

  KELTIME OTIME;

 private:
  Date pick(const std::optional<Date>& date) const { return date ? *date : date_; }
  Date date_;
};
