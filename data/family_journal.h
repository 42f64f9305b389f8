// The journal of a family copy or swap: the file in the folder that says which names are a
// run's and how far it came, so that a failure at any step, or a crash, ends with the whole
// earlier family or the whole new one.
//
// `.~<random>.<first name>.journal`, written whole under a name of its own (`...journal.new`),
// locked and flushed before it is put under its name, so that nobody ever reads it half
// written: a header line, one line for each file of the family naming every temporary (or the
// rebuilt clone file of a swap) and aside the run will make, then "placing" with the device and
// inode of each new copy once all are made and flushed, then "placed" once all are in place.
// Names are written with every blank, control character and "%" as "%" and two hex digits, so
// that a line holds any file name ("MY NOTES.DBF").
// The run holds the journal's lock (OpenFile::lockExclusive) from before it is put under its
// name until it is removed: a journal whose lock is held is a run at work, never finished by
// another process. A journal is made, and another run's looked for, under the folder's own
// lock (JournalFolderLock), which the finishing step takes too before it removes a journal that
// never came under its name: so no process removes a journal being made, and of two runs on the
// same names the later one sees the earlier and backs off.
//
// A journal is obeyed only by its own account, and only for files its run made: a file it would
// remove or replace must be owned by the journal's owner and born after the journal (where the
// file system keeps births), so that a journal written by anyone else, or naming a copy that
// stood before it, removes nothing of the user's.
#pragma once

#include <string>
#include <vector>

#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "platform/system/open_file.h"

namespace data {

// The folder's own lock (sys::FolderHandle::lockExclusive), held while it lives: a journal is
// made and the others at work are looked for under it, and the journals that never came under
// their names are removed under it. A file system that has no such lock goes without.
class JournalFolderLock {
 public:
  explicit JournalFolderLock(const sys::FolderHandle& folder);
  ~JournalFolderLock();
  JournalFolderLock(const JournalFolderLock&) = delete;
  JournalFolderLock& operator=(const JournalFolderLock&) = delete;

 private:
  const sys::FolderHandle& folder_;
  bool held_ = false;
};

// Where journals are looked for: a backup folder holds those of family copies, the data folder
// those of a rebuild's swap; a journal of the other kind is named, never obeyed.
enum class JournalPlace { BackupFolder, DataFolder };

struct FamilyJournal {
  enum class Stage { Copying, Placing, Placed };
  struct Entry {
    std::string target, temporary, aside;  // aside "" when there was no earlier copy
    sys::FolderIdentity made;              // the new copy, once every one is made
  };
  std::string name;
  // "" for a backup's copy; for a swap of rebuilt files over a live table, the work that
  // rebuilt them (one word: "DEFRAGMENT"), the temporaries then being the clone's files.
  std::string swap;
  std::vector<Entry> entries;
  Stage stage = Stage::Copying;
  // The journal file's owner and birth: only files of that owner born after it are its run's.
  sys::FileOrigin origin;

  // The whole journal up to and with the entries; the "placing" line.
  std::string text() const;
  std::string placingLine() const;
  // The targets, "A, B and C".
  std::string targets() const;

  // Writes text() into a new journal of folder and puts it under a new name of its own (name
  // set), file left open and locked: 0 or the errno value, nothing left behind on a failure.
  // The caller holds the folder's JournalFolderLock.
  int create(const sys::FolderHandle& folder, sys::OpenFile& file);
  // Reads the journal name of folder: false for a file that is not one of the program's
  // journals, whole and of its own pattern.
  bool read(const sys::FolderHandle& folder, const std::string& fileName);
  // Brings the folder to the whole earlier family (the journal not yet placed, or placed while
  // a target does not hold its new copy) or the whole new one, removes the run's temporaries,
  // asides and, when all of that is done, the journal; the problems met, in words that say
  // what lies where. Answers whether the new family stands. Only files the run made (isRunMade)
  // are removed or replaced; left gets, in words, each that stood at a name and was left.
  // removed, when given, gets the names of the run's files removed.
  bool finish(const sys::FolderHandle& folder, std::vector<std::string>& problems,
              std::vector<std::string>* left = nullptr, std::vector<std::string>* removed = nullptr) const;
  // Whether the regular file name of folder is one this journal's run made: of the journal's
  // owner and, where the file system keeps births, born no earlier than the journal.
  bool isRunMade(const sys::FolderHandle& folder, const std::string& name) const;
};

// "A, B and C".
std::string namesJoined(const std::vector<std::string>& names);

// Whether name is the clone file a rebuild makes for target: its stem, "Clone" and its
// extension, whatever the case ("NoteKeepClone.dbf" for NOTEKEEP.DBF).
bool isCloneName(const std::string& name, const std::string& target);

// Whether name is ".~", eight letters or digits, "." and target: a name of the program's own
// pattern made for target (runtime::temporaryNameFor).
bool isRunName(const std::string& name, const std::string& target);

// Finishes every family copy or swap a journal in folder says was interrupted (a crash, or an
// undo that failed), passing over a journal whose run is at work (its lock held). One sentence
// for each journal found, saying what was done and what stands, or what could not be done; a
// journal of the program's pattern that cannot be read or used (another account's, one that is
// no journal of this program, one of the kind the place does not hold) is named with the cause
// and the mend, and one that held nothing of a run is removed when it can be (an empty one
// named nothing to undo).
std::vector<std::string> finishInterruptedFamilies(const sys::FolderHandle& folder,
                                                   JournalPlace place = JournalPlace::BackupFolder);

// The journals of folder held by a run at work (their lock held) that name one of targets.
// Asked under the folder's JournalFolderLock.
std::vector<std::string> journalsAtWork(const sys::FolderHandle& folder, const std::vector<std::string>& targets,
                                        const std::string& except);

}  // namespace data
