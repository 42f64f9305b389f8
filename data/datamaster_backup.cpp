// The data master's backup of the tables: to the backup folder on the hard disk, to a
// removable disk, or both, with the rotation of disks by weekday and Friday of the month.
#include <algorithm>
#include <cerrno>

#include "core/app_interface.h"
#include "core/kelpathspec.h"
#include "platform/runtime/text_basics.h"
#include "data/datamaster.h"
#include "data/family_backup.h"
#include "data/table_damage.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "platform/table/write_bar.h"

namespace data {
namespace {

const char* const kWeekdays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

bool isFolderDrive(const std::string& drive) { return !drive.empty() && drive[0] == '/'; }

// The system tables a restore cannot do without: the topic and category names the notes point
// to, the counters that hand out their codes, the users. They go into the backup's "system/"
// folder, as they lie in the installation; the others are made again at a start.
const char* const kSystemTablesBackedUp[] = {"SysTable", "SysCodes", "SysUsers"};
const std::string kSystemPrefix = "system/";

// The backup's names of the system tables: as found in the system folder, or (when one is
// missing) as the table list names it, so that its copy fails and the summary tells.
std::vector<std::string> systemTableFiles(const std::string& systemFolder) {
  std::vector<std::string> names;
  if (systemFolder.empty()) return names;
  const std::vector<sys::FolderEntry> found = sys::listFolder(systemFolder, "*.DBF");
  for (const char* wanted : kSystemTablesBackedUp) {
    std::string name = std::string(wanted) + ".DBF";
    for (const sys::FolderEntry& entry : found)
      if (!entry.folder && text::upper(entry.name) == text::upper(name)) name = entry.name;
    names.push_back(kSystemPrefix + name);
  }
  return names;
}

// How the drive is named to the user: its letter, or the whole folder of a folder drive.
std::string driveName(const std::string& drive) {
  if (isFolderDrive(drive)) return drive;
  return drive.empty() ? std::string() : drive.substr(0, 1);
}

}  // namespace

// ---------------------------------------------------------------- disks and folders

bool DISKINFOLABELGET(const std::string& drive, std::string& label) {
  if (drive.empty()) return false;
  if (!isFolderDrive(drive)) return false;
  if (!sys::folderExists(drive)) return false;
  std::string folder = sys::resolvePath(drive);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.rfind('/');
  label = slash == std::string::npos ? folder : folder.substr(slash + 1);
  return true;
}

bool DISKISREADY(const std::string& drive) {
  std::string label;
  return DISKINFOLABELGET(drive, label);
}

std::string FORMATDRIVE(const std::string& device) {
  const std::string trimmed = text::trim(device);
  if (isFolderDrive(trimmed)) return FORMATPATH(trimmed);
  return (trimmed.empty() ? std::string() : trimmed.substr(0, 1)) + ":\\";
}

bool DIRECTORYEXISTS(const std::string& path) { return !path.empty() && sys::folderExists(path); }

bool ISDIRECTORY(const std::string& path) { return DIRECTORYEXISTS(path); }

std::string GETWEEK(const Date& date) {
  const int day = date.day();
  if (day <= 0) return "1";
  return std::to_string((day - 1) / 7 + 1);
}

// ---------------------------------------------------------------- the data master's backup

void DATAMASTER::BACKUPDATAINIT(const std::string& /*mode*/, const std::string& /*folder*/, const std::string& device,
                                const std::string& type) {
  backupType_ = type;
  backupDrive_ = FORMATDRIVE(device);
}

bool DATAMASTER::BACKUPDATA() { return BACKUPDATA(Date::today()); }

bool DATAMASTER::BACKUPDATA(const Date& today) {
  if (backupType_.empty()) return true;
  const std::string dataFolder = PATHDATA();
  std::vector<std::string> files;
  int unread = dataFolder.empty() ? ENOENT : 0;
  const std::vector<sys::FolderEntry> found =
      dataFolder.empty() ? std::vector<sys::FolderEntry>{} : sys::listFolder(dataFolder, "*.DBF", &unread);
  if (unread != 0) {
    // Without the data folder's list the backup would hold new system tables beside the earlier
    // copies of every table: two generations no restore can tell apart. Nothing is copied.
    const sys::AccessRefusal refusal = sys::accessRefusal(dataFolder);
    std::string why = refusal ? refusal.words + "; " + refusal.mend : sys::folderFailureText(dataFolder, unread);
    backupSummary({"The data folder " + dataFolder + " cannot be read (" + why +
                   "): no table was copied, and every earlier copy was kept as it was."});
    return false;
  }
  for (const sys::FolderEntry& entry : found) {
    // A hidden name is no table of the installation: an engine's or a copy's temporary
    // (".~XXXXXXXX.NOTEKEEP.DBF") left by a crash.
    if (entry.folder || entry.name.front() == '.') continue;
    // Nor is a rebuild's clone ("NoteKeepClone.dbf" beside NoteKeep.dbf), which DEFRAGMENT makes
    // and swaps in or removes.
    const bool clone = std::any_of(found.begin(), found.end(), [&](const sys::FolderEntry& table) {
      return &table != &entry && !table.folder && isCloneName(entry.name, table.name);
    });
    if (!clone) files.push_back(entry.name);
  }
  for (const std::string& name : systemTableFiles(PATHSYS())) files.push_back(name);

  copyDamage_.clear();
  backupKept_.clear();
  std::vector<std::string> summary;
  bool cancelled = false;
  const std::string total = std::to_string(files.size());
  auto tally = [&](uint32_t failed, const std::string& target) {
    if (failed > 0)
      summary.push_back(std::to_string(failed) + " of " + total + " table(s) could not be copied to " + target + ".");
  };

  if (backupType_.find('H') != std::string::npos) {
    if (ISDIRECTORY(PATHBACK())) tally(BACKUPDATASUB(files, "H"), PATHBACK());
    else summary.push_back("The backup folder " + PATHBACK() + " does not exist: nothing was copied there.");
  }
  if (backupType_.find('F') != std::string::npos) {
    const std::string target = driveName(backupDrive_);
    auto toDisk = [&](const std::string& label) {
      if (BACKUPDRIVEREADY(label)) tally(BACKUPDATASUB(files, "F"), target + " (" + label + ")");
      else cancelled = true;  // the user's choice: no summary, but no complete backup either
    };
    toDisk("TODAY");
    if (backupType_.find("KEL") != std::string::npos) {
      const int weekday = today.dayOfWeek();
      if (weekday >= 1 && weekday <= 7) {
        const std::string name = kWeekdays[weekday - 1];
        toDisk(name);
        if (name == "FRIDAY") toDisk("FRIDAY #" + GETWEEK(today));
      }
    }
  }
  summary.insert(summary.end(), backupKept_.begin(), backupKept_.end());
  if (!summary.empty()) backupSummary(summary);
  return summary.empty() && !cancelled;
}

// The folders one backup writes into and reads from, each opened once.
struct DATAMASTER::BackupFolders {
  sys::FolderHandle into, data, system, intoSystem;
  int dataError = 0, systemError = 0;
  int intoSystemError = -1;  // not opened yet
};

uint32_t DATAMASTER::BACKUPDATASUB(const std::vector<std::string>& files, const std::string& kind) {
  const std::string target = kind == "H" ? PATHBACK() : backupDrive_;
  const uint32_t all = static_cast<uint32_t>(files.size());
  // A drive letter names no folder here: copying "to" it would make oddly named files in the
  // working folder.
  if (target.empty() || (kind != "H" && !isFolderDrive(target))) return all;
  BackupFolders folders;
  if (!openBackupFolders(target, folders)) return all;
  uint32_t failed = 0;
  for (const std::string& file : files)
    if (!backupTable(file, folders)) ++failed;
  // Copies whose folder entries were not flushed may be gone after a crash: not a backup to
  // report as made.
  const auto flush = [this](const sys::FolderHandle& folder) {
    if (const int error = folder.sync(); error != 0)
      backupKept_.push_back("The copies in " + folder.path() +
                            " may not survive a crash: " + sys::folderFailureText(folder.path(), error) + ".");
  };
  flush(folders.into);
  if (folders.intoSystemError == 0) flush(folders.intoSystem);
  return failed;
}

bool DATAMASTER::openBackupFolders(const std::string& target, BackupFolders& folders) {
  // The folder is judged as it was opened: the installation's own backup folder below the root
  // through no link, the user's folder as given, neither a second mount of a folder no backup
  // may take. The copies, and the "system" folder below it, are made relative to it and never
  // through a link found there.
  if (const std::string problem = openBackupInto(target, ROOT(), false, folders.into, APP); !problem.empty()) {
    backupKept_.push_back("The " + problem + ": nothing was copied there.");
    return false;
  }
  folders.dataError = PATHDATA().empty() ? ENOENT : folders.data.openTrusted(PATHDATA());
  folders.systemError = PATHSYS().empty() ? ENOENT : folders.system.openTrusted(PATHSYS());
  return true;
}

std::vector<std::string> DATAMASTER::finishInterruptedWork() {
  std::vector<std::string> told;
  const auto finish = [&](const sys::FolderHandle& folder, JournalPlace place) {
    for (const std::string& line : FamilyCopy::finishInterrupted(folder, place)) told.push_back(line);
  };
  // A rebuild's swap over the live tables first (and the clone a crash left while it was built):
  // the notes the program is about to open.
  if (sys::FolderHandle data; !PATHDATA().empty() && data.openTrusted(PATHDATA()) == 0)
    finish(data, JournalPlace::DataFolder);
  // Every folder a backup of this installation writes into: its own backup folder, the folder
  // the exit dialog stored (the user's choice, which the data master takes only at the exit)
  // and a folder standing for the backup disk, each with its "system" folder.
  std::vector<std::string> folders{PATHBACK()};
  if (!backupPathStored_.empty()) folders.push_back(FORMATPATH(backupPathStored_));
  if (isFolderDrive(backupDrive_)) folders.push_back(backupDrive_);
  std::vector<sys::FolderIdentity> seen;
  for (const std::string& path : folders) {
    sys::FolderHandle folder, system;
    sys::FolderIdentity identity;
    if (path.empty() || !openBackupFolder(path, ROOT(), false, folder).empty() || folder.identity(identity) != 0)
      continue;
    if (std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
    seen.push_back(identity);
    finish(folder, JournalPlace::BackupFolder);
    if (folder.openChild(kSystemPrefix.substr(0, kSystemPrefix.size() - 1), system) == 0)
      finish(system, JournalPlace::BackupFolder);
  }
  return told;
}

void DATAMASTER::finishInterruptedBackups() { tellFinishedCopies(finishInterruptedWork(), APP); }

bool DATAMASTER::backupTable(const std::string& file, BackupFolders& folders) {
  const bool system = file.rfind(kSystemPrefix, 0) == 0;
  core::runningApp().MSG24("BACKING UP " + file + " ...");
  if ((system ? folders.systemError : folders.dataError) != 0) return false;
  if (system && folders.intoSystemError < 0) {
    const std::string why = openBackupChild(folders.into, kSystemPrefix.substr(0, kSystemPrefix.size() - 1), ROOT(),
                                            folders.intoSystem, APP);
    folders.intoSystemError = why.empty() ? 0 : EACCES;
    if (!why.empty()) backupKept_.push_back("The system tables were not copied: " + why + ".");
  }
  if (system && folders.intoSystemError != 0) return false;
  return backupFamily(file, system ? folders.system : folders.data, system ? folders.intoSystem : folders.into,
                      system ? file.substr(kSystemPrefix.size()) : file);
}

bool DATAMASTER::backupFamily(const std::string& file, const sys::FolderHandle& source, const sys::FolderHandle& folder,
                              const std::string& name) {
  // The family: the table and, when there is one, its memo file, each under its name on disk
  // and as it stood when the backup came to it.
  std::vector<std::string> names{name};
  if (const std::string memo = source.nameOnDisk(name.substr(0, name.find('.')) + ".FPT"); source.status(memo).exists())
    names.push_back(memo);
  FamilyCopy family(source, folder, names);
  const bool hadCopy = !family.earlier().empty();
  const std::string sourcePath = source.path() + name;
  // A table the start found damaged (a file that is not a table, a link to one of the user's
  // files among them) is left out: its damage must not take the place of the copy that is to
  // mend it, nor its bytes leave the installation. One barred only because this user may not
  // write it is whole, and is copied as any other.
  if (const std::string damage = xbase::WriteBar::reasonFor(sourcePath);
      !damage.empty() && xbase::WriteBar::causeFor(sourcePath) == xbase::WriteBar::Cause::Damaged) {
    backupKept_.push_back(file + " was left out: the start found it damaged (" + damage + "); " + family.keptText() +
                          ".");
    return false;
  }
  // One another program held when the start looked is looked at now: still held (a PACK there
  // may be rewriting it) or damaged, it is left out; whole, it is copied as any other.
  if (xbase::WriteBar::causeFor(sourcePath) == xbase::WriteBar::Cause::InUse &&
      !xbase::WriteBar::reasonFor(sourcePath).empty()) {
    if (const std::string failure = tableOpenFailure(sourcePath); !failure.empty()) {
      backupKept_.push_back(file + " was left out: " +
                            (tableHeldElsewhere(failure) ? "it is in use elsewhere (" : "it does not read whole (") +
                            failure + "); " + family.keptText() + ".");
      return false;
    }
  }
  // A table that does not read whole would put its damage in place of the copy that is to
  // mend it: an earlier copy stays as it is (a table with none yet is copied as it is). Only
  // regular files are looked at: a link there is not followed, a device or pipe not opened.
  if (family.sourceProblem().empty() && hadCopy) {
    if (const std::string damage = copyDamage(sourcePath); !damage.empty()) {
      backupKept_.push_back(file + " does not read whole (" + damage + "): " + family.keptText() + ".");
      return false;
    }
  }
  // Made as temporaries and put in place together, so that the backup never holds a table
  // beside a memo file not its own.
  const bool copied = family.copy();
  if (!copied) backupKept_.push_back(file + " was not copied: " + family.why() + "; " + family.keptText() + ".");
  return copied;
}

const std::string& DATAMASTER::copyDamage(const std::string& path) {
  for (const auto& [table, damage] : copyDamage_)
    if (table == path) return damage;
  copyDamage_.emplace_back(path, tableCopyDamage(path));
  return copyDamage_.back().second;
}

bool DATAMASTER::BACKUPDRIVEREADY(const std::string& label) {
  const std::string drive = driveName(backupDrive_);
  core::InfoBoxRequest ask;
  ask.text = "INSERT Backup Disk for " + label + " in Drive " + drive;
  ask.caption = BACKUPCAPTION;
  ask.buttons = {{"&BACKUP", ""}, {"&CANCEL", ""}};
  ask.sound = "CLICK";
  ask.icon = "Icon_App";
  ask.colourKind = 5;
  if (core::runningApp().infoBox(ask) != 1) return false;
  // The drive is tested again after every "&READY": a disk that is still not there is never
  // taken for one.
  while (!DISKISREADY(backupDrive_)) {
    core::InfoBoxRequest notReady;
    notReady.text = "DRIVE NOT READY!  Insert Backup Disk in Drive " + drive + " and make sure Drive Door is shut.";
    notReady.caption = BACKUPCAPTION;
    notReady.buttons = {{"&READY", ""}, {"&CANCEL", ""}};
    notReady.sound = "ERROR";
    notReady.icon = "Icon_ErrorBox";
    notReady.colourKind = 7;
    if (core::runningApp().infoBox(notReady) != 1) return false;
  }
  return true;
}

void DATAMASTER::backupSummary(const std::vector<std::string>& lines) {
  core::InfoBoxRequest box;
  box.text = "BACKUP INCOMPLETE!";
  for (const std::string& line : lines) box.text += "\r\n" + line;
  box.caption = BACKUPCAPTION;
  box.buttons = {{"&OK", ""}};
  box.sound = "ERROR";
  box.icon = "Icon_ErrorBox";
  box.colourKind = 7;
  core::runningApp().infoBox(box);
  APP->ERRLOGWRITE(box.text);
}

}  // namespace data
