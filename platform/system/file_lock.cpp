#include "platform/system/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

FileLock::Outcome FileLock::tryLock(const std::string& path) {
  if (held()) return Outcome::Held;
  // Never through a link: a link there would make the lock create a file where it leads.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    failure_ = errno;
    return Outcome::Failed;
  }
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
  if (error == EAGAIN || error == EACCES) return Outcome::HeldElsewhere;
  failure_ = error;
  return Outcome::Failed;
}

FileLock::Outcome FileLock::tryLockFolder(const std::string& path) {
  if (held()) return Outcome::Held;
  // A folder cannot be opened for writing, which a record lock of the whole file asks; a lock
  // of the open folder (flock) belongs to its open description all the same, so two objects of
  // one process exclude each other as two processes do.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    failure_ = errno;
    return Outcome::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;
    return Outcome::Held;
  }
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return Outcome::HeldElsewhere;
  failure_ = error;
  return Outcome::Failed;
}

void FileLock::release() {
  // Closing the file lets its lock go.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace sys
