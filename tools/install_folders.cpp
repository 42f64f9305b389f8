// The folders and files INSTALL lays out: the root and the [dirs] folders made for the user
// alone, each reached a step at a time without following a link, the root made private, and
// each delivered file copied into place (never over a file that stands there).
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "tools/install.h"

namespace {

// What the user can do about a folder that could not be made in parent, by the cause.
std::string installFolderMend(const std::string& parent, const std::string& failed, int error,
                              const std::string& name) {
  const std::string again = ", then start " + name + " again.";
  switch (error) {
    case EACCES:
    case EPERM:
      return "You may not write in " + parent + ": see its owner and mode (ls -ld), give yourself write permission " +
             "on it when it is yours (chmod u+w), or have its owner do so" + again;
    case EROFS: return parent + " lies on a disk mounted read-only: mount it for writing" + again;
    case ENOSPC:
    case EDQUOT: return "The disk of " + parent + " is full: free some space on it" + again;
    case ELOOP: return "Put the folder itself at " + failed + " in place of the link" + again;
    case ENOTDIR:
    case EEXIST: return "Move what stands at " + failed + " out of the way" + again;
    default: return "Mend the cause" + again;
  }
}

}  // namespace

int INSTALL::makePrivateFolder(const sys::FolderHandle& from, const std::string& relative, sys::FolderHandle& made,
                               std::string& failedAt) const {
  // Each missing level is made for the user alone (0700), whatever the process's mask, and
  // opened without following a link: a link where a folder belongs is refused.
  sys::FolderHandle at;
  if (const int error = at.openBelow(from, std::string()); error != 0) {
    failedAt = from.path();
    return error;
  }
  std::size_t begin = 0;
  while (begin < relative.size()) {
    const std::size_t slash = std::min(relative.find('/', begin), relative.size());
    const std::string component = relative.substr(begin, slash - begin);
    begin = slash + 1;
    if (component.empty()) continue;
    const std::string name = at.nameOnDisk(component);
    failedAt = at.path() + name;
    if (!at.status(name).exists())
      if (const int error = at.makeFolder(name, 0700); error != 0 && error != EEXIST) return error;
    sys::FolderHandle child;
    if (const int error = at.openChild(name, child); error != 0) return error;
    at = std::move(child);
  }
  failedAt.clear();
  made = std::move(at);
  return 0;
}

bool INSTALL::DIRSCREATE() {
  dirsFailure_.clear();
  // The root is the user's choice and is trusted as it is reached: the levels of it that are
  // missing are made below the nearest folder that stands. Each folder below it is opened a
  // step at a time, so that a link where one belongs is refused, not followed to wherever it
  // leads.
  std::string standing = INSTALLROOT;
  while (standing.size() > 1 && standing.back() == '/') standing.pop_back();
  std::string missing;
  while (standing.size() > 1 && !sys::fileStatus(sys::resolvePath(standing), true).exists()) {
    const std::size_t slash = standing.find_last_of('/');
    if (slash == std::string::npos) break;
    missing = standing.substr(slash + 1) + (missing.empty() ? "" : "/") + missing;
    standing = slash == 0 ? std::string("/") : standing.substr(0, slash);
  }
  sys::FolderHandle top, root;
  std::string failedAt = standing;
  const auto fail = [&](const std::string& folder, int error) {
    SETUPLOG.WRITELOG("ERROR creating Folder: " + logSafe(folder) + "\r\n" +
                          "Something has prevented automatic creation of Directories." + "\r\n" + "...To continue, " +
                          logSafe(text::upper(folder)) +
                          " may be created manually under the current Installation Folder.",
                      false);
    // The folder that could not be made, why, and what mends it: the box says it all, since
    // the log itself may be what could not be written.
    // A folder refused for a permission is the one that stands: failedAt itself when it is there
    // (it may not be entered), else the folder above it (it may not be written). The home above
    // a folder that may not be entered is not to blame.
    std::string parent = failedAt;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const bool stands = sys::fileStatus(sys::resolvePath(parent), false).exists();
    if (!((error == EACCES || error == EPERM) && stands))
      parent = parent.substr(0, std::max<std::size_t>(parent.find_last_of('/'), 1));
    // Refused for a permission: its owner and mode, and the command that mends it.
    std::string mend = installFolderMend(parent, failedAt, error, name_);
    if (const sys::AccessRefusal refusal = sys::accessRefusal(parent);
        refusal && (error == EACCES || error == EPERM) && !refusal.readOnlyMount) {
      mend = refusal.mend;
      mend[0] = text::upper(mend[0]);
      mend = refusal.words + ".  " + mend + ", then start " + name_ + " again.";
    }
    dirsFailure_ = logSafe(sys::folderFailureText(failedAt, error)) + ".  " + logSafe(mend);
    SETUPLOG.WRITELOG(logSafe(sys::folderFailureText(failedAt, error)), false);
    return false;
  };
  int rootError = top.openTrusted(standing);
  if (rootError == 0) rootError = makePrivateFolder(top, missing, root, failedAt);
  if (rootError != 0) return fail(INSTALLROOT, rootError);
  makeRootPrivate(true);
  for (const std::string& slot : DIRSARRAY) {
    if (slot.empty()) continue;
    const std::string folder = INSTALLROOT + slot;
    sys::FolderHandle below;
    if (const int error = makePrivateFolder(root, slot.substr(0, slot.size() - 1), below, failedAt); error != 0)
      return fail(folder, error);
    SETUPLOG.WRITELOG("Creating Folder: " + logSafe(folder), false);
  }
  return true;
}

