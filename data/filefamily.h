// FILEFAMILY: the files of one table (data, index and, when it has memos, memo file) handled
// together while the table is rebuilt: an empty clone family is made beside the table and
// filled by the caller, the table's own files are copied to the backup folder, and the clone
// is swapped in.
//
// A rebuild runs: construct; STRUCTINDEXSET (and STRUCTDATASET when the layout changes); CLONE
// from the open table; copy the wanted records into the clone; close both servers; START;
// FINISH. FINISH swaps only after this object's own START backed up every family file, only
// while nobody holds the table open, and on any failure leaves the table's files as they were
// (restoring from this run's copies what it had already replaced). The backup copies stay
// until BACKUPDELETE or a later START overwrites them.
//
// START backs up as every backup does (data/family_backup.h): a folder the one check refuses
// takes nothing, and the copies replace the earlier ones together or not at all, so a failed
// START leaves every file it found in the backup folder as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/data_app.h"
#include "data/datamaster.h"
#include "data/family_copy.h"
#include "data/kelserver.h"
#include "platform/system/folder_handle.h"

namespace data {

class FILEFAMILY {
 public:
  // INIT: owner (the window that runs the rebuild; kept, never read), the table's base name
  // ("NoteKeep") and its extensions with the dot ({".DBF", ".CDX", ".FPT"}), the first of which
  // is the data file. The data folder is the runtime's default folder now; backupFolder is the
  // data master's backup folder (both end with "/").
  FILEFAMILY(const void* owner, const std::string& baseName, const std::vector<std::string>& extensions,
             const std::string& backupFolder, DataApp* app = nullptr);
  virtual ~FILEFAMILY() = default;
  FILEFAMILY(const FILEFAMILY&) = delete;
  FILEFAMILY& operator=(const FILEFAMILY&) = delete;

  // ---- typed operations, in slot order ----
  // An empty table of the data structure (or, when none is set, of the source's structure)
  // under the clone name, with every tag of the index structure, opened. Nothing (and no clone
  // file left behind) when the table or a tag cannot be made; a tag that fails is reported as
  // "CLONING: " + NAME + " could not create INDEX TAG " + tag. An empty index structure gives
  // nothing. The swap's journal is written in the data folder first and held until FINISH or
  // cloneDelete, so that a crash while the clone is built leaves its files named as WORK's, for
  // the next start to remove (DATAMASTER::finishInterruptedWork).
  virtual std::unique_ptr<KELSERVER> CLONE(KELSERVER& source);
  // Copies every family file from one folder to the other; 0 when all were copied, else the
  // position (from 1) of the first extension whose copy failed (the files after it are not
  // tried).
  virtual uint16_t COPY(const std::string& fromFolder, const std::string& toFolder);
  // Erases the family files of extensions count, count - 1, ... 1 from folder; stops at the
  // first that cannot be erased (a missing file counts) and answers false.
  virtual bool DELETE(uint16_t count, const std::string& folder);

  // ---- operations reached by name ----
  // Whether every family file exists in the data folder.
  bool EXISTS() const;
  // Copies the table's files to the backup folder, each as a temporary put in place only when
  // all are made. False, with no copy of this run left behind and every file found in the
  // backup folder as it was (LASTERROR says why and what was kept), when a family file is
  // missing or no regular file, the backup folder is refused (backupFolderRefusal, for the
  // installation above the data folder), or a copy fails.
  bool START();
  // Replaces the table's files by the clone's, as a family copy puts its copies in place (a
  // journal in the data folder, written first, names every file; data/family_copy.h), each
  // rebuilt file given the group and mode of the file it replaces. False, with the table's
  // files as they were, when this object's START did not succeed, a clone file is missing, the
  // table is open anywhere, a rebuilt file cannot take the group and mode, or a step fails
  // (when the undo fails too, RESTOREFAILED, and the next start finishes it from the journal).
  // A crash at any step: the next start finds the whole earlier or the whole rebuilt family
  // (DATAMASTER::finishInterruptedWork).
  bool FINISH();
  // In the data folder renames each clone file to the base name, in extension order; stops at
  // the first failure and answers false.
  bool RENAME();
  // Erases the copies this object's last START put in the backup folder (each still a regular
  // file), ignoring failures; nothing else of the family's names there.
  void BACKUPDELETE();
  // Answer the current structure and replace it when one is given.
  std::vector<xbase::FieldDef> STRUCTDATASET(
      const std::optional<std::vector<xbase::FieldDef>>& structure = std::nullopt);
  std::vector<TagDef> STRUCTINDEXSET(const std::optional<std::vector<TagDef>>& tags = std::nullopt);

  // Family file paths: folder + base (or clone) name + the extension at position (from 1).
  std::string familyFile(const std::string& folder, uint16_t position) const;
  std::string cloneFile(uint16_t position) const;
  // Erases the clone's files from the data folder, ignoring failures, and the swap's journal.
  void cloneDelete();

  const std::string& BASENAME() const { return baseName_; }
  const std::string& CLONENAME() const { return cloneName_; }
  const std::string& DATAFOLDER() const { return dataFolder_; }
  const std::string& BACKUPFOLDER() const { return backupFolder_; }
  uint16_t EXTCOUNT() const { return static_cast<uint16_t>(extensions_.size()); }
  // Why the last START, FINISH or CLONE failed ("" after success).
  const std::string& LASTERROR() const { return error_; }
  // Whether the last FINISH failed after replacing some of the table's files and could not
  // put all of them back (the next start does, from the journal).
  bool RESTOREFAILED() const { return restoreFailed_; }

  const void* OWNER = nullptr;
  DataApp* APP = nullptr;
  // What rebuilds the table, one upper-case word: the swap's journal names it, and so does what
  // the next start says of a swap a crash interrupted.
  std::string WORK = "REBUILD";

 protected:
  // The file steps, one place each, so that a failing disk can be imitated. 0 or errno.
  virtual int copyOne(const std::string& from, const std::string& to);
  virtual int eraseOne(const std::string& path);
  virtual int renameOne(const std::string& from, const std::string& to);

 private:
  bool fail(const std::string& why);
  // The table's own file at position in the data folder, under its name on disk.
  std::string tableFile(uint16_t position) const;
  // This run's copy of the file at position in the backup folder (after a START).
  std::string backupCopy(uint16_t position) const;
  // The installation the data folder lies in: the folder above it.
  std::string installationRoot() const;

  std::string baseName_;
  std::string cloneName_;
  std::vector<TagDef> indexStructure_;
  std::vector<xbase::FieldDef> dataStructure_;
  std::vector<std::string> extensions_;
  std::string backupFolder_;
  std::string dataFolder_;
  std::string error_;
  bool backedUp_ = false;  // this object's START copied every family file
  // The names, in the backup folder, of the copies the last START put there, and that folder
  // as START opened it (FINISH restores from it, BACKUPDELETE removes from it).
  std::vector<std::string> backupNames_;
  sys::FolderHandle backupHeld_;
  bool restoreFailed_ = false;
  // The data folder as CLONE opened it, and the swap CLONE began there (its journal written
  // before the clone's files are made), carried out by FINISH or given up by cloneDelete.
  sys::FolderHandle dataHeld_;
  std::unique_ptr<FamilySwap> swap_;
  bool beginSwap();
};

}  // namespace data
