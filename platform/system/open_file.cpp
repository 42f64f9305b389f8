#include "platform/system/open_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/runtime/temporary_name.h"
#include "platform/system/fd_io.h"
#include "platform/system/file_system.h"

namespace sys {

namespace {

// A pipe put at the name would hold an open for reading or writing until its other end is
// opened, and then every write once it is full: the open never waits (O_NONBLOCK), and a device
// never becomes the process's terminal.
constexpr int kOpenFileChecked = O_NONBLOCK | O_NOCTTY;

}  // namespace

OpenFile::~OpenFile() { close(); }

OpenFile::OpenFile(OpenFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), appending_(other.appending_), path_(std::move(other.path_)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    appending_ = other.appending_;
    path_ = std::move(other.path_);
  }
  return *this;
}

int OpenFile::open(const std::string& path, Access access, bool appending) {
  close();
  // A file opened to be written (a log appended to among them) that is a symbolic link is
  // refused, so that nobody who can write its folder makes the program write another file of
  // the user's.
  int flags = O_CLOEXEC | (appending ? O_APPEND : 0) | (access == Access::Read ? 0 : O_NOFOLLOW);
  switch (access) {
    case Access::Read: flags |= O_RDONLY; break;
    case Access::Write: flags |= O_WRONLY; break;
    case Access::ReadWrite: flags |= O_RDWR; break;
  }
  const int fd = ::open(path.c_str(), flags | kOpenFileChecked);
  if (fd < 0) return errno;
  if (const int rc = keepPlainFileOnly(fd, ENXIO); rc != 0) return rc;
  fd_ = fd;
  appending_ = appending;
  path_ = path;
  return 0;
}

int OpenFile::create(const std::string& path, Creation how, bool readOnly) {
  close();
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  switch (how) {
    case Creation::Exclusive: flags |= O_EXCL; break;
    case Creation::Truncate: flags |= O_TRUNC; break;
    case Creation::Append: flags |= O_APPEND; break;
  }
  const int fd = ::open(path.c_str(), flags | kOpenFileChecked, readOnly ? 0444 : 0666);
  if (fd < 0) return errno;
  if (const int rc = keepPlainFileOnly(fd, ENXIO); rc != 0) return rc;
  fd_ = fd;
  appending_ = how == Creation::Append;
  path_ = path;
  return 0;
}

int OpenFile::createBeside(const std::string& target, bool readOnly) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string made;
  return runtime::createUnderTemporaryName(
      name, [&](const std::string& candidate) { return create(folder + candidate, Creation::Exclusive, readOnly); },
      made);
}

std::uint64_t OpenFile::size() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

int OpenFile::readAt(std::uint64_t offset, char* buffer, std::size_t n, std::size_t& got) const {
  got = 0;
  if (fd_ < 0) return EBADF;
  for (;;) {
    const ssize_t read = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
    if (read >= 0) {
      got = static_cast<std::size_t>(read);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int OpenFile::write(std::uint64_t offset, std::string_view bytes, std::size_t& written) {
  written = 0;
  if (fd_ < 0) return EBADF;
  while (written < bytes.size()) {
    // pwrite would append too, but would not move the position appendPosition reads.
    const ssize_t n = appending_ ? ::write(fd_, bytes.data() + written, bytes.size() - written)
                                 : ::pwrite(fd_, bytes.data() + written, bytes.size() - written,
                                            static_cast<off_t>(offset + written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

std::uint64_t OpenFile::appendPosition() const {
  const off_t end = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  return end < 0 ? size() : static_cast<std::uint64_t>(end);
}

int OpenFile::sync() {
  if (fd_ < 0) return EBADF;
  return ::fsync(fd_) == 0 ? 0 : errno;
}

int OpenFile::lockExclusive(bool wait) {
  if (fd_ < 0) return EBADF;
  for (;;) {
    if (::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
    if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
  }
}

int OpenFile::origin(FileOrigin& found) const {
  found = {};
  if (fd_ < 0) return EBADF;
  return originAt(fd_, "", AT_EMPTY_PATH, found);
}

int OpenFile::identity(std::uint64_t& device, std::uint64_t& inode) const {
  struct stat st;
  if (fd_ < 0) return EBADF;
  if (::fstat(fd_, &st) != 0) return errno;
  device = static_cast<std::uint64_t>(st.st_dev);
  inode = static_cast<std::uint64_t>(st.st_ino);
  return 0;
}

int OpenFile::close() {
  if (fd_ < 0) return 0;
  // The descriptor is gone even when close reports an error.
  const int rc = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  appending_ = false;
  return rc;
}

int createNewFile(const std::string& path, bool readOnly) {
  OpenFile file;
  if (const int rc = file.create(path, OpenFile::Creation::Exclusive, readOnly); rc != 0) return rc;
  return file.close();
}

int keepPlainFileOnly(int fd, int notPlain, struct ::stat* status) {
  struct stat st {};
  int rc = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (rc == 0 && !S_ISREG(st.st_mode)) rc = S_ISDIR(st.st_mode) ? EISDIR : notPlain;
  if (rc == 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) rc = errno;
  }
  if (rc != 0) ::close(fd);
  else if (status) *status = st;
  return rc;
}

int readPlainFileLines(const std::string& path, std::size_t longest,
                       const std::function<void(std::string_view line)>& each, std::uint64_t* skipped) {
  if (skipped) *skipped = 0;
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | kOpenFileChecked));
  if (fd.get() < 0) return errno;
  if (const int rc = keepPlainFileOnly(fd.get(), ENXIO); rc != 0) {
    fd.release();  // closed already
    return rc;
  }
  std::string line;
  bool passOver = false;  // the line under way is too long, or runs into a hole
  const auto end = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > longest) passOver = true;
    if (!passOver) each(line);
    else if (skipped) ++*skipped;
    line.clear();
    passOver = false;
  };
  std::vector<char> piece(64 * 1024);
  for (off_t at = 0;;) {
    // Holes are stepped over unread; the line they fall into is no text line.
    const off_t data = ::lseek(fd.get(), at, SEEK_DATA);
    if (data < 0) {
      if (errno != ENXIO) return errno;
      // Only a hole (or nothing) is left.
      if (::lseek(fd.get(), 0, SEEK_END) > at) passOver = true;
      break;
    }
    if (data > at) passOver = true;
    at = data;
    const ssize_t got = ::pread(fd.get(), piece.data(), piece.size(), at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = piece[static_cast<std::size_t>(i)];
      if (c == '\n') end();
      else if (passOver) continue;
      else if (line.size() < longest + 1) line += c;  // + 1: room for a CR before the LF
      else passOver = true;
    }
    at += got;
  }
  if (!line.empty() || passOver) end();
  return 0;
}

}  // namespace sys
