/*
 * Keeps typed text as files whose names alone carry their state: one prefix while the user has yet
 * to answer, another afterwards. No separate list has to be kept in step, since listing filters on
 * the first prefix and marking swaps it. Folder and name are joined as plain text, so a folder
 * must end with its separator.
 */
#include "app/kept_edits.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/runtime/cp1252.h"
#include "platform/system/file_system.h"

namespace app {
namespace {

constexpr const char* kUnsavedPrefix = "UNSAVED-";
constexpr const char* kKeptPrefix = "KEPT-";
constexpr const char* kKeptExtension = ".TXT";

// Year first and fixed-width fields make text order follow time order: 5 March 2024, 14:07:09
// gives "240305-140709".
std::string keptEditStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (const std::tm* at = std::localtime(&now)) local = *at;
  char stamp[32];
  const std::size_t size = std::strftime(stamp, sizeof stamp, "%y%m%d-%H%M%S", &local);
  return std::string(stamp, size);
}

}  // namespace

std::string keepEdit(const std::string& folder, const std::string& text) {
  if (folder.empty() || text.empty()) return {};
  const std::string bytes = runtime::Cp1252::toUtf8(text);
  const std::string stem = folder + kUnsavedPrefix + keptEditStamp();
  // Only a name already taken leads to another try, from the plain stem through "-2" to "-99"; any
  // other error would most likely meet each name alike, so it ends the search.
  for (int n = 1; n < 100; ++n) {
    const std::string path = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + kKeptExtension;
    const int error = sys::writeFileNew(path, bytes);
    if (error == 0) return path;
    if (error != EEXIST) return {};
  }
  return {};
}

std::vector<std::string> keptEditsToOffer(const std::string& folder) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  const std::string prefix = kUnsavedPrefix;
  for (const sys::FolderEntry& entry : sys::listFolder(folder, prefix + "*" + kKeptExtension))
    if (!entry.folder && !entry.link && entry.name.rfind(prefix, 0) == 0 &&
        sys::fileStatus(folder + entry.name, false).plainFile)
      names.push_back(entry.name);
  // The stamp in the name orders them by time.
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = folder + name;
  return names;
}

// "logs/UNSAVED-240305-140709.TXT" becomes "logs/KEPT-240305-140709.TXT". A name without the
// prefix comes back unchanged, which markKeptEditAnswered reads as nothing to rename.
std::string answeredKeptEditPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
  const std::string prefix = kUnsavedPrefix;
  if (path.compare(at, prefix.size(), prefix) != 0) return path;
  return path.substr(0, at) + kKeptPrefix + path.substr(at + prefix.size());
}

std::string markKeptEditAnswered(const std::string& path) {
  const std::string answered = answeredKeptEditPath(path);
  if (answered == path || sys::renameNew(path, answered) != 0) return {};
  return answered;
}

}  // namespace app
