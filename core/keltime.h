// KELTIME holds one time value, a clock time or a span of seconds, with its time text, and
// offers a stopwatch and reports of spans in days, hours, minutes and seconds. Time texts
// follow the runtime's clock settings (separator, 12-hour clock, morning and afternoon texts).
#pragma once

#include <optional>
#include <string>
#include <variant>

class KELTIME {
 public:
  static constexpr double kDay = 86400;
  static constexpr double kHour = 3600;
  static constexpr double kMinute = 60;

  // Seconds after midnight on the local clock, with hundredths.
  static double clockSeconds();

  KELTIME() { TIMESET(); }
  explicit KELTIME(double seconds) { TIMESET(seconds); }
  explicit KELTIME(const std::string& timeText) { TIMESET(timeText); }

  void INIT() { TIMESET(); }
  void INIT(double seconds) { TIMESET(seconds); }
  void INIT(const std::string& timeText) { TIMESET(timeText); }
  // Without an argument: the current clock time.
  void TIMESET();
  void TIMESET(double seconds);
  void TIMESET(const std::string& timeText);

  const std::string& TIMEGET() const { return timeText_; }
  double TIMEASSECONDS() const { return seconds_; }
  // The clock time without seconds: "3:15pm".
  std::string TIMETRIMMED() const { return TIMETRIMMED(timeText_); }
  std::string TIMETRIMMED(const std::string& timeText) const;
  double TIME2SECONDS(const std::string& timeText) const;
  // "1 day, 3:15pm"; the days only for a span above one day.
  std::string SECONDS2TIME(double seconds) const;
  bool HASDAYS() const { return seconds_ > kDay; }
  std::string TIMEASSTRING() const;
  // "(0 day) 3:15pm"
  std::string TIMEASSTRINGDAYS() const { return TIMEASSTRINGDAYS(seconds_); }
  std::string TIMEASSTRINGDAYS(double seconds) const;
  // " 1 min 30 secs"
  std::string TIMEREPORT() const { return TIMEREPORT(seconds_); }
  std::string TIMEREPORT(double seconds) const;
  // Days, hours, then TIMEREPORT, in fixed-width columns.
  std::string TIMEREPORTLONG() const { return TIMEREPORTLONG(seconds_); }
  std::string TIMEREPORTLONG(double seconds) const;

  // The stopwatch reads the clock; the forms with an argument take that clock reading instead.
  void STOPWATCHON() { STOPWATCHON(clockSeconds()); }
  void STOPWATCHON(double clock) { stopwatchStart_ = clock; }
  void STOPWATCHOFF() { STOPWATCHOFF(clockSeconds()); }
  void STOPWATCHOFF(double clock) { stopwatchStop_ = clock; }
  // Seconds from start to stop, across midnight too.
  double TIMEELAPSED();
  // "20 secs" (the number alone without the unit).
  std::string STOPWATCHREPORT(bool withUnit = true);

 private:
  std::string timeText_;
  double seconds_ = 0;
  double stopwatchStart_ = 0;
  double stopwatchStop_ = 0;
};

// The unit word, with a plural "s" when the count is above 1, after one blank unless told.
std::string PLURAL(double count, const std::string& word, bool leadingBlank = true);
