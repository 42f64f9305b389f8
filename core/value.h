// A value of any of the kinds the framework passes around loosely (registry values, array
// elements, stack entries, debug output): nothing (NIL), logic, integer, float, text, date,
// symbol, array, object or code block.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/date.h"

class Value;
using Array = std::vector<Value>;

// A name the runtime knows, such as an event or class name.
struct Symbol {
  std::string name;
  friend bool operator==(const Symbol&, const Symbol&) = default;
};

// A reference to any object of the program; two references are equal when they name the same
// object.
struct ObjectRef {
  std::shared_ptr<void> target;
  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.target == b.target; }
};

// Code kept as a value; equal only to itself.
struct CodeBlock {
  std::shared_ptr<std::function<Value(const Array&)>> body;
  friend bool operator==(const CodeBlock& a, const CodeBlock& b) { return a.body == b.body; }
};

class Value {
 public:
  enum class Type { Nil, Logic, Integer, Float, Text, Date, Symbol, Array, Object, CodeBlock };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(std::int64_t{i}) {}
  Value(long i) : v_(std::int64_t{i}) {}
  Value(long long i) : v_(std::int64_t{i}) {}
  Value(unsigned i) : v_(std::int64_t{i}) {}
  Value(unsigned long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(::Date d) : v_(d) {}
  Value(::Symbol s) : v_(std::move(s)) {}
  Value(::Array a) : v_(std::move(a)) {}
  Value(ObjectRef o) : v_(std::move(o)) {}
  Value(::CodeBlock c) : v_(std::move(c)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNil() const { return type() == Type::Nil; }
  bool isLogic() const { return type() == Type::Logic; }
  bool isNumber() const { return type() == Type::Integer || type() == Type::Float; }
  bool isText() const { return type() == Type::Text; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }

  // The value as that kind; a value of another kind gives the kind's empty value
  // (FALSE, 0, "", the empty date, an empty array).
  bool asLogic() const;
  std::int64_t asInteger() const;
  double asNumber() const;
  const std::string& asText() const;
  ::Date asDate() const;
  const ::Array& asArray() const;
  ::Array& asArray();  // a value of another kind becomes an empty array first
  const ::Symbol& asSymbol() const;

  // The runtime's general conversion of a value to text: a text as it is, numbers without
  // blanks (floats with the runtime's decimals), a date in the runtime's date format, logic
  // ".T." or ".F.", "NIL", a symbol's name, "{...}" for an array, "<OBJECT>", "<CODEBLOCK>".
  std::string toText() const;

  // Equal kind and value; an integer and a float of the same amount are equal.
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, ::Date, ::Symbol, ::Array, ObjectRef,
               ::CodeBlock>
      v_;
};
