// The data master's backup of the tables: to the backup folder on the hard disk, to a
// removable disk, or both, with the rotation of disks by weekday and Friday of the month.
#include <cerrno>
#include <cstdlib>

#include "core/app_interface.h"
#include "core/kelpathspec.h"
#include "platform/runtime/text_basics.h"
#include "data/datamaster.h"
#include "data/filefamily.h"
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

// Why a folder may not take the backup, or "": the copies replace files of the tables' names
// and make a "system" folder there, which in the home folder, the top of the system or a
// folder above the installation would replace the user's own files.
std::string backupFolderProblem(const std::string& target, const std::string& root) {
  const std::string folder = sys::canonicalFolder(target);
  if (folder.empty() || folder == "/") return "it is the top folder of the system";
  if (const char* home = std::getenv("HOME"); home && *home && sys::isAtOrAbove(folder, sys::canonicalFolder(home)))
    return "it is your home folder or a folder above it";
  if (!root.empty() && sys::isAtOrAbove(folder, sys::canonicalFolder(root)))
    return "it is the Installation Folder or a folder above it";
  return {};
}

// What stopped a copy of one file, in words naming the file.
std::string backupCopyFailure(const std::string& source, const std::string& target, int error, bool reading) {
  if (error == ENOSPC || error == EDQUOT) return "the disk that holds " + target + " is full";
  return reading ? sys::readFailureText(source, error) : sys::writeFailureText(target, error);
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
  if (!dataFolder.empty())
    for (const sys::FolderEntry& entry : sys::listFolder(dataFolder, "*.DBF"))
      if (!entry.folder) files.push_back(entry.name);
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

uint32_t DATAMASTER::BACKUPDATASUB(const std::vector<std::string>& files, const std::string& kind) {
  const std::string target = kind == "H" ? PATHBACK() : backupDrive_;
  const uint32_t all = static_cast<uint32_t>(files.size());
  // A drive letter names no folder here: copying "to" it would make oddly named files in the
  // working folder.
  if (target.empty() || (kind != "H" && !isFolderDrive(target))) return all;
  if (const std::string problem = backupFolderProblem(target, ROOT()); !problem.empty()) {
    backupKept_.push_back("The backup folder " + target + " was refused (" + problem + "): nothing was copied there.");
    return all;
  }
  // The folder the user chose is taken as it is; the copies, and the "system" folder below it,
  // are made relative to it and never through a link found there.
  sys::FolderHandle into;
  if (const int error = into.openTrusted(target); error != 0) {
    backupKept_.push_back(sys::folderFailureText(target, error) + ": nothing was copied there.");
    return all;
  }
  sys::FolderHandle dataFolder, systemFolder, intoSystem;
  int dataError = PATHDATA().empty() ? ENOENT : dataFolder.openTrusted(PATHDATA());
  int systemError = PATHSYS().empty() ? ENOENT : systemFolder.openTrusted(PATHSYS());
  int intoSystemError = -1;  // not opened yet
  uint32_t failed = 0;
  for (const std::string& file : files) {
    const bool system = file.rfind(kSystemPrefix, 0) == 0;
    const std::string name = system ? file.substr(kSystemPrefix.size()) : file;
    const sys::FolderHandle& source = system ? systemFolder : dataFolder;
    core::runningApp().MSG24("BACKING UP " + file + " ...");
    if ((system ? systemError : dataError) != 0) {
      ++failed;
      continue;
    }
    if (system && intoSystemError < 0) {
      intoSystemError = into.openChild(kSystemPrefix.substr(0, kSystemPrefix.size() - 1), intoSystem, true);
      if (intoSystemError != 0)
        backupKept_.push_back("The system tables were not copied: " +
                              sys::folderFailureText(intoSystem.failedAt(), intoSystemError) + ".");
    }
    if (system && intoSystemError != 0) {
      ++failed;
      continue;
    }
    const sys::FolderHandle& folder = system ? intoSystem : into;
    // The family: the table and, when there is one, its memo file, each under its name on disk
    // and as it stood when the backup came to it (the rename looks at the target a last time).
    struct Member {
      std::string from, to, temporary;
      sys::FileStatus source, target;
    };
    const auto member = [&](const std::string& from, const sys::FileStatus& status) {
      const std::string to = folder.nameOnDisk(from);
      return Member{from, to, {}, status, folder.status(to)};
    };
    std::vector<Member> family{member(name, source.status(name))};
    const std::string memo = source.nameOnDisk(name.substr(0, name.find('.')) + ".FPT");
    if (const sys::FileStatus memoStatus = source.status(memo); memoStatus.exists())
      family.push_back(member(memo, memoStatus));
    bool hadCopy = false;
    for (const Member& each : family) hadCopy = hadCopy || each.target.plainFile;
    const std::string kept = hadCopy ? "; its copy in " + folder.path() + " was kept as it was."
                                     : "; nothing of it was written to " + folder.path() + ".";
    const std::string sourcePath = source.path() + name;
    // A table the start found damaged (a file that is not a table, a link to one of the user's
    // files among them) is left out: its damage must not take the place of the copy that is to
    // mend it, nor its bytes leave the installation.
    if (const std::string damage = xbase::WriteBar::reasonFor(sourcePath); !damage.empty()) {
      backupKept_.push_back(file + " was left out: the start found it damaged (" + damage + ")" + kept);
      ++failed;
      continue;
    }
    // Only regular files are read, the damage look below included: a link there is not
    // followed, and a device or pipe not opened.
    std::string why;
    for (const Member& each : family) {
      if (const sys::FileStatus& from = each.source; !from.plainFile) {
        why = sys::readFailureText(source.path() + each.from, from.error != 0 ? from.error
                                                              : from.link     ? ELOOP
                                                                              : EINVAL);
        break;
      }
    }
    // A table that does not read whole would put its damage in place of the copy that is to
    // mend it: an earlier copy stays as it is (a table with none yet is copied as it is).
    if (why.empty() && hadCopy) {
      if (const std::string damage = copyDamage(sourcePath); !damage.empty()) {
        backupKept_.push_back(file + " does not read whole (" + damage + "): its copy in " + folder.path() +
                              " was kept as it was.");
        ++failed;
        continue;
      }
    }
    // Every file of the family is made as a temporary first and put in place only when all
    // are made, so that the backup never holds a table beside a memo file not its own.
    for (Member& each : family) {
      if (!why.empty()) break;
      if (const sys::FileStatus& there = each.target; there.exists() && (there.link || there.folder)) {
        why = sys::writeFailureText(folder.path() + each.to, there.link ? ELOOP : EISDIR);
        break;
      }
      if (const int error = backupCopyOne(folder, source, each.from, each.to, each.temporary); error != 0) {
        why = backupCopyFailure(source.path() + each.from, folder.path() + each.to, error,
                                error == ELOOP || error == EINVAL || error == EISDIR);
        break;
      }
    }
    for (std::size_t i = 0; why.empty() && i < family.size(); ++i) {
      const int error = folder.rename(family[i].temporary, folder, family[i].to, true);
      if (error == 0) {
        family[i].temporary.clear();
        continue;
      }
      why = backupCopyFailure("", folder.path() + family[i].to, error, false);
      // The files before it are in place already: the copy is a mixture, and says so.
      if (i > 0) {
        backupKept_.push_back(file + " was not copied whole: " + why + "; " + family[0].to +
                              " was replaced, its memo file not.");
        why.clear();
        ++failed;
      }
      break;
    }
    for (const Member& each : family)
      if (!each.temporary.empty()) folder.removeFile(each.temporary);
    if (!why.empty()) {
      backupKept_.push_back(file + " was not copied: " + why + kept);
      ++failed;
    }
  }
  // Copies whose folder entries were not flushed may be gone after a crash: not a backup to
  // report as made.
  const auto flush = [this](const sys::FolderHandle& folder) {
    if (const int error = folder.sync(); error != 0)
      backupKept_.push_back("The copies in " + folder.path() +
                            " may not survive a crash: " + sys::folderFailureText(folder.path(), error) + ".");
  };
  flush(into);
  if (intoSystemError == 0) flush(intoSystem);
  return failed;
}

int DATAMASTER::backupCopyOne(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
                              const std::string& to, std::string& temporary) {
  return into.copyToTemporary(source, from, to, temporary);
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
