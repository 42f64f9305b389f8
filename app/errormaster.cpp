/*
 * Writes error, repair and information entries to log files named after the user, and finds a
 * user's error files again for mailing. All writers end in entryWrite, which holds an entry in
 * memory while the log has no name and otherwise appends it to the file. SETUP names the log and
 * then writes what was held; CLEANUP writes what is still held before it forgets the name. ERRBOX
 * logs first, then asks, and leaves an abort in BREAKPENDING for ERRBREAK to hand out.
 */
#include "app/errormaster.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/app_records.h"
#include "app/app_user.h"
#include "app/errorreport.h"
#include "app/msgbox.h"
#include "core/keldate.h"
#include "core/kelfilespec.h"
#include "core/kellog.h"
#include "core/sysid.h"
#include "data/datamaster.h"
#include "platform/system/file_system.h"
#include "platform/system/memory_status.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/work_areas.h"

namespace {

// The position of a label is its index in the values of MEMORYREPORT: a label inserted or moved
// here shifts the numbers under the wrong names unless the indexes there change too.
constexpr std::array<const char*, 25> kMemoryLabels{"Activation Stack Table (bytes)",
                                                    "Classes Count",
                                                    "Collect Count",
                                                    "DynInfoFree (bytes)",
                                                    "DynInfoMax (bytes)",
                                                    "DynInfoSize (pages)",
                                                    "DynInfoUsed (bytes)",
                                                    "Functions Count",
                                                    "Max Atom Table",
                                                    "Memory Total",
                                                    "Private Var Table (bytes/64Max)",
                                                    "Public Var Table (bytes/64Max)",
                                                    "Active _RegCollNotifyEnd Count",
                                                    "Active _RegCollNotifyStart Count",
                                                    "Active RegisteredAxit() Count",
                                                    "Active _RegisteredExit() Count",
                                                    "Active RegisterKid() Count",
                                                    "Size of Sequence Table (bytes/64Max)",
                                                    "Stack Pointer",
                                                    "Free Stack Space (bytes)",
                                                    "Size of Stack Space",
                                                    "Stack Kid Active Count",
                                                    "Total System Memory Free",
                                                    "Total System Memory Max",
                                                    "System Memory in Windows Resources"};

// Clears the writing flag however the write ends.
class WritingGuard {
 public:
  explicit WritingGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~WritingGuard() { flag_ = false; }
  // A copy would clear the flag at its own end while the first guard's write is still running.
  WritingGuard(const WritingGuard&) = delete;
  WritingGuard& operator=(const WritingGuard&) = delete;

 private:
  bool& flag_;
};

// An empty folder stays empty; with a slash it would name the root folder.
std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Creates the folder and any missing parent; true when it exists afterwards.
bool ensureFolder(const std::string& folder) {
  if (sys::folderExists(folder)) return true;
  std::error_code ignored;
  // The error code overload keeps a failure from throwing. The code itself is not needed, because
  // the check that follows decides.
  std::filesystem::create_directories(sys::resolvePath(folder), ignored);
  return sys::folderExists(folder);
}

}  // namespace

