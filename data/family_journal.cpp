/*
 * Keeps the record that lets a family copy or swap be finished or undone after a crash. A run
 * creates its journal first, locked and flushed, and appends one line when the placing begins and
 * one when it is done. A later look finds journals by name, takes the lock to learn that the run
 * is gone, parses the text strictly and hands it to finish, which compares the recorded stage and
 * file identities with what lies in the folder. The journal file goes last, so a finish that
 * failed or was cut short can be repeated.
 */
#include "data/family_journal.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "data/family_steps.h"
#include "platform/runtime/temporary_name.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/user_account.h"

namespace data {
namespace {

// Version 2 writes names with "%" escapes; version 1 (an earlier build's) held no blank.
constexpr std::string_view kJournalHeader = "QIV family copy journal 2";
constexpr std::string_view kJournalHeaderPlain = "QIV family copy journal 1";
// The two endings keep the scans apart: a name that ends in ".journal.new" does not fit the
// pattern ".~*.journal", so a half-made journal is not taken for one in force.
constexpr std::string_view kJournalEnd = ".journal";
constexpr std::string_view kJournalMaking = ".journal.new";
// Checked before the buffer is made, so a huge file under a journal's name costs no memory. A
// journal of more than 65536 bytes counts as unreadable.
constexpr std::size_t kJournalLongest = 64 * 1024;

// The word stands unescaped in the journal's work line and is repeated in messages, so a blank,
// digit or lower-case letter in it refuses the journal.
bool isJournalWord(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name)
    if (!std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

// A name from a journal is joined to the folder's path: a slash or ".." would lead out of the
// folder, and a zero byte would cut the name short in a system call.
bool isOneName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// A name as a journal line holds it: every byte that would end or split the line (a blank, a
// control character) and "%" itself as "%" and two hex digits.
std::string journalName(const std::string& name) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string text;
  for (const char c : name) {
    // As a signed char a byte of 0x80 or more would be negative, pass the test below and index
    // kHex outside its digits. UTF-8 names contain such bytes.
    const auto byte = static_cast<unsigned char>(c);
    // A blank is 0x20, so its halves 2 and 0 give "%20"; "%" itself is 0x25 and gives "%25". "A
    // B%.DBF" is thus written "A%20B%25.DBF", which nameFromJournal turns back.
    if (byte <= 0x20 || byte == 0x7F || c == '%') {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
    } else {
      text += c;
    }
  }
  return text;
}

// The name a journal line holds; false for an escape that is no "%" and two hex digits.
bool nameFromJournal(const std::string& text, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      name += text[i];
      continue;
    }
    // Both digits must lie within the text: in "A%2" the sign is at 1 and 1 + 2 reaches the size
    // 3, so it is refused, while "A%20" has size 4 and passes. The digit tests also keep stoi from
    // throwing.
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return false;
    name += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    // With the loop's own step this passes the three characters of the escape.
    i += 2;
  }
  return true;
}

bool plainFileAt(const sys::FolderHandle& folder, const std::string& name) { return folder.status(name).plainFile; }

// Identity is device and inode, so a file that merely bears the right name does not match. A file
// whose identity cannot be read counts as not the copy.
bool isMadeCopy(const sys::FolderHandle& folder, const std::string& name, const sys::FolderIdentity& made) {
  sys::FolderIdentity found;
  return plainFileAt(folder, name) && folder.identityOf(name, found) == 0 && found == made;
}

// The files of a swap's clone: the clone file itself (its name on disk, whatever the case) and
// the temporaries the table engine makes for it (".~XXXXXXXX." and the clone's name).
std::vector<std::string> cloneFilesOf(const sys::FolderHandle& folder, const std::string& clone) {
  std::vector<std::string> found;
  const std::string there = folder.nameOnDisk(clone);
  if (folder.status(there).plainFile) found.push_back(there);
  for (const sys::FolderEntry& entry : folder.list(".~*")) {
    // The lead ".~XXXXXXXX." is 2 + 8 + 1 = 11 characters.
    if (entry.folder || entry.name.size() != clone.size() + 11) continue;
    // isRunName compares the tail letter for letter, but the engine's file may be spelled in
    // another case. The lead is therefore tested with the clone's own spelling behind it, and the
    // real tail separately without regard to case.
    if (isRunName(entry.name.substr(0, 11) + clone, clone) && sys::equalsNoCase(entry.name.substr(11), clone))
      found.push_back(entry.name);
  }
  return found;
}

