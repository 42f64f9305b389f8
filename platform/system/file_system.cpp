#include "platform/system/file_system.h"
#include "platform/runtime/temporary_name.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/folder_handle.h"
#include "platform/system/system_steps.h"
#include "platform/system/user_account.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace sys {
namespace {

bool lexists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string parentOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

int writeAllOrErrno(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

unsigned setCreationMask(unsigned mask) { return static_cast<unsigned>(::umask(static_cast<mode_t>(mask & 0777))); }

bool isPrivateFolder(const std::string& path) {
  // A trailing "/" would have the look follow a link at the name.
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

unsigned creationMask() {
  // /proc tells the mask without changing it (umask() would, for a moment, for every thread).
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned mask = 0;
      if (std::sscanf(line, "Umask: %o", &mask) == 1) {
        std::fclose(f);
        return mask;
      }
    }
    std::fclose(f);
  }
  return 022;
}

std::string errorText(int code) {
  char buffer[256];
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text ? std::string(text) : "Unknown error " + std::to_string(code);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (text::lower(a[i]) != text::lower(b[i])) return false;
  return true;
}

bool matchesMask(std::string_view name, std::string_view mask) {
  if (mask.empty() || mask == "*.*") mask = "*";
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || text::lower(mask[m]) == text::lower(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::string resolvePath(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path.front() == '/';
  const bool trailing = path.size() > 1 && path.back() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  std::string current = absolute ? "/" : "";
  bool resolving = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string candidate = current + part;
    if (resolving && part != "." && part != ".." && !lexists(candidate)) {
      resolving = false;
      const std::string folder = current.empty() ? "." : current;
      if (DIR* dir = ::opendir(folder.c_str())) {
        std::string best;
        while (const dirent* entry = ::readdir(dir)) {
          if (equalsNoCase(entry->d_name, part) && (best.empty() || best > entry->d_name)) best = entry->d_name;
        }
        ::closedir(dir);
        if (!best.empty()) {
          candidate = current + best;
          resolving = true;
        }
      }
    }
    current = candidate;
    if (i + 1 < parts.size()) current += '/';
  }
  if (trailing && !current.empty() && current.back() != '/') current += '/';
  return current;
}

std::string canonicalFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
  if (error) canonical = std::filesystem::path(path).lexically_normal();
  std::string text = canonical.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool isAtOrAbove(const std::string& folder, const std::string& other) {
  return folder == other || folder == "/" || other.rfind(folder + "/", 0) == 0;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(resolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool folderExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(resolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<FolderEntry> listFolderAt(int folderFd, std::string_view mask, int* error) {
  std::vector<FolderEntry> entries;
  if (error) *error = 0;
  // A descriptor of its own, which closedir closes.
  const int fd = folderFd < 0 ? -1 : ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    if (error) *error = folderFd < 0 ? EBADF : errno;
    if (fd >= 0) ::close(fd);
    return entries;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !matchesMask(name, mask)) continue;
    FolderEntry e;
    e.name = name;
    e.hidden = name.front() == '.';
    const FileStatus status = fileStatusAt(fd, name, false);
    e.link = status.link;
    e.folder = status.folder;
    entries.push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

std::vector<FolderEntry> listFolder(const std::string& folder, std::string_view mask, int* error) {
  const std::string base = resolvePath(folder.empty() ? std::string(".") : folder);
  const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return {};
  }
  std::vector<FolderEntry> entries = listFolderAt(fd, mask, error);
  ::close(fd);
  return entries;
}

FileStatus fileStatusAt(int folderFd, const std::string& name, bool followLinks) {
  return SystemSteps::current().status(folderFd, name, followLinks);
}

FileStatus fileStatus(const std::string& path, bool followLinks) { return fileStatusAt(AT_FDCWD, path, followLinks); }

namespace {

#if defined(SYS_fchmodat2)
constexpr long kFchmodat2 = SYS_fchmodat2;
#else
constexpr long kFchmodat2 = 452;  // the same number on every architecture since Linux 5.1
#endif

// The mode set on the file entry is open as: through the descriptor's own entry in
// /proc/self/fd, which names the open file itself and no path a link could take over, or,
// without /proc, fchmodat2 with AT_EMPTY_PATH on the descriptor. The file's own permissions
// play no part (only its owner or the superuser may change them), so a file of mode 000 is
// changed as chmod would change it. ENOSYS when neither way is there.
int setModeOn(int entry, mode_t mode) {
  // The ways a mode is set on an O_PATH descriptor, which fchmod does not take (a test walks
  // the routes a kernel without fchmodat2 or a system without /proc takes).
  const PermissionRoutes routes = SystemSteps::current().permissionRoutes();
  const std::string folder = routes.procFdFolder;
  if (!folder.empty()) {
    const std::string procEntry = folder + std::to_string(entry);
    if (::chmod(procEntry.c_str(), mode) == 0) return 0;
    const int error = errno;
    // ENOENT for an entry held open means no /proc there; anything else is the answer.
    if (error != ENOENT || lexists(folder)) return error;
  }
  if (routes.fchmodat2) {
    if (::syscall(kFchmodat2, entry, "", mode, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
  }
  return ENOSYS;
}

}  // namespace

int changePermissions(const std::string& path, const std::function<unsigned(unsigned)>& change) {
  // O_PATH opens the entry itself without opening a device or waiting on a pipe, and needs no
  // permission on the file; O_NOFOLLOW takes a link at the name as the link.
  const int entry = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (entry < 0) return errno;
  struct stat st {};
  int error = ::fstat(entry, &st) == 0 ? 0 : errno;
  if (error == 0 && S_ISLNK(st.st_mode)) error = ELOOP;
  else if (error == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) error = ENXIO;
  if (error == 0) error = setModeOn(entry, static_cast<mode_t>(change(st.st_mode & 07777) & 07777));
  ::close(entry);
  return error;
}

std::string permissionsFailureText(const std::string& path, int error) {
  if (error == ENOSYS)
    return path +
           ": its permissions cannot be changed here: /proc is not mounted (no /proc/self/fd) and the kernel has "
           "no fchmodat2, and a mode is never set through the file's name";
  if (error == ELOOP) return path + " is a symbolic link: its permissions are not changed through it";
  return path + ": " + errorText(error);
}

namespace {

// Whether another's folder or file at (as the refusal names it) is the user's to take back: it
// lies in a folder of the user's own (a start under sudo made ~/.local, or an installation's
// system/, root's), and it is neither the home nor a folder above it. /home, the top folder,
// another account's home are never the user's, whatever a chown would make of them.
bool refusalTakenBack(const std::string& at) {
  std::string bare = at;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  const std::size_t slash = bare.find_last_of('/');
  if (bare.empty() || bare == "/" || slash == std::string::npos) return false;
  const char* home = std::getenv("HOME");
  if (home && *home == '/') {
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder == "/" || bare == folder || folder.rfind(bare + "/", 0) == 0) return false;
  }
  const std::string parent = slash == 0 ? std::string("/") : bare.substr(0, slash);
  struct stat above {};
  return ::stat(parent.c_str(), &above) == 0 && above.st_uid == ::geteuid();
}

// The mode as the refusals show it ("0700") and whose it is; lacking is what this user may not
// do there ("enter", "write in", ...), for a folder or file that is not the user's to take back.
void describeRefusing(AccessRefusal& refusal, const struct stat& st, const std::string& lacking) {
  refusal.folder = S_ISDIR(st.st_mode);
  refusal.anothers = st.st_uid != ::geteuid();
  const std::string recursive = refusal.folder ? "-R " : "";
  if (refusal.anothers && refusalTakenBack(refusal.at)) {
    refusal.mend =
        "give it back to " + loginName() + " (sudo chown " + recursive + loginName() + ": " + refusal.at + ")";
    return;
  }
  if (refusal.anothers) {
    // Not the user's own to take: /home above the home, the top folder, another account's.
    // Changing its owner would hand every home on the machine, or another's files, to this user.
    const std::string whom = st.st_uid == 0 ? "this computer's administrator (root owns " + refusal.at + ")"
                                            : loginNameOf(st.st_uid) + ", who owns " + refusal.at + ",";
    refusal.mend = "ask " + whom + " to let " + loginName() + " " + lacking + " it";
    return;
  }
  // The owner's own permissions it lacks: a folder needs all three, a file reading and writing.
  std::string missing;
  if (!(st.st_mode & S_IRUSR)) missing += 'r';
  if (!(st.st_mode & S_IWUSR)) missing += 'w';
  if (refusal.folder && !(st.st_mode & S_IXUSR)) missing += 'x';
  refusal.mend = missing.empty() ? "see why its owner may not use it (ls -ld " + refusal.at + ")"
                                 : "give yourself the permission it lacks (chmod u+" + missing + " " + refusal.at + ")";
}

std::string modeAndOwner(const struct stat& st) { return "it is " + modeAndOwnerText(st.st_mode, st.st_uid); }

}  // namespace

AccessRefusal accessRefusal(const std::string& path) {
  AccessRefusal refusal;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != EACCES) return refusal;
    // Not even to be looked at: the first folder on the way that may not be entered is named.
    std::string level;
    std::size_t at = path.empty() || path[0] != '/' ? 0 : 1;
    while (at < path.size()) {
      const std::size_t slash = std::min(path.find('/', at), path.size());
      level = path.substr(0, slash);
      at = slash + 1;
      struct stat above {};
      if (level.empty() || ::stat(level.c_str(), &above) != 0 || !S_ISDIR(above.st_mode)) return refusal;
      if (::faccessat(AT_FDCWD, level.c_str(), X_OK, AT_EACCESS) == 0) continue;
      refusal.at = level;
      describeRefusing(refusal, above, "enter");
      refusal.words =
          path + " cannot be reached by " + loginName() + ": " + level + " may not be entered: " + modeAndOwner(above);
      return refusal;
    }
    return refusal;
  }
  const bool folder = S_ISDIR(st.st_mode);
  const bool read = ::faccessat(AT_FDCWD, path.c_str(), folder ? R_OK | X_OK : R_OK, AT_EACCESS) == 0;
  const bool write = ::faccessat(AT_FDCWD, path.c_str(), folder ? W_OK | X_OK : W_OK, AT_EACCESS) == 0;
  const int writeError = write ? 0 : errno;
  if (read && write) return refusal;
  refusal.at = path;
  if (read && writeError == EROFS) {
    refusal.folder = folder;
    refusal.readOnlyMount = true;
    refusal.mend = "mount its file system for writing";
    refusal.words = path + " may not be written: it lies on a file system mounted read-only";
    return refusal;
  }
  const char* what = !read && !write ? "read or written" : !read ? "read" : "written";
  const char* lacking = !read && !write ? (folder ? "read and write in" : "read and write")
                        : !read         ? "read"
                                        : (folder ? "write in" : "write");
  describeRefusing(refusal, st, lacking);
  refusal.words = path + " may not be " + what + " by " + loginName() + ": " + modeAndOwner(st);
  return refusal;
}

std::string readWriteRefusal(const std::string& path) { return accessRefusal(path).words; }

int writeAccess(const std::string& path) { return ::access(path.c_str(), W_OK) == 0 ? 0 : errno; }

int makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int removeFolder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return ::rmdir(p.c_str()) == 0 ? 0 : errno;
}

int syncFolderOf(const std::string& path) {
  const int fd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

namespace {

// A new private file beside target for content that is to take its place, created with
// O_EXCL|O_NOFOLLOW under a name nobody can guess: nothing planted beside the target is ever
// opened. -1 with errno set when no file could be made.
int createTemporaryBeside(const std::string& target, std::string& temp) {
  temp.clear();
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  int fd = -1;
  std::string made;
  const int error = runtime::createUnderTemporaryName(
      name,
      [&](const std::string& candidate) {
        fd = ::open((folder + candidate).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd >= 0 ? 0 : errno;
      },
      made);
  if (error != 0) {
    errno = error;
    return -1;
  }
  temp = folder + made;
  return fd;
}

// What stands at the target's name, link or not: 0 when nothing, ELOOP for a symbolic link
// (neither written through nor replaced), EISDIR for a folder, EEXIST for anything else.
int targetKind(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) return 0;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  return S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
}

// The copy through a flushed temporary file beside the target, both folders held open: the
// source is read only when it is a regular file (never through a link), and the copy is
// renamed over the target.
int copyThroughTemporary(const std::string& from, const std::string& to) {
  const auto split = [](const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::make_pair(std::string("."), path);
    return std::make_pair(path.substr(0, slash + 1), path.substr(slash + 1));
  };
  const auto [targetFolder, name] = split(resolvePath(to));
  const auto [sourceFolder, sourceName] = split(resolvePath(from));
  if (name.empty()) return EISDIR;
  FolderHandle into, source;
  if (const int error = into.openTrusted(targetFolder); error != 0) return error;
  if (const FileStatus there = into.status(name); there.exists()) {
    if (there.link) return ELOOP;
    if (there.folder) return EISDIR;
  }
  if (const int error = source.openTrusted(sourceFolder); error != 0) return error;
  std::string temp;
  if (const int error = into.copyToTemporary(source, sourceName, name, temp); error != 0) return error;
  int error = into.rename(temp, into, name, true);
  if (error != 0) {
    into.removeFile(temp);
    return error;
  }
  // The copy is in place but may not survive a crash: no success to report.
  return into.sync();
}

}  // namespace

int copyFileReplacing(const std::string& from, const std::string& to) { return copyThroughTemporary(from, to); }

std::string writeFailureText(const std::string& path, int error) {
  if (error == ELOOP) return path + " is a symbolic link: nothing is written through it";
  return path + ": " + errorText(error);
}

std::string makeTemporaryFolder(const std::string& prefix, const std::string& parent) {
  std::string folder = parent;
  if (folder.empty()) {
    std::error_code error;
    folder = std::filesystem::temp_directory_path(error).string();
    if (error) return {};
  }
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::string pattern = folder + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  return pattern + "/";
}

FileReplacement::FileReplacement(const std::string& path, bool privateFile)
    : target_(resolvePath(path)), mode_(privateFile ? 0600 : -1) {}

void FileReplacement::usePermissions(unsigned permissions) { mode_ = static_cast<int>(permissions & 07777); }

FileReplacement::~FileReplacement() { drop(); }

void FileReplacement::drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int FileReplacement::begin() {
  if (error_ != 0 || fd_ >= 0) return error_;
  if (const int kind = targetKind(target_); kind == ELOOP || kind == EISDIR) return error_ = kind;
  if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) return error_ = errno;
  std::string temp;
  const int fd = createTemporaryBeside(target_, temp);
  if (fd < 0) return error_ = errno;
  fd_ = fd;
  temp_ = temp;
  return 0;
}

int FileReplacement::write(std::string_view bytes) {
  if (error_ == 0 && fd_ < 0) error_ = EBADF;
  if (error_ != 0) return error_;
  error_ = writeAllOrErrno(fd_, bytes);
  return error_;
}

int FileReplacement::commit() {
  if (error_ == 0 && fd_ < 0) error_ = EBADF;
  if (error_ == 0) {
    SystemSteps::current().beforeRename(target_);
    struct stat st;
    // Keep the permissions of the file being replaced; a new file gets the usual ones, a file
    // given its own (a private one, a script) those. Set on the descriptor before the rename:
    // a mode set by name afterwards follows whatever stands at the name by then.
    const bool old = ::lstat(target_.c_str(), &st) == 0;
    const mode_t mode = mode_ >= 0 ? static_cast<mode_t>(mode_)
                        : old      ? (st.st_mode & 07777)
                                   : (0666 & ~static_cast<mode_t>(creationMask()));
    if (old && S_ISLNK(st.st_mode)) error_ = ELOOP;  // put there since begin(): refused, not replaced
    else if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) error_ = errno;
  }
  if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error_ = errno;
  if (error_ != 0) {
    drop();
    return error_;
  }
  temp_.clear();
  SystemSteps::current().afterRename(target_);
  return error_ = syncFolderOf(target_);
}

int renameNewAt(int fromFd, const std::string& from, int toFd, const std::string& to) {
  if (::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot rename without replacing: a second name, then the first let go.
  if (::linkat(fromFd, from.c_str(), toFd, to.c_str(), 0) != 0) return errno;
  if (::unlinkat(fromFd, from.c_str(), 0) == 0) return 0;
  // A file under both names is no rename: the new name goes again and the caller, told of the
  // failure, removes or keeps the old one as it would after any failed rename.
  const int error = errno;
  ::unlinkat(toFd, to.c_str(), 0);
  return error;
}

int renameNew(const std::string& from, const std::string& to) { return renameNewAt(AT_FDCWD, from, AT_FDCWD, to); }

int writeFileNew(const std::string& path, std::string_view bytes) {
  const std::string target = resolvePath(path);
  if (target.empty() || target.back() == '/') return EISDIR;
  if (lexists(target)) return EEXIST;
  // Made new under a name nobody can guess, mode 0600: only the user reads what it keeps.
  std::string temp;
  const int fd = createTemporaryBeside(target, temp);
  if (fd < 0) return errno;
  int error = writeAllOrErrno(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) error = renameNew(temp, target);
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  return syncFolderOf(target);
}

int writeFileAtomic(const std::string& path, std::string_view bytes) {
  FileReplacement file(path);
  if (const int rc = file.begin(); rc != 0) return rc;
  if (const int rc = file.write(bytes); rc != 0) return rc;
  return file.commit();
}

int writeFileAtomic(const std::string& path, std::string_view bytes, unsigned permissions) {
  FileReplacement file(path);
  file.usePermissions(permissions);
  if (const int rc = file.begin(); rc != 0) return rc;
  if (const int rc = file.write(bytes); rc != 0) return rc;
  return file.commit();
}

}  // namespace sys
