#include "data/family_backup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/app_interface.h"
#include "data/data_app.h"
#include "data/datamaster.h"
#include "platform/runtime/temporary_name.h"
#include "platform/system/open_file.h"

namespace data {
namespace {

// ---------------------------------------------------------------- where a backup may go

// The components of an absolute path, "." and ".." taken away as the text says (a ".." is not
// led elsewhere by a link: the folder is then opened through no link); empty for a relative
// path.
std::vector<std::string> pathParts(const std::string& path) {
  std::vector<std::string> parts;
  if (path.empty() || path.front() != '/') return parts;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += (i == from ? "" : "/") + parts[i];
  return text;
}

// The part of folder below root when folder lies at or below it as the text says (each
// component whatever its case), with the parts of folder; false otherwise.
bool belowRoot(const std::string& folder, const std::string& root, std::string& relative) {
  const std::vector<std::string> own = pathParts(folder), top = pathParts(root);
  if (root.empty() || top.empty() || own.size() < top.size()) return false;
  for (std::size_t i = 0; i < top.size(); ++i)
    if (!sys::equalsNoCase(own[i], top[i])) return false;
  relative = joined(own, top.size(), own.size());
  return true;
}

bool holds(const std::vector<sys::FolderIdentity>& list, const sys::FolderIdentity& one) {
  return std::find(list.begin(), list.end(), one) != list.end();
}

// The identities of the folder at path (opened as given) and of every folder above it;
// nothing when it cannot be opened.
std::vector<sys::FolderIdentity> lineageOf(const std::string& path) {
  std::vector<sys::FolderIdentity> found;
  sys::FolderHandle folder;
  if (path.empty() || folder.openTrusted(path) != 0) return found;
  folder.lineage(found);
  return found;
}

const char* const kRefusedData = "it is the data folder, which holds the tables themselves, or a folder inside it";
const char* const kRefusedInside = "it is a folder of the installation other than its backup folder";

// The refusal of a folder whose lineage (itself first, the top last) is given; exists: the
// folder itself is the first of it (false: the nearest folder above a folder not made yet,
// which is the installation's own backup folder when isDefault).
std::string judged(const std::vector<sys::FolderIdentity>& lineage, bool exists, bool isDefault,
                   const std::string& root) {
  if (lineage.empty()) return {};
  const sys::FolderIdentity& folder = lineage.front();
  if (exists) {
    if (lineage.size() == 1) return "it is the top folder of the system";
    if (const char* home = std::getenv("HOME"); home && *home && holds(lineageOf(home), folder))
      return "it is your home folder or a folder above it";
  }
  if (root.empty()) return {};
  sys::FolderHandle top;
  if (top.openTrusted(root) != 0) return {};
  std::vector<sys::FolderIdentity> installation;
  top.lineage(installation);
  if (exists && holds(installation, folder)) return "it is the Installation Folder or a folder above it";
  // The live tables are wherever the data folder leads, a link at its name followed as the
  // tables' opens follow it.
  sys::FolderHandle data;
  sys::FolderIdentity dataFolder;
  if (data.openTrusted(root + "data/") == 0 && data.identity(dataFolder) == 0 && holds(lineage, dataFolder))
    return kRefusedData;
  if (installation.empty() || !holds(lineage, installation.front())) return {};
  if (!exists) return isDefault ? std::string() : kRefusedInside;
  sys::FolderHandle backup;
  sys::FolderIdentity backupFolder;
  if (backup.openBelow(top, "backup") == 0 && backup.identity(backupFolder) == 0 && backupFolder == folder) return {};
  return kRefusedInside;
}

// Opens folder as a backup folder: below root through no link when its text lies there, else
// as given. 0 or the errno (into.failedAt() names the component).
int openFolder(const std::string& folder, const std::string& root, bool create, sys::FolderHandle& into) {
  std::string relative;
  if (belowRoot(folder, root, relative)) {
    sys::FolderHandle top;
    if (const int error = top.openTrusted(root); error != 0) return error;
    return into.openBelow(top, relative, create);
  }
  if (create && !sys::folderExists(folder)) sys::makeFolder(folder);
  if (create && !sys::folderExists(folder)) {
    // The user's own folder, made as the path says, folders above it included.
    const std::vector<std::string> parts = pathParts(folder);
    for (std::size_t i = 1; i <= parts.size(); ++i) sys::makeFolder("/" + joined(parts, 0, i));
  }
  return into.openTrusted(folder);
}

bool isDefaultBackup(const std::string& folder, const std::string& root) {
  std::string relative;
  return belowRoot(folder, root, relative) && sys::equalsNoCase(relative, "backup");
}

}  // namespace

std::string openBackupFolder(const std::string& folder, const std::string& root, bool create, sys::FolderHandle& into) {
  into.close();
  if (folder.empty()) return "backup folder was refused (it is the top folder of the system)";
  int error = openFolder(folder, root, false, into);
  if (error == ENOENT && create) {
    // Nothing is made for a folder that would be refused.
    if (const std::string why = backupFolderRefusal(folder, root); !why.empty())
      return "backup folder " + folder + " was refused (" + why + ")";
    error = openFolder(folder, root, true, into);
  }
  if (error != 0)
    return "backup folder " + folder +
           " cannot be opened: " + sys::folderFailureText(into.failedAt().empty() ? folder : into.failedAt(), error);
  std::vector<sys::FolderIdentity> lineage;
  if (const int error = into.lineage(lineage); error != 0 && lineage.empty()) {
    into.close();
    return "backup folder " + folder + " cannot be opened: " + sys::folderFailureText(folder, error);
  }
  if (const std::string why = judged(lineage, true, false, root); !why.empty()) {
    into.close();
    return "backup folder " + folder + " was refused (" + why + ")";
  }
  return {};
}

std::string backupFolderRefusal(const std::string& target, const std::string& root) {
  if (target.empty()) return "it is the top folder of the system";
  // The folder itself, or the nearest folder above it that exists.
  std::string folder = target;
  for (bool exists = true;; exists = false) {
    sys::FolderHandle opened;
    const int error = openFolder(folder, root, false, opened);
    if (error == 0) {
      // A folder not made yet that the text puts inside the installation is made below the
      // root: refused unless it is the installation's own backup folder.
      std::string relative;
      if (!exists && belowRoot(target, root, relative)) {
        if (sys::equalsNoCase(relative.substr(0, relative.find('/')), "data")) return kRefusedData;
        if (!isDefaultBackup(target, root)) return kRefusedInside;
      }
      std::vector<sys::FolderIdentity> lineage;
      opened.lineage(lineage);
      return judged(lineage, exists, isDefaultBackup(target, root), root);
    }
    if (error != ENOENT && error != ENOTDIR) return sys::folderFailureText(opened.failedAt(), error);
    const std::vector<std::string> parts = pathParts(folder);
    if (parts.empty()) return {};
    folder = "/" + joined(parts, 0, parts.size() - 1);
  }
}

std::string backupCopyFailure(const std::string& source, const std::string& target, int error, bool reading) {
  if (error == ENOSPC || error == EDQUOT) return "the disk that holds " + target + " is full";
  return reading ? sys::readFailureText(source, error) : sys::writeFailureText(target, error);
}

// ---------------------------------------------------------------- the steps

namespace {
FamilySteps realSteps;
FamilySteps* stepsInForce = nullptr;
}  // namespace

int FamilySteps::copy(const sys::FolderHandle& into, const sys::FolderHandle& source, const std::string& from,
                      const std::string& temporary) {
  return into.copyInto(source, from, temporary);
}

int FamilySteps::rename(const sys::FolderHandle& folder, const std::string& from, const std::string& to, bool replace) {
  return folder.rename(from, folder, to, replace);
}

int FamilySteps::remove(const sys::FolderHandle& folder, const std::string& name) { return folder.removeFile(name); }

FamilySteps& FamilySteps::current() { return stepsInForce ? *stepsInForce : realSteps; }

FamilySteps* FamilySteps::use(FamilySteps* steps) { return std::exchange(stepsInForce, steps); }

// ---------------------------------------------------------------- the journal

namespace {

constexpr std::string_view kJournalHeader = "QIV family copy journal 1";
constexpr std::string_view kJournalEnd = ".journal";
constexpr std::size_t kJournalLongest = 64 * 1024;

// A name of the program's own pattern made for target: ".~", eight letters or digits, "." and
// target (runtime::temporaryNameFor).
bool isRunName(const std::string& name, const std::string& target) {
  if (name.size() != 11 + target.size() || name.compare(0, 2, ".~") != 0 || name[10] != '.') return false;
  for (std::size_t i = 2; i < 10; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return name.compare(11, std::string::npos, target) == 0;
}

bool isSingleName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find(' ') == std::string::npos;
}

struct Journal {
  enum class Stage { Copying, Placing, Placed };
  struct Entry {
    std::string target, temporary, aside;  // aside "" when there was no earlier copy
    sys::FolderIdentity made;              // the new copy, once every one is made
  };
  std::string name;
  std::vector<Entry> entries;
  Stage stage = Stage::Copying;

