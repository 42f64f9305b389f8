// CYCLICGROUP keeps named counters for handing out the elements of a list in turn.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CYCLICGROUP {
 public:
  CYCLICGROUP() { INIT(); }
  virtual ~CYCLICGROUP() = default;

  // The key's counter, then the counter goes up by one; a new key starts at 0.
  virtual std::uint16_t ELEMENTNEXTGET(const std::string& key);
  // Sets the key's counter to 0 (registering a new key).
  virtual void ELEMENTRESET(const std::string& key);
  // The value folded into 1 to modulus; a value up to the modulus comes back unchanged.
  // A modulus of 0 folds nothing.
  virtual std::uint16_t ELEMENTBYMOD(std::uint16_t value, std::uint16_t modulus) const;

  void INIT() { register_.clear(); }
  void CLEANUP() { register_.clear(); }

 private:
  std::vector<std::pair<std::string, std::int64_t>>::iterator find(const std::string& key);
  std::vector<std::pair<std::string, std::int64_t>> register_;  // keys compared exactly
};
