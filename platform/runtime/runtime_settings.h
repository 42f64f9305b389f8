// Process-wide runtime settings that the table engine and the framework consult, and the
// conversions of dates, clock times and numbers to text that follow them.
#pragma once

#include <string>

namespace runtime {

// Deleted records are hidden from navigation while this is true.
bool deletedHidden();
// Returns the previous setting.
bool setDeletedHidden(bool hide);

// Tables open exclusively by default while this is true.
bool exclusiveDefault();
bool setExclusiveDefault(bool exclusive);

// Folder in which relative table names are resolved ("" = the process's working folder).
// Always ends with "/" when not empty.
std::string defaultFolder();
void setDefaultFolder(const std::string& folder);

// Outcome of the last lock attempt: true when it failed.
bool netErr();
void setNetErr(bool failed);

// ---- Clock ---------------------------------------------------------------------------------

// 12-hour clock: time texts carry the morning or afternoon text. Off by default.
bool twelveHourClock();
bool setTwelveHourClock(bool on);  // returns the previous setting
// The morning and afternoon texts of the 12-hour clock ("am" and "pm" by default).
std::string amText();
std::string pmText();
void setAmPmTexts(const std::string& am, const std::string& pm);
// The character between hours, minutes and seconds (":" by default).
char timeSeparator();
void setTimeSeparator(char separator);

// Time text of a number of seconds after midnight (taken modulo one day): "15:04:09", or with
// the 12-hour clock "03:04:09 pm" (hours 01 to 12, midnight is "12:00:00 am").
std::string timeText(double secondsAfterMidnight);

// ---- Numbers -------------------------------------------------------------------------------

// Decimals in number display (2 by default) and whether every number shows exactly that many
// (fixed) or only as many as it needs, up to that many.
int decimals();
int setDecimals(int count);  // returns the previous setting; clamped to 0..15
bool fixedDecimals();
bool setFixedDecimals(bool fixed);

// A number as text without blanks, following the two settings above: 2.5 gives "2.50" with
// fixed decimals, "2.5" without.
std::string numberText(double value);

// ---- Dates ---------------------------------------------------------------------------------

// The date format: "dd", "mm" and "yy" or "yyyy" (any case) stand for day, month and year,
// every other character is shown as it is. "mm/dd/yy" by default.
std::string dateFormat();
std::string setDateFormat(const std::string& format);  // returns the previous format
// Century on: a two-digit year field ("yy") shows and reads four digits.
bool century();
bool setCentury(bool on);
// First year of the hundred years into which a two-digit year falls (1900 by default).
int dateEpoch();
int setDateEpoch(int firstYear);
// The year a two-digit year stands for under the epoch.
int yearFromTwoDigits(int twoDigits);

// A date as text in the date format; year 0 stands for the empty date and gives the format
// with blanks in place of the digits ("  /  /  ").
std::string dateText(int year, int month, int day);
// Reads a text written in the date format. Returns false for a text that is not a real date;
// a text without any digit is the empty date (true, with year, month and day 0).
bool parseDateText(const std::string& text, int& year, int& month, int& day);

// ---- Tables --------------------------------------------------------------------------------

// Name of the default table driver ("DBFCDX").
std::string defaultDriver();
std::string setDefaultDriver(const std::string& driver);
// Unique index keys by default. Off by default.
bool uniqueKeys();
bool setUniqueKeys(bool unique);

// Every setting back to its default, as a process starts.
void resetDefaults();

}  // namespace runtime

// The runtime functions under their classic names.
bool SetDeleted(bool hide);  // returns the previous setting
bool SetDeleted();           // reports the current setting
bool SetExclusive();         // reports the default open mode
bool SetExclusive(bool exclusive);
bool NetErr();
