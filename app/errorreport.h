// The error report: the text that the global error handler and the error master write into the
// error log for a runtime error, and the small text forms it and other windows use.
//
// Report layout (CRLF line ends; bracketed pieces only when their value is there):
//   *** ERROR! ***
//   <source text>
//   NetErr() - Yes|No
//   [Module: [<source file of the failing routine>]]
//   Called from: <routine>, Line #<n>            (one line per known routine, innermost first)
//   Error in [Function: <name>|Method: <object>|Unknown][ Generic code: [<n>, <text>]]
//     [ Error Description: [...]][ Sub-System: [...]][ Sub-System Code: [<n>]]
//     [ Sub-System Description: [...]][ Failed Operation: [...]][ Filename: [...]]
//     [ OS Error Code: [<n>] - <system text>]       (all on the one "Error in [" line)
//   *** Error Statement ***
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QSize>

#include "platform/runtime/runtime_error.h"

// One active routine of a call stack: its name and current source line.
struct CallFrame {
  std::string name;
  int line = 0;
};

// The report for the error, headed by the source text. Never fails: when the report cannot be
// built the answer is "CRITICAL INTERNAL ERROR in Module:ERR_AsString() of ErrorMaster Class!".
std::string ERR_ASSTRING(const runtime::RuntimeError& error, const std::string& source);

// "Yes" or "No " (three characters).
std::string SAYLOGIC(bool value);
// One "Called from: <name>, Line #<line>" line (CRLF) per frame, innermost first; skip leaves
// out the first two frames (the report builder and its caller, when the frames are live).
std::string SAYCALLSTACK(const std::vector<CallFrame>& frames, bool skip);
// "(<width>,<height>)", or "(oDim <NIL>)" without a size.
std::string SAYDIMENSION(const std::optional<QSize>& size);
// "(<x>,<y>)", or "<NULL_POINT>" without a point.
std::string SAYPOINT(const std::optional<QPoint>& point);

// The routines a runtime error knows of: where it was raised.
std::vector<CallFrame> callFramesOf(const runtime::RuntimeError& error);
// "WINNOTES::SAVE" from a compiler's full function text such as "void WINNOTES::SAVE(int)".
std::string routineName(const std::string& functionText);

// Any caught fault as the runtime error object the report is built from: a runtime error as it
// is, memory exhaustion as a memory error, any other exception as an error of state with its
// message as the description.
runtime::RuntimeError runtimeErrorOf(const std::exception_ptr& fault);
