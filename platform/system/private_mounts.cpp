/*
 * Gives a process its own view of the mounts through unshare, and then adds bind mounts to it.
 * enterPrivateMounts has to succeed before bindMount is called, or the new mount would land among
 * the mounts the process still shares. Both answer a failure as text that carries the system's
 * reason.
 */
#include "platform/system/private_mounts.h"

#include <sched.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace sys {

std::string enterPrivateMounts() {
  // Read before unshare: until the maps are written, a new user namespace does not show the
  // caller's real ids.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  // Root may make a mount namespace directly; an ordinary user gets the right to mount only inside
  // a new user namespace.
  if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return std::string("no mount namespace: ") + std::strerror(errno);
  if (uid != 0) {
    // The same user and group inside; the group map is refused until setgroups is denied.
    for (const auto& [file, text] : {std::pair<const char*, std::string>{"/proc/self/setgroups", "deny"},
                                     {"/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1"},
                                     {"/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"}}) {
      const int map = ::open(file, O_WRONLY | O_CLOEXEC);
      const bool written = map >= 0 && ::write(map, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      // Kept before close, which may overwrite errno.
      const int error = errno;
      if (map >= 0) ::close(map);
      if (!written)
        return std::string("the user namespace's ") + file + " could not be written: " + std::strerror(error);
    }
  }
  // Mounts made from here on stay in this namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("the mounts could not be made private: ") + std::strerror(errno);
  return {};
}

std::string bindMount(const std::string& from, const std::string& to) {
  if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return "no bind mount of " + from + " at " + to + ": " + std::strerror(errno);
  return {};
}

}  // namespace sys
