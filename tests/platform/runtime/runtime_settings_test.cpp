/*
 * Checks the process-wide settings for clock, numbers, dates and database defaults, and the text
 * functions that read them. Setters change shared state and return the old value, so the result of
 * a formatting or parsing call depends on the calls made before it. Within a test the order of
 * statements therefore matters.
 */
#include "platform/runtime/runtime_settings.h"

#include <gtest/gtest.h>

namespace {

// Defaults are restored on both sides of a test: before, because expectations start from them, and
// after, so that changed settings do not reach later tests.
class RuntimeSettings : public ::testing::Test {
 protected:
  void SetUp() override { runtime::resetDefaults(); }
  void TearDown() override { runtime::resetDefaults(); }
};

TEST_F(RuntimeSettings, SettersReturnThePreviousValue) {
  EXPECT_FALSE(runtime::setTwelveHourClock(true));
  EXPECT_TRUE(runtime::twelveHourClock());
  EXPECT_EQ(runtime::setDecimals(4), 2);
  // The value is capped rather than refused: 99 is stored as 15, while the call returns the 4 set
  // just before.
  EXPECT_EQ(runtime::setDecimals(99), 4);
  EXPECT_EQ(runtime::decimals(), 15);
  EXPECT_EQ(runtime::setDateFormat("dd/mm/yyyy"), "mm/dd/yy");
  EXPECT_EQ(runtime::setDateEpoch(1976), 1900);
  // Still off, although the format set above has a four-digit year: the format does not switch
  // this setting on.
  EXPECT_FALSE(runtime::setCentury(true));
  EXPECT_EQ(runtime::setDefaultDriver("DBFNTX"), "DBFCDX");
  EXPECT_FALSE(runtime::setUniqueKeys(true));
  EXPECT_FALSE(runtime::setFixedDecimals(true));
  runtime::resetDefaults();
  EXPECT_FALSE(runtime::twelveHourClock());
  EXPECT_EQ(runtime::dateFormat(), "mm/dd/yy");
  EXPECT_EQ(runtime::defaultDriver(), "DBFCDX");
  EXPECT_EQ(runtime::dateEpoch(), 1900);
}

TEST_F(RuntimeSettings, TimeText) {
  // 54942 is 15 x 3600 + 15 x 60 + 42, hence 15:15:42. Fractions of a second are cut off, not
  // rounded, and 86460 wraps past midnight to one minute after it. Hours 0 and 12 both show as 12
  // on the twelve-hour clock.
  struct Case {
    double seconds;
    const char* twelve;
    const char* twentyFour;
  } cases[] = {
      {0, "12:00:00 am", "00:00:00"},       {43200, "12:00:00 pm", "12:00:00"}, {54942, "03:15:42 pm", "15:15:42"},
      {3723.99, "01:02:03 am", "01:02:03"}, {86399, "11:59:59 pm", "23:59:59"}, {86400 + 60, "12:01:00 am", "00:01:00"},
  };
  for (const Case& c : cases) {
    runtime::setTwelveHourClock(true);
    EXPECT_EQ(runtime::timeText(c.seconds), c.twelve) << c.seconds;
    runtime::setTwelveHourClock(false);
    EXPECT_EQ(runtime::timeText(c.seconds), c.twentyFour) << c.seconds;
  }
  runtime::setTwelveHourClock(true);
  runtime::setAmPmTexts("AM", "PM");
  runtime::setTimeSeparator('.');
  EXPECT_EQ(runtime::timeText(54942), "03.15.42 PM");
}

TEST_F(RuntimeSettings, NumberText) {
  EXPECT_EQ(runtime::numberText(2.5), "2.5");
  EXPECT_EQ(runtime::numberText(3), "3");
  EXPECT_EQ(runtime::numberText(1.0 / 3), "0.33");
  // A value that rounds to zero loses its minus sign too.
  EXPECT_EQ(runtime::numberText(-0.001), "0");
  // Two decimals are the default limit; from here they are also the exact count, so trailing zeros
  // stay.
  runtime::setFixedDecimals(true);
  EXPECT_EQ(runtime::numberText(2.5), "2.50");
  EXPECT_EQ(runtime::numberText(3), "3.00");
  runtime::setDecimals(0);
  EXPECT_EQ(runtime::numberText(2.4), "2");
}

TEST_F(RuntimeSettings, DateTextAndCentury) {
  EXPECT_EQ(runtime::dateText(2003, 12, 9), "12/09/03");
  // An all-zero date is the empty date: blanks replace the digits and the separators stay. With
  // the century on, the year takes four blanks.
  EXPECT_EQ(runtime::dateText(0, 0, 0), "  /  /  ");
  runtime::setCentury(true);
  EXPECT_EQ(runtime::dateText(2003, 12, 9), "12/09/2003");
  EXPECT_EQ(runtime::dateText(0, 0, 0), "  /  /    ");
  runtime::setDateFormat("YYYY-MM-DD");
  // Format letters work in either case, and a short year is padded to four digits.
  EXPECT_EQ(runtime::dateText(987, 1, 2), "0987-01-02");
}

TEST_F(RuntimeSettings, ReadingDatesUsesFormatAndEpoch) {
  // As the application sets it up in 2026: the epoch is 1976.
  runtime::setDateEpoch(1976);
  // Epoch 1976 places two-digit years in 1976 to 2075, so 76 gives 1976 and 75 gives 2075. A
  // four-digit year is read as it stands even under a two-digit format. Blank text succeeds as the
  // empty date, while impossible dates and a wrong number of parts fail.
  struct Case {
    const char* text;
    bool ok;
    int year, month, day;
  } cases[] = {
      {"01/01/76", true, 1976, 1, 1},    {"01/01/75", true, 2075, 1, 1},
      {"12/09/2003", true, 2003, 12, 9}, {"2/29/04", true, 2004, 2, 29},
      {"02/29/03", false, 0, 0, 0},      {"13/01/04", false, 0, 0, 0},
      {"  /  /  ", true, 0, 0, 0},       {"", true, 0, 0, 0},
      {"12/09", false, 0, 0, 0},         {"12/09/03/7", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 proves that a failed parse also writes zeros to all three.
    int y = -1, m = -1, d = -1;
    EXPECT_EQ(runtime::parseDateText(c.text, y, m, d), c.ok) << c.text;
    EXPECT_EQ(y, c.year) << c.text;
    EXPECT_EQ(m, c.month) << c.text;
    EXPECT_EQ(d, c.day) << c.text;
  }
  runtime::setDateFormat("dd.mm.yyyy");
  int y, m, d;
  ASSERT_TRUE(runtime::parseDateText("09.12.2003", y, m, d));
  // The format decides the order: 09.12 is now the ninth of December.
  EXPECT_EQ(m, 12);
  EXPECT_EQ(runtime::yearFromTwoDigits(0), 2000);
  EXPECT_EQ(runtime::yearFromTwoDigits(99), 1999);
}

}  // namespace
