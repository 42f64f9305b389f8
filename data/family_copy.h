// The copy of a table family, one way for every writer (the exit backup to its folder or disk,
// the defragment's and the outliner update's backup of the table they rebuild), and the swap
// of a rebuilt family over the live one.
//
// A family is copied as temporaries first; only when every copy is made are they put in place,
// each earlier copy moved aside and let go only when all are in place. A journal in the folder
// (data/family_journal.h), written and flushed before the first placement, says which names
// are the run's and how far it came, so that a failure at any step, or a crash, ends with the
// whole earlier family or the whole new one: the run itself undoes what it can, and what it
// could not (a crash, a second failure) the next look into the folder finishes from the journal
// (finishInterrupted). The run holds the journal's lock throughout, so that no other process
// takes a copy at work for an interrupted one, and a second run on the same names in the same
// folder backs off. Nothing is removed that a journal of the program does not name; a link,
// folder or other non-file found at a family name is refused before anything is written.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/family_journal.h"
#include "data/family_steps.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "platform/system/open_file.h"

namespace data {

// What stopped the copy of one file, in words naming the file: a full disk as such, a source
// (reading) or a target that is a link or no regular file as such, else the system's words.
std::string backupCopyFailure(const std::string& source, const std::string& target, int error, bool reading);

// The files of one family copied from one open folder into another, together or not at all;
// or, as a FamilySwap, rebuilt files of a folder put in the place of the live ones there.
class FamilyCopy {
 public:
  // names: the family's files, each found in source and in into whatever the case of its name
  // there; a copy that has none yet takes the name as the source's file has it on disk.
  FamilyCopy(const sys::FolderHandle& source, const sys::FolderHandle& into, const std::vector<std::string>& names);
  ~FamilyCopy();
  FamilyCopy(const FamilyCopy&) = delete;
  FamilyCopy& operator=(const FamilyCopy&) = delete;

  // The family's files, in order, as named in into.
  std::vector<std::string> targets() const;
  // The targets that held a regular file when the copy was set up: the earlier copies a copy
  // would replace.
  std::vector<std::string> earlier() const;
  // Why a source may not be read (missing, a link, no regular file), "" when every one may.
  std::string sourceProblem() const;

  // Copies every file into a temporary (a swap's are made already), then puts each in place
  // (the earlier copy moved aside until every one is in place, then let go), all named in a
  // journal written first. True when all are in place. False with why() and keptText().
  bool copy();
  const std::string& why() const { return why_; }
  // "" after a copy that succeeded; or what stands in the folder now, as it is (also before a
  // copy, for a writer that leaves the family out): "the copies NAME and NAME in FOLDER were
  // kept as they were", "nothing was written to FOLDER", or, when a step of the undo failed as
  // well, which names hold the new copies and where the earlier ones lie, and that the next
  // backup puts them back.
  std::string keptText() const;
  // Whether a failed copy left the folder as the journal's undo could not make it: the next
  // look into the folder (a backup, the next start) finishes it.
  bool undoFailed() const { return !kept_.empty(); }

  // Finishes every family copy a journal in folder says was interrupted (a crash, or an undo
  // that failed): the earlier family put back when the new one was not wholly in place, else
  // the earlier copies let go, and the run's temporaries, asides and journal removed. Only files
  // a journal names, under names of the program's own pattern, are touched; a journal whose run
  // is at work is passed over. One sentence for each journal found, saying what was done and
  // what stands, or what could not be done (finishInterruptedFamilies).
  // place: the data folder holds a rebuild's swaps, a backup folder family copies; a journal of
  // the other kind is named, never obeyed.
  static std::vector<std::string> finishInterrupted(const sys::FolderHandle& folder,
                                                    JournalPlace place = JournalPlace::BackupFolder);

 protected:
  // A swap in folder: each rebuilt file (first: "NoteKeepClone.dbf", a name the journal knows
  // as a rebuild's clone) takes the place of the live one (second, "NOTEKEEP.DBF"), the live
  // files moved aside and let go once every rebuilt file is in place. work names what rebuilt
  // them, in one upper-case word ("DEFRAGMENT"), for the journal and what the next start says.
  // Its journal is written by begin, before the rebuilt files are made, so that a crash while
  // they are built leaves them named as the rebuild's.
  FamilyCopy(const sys::FolderHandle& folder, const std::vector<std::pair<std::string, std::string>>& swaps,
             const std::string& work);
  // A swap: writes its journal (the rebuilt files not made yet) and holds it until copy or
  // abandon. False with why() when it cannot, or when another run is at work on its names.
  bool begin();
  // A swap begun and given up before copy: the rebuilt files its run made (and the table
  // engine's temporaries of them) are removed, and its journal; what could not be, in words
  // ("" when all went).
  std::string abandon();
  bool begun() const { return journalFile_.isOpen(); }

 private:
  struct Member {
    std::string from, to;
    sys::FileStatus source, target;
  };

  const sys::FolderHandle& source_;
  const sys::FolderHandle& into_;
  std::vector<Member> members_;
  std::string swap_;  // the work of a swap, "" for a copy
  std::string why_;
  std::string kept_;
  bool copied_ = false;
  // The journal of this run, once written, and its file, open and locked while the run lives.
  FamilyJournal journal_;
  sys::OpenFile journalFile_;

  // Chooses the run's names and writes the journal, the folder's other runs looked for under its
  // lock; false with why_.
  bool writeJournal();
};

// The swap of a rebuilt family over the live one (DEFRAGMENT's, the outliner update's,
// FILEFAMILY::FINISH): a family copy within the data folder whose journal is begun before the
// rebuilt files are made.
class FamilySwap : public FamilyCopy {
 public:
  FamilySwap(const sys::FolderHandle& folder, const std::vector<std::pair<std::string, std::string>>& swaps,
             const std::string& work)
      : FamilyCopy(folder, swaps, work) {}
  using FamilyCopy::abandon;
  using FamilyCopy::begin;
  using FamilyCopy::begun;
};

}  // namespace data
