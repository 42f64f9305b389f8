// The setup log of INSTALL: the log itself (a link at its name told once), the marks a start
// reads of it, the station numbers installations on one root log, and the files an installation
// laid (recorded once for an installation made before files were logged, read back for an
// uninstall), each read in pieces, never the log whole.
#include "tools/install_log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/msgbox.h"
#include "core/kelregistry.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "platform/system/open_file.h"
#include "platform/table/dbf_file.h"
#include "platform/table/table_error.h"
#include "tools/install.h"

namespace {

// The heading of the files recorded for an installation made before each file laid was logged.
constexpr const char* kInstallEarlierFiles = "Files recorded from an earlier installation";
// The longest line of the setup log that is read: a logged path (at most 4,096 bytes, each
// control character written as four) behind its heading. Longer lines are no line the start
// needs.
constexpr std::size_t kInstallLogLineMax = 20 * 1024;
// The most files an installation's log is taken to list as laid: 99 delivered files for each
// of 99 stations. Past it the files are kept, as a file the log does not list is.
constexpr std::size_t kInstallLaidMax = 99 * 99;
// The longest name of one file (NAME_MAX), each byte escaped as four at most: a logged file
// longer than this below a folder is no file the removal can meet.
constexpr std::size_t kInstallNameMax = 255 * 4;

// Thrown from the reader's line handler once a start has every mark it needs: the rest of the
// log (which may be of any size) is not read at all.
struct InstallLogEnough {};

const std::string kInstallLaidMark = "File installed: ";

}  // namespace

InstallLogMarks installLogMarks(const std::string& path, bool whole) {
  InstallLogMarks marks;
  const std::string station = "Station: ";
  bool first = true;
  try {
    marks.error = sys::readPlainFileLines(sys::resolvePath(path), kInstallLogLineMax, [&](std::string_view line) {
      if (std::exchange(first, false)) {
        marks.title = std::string(line);
        return;
      }
      if (line.rfind(kInstallLaidMark, 0) == 0) {
        marks.anyLaid = true;
        if (!whole) throw InstallLogEnough{};
      } else if (line.rfind(kInstallEarlierFiles, 0) == 0) {
        marks.earlierRecorded = true;
        if (!whole) throw InstallLogEnough{};
      } else if (line.rfind(station, 0) == 0) {
        const std::string number = text::trim(std::string(line.substr(station.size())));
        if (number.size() == 2 &&
            std::find(marks.stations.begin(), marks.stations.end(), number) == marks.stations.end())
          marks.stations.push_back(number);
      } else if (line == "Registry entries: OK" && marks.stations.empty()) {
        marks.registryWritten = true;
      }
    });
  } catch (const InstallLogEnough&) {
    marks.error = 0;
  }
  return marks;
}

namespace {

// Whether two open files hold the same bytes: their sizes first, then their contents piece by
// piece, so that a file of any size costs one buffer.
bool installSameBytes(sys::OpenFile (&files)[2]) {
  const std::uint64_t size = files[0].size();
  if (size != files[1].size()) return false;
  constexpr std::size_t kPiece = 64 * 1024;
  std::vector<char> buffers[2] = {std::vector<char>(kPiece), std::vector<char>(kPiece)};
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at));
    for (int i = 0; i < 2; ++i) {
      std::size_t got = 0;
      for (std::size_t part = 0; got < want; got += part)
        if (files[i].readAt(at + got, buffers[i].data() + got, want - got, part) != 0 || part == 0) return false;
    }
    if (!std::equal(buffers[0].begin(), buffers[0].begin() + static_cast<std::ptrdiff_t>(want), buffers[1].begin()))
      return false;
    at += want;
  }
  return true;
}

// The layout of a table, as the engine reads its header: its kind (with memos or not), header
// and record lengths and each field's name, type, length and decimals; "" when the file is no
// plain file or no whole table (a damaged header, fewer records than it counts).
std::string installTableLayout(const std::string& path) {
  const std::string resolved = sys::resolvePath(path);
  // The engine opens no link and nothing but a regular file; what it refuses is no table here.
  try {
    const std::unique_ptr<xbase::DbfFile> table = xbase::DbfFile::open(resolved, true);
    if (table->recordsPresent() < table->recordCount()) return {};
    std::string layout = std::to_string(table->hasMemoFields()) + " " + std::to_string(table->headerLength()) + " " +
                         std::to_string(table->recordLength());
    for (const xbase::FieldInfo& field : table->fields())
      layout +=
          " " + field.name + ":" + field.type + std::to_string(field.length) + "," + std::to_string(field.decimals);
    return layout;
  } catch (const xbase::TableError&) {
    return {};
  }
}

}  // namespace

void SETUPLOGFILE::WRITELINE(const std::string& text, const std::string& key, bool stamp) {
  if (!told_ && !FULLPATH().empty()) {
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(sys::resolvePath(FULLPATH()), error))) {
      told_ = true;
      MSGBOXOK("The setup log " + logSafe(FULLPATH()) +
                   " is a link to another file, so nothing is written to it: what this run does is not logged.",
               CAPTION);
    }
  }
  KELLOG::WRITELINE(text, key, stamp);
}

