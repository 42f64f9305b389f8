// A file name split into its parts: folder path, name and extension. Paths use "/"; the folder
// part ends with "/". There are no drive letters on this system, so the drive part stays empty
// unless a caller sets one.
#pragma once

#include <cstdint>
#include <string>

class FILESPEC {
 public:
  FILESPEC() = default;
  explicit FILESPEC(const std::string& fullPath) { setFullPath(fullPath); }

  // Drive + folder + name + extension.
  std::string FULLPATH() const { return drive_ + path_ + name_ + extension_; }
  const std::string& DRIVE() const { return drive_; }
  // The folder, ending with "/" ("" for a bare file name).
  const std::string& PATH() const { return path_; }
  // Name and extension ("notes.log").
  std::string FILENAME() const { return name_ + extension_; }
  // The name without its extension ("notes").
  const std::string& NAME() const { return name_; }
  // The extension with its dot (".log"); "" when there is none. A leading dot names a hidden
  // file and is no extension.
  const std::string& EXTENSION() const { return extension_; }
  // Bytes of the file on disk (found whatever the case of its name); 0 when it is missing.
  std::uint64_t SIZE() const;

  void setFullPath(const std::string& fullPath);
  void setDrive(const std::string& drive) { drive_ = drive; }
  void setPath(const std::string& path) { path_ = path; }

 private:
  std::string drive_;
  std::string path_;
  std::string name_;
  std::string extension_;
};
