#include "platform/gui/event_target.h"

#include "platform/gui/fault_guard.h"
#include "platform/runtime/text_basics.h"

namespace gui {

std::string eventKey(std::string_view name) { return text::upper(name); }

EventTarget::~EventTarget() = default;

bool EventTarget::handleEvent(std::string_view) { return false; }

bool EventTarget::answers(std::string_view) { return false; }

void EventTarget::unhandledEvent(std::string_view) {}

bool EventTarget::dispatch(std::string_view event) {
  if (event.empty()) return false;
  bool answered = false;
  try {
    answered = dispatchChain(event, 0);
  } catch (...) {
    reportFault(std::current_exception(), "event " + std::string(event));
    return true;
  }
  if (!answered) {
    // The last object of the chain says what is not available (the shell, for instance).
    EventTarget* last = this;
    for (int depth = 0; last->fallback_ && depth < 16; ++depth) last = last->fallback_;
    guarded("unhandled event " + std::string(event), [&] { last->unhandledEvent(event); });
  }
  return answered;
}

bool EventTarget::dispatchChain(std::string_view event, int depth) {
  if (handleEvent(event)) return true;
  // The depth limit stops a fall-back loop set up by mistake.
  return fallback_ && depth < 16 && fallback_->dispatchChain(event, depth + 1);
}

}  // namespace gui
