#include "data/family_copy.h"

#include <cerrno>
#include <utility>

#include "data/family_journal.h"
#include "platform/runtime/temporary_name.h"
#include "platform/system/open_file.h"

namespace data {

std::string backupCopyFailure(const std::string& source, const std::string& target, int error, bool reading) {
  if (error == ENOSPC || error == EDQUOT) return "the disk that holds " + target + " is full";
  return reading ? sys::readFailureText(source, error) : sys::writeFailureText(target, error);
}

// ---------------------------------------------------------------- the family copy

FamilyCopy::FamilyCopy(const sys::FolderHandle& source, const sys::FolderHandle& into,
                       const std::vector<std::string>& names)
    : source_(source), into_(into) {
  for (const std::string& name : names) {
    Member& member = members_.emplace_back();
    member.from = source.nameOnDisk(name);
    // A copy with no earlier one takes the source's spelling, so that a family is written in
    // one case (not NoteKeep.CDX beside NOTEKEEP.DBF).
    const std::string there = into.nameOnDisk(name);
    member.to = into.status(there).exists() ? there : member.from;
    member.source = source.status(member.from);
    member.target = into.status(member.to);
  }
}

FamilyCopy::~FamilyCopy() {
  // A swap begun and never carried out: its rebuilt files go with it.
  if (begun()) abandon();
}

FamilyCopy::FamilyCopy(const sys::FolderHandle& folder, const std::vector<std::pair<std::string, std::string>>& swaps,
                       const std::string& work)
    : source_(folder), into_(folder), swap_(work) {
  for (const auto& [clone, live] : swaps) {
    Member& member = members_.emplace_back();
    member.from = folder.nameOnDisk(clone);
    member.to = folder.nameOnDisk(live);
    member.source = folder.status(member.from);
    member.target = folder.status(member.to);
  }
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
  if (copied_) return {};
  if (!kept_.empty()) return kept_;
  const std::vector<std::string> kept = earlier();
  if (kept.empty()) return "nothing was written to " + into_.path();
  return kept.size() == 1 ? "the copy " + namesJoined(kept) + " in " + into_.path() + " was kept as it was"
                          : "the copies " + namesJoined(kept) + " in " + into_.path() + " were kept as they were";
}

bool FamilyCopy::writeJournal() {
  // Every name the run will make is chosen and written down, flushed, before the first is made.
  journal_ = FamilyJournal{};
  journal_.swap = swap_;
  for (const Member& member : members_) {
    FamilyJournal::Entry& entry = journal_.entries.emplace_back();
    entry.target = member.to;
    int error = 0;
    if (swap_.empty()) error = runtime::temporaryNameFor(member.to, entry.temporary);
    else entry.temporary = member.from;
    if (error == 0 && member.target.plainFile) error = runtime::temporaryNameFor(member.to, entry.aside);
    if (error != 0) {
      why_ = "no name could be made for the copy of " + member.to + " (" + sys::errorText(error) + ")";
      return false;
    }
  }
  // Made, and the other runs looked for, alone in the folder: of two runs on these names (another
  // process backing up into it) the later one sees the earlier and backs off, and no process
  // finishing interrupted work removes a journal being made.
  const JournalFolderLock alone(into_);
  if (const int error = journal_.create(into_, journalFile_); error != 0) {
    why_ = "its journal could not be written in " + into_.path() + " (" + sys::errorText(error) + ")";
    return false;
  }
  if (const std::vector<std::string> others = journalsAtWork(into_, targets(), journal_.name); !others.empty()) {
    why_ = "another " + (swap_.empty() ? std::string("backup") : swap_) + " into " + into_.path() + " is at work on " +
           namesJoined(targets()) + " (its journal " + others.front() + ")";
    into_.removeFile(journal_.name);
    journalFile_.close();
    return false;
  }
  return true;
}

bool FamilyCopy::begin() {
  why_.clear();
  kept_.clear();
  copied_ = false;
  if (swap_.empty() || begun()) return begun();
  return writeJournal();
}

std::string FamilyCopy::abandon() {
  if (!begun()) return {};
  // Nothing was placed: the journal's undo removes what its run made, and then the journal.
  std::vector<std::string> problems;
  journal_.finish(into_, problems);
  journalFile_.close();
  std::string listed;
  for (std::size_t i = 0; i < problems.size(); ++i) listed += (i == 0 ? "" : "; ") + problems[i];
  return listed;
}

bool FamilyCopy::copy() {
  // A swap's rebuilt files were made after it was set up (and its journal begun).
  if (!swap_.empty())
    for (Member& member : members_) member.source = into_.status(member.from);
  why_ = sourceProblem();
  kept_.clear();
  copied_ = false;
  // Whatever stands at a family name and is no regular file is none of the backup's: a link is
  // not written through, a folder or a pipe not put aside.
  for (const Member& member : members_) {
    if (!why_.empty()) break;
    const sys::FileStatus& there = member.target;
    if (!there.exists() || there.plainFile) continue;
    if (there.link || there.folder) why_ = sys::writeFailureText(into_.path() + member.to, there.link ? ELOOP : EISDIR);
    else why_ = into_.path() + member.to + " is not a regular file: nothing is written in its place";
  }
  if (!why_.empty()) return false;

  if (!swap_.empty() && !begun()) {
    // Rebuilt files made before their journal would not be known as the rebuild's after a crash.
    why_ = "its journal was not written before the rebuilt files were made";
    return false;
  }
  if (swap_.empty() && !writeJournal()) return false;
  FamilyJournal& journal = journal_;
  sys::OpenFile& file = journalFile_;
  std::uint64_t written = file.size();
  const auto note = [&](const std::string& text) {
    std::size_t done = 0;
    const int error = FamilySteps::current().note(file, written, text, done);
    written += done;
    return error;
  };

  FamilySteps& steps = FamilySteps::current();
  for (std::size_t i = 0; i < members_.size() && why_.empty(); ++i) {
    const Member& member = members_[i];
    FamilyJournal::Entry& entry = journal.entries[i];
    if (!swap_.empty()) {
      // The rebuilt file is flushed before the journal lets it take the live one's place.
      sys::OpenFile rebuilt;
      int error = into_.openRead(member.from, rebuilt);
      if (error == 0) error = rebuilt.sync();
      if (error == 0) error = into_.identityOf(member.from, entry.made);
      if (error != 0) why_ = backupCopyFailure(into_.path() + member.from, into_.path() + member.to, error, true);
      continue;
    }
    if (const int error = steps.copy(into_, source_, member.from, entry.temporary); error != 0)
      why_ = backupCopyFailure(source_.path() + member.from, into_.path() + member.to, error,
                               error == ELOOP || error == ENXIO || error == EISDIR);
    else if (const int failed = into_.identityOf(entry.temporary, entry.made); failed != 0)
      why_ = backupCopyFailure({}, into_.path() + member.to, failed, false);
  }
  // The copies are made and their entries flushed before the journal says the placing began.
  if (why_.empty()) {
    int error = into_.sync();
    if (error == 0) error = note(journal.placingLine());
    if (error == 0) journal.stage = FamilyJournal::Stage::Placing;
    else why_ = "its journal could not be written in " + into_.path() + " (" + sys::errorText(error) + ")";
  }
  // Each copy takes its place, the earlier copy moved aside under the run's name for it; nothing
  // that appeared at a name meanwhile is replaced.
  for (std::size_t i = 0; i < members_.size() && why_.empty(); ++i) {
    const FamilyJournal::Entry& entry = journal.entries[i];
    int error = entry.aside.empty() ? 0 : steps.rename(into_, entry.target, entry.aside, false);
    if (error == 0) error = steps.rename(into_, entry.temporary, entry.target, false);
    if (error != 0) why_ = backupCopyFailure({}, into_.path() + entry.target, error, false);
  }
  // Every copy in place: from here on the new family stands, whatever comes. A "placed" line
  // that may not have reached the disk is undone here, and by the next look whatever it says.
  if (why_.empty()) {
    int error = into_.sync();
    if (error == 0) error = note("placed\n");
    if (error == 0) journal.stage = FamilyJournal::Stage::Placed;
    else why_ = "its journal could not be written in " + into_.path() + " (" + sys::errorText(error) + ")";
  }
  std::vector<std::string> problems;
  // The lock is held until the journal is finished and removed.
  const bool placed = journal.finish(into_, problems);
  file.close();
  journal_ = FamilyJournal{};
  if (placed) {
    // The earlier copies that could not be let go are the program's own leftovers, which the
    // next backup or start removes; the new family stands.
    copied_ = true;
    return true;
  }
  if (!problems.empty()) {
    std::string listed;
    for (std::size_t i = 0; i < problems.size(); ++i) listed += (i == 0 ? "" : "; ") + problems[i];
    kept_ = "the earlier copies could not all be put back: " + listed + "; the next " +
            (swap_.empty() ? "backup into " + into_.path() : std::string("start")) + " puts them back";
  }
  return false;
}

std::vector<std::string> FamilyCopy::finishInterrupted(const sys::FolderHandle& folder, JournalPlace place) {
  return finishInterruptedFamilies(folder, place);
}

}  // namespace data