std::vector<std::string> MEMORYREPORT() {
  // Starts with zeros, so a label that gets no value below, or whose figure the system does not
  // know, is reported as 0.
  std::array<uint64_t, 25> values{};
  const sys::MemoryStatus memory = sys::memoryStatus();
  const uint64_t fromSystem = memory.heapArena + memory.heapMapped;
  values[3] = memory.heapFree;  // free heap bytes
  values[4] = fromSystem;       // heap obtained from the system
  // Bytes to pages, rounded down: 1,048,576 bytes at 4,096 a page give 256. An unknown page size
  // gives 0 instead of a division by zero.
  values[5] = memory.pageSize > 0 ? fromSystem / memory.pageSize : 0;
  values[6] = memory.heapInUse + memory.heapMapped;  // heap in use
  if (memory.systemKnown) {
    values[9] = memory.totalRam;
    values[22] = memory.freeRam;
    values[23] = memory.totalRam;
  }
  // The address of a local variable stands for the stack pointer. Its distance from the low end of
  // the stack is the space left, as the stack grows downwards.
  int marker = 0;
  const auto stackPointer = reinterpret_cast<uintptr_t>(&marker);
  values[18] = stackPointer;
  if (memory.stackSize > 0) {
    values[19] = stackPointer > memory.stackLow ? stackPointer - memory.stackLow : 0;
    values[20] = memory.stackSize;
  }
  std::vector<std::string> lines;
  lines.reserve(kMemoryLabels.size());
  for (std::size_t i = 0; i < kMemoryLabels.size(); ++i) {
    std::string label = kMemoryLabels[i];
    // Pads on the left to 40 characters so that the colons line up: "Stack Pointer" has 13 and
    // gets 27 blanks.
    if (label.size() < 40) label.insert(0, 40 - label.size(), ' ');
    lines.push_back(label + ": " + std::to_string(values[i]));
  }
  return lines;
}

ERRORMASTER::ERRORMASTER(data::DataApp* app, const app::AppUser* user, const app::AppRecords* records)
    : data::APPMASTER(app), user_(user), records_(records) {}

std::string ERRORMASTER::workingFolder() {
  std::error_code error;
  const std::string cwd = std::filesystem::current_path(error).string();
  return error ? std::string("./") : withSlash(cwd);
}

// Tries the data master's error folder, creating it if need be, then an "error/" folder below the
// working folder, which is used only if it is already there, and last the working folder itself.
std::string ERRORMASTER::errorFolder() const {
  std::string folder;
  // One error folder: the data master's, where the exit mailer and the suggestion box look.
  if (const data::DATAMASTER* master = records_ ? records_->dataMaster() : nullptr; master && master->PATHSVALID()) {
    const std::string dataErrors = master->PATHERR();
    if (ensureFolder(dataErrors)) folder = dataErrors;
  }
  if (folder.empty()) {
    const std::string working = workingFolder();
    folder = sys::folderExists(working + "error/") ? working + "error/" : working;
  }
  return withSlash(sys::resolvePath(folder));
}

void ERRORMASTER::nameLog(const std::string& station) {
  ERRLOGFOLDER = errorFolder();
  const std::string name = user_ && user_->identity() ? user_->identity()->NAME() : std::string();
  ERRLOGFILE = name + "-" + station + "-" + KELDATE().DTOS(2) + ".ERR";
  // From here on entryWrite no longer holds entries, so this has to be set before writeHeld runs,
  // or the held entries could be held again.
  named_ = true;
}

bool ERRORMASTER::SETUP(const std::string& station) {
  nameLog(station);
  writeHeld();
  return true;
}

// With nothing held the log stays unnamed and no file is made. Otherwise the empty station leaves
// two dashes side by side in the name, a form that ISREPORTNAME accepts.
bool ERRORMASTER::writeHeldEntries() {
  if (held_.empty() && heldDropped_ == 0) return true;
  // The start ends before it knew its station: the log is named without one.
  nameLog("");
  return writeHeld();
}

bool ERRORMASTER::writeHeld() {
  // What the start reported before the log had its name (the data set-up's finishing of an
  // interrupted backup, a refused outliner update) goes in first, each entry with its own time.
  std::vector<HeldEntry> held = std::move(held_);
  // The entries are moved to a local list and the member is emptied before writing, as entryWrite
  // may itself add to held_ and must not change the list being walked.
  held_.clear();
  if (heldDropped_ > 0) {
    held.push_back(
        {false,
         {"Error: " + KELDATE().SAYDATEWITHDAYTIME(),
          std::to_string(heldDropped_) + " further entries made before the log was named were not kept.\r\n"}});
    heldDropped_ = 0;
  }
  bool written = true;
  // The write stands before "&& written" so that it is made even after an earlier entry failed;
  // the other way round, one failure would skip all the later entries.
  for (const HeldEntry& entry : held) written = entryWrite(entry.repair, entry.lines) && written;
  return written;
}

