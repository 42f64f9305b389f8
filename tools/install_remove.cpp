// The uninstall path of INSTALL: confirmation, the settings, the launcher and the folders now,
// and a finishing script for the files that remain.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/errormaster.h"
#include "app/msgbox.h"
#include "app/app_services.h"
#include "core/kelpathspec.h"
#include "core/kelregistry.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/dbf_file.h"
#include "platform/table/table_error.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "tools/dlguninstall.h"
#include "tools/install.h"

namespace {

// A word for the shell: in single quotes, each quote written as '\'' so that nothing in a file
// name (blanks, quotes, "$", "`", ";") is read as a command.
std::string removeShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// Names for a box: at most ten, then how many more; control characters escaped as in the log,
// so that a name with line breaks cannot pose as lines of the box.
std::string removeNamesList(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < 10; ++i) list += "\r\n  " + logSafe(names[i]);
  if (names.size() > 10) list += "\r\n  ... and " + std::to_string(names.size() - 10) + " more";
  return list;
}

// The live records of the table name of an open folder (those not marked deleted), as the
// engine reads it; 0 when the file is missing or no plain file, -1 when it is there but cannot
// be read as a table.
long removeLiveRecords(const sys::FolderHandle& folder, const std::string& name) {
  const std::string table = folder.nameOnDisk(name);
  if (!folder.status(table).plainFile) return 0;
  try {
    // Opened in the folder held open, never by its path again: a link put in place of the
    // folder since leads the count nowhere else.
    const std::unique_ptr<xbase::DbfFile> file = xbase::DbfFile::open(folder.heldPath(table), true);
    // Counted in 64 bits: a count near 2^32 would turn a 32-bit position over to the start.
    const std::uint64_t count = std::min(file->recordCount(), file->recordsPresent());
    constexpr std::uint32_t kBatch = 256;
    std::vector<char> records(static_cast<std::size_t>(kBatch) * file->recordLength());
    long live = 0;
    for (std::uint64_t first = 1; first <= count; first += kBatch) {
      const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBatch, count - first + 1));
      const std::uint32_t got = file->readRecords(static_cast<std::uint32_t>(first), want, records.data());
      for (std::uint32_t i = 0; i < got; ++i)
        if (records[static_cast<std::size_t>(i) * file->recordLength()] != '*') ++live;
      if (got == 0) break;
    }
    return live;
  } catch (const xbase::TableError&) {
    return -1;
  }
}

bool removeEndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A name the program gives a file of its own by a counter: prefix, five digits, extension
// (upper-cased name, prefix and extension).
bool removeNumberedName(const std::string& name, const std::string& prefix, const std::string& extension) {
  if (name.size() != prefix.size() + 5 + extension.size() || name.rfind(prefix, 0) != 0 ||
      !removeEndsWith(name, extension))
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                     name.begin() + static_cast<std::ptrdiff_t>(prefix.size() + 5),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A log the program names by who wrote it, the station and the day ("QIV-01-261213.ERR"),
// with that extension (upper-cased name and extension).
bool removeDailyLogName(const std::string& name, const std::string& who, const std::string& extension) {
  if (!removeEndsWith(name, extension)) return false;
  return ERRORMASTER::ISREPORTNAME(name.substr(0, name.size() - extension.size()) + ".ERR", who);
}

// The folders the removal walks, each [dirs] folder after what it holds: the backup keeps its
// copies of the system tables in a folder of its own, "system/" below it, as the data master's
// backup lays them.
std::vector<std::string> removeSlots(const std::vector<std::string>& dirs) {
  std::vector<std::string> walked;
  for (const std::string& slot : dirs) {
    if (slot.empty()) continue;
    if (text::upper(slot) == "BACKUP/") walked.push_back(slot + "system/");
    walked.push_back(slot);
  }
  return walked;
}

// Whether the folder is one of those the uninstall keeps for the user unless told otherwise: the
// notes, and the backups with their system folder.
bool removeKeptForUser(const std::string& slot) {
  const std::string folder = text::upper(slot);
  return folder == "DATA/" || folder.rfind("BACKUP/", 0) == 0;
}

}  // namespace

