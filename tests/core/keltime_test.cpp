/*
 * Checks the conversions between clock texts, seconds and readable spans, plus the stopwatch. The
 * fixture resets the runtime's clock settings before and after a test, because they live outside
 * the test objects and some tests change them. Many expected texts depend on the 12-hour clock,
 * its am and pm marks and the time separator.
 */
#include "core/keltime.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime_settings.h"

namespace {

// The clock as the application runs it: 12-hour with "am" and "pm", two decimals.
class KelTime : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::resetDefaults();
    runtime::setTwelveHourClock(true);
    runtime::setAmPmTexts("am", "pm");
  }
  void TearDown() override { runtime::resetDefaults(); }
};

TEST_F(KelTime, Plural) {
  // The s comes with amounts above 1, so 0 stays "day" and 1.5 gives "secs"; a leading blank is
  // added unless the third argument is false.
  EXPECT_EQ(PLURAL(1, "day"), " day");
  EXPECT_EQ(PLURAL(2, "day"), " days");
  EXPECT_EQ(PLURAL(0, "day"), " day");
  EXPECT_EQ(PLURAL(2, "day", false), "days");
  EXPECT_EQ(PLURAL(1.5, "sec"), " secs");
}

TEST_F(KelTime, TimeToSeconds) {
  KELTIME t(0.0);
  // Missing parts count as zero, so "7" is 7 x 3600 = 25200. With the pm mark 03:15:42 is 15 x
  // 3600 + 15 x 60 + 42 = 54942, while 12:30am counts from midnight and gives 1800.
  struct Case {
    std::string text;
    double seconds;
  } cases[] = {
      {"12:30am", 1800},
      {"12:30 pm", 45000},
      {"1:00 pm", 46800},
      {"1:00 PM", 46800},
      {"7", 25200},
      {"12:00:00 am", 0},
      {"12", 43200},
      {"11:59:59 pm", 86399},
      {"01:02:03.5", 3723.5},
      {"03:15:42 pm", 54942},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(t.TIME2SECONDS(c.text), c.seconds) << c.text;
  runtime::setTwelveHourClock(false);
  EXPECT_DOUBLE_EQ(t.TIME2SECONDS("1:00 pm"), 3600);  // no afternoon without the 12-hour clock
}

TEST_F(KelTime, TimeTextAndTrimmedClock) {
  KELTIME t(54942.0);
  EXPECT_EQ(t.TIMEGET(), "03:15:42 pm");
  EXPECT_EQ(t.TIMETRIMMED(), "3:15pm");
  EXPECT_EQ(t.TIMETRIMMED("10:05:00 am"), "10:05am");
  EXPECT_EQ(t.TIMETRIMMED("7"), "7");  // no separator: nothing to cut, no failure
  KELTIME fromText(std::string("3:15:42 pm"));
  EXPECT_DOUBLE_EQ(fromText.TIMEASSECONDS(), 54942);
  runtime::setTwelveHourClock(false);
  EXPECT_EQ(KELTIME(54942.0).TIMETRIMMED(), "15:15");
  runtime::setTimeSeparator('.');
  EXPECT_EQ(KELTIME(54942.0).TIMEGET(), "15.15.42");
  EXPECT_EQ(KELTIME(54942.0).TIMETRIMMED(), "15.15");
}

TEST_F(KelTime, SpansWithDays) {
  KELTIME t(0.0);
  EXPECT_EQ(t.TIMEASSTRINGDAYS(54942), "(0 day) 3:15pm");
  EXPECT_EQ(t.TIMEASSTRINGDAYS(86400 + 54942), "(1 day) 3:15pm");
  EXPECT_EQ(t.TIMEASSTRINGDAYS(86400), "(0 day) 12:00am");  // exactly one day counts 0 days
  EXPECT_EQ(t.TIMEASSTRINGDAYS(3 * 86400 + 60), "(3 days) 12:01am");
  // 90000 is one day of 86400 plus 3600, so the rest reads as a clock time one hour after
  // midnight.
  EXPECT_EQ(t.SECONDS2TIME(90000), "1 day, 1:00am");
  EXPECT_EQ(t.SECONDS2TIME(3600), "1:00am");

  KELTIME span(2 * 86400 + 3600.0);
  EXPECT_TRUE(span.HASDAYS());
  EXPECT_EQ(span.TIMEASSTRING(), "(2 days) 1:00am");
  KELTIME clock(3600.0);
  EXPECT_FALSE(clock.HASDAYS());
  // Without days the full clock text is answered, with seconds and leading zero.
  EXPECT_EQ(clock.TIMEASSTRING(), "01:00:00 am");
}

TEST_F(KelTime, Reports) {
  KELTIME t(0.0);
  EXPECT_EQ(t.TIMEREPORT(90), " 1 min 30 secs");
  EXPECT_EQ(t.TIMEREPORT(30), " 0 min 30 secs");
  EXPECT_EQ(t.TIMEREPORT(125), " 2 mins 5 secs");
  EXPECT_EQ(t.TIMEREPORT(1), " 0 min 1 sec");
  // Minutes are padded to two places and simply grow wider at 100.
  EXPECT_EQ(t.TIMEREPORT(6000), "100 mins 0 sec");
  EXPECT_EQ(t.TIMEREPORT(2.25), " 0 min 2.25 secs");
  // Nine blanks stand in for the days part, as wide as "  2 days " in the next check, so the
  // columns line up.
  EXPECT_EQ(t.TIMEREPORTLONG(3725), std::string(9, ' ') + " 1 hr  " + " 2 mins 5 secs");
  EXPECT_EQ(t.TIMEREPORTLONG(2 * 86400 + 3 * 3600 + 5), std::string("  2 days ") + " 3 hrs " + " 0 min 5 secs");
  EXPECT_EQ(t.TIMEREPORTLONG(40), std::string(9, ' ') + " 0 hrs " + " 0 min 40 secs");
  KELTIME span(125.0);
  EXPECT_EQ(span.TIMEREPORT(), " 2 mins 5 secs");
}

TEST_F(KelTime, StopwatchAcrossMidnight) {
  KELTIME t(0.0);
  t.STOPWATCHON(23 * 3600 + 59 * 60 + 50);
  // The end reading 10 is below the start 86390, so a day is added: 10 + 86400 - 86390 = 20.
  t.STOPWATCHOFF(10);
  EXPECT_DOUBLE_EQ(t.TIMEELAPSED(), 20);
  EXPECT_EQ(t.STOPWATCHREPORT(), "20 secs");
  EXPECT_EQ(t.STOPWATCHREPORT(false), "20");
  t.STOPWATCHON(100);
  t.STOPWATCHOFF(101.25);
  EXPECT_EQ(t.STOPWATCHREPORT(), "1.25 secs");
}

TEST_F(KelTime, ClockReadingIsInsideOneDay) {
  double now = KELTIME::clockSeconds();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, 86400);
  KELTIME t;
  EXPECT_EQ(t.TIMEGET().size(), std::string("03:15:42 pm").size());
}

}  // namespace
