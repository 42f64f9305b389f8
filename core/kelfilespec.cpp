/*
 * Takes a text file from a name to flushed bytes on disk. OPEN picks by OPENMODE between
 * openExisting and createFile, reads and writes share the byte position pos_, and closeQuietly
 * commits what was written. A file that replaces another is written under tempPath_ and gets the
 * real name by a rename at close, so until then the name still leads to the old content. READLINE
 * reads through a cache that writeBytes drops before it writes.
 */
#include "core/kelfilespec.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "core/string_functions.h"
#include "platform/runtime/text_basics.h"
#include "platform/runtime/memo_lines.h"
#include "platform/system/file_system.h"
#include "platform/system/open_file.h"

namespace {

// READLINE fetches up to this many bytes at once, so that short lines share one read.
constexpr std::size_t kReadAhead = 64 * 1024;

}  // namespace

KELFILESPEC::~KELFILESPEC() {
  if (!ISOPEN()) return;
  // closeQuietly leaves the file open only when the flush fails. After a failed close or rename it
  // has removed the temporary file itself, so ISOPEN picks out the one case left to tidy.
  if (closeQuietly() != 0 && ISOPEN()) {
    // The flush failed: give up the new file rather than put an unflushed one in place.
    file_.close();
    if (!tempPath_.empty()) sys::removeFile(tempPath_);
  }
}

KELFILESPEC& KELFILESPEC::INIT(const std::string& fullPath) {
  // Must come before setFullPath: closing a created file flushes the folder found through
  // diskPath(), which follows the new name afterwards.
  if (ISOPEN()) CLOSE();
  setFullPath(fullPath);
  OWNERAPP = nullptr;
  AUTOCREATEDIR = true;
  OPENATTRIBUTES = 0x42;
  CREATEATTRIBUTES = 0;
  const std::string extension = text::upper(EXTENSION());
  // Searching for an empty string answers position 0, so without the first test a file with no
  // extension would get the overwrite mode.
  OPENMODE = !extension.empty() && std::string(".WPD|.PDF|.HTM|").find(extension) != std::string::npos
                 ? MODE_OVERWRITE_ONCE
                 : MODE_APPEND;
  return *this;
}

std::string KELFILESPEC::diskPath() const { return sys::resolvePath(FULLPATH()); }

bool KELFILESPEC::FIND() const { return sys::fileExists(FULLPATH()); }

bool KELFILESPEC::OPEN() {
  if (ISOPEN()) return true;
  if (!FIND()) {
    // The mode stays at overwrite after the file is closed, so the next OPEN of this object starts
    // the file over unless the caller sets another mode.
    OPENMODE = MODE_OVERWRITE;
    return CREATE();
  }
  // Turns MODE_ASK into append, overwrite or cancelled, so the switch below never meets it; a
  // value without a case of its own opens for appending.
  OPENMODEASK();
  switch (OPENMODE) {
    case MODE_CANCELLED: return false;
    case MODE_OVERWRITE_ONCE: OPENMODE = MODE_OVERWRITE; [[fallthrough]];
    case MODE_OVERWRITE: return CREATE();
    default: return openExisting(false, "ERROR");
  }
}

bool KELFILESPEC::openExisting(bool appendOnly, const char* failureSound) {
  using Access = sys::OpenFile::Access;
  // The default 0x42 leaves 2 here, read and write; 3 is treated the same.
  const unsigned access = OPENATTRIBUTES & 3;
  const Access mode = access == 0 ? Access::Read : access == 1 ? Access::Write : Access::ReadWrite;
  if (const int err = file_.open(diskPath(), mode, appendOnly); err != 0) {
    app().ERR24(err == ELOOP ? "Could not open " + sys::writeFailureText(FULLPATH(), err)
                             : "Could not open " + FULLPATH() + ": " + sys::errorText(err),
                failureSound);
    return false;
  }
  appendOnly_ = appendOnly;
  // Nothing is written yet, so closing a file that was merely read flushes nothing.
  written_ = created_ = false;
  replaceTarget_.clear();
  tempPath_.clear();
  dropCache();
  // Writing continues at the end; a caller that wants READLINE to start with the first line calls
  // GOTOP before it.
  pos_ = file_.size();
  return true;
}

bool KELFILESPEC::CREATE() { return createFile(false); }