void INSTALL::SETDOWN() {
  // Read before the dialog: it tells what the notes and backups folders hold.
  iifRead();
  ARRAYSFILL();
  readLaidFiles();
  // An installation made before each file laid was logged is recorded as its start records it,
  // before anything is decided: the files it laid are the marks of the installation and what
  // its removal takes, and the notes it holds are counted only in an installation.
  if (rootPlaceProblem().empty() && !anyLaidLogged_ && !earlierRecorded_) {
    recordEarlierInstallation();
    // A root recorded before installations named their delivery is this one's, as its start
    // would adopt it (the settings that would record it are about to go).
    if (INSTALLPROGRAM.empty() && INSTALLCOMPLETE) INSTALLPROGRAM = DELIVERY;
  }
  const std::string problem = ROOTPROBLEM();
  const KeptData data = keptData(problem.empty());
  int result = 0;
  {
    DLGUNINSTALL dialog(nullptr, data.notes, data.backups);
    result = dialog.showModal();
    KEEPDATA = dialog.KEEPDATA;
  }
  if (result != 1) {
    SETUPLOG.WRITELOG("\r\nUninstallation CANCELLED by User...", true);
    INSTALLOK = false;
    return;
  }
  SETUPLOG.WRITELOG("\r\nUninstallation Attempted on...", true);
  const std::string thanks = "\r\n\r\nThank you for reviewing " + nameTitle() + "!";
  const std::string notProperly =
      "*** UNINSTALL ERROR ***\r\n\r\nApparently you are trying to remove an application that has NOT been "
      "properly installed!  ";
  if (!problem.empty()) {
    // Refused before anything changes: the settings and the menu entry stay with the files, so
    // that nothing is left half removed and a later uninstall still finds the root.
    const std::string where = INSTALLROOT.empty() ? std::string("any folder") : logSafe(INSTALLROOT);
    SETUPLOG.WRITELOG("Nothing removed from " + logSafe(INSTALLROOT) + ": " + problem, false);
    SETUPLOG.WRITELOG("Uninstallation FAILED...", false);
    MSGBOXOK(notProperly + "Nothing was removed from " + where + ": " + problem + "." + "\r\n\r\n" +
                 "The entries of the settings store and the menu entry were left as they are too." + thanks,
             std::string("APPLICATION UNINSTALL"));
    notUninstalled();
    INSTALLOK = false;
    return;
  }
  // Checked before anything changes: an uninstall that could not finish does not begin, so the
  // settings, the menu entry and every folder stay for an uninstall once the cause is mended.
  if (const std::vector<std::string> obstacles = removalObstacles(); !obstacles.empty()) {
    for (const std::string& obstacle : obstacles) SETUPLOG.WRITELOG("Cannot be removed: " + logSafe(obstacle), false);
    SETUPLOG.WRITELOG("Nothing removed from " + logSafe(INSTALLROOT) + ": the removal could not finish", false);
    SETUPLOG.WRITELOG("Uninstallation FAILED...", false);
    MSGBOXOK("*** UNINSTALL NOT BEGUN ***\r\n\r\nNothing was removed from " + logSafe(INSTALLROOT) +
                 ": the uninstall could not have finished, so it did not begin.  What stands in its way:" +
                 removeNamesList(obstacles) + "\r\n\r\n" +
                 "Give yourself write permission on these (chmod u+w), or have their owner do so, and start the "
                 "uninstall again.  The entries of the settings store and the menu entry were left as they are too." +
                 thanks,
             std::string("APPLICATION UNINSTALL"));
    notUninstalled();
    INSTALLOK = false;
    return;
  }
  std::vector<std::string> removedNow;
  if (REMOVEMAP()) removedNow.push_back("the entries of the settings store");
  else LEFT.push_back("the entries of the settings store: they could NOT all be erased");
  // The launcher goes with the settings: it would start an installation that is no more.
  std::vector<std::string> removed;
  const int launcherError = launcher().remove(&removed);
  for (const std::string& file : removed) SETUPLOG.WRITELOG("File removed: " + logSafe(file), false);
  if (launcherError != 0) {
    const std::string failure = launcher().entryPath() + ": " + sys::errorText(launcherError);
    SETUPLOG.WRITELOG("File Deletion Error for " + logSafe(failure), false);
    LEFT.push_back("the menu entry " + failure);
  } else {
    removedNow.push_back("the menu entry");
  }
  const bool dirsRemoved = REMOVEDIRS();
  bool written = false;
  if (dirsRemoved) {
    written = REMOVEBATCH();
    if (!written) LEFT.push_back(INSTALLROOT + FILEBATCHNAME + ": the finishing script could not be written");
  }
  // Notes kept inside the folder the user is told he may delete would go with it: he is told
  // to move them out first.
  const bool keptInside = KEEPDATA && (!data.dataFolder.empty() || !data.backupFolder.empty());
  const std::string keptText =
      keptInside ? "Your notes and backups were kept in " + data.dataFolder +
                       (data.backupFolder.empty() ? std::string() : " and " + data.backupFolder) + ".\r\n\r\n"
                 : std::string();
  if (written && LEFT.empty()) {
    const std::string script = INSTALLROOT + FILEBATCHNAME;
    std::string text = "STEP 1: Completed\r\n\r\nSTEP 2: You now need to Run (or doubleclick) the file " + script +
                       " to complete the process.  After that, you may manually delete the Folder " + INSTALLROOT +
                       (keptInside ? std::string(", once you have moved your notes and backups out of it") : "") + "." +
                       "\r\n\r\n" + keptText;
    if (!KEPT.empty()) text += "Kept, as they are not the application's own:" + removeNamesList(KEPT) + "\r\n\r\n";
    text += "Thank you for reviewing " + nameTitle() + "!   " + "(Note: To run " + FILEBATCHNAME + ", type  sh " +
            removeShellQuoted(script) + "  in a terminal window.)";
    MSGBOXOK(text, std::string("APPLICATION UNINSTALL"));
    // The program does not run after an uninstall, but the start did what it was asked.
    if (auto* life = dynamic_cast<app::AppLife*>(app_)) life->completeWithoutRun();
  } else {
    // Stopped on the way (a removal the check before could not foresee): what went, what is
    // left and why, as it is. Never the advice to delete the folder while the user's notes are
    // kept in it.
    SETUPLOG.WRITELOG("Uninstall User Notice given: what was removed and what is left.", false);
    removedNow.insert(removedNow.end(), REMOVED.begin(), REMOVED.end());
    std::string text = "*** UNINSTALL NOT FINISHED ***\r\n\r\n";
    text += removedNow.empty() ? std::string("Nothing was removed.") : "Removed:" + removeNamesList(removedNow);
    text += "\r\n\r\nLeft, and why:" + removeNamesList(LEFT) + "\r\n\r\n" + keptText;
    if (written)
      text += "The finishing script " + INSTALLROOT + FILEBATCHNAME +
              " removes the application's remaining files: type  sh " + removeShellQuoted(INSTALLROOT + FILEBATCHNAME) +
              "  in a terminal window.\r\n\r\n";
    if (!KEPT.empty()) text += "Kept, as they are not the application's own:" + removeNamesList(KEPT) + "\r\n\r\n";
    text += "Mend the causes and remove what is left of the application yourself";
    if (!keptInside && KEPT.empty()) text += "; the Folder " + logSafe(INSTALLROOT) + " may then be deleted";
    text += "." + thanks;
    MSGBOXOK(text, std::string("APPLICATION UNINSTALL"));
    SETUPLOG.WRITELOG("Uninstallation FAILED...", false);
    notUninstalled();
  }
  INSTALLOK = false;
}

