/*
 * Converts between seconds since midnight and clock text, and words durations for reports. Seconds
 * as a double are the common form: text is parsed into them, and the output methods split them
 * again into days, hours, minutes and seconds. Separator, am/pm texts and clock style come from
 * the runtime settings, so the same text can parse differently under other settings. The stopwatch
 * methods work on a stored start and stop, and reading the elapsed time may adjust the stop.
 */
#include "core/keltime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/runtime/text_basics.h"
#include "platform/runtime/runtime_settings.h"

namespace {
// A number of seconds as text: whole numbers without decimals, others with the runtime's.
std::string secondsText(double seconds) {
  double whole = std::floor(seconds);
  // The bound keeps the cast inside the range of long long; larger values go to the runtime's
  // formatting.
  if (whole == seconds && std::fabs(seconds) < 1e15) return std::to_string(static_cast<long long>(whole));
  return runtime::numberText(seconds);
}

std::string padLeft(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string padRight(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

double wholeDays(double seconds) { return seconds > KELTIME::kDay ? std::floor(seconds / KELTIME::kDay) : 0; }
}  // namespace

double KELTIME::clockSeconds() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto sinceSecond = now - std::chrono::system_clock::from_time_t(t);
  long hundredths = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10);
  // to_time_t may round up, which would make the difference negative; such a value counts as 0.
  if (hundredths < 0 || hundredths > 99) hundredths = 0;
  return local.tm_hour * kHour + local.tm_min * kMinute + local.tm_sec + hundredths / 100.0;
}

void KELTIME::TIMESET() { TIMESET(clockSeconds()); }

void KELTIME::TIMESET(double seconds) {
  // The full count is kept while the text shows only the time of day: 90000 seconds stay 90000,
  // but the text is that of 3600, one o'clock.
  seconds_ = seconds;
  timeText_ = runtime::timeText(std::fmod(seconds, kDay));
}

void KELTIME::TIMESET(const std::string& timeText) { TIMESET(TIME2SECONDS(timeText)); }

std::string KELTIME::TIMETRIMMED(const std::string& timeText) const {
  std::string out = timeText;
  std::size_t sep = out.rfind(runtime::timeSeparator());
  // Cutting at the last separator drops the seconds and any am/pm text behind them, so the marker
  // is looked up in the uncut input and put back. With ":" as separator, "09:05:30" becomes
  // "09:05" and then "9:05".
  if (sep != std::string::npos) out = out.substr(0, sep);
  const std::string pm = runtime::pmText();
  const std::string am = runtime::amText();
  if (!pm.empty() && timeText.find(pm) != std::string::npos) out += pm;
  else if (!am.empty() && timeText.find(am) != std::string::npos) out += am;
  if (!out.empty() && out[0] == '0') out.erase(0, 1);
  return out;
}

double KELTIME::TIME2SECONDS(const std::string& timeText) const {
  std::string t = text::upper(timeText);
  const std::string am = text::upper(runtime::amText());
  const std::string pm = text::upper(runtime::pmText());
  bool afternoon = false;
  bool morning = false;
  // The markers shift the hour only on a twelve-hour clock, but are stripped from the text in
  // either case.
  if (runtime::twelveHourClock()) {
    afternoon = !pm.empty() && t.find(pm) != std::string::npos;
    morning = !afternoon && !am.empty() && t.find(am) != std::string::npos;
  }
  if (!am.empty()) t = text::replaceAll(t, am, "");
  if (!pm.empty()) t = text::replaceAll(t, pm, "");

  const char sep = runtime::timeSeparator();
  double parts[3] = {0, 0, 0};
  std::size_t pos = 0;
  // Missing fields stay 0, so "7:30" gives 7 * 3600 + 30 * 60 = 27000.
  for (int i = 0; i < 3; ++i) {
    std::size_t next = t.find(sep, pos);
    parts[i] = text::leadingNumber(t.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  double hours = parts[0];
  // Twelve is the exception: 12 am is hour 0 and 12 pm stays 12, while 3 pm becomes 15.
  if (hours == 12) {
    if (morning) hours = 0;
  } else if (afternoon) {
    hours += 12;
  }
  return hours * kHour + parts[1] * kMinute + parts[2];
}

std::string KELTIME::SECONDS2TIME(double seconds) const {
  // For 90061 seconds this gives 1 day, and the remaining 3661 seconds are shown as one hour and
  // one minute.
  double days = wholeDays(seconds);
  std::string out;
  if (days > 0) out = secondsText(days) + PLURAL(days, "day") + ", ";
  return out + TIMETRIMMED(runtime::timeText(std::fmod(seconds, kDay)));
}

// timeText_ holds no days, so a value that has them is formatted anew.
std::string KELTIME::TIMEASSTRING() const { return HASDAYS() ? TIMEASSTRINGDAYS() : timeText_; }

std::string KELTIME::TIMEASSTRINGDAYS(double seconds) const {
  double days = wholeDays(seconds);
  return "(" + secondsText(days) + PLURAL(days, "day") + ") " +
         TIMETRIMMED(runtime::timeText(std::fmod(seconds, kDay)));
}

std::string KELTIME::TIMEREPORT(double seconds) const {
  double minutes = 0;
  // Exactly 60 seconds stay 0 minutes and 60 seconds; 61 become 1 and 1.
  if (seconds > kMinute) {
    minutes = std::floor(seconds / kMinute);
    seconds = std::fmod(seconds, kMinute);
  }
  return padLeft(secondsText(minutes), 2) + PLURAL(minutes, "min") + " " + secondsText(seconds) +
         PLURAL(seconds, "sec");
}

std::string KELTIME::TIMEREPORTLONG(double seconds) const {
  // Nine blanks stand in for the days, the width the filled part is padded to, so that report
  // lines stay aligned.
  std::string daysPart(9, ' ');
  if (seconds > kDay) {
    double days = std::floor(seconds / kDay);
    daysPart = padRight(padLeft(secondsText(days), 3) + PLURAL(days, "day"), 9);
    seconds = std::fmod(seconds, kDay);
  }
  // Seven characters, matching the padding below. Each step passes its remainder on: 93784 seconds
  // give 1 day, 2 hours, 3 minutes and 4 seconds.
  std::string hoursPart = " 0 hrs ";
  if (seconds > kHour) {
    double hours = std::floor(seconds / kHour);
    hoursPart = padRight(padLeft(secondsText(hours), 2) + PLURAL(hours, "hr"), 7);
    seconds = std::fmod(seconds, kHour);
  }
  return daysPart + hoursPart + TIMEREPORT(seconds);
}

double KELTIME::TIMEELAPSED() {
  // A stop before the start means midnight passed in between: start 86390 and stop 10 give 86410 -
  // 86390 = 20. The corrected stop is stored, so a second call adds nothing more. A run over
  // several midnights cannot be told from a shorter one.
  if (stopwatchStop_ < stopwatchStart_) stopwatchStop_ += kDay;
  return stopwatchStop_ - stopwatchStart_;
}

std::string KELTIME::STOPWATCHREPORT(bool withUnit) {
  std::string out = secondsText(TIMEELAPSED());
  return withUnit ? out + " secs" : out;
}

std::string PLURAL(double count, const std::string& word, bool leadingBlank) {
  // Only counts above 1 take the "s", so 0 and 0.5 read as singular and 1.5 as plural.
  return (leadingBlank ? " " : "") + word + (count > 1 ? "s" : "");
}