std::string problemsListed(const std::vector<std::string>& problems) {
  std::string text;
  for (std::size_t i = 0; i < problems.size(); ++i) text += (i == 0 ? "" : "; ") + problems[i];
  return text;
}

// An aside name is chosen only for a target that held a plain file when the run was set up, so an
// entry without one had no earlier copy.
std::string earlierNames(const FamilyJournal& journal) {
  std::vector<std::string> earlier;
  for (const FamilyJournal::Entry& entry : journal.entries)
    if (!entry.aside.empty()) earlier.push_back(entry.target);
  return namesJoined(earlier);
}

// What a finished journal tells.
std::string finishedText(const FamilyJournal& journal, const sys::FolderHandle& folder, bool placed,
                         const std::vector<std::string>& problems, const std::vector<std::string>& left,
                         const std::vector<std::string>& removed) {
  const std::string work = journal.swap.empty() ? std::string("backup") : journal.swap;
  const std::string run = "An interrupted " + work + " of " + journal.targets() + " in " + folder.path();
  // A problem outranks the outcome: finish leaves the journal in place then, which is what makes
  // the promised next try possible.
  if (!problems.empty())
    return run + " could not be finished: " + problemsListed(problems) + "; the next start" +
           (journal.swap.empty() ? " or backup" : "") + " tries again.";
  // What stood at a name and was not the run's is named as it is, never said to be absent.
  const std::string leftText = left.empty() ? std::string() : "; " + problemsListed(left);
  const std::string earlier = earlierNames(journal);
  if (!journal.swap.empty())
    return placed ? run + " was finished: the files it rebuilt stand, and the files they replaced were let go."
                  : run + " was undone: the files it had rebuilt were removed" +
                        (removed.empty() ? std::string() : " (" + namesJoined(removed) + ")") + ", and " +
                        (earlier.empty() ? std::string("nothing stood before it")
                                         : earlier + " stand as they were before it") +
                        leftText + ".";
  if (placed)
    return run + " was finished: its new copies stand" +
           (earlier.empty() ? std::string() : ", and the earlier copies it had replaced were let go") + leftText + ".";
  return run + " was undone: its unfinished copies were removed" +
         (!earlier.empty() ? ", and the earlier copies " + earlier + " stand as they were"
          : left.empty()   ? std::string(", and there were no earlier copies")
                           : std::string()) +
         leftText + ".";
}

// The quotes keep a path with blanks one word in the shell.
std::string removeAdvice(const std::string& path) { return "remove it (rm '" + path + "')"; }

// A journal another account owns: never obeyed, named with its owner.
std::string anothersText(const sys::FolderHandle& folder, const std::string& name, unsigned owner) {
  const std::string path = folder.path() + name;
  std::string text = "The journal " + path + " belongs to " + sys::loginNameOf(owner) +
                     ", another account: it is not obeyed, and nothing it names in " + folder.path() + " was touched.";
  if (owner == 0) {
    const std::string me = sys::loginName();
    return text + "  A run as root left it: give it to " + me + " (sudo chown " + me + " '" + path +
           "') and start QIV again.";
  }
  return text + "  Its owner's next start or backup into " + folder.path() + " finishes it; if it is none of theirs, " +
         removeAdvice(path) + ".";
}

