#include "platform/system/settings_store.h"
#include "platform/system/fd_io.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "platform/system/open_file.h"
#include "platform/system/system_steps.h"
#include "platform/system/user_account.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

namespace sys {
namespace {

constexpr const char* kFileName = "settings.txt";
constexpr const char* kDamagedFileName = "settings.txt.damaged";
constexpr const char* kLockFileName = "settings.lock";

long writeErrorCode(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    default: return ERROR_CANTWRITE;
  }
}

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return ".";
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path SettingsStore::configuredFolder() {
  if (const char* dir = std::getenv("QIV_SETTINGS_DIR"); dir && *dir) return dir;
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') config = xdg;
  else config = homeFolder() / ".config";
  return config / "QuorvaSoftwareSystems";
}

SettingsStore& SettingsStore::current() {
  static std::mutex registryMutex;
  static std::map<std::string, std::unique_ptr<SettingsStore>> stores;
  const std::filesystem::path folder = configuredFolder().lexically_normal();
  std::lock_guard<std::mutex> guard(registryMutex);
  std::unique_ptr<SettingsStore>& store = stores[folder.string()];
  if (!store) store = std::make_unique<SettingsStore>(folder);
  return *store;
}

std::filesystem::path SettingsStore::file() const { return folder_ / kFileName; }

SettingsStore::FileStamp SettingsStore::stampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<unsigned long long>(st.st_size);
  stamp.mtimeSec = st.st_mtim.tv_sec;
  stamp.mtimeNsec = st.st_mtim.tv_nsec;
  stamp.ctimeSec = st.st_ctim.tv_sec;
  stamp.ctimeNsec = st.st_ctim.tv_nsec;
  return stamp;
}

int SettingsStore::takeLock() const {
  // The lock file is opened, never written; still, a link there is not followed (nor a file
  // made where it leads).
  const std::filesystem::path lockFile = folder_ / kLockFileName;
  Fd lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  int error = lock.get() < 0 ? errno : 0;
  while (error == 0 && ::flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) error = errno;
  if (error == 0) return lock.release();
  lastFailure_ = writeFailureText(lockFile.string(), error);
  return -error;
}

std::filesystem::path SettingsStore::keptCopyName(int number) const {
  return folder_ / (number == 1 ? std::string(kDamagedFileName) : kDamagedFileName + ("-" + std::to_string(number)));
}

long SettingsStore::refresh(bool locked) const {
  readError_ = 0;
  // Opened as every reader of a file others may put things at: no link followed, a pipe never
  // waited on, and nothing but a regular file read.
  const int raw = ::open(file().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      readError_ = errno;
      return ERROR_CANTREAD;
    }
    if (!cacheValid_ || stamp_.exists) {
      cache_ = SettingsTree();
      stamp_ = FileStamp();
      damaged_ = false;
      cacheValid_ = true;
    }
    return ERROR_SUCCESS;
  }
  struct stat st {};
  if (const int error = keepPlainFileOnly(raw, ENXIO, &st); error != 0) {
    readError_ = error;
    return ERROR_CANTREAD;
  }
  Fd fd(raw);
  const FileStamp stamp = stampOf(st);
  if (cacheValid_ && stamp == stamp_) return ERROR_SUCCESS;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsFileSize) {
    // Refused whole, as a damaged line is: no setting of it is read. It is kept by moving it
    // aside under a name of its own, never by a copy: a sparse file of gigabytes costs a
    // rename, not minutes and its size again on the disk.
    cache_ = SettingsTree();
    cacheValid_ = true;
    const std::filesystem::path kept = moveAside(st, locked);
    damage_ = DamageReport{0, kept, static_cast<std::uint64_t>(st.st_size)};
    keptCopy_ = !kept.empty();
    // Moved: nothing stands at the name now, and the next change writes a new file there.
    damaged_ = !keptCopy_;
    stamp_ = keptCopy_ ? FileStamp() : stamp;
    return ERROR_SUCCESS;
  }
  std::string text;
  if (!readAll(fd.get(), text, kMaxSettingsFileSize)) {
    readError_ = errno;
    return ERROR_CANTREAD;
  }
  std::size_t bad = 0;
  cache_ = SettingsTree::fromText(text, &bad);
  damaged_ = bad > 0;
  stamp_ = stamp;
  cacheValid_ = true;
  keptCopy_ = false;
  if (damaged_) {
    // The file as it was is kept at once, so that the user can be told where it is before
    // anything replaces it.
    const std::filesystem::path kept = keepDamagedText(text);
    keptCopy_ = !kept.empty();
    damage_ = DamageReport{bad, kept};
  }
  return ERROR_SUCCESS;
}

