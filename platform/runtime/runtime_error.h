// The runtime error object: raised as a C++ exception for unexpected runtime faults (a broken
// file, an impossible state). The global error handler catches it at the event boundary and
// writes the error report from its fields.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <vector>

namespace runtime {

// Generic error codes: what kind of fault, independent of the subsystem that noticed it.
enum class GenCode : int {
  None = 0,
  Argument = 1,         // an argument of the wrong type or value
  Bound = 2,            // an index or position out of range
  StringOverflow = 3,   // a text too long for its destination
  NumericOverflow = 4,  // a number too large for its destination
  ZeroDivide = 5,       // division by zero
  Numeric = 6,          // any other arithmetic fault
  Syntax = 7,           // an expression that cannot be parsed
  Memory = 8,           // memory exhausted
  NoFunction = 9,       // an unknown function name
  NoMethod = 10,        // an unknown operation of an object
  Create = 11,          // a file could not be created
  Open = 12,            // a file could not be opened
  Close = 13,           // a file could not be closed
  Read = 14,            // a file could not be read
  Write = 15,           // a file could not be written
  Print = 16,           // printing failed
  Unsupported = 17,     // an operation that is not supported
  Limit = 18,           // a limit of the system exceeded
  Corruption = 19,      // a damaged file
  DataType = 20,        // a value of the wrong data type
  DataWidth = 21,       // a value wider than its field
  NoTable = 22,         // no table open where one is needed
  NoOrder = 23,         // no index order where one is needed
  Shared = 24,          // exclusive use needed, the file is shared
  Unlocked = 25,        // a write without the lock it needs
  ReadOnly = 26,        // a write to something opened read-only
  Lock = 27,            // a lock could not be obtained
  State = 28,           // an object in a state that the operation cannot handle
};

// Text of a generic code for the error report ("Open error"); "" for None.
std::string genCodeText(GenCode code);
// The operating system's message for an error number (errno), as the error report prints it.
std::string osErrorText(int osCode);

enum class Severity : int { Warning = 1, Error = 2, Fatal = 3 };

class RuntimeError : public std::exception {
 public:
  // The source location defaults to the place that constructs the error; it gives the
  // report's module, line and failing function.
  explicit RuntimeError(GenCode genCode, std::string description = {},
                        std::source_location where = std::source_location::current());

  // An error of the operating system (errno) during an operation on a file.
  static RuntimeError fromOs(GenCode genCode, int osCode, std::string operation, std::string fileName,
                             std::source_location where = std::source_location::current());

  GenCode genCode() const { return genCode_; }
  const std::string& description() const { return description_; }
  // Name of the failing function; "" when the error names an object's operation instead.
  const std::string& funcSym() const { return funcSym_; }
  // Text form of the object whose operation failed ("" when none).
  const std::string& methodSelf() const { return methodSelf_; }
  const std::string& subSystem() const { return subSystem_; }
  int subCode() const { return subCode_; }
  const std::string& subCodeText() const { return subCodeText_; }
  const std::string& operation() const { return operation_; }
  const std::string& fileName() const { return fileName_; }
  int osCode() const { return osCode_; }
  Severity severity() const { return severity_; }
  // Text forms of the arguments of the failed operation.
  const std::vector<std::string>& args() const { return args_; }
  // Source file and line where the error was raised.
  const std::string& module() const { return module_; }
  int line() const { return line_; }

  // Each setter answers the object, so an error is built in one expression before it is thrown.
  RuntimeError& setDescription(std::string text);
  RuntimeError& setFuncSym(std::string name);
  // Names an object's failing operation; clears the function name, which would take precedence.
  RuntimeError& setMethodSelf(std::string objectText);
  RuntimeError& setSubSystem(std::string name);
  RuntimeError& setSubCode(int code);
  RuntimeError& setSubCodeText(std::string text);
  RuntimeError& setOperation(std::string name);
  RuntimeError& setFileName(std::string name);
  RuntimeError& setOsCode(int code);
  RuntimeError& setSeverity(Severity severity);
  RuntimeError& setArgs(std::vector<std::string> args);

  // One line for logs and debuggers; the full report is the error handler's business.
  const char* what() const noexcept override;

 private:
  void refreshWhat();

  GenCode genCode_;
  std::string description_;
  std::string funcSym_;
  std::string methodSelf_;
  std::string subSystem_;
  int subCode_ = 0;
  std::string subCodeText_;
  std::string operation_;
  std::string fileName_;
  int osCode_ = 0;
  Severity severity_ = Severity::Error;
  std::vector<std::string> args_;
  std::string module_;
  int line_ = 0;
  std::string what_;
};

}  // namespace runtime