void INSTALL::recordEarlierInstallation() {
  // A delivered file that stands where the installation laid it with the delivered bytes is
  // the installation's; one changed since is the user's and stays theirs. It is reached as the
  // removal reaches it: a file behind a link lies outside the root and is none of its files.
  std::vector<std::string> laid;
  sys::FolderHandle delivery;
  if (delivery.openTrusted(DELIVERY) == 0)
    for (const std::string& entry : installEntries_) {
      if (entry.empty() || !staysBelowRoot(entry)) continue;
      const std::size_t slash = entry.find_last_of('/');
      sys::FolderHandle folder;
      sys::OpenFile files[2];
      if (openBelowRoot(slash == std::string::npos ? std::string() : entry.substr(0, slash), folder) == 0 &&
          folder.openRead(folder.nameOnDisk(entry.substr(slash + 1)), files[0]) == 0 &&
          delivery.openRead(delivery.nameOnDisk(FILENAME(entry)), files[1]) == 0 && installSameBytes(files))
        laid.push_back(INSTALLROOT + entry);
    }
  // The lock register is written by every start, so it no longer has the delivered bytes: it is
  // the installation's when it is still a table of the delivered register's layout.
  // Reached as the removal reaches it: read in the system folder held open below the root, so
  // that a link in place of that folder leads the reading nowhere else.
  const std::string locks = INSTALLROOT + "system/SysLocks.dbf";
  sys::FolderHandle system;
  if (std::find(laid.begin(), laid.end(), locks) == laid.end() && openBelowRoot("system", system) == 0) {
    const std::string layout = installTableLayout(DELIVERY + "SysLocks.dbf");
    if (!layout.empty() && installTableLayout(system.heldPath(system.nameOnDisk("SysLocks.dbf"))) == layout)
      laid.push_back(locks);
  }
  SETUPLOG.WRITELOG(
      std::string(kInstallEarlierFiles) + " (laid by it and unchanged since): " + std::to_string(laid.size()), true);
  for (const std::string& path : laid) {
    SETUPLOG.WRITELOG("File installed: " + logSafe(path), false);
    laidFiles_.insert(logSafe(path.substr(INSTALLROOT.size())));
  }
  earlierRecorded_ = true;
}

void INSTALL::readLaidFiles() {
  // Only a file the removal can meet is kept: one directly in a [dirs] folder (the removal lists
  // no deeper), named by one name of at most NAME_MAX bytes, and the lock register that marks
  // an installation; each once and at most kInstallLaidMax of them, kept without the root.
  // Thousands of long lines of other paths cost no memory.
  laidFiles_.clear();
  const std::string below = kInstallLaidMark + logSafe(INSTALLROOT);
  const std::string locks = "system/SysLocks.dbf";
  sys::readPlainFileLines(sys::resolvePath(INSTALLROOT + name_ + "Setup.log"), kInstallLogLineMax,
                          [&](std::string_view line) {
                            if (laidFiles_.size() >= kInstallLaidMax || line.rfind(below, 0) != 0) return;
                            const std::string_view relative = line.substr(below.size());
                            bool useful = relative == locks;
                            for (std::size_t i = 0; !useful && i < DIRSARRAY.size(); ++i) {
                              const std::string slot = logSafe(DIRSARRAY[i]);
                              if (slot.empty() || relative.size() <= slot.size() || relative.rfind(slot, 0) != 0)
                                continue;
                              const std::string_view name = relative.substr(slot.size());
                              useful = name.size() <= kInstallNameMax && name.find('/') == std::string_view::npos;
                            }
                            if (useful) laidFiles_.emplace(relative);
                          });
}

std::size_t INSTALL::laidFilesKeptBytes() const {
  std::size_t bytes = 0;
  for (const std::string& file : laidFiles_) bytes += sizeof file + file.capacity();
  return bytes;
}

std::string INSTALL::stationNumber() {
  const std::string recorded = KELREGISTRY().GETSTRING(REGSECTION, "InstallNode");
  if (!recorded.empty()) return recorded;
  // Every installation on this root wrote its number into the root's setup log; one made
  // before numbers were logged had "01".
  // A link at the log's name is not read through (nor written: the log refuses it).
  const std::string mark = "Station: ";
  const InstallLogMarks marks = installLogMarks(SETUPLOG.FULLPATH(), true);
  std::vector<std::string> taken = marks.stations;
  if (marks.registryWritten) taken.push_back("01");
  for (int n = 1; n <= 99; ++n) {
    const std::string number = text::zeroPadded(static_cast<std::uint64_t>(n), 2);
    if (std::find(taken.begin(), taken.end(), number) == taken.end()) {
      SETUPLOG.WRITELOG(mark + number, false);
      return number;
    }
  }
  return "01";
}
