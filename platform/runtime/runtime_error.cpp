/*
 * Builds errors that carry their report fields and a ready one-line summary. The constructor and
 * the setters whose field appears in the summary (description, operation, file name) end in
 * refreshWhat, which writes the line anew from the fields; the other setters leave it alone. So
 * what() hands out stored text and has nothing to build while an exception is being handled.
 * fromOs goes through the same constructor and adds the details of a failed system operation.
 */
#include "platform/runtime/runtime_error.h"

#include <cstring>
#include <utility>

namespace runtime {

std::string genCodeText(GenCode code) {
  switch (code) {
    case GenCode::None: return "";
    case GenCode::Argument: return "Argument error";
    case GenCode::Bound: return "Bound error";
    case GenCode::StringOverflow: return "String overflow";
    case GenCode::NumericOverflow: return "Numeric overflow";
    case GenCode::ZeroDivide: return "Zero divide";
    case GenCode::Numeric: return "Numeric error";
    case GenCode::Syntax: return "Syntax error";
    case GenCode::Memory: return "Memory low";
    case GenCode::NoFunction: return "Undefined function";
    case GenCode::NoMethod: return "No exported method";
    case GenCode::Create: return "Create error";
    case GenCode::Open: return "Open error";
    case GenCode::Close: return "Close error";
    case GenCode::Read: return "Read error";
    case GenCode::Write: return "Write error";
    case GenCode::Print: return "Print error";
    case GenCode::Unsupported: return "Operation not supported";
    case GenCode::Limit: return "Limit exceeded";
    case GenCode::Corruption: return "Corruption detected";
    case GenCode::DataType: return "Data type error";
    case GenCode::DataWidth: return "Data width error";
    case GenCode::NoTable: return "Work area not in use";
    case GenCode::NoOrder: return "Order not available";
    case GenCode::Shared: return "Exclusive required";
    case GenCode::Unlocked: return "Lock required";
    case GenCode::ReadOnly: return "Write not allowed";
    case GenCode::Lock: return "Lock failure";
    case GenCode::State: return "Invalid state";
  }
  // Reached only by a number cast to GenCode that matches no enumerator.
  return "Unknown error";
}

std::string osErrorText(int osCode) {
  char buffer[256];
  // The GNU strerror_r may answer a static text instead of filling the buffer.
  const char* text = strerror_r(osCode, buffer, sizeof buffer);
  // Copied before returning, because text may point into buffer, which ends with this function.
  return text ? std::string(text) : std::string("Unknown error ") + std::to_string(osCode);
}

RuntimeError::RuntimeError(GenCode genCode, std::string description, std::source_location where)
    : genCode_(genCode),
      description_(std::move(description)),
      funcSym_(where.function_name()),
      module_(where.file_name()),
      line_(static_cast<int>(where.line())) {
  refreshWhat();
}

RuntimeError RuntimeError::fromOs(GenCode genCode, int osCode, std::string operation, std::string fileName,
                                  std::source_location where) {
  // The caller's location is passed on; left out, the default argument would name this function as
  // the place of the error.
  RuntimeError error(genCode, osErrorText(osCode), where);
  error.osCode_ = osCode;
  error.operation_ = std::move(operation);
  error.fileName_ = std::move(fileName);
  // The constructor has written the summary without operation and file name, so it is written once
  // more.
  error.refreshWhat();
  return error;
}

RuntimeError& RuntimeError::setDescription(std::string text) {
  description_ = std::move(text);
  refreshWhat();
  return *this;
}
// Leaves methodSelf_ as it is, so an error meant to name an object's operation needs setMethodSelf
// called after this, not before.
RuntimeError& RuntimeError::setFuncSym(std::string name) {
  funcSym_ = std::move(name);
  return *this;
}
RuntimeError& RuntimeError::setMethodSelf(std::string objectText) {
  methodSelf_ = std::move(objectText);
  funcSym_.clear();
  return *this;
}
RuntimeError& RuntimeError::setSubSystem(std::string name) {
  subSystem_ = std::move(name);
  return *this;
}
RuntimeError& RuntimeError::setSubCode(int code) {
  subCode_ = code;
  return *this;
}
RuntimeError& RuntimeError::setSubCodeText(std::string text) {
  subCodeText_ = std::move(text);
  return *this;
}
RuntimeError& RuntimeError::setOperation(std::string name) {
  operation_ = std::move(name);
  refreshWhat();
  return *this;
}
RuntimeError& RuntimeError::setFileName(std::string name) {
  fileName_ = std::move(name);
  refreshWhat();
  return *this;
}
// Keeps description_ unchanged; it is fromOs that derives the text from the number.
RuntimeError& RuntimeError::setOsCode(int code) {
  osCode_ = code;
  return *this;
}
RuntimeError& RuntimeError::setSeverity(Severity severity) {
  severity_ = severity;
  return *this;
}
RuntimeError& RuntimeError::setArgs(std::vector<std::string> args) {
  args_ = std::move(args);
  return *this;
}

// The pointer is good until the error is destroyed or a setter rebuilds what_.
const char* RuntimeError::what() const noexcept { return what_.c_str(); }

// Empty parts are left out with their punctuation: Open with description "disk gone", operation
// "read" and file "a.dbf" gives "Open error: disk gone [read] (a.dbf)"; None alone gives "Runtime
// error".
void RuntimeError::refreshWhat() {
  std::string text = genCodeText(genCode_);
  if (text.empty()) text = "Runtime error";
  if (!description_.empty()) text += ": " + description_;
  if (!operation_.empty()) text += " [" + operation_ + "]";
  if (!fileName_.empty()) text += " (" + fileName_ + ")";
  what_ = std::move(text);
}

}  // namespace runtime