std::filesystem::path SettingsStore::keepDamagedText(const std::string& text) const {
  for (int number = 1; number <= kMaxKeptCopies; ++number) {
    const std::filesystem::path copy = keptCopyName(number);
    struct stat st {};
    if (::lstat(copy.c_str(), &st) == 0) {
      // A file that stays damaged is read again at every start: the copy kept of the same bytes
      // is its copy, not a reason for another.
      if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == text.size()) {
        const int raw = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (raw >= 0 && keepPlainFileOnly(raw, ENXIO) == 0) {
          Fd earlier(raw);
          std::string held;
          if (readAll(earlier.get(), held, kMaxSettingsFileSize) && held == text) return copy;
        }
      }
      continue;
    }
    if (errno != ENOENT) {
      lastFailure_ = writeFailureText(copy.string(), errno);
      return {};
    }
    // Made new beside it and renamed to a name nothing stands at: an earlier copy is never
    // replaced, also not one another process keeps meanwhile.
    const int error = writeFileNew(copy.string(), text);
    if (error == 0) return copy;
    if (error == EEXIST) continue;
    lastFailure_ = writeFailureText(copy.string(), error);
    return {};
  }
  lastFailure_ = tooManyCopiesText();
  return {};
}

std::string SettingsStore::tooManyCopiesText() const {
  return folder_.string() + ": " + std::to_string(kMaxKeptCopies) +
         " damaged settings files are kept there already; remove those no longer wanted";
}

std::filesystem::path SettingsStore::moveAside(const struct stat& read, bool locked) const {
  // Under the store's lock, so that no change by another process lands at the name between the
  // look below and the rename.
  Fd lock(locked ? -1 : takeLock());
  if (!locked && lock.get() < 0) {
    lock.release();
    return {};
  }
  Fd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    lastFailure_ = writeFailureText(folder_.string(), errno);
    return {};
  }
  // Only the very file that was read moves; one another process put there since stays.
  struct stat now {};
  if (::fstatat(folder.get(), kFileName, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != read.st_dev ||
      now.st_ino != read.st_ino) {
    lastFailure_ = file().string() + ": replaced while it was read; it is read again at the next look";
    return {};
  }
  for (int number = 1; number <= kMaxKeptCopies; ++number) {
    const std::filesystem::path copy = keptCopyName(number);
    const int error = renameNewAt(folder.get(), kFileName, folder.get(), copy.filename().string());
    if (error == EEXIST) continue;
    if (error != 0) {
      lastFailure_ = writeFailureText(copy.string(), error);
      return {};
    }
    ::fsync(folder.get());
    return copy;
  }
  lastFailure_ = tooManyCopiesText();
  return {};
}

std::string SettingsStore::DamageReport::text(const std::filesystem::path& file) const {
  const std::string name = file.string();
  std::string said = refusedSize > 0
                         ? "The settings file " + name + " was refused: it holds " + std::to_string(refusedSize) +
                               " bytes, more than the " + std::to_string(kMaxSettingsFileSize) +
                               " a settings file may hold, and none of its settings were read."
                         : "The settings file " + name + " was damaged: " + std::to_string(lines) +
                               (lines == 1 ? " line could not be read and was" : " lines could not be read and were") +
                               " left out; every other setting was kept.";
  said += copy.empty() ? std::string("  No copy of the damaged file could be kept.")
                       : "  The file as it was is kept as " + copy.string() + ".";
  return said;
}

std::optional<SettingsStore::DamageReport> SettingsStore::takeDamageReport() {
  std::lock_guard<std::mutex> guard(mutex_);
  refresh(false);
  std::optional<DamageReport> report = std::move(damage_);
  damage_.reset();
  return report;
}

long SettingsStore::writeFile(const std::string& text) const {
  const std::filesystem::path target = file();
  const int error = SystemSteps::current().writeSettings(target, text);
  if (error == 0) return ERROR_SUCCESS;
  lastFailure_ = writeFailureText(target.string(), error);
  return writeErrorCode(error);
}

long SettingsStore::read(const std::function<long(const SettingsTree&)>& reader) const {
  std::lock_guard<std::mutex> guard(mutex_);
  if (const long code = refresh(false); code != ERROR_SUCCESS) return code;
  return reader(cache_);
}