// A journal of the program's pattern that could not be opened to be read: named with the
// cause and the mend, never passed over (the family it names may stand split).
std::string unreadableText(const sys::FolderHandle& folder, const std::string& name, int error) {
  const std::string path = folder.path() + name;
  std::string text = "The journal " + path + " of an interrupted backup cannot be read (" + sys::errorText(error) +
                     "): the files it names in " + folder.path() + " may stand half copied until it is finished.";
  // These two errors are a matter of rights, mended by a change of owner. When the account has no
  // name the command says $USER, which the shell fills in.
  if (error == EACCES || error == EPERM) {
    const std::string user = sys::accountName();
    text += "  Give it to " + (user.empty() ? std::string("yourself") : user) + " (sudo chown " +
            (user.empty() ? std::string("$USER") : user) + " '" + path + "') and start QIV again.";
  } else {
    text += "  Make it readable and start QIV again.";
  }
  return text;
}

// Reads the whole of an open journal; false when it cannot.
bool readWhole(const sys::OpenFile& file, std::string& text) {
  if (file.size() > kJournalLongest) return false;
  text.assign(static_cast<std::size_t>(file.size()), '\0');
  std::size_t got = 0;
  if (file.readAt(0, text.data(), text.size(), got) != 0) return false;
  // The file may give fewer bytes than its size promised; without this the zero bytes of the
  // buffer would be parsed as text.
  text.resize(got);
  return true;
}

// Parses text as the journal name; false for what is not one of the program's journals.
bool parseJournal(FamilyJournal& journal, const std::string& name, const std::string& text) {
  // The caller sets the origin before parsing, and the reset below would wipe it. isRunMade needs
  // it later to tell the run's files from others.
  const sys::FileOrigin origin = journal.origin;
  journal = FamilyJournal{};
  journal.name = name;
  journal.origin = origin;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // A "placing" line without its line end leaves the stage at Copying. That fits the folder,
    // since copy renames nothing until that line has been noted without error.
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line the crash cut short was never in force
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (lines.empty() || (lines[0] != kJournalHeader && lines[0] != kJournalHeaderPlain)) return false;
  // Names of the older form are taken as they stand: "%41" there is three characters, not "A".
  const bool escaped = lines[0] == kJournalHeader;
  std::size_t i = 1;
  if (i < lines.size() && lines[i].rfind("work ", 0) == 0) {
    journal.swap = lines[i].substr(5);
    if (!isJournalWord(journal.swap)) return false;
    ++i;
  }
  // Both words are five characters with their blank, so the offsets below serve either kind. A
  // line of the other kind ends the loop and is then refused as left over.
  const std::string lead = journal.swap.empty() ? "copy " : "swap ";
  for (; i < lines.size() && lines[i].rfind(lead, 0) == 0; ++i) {
    const std::string& line = lines[i];
    // Blanks split the line because names hold none once escaped. In "copy A.DBF .~12345678.A.DBF
    // -" a is 10 and b is 27: the target is the 5 characters from 5, the temporary the 16 from 11,
    // and the aside what follows 27.
    const std::size_t a = line.find(' ', 5), b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos) return false;
    FamilyJournal::Entry entry{line.substr(5, a - 5), line.substr(a + 1, b - a - 1), line.substr(b + 1), {}};
    // "-" stands for no earlier copy. No real aside can be mistaken for it, as one must begin with
    // ".~".
    if (entry.aside == "-") entry.aside.clear();
    if (escaped) {
      for (std::string* field : {&entry.target, &entry.temporary, &entry.aside})
        if (std::string plain; nameFromJournal(*field, plain)) *field = plain;
        else return false;
    }
    // A copy's temporary carries the random lead before the target's name; a swap's is the rebuilt
    // clone, whose name follows from the live file's.
    const bool temporaryOwn =
        journal.swap.empty() ? isRunName(entry.temporary, entry.target) : isCloneName(entry.temporary, entry.target);
    // These tests bound what finish may rename or remove. A target must be a single name and no
    // run's temporary, and the other two names must derive from it, so a damaged or foreign text
    // cannot point finish at an unrelated file.
    if (!isOneName(entry.target) || entry.target.rfind(".~", 0) == 0 || !temporaryOwn ||
        (!entry.aside.empty() && !isRunName(entry.aside, entry.target)))
      return false;
    journal.entries.push_back(entry);
  }
  // The journal's own name must derive from its first target, so one renamed after another family
  // is refused. The ending ".journal.new" is accepted because unfinishedWork parses journals that
  // did not get their final name.
  if (journal.entries.empty() || !(isRunName(name, journal.entries[0].target + std::string(kJournalEnd)) ||
                                   isRunName(name, journal.entries[0].target + std::string(kJournalMaking))))
    return false;
  // In "placing 2049:77 2049:78" at starts at 7, the blank. The first number ends at the colon,
  // the second at index 15, which is the next entry's blank. The pairs carry no names and belong
  // to the entries by order.
  if (i < lines.size() && lines[i].rfind("placing", 0) == 0) {
    std::size_t at = 7;
    for (FamilyJournal::Entry& entry : journal.entries) {
      char* end = nullptr;
      if (at >= lines[i].size() || lines[i][at] != ' ') return false;
      entry.made.device = std::strtoull(lines[i].c_str() + at + 1, &end, 10);
      if (*end != ':') return false;
      entry.made.inode = std::strtoull(end + 1, &end, 10);
      at = static_cast<std::size_t>(end - lines[i].c_str());
    }
    journal.stage = FamilyJournal::Stage::Placing;
    ++i;
  }
  // "placed" counts only after "placing", whose identities finish needs to check that the new
  // copies really stand.
  if (i < lines.size() && lines[i] == "placed" && journal.stage == FamilyJournal::Stage::Placing) {
    journal.stage = FamilyJournal::Stage::Placed;
    ++i;
  }
  // A line left over means a form this code does not know, and the whole journal is refused rather
  // than obeyed in part.
  return i == lines.size();
}

}  // namespace

