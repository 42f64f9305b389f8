#include "platform/table/wait_policy.h"

#include <atomic>
#include <cerrno>

namespace xbase {

namespace {
std::atomic<long long> limitMs{2000};
}

std::chrono::milliseconds waitForOthers() { return std::chrono::milliseconds(limitMs.load()); }

bool refusalIsFinal(int osError) { return osError == EACCES || osError == EPERM || osError == EROFS; }

void setWaitForOthers(std::chrono::milliseconds limit) { limitMs.store(limit.count()); }

}  // namespace xbase