void ERRORMASTER::CLEANUP() {
  // Comes before the clearing, since the held entries need the folder and name that are dropped
  // next.
  writeHeldEntries();
  ERRLOGFOLDER.clear();
  ERRLOGFILE.clear();
}

bool ERRORMASTER::ISREPORTNAME(const std::string& fileName, const std::string& name) {
  const std::string upper = text::upper(fileName);
  const std::string prefix = text::upper(name) + "-";
  const std::string suffix = ".ERR";
  // The shortest match has an empty station: for "USER1" the prefix takes 6, the dash 1, the
  // digits 6 and the suffix 4, so "USER1--123456.ERR" with 17 characters just passes. An empty
  // name matches nothing.
  if (name.empty() || upper.size() < prefix.size() + 1 + 6 + suffix.size()) return false;
  if (upper.compare(0, prefix.size(), prefix) != 0) return false;
  if (upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const std::string middle = upper.substr(prefix.size(), upper.size() - prefix.size() - suffix.size());
  // What lies between prefix and suffix must be a station of up to 8 characters, a dash and six
  // digits: "WS1-123456" has its dash at 3 and 10 - 3 - 1 = 6 characters after it.
  const std::size_t dash = middle.find('-');
  if (dash == std::string::npos || dash > 8 || middle.size() - dash - 1 != 6) return false;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    const char c = middle[i];
    const bool digit = c >= '0' && c <= '9';
    // Letters and digits may stand before the dash, only digits after it, so a second dash fails.
    // The comparison works on the capital copy, which lets lower-case file names match.
    if (i < dash ? !(digit || (c >= 'A' && c <= 'Z')) : (i > dash && !digit)) return false;
  }
  return true;
}

std::vector<std::shared_ptr<const mail::MailAttachment>> ERRORMASTER::REPORTFILES(const std::string& folder,
                                                                                  const std::string& name) {
  std::vector<std::shared_ptr<const mail::MailAttachment>> reports;
  // Without this return an empty folder would go on to the listing as an empty path.
  if (folder.empty()) return reports;
  const std::string base = withSlash(folder);
  for (const sys::FolderEntry& entry : sys::listFolder(base, "*.ERR")) {
    if (entry.folder || entry.link || !ISREPORTNAME(entry.name, name)) continue;
    // The open file is what is checked and what is mailed: a name swapped for a link after the
    // listing fails the open, a pipe or device fails the check.
    if (auto report = mail::MailAttachment::open(base + entry.name)) reports.push_back(std::move(report));
  }
  return reports;
}

std::string ERRORMASTER::repairLogPath() const {
  const std::string path = logPath();
  if (path.size() < 4) return {};
  // Swaps the last four characters, so the repair log lies beside the error log under the same
  // name with ".LOG". With no log path the result is empty and appendEntry refuses it.
  return path.substr(0, path.size() - 4) + ".LOG";
}

bool ERRORMASTER::appendEntry(const std::string& path, const std::vector<std::string>& lines) {
  if (path.empty()) return false;
  // Opened as a log: appending only, and never through a symbolic link put in its place.
  KELLOG file;
  file.KELFILESPEC::INIT(path);
  file.OPENMODE = KELFILESPEC::MODE_APPEND_LOG;
  if (!file.OPEN()) return false;
  bool written = true;
  for (const std::string& line : lines) {
    // WRITE counts two characters beyond the line: "abc" must report 5. A smaller count is a
    // failed write, and the remaining lines are not tried.
    if (file.WRITE(line) != line.size() + 2) {
      written = false;
      break;
    }
  }
  // CLOSE stands first so that the file is closed after a failed write too; a failed close also
  // fails the entry.
  return file.CLOSE() && written;
}