void INSTALL::makeRootPrivate(bool installing) {
  // Only the root of an installation of this program (or the one just confirmed), never the
  // top folder, the home or a folder above it.
  if (INSTALLROOT.empty()) return;
  const std::string canonical = sys::canonicalFolder(INSTALLROOT);
  if (canonical.empty() || canonical == "/") return;
  if (const char* home = std::getenv("HOME"); home && *home && sys::isAtOrAbove(canonical, sys::canonicalFolder(home)))
    return;
  if (!installing && rootLogTitle_.rfind(text::upper(name_) + " INSTALLATION LOG FILE", 0) != 0) return;
  std::string root = sys::resolvePath(INSTALLROOT);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const sys::FileStatus status = sys::fileStatus(root, false);
  if (!status.folder || (status.permissions & 077) == 0) return;
  // Changed on the folder itself, opened without following a link at its name.
  const int error = sys::changePermissions(root, [](unsigned bits) { return bits & ~077u; });
  // A new installation is made private as a matter of course; an earlier one changed is logged.
  if (error == 0) {
    if (!installing) SETUPLOG.WRITELOG("Installation Folder made private to its user: " + logSafe(INSTALLROOT), false);
  } else
    SETUPLOG.WRITELOG(
        "Installation Folder NOT made private to its user: " + logSafe(INSTALLROOT) + ": " + sys::errorText(error),
        false);
}

int INSTALL::openBelowRoot(const std::string& relative, sys::FolderHandle& folder, std::string* failure) const {
  sys::FolderHandle root;
  int error = root.openTrusted(INSTALLROOT);
  if (error == 0) error = folder.openBelow(root, relative);
  if (error != 0 && failure) *failure = sys::folderFailureText(root.isOpen() ? folder.failedAt() : INSTALLROOT, error);
  return error;
}

