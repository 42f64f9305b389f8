/*
 * Splits a full path at its last slash and at the last dot of the file name, and asks the file
 * system for the size of the joined path.
 */
#include "core/filespec.h"

#include "platform/system/file_system.h"

void FILESPEC::setFullPath(const std::string& fullPath) {
  drive_.clear();
  const std::size_t slash = fullPath.rfind('/');
  path_ = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  // The last dot counts: "a.tar.gz" gives the name "a.tar" and the extension ".gz".
  if (dot == std::string::npos || dot == 0) {
    name_ = file;
    extension_.clear();
  } else {
    name_ = file.substr(0, dot);
    extension_ = file.substr(dot);
  }
}

std::uint64_t FILESPEC::SIZE() const {
  const sys::FileStatus status = sys::fileStatus(sys::resolvePath(FULLPATH()));
  return status.exists() && !status.folder ? status.size : 0;
}
