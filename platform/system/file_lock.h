// An exclusive lock on a whole file, held from a successful tryLock until release() or until
// the object goes: the guard that one copy of a program holds while it runs. Two objects
// exclude each other whether they live in one process or in two, and a process that ends,
// however it ends, lets its locks go.
#pragma once

#include <string>

namespace sys {

class FileLock {
 public:
  enum class Outcome {
    Held,           // this object holds the lock now
    HeldElsewhere,  // another object or process holds it
    Failed,         // the file could not be opened or locked: nobody can tell who holds it
  };

  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Creates the file when it is missing (readable and writable by this user only) and takes
  // the lock without waiting. An object that holds a lock already answers Held.
  Outcome tryLock(const std::string& path);
  // The same lock on a folder that exists (nothing is made in it or at its name), without
  // waiting: the guard of a folder that other programs and an uninstall see unchanged.
  Outcome tryLockFolder(const std::string& path);
  // The errno of the last Failed outcome (ENOENT: the file or folder is not there).
  int failure() const { return failure_; }
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
  int failure_ = 0;
};

}  // namespace sys
