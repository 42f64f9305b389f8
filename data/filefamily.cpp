#include "data/filefamily.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "data/family_backup.h"
#include "platform/runtime/text_basics.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "platform/table/dbserver.h"

namespace data {

FILEFAMILY::FILEFAMILY(const void* owner, const std::string& baseName, const std::vector<std::string>& extensions,
                       const std::string& backupFolder, DataApp* app)
    : OWNER(owner),
      APP(app ? app : &dataApp()),
      baseName_(baseName),
      cloneName_(baseName + "Clone"),
      extensions_(extensions),
      backupFolder_(backupFolder),
      dataFolder_(runtime::defaultFolder()) {}

std::vector<xbase::FieldDef> FILEFAMILY::STRUCTDATASET(const std::optional<std::vector<xbase::FieldDef>>& structure) {
  std::vector<xbase::FieldDef> previous = dataStructure_;
  if (structure) dataStructure_ = *structure;
  return previous;
}

std::vector<TagDef> FILEFAMILY::STRUCTINDEXSET(const std::optional<std::vector<TagDef>>& tags) {
  std::vector<TagDef> previous = indexStructure_;
  if (tags) indexStructure_ = *tags;
  return previous;
}

std::string FILEFAMILY::familyFile(const std::string& folder, uint16_t position) const {
  return folder + baseName_ + extensions_.at(position - 1);
}

std::string FILEFAMILY::cloneFile(uint16_t position) const {
  return dataFolder_ + cloneName_ + extensions_.at(position - 1);
}

std::string FILEFAMILY::tableFile(uint16_t position) const {
  return sys::resolvePath(familyFile(dataFolder_, position));
}

std::string FILEFAMILY::backupCopy(uint16_t position) const {
  if (position < 1 || position > backupNames_.size() || !backupHeld_.isOpen())
    return familyFile(backupFolder_, position);
  return backupHeld_.path() + backupNames_[position - 1];
}

std::string FILEFAMILY::installationRoot() const {
  std::string folder = dataFolder_;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

bool FILEFAMILY::fail(const std::string& why) {
  error_ = why;
  return false;
}

int FILEFAMILY::copyOne(const std::string& from, const std::string& to) { return sys::copyFileReplacing(from, to); }

int FILEFAMILY::eraseOne(const std::string& path) { return sys::removeFile(path); }

int FILEFAMILY::renameOne(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

bool FILEFAMILY::EXISTS() const {
  for (uint16_t i = 1; i <= EXTCOUNT(); ++i)
    if (!sys::fileExists(familyFile(dataFolder_, i))) return false;
  return true;
}

uint16_t FILEFAMILY::COPY(const std::string& fromFolder, const std::string& toFolder) {
  for (uint16_t i = 1; i <= EXTCOUNT(); ++i)
    if (copyOne(sys::resolvePath(familyFile(fromFolder, i)), familyFile(toFolder, i)) != 0) return i;
  return 0;
}

bool FILEFAMILY::DELETE(uint16_t count, const std::string& folder) {
  for (uint16_t i = count; i >= 1; --i) {
    if (i > EXTCOUNT()) continue;
    if (eraseOne(sys::resolvePath(familyFile(folder, i))) != 0) return false;
  }
  return true;
}

bool FILEFAMILY::RENAME() {
  for (uint16_t i = 1; i <= EXTCOUNT(); ++i)
    if (renameOne(sys::resolvePath(cloneFile(i)), tableFile(i)) != 0) return false;
  return true;
}

void FILEFAMILY::BACKUPDELETE() {
  // Only this run's copies: an earlier backup's files and a link someone put there are not.
  if (backupHeld_.isOpen())
    for (const std::string& name : backupNames_)
      if (backupHeld_.status(name).plainFile) backupHeld_.removeFile(name);
  backupNames_.clear();
  backupHeld_.close();
  backedUp_ = false;
}

void FILEFAMILY::cloneDelete() {
  // The swap's journal goes with the clone files its run made.
  if (swap_) swap_->abandon();
  swap_.reset();
  std::vector<std::string> extensions = extensions_;
  // The engine's own companions of the clone, whether the family lists them or not.
  extensions.push_back(".cdx");
  extensions.push_back(".fpt");
  for (const std::string& ext : extensions) {
    const std::string path = dataFolder_ + cloneName_ + ext;
    if (sys::fileExists(path)) eraseOne(sys::resolvePath(path));
  }
}

bool FILEFAMILY::START() {
  backedUp_ = false;
  backupNames_.clear();
  backupHeld_.close();
  error_.clear();
  std::vector<std::string> names;
  for (const std::string& ext : extensions_) names.push_back(baseName_ + ext);
  sys::FolderHandle data;
  if (const int error = data.openTrusted(dataFolder_); error != 0)
    return fail("the data folder cannot be opened: " + sys::folderFailureText(dataFolder_, error));
  for (uint16_t i = 1; i <= EXTCOUNT(); ++i) {
    const std::string table = data.nameOnDisk(names[i - 1]);
    const sys::FileStatus found = data.status(table);
    if (!found.exists()) return fail(familyFile(dataFolder_, i) + " is missing: the table cannot be backed up whole");
    if (!found.plainFile)
      return fail(familyFile(dataFolder_, i) + " could not be copied to " + backupFolder_ + ": " +
                  sys::readFailureText(data.path() + table, found.link ? ELOOP : ENXIO));
  }
  if (backupFolder_.empty()) return fail("there is no backup folder");
  // Opened as every backup opens its folder, and judged as opened: the installation's own
  // backup folder below the root through no link, no second mount of a folder no backup takes.
  sys::FolderHandle& into = backupHeld_;
  if (const std::string problem = openBackupInto(backupFolder_, installationRoot(), true, into, APP); !problem.empty())
    return fail("the " + problem + ": nothing was copied there");
  FamilyCopy copies(data, into, names);
  if (!copies.copy())
    return fail(baseName_ + " could not be copied to " + into.path() + ": " + copies.why() + "; " + copies.keptText());
  backupNames_ = copies.targets();
  // Copies whose folder entries may be lost in a crash are no backup to replace the table by.
  if (const int error = into.sync(); error != 0)
    return fail("the copies in " + into.path() +
                " may not survive a crash: " + sys::folderFailureText(into.path(), error));
  backedUp_ = true;
  return true;
}

bool FILEFAMILY::FINISH() {
  error_.clear();
  restoreFailed_ = false;
  if (!backedUp_) return fail("the table's files were not backed up by this rebuild");
  sys::FolderHandle data;
  if (const int error = data.openTrusted(dataFolder_); error != 0)
    return fail("the data folder cannot be opened: " + sys::folderFailureText(dataFolder_, error));
  std::vector<std::pair<std::string, std::string>> swaps;
  for (uint16_t i = 1; i <= EXTCOUNT(); ++i) {
    // The copies the notes go back to should anything go wrong later: a link put there since
    // is no copy of ours.
    const std::string copy = backupCopy(i);
    const sys::FileStatus found = backupHeld_.status(backupNames_[i - 1]);
    if (!found.exists()) return fail(copy + " has gone from the backup folder");
    if (!found.plainFile) return fail(sys::readFailureText(copy, found.link ? ELOOP : ENXIO));
    const std::string clone = data.nameOnDisk(cloneName_ + extensions_[i - 1]);
    if (!data.status(clone).plainFile) return fail(cloneFile(i) + " is missing: the clone is not complete");
    swaps.emplace_back(clone, data.nameOnDisk(baseName_ + extensions_[i - 1]));
  }
  // Files replaced under a handle that still has the table open would leave that handle
  // writing into the old files, lost: the table is held exclusively while it is swapped.
  std::unique_ptr<xbase::DBSERVER> guard;
  for (uint16_t i = 1; i <= EXTCOUNT(); ++i) {
    if (text::upper(extensions_[i - 1]) != ".DBF") continue;
    guard = std::make_unique<xbase::DBSERVER>(tableFile(i), false);
    if (!guard->USED()) return fail("the table is in use: " + guard->LASTERROR());
  }
  const auto release = [&] {
    if (guard) guard->CLOSE();
  };
  // A table another user owns in a shared data folder stays theirs to open: each rebuilt file
  // takes the group and mode of the file it replaces, or nothing is replaced.
  for (const auto& [clone, table] : swaps) {
    if (!data.status(table).plainFile) continue;
    if (const int error = data.adoptGroupAndMode(clone, table); error != 0) {
      release();
      return fail("the rebuilt " + data.path() + clone + " could not be given the group and permissions of " +
                  data.path() + table + " (" + sys::errorText(error) + ")" +
                  (error == EPERM ? ": " + std::string("the table's owner would lose it; run this as its owner or "
                                                       "as a member of its group")
                                  : std::string()) +
                  "; nothing was replaced");
    }
  }
  // Put in place as a family copy puts its copies, under the journal CLONE began in the data
  // folder: a crash at any step leaves the whole earlier or the whole rebuilt family once the
  // next start looks.
  if (!swap_ || !swap_->begun()) {
    release();
    return fail("the clone was not made by this rebuild: nothing was replaced");
  }
  for (std::size_t i = 0; i < swaps.size(); ++i) {
    if (swap_->targets()[i] == swaps[i].second) continue;
    release();
    return fail(data.path() + swaps[i].second + " is not the table file the clone was made for: nothing was replaced");
  }
  FamilySwap& swap = *swap_;
  const bool swapped = swap.copy();
  release();
  if (!swapped) {
    restoreFailed_ = swap.undoFailed();
    const std::string why =
        "the rebuilt files could not replace the table's: " + swap.why() + "; " +
        (restoreFailed_ ? swap.keptText() : std::string("the table's files were kept as they were"));
    swap_.reset();
    return fail(why);
  }
  swap_.reset();
  backedUp_ = false;
  return true;
}

bool FILEFAMILY::beginSwap() {
  swap_.reset();
  dataHeld_.close();
  if (const int error = dataHeld_.openTrusted(dataFolder_); error != 0)
    return fail("the data folder cannot be opened: " + sys::folderFailureText(dataFolder_, error));
  // The names the clone's files will have: its table as CLONE makes it (".dbf"), its index and
  // memo file as the engine names them beside it (".cdx", ".fpt").
  std::vector<std::pair<std::string, std::string>> swaps;
  for (const std::string& ext : extensions_)
    swaps.emplace_back(cloneName_ + text::lower(ext), dataHeld_.nameOnDisk(baseName_ + ext));
  swap_ = std::make_unique<FamilySwap>(dataHeld_, swaps, WORK);
  if (swap_->begin()) return true;
  const std::string why = swap_->why();
  swap_.reset();
  return fail("the clone could not be begun: " + why);
}

std::unique_ptr<KELSERVER> FILEFAMILY::CLONE(KELSERVER& source) {
  error_.clear();
  cloneDelete();
  if (!beginSwap()) return nullptr;
  const std::string file = dataFolder_ + cloneName_ + ".dbf";
  bool made = false;
  if (!dataStructure_.empty()) {
    xbase::DBFILESPEC spec;
    made = spec.CREATE(file, dataStructure_, "DBFCDX", false) && sys::fileExists(file);
    if (!made) error_ = spec.LASTERROR();
  } else {
    made = source.COPYSTRUCTURE(file) && sys::fileExists(file);
    if (!made) error_ = source.LASTERROR();
  }
  if (!made) {
    cloneDelete();
    return nullptr;
  }
  auto server = std::make_unique<KELSERVER>(file);
  if (!server->USED()) {
    error_ = server->LASTERROR();
    server.reset();
    cloneDelete();
    return nullptr;
  }
  const std::string indexFile = dataFolder_ + cloneName_ + ".CDX";
  bool allTags = !indexStructure_.empty();
  for (const TagDef& tag : indexStructure_) {
    if (!server->CREATEORDER(tag.tag, indexFile, tag.key, xbase::Value(), tag.unique)) {
      error_ = server->LASTERROR();
      APP->ERRBOX("CLONING: " + APP->SYSIDNAME() + " could not create INDEX TAG " + tag.tag, true, false);
      allTags = false;
      break;
    }
  }
  if (allTags && sys::fileExists(indexFile)) return server;
  if (error_.empty()) error_ = "the clone has no index";
  server->CLOSE();
  server.reset();
  cloneDelete();
  return nullptr;
}

}  // namespace data
