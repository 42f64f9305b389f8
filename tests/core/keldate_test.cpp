/*
 * Checks the texts and date arithmetic of KELDATE against fixed dates, and the limits of
 * KELDATERANGE against today's. Several methods are called both with a date and without one;
 * without it they work on the date held by the object. An empty date is a case of its own: the
 * texts say N/A, month results stay empty, and DTOS falls back to today.
 */
#include "core/keldate.h"

#include <gtest/gtest.h>

#include "core/keldaterange.h"
#include "platform/runtime/runtime_settings.h"

namespace {

// The clock format and the am/pm texts are settings outside the date object, so each test starts
// from the defaults and TearDown puts them back even after a failed check.
class KelDate : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::resetDefaults();
    runtime::setTwelveHourClock(true);
    runtime::setAmPmTexts("am", "pm");
  }
  void TearDown() override { runtime::resetDefaults(); }
};

TEST_F(KelDate, LongTextsWithWeekdayAndTime) {
  KELDATE d(Date(2003, 12, 9));
  // TIMESET takes seconds since midnight, here 54942; the texts drop the 42 seconds.
  d.OTIME.TIMESET(15 * 3600 + 15 * 60 + 42);
  EXPECT_EQ(d.SAYDATEWITHDAYTIME(), "Tuesday, December 9, 2003  3:15pm");
  EXPECT_EQ(d.SAYDATEWITHDAY(), "Tuesday, December 9, 2003");
  EXPECT_EQ(d.SAYDATEWITHTIME(), "December 9, 2003  3:15pm");
  EXPECT_EQ(d.SAYDATE(), "December 9, 2003");
  d.OTIME.TIMESET(9 * 3600 + 5 * 60);
  EXPECT_EQ(d.SAYDATEWITHTIME(), "December 9, 2003  9:05am");
  runtime::setTwelveHourClock(false);
  d.OTIME.TIMESET(15 * 3600 + 15 * 60 + 42);
  EXPECT_EQ(d.SAYDATEWITHTIME(), "December 9, 2003  15:15");

  KELDATE empty(Date{});
  for (const std::string& s :
       {empty.SAYDATE(), empty.SAYDATEWITHDAYTIME(), empty.SAYDATEDAYFIRST(true), empty.SAYMONTHYEAR()})
    EXPECT_EQ(s, "N/A");
}

TEST_F(KelDate, ShortForms) {
  KELDATE d(Date(2004, 5, 5));
  EXPECT_EQ(d.SAYDATEDAYFIRST(false), "05 MAY 2004");
  EXPECT_EQ(d.SAYDATEDAYFIRST(true), "05 May 2004");
  EXPECT_EQ(d.SAYMONTHYEAR(Date(2003, 12, 9)), "DEC 03");
  EXPECT_EQ(d.SAYMONTHYEAR4(Date(2003, 12, 9)), "DEC 2003");
  EXPECT_EQ(d.SAYMONTHYEAR(), "MAY 04");
  EXPECT_EQ(d.SAYMONTHYEAR(Date(2009, 9, 1)), "SEP 09");
  EXPECT_EQ(KELDATE::weekdayName(1), "Sunday");
  EXPECT_EQ(KELDATE::monthName(12), "December");
}

TEST_F(KelDate, Dtos) {
  KELDATE d(Date(2003, 12, 9));
  // 2 asks for the two-digit year; 1 and 7 both give the four-digit one.
  EXPECT_EQ(d.DTOS(2), "031209");
  EXPECT_EQ(d.DTOS(1), "20031209");
  EXPECT_EQ(d.DTOS(7), "20031209");
  KELDATE empty(Date{});
  EXPECT_EQ(empty.DTOS(), Date::today().dtos());
}

TEST_F(KelDate, MonthArithmetic) {
  KELDATE k(Date(2004, 1, 1));
  struct Case {
    Date from;
    std::int64_t months;  // negative: MONTHSUB
    Date expected;
  } cases[] = {
      {Date(2004, 1, 31), 1, Date(2004, 2, 28)},  // fixed month lengths, also in leap years
      {Date(2003, 8, 31), 11, Date(2004, 7, 31)},   {Date(2004, 2, 29), 12, Date(2005, 2, 28)},
      {Date(2003, 11, 30), 25, Date(2005, 12, 30)}, {Date(2003, 12, 15), 1, Date(2004, 1, 15)},
      {Date(2004, 5, 31), 0, Date(2004, 5, 31)},    {Date(2004, 1, 15), -1, Date(2003, 12, 15)},
      {Date(2004, 3, 31), -1, Date(2004, 2, 28)},   {Date(2004, 2, 15), -3, Date(2003, 11, 15)},
      {Date(2004, 2, 29), -12, Date(2003, 2, 28)},  {Date(2004, 12, 31), -12, Date(2003, 12, 31)},
      {Date(2004, 6, 10), -30, Date(2001, 12, 10)},
  };
  for (const Case& c : cases) {
    // The date is passed in, so the 1 January held by k plays no part. The day is cut to the
    // target month's length: 31 March less one month is 28 February, even in 2004.
    Date got = c.months >= 0 ? k.MONTHADD(c.months, c.from) : k.MONTHSUB(-c.months, c.from);
    EXPECT_EQ(got, c.expected) << c.from.dtos() << " " << c.months << " gave " << got.dtos();
  }
  KELDATE leap(Date(2004, 2, 29));
  EXPECT_EQ(leap.YEARFUTURE(1), Date(2005, 2, 28));
  EXPECT_EQ(leap.YEARPAST(), Date(2003, 2, 28));
  EXPECT_EQ(leap.YEARNEXT(), Date(2005, 2, 28));
  EXPECT_EQ(leap.YEARPAST(4), Date(2000, 2, 28));
  // A negative count turns the direction round.
  EXPECT_EQ(leap.MONTHADD(-1), leap.MONTHSUB(1));
  EXPECT_TRUE(leap.MONTHADD(1, Date{}).empty());
}