  std::string text() const {
    std::string text = std::string(kJournalHeader) + "\n";
    for (const Entry& entry : entries)
      text += "copy " + entry.target + " " + entry.temporary + " " + (entry.aside.empty() ? "-" : entry.aside) + "\n";
    return text;
  }
  std::string placingLine() const {
    std::string line = "placing";
    for (const Entry& entry : entries)
      line += " " + std::to_string(entry.made.device) + ":" + std::to_string(entry.made.inode);
    return line + "\n";
  }
  std::string targets() const {
    std::string names;
    for (std::size_t i = 0; i < entries.size(); ++i)
      names += (i == 0 ? "" : i + 1 == entries.size() ? " and " : ", ") + entries[i].target;
    return names;
  }
};

// Reads the journal name of folder; false for a file that is not one of the program's
// journals, whole and of its own pattern (it is then left alone).
bool readJournal(const sys::FolderHandle& folder, const std::string& name, Journal& journal) {
  sys::OpenFile file;
  if (folder.openRead(name, file) != 0 || file.size() > kJournalLongest) return false;
  std::string text(static_cast<std::size_t>(file.size()), '\0');
  std::size_t got = 0;
  if (file.readAt(0, text.data(), text.size(), got) != 0) return false;
  text.resize(got);
  journal = Journal{};
  journal.name = name;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line the crash cut short was never in force
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (lines.empty() || lines[0] != kJournalHeader) return false;
  std::size_t i = 1;
  for (; i < lines.size() && lines[i].rfind("copy ", 0) == 0; ++i) {
    const std::string& line = lines[i];
    const std::size_t a = line.find(' ', 5), b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos) return false;
    Journal::Entry entry{line.substr(5, a - 5), line.substr(a + 1, b - a - 1), line.substr(b + 1), {}};
    if (entry.aside == "-") entry.aside.clear();
    if (!isSingleName(entry.target) || entry.target.rfind(".~", 0) == 0 || !isRunName(entry.temporary, entry.target) ||
        (!entry.aside.empty() && !isRunName(entry.aside, entry.target)))
      return false;
    journal.entries.push_back(entry);
  }
  if (journal.entries.empty() || !isRunName(name, journal.entries[0].target + std::string(kJournalEnd))) return false;
  if (i < lines.size() && lines[i].rfind("placing", 0) == 0) {
    std::size_t at = 7;
    for (Journal::Entry& entry : journal.entries) {
      char* end = nullptr;
      if (at >= lines[i].size() || lines[i][at] != ' ') return false;
      entry.made.device = std::strtoull(lines[i].c_str() + at + 1, &end, 10);
      if (*end != ':') return false;
      entry.made.inode = std::strtoull(end + 1, &end, 10);
      at = static_cast<std::size_t>(end - lines[i].c_str());
    }
    journal.stage = Journal::Stage::Placing;
    ++i;
  }
  if (i < lines.size() && lines[i] == "placed") {
    journal.stage = Journal::Stage::Placed;
    ++i;
  }
  return i == lines.size();
}

bool plainFileAt(const sys::FolderHandle& folder, const std::string& name) { return folder.status(name).plainFile; }

bool isMadeCopy(const sys::FolderHandle& folder, const std::string& name, const sys::FolderIdentity& made) {
  sys::FolderIdentity found;
  return plainFileAt(folder, name) && folder.identityOf(name, found) == 0 && found == made;
}

// Brings the folder to the whole earlier family (the journal not yet placed) or the whole new
// one (placed), removes the run's temporaries, asides and, when all of that is done, the
// journal. The problems met go into problems, in words that say what lies where.
void finishJournal(const sys::FolderHandle& folder, const Journal& journal, std::vector<std::string>& problems) {
  FamilySteps& steps = FamilySteps::current();
  const auto removeOwn = [&](const std::string& name, const std::string& what) {
    if (!plainFileAt(folder, name)) return;
    if (const int error = steps.remove(folder, name); error != 0)
      problems.push_back(what + " " + folder.path() + name + " could not be removed (" + sys::errorText(error) + ")");
  };
  if (journal.stage == Journal::Stage::Placing) {
    // Back to the earlier family, the last placed first.
    for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
      const bool newAtName = isMadeCopy(folder, entry->target, entry->made);
      if (!entry->aside.empty() && plainFileAt(folder, entry->aside)) {
        // Only the run's new copy is replaced; anything else at the name stays.
        const bool nameFree = !folder.status(entry->target).exists();
        const int error = newAtName || nameFree ? steps.rename(folder, entry->aside, entry->target, newAtName) : EEXIST;
        if (error != 0)
          problems.push_back(folder.path() + entry->target + " holds " +
                             (newAtName  ? "this backup's new copy"
                              : nameFree ? "nothing"
                                         : "a file not of this backup") +
                             " and its earlier copy lies as " + folder.path() + entry->aside + " (" +
                             sys::errorText(error) + ")");
      } else if (entry->aside.empty() && newAtName) {
        if (const int error = steps.remove(folder, entry->target); error != 0)
          problems.push_back(folder.path() + entry->target + " holds this backup's new copy, where there was none (" +
                             sys::errorText(error) + ")");
      }
    }
  }
  for (const Journal::Entry& entry : journal.entries) {
    removeOwn(entry.temporary, "the unfinished copy");
    if (journal.stage == Journal::Stage::Placed && !entry.aside.empty())
      removeOwn(entry.aside, "the earlier copy of " + entry.target + ", let go,");
  }
  if (problems.empty()) {
    if (const int error = steps.remove(folder, journal.name); error != 0)
      problems.push_back("the journal " + folder.path() + journal.name + " could not be removed (" +
                         sys::errorText(error) + ")");
  }
  folder.sync();
}

