/*
 * Keeps one object with the ordinary steps and an atomic pointer to a substitute. current answers
 * the substitute, or the ordinary object while the pointer is null, so its callers need no check
 * of their own. The object given to use is not owned here and must outlive the calls made through
 * it.
 */
#include "platform/system/system_steps.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace sys {

namespace {

SystemSteps realSystemSteps;
std::atomic<SystemSteps*> systemStepsInForce{nullptr};

}  // namespace

int SystemSteps::writeSettings(const std::filesystem::path& file, const std::string& text) {
  // A private file made new beside it and renamed over it, never through a link at its name.
  FileReplacement replacement(file.string(), true);
  if (const int error = replacement.begin(); error != 0) return error;
  if (const int error = replacement.write(text); error != 0) return error;
  return replacement.commit();
}

void SystemSteps::beforeRename(const std::string&) {}

void SystemSteps::afterRename(const std::string&) {}

PermissionRoutes SystemSteps::permissionRoutes() { return {}; }

FileStatus SystemSteps::status(int folderFd, const std::string& name, bool followLinks) {
  FileStatus status;
  struct stat st;
  if (::fstatat(folderFd, name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    // The other fields stay at their defaults and say nothing about the name.
    status.error = errno;
    return status;
  }
  status.folder = S_ISDIR(st.st_mode);
  status.plainFile = S_ISREG(st.st_mode);
  status.link = S_ISLNK(st.st_mode);
  // Drops the file type and keeps the set-id and sticky bits: 0100644 becomes 0644.
  status.permissions = st.st_mode & 07777;
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.modified = static_cast<std::int64_t>(st.st_mtime);
  return status;
}

SystemSteps& SystemSteps::current() {
  SystemSteps* steps = systemStepsInForce.load();
  return steps ? *steps : realSystemSteps;
}

SystemSteps* SystemSteps::use(SystemSteps* steps) { return systemStepsInForce.exchange(steps); }

}  // namespace sys
