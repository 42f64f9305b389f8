/*
 * Brings folder paths to one form, ending in a single "/", and builds on it the objects that
 * create, pick, empty and remove folders. File names are appended directly to that form, so a path
 * reaching a delete loop goes through FORMATPATH first. The loops list and log the path as the
 * caller spelled it, but test and remove files under the path sys::resolvePath gives. Error codes
 * travel up as numbers, 0 meaning success, and become log lines where the removal was tried.
 */
#include "core/kelpathspec.h"

#include <cerrno>

#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"

namespace {

// Erases one file. A read-only file is refused, as the system of the data's origin refuses
// it, so the deletion log shows it instead of it silently vanishing.
int erasePlainFile(const std::string& path) {
  // The false asks about the name itself, so a symbolic link is not a plain file here and skips
  // the permission test below.
  const sys::FileStatus status = sys::fileStatus(path, false);
  if (!status.exists()) return status.error;
  // 0222 covers the write bits of owner, group and others: mode 0444 leaves 0 and is refused, 0644
  // leaves 0200 and goes on. The system's own unlink looks at the folder's permissions, not the
  // file's, so it would not refuse.
  if (status.plainFile && (status.permissions & 0222) == 0) return EACCES;
  return sys::removeFile(path);
}

bool isFolderTarget(const std::string& path) { return sys::fileStatus(path).folder; }

}  // namespace

std::string FORMATPATH(const std::string& path) {
  std::string folder = text::trim(path);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder + "/";
}

std::string DIRECTORYPICKER(const std::string& title, const std::string& startFolder) {
  return core::runningApp().pickFolder(title, startFolder);
}

KELPATHSPEC& KELPATHSPEC::INIT(const std::string& folder) {
  KELFILESPEC::INIT(FORMATPATH(folder));
  AUTOCREATEDIR = true;
  return *this;
}

bool KELPATHSPEC::DIRVALIDATE() {
  if (DIREXISTS(PATHPART())) return true;
  if (DIRCREATE()) return true;
  app().ERR24("Could not create Directory " + PATHPART(), "ERROR");
  return false;
}

void KELPATHSPEC::DIRPICK() {
  const std::string answer = app().pickFolder("SELECT a Directory", PATHPART());
  // This must come before FORMATPATH, which would turn the empty answer into "/", the root folder.
  if (answer.empty()) return;
  setDrive("");
  setPath(FORMATPATH(answer));
}

KELPATHSPECLOG& KELPATHSPECLOG::INIT(const std::string& folder, KELLOG& log) {
  KELPATHSPEC::INIT(folder);
  // Only the address is kept, so the log must outlive its use here.
  DELETELOG = &log;
  return *this;
}

void KELPATHSPECLOG::log(const std::string& line) {
  // The line names files: a control character in a name is written escaped.
  if (DELETELOG) DELETELOG->WRITELOG(logSafe(line), false);
}

std::string KELPATHSPECLOG::DIRBACKSLASHOFF() const {
  std::string folder = PATHPART();
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

bool KELPATHSPECLOG::DIRDELETEFILES() {
  const std::string folder = PATHPART();
  const std::string onDisk = FORMATPATH(sys::resolvePath(folder));
  bool allRemoved = true;
  for (const sys::FolderEntry& entry : sys::listFolder(folder)) {
    if (entry.folder || entry.hidden) continue;
    // A link to a folder counts as a subfolder and stays, without making the result false.
    if (entry.link && isFolderTarget(onDisk + entry.name)) continue;
    const std::string path = folder + entry.name;
    const int err = erasePlainFile(onDisk + entry.name);
    if (err == 0) {
      log("File removed: " + path);
    } else {
      log("File Deletion Error for " + path + ": " + sys::errorText(err));
      allRemoved = false;
    }
  }
  return allRemoved;
}

bool KELPATHSPECLOG::DIRDELETE() {
  // The trailing "/" has to go, because with it the system would follow a symbolic link and the
  // test below would see the target folder.
  const std::string folder = DIRBACKSLASHOFF();
  // A folder that is a symbolic link (data kept on another disk) is removed as the link: the
  // files it leads to are not this folder's.
  if (const sys::FileStatus own = sys::fileStatus(sys::resolvePath(folder), false);
      own.exists() && !own.folder && !own.plainFile) {
    const int err = sys::removeFile(sys::resolvePath(folder));
    if (err == 0) log("Link removed: " + folder);
    else log("Path deletion Error for " + folder + ": " + sys::errorText(err));
    return err == 0;
  }
  // Files already removed stay removed when a later step fails: with a.txt and a subfolder inside,
  // a.txt goes, then removing the folder fails.
  if (!DIRDELETEFILES()) return false;
  const int err = sys::removeFolder(sys::resolvePath(folder));
  if (err == 0) {
    log("Path removed: " + folder);
    return true;
  }
  log("Path deletion Error for " + folder + ": " + sys::errorText(err));
  return false;
}

bool KELPATHSPECLOG::DIRDELETEALL___(const std::string& folder) {
  int failures = 0;
  deleteAllBelow(folder, failures);
  return failures == 0;
}

void KELPATHSPECLOG::deleteAllBelow(const std::string& path, int& failures) {
  // An empty path would become "/" and start the walk at the root.
  if (path.empty() || failures > 0) return;
  const std::string folder = FORMATPATH(path);
  const std::string onDisk = FORMATPATH(sys::resolvePath(folder));
  for (const sys::FolderEntry& entry : sys::listFolder(folder)) {
    // Needed after a recursive call too: the shared counter makes every level stop once one file
    // has failed.
    if (failures > 0) return;
    if (entry.folder) {
      deleteAllBelow(folder + entry.name, failures);
      continue;
    }
    // Hidden files are removed here as well, unlike in DIRDELETEFILES.
    const std::string file = folder + entry.name;
    const int err = erasePlainFile(onDisk + entry.name);
    if (err == 0) {
      log("File deleted: " + file);
    } else {
      log("File deletion Error for " + file + ": " + sys::errorText(err));
      ++failures;
    }
  }
}
