// An open file with positioned reads and writes, flushing and open-file-description locks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/table/table_seams.h"

namespace xbase {

// What the engine asks of the system, counted over the whole process: the benchmark prints
// these per operation, because on a virtual machine a system call costs more than the work
// around it.
struct IoCounters {
  std::atomic<uint64_t> reads{0}, readBytes{0}, writes{0}, writeBytes{0}, locks{0}, syncs{0};
  std::atomic<uint64_t> opens{0};  // every open of an existing file tried, refused ones too
};
IoCounters& ioCounters();

// Tells the seams in force of one step of file I/O (TableSeams::io).
void noteIo(IoEvent event, const std::string& path, uint64_t offset, uint64_t length);

class FileHandle {
 public:
  enum class Mode { ReadOnly, ReadWrite };

  FileHandle() = default;
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Throws TableError naming the path and the system's reason.
  static FileHandle open(const std::string& path, Mode mode);
  // Creates a new file (read-write); a file or link already at `path` is refused.
  static FileHandle create(const std::string& path);
  // Creates a new hidden file in the folder of `path`, to be renamed over it (renameTo).
  static FileHandle createBeside(const std::string& path);
  // Renames the open file to `path`, replacing the file there (never a link); the handle stays open.
  void renameTo(const std::string& path);

  bool isOpen() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  void close();

  // Reads exactly n bytes or throws TableError ("... is shorter than expected").
  void readExact(uint64_t offset, void* buf, size_t n) const;
  // Reads up to n bytes; answers how many were read (less at end of file).
  size_t readSome(uint64_t offset, void* buf, size_t n) const;
  // Writes all n bytes in one positioned write where the system allows; throws on failure.
  void write(uint64_t offset, const void* buf, size_t n);
  // Writes pieces that follow each other in the file from `offset` on, in one positioned
  // write (of up to 1,024 pieces) where the system allows: pages of an index that lie side by
  // side go out together without being copied together first.
  struct Piece {
    const void* data;
    size_t length;
  };
  void write(uint64_t offset, const Piece* pieces, size_t count);
  uint64_t size() const;
  void truncate(uint64_t size);
  // Writes everything through to the disk (fsync).
  void sync();
  // Writes the data and what reading it needs (the size) through to the disk (fdatasync).
  void syncData();

  // Byte-range locks of this open file description (F_OFD_SETLK / F_OFD_SETLKW): two
  // FileHandles in one process exclude each other exactly as two processes do.
  // Answers false when another handle holds a conflicting lock (wait = false).
  bool lock(uint64_t offset, uint64_t length, bool exclusive = true, bool wait = false);
  void unlock(uint64_t offset, uint64_t length);
  // Whether another open file description (another process, or another handle of this one)
  // holds a lock on any byte of the range; this handle's own locks do not count.
  bool lockedElsewhere(uint64_t offset, uint64_t length) const;

 private:
  int fd_ = -1;
  bool writable_ = false;
  std::string path_;
};

// A flush of a file's data (fdatasync) begun now and waited for later, so that the work in
// between does not wait for the disk. Observers and the counters learn of it when it begins;
// the file must stay open until it is waited for (the destructor waits too).
class BackgroundSync {
 public:
  BackgroundSync() = default;
  ~BackgroundSync() { finish(false); }
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // Where no thread can be started, the flush is done at once.
  void start(FileHandle& file);
  // Waits until the flush is done; throws TableError as syncData does when it failed and
  // `report` is true.
  void finish(bool report = true);

 private:
  std::thread thread_;
  std::string path_;
  int error_ = 0;
};

// Flushes the folder entry of a newly created file, so the file itself survives a crash.
// Throws TableError when the folder cannot be flushed.
void syncFolderOf(const std::string& path);

// The last component of a path: messages name the file as the user knows it.
std::string fileNameOf(const std::string& path);

// Finds an existing file whatever the case of its last path component. Answers the path
// as it exists on disk, or "" when there is none. An exact match wins.
std::string findFileNoCase(const std::string& path);

}  // namespace xbase
