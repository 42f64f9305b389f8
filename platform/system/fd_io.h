// A descriptor that closes itself, and whole-file reads and writes through it, for the
// files the settings store and the profile files rewrite under their locks.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/system/file_system.h"

namespace sys {

// The owner and birth of name relative to the folder descriptor fd (flags: AT_SYMLINK_NOFOLLOW,
// or AT_EMPTY_PATH with name "" for fd itself); the birth 0 when the file system keeps none.
inline int originAt(int fd, const char* name, int flags, FileOrigin& found) {
  found = {};
  struct statx st {};
  if (::statx(fd, name, flags, STATX_UID | STATX_BTIME, &st) != 0) return errno;
  found.owner = st.stx_uid;
  if (st.stx_mask & STATX_BTIME)
    found.born = static_cast<std::int64_t>(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
  return 0;
}

// Closes the descriptor when leaving scope; closing a lock file's descriptor releases its lock.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Reads from the descriptor's position to the end, at most limit bytes: false on a read error,
// and with errno EFBIG (text empty) for a file that holds more, which is refused, not cut.
inline bool readAll(int fd, std::string& text, std::size_t limit) {
  text.clear();
  char buf[16384];
  while (true) {
    if (text.size() > limit) {
      text.clear();
      errno = EFBIG;
      return false;
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// Writes all of `text`; false on a write error.
inline bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace sys