// One name stands alone, two give "A and B", three "A, B and C"; an empty list gives an empty
// text.
std::string namesJoined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// The clone's name is the live one with CLONE before the last dot, compared in upper case:
// "NoteKeepClone.dbf" fits "NOTEKEEP.DBF". A target without a dot has no clone name.
bool isCloneName(const std::string& name, const std::string& target) {
  const std::size_t dot = target.rfind('.');
  if (dot == std::string::npos || !isOneName(name)) return false;
  return text::upper(name) == text::upper(target.substr(0, dot)) + "CLONE" + text::upper(target.substr(dot));
}

// The form is ".~", eight letters or digits, a dot and the target exactly as spelled:
// ".~12345678.A.DBF" has 11 + 5 = 16 characters. Case counts here, unlike in isCloneName.
bool isRunName(const std::string& name, const std::string& target) {
  if (name.size() != 11 + target.size() || name.compare(0, 2, ".~") != 0 || name[10] != '.') return false;
  for (std::size_t i = 2; i < 10; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return name.compare(11, std::string::npos, target) == 0;
}

// Gives the journal as it stands at stage Copying. The stage lines are appended behind it later,
// so the text written first is not rewritten.
std::string FamilyJournal::text() const {
  std::string text = std::string(kJournalHeader) + "\n";
  if (!swap.empty()) text += "work " + swap + "\n";
  for (const Entry& entry : entries)
    text += (swap.empty() ? "copy " : "swap ") + journalName(entry.target) + " " + journalName(entry.temporary) + " " +
            (entry.aside.empty() ? "-" : journalName(entry.aside)) + "\n";
  return text;
}

// Must be made after the copies exist and their identities are filled in, and with the entries in
// the order text wrote them, since parseJournal matches the pairs by position.
std::string FamilyJournal::placingLine() const {
  std::string line = "placing";
  for (const Entry& entry : entries)
    line += " " + std::to_string(entry.made.device) + ":" + std::to_string(entry.made.inode);
  return line + "\n";
}

std::string FamilyJournal::targets() const {
  std::vector<std::string> names;
  for (const Entry& entry : entries) names.push_back(entry.target);
  return namesJoined(names);
}

JournalFolderLock::JournalFolderLock(const sys::FolderHandle& folder) : folder_(folder) {
  held_ = folder_.lockExclusive(true) == 0;
}

JournalFolderLock::~JournalFolderLock() {
  // A lock that was not obtained is not given back.
  if (held_) folder_.unlock();
}

// Answers 0 with file open and locked, which marks the run as at work for as long as the caller
// keeps it open. On an error the file is closed, the names it made are removed and name is empty.
int FamilyJournal::create(const sys::FolderHandle& folder, sys::OpenFile& file) {
  name.clear();
  // The journal is named after its first target, so a run without entries can have none.
  if (entries.empty()) return EINVAL;
  const std::string first = entries.front().target;
  std::string making;
  int error = runtime::createUnderTemporaryName(
      first + std::string(kJournalMaking),
      [&](const std::string& candidate) { return folder.createNew(candidate, file, 0600); }, making);
  if (error != 0) return error;
  // Locked before it holds anything, and under its name only once it is whole and flushed; the
  // folder's lock keeps the finishing step of another process away from it meanwhile.
  FamilySteps& steps = FamilySteps::current();
  steps.journalMade(folder, making, FamilySteps::JournalStage::Made);
  error = file.lockExclusive(false);
  // Taken from the open file itself. Its owner and birth are the measure by which isRunMade later
  // judges the run's copies.
  if (error == 0) error = file.origin(origin);
  std::size_t written = 0;
  if (error == 0) error = file.write(0, text(), written);
  if (error == 0) error = file.sync();
  if (error == 0) steps.journalMade(folder, making, FamilySteps::JournalStage::Written);
  for (int attempt = 0; error == 0 && attempt < runtime::kTemporaryNameAttempts; ++attempt) {
    error = runtime::temporaryNameFor(first + std::string(kJournalEnd), name);
    if (error == 0) error = folder.rename(making, folder, name, false);
    if (error != EEXIST) break;
  }
  // The new name is an entry of the folder, so the folder is flushed too. Otherwise a crash could
  // leave copies behind with no journal that names them.
  if (error == 0) error = folder.sync();
  if (error == 0) steps.journalMade(folder, name, FamilySteps::JournalStage::Named);
  if (error != 0) {
    file.close();
    folder.removeFile(making);
    // The failure may have come before or after the rename, so both names are cleared. After
    // EEXIST the file at name is somebody else's and stays.
    if (!name.empty() && error != EEXIST) folder.removeFile(name);
    name.clear();
  }
  return error;
}

bool FamilyJournal::read(const sys::FolderHandle& folder, const std::string& fileName) {
  sys::OpenFile file;
  std::string content;
  // The origin is read before the parse, which carries it over into the fresh journal.
  return folder.openRead(fileName, file) == 0 && file.origin(origin) == 0 && readWhole(file, content) &&
         parseJournal(*this, fileName, content);
}

// The journal is made before the run's files, so a file born earlier, or one of another owner, is
// not the run's. Where either birth is 0 the owner alone decides.
bool FamilyJournal::isRunMade(const sys::FolderHandle& folder, const std::string& file) const {
  sys::FileOrigin found;
  if (!plainFileAt(folder, file) || folder.originOf(file, found) != 0 || found.owner != origin.owner) return false;
  return origin.born == 0 || found.born == 0 || found.born >= origin.born;
}

// Answers whether the new family stands; otherwise the earlier one is put back as far as problems
// allows. It acts on what lies in the folder now, so a second call after a crash halfway picks up
// the remaining steps.
bool FamilyJournal::finish(const sys::FolderHandle& folder, std::vector<std::string>& problems,
                           std::vector<std::string>* left, std::vector<std::string>* removed) const {
  FamilySteps& steps = FamilySteps::current();
  const auto removeOwn = [&](const std::string& file, const std::string& what) {
    // A file already gone is no problem: an earlier finish may have removed it before it was cut
    // short.
    if (!plainFileAt(folder, file)) return;
    if (const int error = steps.remove(folder, file); error != 0)
      problems.push_back(what + " " + folder.path() + file + " could not be removed (" + sys::errorText(error) + ")");
    else if (removed) removed->push_back(file);
  };
  const auto leave = [&](const std::string& file, const std::string& why) {
    if (left) left->push_back(folder.path() + file + " " + why + " and was left as it is");
  };
  const std::string work = swap.empty() ? std::string("backup") : swap;
  // The run's new copy at a name: the one the journal names by device and inode, made by the run.
  const auto newCopyAt = [&](const Entry& entry) {
    // Inode numbers are given out again once a file is gone, so the identity alone could match a
    // later file. Owner and birth are therefore asked as well.
    return isMadeCopy(folder, entry.target, entry.made) && isRunMade(folder, entry.target);
  };
  // "placed" stands only while every name holds its new copy: a "placed" line whose flush
  // failed, followed by an undo that came half way, is undone the rest of the way.
  bool placed = stage == Stage::Placed;
  for (const Entry& entry : entries)
    if (placed && !newCopyAt(entry)) placed = false;
  // At stage Copying no target has been touched, and removing the temporaries below is enough.
  if (stage != Stage::Copying && !placed) {
    // Back to the earlier family, the last placed first.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      const bool newAtName = newCopyAt(*entry);
      // An aside that is named but not there was not moved yet or is back already; the target then
      // holds the earlier copy and is left alone.
      if (!entry->aside.empty() && plainFileAt(folder, entry->aside)) {
        // Only the run's new copy is replaced; anything else at the name stays.
        const bool nameFree = !folder.status(entry->target).exists();
        // After a crash between the two renames the name is free, and the aside moves back without
        // replacing anything. If the new copy was placed already, the aside replaces it in one
        // step. EEXIST stands for a stranger's file at the name, which is reported and kept.
        const int error = newAtName || nameFree ? steps.rename(folder, entry->aside, entry->target, newAtName) : EEXIST;
        if (error != 0)
          problems.push_back(folder.path() + entry->target + " holds " +
                             (newAtName  ? swap.empty() ? "this backup's new copy" : "the rebuilt file"
                              : nameFree ? "nothing"
                                         : "a file not of this " + work) +
                             " and its earlier copy lies as " + folder.path() + entry->aside + " (" +
                             sys::errorText(error) + ")");
      } else if (entry->aside.empty() && newAtName) {
        // There was no earlier copy here, so going back means that the name is empty again.
        if (const int error = steps.remove(folder, entry->target); error != 0)
          problems.push_back(folder.path() + entry->target + " holds " +
                             (swap.empty() ? "this backup's new copy" : "the rebuilt file") +
                             ", where there was none (" + sys::errorText(error) + ")");
        else if (removed) removed->push_back(entry->target);
      } else if (entry->aside.empty() && isMadeCopy(folder, entry->target, entry->made)) {
        // The journal names this very file as its new copy, but the run did not make it.
        leave(entry->target, "was not made by this " + work);
      }
    }
  }
  for (const Entry& entry : entries) {
    // Once a swap is placed its clone has become the live file, so the clone's name is not
    // searched. After an undo the rebuilt files are removed.
    if (!swap.empty()) {
      // A swap's temporary is the rebuilt clone file itself (and the table engine's temporaries
      // for it, when the clone was being built), which goes with an undo.
      for (const std::string& file : placed ? std::vector<std::string>{} : cloneFilesOf(folder, entry.temporary)) {
        if (isRunMade(folder, file)) removeOwn(file, "the rebuilt file");
        else leave(file, "was not made by this " + work);
      }
    } else if (plainFileAt(folder, entry.temporary)) {
      if (isRunMade(folder, entry.temporary)) removeOwn(entry.temporary, "the unfinished copy");
      else leave(entry.temporary, "was not made by this " + work);
    }
    // Let go only when the new family stands. After an undo an aside still lying there is an
    // earlier copy that could not be put back, and it must stay.
    if (placed && !entry.aside.empty()) removeOwn(entry.aside, "the earlier copy of " + entry.target + ", let go,");
  }
  // While a problem remains the journal is kept, as it alone says which file belongs where.
  if (problems.empty()) {
    if (const int error = steps.remove(folder, name); error != 0)
      problems.push_back("the journal " + folder.path() + name + " could not be removed (" + sys::errorText(error) +
                         ")");
  }
  folder.sync();
  return placed;
}

