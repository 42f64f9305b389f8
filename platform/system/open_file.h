// One open file read and written at positions its owner keeps, or appended to: the file
// objects of the layers above, which carry their own positions and report failures in their
// own words. Every call answers 0 or the errno value; nothing is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct stat;

namespace sys {

struct FileOrigin;

class OpenFile {
 public:
  enum class Access { Read, Write, ReadWrite };
  // How create treats a name that is taken: Exclusive fails with EEXIST, Truncate empties the
  // file, Append keeps its content and makes every write land at its end.
  enum class Creation { Exclusive, Truncate, Append };

  OpenFile() = default;
  // Closes without flushing.
  ~OpenFile();
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Both open a regular file only: a pipe, a device or a socket at the name is refused at once
  // (ENXIO), never waited on, and so is a folder (EISDIR).
  //
  // Opens an existing file. Appending: every write lands at the end of the file, also when
  // another process appends at the same time. Opened to be written, a symbolic link is refused
  // (ELOOP).
  int open(const std::string& path, Access access, bool appending = false);
  // Creates the file for reading and writing; a new file gets the usual permissions (less the
  // process's mask), without any write permission when readOnly. A symbolic link at the name is
  // refused (ELOOP; Exclusive: EEXIST), whatever it leads to.
  int create(const std::string& path, Creation how, bool readOnly = false);
  // Creates a new hidden file beside target, named after it, for content that replaces it
  // later (renamed over it by the caller); path() names it.
  int createBeside(const std::string& target, bool readOnly = false);

  bool isOpen() const { return fd_ >= 0; }
  // The path it was opened or created with.
  const std::string& path() const { return path_; }
  // The file's length now; 0 when closed or when the system cannot tell.
  std::uint64_t size() const;

  // One read of up to n bytes from offset; got is 0 at the end of the file.
  int readAt(std::uint64_t offset, char* buffer, std::size_t n, std::size_t& got) const;
  // Writes all of bytes from offset (appending: at the end of the file, whatever offset says);
  // written tells how far it came, also after a failure.
  int write(std::uint64_t offset, std::string_view bytes, std::size_t& written);
  // Where this handle's last appending write ended; the file's length when unknown.
  std::uint64_t appendPosition() const;
  // Flushes what was written to the disk.
  int sync();
  // Closes; the file is closed also when the system reports an error.
  int close();
  // Takes the lock of the whole file that only one open of it holds at a time (flock), also
  // against another open in this process; the lock goes with the close. wait false answers
  // EWOULDBLOCK at once when another holds it.
  int lockExclusive(bool wait);
  // The device and inode of the open file (fstat).
  int identity(std::uint64_t& device, std::uint64_t& inode) const;
  // The owner and birth of the open file (platform/system/file_system.h).
  int origin(FileOrigin& found) const;

 private:
  // Opens and creates files relative to a folder it holds open.
  friend class FolderHandle;

  int fd_ = -1;
  bool appending_ = false;
  std::string path_;
};

// Creates a new empty file (EEXIST when the name is taken), as OpenFile::create does, and
// closes it again.
int createNewFile(const std::string& path, bool readOnly = false);

// The lines of a regular file read back from a folder others may write (a log the program
// keeps there): a symbolic link at the name is not followed (ELOOP), and anything but a
// regular file is refused at once (ENXIO, EISDIR). The file is read in pieces and never held
// whole, so that its size costs time, not memory: each line (its CR LF or LF taken away) of at
// most longest bytes is handed to each as it is read; a longer line is passed over, and so is
// a line that runs into a hole of a sparse file (a hole holds only zero bytes, which no text
// line has), whose bytes are not read at all. skipped, when given, counts the lines passed
// over. 0 or errno (a read error after some lines were handed on too).
int readPlainFileLines(const std::string& path, std::size_t longest,
                       const std::function<void(std::string_view line)>& each, std::uint64_t* skipped = nullptr);

// Keeps the descriptor fd, opened with O_NONBLOCK so that a pipe never holds the open, only
// when it is a regular file, made blocking again: 0, or errno with fd closed (EISDIR for a
// folder, notPlain for anything else). status, when given, gets what the system told of it.
int keepPlainFileOnly(int fd, int notPlain, struct ::stat* status = nullptr);

}  // namespace sys
