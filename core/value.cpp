/*
 * Reads a loosely typed value back as one chosen kind, turns it into text, and compares two
 * values. Each reader checks the kind before it calls std::get, so a mismatch gives that kind's
 * empty value instead of an exception. Only the non-const asArray changes the value it is called
 * on.
 */
#include "core/value.h"

#include <cstdio>

#include "platform/runtime/runtime_settings.h"

bool Value::asLogic() const { return isLogic() && std::get<bool>(v_); }

std::int64_t Value::asInteger() const {
  if (type() == Type::Integer) return std::get<std::int64_t>(v_);
  // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
  if (type() == Type::Float) return static_cast<std::int64_t>(std::get<double>(v_));
  return 0;
}

double Value::asNumber() const {
  if (type() == Type::Integer) return static_cast<double>(std::get<std::int64_t>(v_));
  if (type() == Type::Float) return std::get<double>(v_);
  return 0.0;
}

const std::string& Value::asText() const {
  // Static, so the reference handed out for a mismatch outlives the call.
  static const std::string kEmpty;
  return isText() ? std::get<std::string>(v_) : kEmpty;
}

::Date Value::asDate() const { return isDate() ? std::get<::Date>(v_) : ::Date(); }

const ::Array& Value::asArray() const {
  static const ::Array kEmpty;
  return isArray() ? std::get<::Array>(v_) : kEmpty;
}

::Array& Value::asArray() {
  if (!isArray()) v_ = ::Array();
  return std::get<::Array>(v_);
}

const ::Symbol& Value::asSymbol() const {
  static const ::Symbol kEmpty;
  return type() == Type::Symbol ? std::get<::Symbol>(v_) : kEmpty;
}

std::string Value::toText() const {
  switch (type()) {
    case Type::Nil: return "NIL";
    case Type::Logic: return asLogic() ? ".T." : ".F.";
    case Type::Integer: return std::to_string(std::get<std::int64_t>(v_));
    case Type::Float: return runtime::numberText(std::get<double>(v_));
    case Type::Text: return asText();
    case Type::Date: return asDate().text();
    case Type::Symbol: return asSymbol().name;
    case Type::Array: return "{...}";
    case Type::Object: return "<OBJECT>";
    case Type::CodeBlock: return "<CODEBLOCK>";
  }
  return std::string();
}

bool operator==(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    // Two integers are compared without going through double, which would make 9007199254740993
    // equal to 9007199254740992.
    if (a.type() == Value::Type::Integer && b.type() == Value::Type::Integer) return a.asInteger() == b.asInteger();
    return a.asNumber() == b.asNumber();
  }
  // Variants of different kinds are unequal, so TRUE does not equal 1; two NILs are equal.
  return a.v_ == b.v_;
}
