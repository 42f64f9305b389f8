#include "data/backup_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "data/backup_paths.h"
#include "platform/system/file_system.h"

namespace data {
namespace {

using backuppath::belowRoot;
using backuppath::isDefaultBackup;

bool holdsFolder(const std::vector<sys::FolderIdentity>& list, const sys::FolderIdentity& one) {
  return std::find(list.begin(), list.end(), one) != list.end();
}

// The identities of the folder at path (opened as given) and of every folder above it;
// nothing when it cannot be opened.
std::vector<sys::FolderIdentity> lineageOf(const std::string& path) {
  std::vector<sys::FolderIdentity> found;
  sys::FolderHandle folder;
  if (path.empty() || folder.openTrusted(path) != 0) return found;
  folder.lineage(found);
  return found;
}

// How deep below the root the installation's own folders are gathered: its folders and theirs
// (the installation lays out no deeper ones).
constexpr int kInstallationDepth = 3;

// The identities of the folders of the installation other than its backup folder (and what
// lies below it), below folder, walked through no link.
void installationFolders(const sys::FolderHandle& folder, int depth, bool top,
                         std::vector<sys::FolderIdentity>& found) {
  if (depth == 0) return;
  for (const sys::FolderEntry& entry : folder.list()) {
    if (!entry.folder || (top && sys::equalsNoCase(entry.name, "backup"))) continue;
    sys::FolderHandle child;
    sys::FolderIdentity identity;
    if (folder.openChild(entry.name, child) != 0 || child.identity(identity) != 0) continue;
    found.push_back(identity);
    installationFolders(child, depth - 1, false, found);
  }
}

const char* const kRefusedData = "it is the data folder, which holds the tables themselves, or a folder inside it";
const char* const kRefusedInside = "it is a folder of the installation other than its backup folder";

// The refusal of a folder whose lineage (itself first, the top last) is given; exists: the
// folder itself is the first of it (false: the nearest folder above a folder not made yet,
// which is the installation's own backup folder when isDefault).
// childOfBackup: a folder directly below the installation's backup folder may take copies (the
// system tables' copies go into its system/).
std::string judged(const std::vector<sys::FolderIdentity>& lineage, bool exists, bool isDefault,
                   const std::string& root, bool childOfBackup = false) {
  if (lineage.empty()) return {};
  const sys::FolderIdentity& folder = lineage.front();
  if (exists) {
    if (lineage.size() == 1) return "it is the top folder of the system";
    if (const char* home = std::getenv("HOME"); home && *home && holdsFolder(lineageOf(home), folder))
      return "it is your home folder or a folder above it";
  }
  if (root.empty()) return {};
  sys::FolderHandle top;
  if (top.openTrusted(root) != 0) return {};
  std::vector<sys::FolderIdentity> installation;
  top.lineage(installation);
  if (exists && holdsFolder(installation, folder)) return "it is the Installation Folder or a folder above it";
  // The live tables are wherever the data folder leads, a link at its name followed as the
  // tables' opens follow it.
  sys::FolderHandle data;
  sys::FolderIdentity dataFolder;
  if (data.openTrusted(root + "data/") == 0 && data.identity(dataFolder) == 0 && holdsFolder(lineage, dataFolder))
    return kRefusedData;
  // A folder of the installation wherever it is mounted: the lineage of a second mount of
  // system/ never passes the root, but the folder is the same by device and inode.
  std::vector<sys::FolderIdentity> own;
  installationFolders(top, kInstallationDepth, true, own);
  for (const sys::FolderIdentity& above : lineage)
    if (holdsFolder(own, above)) return kRefusedInside;
  if (installation.empty() || !holdsFolder(lineage, installation.front())) return {};
  if (!exists) return isDefault ? std::string() : kRefusedInside;
  sys::FolderHandle backup;
  sys::FolderIdentity backupFolder;
  if (backup.openBelow(top, "backup") == 0 && backup.identity(backupFolder) == 0 && backupFolder == folder) return {};
  if (childOfBackup && backup.isOpen() && lineage.size() > 1 && lineage[1] == backupFolder) return {};
  return kRefusedInside;
}

// Opens folder as a backup folder: below root through no link when its text lies there, else
// as given. 0 or the errno (into.failedAt() names the component).
int openFolder(const std::string& folder, const std::string& root, bool create, sys::FolderHandle& into) {
  std::string relative;
  if (belowRoot(folder, root, relative)) {
    sys::FolderHandle top;
    if (const int error = top.openTrusted(root); error != 0) return error;
    return into.openBelow(top, relative, create);
  }
  if (create && !sys::folderExists(folder)) sys::makeFolder(folder);
  if (create && !sys::folderExists(folder)) {
    // The user's own folder, made as the path says, folders above it included.
    const std::vector<std::string> parts = backuppath::parts(folder);
    for (std::size_t i = 1; i <= parts.size(); ++i) sys::makeFolder("/" + backuppath::joined(parts, 0, i));
  }
  return into.openTrusted(folder);
}

}  // namespace

std::string backupFolderJudgement(const sys::FolderHandle& opened, const std::string& root) {
  std::vector<sys::FolderIdentity> lineage;
  if (const int error = opened.lineage(lineage); error != 0 && lineage.empty())
    return sys::folderFailureText(opened.path(), error);
  return judged(lineage, true, false, root, true);
}

std::string openBackupFolder(const std::string& folder, const std::string& root, bool create, sys::FolderHandle& into) {
  into.close();
  if (folder.empty()) return "backup folder was refused (it is the top folder of the system)";
  int error = openFolder(folder, root, false, into);
  if (error == ENOENT && create) {
    // Nothing is made for a folder that would be refused.
    if (const std::string why = backupFolderRefusal(folder, root); !why.empty())
      return "backup folder " + folder + " was refused (" + why + ")";
    error = openFolder(folder, root, true, into);
  }
  if (error != 0)
    return "backup folder " + folder +
           " cannot be opened: " + sys::folderFailureText(into.failedAt().empty() ? folder : into.failedAt(), error);
  std::vector<sys::FolderIdentity> lineage;
  if (const int error = into.lineage(lineage); error != 0 && lineage.empty()) {
    into.close();
    return "backup folder " + folder + " cannot be opened: " + sys::folderFailureText(folder, error);
  }
  if (const std::string why = judged(lineage, true, false, root); !why.empty()) {
    into.close();
    return "backup folder " + folder + " was refused (" + why + ")";
  }
  return {};
}

std::string backupFolderRefusal(const std::string& target, const std::string& root) {
  if (target.empty()) return "it is the top folder of the system";
  // The folder itself, or the nearest folder above it that exists.
  std::string folder = target;
  for (bool exists = true;; exists = false) {
    sys::FolderHandle opened;
    const int error = openFolder(folder, root, false, opened);
    if (error == 0) {
      // A folder not made yet that the text puts inside the installation is made below the
      // root: refused unless it is the installation's own backup folder.
      std::string relative;
      if (!exists && belowRoot(target, root, relative)) {
        if (sys::equalsNoCase(relative.substr(0, relative.find('/')), "data")) return kRefusedData;
        if (!isDefaultBackup(target, root)) return kRefusedInside;
      }
      std::vector<sys::FolderIdentity> lineage;
      opened.lineage(lineage);
      return judged(lineage, exists, isDefaultBackup(target, root), root);
    }
    if (error != ENOENT && error != ENOTDIR) return sys::folderFailureText(opened.failedAt(), error);
    const std::vector<std::string> parts = backuppath::parts(folder);
    if (parts.empty()) return {};
    folder = "/" + backuppath::joined(parts, 0, parts.size() - 1);
  }
}

}  // namespace data