void INSTALL::notUninstalled() {
  // Points only to a log that is there.
  const std::string log = SETUPLOG.FULLPATH();
  const sys::FileStatus status = sys::fileStatus(sys::resolvePath(log), false);
  ERRBOX("Application NOT correctly uninstalled." +
             (status.plainFile ? "  See its setup log " + logSafe(log) + "." : std::string()),
         std::string("APPLICATION UNINSTALL"));
}

std::vector<std::string> INSTALL::removalObstacles() const {
  // What the removal itself would meet, as it would meet it (removeFolder): a read-only file it
  // removes, a folder it empties that may not be written, the folder above one it removes, and
  // the root, where the finishing script goes.
  std::vector<std::string> obstacles;
  const auto writable = [&](const std::string& folder, const std::string& why) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (const int error = sys::writeAccess(sys::resolvePath(path)); error != 0)
      obstacles.push_back(path + ": " + sys::errorText(error) + " (" + why + ")");
  };
  writable(INSTALLROOT, "the finishing script and the removal of its folders write there");
  for (const std::string& slot : removeSlots(DIRSARRAY)) {
    if (KEEPDATA && removeKeptForUser(slot)) continue;
    const std::string relative = slot.substr(0, slot.size() - 1);
    const std::size_t slash = relative.find_last_of('/');
    sys::FolderHandle parent, folder;
    if (openBelowRoot(slash == std::string::npos ? std::string() : relative.substr(0, slash), parent) != 0) continue;
    const std::string name = parent.nameOnDisk(relative.substr(slash == std::string::npos ? 0 : slash + 1));
    const int opened = parent.openChild(name, folder);
    if (opened != 0) {
      // A link goes itself; a missing folder or a file there needs nothing.
      if (opened == ELOOP && slash != std::string::npos) writable(parent.path(), "a link there is removed");
      if (opened != ENOENT && opened != ENOTDIR && opened != ELOOP)
        obstacles.push_back(sys::folderFailureText(parent.path() + name, opened));
      continue;
    }
    bool removes = false, keeps = false;
    for (const sys::FolderEntry& entry : folder.list()) {
      if (entry.folder || !madeByInstallation(slot, entry.name)) {
        keeps = true;
        continue;
      }
      removes = true;
      const sys::FileStatus status = folder.status(entry.name);
      if (status.plainFile && (status.permissions & 0222) == 0)
        obstacles.push_back(folder.path() + entry.name +
                            ": it is read-only (give yourself write permission: chmod u+w)");
    }
    if (removes) writable(folder.path(), "its files are removed");
    if (!keeps && slash != std::string::npos) writable(parent.path(), "the folder " + name + " is removed from it");
  }
  return obstacles;
}

