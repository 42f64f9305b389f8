// Files and folders as the system sees them on Linux: an existing file or folder is found
// whatever the case of its name (data copied from Windows keeps working), masks such as
// "*.DBF" match case-insensitively, and whole-file writes are atomic and durable.
// Paths use "/"; functions that report a failure answer the errno value (0 = success).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// The system's description of an error number ("No such file or directory").
std::string errorText(int code);

// Compares two names ignoring the case of the ASCII letters.
bool equalsNoCase(std::string_view a, std::string_view b);

// "*" matches any run of characters, "?" exactly one; letters match whatever their case.
// "*.*" (like "*") matches every name, also one without a dot.
bool matchesMask(std::string_view name, std::string_view mask);

// The path as it exists on disk: each component that exists in another case is replaced by
// its name on disk (an exact match wins; among several others the first by name). From the
// first component that does not exist, the rest is kept as given, so a new file is created
// with the name the caller chose. A trailing "/" is kept.
std::string resolvePath(const std::string& path);

// A folder as the system finds it: links resolved as far as the path exists, "." and ".."
// taken away, without a trailing "/" ("/" for the top).
std::string canonicalFolder(const std::string& path);
// Whether folder is other or a folder above it (both as canonicalFolder gives them).
bool isAtOrAbove(const std::string& folder, const std::string& other);

// Whether a file (anything but a folder) or a folder exists, whatever the case of its path.
bool fileExists(const std::string& path);
bool folderExists(const std::string& path);

struct FolderEntry {
  std::string name;     // as on disk
  bool folder = false;  // a folder (a symbolic link to one counts as a link, not a folder)
  bool hidden = false;  // name starts with "."
  bool link = false;    // a symbolic link
};

// Entries of a folder (without "." and ".."), whose names match the mask, sorted by name.
// On failure answers no entries and sets *error (when given) to the errno value.
std::vector<FolderEntry> listFolder(const std::string& folder, std::string_view mask = "*", int* error = nullptr);
// The same, of the open folder folderFd (FolderHandle's; the descriptor stays open).
std::vector<FolderEntry> listFolderAt(int folderFd, std::string_view mask, int* error);

// What the system tells of a path as given (no case is resolved); a symbolic link is followed
// unless followLinks is false, and then described itself.
struct FileStatus {
  int error = 0;  // errno when the path could not be examined (nothing else is set)
  bool folder = false;
  bool plainFile = false;    // a regular file: no folder, link, device, pipe or socket
  bool link = false;         // a symbolic link (only when links are not followed)
  unsigned permissions = 0;  // the permission bits, 07777
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the last write, in seconds since 1970 UTC

  bool exists() const { return error == 0; }
};
FileStatus fileStatus(const std::string& path, bool followLinks = true);
// Who made a file and when: its owner's user id and its birth in nanoseconds since 1970 UTC (0
// when the file system does not keep it), for a writer that must tell the files its own run made
// from files that stood there before (a journal's run made only files born after the journal).
struct FileOrigin {
  unsigned owner = 0;
  std::int64_t born = 0;
};
// The same, of name relative to the open folder folderFd (FolderHandle's, or AT_FDCWD).
FileStatus fileStatusAt(int folderFd, const std::string& name, bool followLinks);
// Changes the permission bits of the file or folder at path on the entry itself, opened
// without following a symbolic link at its name (ELOOP; a device, pipe or socket ENXIO):
// change gets the bits it has (07777) and answers those it is to have, so that what is read
// and what is set are one file, and a link put at the name meanwhile changes nothing. 0 or
// errno. No mode is ever set by name: a chmod by path follows a link put there.
// ENOSYS when this system offers no way to set a mode on the entry itself (no /proc and no
// fchmodat2): nothing is then set by name instead.
int changePermissions(const std::string& path, const std::function<unsigned(unsigned)>& change);
// A failed changePermissions in words naming path and why, ENOSYS and ELOOP in this folder's
// own words.
std::string permissionsFailureText(const std::string& path, int error);
// The ways changePermissions sets a mode on the open entry: procFdFolder is where the process's
// descriptors are named ("" skips that way); fchmodat2 whether the kernel call is tried when
// that folder is not there. A test walks other routes through SystemSteps (system_steps.h).
struct PermissionRoutes {
  std::string procFdFolder = "/proc/self/fd/";
  bool fchmodat2 = true;
};
// Why this process may not both read and write the file or folder at path (for a folder:
// list, enter and change its entries), as the system judges it (the superuser may), in words
// naming the path, the account, the mode and the owner: "<path> may not be written by ann: it
// is mode 0444, owned by root", "... may not be read or written by ann: ...", "<path> may not
// be written: it lies on a file system mounted read-only". Empty when it may, or when nothing
// is there. A link at path is judged by what it leads to.
std::string readWriteRefusal(const std::string& path);
// The same judgement with what refuses and what mends it. A path that cannot even be looked at
// for a permission is refused by the first folder on its way this process may not enter (a
// folder another start made, as root, in the user's home): "<path> cannot be reached by ann:
// <folder> may not be entered: it is mode 0700, owned by root". Nothing is refused (words
// empty) when the process may, or when nothing is there.
struct AccessRefusal {
  std::string words;      // as readWriteRefusal answers
  std::string at;         // what refuses: path itself, or the folder on its way
  bool folder = false;    // at is a folder
  bool anothers = false;  // at belongs to another account than this process's
  bool readOnlyMount = false;
  // What mends it, as the user does it: another's that lies in a folder of the user's own (a
  // start under sudo made ~/.local root's) is given back, "give it back to ann (sudo chown -R
  // ann: <at>)"; another's anywhere else (/home or any folder above the home, the home itself,
  // another account's) is asked for, never taken over: "ask this computer's administrator (root
  // owns /home) to let ann write in it", "ask bob, who owns <at>, to let ann enter it"; the
  // user's own, "give yourself the permission it lacks (chmod u+w <at>)"; "mount its file
  // system for writing". In lower case, to be put into a sentence.
  std::string mend;
  explicit operator bool() const { return !words.empty(); }
};
AccessRefusal accessRefusal(const std::string& path);
// Whether this process may write the existing file as the system judges it (the superuser may
// write a file without write permission): 0, or errno such as EACCES.
int writeAccess(const std::string& path);

