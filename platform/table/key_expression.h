// Index key expressions, compiled once per tag and evaluated on raw record buffers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/table/field.h"

namespace xbase {

// Supported: field names (any case, also as FIELD->NAME), "+" of character values, UPPER(c), PADR(c, n),
// DESCEND(c), DTOS(d), DELETED(); a numeric or date field alone gives the 8-byte sortable
// double key of the FoxPro family. Byte rules: UPPER changes a-z only; DESCEND of a
// character value replaces each byte b by (256 - b) mod 256; DTOS of an empty date is eight
// blanks; a logical key is one byte "T" or "F".
class KeyExpression {
 public:
  virtual ~KeyExpression() = default;

  // Answers nullptr and sets `error` ("unknown function FOO in key expression ...",
  // "unknown field BAR in key expression ...") when the text cannot be compiled.
  static std::unique_ptr<KeyExpression> compile(std::string_view text, const FieldList& fields, std::string* error);

  const std::string& text() const { return text_; }
  // 'C' character, 'L' logical, 'N' numeric (also dates as julian numbers): decides the
  // trailing byte of compressed leaves (' ' for C, 0 otherwise).
  char keyType() const { return keyType_; }
  // Length in bytes of every key this expression gives.
  int length() const { return length_; }
  // Writes the key of `record` (a full record buffer, byte 0 the deletion flag) into `out`,
  // resized to length().
  virtual void evaluate(const char* record, std::string& out) const = 0;
  // The same into `out`, which has room for length() bytes.
  virtual void evaluateInto(const char* record, char* out) const = 0;
  // Whether two record buffers agree in every byte the key is made from (then their keys
  // are equal without evaluating either).
  bool sameSource(const char* a, const char* b) const;

 protected:
  std::string text_;
  // The bytes of the record the key is made from: {offset, length} of each field it names
  // (offset 0 for the deletion flag).
  std::vector<std::pair<uint16_t, uint16_t>> source_;
  char keyType_ = 'C';
  int length_ = 0;
};

}  // namespace xbase