std::string earlierWords(const Journal& journal) {
  std::vector<std::string> earlier;
  for (const Journal::Entry& entry : journal.entries)
    if (!entry.aside.empty()) earlier.push_back(entry.target);
  std::string names;
  for (std::size_t i = 0; i < earlier.size(); ++i)
    names += (i == 0 ? "" : i + 1 == earlier.size() ? " and " : ", ") + earlier[i];
  return names;
}

std::string listed(const std::vector<std::string>& problems) {
  std::string text;
  for (std::size_t i = 0; i < problems.size(); ++i) text += (i == 0 ? "" : "; ") + problems[i];
  return text;
}

}  // namespace

// ---------------------------------------------------------------- the family copy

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
  std::string names;
  for (std::size_t i = 0; i < kept.size(); ++i)
    names += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + kept[i];
  return kept.size() == 1 ? "the copy " + names + " in " + into_.path() + " was kept as it was"
                          : "the copies " + names + " in " + into_.path() + " were kept as they were";
}

bool FamilyCopy::copy() {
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

  // Every name the run will make is chosen and written down, flushed, before the first is made.
  Journal journal;
  for (const Member& member : members_) {
    Journal::Entry& entry = journal.entries.emplace_back();
    entry.target = member.to;
    int error = runtime::temporaryNameFor(member.to, entry.temporary);
    if (error == 0 && member.target.plainFile) error = runtime::temporaryNameFor(member.to, entry.aside);
    if (error != 0) why_ = "no name could be made for the copy of " + member.to + " (" + sys::errorText(error) + ")";
  }
  sys::OpenFile file;
  std::uint64_t written = 0;
  const auto note = [&](const std::string& text) {
    std::size_t done = 0;
    int error = file.write(written, text, done);
    written += done;
    if (error == 0) error = file.sync();
    return error;
  };
  if (why_.empty()) {
    int error = runtime::createUnderTemporaryName(
        members_.front().to + std::string(kJournalEnd),
        [&](const std::string& candidate) { return into_.createNew(candidate, file, 0600); }, journal.name);
    if (error == 0) error = note(journal.text());
    if (error == 0) error = into_.sync();
    if (error != 0) {
      why_ = "its journal could not be written in " + into_.path() + " (" + sys::errorText(error) + ")";
      if (!journal.name.empty()) into_.removeFile(journal.name);
      return false;
    }
  }
  if (!why_.empty()) return false;

  FamilySteps& steps = FamilySteps::current();
  for (std::size_t i = 0; i < members_.size() && why_.empty(); ++i) {
    const Member& member = members_[i];
    if (const int error = steps.copy(into_, source_, member.from, journal.entries[i].temporary); error != 0)
      why_ = backupCopyFailure(source_.path() + member.from, into_.path() + member.to, error,
                               error == ELOOP || error == ENXIO || error == EISDIR);
    else if (const int failed = into_.identityOf(journal.entries[i].temporary, journal.entries[i].made); failed != 0)
      why_ = backupCopyFailure({}, into_.path() + member.to, failed, false);
  }
  // The copies are made and their entries flushed before the journal says the placing began.
  if (why_.empty()) {
    int error = into_.sync();
    if (error == 0) error = note(journal.placingLine());
    if (error == 0) journal.stage = Journal::Stage::Placing;
    else why_ = "its journal could not be written in " + into_.path() + " (" + sys::errorText(error) + ")";
  }
  // Each copy takes its place, the earlier copy moved aside under the run's name for it; nothing
  // that appeared at a name meanwhile is replaced.
  for (std::size_t i = 0; i < members_.size() && why_.empty(); ++i) {
    const Journal::Entry& entry = journal.entries[i];
    int error = entry.aside.empty() ? 0 : steps.rename(into_, entry.target, entry.aside, false);
    if (error == 0) error = steps.rename(into_, entry.temporary, entry.target, false);
    if (error != 0) why_ = backupCopyFailure({}, into_.path() + entry.target, error, false);
  }
  // Every copy in place: from here on the new family stands, whatever comes.
  if (why_.empty()) {
    int error = into_.sync();
    if (error == 0) error = note("placed\n");
    if (error == 0) journal.stage = Journal::Stage::Placed;
    else why_ = "its journal could not be written in " + into_.path() + " (" + sys::errorText(error) + ")";
  }
  file.close();
  std::vector<std::string> problems;
  finishJournal(into_, journal, problems);
  if (journal.stage == Journal::Stage::Placed) {
    // The earlier copies that could not be let go are the program's own leftovers, which the
    // next backup or start removes; the new family stands.
    copied_ = true;
    return true;
  }
  if (!problems.empty())
    kept_ = "the earlier copies could not all be put back: " + listed(problems) + "; the next backup into " +
            into_.path() + " puts them back";
  return false;
}

