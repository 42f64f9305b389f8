/*
 * Keeps the values in the first top_ slots of an array whose size is the capacity.
 */
#include "core/stack.h"

void STACK::INIT(std::size_t capacity) {
  elements_.assign(capacity, Value());
  top_ = 0;
}

void STACK::PUSH(const Value& value) {
  ++top_;
  // Doubling 0 would stay 0, so an empty array grows to 1 first.
  if (top_ > elements_.size()) elements_.resize(elements_.empty() ? 1 : elements_.size() * 2);
  elements_[top_ - 1] = value;
}

Value STACK::POP() {
  if (top_ == 0) return Value();
  Value value = std::move(elements_[top_ - 1]);
  elements_[top_ - 1] = Value();
  --top_;
  return value;
}

Value STACK::PEEK() const { return top_ == 0 ? Value() : elements_[top_ - 1]; }

void STACK::DESTROY() {
  elements_.clear();
  elements_.shrink_to_fit();
  top_ = 0;
}
