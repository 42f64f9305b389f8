// STACK is a last-in-first-out stack of values over an array that doubles its capacity when
// it is full.
#pragma once

#include <cstddef>

#include "core/value.h"

class STACK {
 public:
  explicit STACK(std::size_t capacity = 2) { INIT(capacity); }
  virtual ~STACK() = default;

  void INIT(std::size_t capacity);
  void PUSH(const Value& value);
  // The top value, taken off the stack; NIL from an empty stack.
  Value POP();
  // The top value, the stack unchanged; NIL from an empty stack.
  Value PEEK() const;
  void DESTROY();

  std::size_t capacity() const { return elements_.size(); }
  std::size_t top() const { return top_; }  // the number of values on the stack

 private:
  std::size_t top_ = 0;
  Array elements_;
};
