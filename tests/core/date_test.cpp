/*
 * Checks calendar dates: stepping by days, weekdays, and conversion to and from text. An
 * impossible date becomes the empty date, which then passes through arithmetic and formatting
 * without an error. Text depends on runtime settings for format, century and epoch, whereas the
 * dtos form has a fixed layout.
 */
#include "core/date.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime_settings.h"

namespace {

// Format, century and epoch are runtime settings that outlive a Date, so they are reset on both
// sides of each test.
class DateValue : public ::testing::Test {
 protected:
  void SetUp() override { runtime::resetDefaults(); }
  void TearDown() override { runtime::resetDefaults(); }
};

TEST_F(DateValue, CalendarRoundTripsDayByDay) {
  Date d(1899, 12, 31);
  int year = 1899, month = 12, day = 31;
  // 73932 days reach from the end of 1899 into 2102, past 1900 and 2100, which have no leap day,
  // and 2000, which has one. The expected date is counted by hand beside it.
  for (int i = 0; i < 366 * 202; ++i) {
    ASSERT_EQ(d.year(), year);
    ASSERT_EQ(d.month(), month);
    ASSERT_EQ(d.day(), day);
    ASSERT_EQ(Date(year, month, day), d);
    d = d + 1;
    if (++day > Date::daysInMonth(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

TEST_F(DateValue, ImpossibleDatesAreEmpty) {
  struct Case {
    int y, m, d;
  } cases[] = {{2003, 2, 29}, {1900, 2, 29}, {2004, 2, 30}, {2004, 13, 1},
               {2004, 0, 1},  {0, 1, 1},     {10000, 1, 1}, {2004, 4, 31}};
  // Years run from 1 to 9999, so 0 and 10000 are as impossible as month 13.
  for (const Case& c : cases) EXPECT_TRUE(Date(c.y, c.m, c.d).empty()) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_FALSE(Date(2000, 2, 29).empty());
  EXPECT_FALSE(Date(2004, 2, 29).empty());
}

TEST_F(DateValue, WeekdaysAndArithmetic) {
  EXPECT_EQ(Date(2003, 12, 9).dayOfWeek(), 3);  // Tuesday
  EXPECT_EQ(Date(2000, 1, 2).dayOfWeek(), 1);   // Sunday
  EXPECT_EQ(Date(2000, 1, 1).dayOfWeek(), 7);   // Saturday
  EXPECT_EQ(Date(2004, 1, 1) - Date(2003, 1, 1), 365);
  EXPECT_EQ(Date(2003, 12, 31) + 1, Date(2004, 1, 1));
  EXPECT_EQ(Date(2004, 3, 1) - 1, Date(2004, 2, 29));
  // Adding to an empty date keeps it empty, a difference with one is 0, and a step past the last
  // day of 9999 gives an empty date.
  EXPECT_TRUE((Date() + 5).empty());
  EXPECT_EQ(Date() - Date(2004, 1, 1), 0);
  EXPECT_TRUE((Date(9999, 12, 31) + 1).empty());
  EXPECT_LT(Date(), Date(1, 1, 1));
}

TEST_F(DateValue, TextFollowsTheRuntimeFormat) {
  Date d(2003, 12, 9);
  EXPECT_EQ(d.text(), "12/09/03");
  // An empty date keeps the separators of the current format and blanks the digits.
  EXPECT_EQ(Date().text(), "  /  /  ");
  runtime::setCentury(true);
  EXPECT_EQ(d.text(), "12/09/2003");
  runtime::setDateFormat("dd.mm.yyyy");
  EXPECT_EQ(d.text(), "09.12.2003");
  EXPECT_EQ(Date().text(), "  .  .    ");
  EXPECT_EQ(d.dtos(), "20031209");
  EXPECT_EQ(Date().dtos(), "        ");
}

TEST_F(DateValue, ReadingTextUsesTheEpoch) {
  // Two-digit years fall in the hundred years from 1976: 76 is 1976 and 75 is 2075. A four-digit
  // year is taken as written.
  runtime::setDateEpoch(1976);
  EXPECT_EQ(Date::fromText("01/01/76"), Date(1976, 1, 1));
  EXPECT_EQ(Date::fromText("01/01/75"), Date(2075, 1, 1));
  EXPECT_EQ(Date::fromText("12/09/2003"), Date(2003, 12, 9));
  EXPECT_TRUE(Date::fromText("02/30/04").empty());
  EXPECT_TRUE(Date::fromText("  /  /  ").empty());
  EXPECT_TRUE(Date::fromText("13/01/04").empty());
  EXPECT_EQ(Date::fromDtos("20040229"), Date(2004, 2, 29));
  EXPECT_TRUE(Date::fromDtos("        ").empty());
  EXPECT_TRUE(Date::fromDtos("2004022").empty());
  EXPECT_TRUE(Date::fromDtos("2004x229").empty());
}

}  // namespace
