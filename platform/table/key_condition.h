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
// KeyExpression) or a literal: a quoted text ('...', "...", [...]) or a number; .NOT., NOT or !
// before any of these; .AND. and .OR. (AND, OR) between them, .AND. binding closer, and
// parentheses. Text compares as the FoxPro family does with SET EXACT OFF: "=" compares up to
// the right side's length (a shorter left side padded with blanks), "==" the whole texts padded
// with blanks, the order operators byte by byte over the longer length, padded with blanks.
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