namespace {

// What a journal that never came under its name held: its run's kind of work, for what is said
// (by the place when it holds too little to tell: a rebuild's in the data folder).
std::string unfinishedWork(const sys::OpenFile& file, const std::string& name, JournalPlace place) {
  std::string content;
  FamilyJournal journal;
  // parseJournal fails on a journal cut off before its text was whole; the folder's place then
  // tells the kind of work.
  if (readWhole(file, content) && parseJournal(journal, name, content))
    return journal.swap.empty() ? "backup" : journal.swap;
  return place == JournalPlace::DataFolder ? "rebuild" : "backup";
}

// The journals of folder that never came under their names: removed when their run is gone (its
// lock free), named when they cannot be.
void finishUnfinishedJournals(const sys::FolderHandle& folder, JournalPlace place, std::vector<std::string>& told) {
  // A journal being made is under the folder's lock until it is under its name.
  const JournalFolderLock alone(folder);
  for (const sys::FolderEntry& entry : folder.list(".~*" + std::string(kJournalMaking))) {
    // The target is taken from the name itself, so this tests just the lead: ".~", eight letters
    // or digits and a dot.
    if (entry.folder || entry.name.size() < 11 + kJournalMaking.size() || !isRunName(entry.name, entry.name.substr(11)))
      continue;
    const std::string path = folder.path() + entry.name;
    sys::FileOrigin origin;
    if (folder.originOf(entry.name, origin) != 0) continue;
    // Asked before the file is opened, since another account's journal may not be readable and
    // would be reported with the wrong cause.
    if (origin.owner != sys::effectiveUserId()) {
      told.push_back("The unfinished journal " + path + " belongs to " + sys::loginNameOf(origin.owner) +
                     ", another account: it was left as it is; it held nothing of a run yet, and its owner may " +
                     removeAdvice(path) + ".");
      continue;
    }
    sys::OpenFile file;
    if (const int error = folder.openRead(entry.name, file); error != 0) {
      // ENOENT means it went away since the folder was listed, which needs no message.
      if (error != ENOENT)
        told.push_back("The unfinished journal " + path + " in " + folder.path() + " cannot be opened (" +
                       sys::errorText(error) + "): it held nothing of a run yet; " + removeAdvice(path) + ".");
      continue;
    }
    // A lock that is held means a live run. The system drops the lock when its process ends, so a
    // crashed run's journal can be locked here.
    if (file.lockExclusive(false) != 0) continue;
    const std::string work = unfinishedWork(file, entry.name, place);
    if (const int error = folder.removeFile(entry.name); error == 0)
      told.push_back("An unfinished journal " + path + " was removed: its " + work +
                     " had not begun, and nothing else of it was written.");
    else if (error != ENOENT)
      told.push_back("The unfinished journal " + path + " could not be removed (" + sys::errorText(error) + "): its " +
                     work + " had not begun; " + removeAdvice(path) + ".");
  }
}

}  // namespace

