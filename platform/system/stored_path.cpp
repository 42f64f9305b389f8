#include "platform/system/stored_path.h"

#include "platform/runtime/cp1252.h"
#include "platform/system/file_system.h"

namespace sys {

namespace {

bool somethingStandsAt(const std::string& path) { return fileExists(path) || folderExists(path); }

}  // namespace

std::string storedPath(std::string_view value) {
  std::string written(value);
  if (runtime::Cp1252::isUtf8(written) || somethingStandsAt(written)) return written;
  // A folder still to be made (a backup folder) is made with the name the user sees.
  return runtime::Cp1252::toUtf8(written);
}

}  // namespace sys
