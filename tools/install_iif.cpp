// The install-information file of INSTALL, only ever read: its values, the [dirs] folders and
// the [install] or [uninstall] files, each refused when it would leave the root, and whether
// every file to install is in the delivery.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/kelpathspec.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "tools/install.h"

namespace {

// The longest value the install-information file answers.
constexpr std::size_t kInstallIifValueMax = 127;

// A relative path of the install-information file, which may be written with "\" or "/".
std::string installSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

// Sections and keys are stored trimmed and upper-cased, so iifValue can compare them exactly. A
// file that cannot be opened leaves iif_ empty, and every later lookup then answers "".
void INSTALL::iifRead() {
  iif_.clear();
  std::ifstream in(sys::resolvePath(FILEIIFNAME), std::ios::binary);
  std::string section;
  for (std::string line; std::getline(in, line);) {
    line = text::trim(line);
    if (!line.empty() && line.back() == '\r') line = text::trim(line.substr(0, line.size() - 1));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // For "[dirs]" close is 5, so 4 characters are taken from position 1. A heading without "]"
      // takes the rest of the line.
      section = text::upper(text::trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    // Split at the first "=", so a value may itself contain more of them.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = text::trim(line.substr(equals + 1));
    // The cut can leave a blank at the end, hence the second trim.
    if (value.size() > kInstallIifValueMax) value = text::trim(value.substr(0, kInstallIifValueMax));
    iif_.push_back({section, {text::upper(text::trim(line.substr(0, equals))), value}});
  }
}

std::string INSTALL::iifValue(const std::string& section, const std::string& key) const {
  const std::string s = text::upper(section);
  const std::string k = text::upper(key);
  // The first of duplicate entries wins, and a missing key looks the same as an empty value.
  for (const auto& [entrySection, entry] : iif_)
    if (entrySection == s && entry.first == k) return entry.second;
  return {};
}

void INSTALL::ARRAYSFILL() {
  const auto count = [this](const char* key) {
    // Text that is no number counts as 0, and 99 is the highest number the two-digit keys can
    // name.
    const int n = std::atoi(iifValue("sysinfo", key).c_str());
    return n < 0 ? 0 : (n > 99 ? 99 : n);
  };
  if (const int dirs = count("number_dirs"); dirs > 0) {
    // A folder that is refused or not flagged leaves its slot empty, so dir03 stays at index 2;
    // readers must skip empty slots.
    DIRSARRAY.assign(static_cast<std::size_t>(dirs), std::string());
    for (int i = 1; i <= dirs; ++i) {
      const std::string value = iifValue("dirs", "dir" + text::zeroPadded(static_cast<std::uint64_t>(i), 2));
      // The last character is the flag and the one before it a separator of any kind: "backup,1"
      // gives "backup". The size test keeps the subtraction below from wrapping.
      if (value.size() >= 2 && value.back() == '1') {
        const std::string folder = text::trim(installSlashes(value.substr(0, value.size() - 2)));
        if (folder.empty()) continue;
        if (staysBelowRoot(folder)) DIRSARRAY[static_cast<std::size_t>(i - 1)] = FORMATPATH(folder);
        else SETUPLOG.WRITELOG("Folder refused, it leaves the Installation Folder: " + logSafe(folder), false);
      }
    }
  }
  const auto entries = [&](const char* section, int files) {
    std::vector<std::string> list(static_cast<std::size_t>(files));
    for (int i = 1; i <= files; ++i)
      list[static_cast<std::size_t>(i - 1)] =
          installSlashes(iifValue(section, "file" + text::zeroPadded(static_cast<std::uint64_t>(i), 2)));
    return list;
  };
  // The uninstall knows the installed files too: they are the installation's to remove.
  if (const int files = count("number_install"); files > 0) installEntries_ = entries("install", files);
  // When the count is 0 the earlier list stays as it was. In an uninstall these entries become the
  // rm lines of BATCHTEXT.
  if (const int files = count(INSTALLMODE ? "number_install" : "number_uninstall"); files > 0)
    FILESARRAY = entries(INSTALLMODE ? "install" : "uninstall", files);
}

// "system/SysLocks.dbf" and its .cdx both give "SYSTEM/SYSLOCKS", so madeByInstallation can match
// a companion file to the table it belongs to.
std::string INSTALL::tableFamily(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  // A dot followed by a slash belongs to a folder name, not to an extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  const std::string extension = text::upper(path.substr(dot + 1));
  if (extension != "DBF" && extension != "CDX" && extension != "FPT") return {};
  return text::upper(path.substr(0, dot));
}

// Judges the text alone and splits only at "/", so backslashes must be converted first; links are
// left to openBelowRoot.
bool INSTALL::staysBelowRoot(const std::string& relative) {
  if (relative.empty() || relative.front() == '/' || relative.front() == '~') return false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t slash = std::min(relative.find('/', start), relative.size());
    // The whole piece is compared: "a/../b" is refused, "..a" passes.
    if (relative.compare(start, slash - start, "..") == 0) return false;
    start = slash + 1;
  }
  return true;
}

std::string INSTALL::FILENAME(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool INSTALL::FILESDATAEXIST() {
  // An empty list fails, so an unreadable information file never passes as a complete delivery.
  if (FILESARRAY.empty()) return false;
  for (const std::string& entry : FILESARRAY) {
    if (!entry.empty() && !staysBelowRoot(entry)) {
      SETUPLOG.WRITELOG("Refused File, it leaves the Installation Folder: " + logSafe(entry), false);
      return false;
    }
    const std::string name = FILENAME(entry);
    // The delivery is looked up by bare file name, without the entry's folder. A gap in the
    // numbering gives an empty name and fails here too.
    if (name.empty() || !sys::fileExists(DELIVERY + name)) {
      SETUPLOG.WRITELOG("Missing File: " + logSafe(entry), false);
      return false;
    }
  }
  return true;
}