TEST_F(KelDate, MonthBounds) {
  KELDATE d(Date(2004, 2, 10));
  // MONTHEND follows the calendar and gives 29 in a leap year, while MONTHMAXDAY below keeps to
  // the fixed 28.
  EXPECT_EQ(d.MONTHEND(), Date(2004, 2, 29));
  EXPECT_EQ(d.MONTHEND(Date(2003, 2, 10)), Date(2003, 2, 28));
  EXPECT_EQ(d.MONTHSTART(), Date(2004, 2, 1));
  EXPECT_EQ(d.MONTHMAXDAY(2), 28);
  EXPECT_EQ(d.MONTHMAXDAY(), 28);
  // Month numbers above 12 wrap: 13 counts as January and 24 as December; 0 has no days.
  EXPECT_EQ(d.MONTHMAXDAY(13), 31);
  EXPECT_EQ(d.MONTHMAXDAY(24), 31);
  EXPECT_EQ(d.MONTHMAXDAY(0), 0);
  EXPECT_TRUE(d.MONTHSTART(Date{}).empty());
  EXPECT_TRUE(d.MONTHEND(Date{}).empty());
}

TEST_F(KelDate, QuarterDayAndElapsed) {
  KELDATE d(Date(2004, 1, 1));
  const std::array<Date, 4> starts = {Date(2004, 1, 1), Date(2004, 4, 1), Date(2004, 7, 1), Date(2004, 10, 1)};
  // A date on a quarter start is its own answer. After the last start, the first one is taken a
  // year later: 5 November 2004 gives 1 January 2005.
  EXPECT_EQ(d.QTRNEXT(starts, Date(2004, 2, 3)), Date(2004, 4, 1));
  EXPECT_EQ(d.QTRNEXT(starts, Date(2004, 4, 1)), Date(2004, 4, 1));
  EXPECT_EQ(d.QTRNEXT(starts, Date(2004, 11, 5)), Date(2005, 1, 1));
  EXPECT_EQ(d.QTRNEXT(starts), Date(2004, 1, 1));

  KELDATE tue(Date(2003, 12, 9));
  EXPECT_EQ(tue.DAYNEXT(3), Date(2003, 12, 16));  // the same weekday is a week on
  EXPECT_EQ(tue.DAYNEXT(4), Date(2003, 12, 10));
  EXPECT_EQ(tue.DAYNEXT(1), Date(2003, 12, 14));
  EXPECT_TRUE(tue.DAYNEXT(0).empty());
  EXPECT_TRUE(tue.DAYNEXT(8).empty());

  EXPECT_EQ(d.DAYSELAPSED(Date(2004, 1, 10), Date(2004, 1, 1)), 9);
  EXPECT_EQ(d.DAYSELAPSED(Date(2004, 1, 1), Date(2004, 1, 10)), -9);
  // The second date defaults to the one held, 1 January 2004, and a leap year lies between the
  // two.
  EXPECT_EQ(d.DAYSELAPSED(Date(2005, 1, 1)), 366);
  EXPECT_EQ(d.DAYSELAPSED(Date{}), 0);
}

TEST_F(KelDate, CyclicGroupFunc) {
  // Like a remainder, but full multiples give the group size instead of 0: 24 in 12 gives 12, 25
  // gives 1. A value of 0 stays 0, and a size of 0 returns the value unchanged.
  struct Case {
    std::uint32_t value, size, expected;
  } cases[] = {{13, 12, 1}, {24, 12, 12}, {12, 12, 12}, {0, 12, 0}, {25, 12, 1}, {5, 0, 5}};
  for (const Case& c : cases) EXPECT_EQ(CYCLICGROUPFUNC(c.value, c.size), c.expected) << c.value;
}

TEST_F(KelDate, NewObjectHoldsTodayAndNow) {
  KELDATE d;
  EXPECT_EQ(d.DATEGET(), Date::today());
  d.DATESET(Date(2000, 1, 1));
  EXPECT_EQ(d.DATEGET(), Date(2000, 1, 1));
}

TEST_F(KelDate, DateRangeAroundToday) {
  KELDATE today;
  KELDATERANGE range;
  EXPECT_EQ(range.MAXPAST, today.YEARPAST(1));
  EXPECT_EQ(range.MAXFUTURE, today.YEARFUTURE(1));
  const Date future = range.MAXFUTURE;
  // A 0 leaves that side as it was, which is why the old limit is kept for the comparison.
  range.RANGELIMITS(2, 0);
  EXPECT_EQ(range.MAXPAST, today.YEARPAST(2));
  EXPECT_EQ(range.MAXFUTURE, future);
  KELDATERANGE wide(5, 10);
  EXPECT_EQ(wide.MAXFUTURE, today.YEARFUTURE(10));
}

}  // namespace