long SettingsStore::modify(const std::function<long(SettingsTree&, bool& changed)>& edit) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Every failure below leaves words that name what could not be written: a caller tells the
  // user those, and stale words of an earlier change must not stand for this one.
  lastFailure_.clear();
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    // A file where the folder belongs answers "exists"; what the user must hear is that it is
    // no folder.
    const int error = ec.value() == EEXIST ? ENOTDIR : ec.value();
    lastFailure_ = writeFailureText(folder_.string(), error);
    return writeErrorCode(error);
  }
  Fd lock(takeLock());
  if (lock.get() < 0) return writeErrorCode(-lock.release());
  // Under the lock: whatever another process wrote is read now, so the change lands on it.
  if (const long code = refresh(true); code != ERROR_SUCCESS) {
    lastFailure_ = readFailureText(file().string(), readError_) + ", so no change was written";
    return code;
  }
  if (damaged_ && stamp_.exists && !keptCopy_) {
    // The damaged file is replaced only when it is kept: the keeping that failed when it was
    // read is tried again, now under the lock.
    cacheValid_ = false;
    if (const long code = refresh(true); code != ERROR_SUCCESS || (damaged_ && stamp_.exists && !keptCopy_)) {
      if (code != ERROR_SUCCESS) lastFailure_ = readFailureText(file().string(), readError_);
      cacheValid_ = false;
      return ERROR_CANTWRITE;
    }
  }
  bool changed = false;
  const long code = edit(cache_, changed);
  if (code != ERROR_SUCCESS || !changed) {
    if (changed) cacheValid_ = false;  // a half-done edit: forget it, the file is untouched
    return code;
  }
  const std::string text = cache_.toText();
  if (text.size() > kMaxSettingsFileSize) {
    // It would be refused at the next start: the change is refused now, the file stays.
    lastFailure_ =
        file().string() + ": the settings would grow past " + std::to_string(kMaxSettingsFileSize) + " bytes";
    cacheValid_ = false;
    return ERROR_NOT_ENOUGH_QUOTA;
  }
  if (const long written = writeFile(text); written != ERROR_SUCCESS) {
    cacheValid_ = false;
    return written;
  }
  // The cache holds what was just written; take the new file's identity so that the next
  // read does not parse it again.
  damaged_ = false;
  struct stat st {};
  if (::stat(file().c_str(), &st) == 0) stamp_ = stampOf(st);
  else cacheValid_ = false;
  return ERROR_SUCCESS;
}

long SettingsStore::checkKey(RootKey root, std::string_view path) const {
  return read([&](const SettingsTree& t) { return t.checkKey(root, path); });
}

long SettingsStore::getValue(RootKey root, std::string_view path, std::string_view name, SettingsValue& out) const {
  return read([&](const SettingsTree& t) { return t.getValue(root, path, name, out); });
}

long SettingsStore::subKeyNames(RootKey root, std::string_view path, std::vector<std::string>& out) const {
  out.clear();
  return read([&](const SettingsTree& t) { return t.subKeyNames(root, path, out); });
}

long SettingsStore::values(RootKey root, std::string_view path, std::vector<NamedSettingsValue>& out) const {
  out.clear();
  return read([&](const SettingsTree& t) { return t.values(root, path, out); });
}

long SettingsStore::createKey(RootKey root, std::string_view path, std::string_view keyClass) {
  return modify([&](SettingsTree& t, bool& changed) { return t.createKey(root, path, keyClass, changed); });
}

long SettingsStore::setValue(RootKey root, std::string_view path, std::string_view name, const SettingsValue& value,
                             std::string_view keyClass) {
  return modify([&](SettingsTree& t, bool& changed) {
    if (const long code = t.createKey(root, path, keyClass, changed); code != ERROR_SUCCESS) return code;
    return t.setValue(root, path, name, value, changed);
  });
}

long SettingsStore::deleteValue(RootKey root, std::string_view path, std::string_view name) {
  return modify([&](SettingsTree& t, bool& changed) { return t.deleteValue(root, path, name, changed); });
}

long SettingsStore::deleteKey(RootKey root, std::string_view path) {
  return modify([&](SettingsTree& t, bool& changed) { return t.deleteKey(root, path, changed); });
}

long SettingsStore::deleteTree(RootKey root, std::string_view path) {
  return modify([&](SettingsTree& t, bool& changed) { return t.deleteTree(root, path, changed); });
}

long SettingsStore::flush(RootKey root) const { return isPredefinedRoot(root) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

}  // namespace sys

// ---- what keeps the store from being used at all ----------------------------------------------

