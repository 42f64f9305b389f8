/*
 * Treats the state word as a sum of powers of two. Registering adds an id, removing subtracts it,
 * and both first ask EXISTS, which reads the state through setLabels as the text forms do.
 */
#include "core/binarygroup.h"

#include <algorithm>

// The state stays as it was, so bits already set take on the new labels. The count is capped
// before the cast, since 65536 would otherwise become 0.
void BINARYGROUP::INIT(const std::vector<std::string>& labels) {
  labels_ = labels;
  labelCount_ = static_cast<std::uint16_t>(std::min<std::size_t>(labels.size(), 65535));
}

std::vector<int> BINARYGROUP::setLabels(std::uint16_t value) const {
  std::vector<int> found;
  std::uint32_t rest = value;
  // Only 16 labels have a bit in the word. With three labels, 5 gives 3 (rest 1), then 1.
  for (int n = std::min<int>(labelCount_, 16); n >= 1 && rest > 0; --n) {
    std::uint32_t bit = 1u << (n - 1);
    if (rest >= bit) {
      found.push_back(n);
      rest -= bit;
    }
  }
  return found;
}

bool BINARYGROUP::EXISTS(std::uint16_t id) const {
  for (int n : setLabels(state_))
    if (id == (1u << (n - 1))) return true;
  return false;
}

void BINARYGROUP::REGISTERID(std::uint16_t id) {
  // Adding in 32 bits exposes a sum past 65535 before it is narrowed.
  if (!EXISTS(id) && std::uint32_t{state_} + id <= 65535) state_ = static_cast<std::uint16_t>(state_ + id);
}

void BINARYGROUP::REMOVEID(std::uint16_t id) {
  if (EXISTS(id)) state_ = static_cast<std::uint16_t>(state_ - id);
}

void BINARYGROUP::TOGGLEID(std::uint16_t id) {
  if (EXISTS(id)) REMOVEID(id);
  else REGISTERID(id);
}

std::vector<std::string> BINARYGROUP::NUM2ARRAY(std::uint16_t value) const {
  std::vector<std::string> labels;
  for (int n : setLabels(value)) labels.push_back(labels_[n - 1]);
  return AREVERSE(labels);
}

std::uint16_t BINARYGROUP::GROUPSTATESET(std::optional<std::uint16_t> value) {
  std::uint16_t old = state_;
  if (value) state_ = *value;
  return old;
}

std::string BINARYGROUP::SAY(std::optional<std::uint16_t> value) const {
  std::string out;
  for (int n : setLabels(value ? *value : state_)) {
    if (!out.empty()) out += ", ";
    out += labels_[n - 1];
  }
  return out;
}
