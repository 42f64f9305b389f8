// A tag's FOR condition, compiled once per tag and tested on raw record buffers: only records
// that meet it have a key in the tag.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/table/field.h"

namespace xbase {

// Supported: .T. and .F.; a logical value alone (DELETED(), a logical field); a comparison
// (=, ==, <>, #, !=, <, <=, >, >=) of two values of one kind, each a key expression (see
// KeyExpression; fields also as FIELD->NAME) or a literal: a quoted text ('...', "...", [...])
// or a number; .NOT., NOT or ! before any of these; .AND. and .OR. (AND, OR) between them,
// .AND. binding closer, and parentheses. Text compares as the format's engines compare it at
// their defaults (SET EXACT OFF), fields at their full width, trailing blanks included: every
// operator but "==" compares over the right side's length only ("ABC" = "A" holds, "ABC" > "A"
// does not, nothing is > ""), a left side shorter than the right one being the lower ("A" =
// "ABC" does not hold); "==" holds for the same bytes at the same length. A date compares with
// dates only. Anything else is refused, so that a tag is never kept by rules other than its
// maker's.
class KeyCondition {
 public:
  virtual ~KeyCondition() = default;

  // Answers nullptr and sets `error` ("unknown function FOO in key expression ...") when the
  // text cannot be compiled.
  static std::unique_ptr<KeyCondition> compile(std::string_view text, const FieldList& fields, std::string* error);

  const std::string& text() const { return text_; }
  // Whether `record` (a full record buffer, byte 0 the deletion flag) meets the condition.
  virtual bool holds(const char* record) const = 0;
  // Whether two record buffers agree in every byte the condition reads.
  virtual bool sameSource(const char* a, const char* b) const = 0;

 protected:
  std::string text_;
};

}  // namespace xbase