bool INSTALL::REMOVEMAP() {
  KELREGISTRY registry;
  const bool removed = registry.DELETECHAIN("SOFTWARE", "QuorvaSoftwareSystems", id_, name_, &SETUPLOG);
  if (!removed) ERRORMSG(10);
  return removed;
}

std::string INSTALL::ROOTPROBLEM() const {
  if (std::string problem = rootPlaceProblem(); !problem.empty()) return problem;
  // The title line and an empty lock register are easily made by hand; only an installation
  // logs each file it lays, the lock register last, and that file must still stand there.
  if (!laidByInstallation(INSTALLROOT + "system/SysLocks.dbf"))
    return "its " + name_ + "Setup.log lists no files an installation laid there";
  if (!sys::fileStatus(sys::resolvePath(INSTALLROOT + "system/SysLocks.dbf"), false).plainFile)
    return "it holds no system/SysLocks.dbf";
  if (INSTALLPROGRAM.empty()) return "no program is recorded for it";
  return {};
}

std::string INSTALL::rootPlaceProblem() const {
  // Without a recorded root the folders would be taken relative to wherever the program was
  // started.
  if (INSTALLROOT.empty()) return "no Installation Folder is recorded";
  const std::string root = sys::canonicalFolder(INSTALLROOT);
  if (root == "/" || root.empty()) return "it is the top folder of the system";
  if (const char* home = std::getenv("HOME"); home && *home) {
    if (sys::isAtOrAbove(root, sys::canonicalFolder(home))) return "it is your home folder or a folder above it";
  }
  if (rootLogTitle_.rfind(text::upper(name_) + " INSTALLATION LOG FILE", 0) != 0) {
    // A log that is there but could not be read is named with its cause: it may well be an
    // installation's, and the mend is the user's.
    const std::string log = INSTALLROOT + name_ + "Setup.log";
    if (rootLogError_ == EACCES || rootLogError_ == EPERM)
      return "its " + logSafe(log) + " could not be read: " + sys::errorText(rootLogError_) +
             " (give yourself read permission on it, chmod u+r, and start the uninstall again)";
    if (rootLogError_ != 0 && rootLogError_ != ENOENT)
      return "its " + name_ + "Setup.log could not be read: " + sys::readFailureText(log, rootLogError_);
    return "it holds no " + name_ + "Setup.log of an installation";
  }
  return {};
}

