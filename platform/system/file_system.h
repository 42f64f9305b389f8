// Files and folders as the system sees them on Linux: an existing file or folder is found
// whatever the case of its name (data copied from Windows keeps working), masks such as
// "*.DBF" match case-insensitively, and whole-file writes are atomic and durable.
// Paths use "/"; functions that report a failure answer the errno value (0 = success).
#pragma once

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

// Whether a file (anything but a folder) or a folder exists, whatever the case of its path.
bool fileExists(const std::string& path);
bool folderExists(const std::string& path);

struct FolderEntry {
  std::string name;      // as on disk
  bool folder = false;   // a folder (a symbolic link to one counts as a link, not a folder)
  bool hidden = false;   // name starts with "."
  bool link = false;     // a symbolic link
};

// Entries of a folder (without "." and ".."), whose names match the mask, sorted by name.
// On failure answers no entries and sets *error (when given) to the errno value.
std::vector<FolderEntry> listFolder(const std::string& folder, std::string_view mask = "*",
                                    int* error = nullptr);

// Creates one folder level (its parent must exist). 0 or errno.
int makeFolder(const std::string& path);
// Removes a file or a symbolic link; 0 or errno.
int removeFile(const std::string& path);
// Removes an empty folder; 0 or errno.
int removeFolder(const std::string& path);

// A new content for a file, written piece by piece into a hidden file beside it and put in its
// place only by commit(): flushed, given the old file's permissions (a new file gets the usual
// ones), renamed over the old one, the folder entry flushed. Readers see the old or the new
// content, never a mixture; dropped without commit (a failure, a cancel, a crash) it leaves the
// old file as it was and removes what it wrote. A file or folder that may not be written is
// refused at begin(), as writing in place would be. Every step answers 0 or errno; after a
// failure the later steps answer it again.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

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
};

// Replaces the whole file atomically with the bytes (a FileReplacement). 0 or errno.
int writeFileAtomic(const std::string& path, std::string_view bytes);

// Flushes the folder that holds path, so a created or renamed entry survives a crash.
int syncFolderOf(const std::string& path);

}  // namespace sys