// Three ways lead on from here: an appending writer opens a file that exists, any other writer
// builds a replacement beside it, and a missing file is made directly at its name.
bool KELFILESPEC::createFile(bool appendOnly) {
  if (ISOPEN()) return true;
  if (!DIREXISTS(PATHPART()) && !DIRCREATE()) return false;
  const std::string target = diskPath();
  const bool readOnly = (CREATEATTRIBUTES & ATTR_READONLY) != 0;
  int err = 0;
  const sys::FileStatus status = sys::fileStatus(target);
  // A link in the file's place, whether it leads to a file or nowhere, is neither written
  // through nor replaced.
  if (sys::fileStatus(target, false).link) {
    app().ERR24("Could not create " + sys::writeFailureText(FULLPATH(), ELOOP), "ALERT");
    return false;
  }
  // Comes after the link test, so that an appending writer is refused a link here as well.
  if (status.exists() && appendOnly) return openExisting(true, "ALERT");
  replaceTarget_.clear();
  tempPath_.clear();
  if (status.exists()) {
    // Replacing: a read-only file or a folder may not be replaced, as in place. The new file
    // lies hidden next to the old one until it replaces it.
    err = status.folder ? EISDIR : sys::writeAccess(target);
    if (err == 0) err = file_.createBeside(target, readOnly);
    if (err == 0) {
      // Set only once the new file exists: a filled tempPath_ is what tells closeQuietly to
      // rename, and the destructor to remove.
      replaceTarget_ = target;
      tempPath_ = file_.path();
    }
  } else {
    // An appending writer that lost the race to create the file must not empty it; any other
    // writer makes the file new, and a name taken meanwhile is refused, not emptied.
    using Creation = sys::OpenFile::Creation;
    err = file_.create(target, appendOnly ? Creation::Append : Creation::Exclusive, readOnly);
  }
  if (err != 0) {
    app().ERR24("Could not create " + FULLPATH() + ": " + sys::errorText(err), "ALERT");
    return false;
  }
  appendOnly_ = appendOnly;
  // Set although no line has been written, so that an empty new file is flushed at close too.
  written_ = true;
  created_ = true;
  pos_ = 0;
  dropCache();
  return true;
}

// The order is flush, close, rename, flush the folder. Renaming before the flush could leave the
// name on content that a crash then loses.
int KELFILESPEC::closeQuietly() {
  if (!ISOPEN()) return 0;
  if (written_) {
    // Returns with the file open and tempPath_ kept, so the caller can try again or let the
    // destructor give the new file up.
    if (const int err = file_.sync(); err != 0) return err;
  }
  int err = file_.close();
  std::string folderEntry;
  if (!tempPath_.empty()) {
    if (err == 0 && std::rename(tempPath_.c_str(), replaceTarget_.c_str()) != 0) err = errno;
    // After a failed close or rename the new file is dropped and the old one stays in place.
    if (err != 0) sys::removeFile(tempPath_);
    folderEntry = replaceTarget_;
  } else if (created_) {
    folderEntry = diskPath();
  }
  // A new or renamed file is an entry in its folder, which flushing the file itself need not
  // cover. An error here is returned although the file is already closed and in place.
  if (err == 0 && !folderEntry.empty()) err = sys::syncFolderOf(folderEntry);
  replaceTarget_.clear();
  tempPath_.clear();
  written_ = created_ = appendOnly_ = false;
  dropCache();
  return err;
}

bool KELFILESPEC::CLOSE() {
  if (!ISOPEN()) return true;
  const int err = closeQuietly();
  if (err == 0) return true;
  // ISOPEN tells the cases apart after a false answer: still open when the flush failed, closed
  // for a later error.
  app().ERR24("Could not close " + FILENAME() + ": " + sys::errorText(err), "ERROR");
  return false;
}

// READLINE answers "" for a blank line as well, so a reading loop has to end on this test and not
// on an empty line.
bool KELFILESPEC::ISEOF() const { return !ISOPEN() || pos_ >= file_.size(); }

int KELFILESPEC::OPENMODESET(std::optional<int> mode) {
  const int previous = OPENMODE;
  if (mode) OPENMODE = *mode;
  return previous;
}