INSTALL::KeptData INSTALL::keptData(bool walk) const {
  KeptData data;
  std::string dataSlot, backupSlot;
  for (const std::string& slot : DIRSARRAY) {
    if (text::upper(slot) == "DATA/") data.dataFolder = INSTALLROOT + (dataSlot = slot);
    if (text::upper(slot) == "BACKUP/") data.backupFolder = INSTALLROOT + (backupSlot = slot);
  }
  // A root that is no installation of this program is not walked: nothing of it goes, and
  // what it holds is not counted (never told as none).
  if (!walk) {
    data.notes = data.backups = DLGUNINSTALL::kNotCounted;
    return data;
  }
  // Reached as the removal reaches them: a link at either folder is removed itself, so what it
  // leads to is not counted.
  sys::FolderHandle folder;
  if (!dataSlot.empty() && openBelowRoot(dataSlot.substr(0, dataSlot.size() - 1), folder) == 0)
    data.notes = removeLiveRecords(folder, "NOTEKEEP.DBF");
  // Counted as the removal would take them: the program's own copies, not what else lies there,
  // in the backup folder and in its system folder (the copies of the system tables).
  if (!backupSlot.empty())
    for (const std::string& slot : {backupSlot + "system/", backupSlot})
      if (openBelowRoot(slot.substr(0, slot.size() - 1), folder) == 0)
        for (const sys::FolderEntry& entry : folder.list())
          if (!entry.folder && !entry.link && madeByInstallation(slot, entry.name)) ++data.backups;
  return data;
}

bool INSTALL::laidByInstallation(const std::string& path) const {
  // Exactly as laid: another file whose name differs only in case is another file here.
  if (path.size() <= INSTALLROOT.size() || path.compare(0, INSTALLROOT.size(), INSTALLROOT) != 0) return false;
  return laidFiles_.count(logSafe(path.substr(INSTALLROOT.size()))) != 0;
}

bool INSTALL::madeByInstallation(const std::string& slot, const std::string& name) const {
  if (laidByInstallation(INSTALLROOT + slot + name)) return true;
  const std::string folder = text::upper(slot);
  const std::string upper = text::upper(name);
  // The program's tables are those it is delivered with, wherever it made them again; the
  // backup folder holds copies of them under the same names.
  if (const std::string family = tableFamily(folder + upper); !family.empty()) {
    for (const std::string& entry : installEntries_) {
      const std::string own = tableFamily(text::upper(entry));
      if (own.empty()) continue;
      if (own == family) return true;
      if (folder == "BACKUP/" && "BACKUP/" + FILENAME(own) == family) return true;
      // The system tables' copies lie in the backup's own system folder.
      if (folder == "BACKUP/SYSTEM/" && own.rfind("SYSTEM/", 0) == 0 && "BACKUP/" + own == family) return true;
    }
  }
  if (folder == "ERROR/")
    return removeDailyLogName(upper, name_, ".ERR") || removeDailyLogName(upper, name_, ".LOG") ||
           removeDailyLogName(upper, id_, ".DBG");
  if (folder == "ARCHIVES/") return removeNumberedName(upper, "ARC", ".TXT");
  if (folder == "REPORTS/")
    return removeNumberedName(upper, "UNIQ_", ".TMP") || removeNumberedName(upper, "TXTPR", ".TMP");
  return false;
}

