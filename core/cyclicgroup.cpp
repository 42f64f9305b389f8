/*
 * Looks counters up by linear search and creates missing ones at 0, so reading and resetting both
 * register a new key.
 */
#include "core/cyclicgroup.h"

std::vector<std::pair<std::string, std::int64_t>>::iterator CYCLICGROUP::find(const std::string& key) {
  for (auto it = register_.begin(); it != register_.end(); ++it)
    if (it->first == key) return it;
  register_.emplace_back(key, 0);
  // Taken after the append, which may move the elements.
  return register_.end() - 1;
}

std::uint16_t CYCLICGROUP::ELEMENTNEXTGET(const std::string& key) {
  auto it = find(key);
  return static_cast<std::uint16_t>(it->second++);
}

void CYCLICGROUP::ELEMENTRESET(const std::string& key) { find(key)->second = 0; }

std::uint16_t CYCLICGROUP::ELEMENTBYMOD(std::uint16_t value, std::uint16_t modulus) const {
  // With modulus 3, 3 stays 3, 4 gives 1 and 6 gives 3.
  if (modulus == 0 || value <= modulus) return value;
  std::uint16_t folded = value % modulus;
  return folded == 0 ? modulus : folded;
}
