#include "platform/table/file_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/runtime/temporary_name.h"
#include "platform/table/table_error.h"

namespace xbase {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what, int err) {
  throw TableError(path + ": " + what + " (" + std::strerror(err) + ")", err);
}

[[noreturn]] void failLink(const std::string& path) {
  throw TableError(path + ": is a symbolic link: nothing is read or written through it", ELOOP);
}

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool sameIgnoringCase(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// fdatasync, retried when interrupted; 0 or the error. EINVAL counts as success: the file
// lives where flushing is not supported (a pipe, some special files).
int syncErrno(int fd) {
  int rc;
  do {
    rc = ::fdatasync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc != 0 && errno != EINVAL ? errno : 0;
}

}  // namespace

IoCounters& ioCounters() {
  static IoCounters counters;
  return counters;
}

void noteIo(IoEvent event, const std::string& path, uint64_t offset, uint64_t length) {
  TableSeams::current().io(event, path, offset, length);
}

FileHandle::~FileHandle() { close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(other.fd_), writable_(other.writable_), path_(std::move(other.path_)) {
  other.fd_ = -1;
  other.writable_ = false;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    writable_ = other.writable_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
    other.writable_ = false;
  }
  return *this;
}

FileHandle FileHandle::open(const std::string& path, Mode mode) {
  // No handle follows a link at the table's own name: a link planted there would send every save
  // into whatever file it names, and a reader would take a private file it names (a key, say)
  // for a table, show what it holds and hand it to the backup.
  // O_NONBLOCK: a pipe put at the table's name would hold a read-only open until someone writes
  // to it (the start would wait for ever, with no window); a device would be opened as a
  // terminal without O_NOCTTY. The descriptor is looked at before anything is read.
  int flags = (mode == Mode::ReadWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd;
  ioCounters().opens.fetch_add(1, std::memory_order_relaxed);
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ELOOP) failLink(path);
  if (fd < 0) fail(path, "cannot be opened", errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    fail(path, "cannot be opened", err);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw TableError(path + ": is a folder, not a file", EISDIR);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    const char* what = S_ISFIFO(st.st_mode) ? "a pipe" : S_ISSOCK(st.st_mode) ? "a socket" : "a device";
    throw TableError(path + ": is " + what + ", not a file", ENXIO);
  }
  // A plain file never blocks, but the flag would stay on the descriptor (and on every copy of
  // it) for good.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    fail(path, "cannot be opened", err);
  }
  FileHandle h;
  h.fd_ = fd;
  h.writable_ = mode == Mode::ReadWrite;
  h.path_ = path;
  return h;
}

FileHandle FileHandle::create(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(path, "cannot be created", errno);
  FileHandle h;
  h.fd_ = fd;
  h.writable_ = true;
  h.path_ = path;
  return h;
}

FileHandle FileHandle::createBeside(const std::string& path) {
  const std::string folder = folderOf(path) + "/";
  // Hidden, under a name nobody can guess and plant beforehand (a process number and a
  // counter could be).
  int fd = -1;
  bool named = false;
  std::string name;
  const int err = runtime::createUnderTemporaryName(
      fileNameOf(path),
      [&](const std::string& candidate) {
        named = true;
        do {
          fd = ::open((folder + candidate).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        return fd >= 0 ? 0 : errno;
      },
      name);
  if (err != 0) fail(path, named ? "cannot be created" : "cannot be created: no name for its new file", err);
  FileHandle h;
  h.fd_ = fd;
  h.writable_ = true;
  h.path_ = folder + name;
  return h;
}

void FileHandle::renameTo(const std::string& path) {
  // Renaming over a link would not write through it, but would put our table where the link
  // stood and leave its planter's file looking replaced: refuse it as the writers do.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) failLink(path);
  if (::rename(path_.c_str(), path.c_str()) != 0) fail(path, "cannot be created", errno);
  path_ = path;
}

void FileHandle::close() {
  if (fd_ < 0) return;
  // Retrying close after EINTR could close a descriptor another thread just received.
  ::close(fd_);
  fd_ = -1;
  writable_ = false;
}

size_t FileHandle::readSome(uint64_t offset, void* buf, size_t n) const {
  if (fd_ < 0) throw TableError(path_ + ": read from a closed file");
  auto* out = static_cast<char*>(buf);
  size_t done = 0;
  noteIo(IoEvent::Read, path_, offset, n);
  IoCounters& c = ioCounters();
  while (done < n) {
    c.reads.fetch_add(1, std::memory_order_relaxed);
    ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(path_, "cannot be read at offset " + std::to_string(offset + done), errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  c.readBytes.fetch_add(done, std::memory_order_relaxed);
  return done;
}

void FileHandle::readExact(uint64_t offset, void* buf, size_t n) const {
  size_t got = readSome(offset, buf, n);
  if (got != n) {
    throw TableError(path_ + " is shorter than expected: " + std::to_string(n) + " bytes wanted at offset " +
                     std::to_string(offset) + ", the file ends " + std::to_string(got) + " bytes after it");
  }
}

void FileHandle::write(uint64_t offset, const void* buf, size_t n) {
  const Piece whole{buf, n};
  write(offset, &whole, 1);
}

void FileHandle::write(uint64_t offset, const Piece* pieces, size_t count) {
  if (fd_ < 0) throw TableError(path_ + ": write to a closed file");
  if (!writable_) throw TableError(path_ + ": is open read-only and cannot be changed", EBADF);
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) total += pieces[i].length;
  noteIo(IoEvent::Write, path_, offset, total);
  IoCounters& c = ioCounters();
  c.writeBytes.fetch_add(total, std::memory_order_relaxed);
  constexpr size_t kMaxPieces = 1024;
  iovec iov[kMaxPieces];
  size_t next = 0;  // first piece not yet handed to the system
  size_t skip = 0;  // bytes of it already written
  uint64_t at = offset;
  const uint64_t end = offset + total;
  while (at < end) {
    size_t n = 0;
    for (size_t i = next; i < count && n < kMaxPieces; ++i, ++n) {
      const size_t from = i == next ? skip : 0;
      iov[n].iov_base = const_cast<char*>(static_cast<const char*>(pieces[i].data) + from);
      iov[n].iov_len = pieces[i].length - from;
    }
    c.writes.fetch_add(1, std::memory_order_relaxed);
    ssize_t put = ::pwritev(fd_, iov, int(n), static_cast<off_t>(at));
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(path_, "cannot be written at offset " + std::to_string(at), errno);
    }
    if (put == 0) fail(path_, "cannot be written at offset " + std::to_string(at), EIO);
    at += uint64_t(put);
    size_t left = size_t(put);
    while (next < count && left >= pieces[next].length - skip) {
      left -= pieces[next].length - skip;
      skip = 0;
      ++next;
    }
    skip += left;
  }
}

uint64_t FileHandle::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(path_, "cannot be examined", errno);
  return static_cast<uint64_t>(st.st_size);
}

void FileHandle::truncate(uint64_t size) {
  if (!writable_) throw TableError(path_ + ": is open read-only and cannot be changed", EBADF);
  noteIo(IoEvent::Truncate, path_, size, 0);
  int rc;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) fail(path_, "cannot be cut to " + std::to_string(size) + " bytes", errno);
}

