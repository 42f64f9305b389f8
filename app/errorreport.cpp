/*
 * Turns a caught fault into readable log text. runtimeErrorOf brings the fault into the one error
 * type the rest works on, ERR_ASSTRING guards the building, and buildReport joins the pieces, with
 * the call line from callFramesOf and SAYCALLSTACK and the failing routine's name from
 * routineName. The functions keep no state of their own. Only the NetErr line comes from a flag of
 * the runtime rather than from the error passed in, so it shows the flag as it stands when the
 * report is built.
 */
#include "app/errorreport.h"

#include <new>

#include "platform/runtime/runtime_settings.h"

namespace {

constexpr const char* kCrlf = "\r\n";

std::string moduleName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  // Both separators count, so "src\app/x.cpp" gives "x.cpp". A path that ends in one gives "",
  // which the callers treat as no module.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string buildReport(const runtime::RuntimeError& error, const std::string& source) {
  std::string report = "*** ERROR! ***";
  report += kCrlf;
  report += source + kCrlf;
  report += "NetErr() - " + SAYLOGIC(runtime::netErr()) + kCrlf;
  if (const std::string module = moduleName(error.module()); !module.empty())
    report += "Module: [" + module + "]" + kCrlf;
  report += SAYCALLSTACK(callFramesOf(error), false);

  report += "Error in [";
  if (!error.funcSym().empty()) report += "Function: " + routineName(error.funcSym());
  else if (!error.methodSelf().empty()) report += "Method: " + error.methodSelf();
  else report += "Unknown";
  report += "]";

  if (error.genCode() != runtime::GenCode::None) {
    report += " Generic code: [" + std::to_string(static_cast<int>(error.genCode())) + ", " +
              runtime::genCodeText(error.genCode()) + "]";
  }
  if (!error.description().empty()) report += " Error Description: [" + error.description() + "]";
  if (!error.subSystem().empty()) report += " Sub-System: [" + error.subSystem() + "]";
  if (error.subCode() != 0) report += " Sub-System Code: [" + std::to_string(error.subCode()) + "]";
  if (!error.subCodeText().empty()) report += " Sub-System Description: [" + error.subCodeText() + "]";
  if (!error.operation().empty()) report += " Failed Operation: [" + error.operation() + "]";
  if (!error.fileName().empty()) report += " Filename: [" + error.fileName() + "]";
  if (error.osCode() != 0) {
    report += " OS Error Code: [" + std::to_string(error.osCode()) + "] - " + runtime::osErrorText(error.osCode());
  }
  report += kCrlf;
  report += "*** Error Statement ***";
  return report;
}

}  // namespace

std::string ERR_ASSTRING(const runtime::RuntimeError& error, const std::string& source) {
  try {
    return buildReport(error, source);
  } catch (...) {
    return "CRITICAL INTERNAL ERROR in Module:ERR_AsString() of ErrorMaster Class!";
  }
}

std::string SAYLOGIC(bool value) { return value ? "Yes" : "No "; }

std::string SAYCALLSTACK(const std::vector<CallFrame>& frames, bool skip) {
  std::string text;
  // With skip and fewer than three frames the loop does not run and the text stays empty. A
  // nameless frame ends the list, even when named ones follow it.
  for (std::size_t i = skip ? 2 : 0; i < frames.size(); ++i) {
    if (frames[i].name.empty()) break;
    text += "Called from: " + frames[i].name + ", Line #" + std::to_string(frames[i].line) + kCrlf;
  }
  return text;
}

std::string SAYDIMENSION(const std::optional<QSize>& size) {
  if (!size) return "(oDim <NIL>)";
  return "(" + std::to_string(size->width()) + "," + std::to_string(size->height()) + ")";
}

std::string SAYPOINT(const std::optional<QPoint>& point) {
  if (!point) return "<NULL_POINT>";
  return "(" + std::to_string(point->x()) + "," + std::to_string(point->y()) + ")";
}

std::vector<CallFrame> callFramesOf(const runtime::RuntimeError& error) {
  std::vector<CallFrame> frames;
  // The raising routine is known even when the error names an object's operation instead.
  if (error.line() > 0 || !error.funcSym().empty()) {
    std::string name = routineName(error.funcSym());
    // Without function text the source file's name stands in; with neither there is no frame and
    // so no "Called from" line.
    if (name.empty()) name = moduleName(error.module());
    if (!name.empty()) frames.push_back({name, error.line()});
  }
  return frames;
}

std::string routineName(const std::string& functionText) {
  // Cut the parameter list (the first "(" outside any template brackets), then the return
  // type (the last blank outside them).
  int depth = 0;
  std::size_t end = functionText.size();
  // For "void WINNOTES::SAVE(int)" this scan stops at 19; the scan back then finds the blank at 4,
  // so the name starts at 5. Blanks inside brackets do not split a name: "void BOX<int,
  // long>::F()" gives "BOX<int, long>::F".
  for (std::size_t i = 0; i < functionText.size(); ++i) {
    const char c = functionText[i];
    if (c == '<') ++depth;
    else if (c == '>' && depth > 0) --depth;
    else if (c == '(' && depth == 0) {
      end = i;
      break;
    }
  }
  std::string head = functionText.substr(0, end);
  depth = 0;
  std::size_t start = 0;
  for (std::size_t i = head.size(); i-- > 0;) {
    const char c = head[i];
    if (c == '>') ++depth;
    else if (c == '<' && depth > 0) --depth;
    else if (c == ' ' && depth == 0) {
      start = i + 1;
      break;
    }
  }
  return head.substr(start);
}

runtime::RuntimeError runtimeErrorOf(const std::exception_ptr& fault) {
  try {
    // An empty pointer must not be rethrown; it goes on to the "unknown fault" answer at the end.
    if (fault) std::rethrow_exception(fault);
  } catch (const runtime::RuntimeError& error) {
    return error;
  } catch (const std::bad_alloc& error) {
    // bad_alloc derives from std::exception, so this handler must stay above the next one, or
    // memory faults would be reported as errors of state.
    return runtime::RuntimeError(runtime::GenCode::Memory, error.what(), std::source_location{});
  } catch (const std::exception& error) {
    return runtime::RuntimeError(runtime::GenCode::State, error.what(), std::source_location{});
  } catch (...) {
  }
  // Where a foreign fault was raised is not known: the report says "Unknown".
  return runtime::RuntimeError(runtime::GenCode::State, "unknown fault", std::source_location{});
}
