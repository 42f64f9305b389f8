// A calendar date, or the empty date, kept as a julian day number so that day arithmetic is
// plain addition. Text forms follow the runtime's date format, century and epoch.
#pragma once

#include <cstdint>
#include <string>

class Date {
 public:
  // The empty date.
  Date() = default;
  // A date of the Gregorian calendar; an impossible date (February 30, month 13, year 0)
  // gives the empty date.
  Date(int year, int month, int day);

  static Date today();
  static Date fromJulian(std::int32_t julianDay);
  // Reads a text in the runtime's date format; a text that is not a real date, or holds no
  // digits, gives the empty date.
  static Date fromText(const std::string& text);
  // Reads "yyyymmdd"; eight blanks or anything else that is not a date give the empty date.
  static Date fromDtos(const std::string& digits);
  static bool isValid(int year, int month, int day);
  static bool isLeapYear(int year);
  static int daysInMonth(int year, int month);  // the real calendar: February 29 in leap years

  bool empty() const { return julian_ == 0; }
  std::int32_t julian() const { return julian_; }
  int year() const;   // 0 for the empty date
  int month() const;  // 0 for the empty date
  int day() const;    // 0 for the empty date
  // 1 (Sunday) to 7 (Saturday); 0 for the empty date.
  int dayOfWeek() const;

  // The text in the runtime's date format ("12/09/03"); blanks in place of the digits when empty.
  std::string text() const;
  // "yyyymmdd", or eight blanks when empty.
  std::string dtos() const;

  // The date that many days later (earlier for a negative count); the empty date stays empty.
  Date operator+(std::int32_t days) const;
  Date operator-(std::int32_t days) const { return *this + (-days); }
  // Days from the other date to this one; 0 when either is empty.
  std::int32_t operator-(const Date& other) const;

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;

 private:
  std::int32_t julian_ = 0;  // 0 stands for the empty date
  void split(int& year, int& month, int& day) const;
};
