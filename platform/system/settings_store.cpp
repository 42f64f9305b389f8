#include "platform/system/settings_store.h"
#include "platform/system/fd_io.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <system_error>

namespace sys {
namespace {

constexpr const char* kFileName = "settings.txt";
constexpr const char* kNewFileName = "settings.txt.new";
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
  std::string text;
  if (!readAll(fd.get(), text)) return ERROR_CANTREAD;
  std::size_t bad = 0;
  cache_ = SettingsTree::fromText(text, &bad);
  damaged_ = bad > 0;
  stamp_ = stamp;
  cacheValid_ = true;
  if (damaged_) {
    // The file as it was is kept at once, so that the user can be told where it is before
    // anything replaces it.
    const std::filesystem::path copy = folder_ / kDamagedFileName;
    const bool kept = keepCopy(copy, text);
    damage_ = DamageReport{bad, kept ? copy : std::filesystem::path()};
  }
  return ERROR_SUCCESS;
}

bool SettingsStore::keepCopy(const std::filesystem::path& copy, const std::string& text) const {
  const std::filesystem::path fresh = copy.string() + ".new";
  Fd fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return false;
  const bool written = writeAll(fd.get(), text) && ::fsync(fd.get()) == 0 && ::close(fd.release()) == 0;
  if (!written || ::rename(fresh.c_str(), copy.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return false;
  }
  return true;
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
  const std::filesystem::path fresh = folder_ / kNewFileName;
  {
    Fd fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return writeErrorCode(errno);
    if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0) {
      const int err = errno;
      ::unlink(fresh.c_str());
      return writeErrorCode(err);
    }
    if (::close(fd.release()) != 0) {
      const int err = errno;
      ::unlink(fresh.c_str());
      return writeErrorCode(err);
    }
  }
  if (::rename(fresh.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(fresh.c_str());
    return writeErrorCode(err);
  }
  // The rename itself must survive a crash too.
  Fd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return ERROR_SUCCESS;
}

long SettingsStore::read(const std::function<long(const SettingsTree&)>& reader) const {
  std::lock_guard<std::mutex> guard(mutex_);
  if (const long code = refresh(); code != ERROR_SUCCESS) return code;
  return reader(cache_);
}

long SettingsStore::modify(const std::function<long(SettingsTree&, bool& changed)>& edit) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return writeErrorCode(ec.value());
  Fd lock(::open((folder_ / kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) return writeErrorCode(errno);
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return ERROR_CANTWRITE;
  }
  // Under the lock: whatever another process wrote is read now, so the change lands on it.
  if (const long code = refresh(); code != ERROR_SUCCESS) return code;
  bool changed = false;
  const long code = edit(cache_, changed);
  if (code != ERROR_SUCCESS || !changed) {
    if (changed) cacheValid_ = false;  // a half-done edit: forget it, the file is untouched
    return code;
  }
  if (damaged_ && stamp_.exists) {
    std::filesystem::copy_file(file(), folder_ / kDamagedFileName, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) {
      cacheValid_ = false;
      return writeErrorCode(ec.value());
    }
  }
  if (const long written = writeFile(cache_.toText()); written != ERROR_SUCCESS) {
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