int INSTALL::layFile(const sys::FolderHandle& delivery, const sys::FolderHandle& root, const std::string& entry,
                     std::string& failure) const {
  const auto fail = [&](int error, std::string words) {
    failure = std::move(words);
    return error;
  };
  const std::size_t slash = entry.find_last_of('/');
  const std::string name = entry.substr(slash == std::string::npos ? 0 : slash + 1);
  sys::FolderHandle folder;
  if (const int error = folder.openBelow(root, slash == std::string::npos ? std::string() : entry.substr(0, slash));
      error != 0)
    return fail(error, sys::folderFailureText(folder.failedAt(), error));
  // A file that stands there already, whatever the case of its name, is never replaced.
  const std::string standing = folder.nameOnDisk(name);
  if (const sys::FileStatus there = folder.status(standing); there.exists())
    return there.link ? fail(ELOOP, sys::writeFailureText(folder.path() + standing, ELOOP)) : EEXIST;
  const std::string source = delivery.nameOnDisk(FILENAME(entry));
  std::string temporary;
  if (const int error = folder.copyToTemporary(delivery, source, name, temporary); error != 0)
    return fail(error, error == ELOOP || error == ENXIO || error == EISDIR
                           ? sys::readFailureText(delivery.path() + source, error)
                           : "on " + delivery.path() + source + ": " + sys::errorText(error));
  // The user's alone, whatever the process's mask or the delivered file's mode: set on the new
  // file, reached through the folder held open, before it is renamed into place.
  if (const int error = sys::changePermissions(folder.heldPath(temporary), [](unsigned) { return 0600u; });
      error != 0) {
    folder.removeFile(temporary);
    return fail(error, sys::writeFailureText(folder.path() + name, error));
  }
  if (const int error = folder.rename(temporary, folder, name, false); error != 0) {
    folder.removeFile(temporary);
    // Made meanwhile: a file is another's and stays; a link is named.
    if (error == EEXIST && !folder.status(name).link) return EEXIST;
    return fail(error, sys::writeFailureText(folder.path() + name, error == EEXIST ? ELOOP : error));
  }
  // Laid, but a copy whose folder entry was not flushed may be gone after a crash: not a file
  // to report as installed without saying so (the failure words, with 0).
  if (const int error = folder.sync(); error != 0)
    failure = "The copy " + folder.path() + name +
              " may not survive a crash: " + sys::folderFailureText(folder.path(), error);
  return 0;
}

bool INSTALL::FILESDATAMOVE() {
  // A table whose family (table, index, memo) already has a file in the root is the user's:
  // a delivered index beside the user's table would no longer match its records. Decided
  // before the first copy, so that the delivered family itself is laid out whole.
  std::vector<std::string> standingFamilies;
  for (const std::string& entry : FILESARRAY)
    if (const std::string family = tableFamily(entry); !family.empty() && sys::fileExists(INSTALLROOT + entry))
      standingFamilies.push_back(family);
  bool failed = false;
  copyFailure_.clear();
  // Opened once for all the files: a failure to open either is logged as the first file's.
  sys::FolderHandle delivery, root;
  std::string openFailure;
  int openError = delivery.openTrusted(DELIVERY);
  if (openError != 0) openFailure = sys::folderFailureText(DELIVERY, openError);
  else openError = openBelowRoot(std::string(), root, &openFailure);
  for (const std::string& entry : FILESARRAY) {
    const std::string family = tableFamily(entry);
    if (!family.empty() &&
        std::find(standingFamilies.begin(), standingFamilies.end(), family) != standingFamilies.end())
      continue;
    // A file that stands in the root already is the user's, or an earlier installation's: it
    // counts as installed and is never replaced.
    std::string failure = openFailure;
    const int error = openError != 0 ? openError : layFile(delivery, root, entry, failure);
    // Each file laid is logged: the uninstall removes what the log lists, a file that stood
    // there already stays the user's. A file laid whose flush failed is the installation's all
    // the same (its uninstall removes it), and the failure is reported after it.
    if (error == 0) SETUPLOG.WRITELOG("File installed: " + logSafe(INSTALLROOT + entry), false);
    if ((error == 0 && failure.empty()) || error == EEXIST) continue;
    if (!failed) SETUPLOG.WRITELOG("FILE COPY/DELETE SECTION", true);
    failed = true;
    // A link planted where the file or its folder goes is named as such, not blamed on the
    // delivery's file.
    const std::string words = "FILE ERROR" + std::string(failure.rfind("on ", 0) == 0 ? " " : ": ") + logSafe(failure);
    SETUPLOG.WRITELOG(words, false);
    // The box names the file too: its log may be what could not be written.
    if (copyFailure_.empty()) copyFailure_ = words + ".";
    if (INSTALLMODE) return false;
    ERRORMSG(3);
    if (openError != 0) break;  // every other file would fail the same way
  }
  return !(failed && INSTALLMODE);
}