namespace sys {
namespace {

// "<path> cannot be <what>: <reason>." followed by whom it belongs to and the command that
// mends it: a file of another user (root, after a start under sudo) is given back, one of the
// user's own gets the permissions it lacks.
std::string deniedText(const std::string& path, const char* what, int error, bool folder) {
  std::string text = path + " cannot be " + what + ": " + errorText(error) + ".";
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return text;
  text += "  It is " + modeAndOwnerText(st.st_mode, st.st_uid);
  if (st.st_uid != ::geteuid()) {
    // Only what lies in the user's own home is given back to him; a folder elsewhere (the
    // system's) is no place for his settings.
    const std::string home = homeFolder().lexically_normal().string();
    const bool inHome = home.size() > 1 && path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
                        (home.back() == '/' || path[home.size()] == '/');
    if (!inHome)
      return text +
             ".  To mend it, choose a settings folder of your own (QIV_SETTINGS_DIR or XDG_CONFIG_HOME) and "
             "start again.";
    text += (st.st_uid == 0 ? ", as a start under sudo leaves it" : std::string()) +
            ".  To mend it, give it back to yourself:  sudo chown " + (folder ? "-R " : "") + loginName() + ": " + path;
  } else {
    text += ".  To mend it:  chmod u+" + std::string(folder ? "rwx " : "rw ") + path;
  }
  return text + "  and start again.";
}

// What stands at the settings file's name, when it is no regular file, with the mend.
std::string notAFileText(const std::string& path, int error) {
  struct stat st {};
  const bool seen = ::lstat(path.c_str(), &st) == 0;
  if (error == ELOOP || (seen && S_ISLNK(st.st_mode))) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    return path + " is a symbolic link" + (ec ? std::string() : " to " + target.string()) +
           ": the settings are never read or written through a link.  To mend it, remove the link (rm " + path +
           ") and, where it led to your settings file, put that file itself at its name; then start again.";
  }
  const char* what = !seen                  ? "not a regular file"
                     : S_ISDIR(st.st_mode)  ? "a folder, not a file"
                     : S_ISFIFO(st.st_mode) ? "a named pipe, not a file"
                     : S_ISSOCK(st.st_mode) ? "a socket, not a file"
                                            : "a device, not a file";
  return path + " is " + what + ": the settings are read from a regular file only.  To mend it, move it away (mv " +
         path + " " + path + ".away) and start again.";
}

}  // namespace

std::string SettingsStore::startProblem() const {
  // The folder, from the top down: the first level that cannot be entered is named, and a
  // level still to be made needs the one above it writable.
  std::filesystem::path reached;
  for (const std::filesystem::path& level : folder_.lexically_normal()) {
    const std::filesystem::path at = reached.empty() ? level : reached / level;
    if (level.empty()) break;
    struct stat st {};
    if (::stat(at.c_str(), &st) != 0) {
      const int error = errno;
      if (error == EACCES && !reached.empty())
        return "The settings folder " + folder_.string() +
               " cannot be reached: " + deniedText(reached.string(), "entered", error, true);
      if (error != ENOENT)
        return "The settings folder " + folder_.string() + " cannot be reached: " + at.string() + ": " +
               errorText(error) + ".";
      // Made by the first change: the level above must take it.
      if (!reached.empty() && ::faccessat(AT_FDCWD, reached.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        const int denied = errno;
        return "The settings folder " + folder_.string() +
               " cannot be made: " + deniedText(reached.string(), "written", denied, true);
      }
      return {};
    }
    if (!S_ISDIR(st.st_mode))
      return "The settings folder " + folder_.string() + " cannot be made: " + at.string() +
             " is not a folder.  To mend it, move it away (mv " + at.string() + " " + at.string() +
             ".away) and start again.";
    reached = at;
  }
  if (::faccessat(AT_FDCWD, folder_.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
    const int denied = errno;
    return "The settings folder " + deniedText(folder_.string(), "read and written", denied, true);
  }
  const std::string path = file().string();
  const int raw = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) {
    const int error = errno;
    if (error == ENOENT) return {};
    if (error == ELOOP) return "The settings file " + notAFileText(path, error);
    return "The settings file " + deniedText(path, "read", error, false);
  }
  if (const int error = keepPlainFileOnly(raw, ENXIO); error != 0)
    return "The settings file " + notAFileText(path, error);
  ::close(raw);
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    const int denied = errno;
    return "The settings file " + deniedText(path, "written", denied, false);
  }
  return {};
}

}  // namespace sys
