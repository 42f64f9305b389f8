// The data master's backup of the tables: to the backup folder on the hard disk, to a
// removable disk, or both, with the rotation of disks by weekday and Friday of the month.
#include <cerrno>

#include "core/app_interface.h"
#include "core/kelpathspec.h"
#include "platform/runtime/text_basics.h"
#include "data/datamaster.h"
#include "data/filefamily.h"
#include "platform/system/file_system.h"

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
  // A drive letter names no folder here: copying "to" it would make oddly named files in the
  // working folder.
  if (target.empty() || (kind != "H" && !isFolderDrive(target))) return static_cast<uint32_t>(files.size());
  uint32_t failed = 0;
  for (const std::string& file : files) {
    const bool system = file.rfind(kSystemPrefix, 0) == 0;
    const std::string name = system ? file.substr(kSystemPrefix.size()) : file;
    const std::string source = system ? PATHSYS() : PATHDATA();
    const std::string into = system ? target + kSystemPrefix : target;
    if (system && !sys::folderExists(into)) sys::makeFolder(into);
    core::runningApp().MSG24("BACKING UP " + file + " ...");
    const size_t dot = name.find('.');
    const std::string memo = sys::resolvePath(source + name.substr(0, dot) + ".FPT");
    const std::string memoName = memo.substr(memo.rfind('/') + 1);
    // A table that does not read whole would put its damage in place of the copy that is to
    // mend it: an earlier copy stays as it is (a table with none yet is copied as it is).
    if (!source.empty() && sys::fileExists(source + name) &&
        (sys::fileExists(into + name) || sys::fileExists(into + memoName))) {
      if (const std::string damage = copyDamage(source + name); !damage.empty()) {
        backupKept_.push_back(file + " does not read whole (" + damage + "): its copy in " + into +
                              " was kept as it was.");
        ++failed;
        continue;
      }
    }
    // A copy whose place holds a symbolic link is refused (the link and what it leads to stay
    // as they are), and the summary names the link.
    bool ok = true;
    const auto copy = [&](const std::string& from, const std::string& to) {
      const int error = sys::copyFileReplacing(from, to);
      if (error == ELOOP) backupKept_.push_back(file + " was not copied: " + sys::writeFailureText(to, error) + ".");
      ok = error == 0 && ok;
    };
    if (source.empty()) ok = false;
    else copy(source + name, into + name);
    if (sys::fileExists(memo)) copy(memo, into + memoName);
    if (!ok) ++failed;
  }
  return failed;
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
