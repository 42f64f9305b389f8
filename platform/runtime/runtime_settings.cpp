/*
 * Keeps the process's settings in one shared State object and turns dates, clock times and numbers
 * into text by them. Getters and setters work on that object directly, and the conversions read it
 * at the time of the call, so a changed setting shows in the next text. dateText and parseDateText
 * both walk the field list that formatItems makes of the date format, which keeps writing and
 * reading in step. The global functions at the end forward to the same state.
 */
#include "runtime_settings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace runtime {
namespace {
// The initializers are the defaults: resetDefaults assigns a fresh State, so a member added here
// with its initializer is reset too.
struct State {
  bool deletedHidden = false;
  bool exclusive = false;
  std::string folder;
  bool netErr = false;

  bool twelveHour = false;
  std::string am = "am";
  std::string pm = "pm";
  char separator = ':';

  int decimals = 2;
  bool fixed = false;

  std::string dateFormat = "mm/dd/yy";
  bool century = false;
  int epoch = 1900;

  std::string driver = "DBFCDX";
  bool unique = false;
};
// Built on the first call, so code that runs during static initialization elsewhere can use the
// settings already.
State& state() {
  static State s;
  return s;
}

enum class FieldKind { Literal, Day, Month, Year2, Year4 };
struct FormatItem {
  FieldKind kind;
  char literal = 0;
};

// Splits the date format into its day, month and year fields and the characters between them.
std::vector<FormatItem> formatItems(const std::string& format) {
  std::vector<FormatItem> items;
  auto lower = [&](std::size_t i) { return static_cast<char>(std::tolower(static_cast<unsigned char>(format[i]))); };
  auto runOf = [&](std::size_t i, char c) {
    std::size_t n = 0;
    while (i + n < format.size() && lower(i + n) == c) ++n;
    return n;
  };
  for (std::size_t i = 0; i < format.size();) {
    char c = lower(i);
    std::size_t n = (c == 'd' || c == 'm' || c == 'y') ? runOf(i, c) : 0;
    // The longest run is tested first, or "yyyy" would split into two Year2 fields. Of "yyy" the
    // first two letters make Year2 and the third is a literal; a lone "d" or "m" is a literal as
    // well.
    if (c == 'y' && n >= 4) {
      items.push_back({FieldKind::Year4});
      i += 4;
    } else if (c == 'y' && n >= 2) {
      items.push_back({FieldKind::Year2});
      i += 2;
    } else if ((c == 'd' || c == 'm') && n >= 2) {
      items.push_back({c == 'd' ? FieldKind::Day : FieldKind::Month});
      i += 2;
    } else {
      items.push_back({FieldKind::Literal, format[i]});
      ++i;
    }
  }
  return items;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, since it indexes the table; parseDateText tests that before it
  // calls.
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

std::string zeroPadded(int value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}
}  // namespace

bool deletedHidden() { return state().deletedHidden; }
bool setDeletedHidden(bool hide) {
  bool old = state().deletedHidden;
  state().deletedHidden = hide;
  return old;
}
bool exclusiveDefault() { return state().exclusive; }
bool setExclusiveDefault(bool exclusive) {
  bool old = state().exclusive;
  state().exclusive = exclusive;
  return old;
}
std::string defaultFolder() { return state().folder; }
void setDefaultFolder(const std::string& folder) {
  state().folder = folder;
  // An empty folder gets no slash, which would turn the working folder into the root folder.
  if (!folder.empty() && folder.back() != '/') state().folder += '/';
}
bool netErr() { return state().netErr; }
void setNetErr(bool failed) { state().netErr = failed; }

// ---- Clock ---------------------------------------------------------------------------------

bool twelveHourClock() { return state().twelveHour; }
bool setTwelveHourClock(bool on) {
  bool old = state().twelveHour;
  state().twelveHour = on;
  return old;
}
std::string amText() { return state().am; }
std::string pmText() { return state().pm; }
void setAmPmTexts(const std::string& am, const std::string& pm) {
  state().am = am;
  state().pm = pm;
}
char timeSeparator() { return state().separator; }
void setTimeSeparator(char separator) { state().separator = separator; }

std::string timeText(double secondsAfterMidnight) {
  double s = std::fmod(secondsAfterMidnight, 86400.0);
  // The negated test also catches NaN, for which s >= 0 is false; -1 becomes 86399, that is
  // 23:59:59.
  if (!(s >= 0)) s = s < 0 ? s + 86400.0 : 0.0;  // negative spans and NaN stay inside one day
  // Fractions are dropped, not rounded: 59.9 shows as second 59.
  long whole = static_cast<long>(std::floor(s));
  int hours = static_cast<int>(whole / 3600);
  int minutes = static_cast<int>(whole % 3600 / 60);
  int seconds = static_cast<int>(whole % 60);
  const State& st = state();
  std::string suffix;
  if (st.twelveHour) {
    // Chosen from the 24-hour value before it is reduced: hour 0 becomes 12 with the morning text,
    // 12 stays 12 and 13 becomes 1 with the afternoon text.
    suffix = " " + (hours >= 12 ? st.pm : st.am);
    hours %= 12;
    if (hours == 0) hours = 12;
  }
  std::string sep(1, st.separator);
  return zeroPadded(hours, 2) + sep + zeroPadded(minutes, 2) + sep + zeroPadded(seconds, 2) + suffix;
}

// ---- Numbers -------------------------------------------------------------------------------

int decimals() { return state().decimals; }
int setDecimals(int count) {
  int old = state().decimals;
  state().decimals = count < 0 ? 0 : (count > 15 ? 15 : count);
  return old;
}
bool fixedDecimals() { return state().fixed; }
bool setFixedDecimals(bool fixed) {
  bool old = state().fixed;
  state().fixed = fixed;
  return old;
}

std::string numberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  // Room for the longest result: a sign, 309 digits before the point, the point and the at most 15
  // decimals that setDecimals allows.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", state().decimals, value);
  std::string text = buffer;
  // Without a point the zeros belong to the number: 100 with 0 decimals must not shrink to 1. With
  // one, 3.00 loses its zeros and then the point.
  if (!state().fixed && text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // At 2 decimals -0.001 prints as "-0.00" and is trimmed to "-0".
  if (text == "-0") text = "0";
  return text;
}

// ---- Dates ---------------------------------------------------------------------------------

std::string dateFormat() { return state().dateFormat; }
std::string setDateFormat(const std::string& format) {
  std::string old = state().dateFormat;
  state().dateFormat = format;
  return old;
}
bool century() { return state().century; }
bool setCentury(bool on) {
  bool old = state().century;
  state().century = on;
  return old;
}
int dateEpoch() { return state().epoch; }
int setDateEpoch(int firstYear) {
  int old = state().epoch;
  state().epoch = firstYear;
  return old;
}
int yearFromTwoDigits(int twoDigits) {
  int epoch = state().epoch;
  // Epoch 1930 gives the base 1900: 30 becomes 1930, while 29 gives 1929, lies before the epoch
  // and moves to 2029. The double remainder keeps the base right for a negative epoch.
  int year = epoch - ((epoch % 100) + 100) % 100 + twoDigits;  // the epoch's century
  if (year < epoch) year += 100;
  return year;
}

std::string dateText(int year, int month, int day) {
  // Year 0 alone marks the empty date; month and day are then ignored.
  bool empty = year == 0;
  std::string text;
  for (const FormatItem& p : formatItems(state().dateFormat)) {
    switch (p.kind) {
      case FieldKind::Literal: text += p.literal; break;
      case FieldKind::Day: text += empty ? "  " : zeroPadded(day, 2); break;
      case FieldKind::Month: text += empty ? "  " : zeroPadded(month, 2); break;
      case FieldKind::Year2:
        if (state().century) text += empty ? "    " : zeroPadded(year, 4);
        else text += empty ? "  " : zeroPadded(year % 100, 2);
        break;
      case FieldKind::Year4: text += empty ? "    " : zeroPadded(year, 4); break;
    }
  }
  return text;
}

bool parseDateText(const std::string& text, int& year, int& month, int& day) {
  year = month = day = 0;
  bool anyDigit = false;
  for (char c : text) anyDigit = anyDigit || std::isdigit(static_cast<unsigned char>(c));
  if (!anyDigit) return true;

  std::size_t pos = 0;
  // Skips to the next digit and reads at most maxDigits, so separators need not match the format:
  // under "mm/dd/yy", "3-5-24" and "030524" both give month 3, day 5.
  auto readField = [&](std::size_t maxDigits, int& value, std::size_t& digits) {
    while (pos < text.size() && !std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    value = 0;
    digits = 0;
    while (pos < text.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    return digits > 0;
  };
  // A field that the format lacks leaves its flag false, so a text with digits is then refused.
  bool haveDay = false, haveMonth = false, haveYear = false;
  for (const FormatItem& p : formatItems(state().dateFormat)) {
    std::size_t digits = 0;
    switch (p.kind) {
      case FieldKind::Literal: break;
      case FieldKind::Day: haveDay = readField(2, day, digits); break;
      case FieldKind::Month: haveMonth = readField(2, month, digits); break;
      case FieldKind::Year2:
      case FieldKind::Year4:
        haveYear = readField(4, year, digits);
        // The count of digits decides, not the value: "24" goes through the epoch, "0024" stays
        // year 24.
        if (haveYear && digits <= 2) year = yearFromTwoDigits(year);
        break;
    }
  }
  // Digits left after the last field mean the text was not written in this format.
  for (; pos < text.size(); ++pos)
    if (std::isdigit(static_cast<unsigned char>(text[pos]))) haveYear = false;
  if (!haveDay || !haveMonth || !haveYear || year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month)) {
    // A refused date leaves no half-read values with the caller.
    year = month = day = 0;
    return false;
  }
  return true;
}

// ---- Tables --------------------------------------------------------------------------------

std::string defaultDriver() { return state().driver; }
std::string setDefaultDriver(const std::string& driver) {
  std::string old = state().driver;
  state().driver = driver;
  return old;
}
bool uniqueKeys() { return state().unique; }
bool setUniqueKeys(bool unique) {
  bool old = state().unique;
  state().unique = unique;
  return old;
}

// Covers the folder and the last lock outcome as well as the display settings.
void resetDefaults() { state() = State{}; }

}  // namespace runtime

bool SetDeleted(bool hide) { return runtime::setDeletedHidden(hide); }
bool SetDeleted() { return runtime::deletedHidden(); }
bool SetExclusive() { return runtime::exclusiveDefault(); }
bool SetExclusive(bool exclusive) { return runtime::setExclusiveDefault(exclusive); }
bool NetErr() { return runtime::netErr(); }