void KELFILESPEC::OPENMODEASK() {
  if (OPENMODE != MODE_ASK) return;
  core::OptionsRequest request;
  request.caption = "FILE: " + FILENAME();
  request.groupCaption = "File already exists";
  request.firstChoice = "&Append new Text to File";
  request.secondChoice = "Over&write current File";
  request.icon = "Icon_Paper";
  const int answer = app().askOptions(request);
  // The choices are numbered like MODE_APPEND (1) and MODE_OVERWRITE (2), so the answer is stored
  // as it is; changing their order would swap the modes. A cancelled mode stays, and the next OPEN
  // of an existing file fails without asking.
  OPENMODE = answer == 1 || answer == 2 ? answer : MODE_CANCELLED;
}

std::string KELFILESPEC::READLINE() {
  std::string line;
  if (!ISOPEN()) return line;
  for (;;) {
    // An empty cache fails this test at every position, which is how dropCache forces a fresh
    // read.
    if (pos_ < cacheOffset_ || pos_ >= cacheOffset_ + cache_.size()) {
      cache_.resize(kReadAhead);
      std::size_t n = 0;
      if (const int err = file_.readAt(pos_, cache_.data(), kReadAhead, n); err != 0) {
        cache_.clear();
        app().ERR24("Could not read " + FULLPATH() + ": " + sys::errorText(err), "ERROR");
        break;
      }
      cache_.resize(n);
      cacheOffset_ = pos_;
      if (n == 0) break;
    }
    const std::size_t from = static_cast<std::size_t>(pos_ - cacheOffset_);
    const std::size_t lf = cache_.find('\n', from);
    if (lf == std::string::npos) {
      // The line runs past the cached bytes: keep this part and go round again for the next block.
      // At the end of the file that read gives 0 bytes, and a last line without LF is returned as
      // gathered.
      line.append(cache_, from, std::string::npos);
      pos_ = cacheOffset_ + cache_.size();
      continue;
    }
    line.append(cache_, from, lf - from);
    // With "ab\r\ncd" read from 0, the LF is at 3, the line takes "ab\r" and the position becomes
    // 4, the start of "cd".
    pos_ = cacheOffset_ + lf + 1;
    break;
  }
  // Done on the joined line, so a CR that ended one block still pairs with the LF that begins the
  // next.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string KELFILESPEC::READFILE() {
  std::string content;
  if (!ISOPEN()) return content;
  GOTOP();
  content.resize(file_.size());
  std::size_t done = 0;
  // One read may deliver fewer bytes than asked for, so reading goes on until the size is reached,
  // an error comes or the file proves shorter.
  while (done < content.size()) {
    std::size_t n = 0;
    if (const int err = file_.readAt(done, content.data() + done, content.size() - done, n); err != 0) {
      app().ERR24("Could not read " + FULLPATH() + ": " + sys::errorText(err), "ERROR");
      break;
    }
    if (n == 0) break;
    done += n;
  }
  // Cuts off the part that was never filled; after an error the caller gets the bytes read up to
  // there.
  content.resize(done);
  pos_ = done;
  return content;
}

// The views point into the caller's bytes, which must outlive them. "a\r\n\nb" gives "a", "" and
// "b"; a final LF adds no empty line.
std::vector<std::string_view> KELFILESPEC::splitLines(std::string_view bytes) {
  // Lines end at LF; a CR before it belongs to the line end, as READLINE reads them.
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const std::size_t lf = bytes.find('\n', from);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    std::size_t stop = end;
    // The first test keeps an empty line at the very start from looking before the buffer.
    if (stop > from && bytes[stop - 1] == '\r') --stop;
    lines.push_back(bytes.substr(from, stop - from));
    from = end + 1;
  }
  return lines;
}

std::string KELFILESPEC::FILEASSTRING() {
  // One read of the whole file: line by line it costs a size check and a copy per line.
  const std::string bytes = READFILE();
  std::string content;
  // Each line that ended in LF alone grows by one byte. 3200 bytes reserve 3302, enough for 100
  // such lines of 32 bytes; shorter lines merely make the string grow again.
  content.reserve(bytes.size() + bytes.size() / 32 + 2);
  for (const std::string_view line : splitLines(bytes)) {
    content += line;
    content += "\r\n";
  }
  return content;
}

std::uint64_t KELFILESPEC::GOTOP() {
  pos_ = 0;
  return pos_;
}

