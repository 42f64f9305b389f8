#include "data/family_backup.h"

#include <cerrno>
#include <cstdlib>

#include "platform/system/open_file.h"

namespace data {
namespace {

// The folder as the system finds it, whatever the case its names were typed in.
std::string foundFolder(const std::string& path) { return sys::canonicalFolder(sys::resolvePath(path)); }

}  // namespace

std::string backupFolderRefusal(const std::string& target, const std::string& root) {
  const std::string folder = target.empty() ? std::string() : foundFolder(target);
  if (folder.empty() || folder == "/") return "it is the top folder of the system";
  if (const char* home = std::getenv("HOME"); home && *home && sys::isAtOrAbove(folder, foundFolder(home)))
    return "it is your home folder or a folder above it";
  if (root.empty()) return {};
  const std::string installation = foundFolder(root);
  if (sys::isAtOrAbove(folder, installation)) return "it is the Installation Folder or a folder above it";
  // The copies take the tables' own names: in the data folder they would be the live tables.
  if (sys::isAtOrAbove(foundFolder(root + "data/"), folder))
    return "it is the data folder, which holds the tables themselves, or a folder inside it";
  if (sys::isAtOrAbove(installation, folder) && folder != foundFolder(root + "backup/"))
    return "it is a folder of the installation other than its backup folder";
  return {};
}

std::string backupCopyFailure(const std::string& source, const std::string& target, int error, bool reading) {
  if (error == ENOSPC || error == EDQUOT) return "the disk that holds " + target + " is full";
  return reading ? sys::readFailureText(source, error) : sys::writeFailureText(target, error);
}

int FamilyCopy::copyToTemporary(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
                                const std::string& to, std::string& temporary) {
  return into.copyToTemporary(source, from, to, temporary);
}

FamilyCopy::FamilyCopy(const sys::FolderHandle& source, const sys::FolderHandle& into,
                       const std::vector<std::string>& names)
    : source_(source), into_(into) {
  for (const std::string& name : names) {
    Member& member = members_.emplace_back();
    member.from = source.nameOnDisk(name);
    member.to = into.nameOnDisk(name);
    member.source = source.status(member.from);
    member.target = into.status(member.to);
  }
}

std::vector<std::string> FamilyCopy::sources() const {
  std::vector<std::string> names;
  for (const Member& member : members_) names.push_back(member.from);
  return names;
}

std::vector<std::string> FamilyCopy::targets() const {
  std::vector<std::string> names;
  for (const Member& member : members_) names.push_back(member.to);
  return names;
}

std::vector<std::string> FamilyCopy::earlier() const {
  std::vector<std::string> names;
  for (const Member& member : members_)
    if (member.target.plainFile) names.push_back(member.to);
  return names;
}

std::string FamilyCopy::sourceProblem() const {
  for (const Member& member : members_) {
    const sys::FileStatus& from = member.source;
    if (from.plainFile) continue;
    return sys::readFailureText(source_.path() + member.from, from.error != 0 ? from.error : from.link ? ELOOP : ENXIO);
  }
  return {};
}

std::string FamilyCopy::keptText() const {
  if (why_.empty()) return {};
  const std::vector<std::string> kept = earlier();
  if (kept.empty()) return "nothing was written to " + into_.path();
  std::string names;
  for (std::size_t i = 0; i < kept.size(); ++i)
    names += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + kept[i];
  return kept.size() == 1 ? "the copy " + names + " in " + into_.path() + " was kept as it was"
                          : "the copies " + names + " in " + into_.path() + " were kept as they were";
}

bool FamilyCopy::copy(const CopyStep& step) {
  why_ = sourceProblem();
  // Whatever stands at a family name and is no regular file is none of the backup's: a link is
  // not written through, a folder or a pipe not put aside.
  for (const Member& member : members_) {
    if (!why_.empty()) break;
    const sys::FileStatus& there = member.target;
    if (!there.exists() || there.plainFile) continue;
    if (there.link || there.folder) why_ = sys::writeFailureText(into_.path() + member.to, there.link ? ELOOP : EISDIR);
    else why_ = into_.path() + member.to + " is not a regular file: nothing is written in its place";
  }
  for (Member& member : members_) {
    if (!why_.empty()) break;
    if (const int error = step(into_, source_, member.from, member.to, member.temporary); error != 0) {
      member.temporary.clear();
      why_ = backupCopyFailure(source_.path() + member.from, into_.path() + member.to, error,
                               error == ELOOP || error == ENXIO || error == EISDIR);
    }
  }
  // Every copy is made: each takes its place, the earlier copy moved aside under a new name of
  // this run's until all are in place.
  for (Member& member : members_) {
    if (!why_.empty()) break;
    int error = 0;
    if (member.target.plainFile) {
      sys::OpenFile placeholder;
      error = into_.createTemporary(member.to, placeholder, member.aside);
      placeholder.close();
      if (error == 0) error = into_.rename(member.to, into_, member.aside, true);
      if (error != 0 && !member.aside.empty()) {
        into_.removeFile(member.aside);
        member.aside.clear();
      }
    }
    // Nothing that appeared at the name meanwhile is replaced.
    if (error == 0) error = into_.rename(member.temporary, into_, member.to, false);
    if (error == 0) {
      member.temporary.clear();
      member.placed = true;
    } else {
      why_ = backupCopyFailure({}, into_.path() + member.to, error, false);
    }
  }
  if (!why_.empty()) {
    undo();
    removeTemporaries();
    return false;
  }
  for (Member& member : members_) {
    if (!member.aside.empty()) into_.removeFile(member.aside);
    member.aside.clear();
  }
  return true;
}

void FamilyCopy::undo() {
  for (auto member = members_.rbegin(); member != members_.rend(); ++member) {
    if (member->placed) into_.removeFile(member->to);
    member->placed = false;
    if (member->aside.empty()) continue;
    if (into_.rename(member->aside, into_, member->to, false) == 0) {
      member->aside.clear();
    } else {
      // Taken meanwhile: the earlier copy stays under the name it was moved to, never removed.
      why_ += "; the earlier copy " + member->to + " is kept as " + into_.path() + member->aside;
    }
  }
}

void FamilyCopy::removeTemporaries() {
  for (Member& member : members_) {
    if (!member.temporary.empty()) into_.removeFile(member.temporary);
    member.temporary.clear();
  }
}

}  // namespace data