// The process's file-creation mask (umask), read without changing it.
unsigned creationMask();
// Sets the process's file-creation mask (umask) and answers the one it replaces. Meant for the
// very start of the program, before any other thread runs.
unsigned setCreationMask(unsigned mask);

// Whether path is a folder of this process's user that no one else may enter or change (no
// permission for group and others), itself no symbolic link: a folder whose content only this
// user can have put there, as a runtime folder must be.
bool isPrivateFolder(const std::string& path);

// Creates one folder level (its parent must exist). 0 or errno.
int makeFolder(const std::string& path);
// Removes a file or a symbolic link; 0 or errno.
int removeFile(const std::string& path);
// Removes an empty folder; 0 or errno.
int removeFolder(const std::string& path);

// Every writer here creates its file new (O_EXCL, never through a name someone else may have
// put there) and renames it into place; a symbolic link where the file goes is neither written
// through nor replaced: the write answers ELOOP, which writeFailureText puts in words.

// A failed write of path in words naming it: "<path> is a symbolic link: nothing is written
// through it" for ELOOP, else "<path>: " and the system's description.
std::string writeFailureText(const std::string& path, int error);

// A new content for a file, written piece by piece into a new hidden file beside it (a name
// nobody can guess, created with O_EXCL) and put in its place only by commit(): flushed, given
// the old file's permissions (a new file gets the usual ones), renamed over the old one, the
// folder entry flushed. Readers see the old or the new content, never a mixture; dropped
// without commit (a failure, a cancel, a crash) it leaves the old file as it was and removes
// what it wrote. A file or folder that may not be written is refused at begin(), as writing in
// place would be, and so is a symbolic link (ELOOP, also one put there before commit()). Every
// step answers 0 or errno; after a failure the later steps answer it again. A private file
// (privateFile) is readable and writable by its owner only (0600), whatever the old one was.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path, bool privateFile = false);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The new file gets exactly these permission bits (07777), whatever the old one had; set on
  // its descriptor before it is renamed into place. Called before commit().
  void usePermissions(unsigned permissions);

  int begin();
  int write(std::string_view bytes);
  int commit();
  // The path of the file being replaced, as on disk.
  const std::string& target() const { return target_; }
  // The hidden file the new content goes into, from begin() to commit(); a writer that opens
  // it by name (the print engine) writes there just the same.
  const std::string& temporary() const { return temp_; }

 private:
  void drop();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  int mode_ = -1;  // the permissions the new file gets; -1: the old file's, or the usual ones
};

// Replaces the whole file atomically with the bytes (a FileReplacement). 0 or errno.
int writeFileAtomic(const std::string& path, std::string_view bytes);
// The same, the new file given exactly these permission bits (FileReplacement::usePermissions).
int writeFileAtomic(const std::string& path, std::string_view bytes, unsigned permissions);

// Flushes the folder that holds path, so a created or renamed entry survives a crash.
int syncFolderOf(const std::string& path);

// Copies a file to target through a new temporary file beside it (as FileReplacement makes)
// that is flushed and then renamed over the target (an existing target of another case is
// replaced under its own name), so the target is always either the old or the complete new
// copy. The source is read only when it is a regular file: a symbolic link there answers ELOOP
// and a device, pipe or socket ENXIO (FolderHandle::openRead; readFailureText puts them in
// words). The copy gets the usual permissions, but never more for group and others than the
// source gives them. A target that is a symbolic link is refused (ELOOP) and stays as it was,
// as does what it leads to. 0 or errno.
int copyFileReplacing(const std::string& from, const std::string& to);
// Writes the bytes as a file of that name that did not exist: into a hidden file made new
// beside it (never through a link), flushed, readable by this user only, then renamed to the
// name without replacing anything found there (whatever made it, also meanwhile: EEXIST, and
// what was there stays as it was), the folder entry flushed. 0 or errno; nothing is left
// behind on a failure.
int writeFileNew(const std::string& path, std::string_view bytes);
// Renames a file to a name nothing stands at (EEXIST otherwise, the file keeping its name). 0
// or errno; on a failure the file has its one old name.
int renameNew(const std::string& from, const std::string& to);
// The same, of from relative to the open folder fromFd and to relative to toFd (FolderHandle's,
// or AT_FDCWD).
int renameNewAt(int fromFd, const std::string& from, int toFd, const std::string& to);

// Makes a new folder, readable by this user only, named prefix and a few random characters,
// in parent (the system's temporary folder when empty). Its path ending with "/", or "" when
// it cannot be made.
std::string makeTemporaryFolder(const std::string& prefix, const std::string& parent = {});

}  // namespace sys
