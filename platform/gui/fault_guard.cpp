#include "platform/gui/fault_guard.h"

#include <cstdio>

#include "platform/runtime/runtime_error.h"

namespace gui {

namespace {

FaultHandler& handlerSlot() {
  static FaultHandler handler;
  return handler;
}

bool handling = false;

void writeToStderr(const Fault& fault) {
  std::fprintf(stderr, "Unhandled fault in %s: %s\n", fault.where.c_str(), describeFault(fault.error).c_str());
}

}  // namespace

FaultHandler setFaultHandler(FaultHandler handler) {
  FaultHandler previous = std::move(handlerSlot());
  handlerSlot() = std::move(handler);
  return previous;
}

std::string describeFault(const std::exception_ptr& error) {
  if (!error) return "no fault";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown fault";
  }
}

void reportFault(std::exception_ptr error, std::string_view where) noexcept {
  Fault fault{std::move(error), std::string(where)};
  // A fault raised while one is being handled (the handler's own box, say) must not recurse.
  if (handling || !handlerSlot()) {
    writeToStderr(fault);
    return;
  }
  handling = true;
  try {
    FaultHandler handler = handlerSlot();  // the handler may replace itself while it runs
    handler(fault);
  } catch (...) {
    Fault inner{std::current_exception(), "fault handler"};
    writeToStderr(fault);
    writeToStderr(inner);
  }
  handling = false;
}

}  // namespace gui
