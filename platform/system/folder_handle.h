// A folder held open by its descriptor, for work that must not be led elsewhere by a link.
//
// A writer or remover that names its files by path follows every symbolic link on the way: a
// link put where a sub-folder belongs ("backup/system" leading to the user's documents) makes
// it write or remove there, and a check of each file's name passes, since the link stands one
// folder up. A FolderHandle is opened below a starting folder the caller trusts one component
// at a time, each with O_NOFOLLOW|O_DIRECTORY, so that a link (or anything but a folder) where
// a folder belongs is refused and named; everything afterwards (look, list, create, copy,
// rename, remove) names its file relative to the open folder (fstatat, openat, renameat,
// unlinkat) and never follows a link at the file's own name either. A link put in place of a
// folder above it once it is open changes nothing: the descriptor still holds the folder.
//
// Names given to the operations below are single components (no "/", not "." or ".."; EINVAL
// otherwise) taken exactly as given, except where nameOnDisk is asked. Every operation answers
// 0 or the errno value; nothing is thrown. A handle that is not open answers EBADF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/file_system.h"

struct stat;

namespace sys {

class OpenFile;

// A folder as the system tells it apart from every other: its device and inode. A second mount
// of a folder (a bind mount) shows the same pair under another path.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

class FolderHandle {
 public:
  FolderHandle() = default;
  ~FolderHandle();
  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  // Opens the starting folder as given (case resolved as resolvePath does): links on its path
  // are followed, since the caller trusts it (the installation root, the home folder, a folder
  // the user chose). ENOTDIR when it is no folder.
  int openTrusted(const std::string& path);
  // Opens the folder at relative ("backup/system", "" for start itself) below start, one
  // component at a time with O_NOFOLLOW|O_DIRECTORY; a component found in another case is
  // taken under its name on disk. create: a missing component is made (0777 less the process's
  // mask) and opened the same way. A symbolic link where a folder belongs answers ELOOP,
  // anything else that is no folder ENOTDIR, and failedAt() names it; an absolute path or a
  // component "." or ".." answers EINVAL. start may be this handle itself.
  int openBelow(const FolderHandle& start, const std::string& relative, bool create = false);
  // Opens the sub-folder name of this folder into child, in the same way.
  int openChild(const std::string& name, FolderHandle& child, bool create = false) const;
  void close();

  bool isOpen() const { return fd_ >= 0; }
  // The folder's path as it was opened, ending with "/" (for messages, and for code below
  // that still names files by path); "" when not open.
  const std::string& path() const { return path_; }
  // A path that leads to the entry name of this very folder, through the folder's descriptor
  // ("/proc/self/fd/<n>/<name>"), for code that opens files by path only (the table engine):
  // a link put in place of this folder, or of one above it, once it was opened changes
  // nothing. Valid while the handle stays open; "" when it is not open or name is no single
  // name. The opener still decides whether to follow a link at the name itself.
  std::string heldPath(const std::string& name) const;
  // After a failed open: the path of the component that was refused or could not be opened.
  const std::string& failedAt() const { return failedAt_; }

  // This open folder's identity (fstat of the descriptor); 0 or the errno value.
  int identity(FolderIdentity& found) const;
  // The identities of this folder and of every folder above it, as the system walks ".." from
  // the descriptor up to the top of the system (whatever path the folder was opened by, and
  // across the mounts on the way); 0 or the errno value of the first folder that could not be
  // looked at (the list then holds those before it).
  int lineage(std::vector<FolderIdentity>& found) const;
  // The identity of the entry name of this folder, never following a link; 0 or the errno.
  int identityOf(const std::string& name, FolderIdentity& found) const;
  // The owner and birth of the entry name of this folder, never following a link; 0 or the errno.
  int originOf(const std::string& name, FileOrigin& found) const;
  // Takes the lock of the folder itself (flock of its descriptor) that one open of it holds at a
  // time, in this process too, until unlock or close: the writers of one folder pass one another
  // through it for a moment's work that others must see whole or not at all. wait false answers
  // EWOULDBLOCK at once when another holds it.
  int lockExclusive(bool wait) const;
  void unlock() const;

