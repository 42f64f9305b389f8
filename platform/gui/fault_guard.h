// An exception must never cross a Qt event boundary. Every entry from Qt into our code (event
// dispatch, menu commands, button handlers, the application's notify) runs guarded: a fault
// is caught and handed to one settable handler, which the application's global error handler
// installs. Without one, the fault is written to stderr and the program goes on.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace gui {

struct Fault {
  std::exception_ptr error;  // rethrow to inspect (runtime::RuntimeError, std::exception, ...)
  std::string where;         // what was running: an event name, a class and operation
};

using FaultHandler = std::function<void(const Fault&)>;

// Installs the handler and answers the previous one (empty: the stderr default).
FaultHandler setFaultHandler(FaultHandler handler);

// Hands a caught fault to the handler. A fault inside the handler itself is written to stderr
// and swallowed; a fault raised while one is being handled is written to stderr only.
void reportFault(std::exception_ptr error, std::string_view where) noexcept;

// One line describing a fault for logs and the stderr default ("what()" or "unknown fault").
std::string describeFault(const std::exception_ptr& error);

// Runs f; a fault is reported and answered false.
template <class F>
bool guarded(std::string_view where, F&& f) noexcept {
  try {
    std::forward<F>(f)();
    return true;
  } catch (...) {
    reportFault(std::current_exception(), where);
    return false;
  }
}

}  // namespace gui
