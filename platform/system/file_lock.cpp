#include "platform/system/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

FileLock::Outcome FileLock::tryLock(const std::string& path) {
  if (held()) return Outcome::Held;
  // Never through a link: a link there would make the lock create a file where it leads.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Outcome::Failed;
  // A lock of the open file itself (not of the process), so that two objects of one process
  // exclude each other as two processes do.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
    fd_ = fd;
    return Outcome::Held;
  }
  const int error = errno;
  ::close(fd);
  return error == EAGAIN || error == EACCES ? Outcome::HeldElsewhere : Outcome::Failed;
}

void FileLock::release() {
  // Closing the file lets its lock go.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace sys
