#include "platform/table/wait_policy.h"

#include <atomic>
#include <cerrno>

#include "platform/table/table_error.h"

namespace xbase {

namespace {
std::atomic<long long> limitMs{2000};
}

std::chrono::milliseconds waitForOthers() { return std::chrono::milliseconds(limitMs.load()); }

bool refusalIsFinal(int osError) { return osError == EACCES || osError == EPERM || osError == EROFS; }

void throwHeldPastTheWait(const std::string& file) {
  const long long ms = waitForOthers().count();
  const std::string waited =
      ms % 1000 == 0 ? std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds") : std::to_string(ms) + " ms";
  throw TableError(file +
                   ": the table is in use elsewhere: another program was still in the middle of changing it after " +
                   waited + "; look again once it is done");
}

void setWaitForOthers(std::chrono::milliseconds limit) { limitMs.store(limit.count()); }

}  // namespace xbase