bool INSTALL::removeFolder(const std::string& slot) {
  // Every name is taken relative to a folder held open, opened below the root a step at a time
  // without following a link: a folder swapped for a link after the root was checked cannot
  // lead the removals to wherever the link points.
  const std::string relative = slot.substr(0, slot.size() - 1);
  const std::size_t slash = relative.find_last_of('/');
  sys::FolderHandle parent, folder;
  const auto refused = [&](const std::string& words) {
    SETUPLOG.WRITELOG("Path deletion Error: " + logSafe(words), false);
    LEFT.push_back(words);
    return false;
  };
  std::string failure;
  if (const int error =
          openBelowRoot(slash == std::string::npos ? std::string() : relative.substr(0, slash), parent, &failure);
      error != 0)
    // A folder missing below the root leaves nothing to remove; a missing root is refused.
    return (error == ENOENT && !parent.failedAt().empty()) || refused(failure);
  const std::string name = parent.nameOnDisk(relative.substr(slash == std::string::npos ? 0 : slash + 1));
  const std::string path = parent.path() + name;
  const int opened = parent.openChild(name, folder);
  if (opened == ENOENT) return true;  // nothing of it is left to remove
  if (opened == ELOOP) {
    // A folder kept on another disk through a link: the link goes, the files it leads to stay.
    const int err = parent.removeFile(name);
    SETUPLOG.WRITELOG(err == 0 ? "Link removed: " + logSafe(path)
                               : "File Deletion Error for " + logSafe(path) + ": " + sys::errorText(err),
                      false);
    if (err == 0) REMOVED.push_back(path);
    else LEFT.push_back(path + ": " + sys::errorText(err));
    return err == 0;
  }
  if (opened == ENOTDIR) {
    KEPT.push_back(path);
    SETUPLOG.WRITELOG("Kept (not the application's own): " + logSafe(path), false);
    return true;
  }
  if (opened != 0) return refused(sys::folderFailureText(path, opened));
  bool all = true;
  bool keptHere = false;
  for (const sys::FolderEntry& entry : folder.list()) {
    const std::string file = path + "/" + entry.name;
    if (entry.folder || !madeByInstallation(slot, entry.name)) {
      KEPT.push_back(file + (entry.folder ? "/" : ""));
      SETUPLOG.WRITELOG("Kept (not the application's own): " + logSafe(file), false);
      keptHere = true;
      continue;
    }
    // A link is removed itself; a read-only file is refused, so the log shows it.
    const sys::FileStatus status = folder.status(entry.name);
    int err = status.error;
    if (err == 0 && status.folder) err = EISDIR;
    if (err == 0 && status.plainFile && (status.permissions & 0222) == 0) err = EACCES;
    if (err == 0) err = folder.removeFile(entry.name);
    if (err == 0) {
      SETUPLOG.WRITELOG("File removed: " + logSafe(file), false);
    } else {
      SETUPLOG.WRITELOG("File Deletion Error for " + logSafe(file) + ": " + sys::errorText(err), false);
      LEFT.push_back(file + ": " + sys::errorText(err));
      all = false;
    }
  }
  if (!all) {
    LEFT.push_back(path + "/: the files above were left in it");
    return false;
  }
  if (keptHere) {
    SETUPLOG.WRITELOG("Path kept: " + logSafe(path), false);
    return true;
  }
  const int err = parent.removeFolder(name);
  if (err == 0) {
    SETUPLOG.WRITELOG("Path removed: " + logSafe(path), false);
    REMOVED.push_back(path + "/");
    return true;
  }
  SETUPLOG.WRITELOG("Path deletion Error for " + logSafe(path) + ": " + sys::errorText(err), false);
  LEFT.push_back(path + "/: " + sys::errorText(err));
  return false;
}

bool INSTALL::REMOVEDIRS() {
  if (!ROOTPROBLEM().empty()) return false;
  // The debug log is opened for each line and closed again, so no open file holds the error
  // folder here.
  bool all = true;
  for (const std::string& slot : removeSlots(DIRSARRAY)) {
    if (KEEPDATA && removeKeptForUser(slot)) {
      if (slot.find('/') + 1 == slot.size())  // the [dirs] folder itself, not the backup's system/
        SETUPLOG.WRITELOG("Path kept for the user: " + logSafe(INSTALLROOT + slot), false);
      continue;
    }
    if (!removeFolder(slot)) all = false;
  }
  return all;
}

std::string INSTALL::BATCHTEXT() const {
  // What the installation still holds in its root after step one: the [uninstall] files that
  // stand there, the setup log, and the script itself, last.
  std::vector<std::string> names;
  for (const std::string& entry : FILESARRAY)
    if (!entry.empty() && staysBelowRoot(entry)) names.push_back(entry);
  names.push_back(name_ + "Setup.log");
  names.push_back(FILEBATCHNAME);
  std::string text = "#!/bin/sh\n";
  for (const std::string& name : names) text += "rm -f -- " + removeShellQuoted(INSTALLROOT + name) + "\n";
  return text;
}

bool INSTALL::REMOVEBATCH() {
  const std::string script = INSTALLROOT + FILEBATCHNAME;
  if (sys::fileExists(script)) sys::removeFile(sys::resolvePath(script));
  // Executable from the start: its mode is set on the new file before it is renamed into
  // place, never by name afterwards, when a link put at the name would lend it to another file.
  return sys::writeFileAtomic(script, BATCHTEXT(), 0700) == 0;
}
