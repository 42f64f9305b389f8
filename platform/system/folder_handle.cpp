/*
 * Works on files and folders relative to a held directory descriptor, so that a path is resolved
 * once, when the handle is opened. openTrusted gives the starting handle, and openBelow walks down
 * from it and commits its result only when the whole walk has succeeded. The entry operations
 * check the handle and the single-component name before a system call takes the name. Copying
 * builds on openRead and createNew or createTemporary. To replace a file durably, a caller goes
 * through copyToTemporary, then rename, then sync, with adoptGroupAndMode before the rename where
 * the old file's access is to be kept.
 */
#include "platform/system/folder_handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/runtime/temporary_name.h"
#include "platform/system/fd_io.h"
#include "platform/system/open_file.h"
#include "platform/system/system_steps.h"

namespace sys {
namespace {

// Keeps each *at call inside the held folder: ".." would leave it, and in "a/b" the system would
// follow a link standing at "a", since O_NOFOLLOW guards the last component only. A name such as
// "..." passes.
bool isSingleName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Why an open of a folder failed, as the entry itself tells: a link or something else than a
// folder is named as such whatever errno the open gave (O_DIRECTORY|O_NOFOLLOW on a link gives
// ELOOP or ENOTDIR depending on the system).
int folderOpenFailure(int dirFd, const std::string& name, int error) {
  struct stat st;
  // If the entry can't be looked at, for instance because it has gone meanwhile, the errno of the
  // open stands. It also stands for a real folder, so EACCES stays EACCES.
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return error;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return error;
}

}  // namespace

FolderHandle::~FolderHandle() { close(); }

// The source is left with -1, so its destructor closes nothing and the descriptor keeps one owner.
FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), failedAt_(std::move(other.failedAt_)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  // Without this test a move onto itself would close the descriptor and lose the folder.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    failedAt_ = std::move(other.failedAt_);
  }
  return *this;
}

// May be called again at no cost, since fd_ is then -1. failedAt_ is kept here; the open methods
// clear it themselves.
void FolderHandle::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

int FolderHandle::openTrusted(const std::string& path) {
  close();
  failedAt_.clear();
  std::string resolved = resolvePath(path.empty() ? std::string(".") : path);
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Saved before the string assignment, which may allocate and change errno.
    const int error = errno;
    failedAt_ = resolved;
    return error;
  }
  fd_ = fd;
  // Other methods append a bare name to path_, so it must end in "/". The root stays "/" and
  // doesn't become "//". An empty string can't get here, because opening it fails.
  if (resolved.back() != '/') resolved += '/';
  path_ = resolved;
  return 0;
}

// Each step opens the next folder from the descriptor of the one before, never from a longer path.
// On failure this handle keeps the folder it had, unlike openTrusted, which closes first.
int FolderHandle::openBelow(const FolderHandle& start, const std::string& relative, bool create) {
  failedAt_.clear();
  if (!start.isOpen()) return EBADF;
  if (!relative.empty() && relative.front() == '/') {
    failedAt_ = relative;
    return EINVAL;
  }
  std::vector<std::string> parts;
  // Empty components are dropped: "a//b/" gives "a" and "b". An empty relative gives no parts, and
  // the walk ends at start itself.
  for (std::size_t at = 0; at < relative.size();) {
    std::size_t slash = relative.find('/', at);
    if (slash == std::string::npos) slash = relative.size();
    if (slash > at) parts.push_back(relative.substr(at, slash - at));
    at = slash + 1;
  }
  // The walk holds its own descriptor, so that start may be this handle.
  int current = ::fcntl(start.fd_, F_DUPFD_CLOEXEC, 0);
  if (current < 0) return errno;
  std::string path = start.path_;
  for (const std::string& part : parts) {
    if (!isSingleName(part)) {
      ::close(current);
      failedAt_ = path + part;
      return EINVAL;
    }
    // Lends the walk's descriptor to a handle just to call nameOnDisk. It must be taken back
    // before the end of the loop body, or the handle's destructor would close it while the walk
    // still uses it.
    FolderHandle here;
    here.fd_ = current;
    const std::string name = here.nameOnDisk(part);
    here.fd_ = -1;
    int next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST counts as success, since another process may have made the folder between the open
      // and this call. The second open has the same flags, so a link that appeared there is still
      // refused.
      if (::mkdirat(current, name.c_str(), 0777) == 0 || errno == EEXIST)
        next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      const int error = folderOpenFailure(current, name, errno);
      ::close(current);
      failedAt_ = path + name;
      return error;
    }
    ::close(current);
    current = next;
    path += name + "/";
  }
  // Must come after start's descriptor and path have been copied, because closing this handle also
  // clears start when both are the same object. With no parts, the new descriptor is a duplicate
  // that shares start's open file description, and so any flock held on it.
  close();
  fd_ = current;
  path_ = path;
  return 0;
}