// Answers one sentence for each journal it dealt with or had to leave. Those that vanished or
// whose run is at work are passed over in silence.
std::vector<std::string> finishInterruptedFamilies(const sys::FolderHandle& folder, JournalPlace place) {
  std::vector<std::string> told;
  finishUnfinishedJournals(folder, place, told);
  for (const sys::FolderEntry& entry : folder.list(".~*" + std::string(kJournalEnd))) {
    if (entry.folder || entry.name.size() <= 11 + kJournalEnd.size() || !isRunName(entry.name, entry.name.substr(11)))
      continue;
    const std::string path = folder.path() + entry.name;
    sys::OpenFile file;
    sys::FileOrigin origin;
    if (folder.originOf(entry.name, origin) != 0) continue;
    // The result is kept for later: the owner is judged first, so another account's unreadable
    // journal is reported as that account's and not as one to repair.
    const int opened = folder.openRead(entry.name, file);
    if (opened == ENOENT) continue;
    // Another account's run at work holds its journal as any run does.
    if (opened == 0 && file.lockExclusive(false) != 0) continue;
    if (origin.owner != sys::effectiveUserId()) {
      told.push_back(anothersText(folder, entry.name, origin.owner));
      continue;
    }
    if (opened != 0) {
      told.push_back(unreadableText(folder, entry.name, opened));
      continue;
    }
    // One that was finished and removed meanwhile is gone.
    sys::FolderIdentity atName, held;
    // Compared after the lock is ours: between opening and locking, its run could still finish and
    // remove the file, leaving this handle on a file that no longer has the name.
    if (folder.identityOf(entry.name, atName) != 0 || file.identity(held.device, held.inode) != 0 || atName != held)
      continue;
    if (file.size() == 0) {
      // Its first write failed: nothing had been copied or moved.
      if (const int error = FamilySteps::current().remove(folder, entry.name); error == 0)
        told.push_back("An empty journal " + path + " was removed: its backup had not begun, and nothing of it was " +
                       "written.");
      else
        told.push_back("An empty journal " + path + " could not be removed (" + sys::errorText(error) +
                       "): nothing of its backup was written; " + removeAdvice(path) + ".");
      continue;
    }
    std::string content;
    FamilyJournal journal;
    journal.origin = origin;
    // Text that does not parse is reported and left, since guessing at its names could move the
    // wrong files.
    if (file.origin(journal.origin) != 0 || !readWhole(file, content) || !parseJournal(journal, entry.name, content)) {
      told.push_back("The journal " + path + " in " + folder.path() +
                     " is none this version of QIV can read: nothing it names was touched.  If no backup or "
                     "DEFRAGMENT of another version is at work there, " +
                     removeAdvice(path) + ".");
      continue;
    }
    // A backup's journal has no work word and belongs in a backup folder, a swap's has one and
    // belongs in the data folder. The two sides differ exactly when the kind and the place do not
    // match.
    if (journal.swap.empty() != (place == JournalPlace::BackupFolder)) {
      told.push_back(journal.swap.empty()
                         ? "The journal " + path + " is a backup's, and no backup writes into the data folder " +
                               folder.path() + ": it is not obeyed, and nothing it names was touched; " +
                               removeAdvice(path) + "."
                         : "The journal " + path + " is a " + journal.swap +
                               "'s, which works in the data folder alone, " + "not in " + folder.path() +
                               ": it is not obeyed, and nothing it names was touched; " + removeAdvice(path) + ".");
      continue;
    }
    std::vector<std::string> problems, left, removed;
    // The file stays open, and so locked, until this turn of the loop ends; another process cannot
    // finish the same journal meanwhile.
    const bool placed = journal.finish(folder, problems, &left, &removed);
    told.push_back(finishedText(journal, folder, placed, problems, left, removed));
  }
  return told;
}

