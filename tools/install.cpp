// INSTALL's start-up check: the recorded installation read at construction, the check each
// start runs, the set-up dialog and what a confirmed set-up records (the settings, the launcher
// in the menu, the station number), the takeover by a moved program and the installer's error
// messages. The install-information file is read in install_iif.cpp, the folders and files laid
// in install_folders.cpp, the setup log in install_log.cpp, the uninstall in install_remove.cpp.
#include "tools/install.h"

#include <cstdlib>
#include <filesystem>
#include <string>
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
#include "platform/system/desktop_entry.h"
#include "platform/system/file_system.h"
#include "platform/system/process_arguments.h"
#include "platform/system/settings_store.h"
#include "platform/system/stored_path.h"
#include "tools/dlgsetupuser.h"
#include "tools/install_log.h"

namespace {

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

}  // namespace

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
  const std::string root = sys::storedPath(registry.GETSTRING(REGSECTION, "InstallRoot"));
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
  // As INSTALL reads it: a root an older build stored in 1252 names the installation's folder,
  // and the guard is taken on that folder, not on a name nothing stands at.
  const std::string root = sys::storedPath(KELREGISTRY().GETSTRING(id + "\\" + name + "\\AppData", "InstallRoot"));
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

void INSTALL::SETUP() {
  // An installation this user may not enter (a start as root in the user's home made its
  // folders root's) is no missing one: set up again it would fail on the first folder and
  // blame another.
  if (const std::string refusal = unreachableInstallation(); !refusal.empty()) {
    ERRBOX(refusal, text::upper(company_));
    return;
  }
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
  if (const std::string refusal = rootTooLong(path); !refusal.empty()) {
    ERRBOX(refusal, text::upper(company_));
    SETUPLOG.WRITELOG(refusal, false);
    return false;
  }
  // A root another copy runs on (settings of another folder naming it) is left to that copy:
  // nothing is recorded or laid there while it runs.
  if (APP_INSTALLATIONINUSE(name_, path)) return false;
  // Nothing is recorded yet: a set-up that fails on the way leaves every setting as it was.
  INSTALLROOT = path;
  installSound_ = sound;
  setupLogInit();
  return true;
}

std::string INSTALL::rootTooLong(const std::string& root) const {
  // The longest setting a root leads to: the backup folder below it, which the exit stores.
  const std::size_t longest = root.size() + std::string("backup/").size();
  if (longest <= KELREGISTRY::kMaxTextLength) return {};
  return nameTitle() + " cannot be installed in " + logSafe(root) + ": its name is " + std::to_string(root.size()) +
         " bytes long, longer than the " + std::to_string(KELREGISTRY::kMaxTextLength - std::string("backup/").size()) +
         " the settings keep whole for it (" + std::to_string(KELREGISTRY::kMaxTextLength) +
         " with the backup folder below it).  A folder's name is never cut: cut short, it would name another "
         "folder.  Choose a shorter folder (or set XDG_DATA_HOME to one), then start " +
         name_ + " again.  Nothing was installed or changed.";
}

std::string INSTALL::unreachableInstallation() const {
  std::string root = sys::resolvePath(INSTALLROOT.empty() ? defaultInstallRoot(name_) : INSTALLROOT);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  for (const std::string& path : {root, sys::resolvePath(root + "/system")}) {
    const sys::AccessRefusal refusal = sys::accessRefusal(path);
    if (!refusal) continue;
    std::string mend = refusal.mend;
    if (!mend.empty()) mend[0] = text::upper(mend[0]);
    return nameTitle() + " cannot use its installation in " + logSafe(root) + ": " + logSafe(refusal.words) + ".  " +
           logSafe(mend) + ", then start " + name_ + " again.  Nothing was installed or changed.";
  }
  return {};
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
  // Recorded once laid out: a failed set-up changed no setting (the backup choices of an
  // earlier installation included) and put no launcher into the menu.
  SETUPREGWRITE();
  INSTALLPROGRAM = DELIVERY;
  INSTALLCOMPLETE = true;
  SETUPWINREMOVE();
  MSGBOXOK(nameTitle() + " has been INSTALLED on your Computer.", text::upper(company_));
  INSTALLOK = true;
}

void INSTALL::SETUPREGWRITE() {
  const std::string station = stationNumber();
  KELREGISTRY registry;
  registry.writeStrings(REGSECTION, {{"InstallRoot", INSTALLROOT},
                                     {"InstallSound", installSound_},
                                     {"InstallProgram", DELIVERY},
                                     {"InstallNode", station},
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
    case 8: return nt + " failed to copy required File(s)" + tail + (copyFailure_.empty() ? "" : "  " + copyFailure_);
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
