/*
 * Turns the depths of an outline's items, given one at a time, into printed labels. NUMBERGET
 * carries its state from call to call: counters_ holds one count per open depth, and below depth 1
 * a number is prefix_ followed by the last count. That number is bracketed, or passed to
 * NUMBEREDROMAN, which labels its last part in a style chosen by the number of dots.
 */
#include "output/outline_numbering.h"

#include <algorithm>
#include <array>

#include "platform/runtime/text_basics.h"

namespace {

// Cuts the text before its last "."; a text without one stays.
void cutLastDot(std::string& text) {
  const std::size_t dot = text.rfind('.');
  if (dot != std::string::npos) text.resize(dot);
}

// The range is tested before the cast, because converting a double that does not fit is undefined;
// anything outside it gives 0.
uint32_t valueOf(const std::string& digits) {
  const double value = text::leadingNumber(digits);
  return value > 0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

std::string OutlineNumbering::NUMBERGET(uint16_t depth) {
  if (depth == 0) {
    counters_.assign(1, 0);
    return "";
  }
  if (counters_.empty()) counters_.assign(1, 0);
  std::string number;
  if (depth == 1) {
    counters_.resize(1);
    ++counters_[0];
    prefix_ = std::to_string(counters_[0]);
    number = prefix_;
  } else {
    const std::size_t n = counters_.size();
    if (depth == n) {
      ++counters_[depth - 1];
    } else if (depth > n) {
      // The first child of the previous item: its number joins the prefix (right after a
      // depth-1 item the prefix holds that number already, without its ".").
      if (prefix_.find('.') == std::string::npos) prefix_ += ".";
      else prefix_ += std::to_string(counters_.back()) + ".";
      counters_.push_back(1);
    } else {
      // Back up to an earlier depth: after "1.2.1" a depth of 2 leaves two counters and raises the
      // second to 3. The prefix "1.2." is cut twice, to "1.2" and then "1", and gets its dot back,
      // giving "1.3".
      counters_.resize(depth);
      ++counters_[depth - 1];
      for (std::size_t i = 0; i < n - depth + 1; ++i) cutLastDot(prefix_);
      prefix_ += ".";
    }
    number = prefix_ + std::to_string(counters_.back());
  }
  return outlineLabels_ ? NUMBEREDROMAN(number) : "[" + number + "]";
}

std::string OutlineNumbering::NUMBEREDROMAN(const std::string& number) {
  const auto dots = static_cast<std::size_t>(std::count(number.begin(), number.end(), '.'));
  const std::string last = dots == 0 ? number : number.substr(number.rfind('.') + 1);
  std::string label;
  switch (dots) {
    case 0: label = NUMBER2ROMAN(valueOf(last)); break;
    case 1: label = NUMBER2CAPITAL(valueOf(last)); break;
    case 2: label = last; break;
    case 3: label = text::lower(NUMBER2CAPITAL(valueOf(last))); break;
    case 4: label = text::lower(NUMBER2ROMAN(valueOf(last))); break;
    default: label = std::string(dots - 4, '*'); break;
  }
  if (label.empty() || label.front() != '*') label += ".";
  return label;
}

std::string OutlineNumbering::NUMBER2ROMAN(uint32_t number) {
  // The thousands row ends at "MMM", so larger numbers stay decimal. 1994 is put together as M,
  // CM, XC, IV.
  if (number == 0 || number > 3999) return std::to_string(number);
  static const std::array<std::array<const char*, 10>, 4> digits{{
      {"", "M", "MM", "MMM", "", "", "", "", "", ""},
      {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"},
      {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"},
      {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"},
  }};
  std::string roman;
  uint32_t place = 1000;
  for (const auto& row : digits) {
    roman += row[(number / place) % 10];
    place /= 10;
  }
  return roman;
}

std::string OutlineNumbering::NUMBER2CAPITAL(uint32_t number) {
  if (number == 0) return "";
  // The letter repeats instead of counting on: 27 leaves 1 and gives "AA", 28 gives "BB".
  // Multiples of 26 leave 0 and need their own case: 52 is "ZZ".
  const uint32_t r = number % 26;
  const char letter = r == 0 ? 'Z' : static_cast<char>('A' + r - 1);
  const uint32_t count = r == 0 ? number / 26 : (number - r) / 26 + 1;
  return std::string(count, letter);
}
