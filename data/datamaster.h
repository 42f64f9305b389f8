// DATAMASTER: the master that knows where the data lives and how to create, open and back up
// every table. The application stores its four table-definition lists in it before SETUP;
// SETUP reads the installation values from the settings store, lays out the folders below the
// installation root and creates the missing system tables; DBFOPENALL later registers every
// application table in the table catalogue, creates its missing data and index files and
// records its tags in the tag catalogue. BACKUPDATA copies the tables on the way out.
//
// Folders (each ends with "/") below the installation root, created at SETUP with these names
// (a folder found in another case, as copied from Windows, is renamed to them):
//   1 "system/" PATHSYS, 2 "error/" PATHERR, 3 "backup/" PATHBACK, 4 "archives/" PATHARC,
//   5 "media/" PATHMEDIA, 6 "reports/" PATHRPT, 7 "netmail/" PATHMAIL, 8 "download/" PATHWEB,
// and "data/", the application tables' folder, which becomes the runtime's default folder.
//
// Everything the user must know goes through the application object: status-bar texts and
// questions through core::runningApp(), error reports through APP's error master.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/date.h"
#include "data/appmaster.h"
#include "data/table_damage.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "platform/table/field.h"

namespace data {

// An index tag of a table definition: tag name (up to 10 characters), key expression, whether
// the order is offered to the user, unique, description (up to 30 characters).
struct TagDef {
  std::string tag;
  std::string key;
  bool shown = true;
  bool unique = false;
  std::string desc;
};

// An entry of the access-parameter list. The first entry is the default ("<DEFAULT>"; its
// folder is not used); a table's own entry overrides it, empty elements taking the default's
// value and an empty folder the runtime's default folder.
struct TableSpecEntry {
  std::string name;
  std::string folder;
  std::string dataExt;
  std::string indexExt;
  std::string memoExt;
  std::string driver;
};

// A table's access parameters as the lookup answers them.
struct TableAccess {
  std::string folder;
  std::string dataExt;
  std::string indexExt;
  std::string memoExt;
  std::string driver;
};

// The answer of GETSTRUCTURE: the field list (kind "D") or the tag list (kind "X").
struct TableStructure {
  std::vector<xbase::FieldDef> fields;
  std::vector<TagDef> tags;
  bool empty() const { return fields.empty() && tags.empty(); }
};

class DATAMASTER : public APPMASTER {
 public:
  static constexpr const char* DEFAULTENTRY = "<DEFAULT>";
  static constexpr const char* BACKUPCAPTION = "QUORVA SOFTWARE SYSTEMS - Database Backup Utility";

  // INIT: stores the application object (nullptr: the running one).
  explicit DATAMASTER(DataApp* app = nullptr);
  // Lifts the write bars of the tables it found damaged: they hold for this run only.
  ~DATAMASTER() override;

  // ---- the table definitions (public lists) ----
  // Table names, upper case, in the order of registering, creating, opening and recording.
  std::vector<std::string> DBFFILES;
  // Per table name its field list / its tag list; looked up by exact name.
  std::vector<std::pair<std::string, std::vector<xbase::FieldDef>>> DBFSTRUCTURE;
  std::vector<std::pair<std::string, std::vector<TagDef>>> CDXSTRUCTURE;
  // The access-parameter entries (the list itself; DBFSPECS(name) is the lookup).
  std::vector<TableSpecEntry>& DBFSPECS() { return dbfSpecs_; }
  const std::vector<TableSpecEntry>& DBFSPECS() const { return dbfSpecs_; }

