// The backup of a table family, one way for every writer (the exit backup to its folder or
// disk, the defragment's and the outliner update's backup of the table they rebuild): where a
// backup may go, and how a family's copies replace the earlier ones.
//
// A backup folder holds copies under the tables' own names, so a folder that holds other files
// of those names (the user's home, the installation, the data folder with the live tables)
// must never take one: backupFolderRefusal is the one check, and every writer asks it before
// writing. A family is copied as temporaries first; only when every copy is made are they put
// in place, each earlier copy moved aside and let go only when all are in place. When a step
// fails, the temporaries go and each earlier copy is back at its name as it was: nothing is
// removed that the same run did not write, and a link, folder or other non-file found at a
// family name is refused before anything is written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"

namespace data {

// Why folder may not take a backup of the installation at root, or "" when it may: the top
// folder, the home folder, the installation root, every folder above one of them, the data
// folder (root + "data/") and every folder inside the installation other than its own backup
// folder (root + "backup/") are refused. Links and the case of names are resolved as the
// system finds them; root "" leaves the installation's rules out.
std::string backupFolderRefusal(const std::string& folder, const std::string& root);

// What stopped the copy of one file, in words naming the file: a full disk as such, a source
// (reading) or a target that is a link or no regular file as such, else the system's words.
std::string backupCopyFailure(const std::string& source, const std::string& target, int error, bool reading);

// The files of one family copied from one open folder into another, together or not at all.
class FamilyCopy {
 public:
  // The step that makes one copy: the file from of source copied into a new temporary of into
  // made for the name to, whose name goes into temporary (sys::FolderHandle::copyToTemporary).
  // 0 or errno. A writer imitates a failing disk through it.
  using CopyStep = std::function<int(const sys::FolderHandle& into, const sys::FolderHandle& source,
                                     const std::string& from, const std::string& to, std::string& temporary)>;
  static int copyToTemporary(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
                             const std::string& to, std::string& temporary);

  // names: the family's files, each found in source and in into whatever the case of its name
  // there; a copy that has none yet takes the name as given.
  FamilyCopy(const sys::FolderHandle& source, const sys::FolderHandle& into, const std::vector<std::string>& names);

  // The family's files, in order, as named in source and in into.
  std::vector<std::string> sources() const;
  std::vector<std::string> targets() const;
  // The targets that hold a regular file now: the earlier copies a copy would replace.
  std::vector<std::string> earlier() const;
  // Why a source may not be read (missing, a link, no regular file), "" when every one may.
  std::string sourceProblem() const;

  // Copies every file into a temporary, then puts each in place (the earlier copy moved aside
  // until every one is in place, then let go). True when all are in place. False with why():
  // nothing of the run is left, every earlier copy is as it was and where it was.
  bool copy(const CopyStep& step = copyToTemporary);
  const std::string& why() const { return why_; }
  // "" after success; or what became of the earlier copies: "the copies NAME and NAME in
  // FOLDER were kept as they were", or "nothing was written to FOLDER" when there were none.
  std::string keptText() const;

 private:
  struct Member {
    std::string from, to;
    sys::FileStatus source, target;
    std::string temporary;  // this run's copy until it is in place
    std::string aside;      // the earlier copy while this run's takes its place
    bool placed = false;
  };
  // Puts every earlier copy back and removes what this run put in its place.
  void undo();
  void removeTemporaries();

  const sys::FolderHandle& source_;
  const sys::FolderHandle& into_;
  std::vector<Member> members_;
  std::string why_;
};

}  // namespace data