std::vector<std::string> FamilyCopy::finishInterrupted(const sys::FolderHandle& folder) {
  std::vector<std::string> told;
  for (const sys::FolderEntry& entry : folder.list(".~*" + std::string(kJournalEnd))) {
    if (entry.folder) continue;
    Journal journal;
    if (!readJournal(folder, entry.name, journal)) continue;
    std::vector<std::string> problems;
    finishJournal(folder, journal, problems);
    const std::string backup = "An interrupted backup of " + journal.targets() + " in " + folder.path();
    if (!problems.empty()) {
      told.push_back(backup + " could not be finished: " + listed(problems) +
                     "; the next start or backup tries again.");
      continue;
    }
    const std::string earlier = earlierWords(journal);
    if (journal.stage == Journal::Stage::Placed)
      told.push_back(backup + " was finished: its new copies stand" +
                     (earlier.empty() ? std::string(".") : ", and the earlier copies it had replaced were let go."));
    else
      told.push_back(backup + " was undone: its unfinished copies were removed" +
                     (earlier.empty() ? std::string(", and there were no earlier copies.")
                                      : ", and the earlier copies " + earlier + " stand as they were."));
  }
  return told;
}

void tellFinishedCopies(const std::vector<std::string>& lines, DataApp* app) {
  if (lines.empty()) return;
  core::InfoBoxRequest box;
  box.text = "INTERRUPTED BACKUP";
  for (const std::string& line : lines) box.text += "\r\n" + line;
  box.caption = DATAMASTER::BACKUPCAPTION;
  box.buttons = {{"&OK", ""}};
  box.icon = "Icon_App";
  core::runningApp().infoBox(box);
  if (app) app->ERRLOGWRITE(box.text);
}

}  // namespace data