bool ERRORMASTER::entryWrite(bool repair, const std::vector<std::string>& lines) {
  // Held only while the log's folder is known and its name is not: before the data folders are
  // known there is no installation whose log could take it.
  const data::DATAMASTER* master = records_ ? records_->dataMaster() : nullptr;
  if (!named_ && logPath().empty() && master && master->PATHSVALID()) {
    // Start-up reports are few; a start that loops on a report must not fill the memory.
    constexpr std::size_t kHeldMax = 500;
    // Entries beyond the limit are only counted: of 503 reports 500 are kept, and writeHeld adds
    // one entry that tells of the other 3.
    if (held_.size() >= kHeldMax) {
      ++heldDropped_;
      return false;
    }
    held_.push_back({repair, lines});
    // True here means accepted, not yet written to disk.
    return true;
  }
  return appendEntry(repair ? repairLogPath() : logPath(), lines);
}

bool ERRORMASTER::ERRLOGWRITE(const std::string& text) {
  // A write that an error report triggers while a write is running is not made.
  if (ERRLOGWRITING) return false;
  WritingGuard writing(ERRLOGWRITING);
  // Logging runs while another error is being handled, so an exception from it ends here as false.
  try {
    return entryWrite(false, {"Error: " + KELDATE().SAYDATEWITHDAYTIME(), text + "\r\n"});
  } catch (...) {
    return false;
  }
}

bool ERRORMASTER::REPAIRLOGWRITE(const std::string& text) { return noteLogWrite("Repair: ", text); }

bool ERRORMASTER::INFOLOGWRITE(const std::string& text) { return noteLogWrite("Information: ", text); }

// Repairs and information share the ".LOG" file; only the heading tells them apart.
bool ERRORMASTER::noteLogWrite(const std::string& heading, const std::string& text) {
  if (ERRLOGWRITING) return false;
  WritingGuard writing(ERRLOGWRITING);
  try {
    return entryWrite(true, {heading + KELDATE().SAYDATEWITHDAYTIME(), text + "\r\n"});
  } catch (...) {
    return false;
  }
}

// Neither tests nor sets ERRLOGWRITING, so this entry is made even while another write is running.
// It lists the work areas in reverse order, leaving out those with an empty text, then the memory
// figures and last the message.
bool ERRORMASTER::ERRLOGWRITECRITICAL(const std::string& text) {
  try {
    std::vector<std::string> lines{"Error: " + KELDATE().SAYDATEWITHDAYTIME()};
    const auto areas = xbase::WorkAreas::instance().openAreas();
    for (auto it = areas.rbegin(); it != areas.rend(); ++it)
      if (!it->second.empty()) lines.push_back("WorkArea " + std::to_string(it->first) + ": " + it->second);
    for (std::string& line : MEMORYREPORT()) lines.push_back(std::move(line));
    lines.push_back(text + "\r\n");
    return entryWrite(false, lines);
  } catch (...) {
    return false;
  }
}

void ERRORMASTER::ERROBJECTWRITE(const runtime::RuntimeError& error) {
  ERRLOGWRITE(ERR_ASSTRING(error, user_ ? user_->ERRORID() : std::string("App:SysID is NULL_OBJECT")));
}

void ERRORMASTER::ERRBOX(const std::string& text, bool show, bool ask) {
  ERRLOGWRITE(text);
  if (records_ && records_->unattended()) {
    // With nobody there to answer, the setting AUTOBREAKONERROR takes the place of the user's
    // choice and no box is shown.
    BREAKPENDING = AUTOBREAKONERROR;
    return;
  }
  if (!show) return;
  if (ask) {
    // The leading "::" calls the free function; without it the name would mean this method.
    const bool carryOn = ::ERRBOX(text, std::string("SYSTEM ERROR"), BoxButtons{{"&CONTINUE", ""}, {"&ABORT", ""}},
                                  std::string("ALERT"));
    // Closing the box without a button counts as abort.
    BREAKPENDING = !carryOn;
  } else {
    ::ERRBOX(text, std::string("SYSTEM ERROR"), std::nullopt, std::string("ALERT"));
  }
}

// Hands out a pending abort once: the first call after it returns true and clears it, the next
// returns false.
bool ERRORMASTER::ERRBREAK() {
  if (!BREAKPENDING) return false;
  BREAKPENDING = false;
  return true;
}
