#include "platform/system/settings_store.h"
#include "platform/system/fd_io.h"
#include "platform/system/file_system.h"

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

// Puts a new file, readable and writable by this user only, in place of target: fill writes
// its bytes through a FileReplacement (a private file made new beside it and renamed over it,
// never through a link at target). 0 or errno.
int replacePrivately(const std::filesystem::path& target, const std::function<int(FileReplacement&)>& fill) {
  FileReplacement file(target.string(), true);
  if (const int error = file.begin(); error != 0) return error;
  if (const int error = fill(file); error != 0) return error;
  return file.commit();
}

// Copies what the open file holds, from its start, to out. 0 or errno.
int copyAll(int in, FileReplacement& out) {
  char buf[65536];
  off_t at = 0;
  while (true) {
    const ssize_t n = ::pread(in, buf, sizeof buf, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (const int error = out.write(std::string_view(buf, static_cast<std::size_t>(n))); error != 0) return error;
    at += n;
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

long SettingsStore::refresh() const {
  Fd fd(::open(file().c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno != ENOENT && errno != ENOTDIR) return ERROR_CANTREAD;
    if (!cacheValid_ || stamp_.exists) {
      cache_ = SettingsTree();
      stamp_ = FileStamp();
      damaged_ = false;
      cacheValid_ = true;
    }
    return ERROR_SUCCESS;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return ERROR_CANTREAD;
  const FileStamp stamp = stampOf(st);
  if (cacheValid_ && stamp == stamp_) return ERROR_SUCCESS;
  const std::filesystem::path copy = folder_ / kDamagedFileName;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsFileSize) {
    // Refused whole, as a damaged line is: no setting of it is read, and the file as it was is
    // kept before anything replaces it.
    cache_ = SettingsTree();
    damaged_ = true;
    stamp_ = stamp;
    cacheValid_ = true;
    const bool kept = keepCopy(copy, fd.get());
    damage_ = DamageReport{0, kept ? copy : std::filesystem::path(), static_cast<std::uint64_t>(st.st_size)};
    return ERROR_SUCCESS;
  }
  std::string text;
  if (!readAll(fd.get(), text, kMaxSettingsFileSize)) return ERROR_CANTREAD;
  std::size_t bad = 0;
  cache_ = SettingsTree::fromText(text, &bad);
  damaged_ = bad > 0;
  stamp_ = stamp;
  cacheValid_ = true;
  if (damaged_) {
    // The file as it was is kept at once, so that the user can be told where it is before
    // anything replaces it.
    const bool kept = keepCopy(copy, fd.get());
    damage_ = DamageReport{bad, kept ? copy : std::filesystem::path()};
  }
  return ERROR_SUCCESS;
}

bool SettingsStore::keepCopy(const std::filesystem::path& copy, int from) const {
  const int error = replacePrivately(copy, [&](FileReplacement& out) { return copyAll(from, out); });
  if (error != 0) lastFailure_ = writeFailureText(copy.string(), error);
  return error == 0;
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
  refresh();
  std::optional<DamageReport> report = std::move(damage_);
  damage_.reset();
  return report;
}

long SettingsStore::writeFile(const std::string& text) const {
  const std::filesystem::path target = file();
  const int error = replacePrivately(target, [&](FileReplacement& out) { return out.write(text); });
  if (error == 0) return ERROR_SUCCESS;
  lastFailure_ = writeFailureText(target.string(), error);
  return writeErrorCode(error);
}

long SettingsStore::read(const std::function<long(const SettingsTree&)>& reader) const {
  std::lock_guard<std::mutex> guard(mutex_);
  if (const long code = refresh(); code != ERROR_SUCCESS) return code;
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
  // The lock file is opened, never written; still, a link there is not followed (nor a file
  // made where it leads).
  const std::filesystem::path lockFile = folder_ / kLockFileName;
  Fd lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) {
    const int error = errno;
    lastFailure_ = writeFailureText(lockFile.string(), error);
    return writeErrorCode(error);
  }
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      lastFailure_ = writeFailureText(lockFile.string(), errno);
      return ERROR_CANTWRITE;
    }
  }
  // Under the lock: whatever another process wrote is read now, so the change lands on it.
  if (const long code = refresh(); code != ERROR_SUCCESS) {
    lastFailure_ = file().string() + ": the settings could not be read, so no change was written";
    return code;
  }
  bool changed = false;
  const long code = edit(cache_, changed);
  if (code != ERROR_SUCCESS || !changed) {
    if (changed) cacheValid_ = false;  // a half-done edit: forget it, the file is untouched
    return code;
  }
  if (damaged_ && stamp_.exists) {
    // The damaged file is replaced only when its copy stands.
    Fd damaged(::open(file().c_str(), O_RDONLY | O_CLOEXEC));
    const int openError = errno;
    if (damaged.get() < 0 || !keepCopy(folder_ / kDamagedFileName, damaged.get())) {
      if (damaged.get() < 0) lastFailure_ = writeFailureText(file().string(), openError);
      cacheValid_ = false;
      return ERROR_CANTWRITE;
    }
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