  // ---- typed operations, in slot order ----
  // Builds the folder list below root, then replaces entry index (1 to 8) by folder for each
  // override pair; answers the number of pairs given. Pairs with another index are ignored.
  virtual int PATHSSET(const std::string& root, const std::vector<std::pair<int, std::string>>& overrides = {});
  // Keeps the backup type and makes folder the backup folder (an empty folder leaves it).
  virtual void BACKUPTYPESET(const std::string& type, const std::string& folder);
  // Start-up: keeps reset, copies the default extensions and driver, REGISTRYREAD, lays out
  // the folders, bars the tables there found damaged (named by DBFOPENALL), DBFSYSFILESCHECK.
  // False when any of them fails (already reported).
  virtual bool SETUP(bool reset);
  // Makes sure the data file and the index file of one table exist.
  virtual bool DBFOPENDATA(const std::string& name);
  // The access parameters of a table (name in any case).
  virtual TableAccess DBFSPECS(const std::string& name) const;
  // Kind "D" the table's field list, "X" its tag list; empty for another kind or an unknown name.
  virtual TableStructure GETSTRUCTURE(const std::string& name, const std::string& kind) const;
  // Keeps the backup type and FORMATDRIVE(device) as the backup drive; mode and folder are
  // not kept.
  virtual void BACKUPDATAINIT(const std::string& mode, const std::string& folder, const std::string& device,
                              const std::string& type);
  // Copies the listed .DBF files (and each one's .FPT) of the data folder to the backup folder
  // ("H") or the backup drive ("F"); a name beginning "system/" is a table of the system
  // folder and goes into the backup's "system/" folder. Answers the number of files that could
  // not be copied. The folder is refused as every backup refuses it (backupFolderRefusal,
  // data/family_backup.h). A table and its memo file are made as
  // temporaries and put in place together, or neither is; a source is read only when it is a
  // regular file, a table the start found damaged is left out, and a link where a copy or the
  // "system" folder goes is refused: each such table keeps its earlier copy, and a line of the
  // summary tells why and what was kept.
  virtual uint32_t BACKUPDATASUB(const std::vector<std::string>& files, const std::string& kind);
  // Asks for the disk called label and tests the drive, again after every "&READY"; true when
  // a disk is ready to copy to, false when the user cancelled.
  virtual bool BACKUPDRIVEREADY(const std::string& label);

  // ---- operations reached by name ----
  void CLEANUP() override;
  bool PATHSVALID() const { return !folders_.empty(); }
  // Reads "InstallRoot" and the backup values of the application's settings section.
  bool REGISTRYREAD();
  // Creates the missing system tables in the system folder.
  bool DBFSYSFILESCHECK();
  // Creates every tag of the table of dataFile in indexFile (full paths).
  bool DBFOPENINDEX(const std::string& dataFile, const std::string& indexFile);
  // Writes the tag catalogue when it is empty (emptied first when SETUP's reset was true).
  void SYSINDEXREGISTER();
  // Registers, creates and records every application table, then opens each of them and the
  // system tables the application reads once (those SETUP found damaged as it found them): a
  // table that does not open is named, with the engine's reason, in one error box (and so in the error log), and the
  // start goes on without it; "Opening Database... Successful" only when every one opened.
  bool DBFOPENALL();
  // The tables the last DBFOPENALL could not open, in the order it tried them. None of them is
  // opened for writing by anyone in this process (xbase::WriteBar) until a REINDEX mends it.
  const std::vector<TableDamage>& damagedTables() const { return damaged_; }
  // The backup as the exit sequence asks for it. True when everything the backup type asked
  // for was copied (also when it asked for nothing). Copies that failed and a missing backup
  // folder are named in one summary box at the end; a disk request the user cancelled is not.
  bool BACKUPDATA();
  bool BACKUPDATA(const Date& today);
  // Asks, then erases the system index files so that the next start rebuilds them.
  void DBFSYSFILESREINDEX();

  // ---- the folders (each "" until the settings have been read) ----
  std::string PATHSYS() const { return folder(1); }
  std::string PATHERR() const { return folder(2); }
  std::string PATHBACK() const { return folder(3); }
  std::string PATHARC() const { return folder(4); }
  std::string PATHMEDIA() const { return folder(5); }
  std::string PATHRPT() const { return folder(6); }
  std::string PATHMAIL() const { return folder(7); }
  std::string PATHWEB() const { return folder(8); }
  // The installation root and the application tables' folder ("" until read).
  const std::string& ROOT() const { return root_; }
  std::string PATHDATA() const { return root_.empty() ? std::string() : root_ + "data/"; }

  const std::string& BACKUPTYPE() const { return backupType_; }
  const std::string& BACKUPDRIVE() const { return backupDrive_; }
  // Finishes what a crash or a failed undo left behind, from the journals in the data folder (a
  // rebuild's swap of the live tables: the whole earlier or the whole rebuilt family stands)
  // and in every folder a backup writes into (the backup folder, the folder the exit dialog
  // stored, a folder standing for the backup disk, each with its "system" folder); journals of
  // a run still at work are passed over. One text for each journal found, saying what was done
  // and what stands, or what stops it (a journal that cannot be read, with its mend); the start
  // tells them (interruptedBoxText, the error log). Needs the settings read (REGISTRYREAD).
  std::vector<std::string> finishInterruptedWork();
  bool RESETFLAG() const { return reset_; }

  // The folder names below the root, index 1 to 8.
  static const std::vector<std::string>& folderNames();