int FolderHandle::openChild(const std::string& name, FolderHandle& child, bool create) const {
  // Tested here because openBelow alone would take "a/b" as two steps and "" as this folder
  // itself.
  if (!isSingleName(name)) {
    child.failedAt_ = path_ + name;
    return EINVAL;
  }
  return child.openBelow(*this, name, create);
}

std::string FolderHandle::heldPath(const std::string& name) const {
  if (fd_ < 0 || !isSingleName(name)) return {};
  // "/proc/self" means whichever process opens the path, so the string is of no use to another
  // process.
  return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

// An exact match wins without reading the folder. Otherwise the smallest name in byte order is
// taken, so the choice doesn't depend on the listing's order: asked for "data" with "Data" and
// "DATA" present, it gives "DATA".
std::string FolderHandle::nameOnDisk(const std::string& name) const {
  if (fd_ < 0 || !isSingleName(name)) return name;
  struct stat st;
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  std::string best;
  for (const FolderEntry& entry : list())
    if (equalsNoCase(entry.name, name) && (best.empty() || entry.name < best)) best = entry.name;
  return best.empty() ? name : best;
}

FileStatus FolderHandle::status(const std::string& name) const {
  FileStatus status;
  if (fd_ < 0) status.error = EBADF;
  else if (!isSingleName(name)) status.error = EINVAL;
  return status.error != 0 ? status : fileStatusAt(fd_, name, false);
}

std::vector<FolderEntry> FolderHandle::list(std::string_view mask, int* error) const {
  return listFolderAt(fd_, mask, error);
}

int FolderHandle::makeFolder(const std::string& name, unsigned permissions) const {
  if (fd_ < 0) return EBADF;
  if (!isSingleName(name)) return EINVAL;
  // The mask drops file type bits, so a full st_mode may be passed. The system then takes the
  // process's mask off as well.
  return ::mkdirat(fd_, name.c_str(), static_cast<mode_t>(permissions & 07777)) == 0 ? 0 : errno;
}

int FolderHandle::removeFile(const std::string& name) const {
  if (fd_ < 0) return EBADF;
  if (!isSingleName(name)) return EINVAL;
  return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
}

int FolderHandle::removeFolder(const std::string& name) const {
  if (fd_ < 0) return EBADF;
  if (!isSingleName(name)) return EINVAL;
  return ::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int FolderHandle::rename(const std::string& from, const FolderHandle& to, const std::string& toName,
                         bool replace) const {
  if (fd_ < 0 || to.fd_ < 0) return EBADF;
  if (!isSingleName(from) || !isSingleName(toName)) return EINVAL;
  if (!replace) return renameNewAt(fd_, from, to.fd_, toName);
  // Runs before the look at the target, so a change made during this call is still seen by the
  // checks below.
  SystemSteps::current().beforeRename(to.path_ + toName);
  // Asked at the last moment: a link put there meanwhile is refused, not replaced.
  const FileStatus there = to.status(toName);
  // renameat would replace a link without a word, so the refusal has to come from here.
  if (there.exists() && there.link) return ELOOP;
  if (there.exists() && there.folder) return EISDIR;
  return ::renameat(fd_, from.c_str(), to.fd_, toName.c_str()) == 0 ? 0 : errno;
}

int FolderHandle::openRead(const std::string& name, OpenFile& file) const { return openRead(name, file, nullptr); }

// file is closed first, so after a failure it doesn't keep an earlier file open.
int FolderHandle::openRead(const std::string& name, OpenFile& file, struct ::stat* status) const {
  file.close();
  if (fd_ < 0) return EBADF;
  if (!isSingleName(name)) return EINVAL;
  // O_NONBLOCK keeps the open of a pipe without a writer from waiting for ever, and O_NOCTTY keeps
  // a terminal from becoming the controlling one. Both matter because the kind of entry is known
  // only after the open.
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (const int error = keepPlainFileOnly(fd, ENXIO, status); error != 0) return error;
  file.fd_ = fd;
  file.path_ = path_ + name;
  return 0;
}

int FolderHandle::createNew(const std::string& name, OpenFile& file, unsigned permissions) const {
  file.close();
  if (fd_ < 0) return EBADF;
  if (!isSingleName(name)) return EINVAL;
  // The descriptor can be written even when permissions give no write bit, because the mode
  // governs later opens only.
  const int fd = ::openat(fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(permissions & 07777));
  if (fd < 0) return errno;
  file.fd_ = fd;
  file.path_ = path_ + name;
  return 0;
}

int FolderHandle::createTemporary(const std::string& name, OpenFile& file, std::string& temporary,
                                  unsigned permissions) const {
  temporary.clear();
  if (!isSingleName(name)) return EINVAL;
  // A closed handle isn't tested for above; each candidate name meets that test in createNew.
  return runtime::createUnderTemporaryName(
      name, [&](const std::string& candidate) { return createNew(candidate, file, permissions); }, temporary);
}

int FolderHandle::copyToTemporary(const FolderHandle& source, const std::string& from, const std::string& name,
                                  std::string& temporary) const {
  return copyFile(source, from, name, {}, temporary);
}

int FolderHandle::copyInto(const FolderHandle& source, const std::string& from, const std::string& newName) const {
  std::string made;
  // newName is passed as name too, so an empty one, which copyFile takes as a wish for a
  // temporary, still ends in EINVAL in createTemporary.
  return copyFile(source, from, newName, newName, made);
}

// made is filled only once the copy is complete, flushed and closed, so a name in it always stands
// for a whole file.
int FolderHandle::copyFile(const FolderHandle& source, const std::string& from, const std::string& name,
                           const std::string& newName, std::string& made) const {
  made.clear();
  OpenFile in;
  struct stat st;
  if (const int error = source.openRead(from, in, &st); error != 0) return error;
  OpenFile out;
  std::string created;
  // Nobody reads or writes the copy whom the source kept out: a private file stays private.
  // Its owner keeps reading and writing it (a table copied from a read-only delivery).
  const mode_t mode = (st.st_mode | 0600) & 0666 & ~static_cast<mode_t>(creationMask());
  if (newName.empty()) {
    if (const int error = createTemporary(name, out, created, 0600); error != 0) return error;
  } else {
    if (const int error = createNew(newName, out, 0600); error != 0) return error;
    created = newName;
  }
  // The file starts with owner bits only and gets its final mode while still empty. With a mask of
  // 027, a source of 0755 gives 0640, and one of 0444 gives 0640 as well.
  int error = ::fchmod(out.fd_, mode) == 0 ? 0 : errno;
  char buffer[1 << 16];
  std::uint64_t at = 0;
  while (error == 0) {
    std::size_t got = 0;
    error = in.readAt(at, buffer, sizeof buffer, got);
    if (error != 0 || got == 0) break;
    std::size_t written = 0;
    error = out.write(at, std::string_view(buffer, got), written);
    at += got;
  }
  if (error == 0) error = out.sync();
  // Closes whatever happened before, but reports a close error only when there was no earlier one.
  if (const int closed = out.close(); error == 0) error = closed;
  if (error != 0) {
    ::unlinkat(fd_, created.c_str(), 0);
    return error;
  }
  made = created;
  return 0;
}

int FolderHandle::identity(FolderIdentity& found) const {
  found = {};
  if (fd_ < 0) return EBADF;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return errno;
  found = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return 0;
}

int FolderHandle::originOf(const std::string& name, FileOrigin& found) const {
  found = {};
  if (fd_ < 0) return EBADF;
  if (!isSingleName(name)) return EINVAL;
  return originAt(fd_, name.c_str(), AT_SYMLINK_NOFOLLOW, found);
}

int FolderHandle::lockExclusive(bool wait) const {
  if (fd_ < 0) return EBADF;
  for (;;) {
    if (::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
    // A signal that interrupts the wait just starts it again. EAGAIN is turned into EWOULDBLOCK so
    // that callers have one value to test, even where the two differ.
    if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
  }
}

void FolderHandle::unlock() const {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

int FolderHandle::identityOf(const std::string& name, FolderIdentity& found) const {
  found = {};
  if (fd_ < 0) return EBADF;
  if (!isSingleName(name)) return EINVAL;
  struct stat st;
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  found = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return 0;
}

int FolderHandle::adoptGroupAndMode(const std::string& name, const std::string& like) const {
  if (fd_ < 0) return EBADF;
  if (!isSingleName(name) || !isSingleName(like)) return EINVAL;
  struct stat model;
  if (::fstatat(fd_, like.c_str(), &model, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISREG(model.st_mode)) return S_ISLNK(model.st_mode) ? ELOOP : ENXIO;
  // All later checks and changes go through this one descriptor, so they concern the same file
  // even if the name is given to another meanwhile. The file must be readable by this user.
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat own;
  int error = ::fstat(fd, &own) == 0 ? 0 : errno;
  if (error == 0 && !S_ISREG(own.st_mode)) error = ENXIO;
  // The group goes first, so that the new group bits are never granted to the old group. The owner
  // is left alone by -1, and an equal group needs no call that might be refused.
  if (error == 0 && own.st_gid != model.st_gid && ::fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0)
    error = errno;
  // The left side includes the set-id and sticky bits and the right side doesn't, so a file of
  // 04755 beside a model of 0755 counts as different and loses the extra bit.
  if (error == 0 && (own.st_mode & 07777) != (model.st_mode & 0777) && ::fchmod(fd, model.st_mode & 0777) != 0)
    error = errno;
  ::close(fd);
  return error;
}

int FolderHandle::lineage(std::vector<FolderIdentity>& found) const {
  found.clear();
  if (fd_ < 0) return EBADF;
  int current = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (current < 0) return errno;
  int error = 0;
  // The top is the folder that is its own "..": a bound on the walk keeps a loop in a
  // damaged file system from running for ever.
  for (int depth = 0; depth < 4096; ++depth) {
    struct stat st;
    if (::fstat(current, &st) != 0) {
      error = errno;
      break;
    }
    const FolderIdentity here{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    // At the top, ".." leads back to the same folder, which ends the walk without listing it
    // twice: from /srv/data the list is data, srv and the root, three entries on one plain system.
    if (!found.empty() && found.back() == here) break;
    found.push_back(here);
    const int up = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (up < 0) {
      error = errno;
      break;
    }
    ::close(current);
    current = up;
  }
  ::close(current);
  return error;
}

// Covers this folder's entries, not the content of its files, which copyFile flushes itself. A
// rename between two folders changes both, so each needs its own call.
int FolderHandle::sync() const {
  if (fd_ < 0) return EBADF;
  return ::fsync(fd_) == 0 ? 0 : errno;
}

// Relies on folderOpenFailure having settled ELOOP and ENOTDIR by looking at the entry.
std::string folderFailureText(const std::string& path, int error) {
  if (error == ELOOP) return path + " is a symbolic link where a folder belongs: nothing is written through it";
  if (error == ENOTDIR) return path + " is not a folder";
  return path + ": " + errorText(error);
}

// The wording follows the codes openRead answers, so a change of codes there must be matched here.
std::string readFailureText(const std::string& path, int error) {
  if (error == ELOOP) return path + " is a symbolic link: nothing is read through it";
  if (error == ENXIO || error == EISDIR) return path + " is not a regular file";
  return path + ": " + errorText(error);
}

}  // namespace sys
