// Field values as callers see them: text (bytes), number, logical, date, or nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace xbase {

// A calendar date as a julian day number; 0 is the empty date.
class Date {
 public:
  Date() = default;
  explicit Date(int32_t julian) : julian_(julian) {}
  static Date fromYmd(int year, int month, int day);
  // "YYYYMMDD" -> date; blanks or anything unparsable -> the empty date.
  static Date fromDtos(std::string_view text);

  bool empty() const { return julian_ == 0; }
  int32_t julian() const { return julian_; }
  void toYmd(int& year, int& month, int& day) const;
  // "YYYYMMDD", or eight blanks for the empty date.
  std::string dtos() const;

  friend bool operator==(Date a, Date b) { return a.julian_ == b.julian_; }
  friend auto operator<=>(Date a, Date b) { return a.julian_ <=> b.julian_; }

 private:
  int32_t julian_ = 0;
};

using Value = std::variant<std::monostate, std::string, double, bool, Date>;

inline bool isNil(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// The bytes of a character or memo value; any other kind gives "".
inline std::string textOf(const Value& v) {
  const std::string* s = std::get_if<std::string>(&v);
  return s ? *s : std::string();
}

}  // namespace xbase