 private:
  std::string folder(int index) const;
  // Creates the data folder and the eight folders when missing, renaming one found in another
  // case to its own name; false when the system or the data folder cannot be had.
  bool layOutFolders();
  // Opens every application table and the system tables the application reads once, keeping
  // those that did not open in damaged_ and barring them from every open for writing. Before
  // the start opens anything (beforeOpening) the bars of an earlier look are lifted, tables not
  // made yet are passed over and a missing index is not looked for; afterwards the tables looked
  // at then keep what was found, and the rest (made since, or given an index) are looked at.
  void findDamagedTables(bool beforeOpening);
  // Finishes the family copies a crash or a failed undo left in the backup folder and its
  // "system" folder (FamilyCopy::finishInterrupted), and says what was done.
  void finishInterruptedBackups();
  // Shows the one summary of a backup that did not copy everything.
  void backupSummary(const std::vector<std::string>& lines);
  // What tableCopyDamage finds in the table at path, looked at once a backup.
  const std::string& copyDamage(const std::string& path);
  // BACKUPDATASUB's parts: the folders it writes into and reads from (false, told in the
  // summary, when the target is refused or cannot be opened); one listed table, in its folder;
  // one table's family (the table and its memo file) copied from source into folder. False,
  // told in the summary, when the table was not copied.
  struct BackupFolders;
  bool openBackupFolders(const std::string& target, BackupFolders& folders);
  bool backupTable(const std::string& file, BackupFolders& folders);
  bool backupFamily(const std::string& file, const sys::FolderHandle& source, const sys::FolderHandle& folder,
                    const std::string& name);

  std::vector<TableSpecEntry> dbfSpecs_;
  std::vector<std::string> folders_;
  std::string root_;
  bool reset_ = false;
  std::string dataExt_;
  std::string indexExt_;
  std::string memoExt_;
  std::string driver_;
  std::string backupType_;
  std::string backupDrive_;
  std::string backupPathStored_;  // the backup folder the exit dialog stored, "" for none
  std::vector<TableDamage> damaged_;
  std::vector<std::string> barred_;  // the paths of damaged_, as found
  bool noticesLogged_ = false;       // the engine's notices go to this run's error log
  // The tables the look before opening found whole with their index: not looked at again.
  std::vector<std::string> foundWhole_;
  // During a backup: what each table's look found (empty: reads whole), so that a table is
  // read once however many disks take it; and the lines telling of backup copies kept.
  std::vector<std::pair<std::string, std::string>> copyDamage_;
  std::vector<std::string> backupKept_;
};

// ---- the system tables: each creates its table (and index) in folder when missing ----
bool MAKENETLOCKS(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                  const std::string& driver);
bool MAKESYSDBFS(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                 const std::string& driver);
bool MAKESYSCDXS(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                 const std::string& driver);
bool MAKESYSTABLES(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                   const std::string& driver);
bool MAKESYSUSERS(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                  const std::string& driver);
bool MAKESYSCODES(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                  const std::string& driver);
bool MAKESYSHELP(const std::string& folder, const std::string& dataExt, const std::string& indexExt,
                 const std::string& driver);

// Creates the table folder + base + dataExt from the fields when missing and, when tags are
// given, its index folder + base + indexExt when missing. True when the table (and the index
// when tags are given) exists afterwards, or when the table is barred as damaged
// (xbase::WriteBar), which gets no new index. An existing data file is never altered except
// that a data file whose index file has gone is readied for a new one.
bool makeTable(const std::string& folder, const std::string& base, const std::string& dataExt,
               const std::string& indexExt, const std::string& driver, const std::vector<xbase::FieldDef>& fields,
               const std::vector<TagDef>& tags, std::string* error = nullptr);

// ---- disks and folders of the backup ----
// Whether a volume can be read in the drive.
bool DISKISREADY(const std::string& drive);
// Whether the volume information of the drive could be read; its name goes into label. A
// drive that is a folder ("/media/usb/") is ready when the folder exists; its label is the
// folder's name. Drive letters name no volume on this system.
bool DISKINFOLABELGET(const std::string& drive, std::string& label);
// A device that is a folder path (starting with "/"): the path ending with "/"; otherwise the
// first non-blank character followed by ":\".
std::string FORMATDRIVE(const std::string& device);
bool ISDIRECTORY(const std::string& path);
// Whether the folder exists (whatever the case of its name).
bool DIRECTORYEXISTS(const std::string& path);
// The week of the month, "1" (days 1 to 7) to "5" (days 29 to 31).
std::string GETWEEK(const Date& date);

}  // namespace data