  // The name of an entry as on disk: name itself when it exists (a link included), else the
  // first by name among the entries that match it whatever the case, else name as given.
  std::string nameOnDisk(const std::string& name) const;
  // What stands at name, never following a link (FileStatus::link tells of one).
  FileStatus status(const std::string& name) const;
  // The entries (without "." and ".."), whose names match the mask, sorted by name; links are
  // described as links. On failure no entries and *error (when given) set.
  std::vector<FolderEntry> list(std::string_view mask = "*", int* error = nullptr) const;

  // Creates the sub-folder name (EEXIST when anything stands there, a link included).
  int makeFolder(const std::string& name, unsigned permissions = 0777) const;
  // Removes the entry name that is no folder; a symbolic link is removed itself, never what it
  // leads to. EISDIR for a folder.
  int removeFile(const std::string& name) const;
  // Removes the empty sub-folder name; a link there is not removed (ENOTDIR).
  int removeFolder(const std::string& name) const;
  // Renames the entry from of this folder to toName in folder to (which may be this one).
  // replace false: nothing that stands at toName is replaced (EEXIST). replace true: a file
  // there is replaced, but a symbolic link is refused (ELOOP) and a folder too (EISDIR), asked
  // at the last moment before the rename.
  int rename(const std::string& from, const FolderHandle& to, const std::string& toName, bool replace) const;

  // Opens the regular file name to be read. A symbolic link answers ELOOP (O_NOFOLLOW), a
  // folder EISDIR, anything else that is no regular file (a device, a pipe, a socket) ENXIO,
  // as OpenFile and the table engine answer it (EINVAL stays a name that is no single one);
  // nothing is read before the open descriptor has been checked.
  int openRead(const std::string& name, OpenFile& file) const;
  // Creates the file name new (O_CREAT|O_EXCL|O_NOFOLLOW: EEXIST when anything stands there,
  // a link included), open for reading and writing, with permissions less the process's mask.
  int createNew(const std::string& name, OpenFile& file, unsigned permissions = 0666) const;
  // Creates a new hidden file for content that is to take the place of name, named by
  // runtime::temporaryNameFor (random characters nobody can guess), made as createNew makes a
  // file; temporary gets
  // its name in this folder.
  int createTemporary(const std::string& name, OpenFile& file, std::string& temporary,
                      unsigned permissions = 0600) const;
  // Copies the regular file from of folder source (opened as openRead opens it) into a new
  // temporary file of this folder made for name (createTemporary), flushed, with the source's
  // read and write bits for group and others or fewer (no execute or set-id bits, less the
  // process's mask; the owner always reads and writes the copy). The caller
  // renames the temporary into place or removes it; on a failure nothing is left behind.
  int copyToTemporary(const FolderHandle& source, const std::string& from, const std::string& name,
                      std::string& temporary) const;
  // The same copy into the new file newName of this folder (createNew: EEXIST when anything
  // stands there), for a writer that named its file before making it; on a failure nothing is
  // left behind.
  int copyInto(const FolderHandle& source, const std::string& from, const std::string& newName) const;
  // Flushes the folder's entries, so that a created or renamed entry survives a crash.
  int sync() const;
  // Gives the regular file name the group and permission bits of the regular file like (both
  // entries of this folder, neither followed through a link), for a file that is to take
  // like's place: the group first (EPERM when this user may not give it that group), then the
  // mode. 0 or the errno value.
  int adoptGroupAndMode(const std::string& name, const std::string& like) const;

 private:
  // openRead, handing back what the system told of the open file.
  int openRead(const std::string& name, OpenFile& file, struct ::stat* status) const;
  // copyToTemporary's and copyInto's copy: newName "" makes a temporary for name, else newName
  // itself; the name made goes into made.
  int copyFile(const FolderHandle& source, const std::string& from, const std::string& name, const std::string& newName,
               std::string& made) const;

  int fd_ = -1;
  std::string path_;
  std::string failedAt_;
};

// A folder that could not be opened or made, in words naming it: "<path> is a symbolic link
// where a folder belongs: nothing is written through it" (ELOOP), "<path> is not a folder"
// (ENOTDIR), else "<path>: " and the system's description.
std::string folderFailureText(const std::string& path, int error);
// A file that could not be read, in words naming it: "<path> is a symbolic link: nothing is
// read through it" (ELOOP), "<path> is not a regular file" (ENXIO, EISDIR), else "<path>: "
// and the system's description.
std::string readFailureText(const std::string& path, int error);

}  // namespace sys
