// How long the engine waits for another handle before it gives up: for a writer caught
// half-way through an index update, for the lock of a record it writes on its own, for an
// index page that did not read cleanly while a shared table was being opened. Tests that do
// not want to sleep (the fuzz target) shorten it through the engine's seams (table_seams.h).
#pragma once

#include <chrono>
#include <string>
#include <thread>

namespace xbase {

// Whether a failure with this system error (errno) stays whatever another handle does: no
// permission (EACCES, EPERM) or a read-only file system (EROFS). Such a failure is answered
// at once and never waited on; a lock held by another handle is what a wait is for.
bool refusalIsFinal(int osError);

// The bound of the seams in force (TableSeams::waitForOthers): 2 seconds in the program.
std::chrono::milliseconds waitForOthers();

// Another writer was still in the middle of a change to the table of `file` (a file name) when
// the wait for it ended: what was met may be that change half-done, so it is reported as the
// table in use elsewhere, never as damage (nothing is marked damaged by it; the next look, once
// the writer is done, judges again).
[[noreturn]] void throwHeldPastTheWait(const std::string& file);
// The same met where this handle cannot wait (it holds a lock that writer needs next): the
// caller that holds nothing tries again (an open does, for the wait's bound).
[[noreturn]] void throwInTheMiddleOfAChange(const std::string& file);

// Calls `attempt` until it answers true or the wait is over, pausing `pause` between tries;
// answers the last result. Always tries at least once.
template <class F>
bool retryForAWhile(F&& attempt, std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + waitForOthers();
  for (;;) {
    if (attempt()) return true;
    if (std::chrono::steady_clock::now() + pause > deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace xbase