void FileHandle::sync() {
  if (fd_ < 0) return;
  noteIo(IoEvent::Sync, path_, 0, 0);
  ioCounters().syncs.fetch_add(1, std::memory_order_relaxed);
  int rc;
  do {
    rc = ::fsync(fd_);
  } while (rc != 0 && errno == EINTR);
  // EINVAL: the file lives where flushing is not supported (a pipe, some special files).
  if (rc != 0 && errno != EINVAL) fail(path_, "cannot be flushed to disk", errno);
}

void FileHandle::syncData() {
  if (fd_ < 0 || !writable_) return;
  noteIo(IoEvent::Sync, path_, 0, 0);
  ioCounters().syncs.fetch_add(1, std::memory_order_relaxed);
  if (const int err = syncErrno(fd_); err != 0) fail(path_, "cannot be flushed to disk", err);
}

void BackgroundSync::start(FileHandle& file) {
  finish();
  if (!file.isOpen() || !file.writable()) return;
  noteIo(IoEvent::Sync, file.path(), 0, 0);
  ioCounters().syncs.fetch_add(1, std::memory_order_relaxed);
  path_ = file.path();
  error_ = 0;
  const int fd = file.fd();
  auto flush = [this, fd] { error_ = syncErrno(fd); };
  try {
    thread_ = std::thread(flush);
  } catch (const std::system_error&) {
    flush();
  }
}

void BackgroundSync::finish(bool report) {
  if (thread_.joinable()) thread_.join();
  const int err = std::exchange(error_, 0);
  if (err != 0 && report) fail(path_, "cannot be flushed to disk", err);
}

bool FileHandle::lock(uint64_t offset, uint64_t length, bool exclusive, bool wait) {
  if (fd_ < 0) throw TableError(path_ + ": lock on a closed file");
  // A length of 0 would lock to the end of the file and beyond.
  if (length == 0) throw TableError(path_ + ": lock of an empty byte range");
  struct flock fl {};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for open-file-description locks
  IoCounters& c = ioCounters();
  for (;;) {
    c.locks.fetch_add(1, std::memory_order_relaxed);
    if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    int err = errno;
    if (err == EINTR) continue;
    if (!wait && (err == EAGAIN || err == EACCES)) return false;
    if (err == EBADF && exclusive && !writable_) {
      throw TableError(path_ + ": is open read-only, so it cannot be locked for writing", err);
    }
    fail(path_, "cannot be locked at offset " + std::to_string(offset), err);
  }
}

void FileHandle::unlock(uint64_t offset, uint64_t length) {
  if (fd_ < 0 || length == 0) return;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  ioCounters().locks.fetch_add(1, std::memory_order_relaxed);
  // Releasing a range of an open descriptor cannot fail for a reason a caller could act on;
  // unlocks run on cleanup paths, where an exception would do harm.
  while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

bool FileHandle::lockedElsewhere(uint64_t offset, uint64_t length) const {
  if (fd_ < 0) throw TableError(path_ + ": lock test on a closed file");
  if (length == 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;  // conflicts with a lock of either kind
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  ioCounters().locks.fetch_add(1, std::memory_order_relaxed);
  while (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
    if (errno != EINTR) fail(path_, "cannot be asked for its locks at offset " + std::to_string(offset), errno);
  }
  return fl.l_type != F_UNLCK;
}

void syncFolderOf(const std::string& path) {
  std::string folder = folderOf(path);
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(folder, "folder cannot be opened to flush it", errno);
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL) fail(folder, "folder cannot be flushed to disk", err);
}

std::string fileNameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string findFileNoCase(const std::string& path) {
  if (path.empty()) return "";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return path;

  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return "";
  std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string folder = folderOf(path);

  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return "";
  // Several names may differ in case only; taking the smallest keeps the answer stable.
  std::vector<std::string> matches;
  while (struct dirent* entry = ::readdir(dir)) {
    if (sameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return "";
  return prefix + *std::min_element(matches.begin(), matches.end());
}

}  // namespace xbase
