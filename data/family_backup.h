// The backup of a table family, one way for every writer (the exit backup to its folder or
// disk, the defragment's and the outliner update's backup of the table they rebuild): where a
// backup may go, and how a family's copies replace the earlier ones.
//
// A backup folder holds copies under the tables' own names, so a folder that holds other files
// of those names (the user's home, the installation, the data folder with the live tables)
// must never take one: openBackupFolder opens the folder a writer writes into and judges the
// folder opened, by its device and inode, so that no path text (a link, a second mount of the
// same folder) leads a backup into one of them; the installation's own backup folder is opened
// below the installation, component by component, through no link.
//
// A family is copied as temporaries first; only when every copy is made are they put in place,
// each earlier copy moved aside and let go only when all are in place. A journal in the folder,
// written and flushed before the first placement, says which names are the run's and how far it
// came, so that a failure at any step, or a crash, ends with the whole earlier family or the
// whole new one: the run itself undoes what it can, and what it could not (a crash, a second
// failure) the next backup into the folder, or the next start for the installation's own backup
// folder, finishes from the journal (finishInterrupted). Nothing is removed that a journal of
// the program does not name; a link, folder or other non-file found at a family name is refused
// before anything is written.
#pragma once

#include <string>
#include <vector>

#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"

namespace data {

class DataApp;

// Opens into on the folder a backup of the installation at root is to write into, and answers
// "" when it may take it; otherwise why not, in words that begin "backup folder <folder> " ("...
// was refused (<reason>)" or "... cannot be opened: <what stopped it>"), into closed. A folder
// lexically at or below root is opened below root one component at a time, a link where a
// folder belongs refused (the installation's backup/ a link to ~/Documents); another folder is
// the user's and is opened as given. create: missing folders are made. Refused (the reasons
// backupFolderRefusal gives) is the folder opened when it is the top folder, the home folder,
// the installation root or a folder above one of them, the data folder or a folder inside it,
// or a folder inside the installation other than its backup folder: each judged by device and
// inode, so that a second mount of one of them is that folder too. root "" leaves the
// installation's rules out.
std::string openBackupFolder(const std::string& folder, const std::string& root, bool create, sys::FolderHandle& into);

// Why folder may not take a backup of the installation at root, or "" when it may (the exit
// dialog asks before it stores a folder): the reasons of openBackupFolder ("it is the top folder
// of the system", "it is your home folder or a folder above it", "it is the Installation Folder
// or a folder above it", "it is the data folder, which holds the tables themselves, or a folder
// inside it", "it is a folder of the installation other than its backup folder"), or the words
// of a link where a folder belongs. A folder not made yet is judged by the nearest folder above
// it that exists: below the data folder or inside the installation it is refused, except the
// installation's own backup folder.
std::string backupFolderRefusal(const std::string& folder, const std::string& root);

// What stopped the copy of one file, in words naming the file: a full disk as such, a source
// (reading) or a target that is a link or no regular file as such, else the system's words.
std::string backupCopyFailure(const std::string& source, const std::string& target, int error, bool reading);

// The family copy's file steps, the one seam through which a test makes a step fail (its errno
// answered) or the process end at it. Every copy, rename and removal of a family copy and of
// the finishing of an interrupted one goes through the steps in force.
class FamilySteps {
 public:
  virtual ~FamilySteps() = default;
  // Copies the regular file from of source into the new file temporary of into
  // (sys::FolderHandle::copyInto).
  virtual int copy(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
                   const std::string& temporary);
  // Renames from to to within folder (sys::FolderHandle::rename).
  virtual int rename(const sys::FolderHandle& folder, const std::string& from, const std::string& to, bool replace);
  // Removes the file name of folder.
  virtual int remove(const sys::FolderHandle& folder, const std::string& name);

  // The steps in force: the real ones, or those a test put in force with use (nullptr puts the
  // real ones back); use answers the steps it replaced.
  static FamilySteps& current();
  static FamilySteps* use(FamilySteps* steps);
};

// The files of one family copied from one open folder into another, together or not at all.
class FamilyCopy {
 public:
  // names: the family's files, each found in source and in into whatever the case of its name
  // there; a copy that has none yet takes the name as given.
  FamilyCopy(const sys::FolderHandle& source, const sys::FolderHandle& into, const std::vector<std::string>& names);

  // The family's files, in order, as named in into.
  std::vector<std::string> targets() const;
  // The targets that held a regular file when the copy was set up: the earlier copies a copy
  // would replace.
  std::vector<std::string> earlier() const;
  // Why a source may not be read (missing, a link, no regular file), "" when every one may.
  std::string sourceProblem() const;

  // Copies every file into a temporary, then puts each in place (the earlier copy moved aside
  // until every one is in place, then let go), all named in a journal written first. True when
  // all are in place. False with why() and keptText().
  bool copy();
  const std::string& why() const { return why_; }
  // "" after a copy that succeeded; or what stands in the folder now, as it is (also before a
  // copy, for a writer that leaves the family out): "the copies NAME and NAME in FOLDER were
  // kept as they were", "nothing was written to FOLDER", or, when a step of the undo failed as
  // well, which names hold the new copies and where the earlier ones lie, and that the next
  // backup puts them back.
  std::string keptText() const;

  // Finishes every family copy a journal in folder says was interrupted (a crash, or an undo
  // that failed): the earlier family put back when the new one was not wholly in place, else
  // the earlier copies let go, and the run's temporaries, asides and journal removed. Only files
  // a journal names, under names of the program's own pattern, are touched. One sentence for
  // each journal found, saying what was done and what stands, or what could not be done.
  static std::vector<std::string> finishInterrupted(const sys::FolderHandle& folder);

 private:
  struct Member {
    std::string from, to;
    sys::FileStatus source, target;
  };

  const sys::FolderHandle& source_;
  const sys::FolderHandle& into_;
  std::vector<Member> members_;
  std::string why_;
  std::string kept_;
  bool copied_ = false;
};

// Tells the user what finishInterrupted did (one box, and the error log), nothing when lines is
// empty.
void tellFinishedCopies(const std::vector<std::string>& lines, DataApp* app);

}  // namespace data