std::uint64_t KELFILESPEC::GOBOTTOM() {
  pos_ = ISOPEN() ? file_.size() : 0;
  return pos_;
}

bool KELFILESPEC::writeBytes(const std::string& bytes, std::size_t& written) {
  // The cached bytes may cover the place about to be written and would be stale afterwards.
  dropCache();
  if (const int err = file_.write(pos_, bytes, written); err != 0) {
    // Part of the bytes may have arrived before the error: the position moves past them, and
    // written_ makes closing flush them.
    if (!appendOnly_) pos_ += written;
    if (written > 0) written_ = true;
    app().ERR24("Could not write " + FULLPATH() + ": " + sys::errorText(err), "ERROR");
    return false;
  }
  written_ = true;
  // When appending, another process may have moved the end since pos_ was set, so the file says
  // where the write ended.
  pos_ = appendOnly_ ? file_.appendPosition() : pos_ + written;
  return true;
}

std::size_t KELFILESPEC::WRITE(const std::string& line) {
  if (!ISOPEN()) return 0;
  std::size_t written = 0;
  writeBytes(line + "\r\n", written);
  // The count includes the CR LF: "abc" answers 5.
  return written;
}

void KELFILESPEC::APPEND(const std::string& line) {
  GOBOTTOM();
  WRITE(line);
}

void KELFILESPEC::WRITEOVER(const std::string& line) {
  GOTOP();
  WRITE(line);
}