// Called by writeJournal under the folder's lock with the run's own journal named, so that of two
// runs on the same names the later one sees the earlier.
std::vector<std::string> journalsAtWork(const sys::FolderHandle& folder, const std::vector<std::string>& targets,
                                        const std::string& except) {
  std::vector<std::string> found;
  for (const sys::FolderEntry& entry : folder.list(".~*" + std::string(kJournalEnd))) {
    // The caller's own journal is locked too and would otherwise count as another run.
    if (entry.folder || entry.name == except) continue;
    sys::OpenFile file;
    // Only a refused lock shows a run at work. If the lock is granted, the journal is a leftover
    // for finishInterruptedFamilies, and the lock goes again with the file.
    if (folder.openRead(entry.name, file) != 0 || file.lockExclusive(false) != EWOULDBLOCK) continue;
    std::string content;
    FamilyJournal journal;
    if (!readWhole(file, content) || !parseJournal(journal, entry.name, content)) continue;
    bool shared = false;
    // One common target is enough, compared without regard to case because the same family may be
    // spelled differently.
    for (const FamilyJournal::Entry& other : journal.entries)
      for (const std::string& target : targets) shared = shared || sys::equalsNoCase(other.target, target);
    if (shared) found.push_back(entry.name);
  }
  return found;
}

}  // namespace data
