#include "tools/install.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>

#include "app/app_user.h"
#include "app/msgbox.h"
#include "app/start.h"
#include "core/kelpathspec.h"
#include "core/kelregistry.h"
#include "core/sysid.h"
#include "data/appuser.h"
#include "platform/gui/resource_locator.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/dbf_file.h"
#include "platform/table/table_error.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_handle.h"
#include "platform/system/open_file.h"
#include "platform/system/process_arguments.h"
#include "platform/system/settings_store.h"
#include "tools/dlgsetupuser.h"

namespace {

// The longest value the install-information file answers.
constexpr std::size_t kInstallIifValueMax = 127;
// The heading of the files recorded for an installation made before each file laid was logged.
constexpr const char* kInstallEarlierFiles = "Files recorded from an earlier installation";

// A relative path of the install-information file, which may be written with "\" or "/".
std::string installSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string installTwoDigits(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

// Makes every text value at and below the key that names a file of the folder from (ending with
// "/") name the same file below to; moved gets "key\value" of each.
void installRetarget(sys::SettingsTree& tree, const std::string& key, const std::string& from, const std::string& to,
                     bool& changed, std::vector<std::string>& moved) {
  std::vector<sys::NamedSettingsValue> values;
  if (tree.values(sys::HKEY_LOCAL_MACHINE, key, values) == sys::ERROR_SUCCESS) {
    for (const sys::NamedSettingsValue& value : values) {
      if (value.value.type != sys::REG_SZ && value.value.type != sys::REG_EXPAND_SZ) continue;
      std::string text = value.value.data;
      if (!text.empty() && text.back() == '\0') text.pop_back();
      if (text.rfind(from, 0) != 0) continue;
      const std::string now = to + text.substr(from.size());
      if (tree.setValue(sys::HKEY_LOCAL_MACHINE, key, value.name, sys::SettingsValue::text(now, value.value.type),
                        changed) == sys::ERROR_SUCCESS)
        moved.push_back(key + "\\" + value.name);
    }
  }
  std::vector<std::string> subKeys;
  if (tree.subKeyNames(sys::HKEY_LOCAL_MACHINE, key, subKeys) != sys::ERROR_SUCCESS) return;
  for (const std::string& sub : subKeys) installRetarget(tree, key + "\\" + sub, from, to, changed, moved);
}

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

// What a start needs of a setup log: its first line, whether it lists a file laid at all or
// the files of an earlier installation were recorded, and the station numbers taken. Nothing
// when it is no plain file (a link at its name is not read through) or cannot be read; error
// says why.
struct InstallLogMarks {
  std::string title;
  int error = 0;         // why it could not be read (ENOENT when missing); 0 when it was
  bool anyLaid = false;  // a "File installed:" line at all, below the root or not
  bool earlierRecorded = false;
  std::vector<std::string> stations;  // "01" to "99", each once, as logged
  bool registryWritten = false;       // "Registry entries: OK" came before any station line
};

// Thrown from the reader's line handler once a start has every mark it needs: the rest of the
// log (which may be of any size) is not read at all.
struct InstallLogEnough {};

const std::string kInstallLaidMark = "File installed: ";

// The marks of the log at path, read in pieces (never the log whole). whole: the station
// numbers are wanted, so every line is read; otherwise the reading ends at the first line that
// tells a file was laid (or the heading of an earlier installation's files), which is all a
// start needs besides the title: a log of thousands of long lines costs a start nothing.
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

INSTALL::INSTALL(core::AppInterface& app, const std::string& name) : name_(name), app_(&app) {
  title_ = name;
  KEL maker;
  if (const auto* user = dynamic_cast<const app::AppUser*>(&app); user && user->identity()) {
    const SYSID& identity = *user->identity();
    id_ = identity.ID();
    title_ = identity.TITLE();
    desc_ = identity.DESC();
    version_ = identity.VERSION();
    maker = identity.KEL;
    webPage_ = user->webPage();
  }
  company_ = maker.COMPANY;
  url_ = maker.URL;
  if (webPage_.empty()) webPage_ = url_;
  SETUPLOG.CAPTION = text::upper(company_);

  INSTALLMODE = !sys::ProcessArguments::firstSwitchIs("UNINSTALL");
  REGSECTION = id_ + "\\" + name_ + "\\AppData";
  KELREGISTRY registry;
  const std::string root = registry.GETSTRING(REGSECTION, "InstallRoot");
  INSTALLROOT = root.empty() ? std::string() : FORMATPATH(root);
  const std::string program = registry.GETSTRING(REGSECTION, "InstallProgram");
  INSTALLPROGRAM = program.empty() ? std::string() : FORMATPATH(program);
  DELIVERY = data::APPUSER::deliveryFolder();
  FILEIIFNAME = DELIVERY + name_ + ".IIF";
  // While the system tables still lie only in the delivery, the installation is not complete.
  INSTALLCOMPLETE = !INSTALLROOT.empty() && !(sys::fileExists(DELIVERY + "SysLocks.dbf") &&
                                              !sys::fileExists(INSTALLROOT + "system/SysLocks.dbf"));
  // Taken before the log is opened, which writes a title line into a log that is missing: the
  // line is one of the marks of an installation this program made.
  if (!INSTALLROOT.empty()) {
    InstallLogMarks marks = installLogMarks(INSTALLROOT + name_ + "Setup.log", false);
    // Its title line: the mark of a log an installation of this program began.
    rootLogTitle_ = std::move(marks.title);
    rootLogError_ = marks.error;
    // Whether the check must record the files of an installation made before files were
    // logged. The files themselves are read only by an uninstall (readLaidFiles).
    anyLaidLogged_ = marks.anyLaid;
    earlierRecorded_ = marks.earlierRecorded;
  }
  setupLogInit();
}

void INSTALL::setupLogInit() {
  // An uninstall writes no log into a root that has none: it may be no installation at all.
  const bool useRoot = !INSTALLROOT.empty() && (INSTALLMODE || !rootLogTitle_.empty());
  const std::string root = useRoot ? INSTALLROOT : defaultInstallRoot(name_);
  SETUPLOG.INIT(root + name_ + "Setup", text::upper(name_) + " INSTALLATION LOG FILE");
}

std::string INSTALL::defaultInstallRoot(const std::string& name) {
  std::string base = sys::dataHome();
  if (base.empty()) {
    std::error_code error;
    base = FORMATPATH(std::filesystem::current_path(error).string());
  }
  return base + "QuorvaSoftwareSystems/" + name + "/";
}

namespace {

// The installation root the settings record for the application, read as INSTALL reads it,
// ending with "/"; "" when none.
std::string installRecordedRoot(core::AppInterface& app, const std::string& name) {
  std::string id = "KEL";
  if (const auto* user = dynamic_cast<const app::AppUser*>(&app); user && user->identity()) id = user->identity()->ID();
  const std::string root = KELREGISTRY().GETSTRING(id + "\\" + name + "\\AppData", "InstallRoot");
  return root.empty() ? std::string() : FORMATPATH(root);
}

}  // namespace

void INSTALL::activate() {
  SYSID::setInstaller([](core::AppInterface& app, const std::string& name) {
    // One copy on an installation, whatever settings folder named it: the guard is taken before
    // the check reads or writes anything there (its setup log, a takeover, an uninstall).
    if (APP_INSTALLATIONINUSE(name, installRecordedRoot(app, name))) return false;
    INSTALL installer(app, name);
    return installer.ISINSTALLED();
  });
}

namespace {
// Every program that holds the check runs it at each start.
const bool installActivated = (INSTALL::activate(), true);
}  // namespace

bool INSTALL::ISINSTALLED() {
  INSTALLOK = false;
  if (sys::fileExists(FILEIIFNAME)) {
    if (INSTALLMODE) SETUP();
    else SETDOWN();
  } else {
    ERRORMSG(1);
  }
  return INSTALLOK;
}

void INSTALL::iifRead() {
  iif_.clear();
  std::ifstream in(sys::resolvePath(FILEIIFNAME), std::ios::binary);
  std::string section;
  for (std::string line; std::getline(in, line);) {
    line = text::trim(line);
    if (!line.empty() && line.back() == '\r') line = text::trim(line.substr(0, line.size() - 1));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      section = text::upper(text::trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = text::trim(line.substr(equals + 1));
    if (value.size() > kInstallIifValueMax) value = text::trim(value.substr(0, kInstallIifValueMax));
    iif_.push_back({section, {text::upper(text::trim(line.substr(0, equals))), value}});
  }
}

std::string INSTALL::iifValue(const std::string& section, const std::string& key) const {
  const std::string s = text::upper(section);
  const std::string k = text::upper(key);
  for (const auto& [entrySection, entry] : iif_)
    if (entrySection == s && entry.first == k) return entry.second;
  return {};
}

void INSTALL::SETUP() {
  if (INSTALLEDALREADY()) return;
  if (INSTALLCOMPLETE) {
    // A root recorded before installations named their delivery is adopted by this one.
    if (INSTALLPROGRAM.empty()) KELREGISTRY().WRITESTRING(REGSECTION, "InstallProgram", DELIVERY);
    // An installation made while its folders were open to others becomes the user's alone.
    makeRootPrivate(false);
    // Only the setup log an installation wrote (its title was there before this start) is
    // completed: the check runs on the installation this program is recorded for, never on a
    // folder it is merely shown.
    if (!anyLaidLogged_ && !earlierRecorded_ &&
        rootLogTitle_.rfind(text::upper(name_) + " INSTALLATION LOG FILE", 0) == 0) {
      iifRead();
      ARRAYSFILL();
      recordEarlierInstallation();
    }
    INSTALLOK = true;
    return;
  }
  if (SETUPUSER()) SETUPMAP();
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

bool INSTALL::recordedDeliveryHoldsProgram() const {
  if (INSTALLPROGRAM.empty()) return false;
  const std::string program = FILENAME(sys::ProcessArguments::programFile());
  return sys::fileExists(INSTALLPROGRAM + name_ + ".IIF") ||
         (!program.empty() && sys::fileExists(INSTALLPROGRAM + program));
}

bool INSTALL::INSTALLEDALREADY() {
  if (!INSTALLCOMPLETE || INSTALLPROGRAM.empty()) return false;
  if (text::upper(INSTALLPROGRAM) == text::upper(DELIVERY)) return false;
  if (!recordedDeliveryHoldsProgram()) {
    // The program was moved, or the folder of an older version removed after a newer one was
    // unpacked elsewhere: this delivery takes the installation over.
    takeOver();
    return false;
  }
  // An uninstall and a new installation would lose the notes and settings the user wants to
  // keep: with the other copy gone, the next start of this one takes everything over.
  ERRBOX(nameTitle() + " already exists in " + logSafe(INSTALLROOT) + ", used by the copy of the program in " +
             logSafe(INSTALLPROGRAM) + ".  Hello.  You must use existing copy, or remove or move that other copy " +
             "of the program and start this one again: it then takes the installation over and keeps your notes, " +
             "settings and menu entry.  " + "Visit " + webPage_ + " for latest version information." + "\r\n\r\n" +
             "MAKE SURE YOU HAVE BACKUP COPIES OF YOUR DATA ON EXTERNAL DISKS " + "BEFORE CHANGING FOLDERS!!",
         std::string("DUPLICATE INSTALLATION"));
  return true;
}

void INSTALL::takeOver() {
  SETUPLOG.WRITELOG("Installation taken over from " + logSafe(INSTALLPROGRAM) + " by " + logSafe(DELIVERY), true);
  // Every setting that names a file of the old program folder (the shell's picture, the busy
  // pointer, the record of the delivery itself) names the same file of this one, in one change.
  const std::string key = "SOFTWARE\\QuorvaSoftwareSystems\\" + id_ + "\\" + name_;
  std::vector<std::string> moved;
  const long code = sys::SettingsStore::current().modify([&](sys::SettingsTree& tree, bool& changed) {
    moved.clear();
    installRetarget(tree, key, INSTALLPROGRAM, DELIVERY, changed, moved);
    bool created = false;
    const std::string appData = "SOFTWARE\\QuorvaSoftwareSystems\\" + REGSECTION;
    if (const long made = tree.createKey(sys::HKEY_LOCAL_MACHINE, appData, {}, created); made != sys::ERROR_SUCCESS)
      return made;
    changed = changed || created;
    return tree.setValue(sys::HKEY_LOCAL_MACHINE, appData, "InstallProgram", sys::SettingsValue::text(DELIVERY),
                         changed);
  });
  if (code == sys::ERROR_SUCCESS)
    for (const std::string& name : moved) SETUPLOG.WRITELOG("Setting now names this program: " + logSafe(name), false);
  else SETUPLOG.WRITELOG("Settings NOT changed to name this program: error " + std::to_string(code), false);
  INSTALLPROGRAM = DELIVERY;
  // The menu entry and its remove action ran the program that is gone.
  SETUPWINREMOVE();
}

bool INSTALL::SETUPUSER() {
  std::string path;
  std::string sound;
  int result = 0;
  {
    DLGSETUPUSER dialog(nullptr, INSTALLROOT.empty() ? defaultInstallRoot(name_) : INSTALLROOT);
    result = dialog.showModal();
    path = dialog.USERPATH;
    sound = dialog.USERSOUND;
  }
  if (result != 1) {
    ERRORMSG(6);
    return false;
  }
  // A root another copy runs on (settings of another folder naming it) is left to that copy:
  // nothing is recorded or laid there while it runs.
  if (APP_INSTALLATIONINUSE(name_, path)) return false;
  KELREGISTRY().writeStrings(REGSECTION,
                             {{"InstallRoot", path}, {"InstallSound", sound}, {"InstallProgram", DELIVERY}});
  INSTALLROOT = path;
  INSTALLPROGRAM = DELIVERY;
  setupLogInit();
  SETUPWINREMOVE();
  INSTALLCOMPLETE = !INSTALLROOT.empty();
  return true;
}

sys::DesktopLauncher INSTALL::launcher() const {
  sys::DesktopLauncher entry;
  entry.id = "QuorvaSoftwareSystems-" + name_;
  entry.name = nameTitle();
  entry.comment = desc_;
  entry.program = sys::ProcessArguments::programFile();
  entry.actions.push_back({"remove", nameTitle() + " (remove only)", {"UNINSTALL"}});
  return entry;
}

void INSTALL::SETUPWINREMOVE() {
  sys::DesktopLauncher entry = launcher();
  // The icon goes to the icon theme from a file: the application's icon, written for the copy.
  QTemporaryDir folder;
  if (folder.isValid()) {
    const QString file = folder.filePath("icon.png");
    if (gui::loadIcon("Icon_App").pixmap(entry.iconSize, entry.iconSize).save(file, "PNG"))
      entry.iconFile = file.toStdString();
  }
  const int error = entry.install();
  if (error == 0) SETUPLOG.WRITELOG("Menu entry: " + logSafe(entry.entryPath()), false);
  else SETUPLOG.WRITELOG("Menu entry NOT written: " + logSafe(entry.entryPath()) + ": " + sys::errorText(error), false);
}

void INSTALL::SETUPMAP() {
  // Read here, not at every start: only a new installation and an uninstall use its values.
  iifRead();
  SETUPREGWRITE();
  INSTALLOK = false;
  ARRAYSFILL();
  if (!FILESDATAEXIST()) {
    ERRORMSG(7);
    return;
  }
  if (!DIRSCREATE()) {
    ERRORMSG(9);
    return;
  }
  // The finishing script of an earlier removal must not wait in a new installation.
  const std::string batch = INSTALLROOT + FILEBATCHNAME;
  if (sys::fileExists(batch)) sys::removeFile(sys::resolvePath(batch));
  if (!FILESDATAMOVE()) {
    ERRORMSG(8);
    return;
  }
  MSGBOXOK(nameTitle() + " has been INSTALLED on your Computer.", text::upper(company_));
  INSTALLOK = true;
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
    const std::string number = installTwoDigits(n);
    if (std::find(taken.begin(), taken.end(), number) == taken.end()) {
      SETUPLOG.WRITELOG(mark + number, false);
      return number;
    }
  }
  return "01";
}

void INSTALL::SETUPREGWRITE() {
  const std::string station = stationNumber();
  KELREGISTRY registry;
  registry.writeStrings(REGSECTION, {{"InstallNode", station},
                                     {"InstallVersion", version_},
                                     {"InstallMedia", INSTALLROOT + "media/"},
                                     {"BackupMode", iifValue("backup", "Mode")},
                                     {"BackupDevice", iifValue("backup", "Device")},
                                     {"BackupType", iifValue("backup", "Type")},
                                     {"BackupPath", iifValue("backup", "Path")},
                                     {"LastUser", "KEL"}});
  // The log says what became of them: the settings' error box has told the user, and the log
  // is what is looked at when the next start asks for the set-up again.
  if (registry.SUCCESS()) SETUPLOG.WRITELOG("Registry entries: OK", false);
  else
    SETUPLOG.WRITELOG("Registry entries NOT written: " + logSafe(sys::SettingsStore::current().writeFailure()), false);
}

void INSTALL::ARRAYSFILL() {
  const auto count = [this](const char* key) {
    const int n = std::atoi(iifValue("sysinfo", key).c_str());
    return n < 0 ? 0 : (n > 99 ? 99 : n);
  };
  if (const int dirs = count("number_dirs"); dirs > 0) {
    DIRSARRAY.assign(static_cast<std::size_t>(dirs), std::string());
    for (int i = 1; i <= dirs; ++i) {
      const std::string value = iifValue("dirs", "dir" + installTwoDigits(i));
      if (value.size() >= 2 && value.back() == '1') {
        const std::string folder = text::trim(installSlashes(value.substr(0, value.size() - 2)));
        if (folder.empty()) continue;
        if (staysBelowRoot(folder)) DIRSARRAY[static_cast<std::size_t>(i - 1)] = FORMATPATH(folder);
        else SETUPLOG.WRITELOG("Folder refused, it leaves the Installation Folder: " + logSafe(folder), false);
      }
    }
  }
  const auto entries = [&](const char* section, int files) {
    std::vector<std::string> list(static_cast<std::size_t>(files));
    for (int i = 1; i <= files; ++i)
      list[static_cast<std::size_t>(i - 1)] = installSlashes(iifValue(section, "file" + installTwoDigits(i)));
    return list;
  };
  // The uninstall knows the installed files too: they are the installation's to remove.
  if (const int files = count("number_install"); files > 0) installEntries_ = entries("install", files);
  if (const int files = count(INSTALLMODE ? "number_install" : "number_uninstall"); files > 0)
    FILESARRAY = entries(INSTALLMODE ? "install" : "uninstall", files);
}

std::string INSTALL::tableFamily(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  const std::string extension = text::upper(path.substr(dot + 1));
  if (extension != "DBF" && extension != "CDX" && extension != "FPT") return {};
  return text::upper(path.substr(0, dot));
}

bool INSTALL::staysBelowRoot(const std::string& relative) {
  if (relative.empty() || relative.front() == '/' || relative.front() == '~') return false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t slash = std::min(relative.find('/', start), relative.size());
    if (relative.compare(start, slash - start, "..") == 0) return false;
    start = slash + 1;
  }
  return true;
}

std::string INSTALL::FILENAME(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool INSTALL::FILESDATAEXIST() {
  if (FILESARRAY.empty()) return false;
  for (const std::string& entry : FILESARRAY) {
    if (!entry.empty() && !staysBelowRoot(entry)) {
      SETUPLOG.WRITELOG("Refused File, it leaves the Installation Folder: " + logSafe(entry), false);
      return false;
    }
    const std::string name = FILENAME(entry);
    if (name.empty() || !sys::fileExists(DELIVERY + name)) {
      SETUPLOG.WRITELOG("Missing File: " + logSafe(entry), false);
      return false;
    }
  }
  return true;
}

namespace {

// What the user can do about a folder that could not be made in parent, by the cause.
std::string installFolderMend(const std::string& parent, const std::string& failed, int error,
                              const std::string& name) {
  const std::string again = ", then start " + name + " again.";
  switch (error) {
    case EACCES:
    case EPERM:
      return "You may not write in " + parent + ": see its owner and mode (ls -ld), give yourself write permission " +
             "on it when it is yours (chmod u+w), or have its owner do so" + again;
    case EROFS: return parent + " lies on a disk mounted read-only: mount it for writing" + again;
    case ENOSPC:
    case EDQUOT: return "The disk of " + parent + " is full: free some space on it" + again;
    case ELOOP: return "Put the folder itself at " + failed + " in place of the link" + again;
    case ENOTDIR:
    case EEXIST: return "Move what stands at " + failed + " out of the way" + again;
    default: return "Mend the cause" + again;
  }
}

}  // namespace

int INSTALL::makePrivateFolder(const sys::FolderHandle& from, const std::string& relative, sys::FolderHandle& made,
                               std::string& failedAt) const {
  // Each missing level is made for the user alone (0700), whatever the process's mask, and
  // opened without following a link: a link where a folder belongs is refused.
  sys::FolderHandle at;
  if (const int error = at.openBelow(from, std::string()); error != 0) {
    failedAt = from.path();
    return error;
  }
  std::size_t begin = 0;
  while (begin < relative.size()) {
    const std::size_t slash = std::min(relative.find('/', begin), relative.size());
    const std::string component = relative.substr(begin, slash - begin);
    begin = slash + 1;
    if (component.empty()) continue;
    const std::string name = at.nameOnDisk(component);
    failedAt = at.path() + name;
    if (!at.status(name).exists())
      if (const int error = at.makeFolder(name, 0700); error != 0 && error != EEXIST) return error;
    sys::FolderHandle child;
    if (const int error = at.openChild(name, child); error != 0) return error;
    at = std::move(child);
  }
  failedAt.clear();
  made = std::move(at);
  return 0;
}

bool INSTALL::DIRSCREATE() {
  dirsFailure_.clear();
  // The root is the user's choice and is trusted as it is reached: the levels of it that are
  // missing are made below the nearest folder that stands. Each folder below it is opened a
  // step at a time, so that a link where one belongs is refused, not followed to wherever it
  // leads.
  std::string standing = INSTALLROOT;
  while (standing.size() > 1 && standing.back() == '/') standing.pop_back();
  std::string missing;
  while (standing.size() > 1 && !sys::fileStatus(sys::resolvePath(standing), true).exists()) {
    const std::size_t slash = standing.find_last_of('/');
    if (slash == std::string::npos) break;
    missing = standing.substr(slash + 1) + (missing.empty() ? "" : "/") + missing;
    standing = slash == 0 ? std::string("/") : standing.substr(0, slash);
  }
  sys::FolderHandle top, root;
  std::string failedAt = standing;
  const auto fail = [&](const std::string& folder, int error) {
    SETUPLOG.WRITELOG("ERROR creating Folder: " + logSafe(folder) + "\r\n" +
                          "Something has prevented automatic creation of Directories." + "\r\n" + "...To continue, " +
                          logSafe(text::upper(folder)) +
                          " may be created manually under the current Installation Folder.",
                      false);
    // The folder that could not be made, why, and what mends it: the box says it all, since
    // the log itself may be what could not be written.
    std::string parent = failedAt;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    parent = parent.substr(0, std::max<std::size_t>(parent.find_last_of('/'), 1));
    dirsFailure_ = logSafe(sys::folderFailureText(failedAt, error)) + ".  " +
                   logSafe(installFolderMend(parent, failedAt, error, name_));
    SETUPLOG.WRITELOG(logSafe(sys::folderFailureText(failedAt, error)), false);
    return false;
  };
  int rootError = top.openTrusted(standing);
  if (rootError == 0) rootError = makePrivateFolder(top, missing, root, failedAt);
  if (rootError != 0) return fail(INSTALLROOT, rootError);
  makeRootPrivate(true);
  for (const std::string& slot : DIRSARRAY) {
    if (slot.empty()) continue;
    const std::string folder = INSTALLROOT + slot;
    sys::FolderHandle below;
    if (const int error = makePrivateFolder(root, slot.substr(0, slot.size() - 1), below, failedAt); error != 0)
      return fail(folder, error);
    SETUPLOG.WRITELOG("Creating Folder: " + logSafe(folder), false);
  }
  return true;
}

void INSTALL::makeRootPrivate(bool installing) {
  // Only the root of an installation of this program (or the one just confirmed), never the
  // top folder, the home or a folder above it.
  if (INSTALLROOT.empty()) return;
  const std::string canonical = sys::canonicalFolder(INSTALLROOT);
  if (canonical.empty() || canonical == "/") return;
  if (const char* home = std::getenv("HOME"); home && *home && sys::isAtOrAbove(canonical, sys::canonicalFolder(home)))
    return;
  if (!installing && rootLogTitle_.rfind(text::upper(name_) + " INSTALLATION LOG FILE", 0) != 0) return;
  std::string root = sys::resolvePath(INSTALLROOT);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const sys::FileStatus status = sys::fileStatus(root, false);
  if (!status.folder || (status.permissions & 077) == 0) return;
  // Changed on the folder itself, opened without following a link at its name.
  const int error = sys::changePermissions(root, [](unsigned bits) { return bits & ~077u; });
  // A new installation is made private as a matter of course; an earlier one changed is logged.
  if (error == 0) {
    if (!installing) SETUPLOG.WRITELOG("Installation Folder made private to its user: " + logSafe(INSTALLROOT), false);
  } else
    SETUPLOG.WRITELOG(
        "Installation Folder NOT made private to its user: " + logSafe(INSTALLROOT) + ": " + sys::errorText(error),
        false);
}

int INSTALL::openBelowRoot(const std::string& relative, sys::FolderHandle& folder, std::string* failure) const {
  sys::FolderHandle root;
  int error = root.openTrusted(INSTALLROOT);
  if (error == 0) error = folder.openBelow(root, relative);
  if (error != 0 && failure) *failure = sys::folderFailureText(root.isOpen() ? folder.failedAt() : INSTALLROOT, error);
  return error;
}

int INSTALL::layFile(const sys::FolderHandle& delivery, const sys::FolderHandle& root, const std::string& entry,
                     std::string& failure) const {
  const auto fail = [&](int error, std::string words) {
    failure = std::move(words);
    return error;
  };
  const std::size_t slash = entry.find_last_of('/');
  const std::string name = entry.substr(slash == std::string::npos ? 0 : slash + 1);
  sys::FolderHandle folder;
  if (const int error = folder.openBelow(root, slash == std::string::npos ? std::string() : entry.substr(0, slash));
      error != 0)
    return fail(error, sys::folderFailureText(folder.failedAt(), error));
  // A file that stands there already, whatever the case of its name, is never replaced.
  const std::string standing = folder.nameOnDisk(name);
  if (const sys::FileStatus there = folder.status(standing); there.exists())
    return there.link ? fail(ELOOP, sys::writeFailureText(folder.path() + standing, ELOOP)) : EEXIST;
  const std::string source = delivery.nameOnDisk(FILENAME(entry));
  std::string temporary;
  if (const int error = folder.copyToTemporary(delivery, source, name, temporary); error != 0)
    return fail(error, error == ELOOP || error == ENXIO || error == EISDIR
                           ? sys::readFailureText(delivery.path() + source, error)
                           : "on " + delivery.path() + source + ": " + sys::errorText(error));
  // The user's alone, whatever the process's mask or the delivered file's mode: set on the new
  // file, reached through the folder held open, before it is renamed into place.
  if (const int error = sys::changePermissions(folder.heldPath(temporary), [](unsigned) { return 0600u; });
      error != 0) {
    folder.removeFile(temporary);
    return fail(error, sys::writeFailureText(folder.path() + name, error));
  }
  if (const int error = folder.rename(temporary, folder, name, false); error != 0) {
    folder.removeFile(temporary);
    // Made meanwhile: a file is another's and stays; a link is named.
    if (error == EEXIST && !folder.status(name).link) return EEXIST;
    return fail(error, sys::writeFailureText(folder.path() + name, error == EEXIST ? ELOOP : error));
  }
  // Laid, but a copy whose folder entry was not flushed may be gone after a crash: not a file
  // to report as installed without saying so (the failure words, with 0).
  if (const int error = folder.sync(); error != 0)
    failure = "The copy " + folder.path() + name +
              " may not survive a crash: " + sys::folderFailureText(folder.path(), error);
  return 0;
}

bool INSTALL::FILESDATAMOVE() {
  // A table whose family (table, index, memo) already has a file in the root is the user's:
  // a delivered index beside the user's table would no longer match its records. Decided
  // before the first copy, so that the delivered family itself is laid out whole.
  std::vector<std::string> standingFamilies;
  for (const std::string& entry : FILESARRAY)
    if (const std::string family = tableFamily(entry); !family.empty() && sys::fileExists(INSTALLROOT + entry))
      standingFamilies.push_back(family);
  bool failed = false;
  // Opened once for all the files: a failure to open either is logged as the first file's.
  sys::FolderHandle delivery, root;
  std::string openFailure;
  int openError = delivery.openTrusted(DELIVERY);
  if (openError != 0) openFailure = sys::folderFailureText(DELIVERY, openError);
  else openError = openBelowRoot(std::string(), root, &openFailure);
  for (const std::string& entry : FILESARRAY) {
    const std::string family = tableFamily(entry);
    if (!family.empty() &&
        std::find(standingFamilies.begin(), standingFamilies.end(), family) != standingFamilies.end())
      continue;
    // A file that stands in the root already is the user's, or an earlier installation's: it
    // counts as installed and is never replaced.
    std::string failure = openFailure;
    const int error = openError != 0 ? openError : layFile(delivery, root, entry, failure);
    // Each file laid is logged: the uninstall removes what the log lists, a file that stood
    // there already stays the user's. A file laid whose flush failed is the installation's all
    // the same (its uninstall removes it), and the failure is reported after it.
    if (error == 0) SETUPLOG.WRITELOG("File installed: " + logSafe(INSTALLROOT + entry), false);
    if ((error == 0 && failure.empty()) || error == EEXIST) continue;
    if (!failed) SETUPLOG.WRITELOG("FILE COPY/DELETE SECTION", true);
    failed = true;
    // A link planted where the file or its folder goes is named as such, not blamed on the
    // delivery's file.
    SETUPLOG.WRITELOG("FILE ERROR" + std::string(failure.rfind("on ", 0) == 0 ? " " : ": ") + logSafe(failure), false);
    if (INSTALLMODE) return false;
    ERRORMSG(3);
    if (openError != 0) break;  // every other file would fail the same way
  }
  return !(failed && INSTALLMODE);
}

std::string INSTALL::ERRORTEXT(int number) const {
  const std::string nt = text::upper(nameTitle());
  const std::string filePhrase = "Installation IIF File";
  const std::string download = "You must download Demo" + name_ + ".ZIP again from " + company_ + " at " + url_;
  const std::string notify = "Notify " + company_ + " at " + url_;
  const std::string tail = " and could NOT be Installed!";
  switch (number) {
    case 1: return "INVALID " + filePhrase + ".  " + download;
    case 3: return "NON-FATAL FILE INSTALLATION ERROR.  See the " + nt + ".LOG File and " + notify;
    case 4: return nt + " has already been installed.";
    case 6: return nt + " Installation abandoned by User.";
    case 7: return nt + " had Missing File(s)" + tail;
    case 8: return nt + " failed to copy required File(s)" + tail;
    case 9:
      return nt + " failed to create required Directories" + tail + (dirsFailure_.empty() ? "" : "  " + dirsFailure_);
    case 10:
      return nt +
             " failed to uninstall all Registry Entries (perhaps Admin Policy Rights are not granted).  "
             "This is MINOR: Uninstall will continue without removing entries.";
    default: return {};
  }
}

void INSTALL::ERRORMSG(int number) {
  const std::string text = ERRORTEXT(number);
  ERRBOX(text, text::upper(company_));
  SETUPLOG.WRITELOG(text, false);
}
