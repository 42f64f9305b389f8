/*
 * Splits paths into components and compares them one by one from the top, so that /opt/app2 does
 * not count as lying below /opt/app.
 */
#include "data/backup_paths.h"

#include "platform/system/file_system.h"

namespace data::backuppath {

std::vector<std::string> parts(const std::string& path) {
  std::vector<std::string> found;
  if (path.empty() || path.front() != '/') return found;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (part == "..") {
      // A ".." with nothing left to remove is dropped: "/../a" gives just "a".
      if (!found.empty()) found.pop_back();
    } else if (!part.empty() && part != ".") {
      found.push_back(part);
    }
    at = slash + 1;
  }
  return found;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += (i == from ? "" : "/") + parts[i];
  return text;
}

bool belowRoot(const std::string& folder, const std::string& root, std::string& relative) {
  const std::vector<std::string> own = parts(folder), top = parts(root);
  // With no root components the loop below would compare nothing and accept every folder, so a
  // root of "/" or a relative one answers false.
  if (root.empty() || top.empty() || own.size() < top.size()) return false;
  for (std::size_t i = 0; i < top.size(); ++i)
    if (!sys::equalsNoCase(own[i], top[i])) return false;
  // Keeps the folder's own case; "" when folder is the root itself.
  relative = joined(own, top.size(), own.size());
  return true;
}

bool isDefaultBackup(const std::string& folder, const std::string& root) {
  std::string relative;
  // The whole remainder must match, so "backup/old" answers false.
  return belowRoot(folder, root, relative) && sys::equalsNoCase(relative, "backup");
}

}  // namespace data::backuppath
