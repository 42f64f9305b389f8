// The labels of an outline printed in its numbered form: legal numbers in brackets ("[2.1.3]")
// or outline labels (Roman numerals, capitals, numbers, small letters, small Roman numerals:
// "II.", "A.", "3.", "c.", "ii.", then "*", "**" ... from the sixth depth on).
//
// The printer starts each outline with NUMBERGET(0), then asks for one label per item in depth
// first order (each item before its children), depth 1 being the first level below the
// printed item. It must not skip a depth on the way down: depth-first order never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OutlineNumbering {
 public:
  // outlineLabels: Roman-numeral outline labels; false: legal numbers in brackets.
  explicit OutlineNumbering(bool outlineLabels = false) : outlineLabels_(outlineLabels) {}

  // The label of the next item at the depth; depth 0 restarts the numbering and answers "".
  std::string NUMBERGET(uint16_t depth);

  // The outline label of a legal number ("1.27" -> "AA.").
  static std::string NUMBEREDROMAN(const std::string& number);
  // Roman numerals of 1 to 3999; the decimal digits otherwise.
  static std::string NUMBER2ROMAN(uint32_t number);
  // A to Z, then AA to ZZ, AAA ...; "" for 0.
  static std::string NUMBER2CAPITAL(uint32_t number);

 private:
  bool outlineLabels_;
  std::vector<uint32_t> counters_;  // one per depth: the branches numbered under the current parent
  std::string prefix_;              // the enclosing numbers, each followed by "."
};
