// BINARYGROUP keeps a small set of named flags as the bit values 1, 2, 4 ... of one 16-bit
// state word; label n names the bit value 2^(n-1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A new array with the elements in reverse order.
template <class T>
std::vector<T> AREVERSE(const std::vector<T>& array) {
  return std::vector<T>(array.rbegin(), array.rend());
}

class BINARYGROUP {
 public:
  explicit BINARYGROUP(const std::vector<std::string>& labels = {}) { INIT(labels); }
  virtual ~BINARYGROUP() = default;

  // The labels of the bits set in the value, lowest bit first.
  virtual std::vector<std::string> NUM2ARRAY(std::uint16_t value) const;
  // Adds the bit value when it is not set. An id that is not one bit value is never found
  // set, so it is added each time; an addition that would pass 65535 changes nothing.
  virtual void REGISTERID(std::uint16_t id);
  virtual void REMOVEID(std::uint16_t id);
  virtual void TOGGLEID(std::uint16_t id);
  // Whether the id is one of the bit values set in the state (read from the highest label's
  // bit down).
  virtual bool EXISTS(std::uint16_t id) const;

  void INIT(const std::vector<std::string>& labels);
  // Returns the state as it was; a given value replaces the whole state.
  std::uint16_t GROUPSTATESET(std::optional<std::uint16_t> value = std::nullopt);
  // The labels of the bits set in the value (the state without one), highest bit first,
  // joined by ", ".
  std::string SAY(std::optional<std::uint16_t> value = std::nullopt) const;

  std::uint16_t state() const { return state_; }
  std::uint16_t labelCount() const { return labelCount_; }

 private:
  // The label numbers whose bits the greedy reading finds set, highest first.
  std::vector<int> setLabels(std::uint16_t value) const;

  std::uint16_t labelCount_ = 0;
  std::vector<std::string> labels_;
  std::uint16_t state_ = 0;
};
