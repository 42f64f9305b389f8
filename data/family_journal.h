// The journal of a family copy or swap: the file in the folder that says which names are a
// run's and how far it came, so that a failure at any step, or a crash, ends with the whole
// earlier family or the whole new one.
//
// `.~<random>.<first name>.journal`, written whole under a name of its own (`...journal.new`),
// locked and flushed before it is put under its name, so that nobody ever reads it half
// written: a header line, one line for each file of the family naming every temporary (or the
// rebuilt clone file of a swap) and aside the run will make, then "placing" with the device and
// inode of each new copy once all are made and flushed, then "placed" once all are in place.
// The run holds the journal's lock (OpenFile::lockExclusive) from before it is put under its
// name until it is removed: a journal whose lock is held is a run at work, never finished by
// another process.
#pragma once

#include <string>
#include <vector>

#include "platform/system/folder_handle.h"
#include "platform/system/open_file.h"

namespace data {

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

  // The whole journal up to and with the entries; the "placing" line.
  std::string text() const;
  std::string placingLine() const;
  // The targets, "A, B and C".
  std::string targets() const;

  // Writes text() into a new journal of folder and puts it under a new name of its own (name
  // set), file left open and locked: 0 or the errno value, nothing left behind on a failure.
  int create(const sys::FolderHandle& folder, sys::OpenFile& file);
  // Reads the journal name of folder: false for a file that is not one of the program's
  // journals, whole and of its own pattern.
  bool read(const sys::FolderHandle& folder, const std::string& fileName);
  // Brings the folder to the whole earlier family (the journal not yet placed, or placed while
  // a target does not hold its new copy) or the whole new one, removes the run's temporaries,
  // asides and, when all of that is done, the journal; the problems met, in words that say
  // what lies where. Answers whether the new family stands.
  bool finish(const sys::FolderHandle& folder, std::vector<std::string>& problems) const;
};

// "A, B and C".
std::string namesJoined(const std::vector<std::string>& names);

// Whether name is ".~", eight letters or digits, "." and target: a name of the program's own
// pattern made for target (runtime::temporaryNameFor).
bool isRunName(const std::string& name, const std::string& target);

// Finishes every family copy or swap a journal in folder says was interrupted (a crash, or an
// undo that failed), passing over a journal whose run is at work (its lock held). One sentence
// for each journal found, saying what was done and what stands, or what could not be done; a
// journal of the program's pattern that cannot be read, or is empty, is named with the cause
// and the mend, or removed when it can be (an empty one named nothing to undo).
std::vector<std::string> finishInterruptedFamilies(const sys::FolderHandle& folder);

// The journals of folder held by a run at work (their lock held) that name one of targets.
std::vector<std::string> journalsAtWork(const sys::FolderHandle& folder, const std::vector<std::string>& targets,
                                        const std::string& except);

}  // namespace data
