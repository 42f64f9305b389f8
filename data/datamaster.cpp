// The data master's set-up and folders, and the lookups of the table definitions.
#include "data/datamaster.h"

#include <cstdio>

#include "core/kelpathspec.h"
#include "core/kelregistry.h"
#include "platform/runtime/text_basics.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/system/stored_path.h"
#include "platform/table/dbserver.h"
#include "platform/table/write_bar.h"

namespace data {

DATAMASTER::DATAMASTER(DataApp* app) : APPMASTER(app) {}

DATAMASTER::~DATAMASTER() {
  if (noticesLogged_) xbase::DBSERVER::setNoticeReporter({});
  for (const std::string& path : barred_) xbase::WriteBar::lift(path);
}

const std::vector<std::string>& DATAMASTER::folderNames() {
  static const std::vector<std::string> names{"system/", "error/",   "backup/",  "archives/",
                                              "media/",  "reports/", "netmail/", "download/"};
  return names;
}

std::string DATAMASTER::folder(int index) const {
  if (index < 1 || static_cast<size_t>(index) > folders_.size()) return {};
  return folders_[static_cast<size_t>(index) - 1];
}

int DATAMASTER::PATHSSET(const std::string& root, const std::vector<std::pair<int, std::string>>& overrides) {
  const std::string base = FORMATPATH(root);
  folders_.clear();
  for (const std::string& name : folderNames()) folders_.push_back(base + name);
  for (const auto& [index, path] : overrides)
    if (index >= 1 && static_cast<size_t>(index) <= folders_.size()) folders_[static_cast<size_t>(index) - 1] = path;
  return static_cast<int>(overrides.size());
}

void DATAMASTER::BACKUPTYPESET(const std::string& type, const std::string& folderPath) {
  backupType_ = type;
  // An empty folder would turn into "/" and send the copies to the root of the file system.
  if (text::trim(folderPath).empty()) return;
  if (folders_.empty()) folders_.assign(folderNames().size(), std::string());
  folders_[2] = FORMATPATH(folderPath);
}

bool DATAMASTER::SETUP(bool reset) {
  reset_ = reset;
  const TableSpecEntry defaults = dbfSpecs_.empty() ? TableSpecEntry{} : dbfSpecs_.front();
  dataExt_ = defaults.dataExt;
  indexExt_ = defaults.indexExt;
  memoExt_ = defaults.memoExt;
  driver_ = defaults.driver;
  if (!REGISTRYREAD()) return false;
  layOutFolders();
  // An index the engine rebuilt by itself is told in the log, from the first table opened on.
  if (DataApp* app = APP) {
    xbase::DBSERVER::setNoticeReporter([app](const std::string& notice) { app->ERRLOGWRITE(notice); });
    noticesLogged_ = true;
  }
  finishInterruptedBackups();
  // Before anything is opened for writing: the system tables open from here on, and an open
  // for writing changes a damaged table before the user is told (its index caught up with a
  // count the file does not hold).
  if (!folders_.empty()) findDamagedTables(true);
  return DBFSYSFILESCHECK();
}

bool DATAMASTER::REGISTRYREAD() {
  const std::string section = APP->SYSIDID() + "\\" + APP->SYSIDNAME() + "\\AppData";
  KELREGISTRY registry;
  // Paths are kept as the file system's bytes. One an older build stored in 1252 is read so
  // (sys::storedPath) and written back once as it is now read, so every reader after this
  // one finds the same name.
  std::vector<std::pair<std::string, std::string>> reread;
  auto storedPath = [&](const std::string& name) {
    const std::string value = registry.GETSTRING(section, name);
    std::string path = sys::storedPath(value);
    if (path != value) reread.emplace_back(name, path);
    return path;
  };
  const std::string rootValue = storedPath("InstallRoot");
  if (rootValue.empty()) {
    APP->ERRBOX("SYSTEM ERROR!  Invalid System 'InstallRoot' Installation.", true, false);
    return false;
  }
  root_ = FORMATPATH(rootValue);
  runtime::setDefaultFolder(root_ + "data/");
  PATHSSET(root_);

  const std::string path = storedPath("BackupPath");
  const std::string mode = registry.GETSTRING(section, "BackupMode");
  const std::string device = storedPath("BackupDevice");
  if (!reread.empty()) registry.writeStrings(section, reread);
  std::string type = registry.GETSTRING(section, "BackupType");
  if (type.find('B') == std::string::npos) type = "B" + type;
  BACKUPDATAINIT(mode, path, device, type);
  backupPathStored_ = text::trim(path);
  return true;
}

namespace {

// Gives the folder root + name its own spelling: a folder found in another case is renamed
// to it, a missing one is created. True when the folder exists under that name afterwards.
bool ownSpelling(const std::string& root, const std::string& name) {
  const std::string wanted = root + name;
  const std::string bare = wanted.substr(0, wanted.size() - 1);
  if (sys::folderExists(wanted)) {
    const std::string onDisk = sys::resolvePath(bare);
    if (onDisk == bare) return true;
    // Another spelling only; two spellings side by side are left alone (the exact one wins).
    if (std::rename(onDisk.c_str(), bare.c_str()) == 0) {
      sys::syncFolderOf(bare);
      return true;
    }
    return false;
  }
  if (sys::makeFolder(bare) != 0) return false;
  sys::syncFolderOf(bare);
  return true;
}

}  // namespace

bool DATAMASTER::layOutFolders() {
  if (root_.empty()) return false;
  if (!sys::folderExists(root_)) {
    KELPATHSPEC rootFolder(root_);
    if (!rootFolder.DIRCREATECHAIN()) return false;
  }
  bool ok = ownSpelling(root_, "data/");
  for (size_t i = 0; i < folderNames().size(); ++i) {
    // An overridden folder is the user's own choice: it is neither renamed nor created here.
    if (folders_[i] != root_ + folderNames()[i]) continue;
    const bool made = ownSpelling(root_, folderNames()[i]);
    if (i == 0) ok = ok && made;
  }
  return ok;
}

void DATAMASTER::CLEANUP() {
  folders_.clear();
  DBFFILES.clear();
  dbfSpecs_.clear();
}

TableAccess DATAMASTER::DBFSPECS(const std::string& name) const {
  TableAccess access;
  access.folder = runtime::defaultFolder();
  if (dbfSpecs_.empty()) return access;
  const TableSpecEntry& defaults = dbfSpecs_.front();
  access.dataExt = defaults.dataExt;
  access.indexExt = defaults.indexExt;
  access.memoExt = defaults.memoExt;
  access.driver = defaults.driver;
  const std::string wanted = text::upper(name);
  if (wanted == DEFAULTENTRY) return access;
  for (size_t i = 1; i < dbfSpecs_.size(); ++i) {
    const TableSpecEntry& entry = dbfSpecs_[i];
    if (entry.name != wanted) continue;
    if (!entry.folder.empty()) access.folder = entry.folder;
    if (!entry.dataExt.empty()) access.dataExt = entry.dataExt;
    if (!entry.indexExt.empty()) access.indexExt = entry.indexExt;
    if (!entry.memoExt.empty()) access.memoExt = entry.memoExt;
    if (!entry.driver.empty()) access.driver = entry.driver;
    break;
  }
  return access;
}

TableStructure DATAMASTER::GETSTRUCTURE(const std::string& name, const std::string& kind) const {
  TableStructure answer;
  if (kind == "D") {
    for (const auto& [table, fields] : DBFSTRUCTURE)
      if (table == name) {
        answer.fields = fields;
        break;
      }
  } else if (kind == "X") {
    for (const auto& [table, tags] : CDXSTRUCTURE)
      if (table == name) {
        answer.tags = tags;
        break;
      }
  }
  return answer;
}

}  // namespace data
