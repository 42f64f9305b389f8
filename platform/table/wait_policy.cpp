/*
 * Words the refusals for a table another program is changing, and sorts system errors that waiting
 * cannot cure from the rest. Both throwing functions raise InUseError; only the first names a
 * duration, taken from the seams' current bound rather than measured.
 */
#include "platform/table/wait_policy.h"

#include <cerrno>

#include "platform/table/table_error.h"
#include "platform/table/table_seams.h"

namespace xbase {

std::chrono::milliseconds waitForOthers() { return TableSeams::current().waitForOthers(); }

bool refusalIsFinal(int osError) { return osError == EACCES || osError == EPERM || osError == EROFS; }

void throwHeldPastTheWait(const std::string& file) {
  const long long ms = waitForOthers().count();
  // Whole seconds are worded as such: 1000 gives "1 second", 2000 "2 seconds", 1500 "1500 ms".
  const std::string waited =
      ms % 1000 == 0 ? std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds") : std::to_string(ms) + " ms";
  throw InUseError(file +
                   ": the table is in use elsewhere: another program was still in the middle of changing it after " +
                   waited + "; look again once it is done");
}

void throwInTheMiddleOfAChange(const std::string& file) {
  throw InUseError(file +
                   ": the table is in use elsewhere: another program is in the middle of changing it; look again "
                   "once it is done");
}

}  // namespace xbase