std::vector<std::string> KELFILESPEC::MEMOLINES(const std::string& text, int width, int tabSize, bool wrap,
                                                int indent) {
  std::vector<std::string> lines;
  // The margin comes on top of the width: width 60 with indent 5 can give lines of 65 characters.
  const std::string margin(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
  for (const std::string& line : runtime::memoLines(text, width, tabSize, wrap)) {
    const std::string trimmed = text::trim(line);
    if (!trimmed.empty()) lines.push_back(margin + trimmed);
  }
  return lines;
}

void KELFILESPEC::WRITEMEMO(const std::string& text, int width, int tabSize, bool wrap, int indent) {
  for (const std::string& line : MEMOLINES(text, width, tabSize, wrap, indent)) WRITE(line);
}

std::vector<std::string> KELFILESPEC::FILEASARRAY(unsigned width) {
  std::vector<std::string> lines;
  if (!ISOPEN()) return lines;
  const std::string bytes = READFILE();
  for (const std::string_view read : splitLines(bytes)) {
    std::string line(read);
    while (line.size() > width) {
      const std::string front = line.substr(0, width);
      const std::string piece = WORDWRAP(front);
      if (piece.empty()) break;  // no break character: the line stays whole
      // The piece lost the front's leading blanks; continue right after its break character.
      const std::size_t consumed = front.find_first_not_of(' ') + piece.size();
      lines.push_back(piece);
      line.erase(0, consumed);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void KELFILESPEC::MAKEFILE() {
  if (!FIND() && CREATE()) CLOSE();
}

bool KELFILESPEC::DIREXISTS(const std::string& folder) const { return folder.empty() || sys::folderExists(folder); }

bool KELFILESPEC::DIRCREATE() {
  if (!AUTOCREATEDIR) {
    core::InfoBoxRequest box;
    box.text = "CREATE DIRECTORY " + PATHPART() + "?";
    box.caption = "ADD NEW FOLDER";
    box.buttons = {{"&CREATE", ""}, {"&SKIP", ""}};
    box.sound = "CLICK";
    box.icon = "Icon_App";
    box.colourKind = 5;
    // Any answer but the first button stops here without a message, and createFile then answers
    // false.
    if (app().infoBox(box) != 1) return false;
  }
  return DIRCREATECHAIN();
}

bool KELFILESPEC::DIRCREATECHAIN() {
  const std::string folder = PATHPART();
  // "/data/notes/" is taken as "/", "/data/" and "/data/notes/", so each parent exists before its
  // child is made.
  for (std::size_t slash = folder.find('/'); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    const std::string level = folder.substr(0, slash + 1);
    if (DIREXISTS(level)) continue;
    const int err = sys::makeFolder(sys::resolvePath(level));
    // Another process may have made the level in the meantime.
    if (err != 0 && !(err == EEXIST && DIREXISTS(level))) {
      app().ERR24("(" + level + ") ERROR: " + sys::errorText(err), "ALERT");
      return false;
    }
  }
  return true;
}

std::uint32_t KELFILESPEC::STAMPGET() const {
  const sys::FileStatus status = sys::fileStatus(diskPath());
  if (!status.exists() || status.folder) return 0;
  const std::time_t modified = static_cast<std::time_t>(status.modified);
  std::tm local{};
  if (!::localtime_r(&modified, &local)) return 0;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0;
  // The year since 1980 has 7 bits, hence the limit 2107. December 9, 2003 gives 23 << 9 | 12 << 5
  // | 9 = 12169; 15:15:20 gives 31210 below.
  const std::uint32_t date =
      static_cast<std::uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  const std::uint32_t time =
      static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  // With the date in the high half, the later time is the larger number; seconds count in steps of
  // two.
  return (date << 16) | time;
}

bool KELFILESPEC::STAMPCOMPARE(const std::string& otherPath) const {
  KELFILESPEC other(otherPath);
  // Equal stamps answer false, which includes two files written within the same two-second step.
  return !other.FIND() || STAMPGET() > other.STAMPGET();
}

std::uint32_t KELFILESPEC::ATTRIBUTESGET() const {
  const sys::FileStatus status = sys::fileStatus(diskPath());
  if (!status.exists()) return ATTR_INVALID;
  std::uint32_t bits = 0;
  // Read-only means that neither owner, group nor others may write; one write bit is enough to
  // clear it.
  if ((status.permissions & 0222) == 0) bits |= ATTR_READONLY;
  std::string path = diskPath();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 1 && name.front() == '.' && name != "..") bits |= ATTR_HIDDEN;
  if (status.folder) bits |= ATTR_DIRECTORY;
  return bits == 0 ? ATTR_NORMAL : bits;
}

bool KELFILESPEC::ATTRIBUTESSET(std::uint32_t attributes) {
  // Read and set on the file itself, never through a link at its name: a link put there would
  // otherwise make a file of the user's (a key) writable or read-only.
  return sys::changePermissions(diskPath(), [attributes](unsigned permissions) {
           // Takes all three write bits away, while the way back gives only the owner's: 0664
           // becomes 0444 and then 0644.
           if (attributes & ATTR_READONLY) return permissions & ~0222u;
           return (permissions & 0222) == 0 ? permissions | 0200 : permissions;  // the owner's
         }) == 0;
}

// From "/data/notes/", 1 level gives "/data/", 2 give "/" and 3 give "".
std::string KELFILESPEC::PATHTREE(unsigned levels) const {
  std::string path = PATHPART();
  for (unsigned i = 0; i < levels && !path.empty(); ++i) {
    if (path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
      path.clear();
      break;
    }
    path.erase(slash + 1);
  }
  return path;
}

void KELFILESPEC::SHOW() {
  const bool wasOpen = ISOPEN();
  // Closing first puts a replacement file in place, so the desktop is handed the new content.
  if (wasOpen) CLOSE();
  app().showFile(diskPath());
  if (wasOpen) {
    // An overwrite mode left from before would empty the file on reopening.
    OPENMODE = MODE_APPEND;
    OPEN();
  }
}

bool KELFILESPEC::PRINT(const std::string& jobName) {
  if (!ISOPEN()) return false;
  const std::string path = FULLPATH();
  // For a path without "/", rfind answers npos and adding 1 wraps to 0, so the whole path is the
  // name.
  const std::string name = jobName.empty() ? path.substr(path.rfind('/') + 1) : jobName;
  return app().printLines(
      name, [this](int lineLength) { return FILEASARRAY(lineLength > 0 ? static_cast<unsigned>(lineLength) : 0); });
}

void KELFILESPEC::PRINTFILE() {
  // Printing reads the file as it is: an overwrite mode left over from writing it, or a mode
  // that asks, must not empty it or ask the user.
  const bool exists = FIND();
  const int mode = OPENMODE;
  if (exists) OPENMODE = MODE_APPEND;
  if (OPEN()) {
    PRINT();
    CLOSE();
  }
  // The caller's mode returns only for a file that existed; for a missing one OPEN's change to
  // overwrite stays.
  if (exists) OPENMODE = mode;
}
