// The settings store that stands where the program kept its settings in the Windows registry:
// a tree of keys with typed values (settings_tree.h) kept in one text file, "settings.txt",
// in the settings folder.
//
// Every change runs under an exclusive lock of the folder's "settings.lock": the file is read
// afresh, the change applied to what it holds, and the result written to a new file that then
// replaces the old one (flushed, then renamed). So a reader always sees a whole file, and two
// processes changing the store at once never lose each other's values. Reads take no lock;
// they re-read the file only when it has been replaced since the last look.
//
// A file with lines the store cannot understand is read with every line that still parses;
// such a file is kept as a copy as soon as it is read, so that nothing is silently lost and
// the start can tell the user where the copy is. A file larger than kMaxSettingsFileSize is
// refused whole and kept by moving it aside (a rename in its folder, never a copy of it), and
// no change may make the file larger. Each kept file has a name of its own,
// "settings.txt.damaged", then "settings.txt.damaged-2" and so on: none replaces an earlier
// one, and a file that stays damaged is kept once however often it is read.
//
// The file is read as every reader of a file others may put things at reads: a symbolic link
// at its name is not followed, a pipe is never waited on, and nothing but a regular file is
// read (the read answers ERROR_CANTREAD; startProblem says what stands there). Every file the
// store writes is created new beside its place and renamed there; a symbolic link where it
// goes is refused, never written through nor replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/settings_tree.h"

struct stat;

namespace sys {

// The largest settings file the store reads or writes: settings are a few kilobytes, and a
// file of keys deep and long must not make a start take seconds and hundreds of megabytes.
inline constexpr std::uint64_t kMaxSettingsFileSize = 256u << 10;

class SettingsStore {
 public:
  // The store kept in this folder; nothing is read or created until the first call.
  explicit SettingsStore(std::filesystem::path folder);

  // The settings folder: QIV_SETTINGS_DIR when set, otherwise
  // $XDG_CONFIG_HOME/QuorvaSoftwareSystems (~/.config/QuorvaSoftwareSystems).
  static std::filesystem::path configuredFolder();
  // The store of the settings folder as the environment names it now; one object per folder
  // for the life of the process.
  static SettingsStore& current();

  // What keeps this user from reading or writing the store at all, in words that name the
  // folder or file, the cause (whose it is, its permissions, or what stands at the file's name
  // that is no regular file) and the command that mends it; "" when nothing does (a folder not
  // made yet counts as usable when the folder above it takes it). A start asks it before
  // anything reads the settings: settings that exist but cannot be read would otherwise look
  // like no installation at all.
  std::string startProblem() const;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file() const;

  // reader and edit run under the store's own lock and must not call the store again.
  // Runs reader on the store's current content. Answers ERROR_CANTREAD when the file exists
  // but cannot be read, otherwise what reader answers.
  long read(const std::function<long(const SettingsTree&)>& reader) const;
  // Runs edit on the current content under the lock and writes the result when edit answers
  // ERROR_SUCCESS and set `changed`. Answers edit's code, or the code of a failed write
  // (ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_CANTWRITE; ERROR_NOT_ENOUGH_QUOTA when the
  // file would grow past kMaxSettingsFileSize; the store is then unchanged).
  long modify(const std::function<long(SettingsTree&, bool& changed)>& edit);

  // ---- The tree's operations, each one read or one locked change.
  long checkKey(RootKey root, std::string_view path) const;
  long getValue(RootKey root, std::string_view path, std::string_view name, SettingsValue& out) const;
  long subKeyNames(RootKey root, std::string_view path, std::vector<std::string>& out) const;
  long values(RootKey root, std::string_view path, std::vector<NamedSettingsValue>& out) const;
  long createKey(RootKey root, std::string_view path, std::string_view keyClass = {});
  // Creates the key when needed (with the class), then stores the value, in one change.
  long setValue(RootKey root, std::string_view path, std::string_view name, const SettingsValue& value,
                std::string_view keyClass = {});
  long deleteValue(RootKey root, std::string_view path, std::string_view name);
  long deleteKey(RootKey root, std::string_view path);
  long deleteTree(RootKey root, std::string_view path);
  // Every change is on disk when its call returns; this only checks the root.
  long flush(RootKey root) const;

  // A reading that found lines it could not understand: how many, and where the file as it was
  // is kept (empty when the copy could not be written).
  struct DamageReport {
    std::size_t lines = 0;
    std::filesystem::path copy;
    std::uint64_t refusedSize = 0;  // not 0: the file was larger than kMaxSettingsFileSize, none of it read

    // What the user is told of it, file being the settings file.
    std::string text(const std::filesystem::path& file) const;
  };
  // The damage found since the last call, if any (reads the file when it changed); answered
  // once, so that it is told once.
  std::optional<DamageReport> takeDamageReport();
  // What the last failed change could not write, in words naming the file ("" after a change
  // that succeeded).
  std::string writeFailure() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return lastFailure_;
  }

 private:
  struct FileStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };

  // The most kept damaged files of one folder: more are refused with words that say so.
  static constexpr int kMaxKeptCopies = 1000;

  static FileStamp stampOf(const struct stat& st);
  // Brings cache_ up to the file on disk; ERROR_SUCCESS or ERROR_CANTREAD (readError_ says
  // why). locked: the caller holds the store's lock.
  long refresh(bool locked) const;
  long writeFile(const std::string& text) const;
  // Takes the store's lock: its descriptor, or minus the errno with lastFailure_ set.
  int takeLock() const;
  // The name of the number-th kept damaged file (1: "settings.txt.damaged").
  std::filesystem::path keptCopyName(int number) const;
  // Keeps the text of a damaged file under a free name, or answers the kept file that holds
  // the same bytes already; empty (lastFailure_ set) when it could not.
  std::filesystem::path keepDamagedText(const std::string& text) const;
  // Moves the file at the store's name aside to a free kept name, when it still is the file
  // described by read; the kept path, or empty with lastFailure_ set.
  std::filesystem::path moveAside(const struct stat& read, bool locked) const;
  std::string tooManyCopiesText() const;

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  mutable SettingsTree cache_;
  mutable FileStamp stamp_;
  mutable bool cacheValid_ = false;
  mutable bool damaged_ = false;                // the file on disk held lines the store could not read
  mutable bool keptCopy_ = false;               // the damaged file of stamp_ is kept
  mutable int readError_ = 0;                   // why the last read failed
  mutable std::optional<DamageReport> damage_;  // not yet told
  mutable std::string lastFailure_;
};

}  // namespace sys
