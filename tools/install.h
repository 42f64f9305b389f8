// INSTALL: the installer and uninstaller, run by the installation check of every start before
// the tables are declared. Its answer decides whether start-up goes on.
//
// The program is delivered as one folder, the delivery (the program's own folder, possibly
// read-only): beside the program lie the install-information file NAME + ".IIF" and every file
// its [install] section names, by bare name. The installation root, below which the data,
// system, error, backup and other folders lie, is a user-writable folder that the settings
// store names ("InstallRoot" in ID\NAME\AppData, with the delivery that installed it in
// "InstallProgram"). The first start asks for the root in the set-up dialog, records the
// installation, creates the [dirs] folders, copies each delivered file into place and puts the
// program's launcher into the user's desktop menu; later starts only check that the
// installation is complete and belongs to this delivery (and log the files an earlier version
// laid without logging them). A start with the command-line word UNINSTALL removes the
// installation instead (install_remove.cpp), in two steps: the settings and the folders now,
// the remaining files by a script the user runs afterwards.
//
// The install-information file is only ever read: the delivery may be read-only, and what it
// says must stay as delivered. A file that already stands in the root is never replaced, so a
// repeated installation cannot put the delivered tables over the user's notes.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "core/app_interface.h"
#include "core/kellog.h"

namespace sys {
struct DesktopLauncher;
class FolderHandle;
}  // namespace sys

// The setup log. A log that is a symbolic link is never written through, so its lines are
// lost: the first line lost says so in a box, once for the run, instead of dropping every line
// without a word.
class SETUPLOGFILE : public KELLOG {
 public:
  std::string CAPTION;  // the caption of that box
  void WRITELINE(const std::string& text, const std::string& key, bool stamp) override;

 private:
  bool told_ = false;
};

class INSTALL {
 public:
  // INIT: the application object and its short name ("QIV"); reads the recorded root and
  // decides from the command line whether this start installs or uninstalls.
  INSTALL(core::AppInterface& app, const std::string& name);

  // Runs the installation check or the uninstall and answers whether start-up may go on.
  bool ISINSTALLED();

  // ---- installation (install.cpp; the install-information file in install_iif.cpp, the folders
  // and files laid in install_folders.cpp, the setup log in install_log.cpp)
  void SETUP();
  // The installation is complete but was made from another delivery: says so and answers true.
  bool INSTALLEDALREADY();
  // The set-up dialog; takes the confirmed root (recorded with the rest once the installation is
  // laid out). False (after error 6) when the user quit.
  bool SETUPUSER();
  // Puts the program's launcher, with its remove action, into the user's desktop menu.
  void SETUPWINREMOVE();
  void SETUPMAP();
  // Records the installation laid out: its root, delivery, station number and the delivered
  // settings, in one change of the store.
  void SETUPREGWRITE();
  // The [dirs] folders and the [install] or [uninstall] files of the install-information file.
  void ARRAYSFILL();
  bool FILESDATAEXIST();
  bool DIRSCREATE();
  bool FILESDATAMOVE();
  // The part of a path after its last "/" or "\".
  static std::string FILENAME(const std::string& path);
  // Shows and logs the installer's error message of that number.
  void ERRORMSG(int number);
  std::string ERRORTEXT(int number) const;

  // Whether a relative path of the install-information file stays below the root: not
  // absolute, no ".." step, no empty name.
  static bool staysBelowRoot(const std::string& relative);

  // ---- uninstallation (install_remove.cpp)
  void SETDOWN();
  bool REMOVEMAP();
  bool REMOVEDIRS();
  bool REMOVEBATCH();
  // What would keep the removal from finishing, each "<path>: <cause>", looked at as the
  // removal would meet it, before anything changes: a read-only file it removes, a folder it
  // empties or removes from that may not be written, the root. Empty when it can finish.
  std::vector<std::string> removalObstacles() const;
  // The closing error box of an uninstall that did not finish, naming the setup log only when
  // it is there.
  void notUninstalled();
  // The lines of the finishing script for the current root and [uninstall] files.
  std::string BATCHTEXT() const;
  // Why the recorded root is not an installation this program made, so that nothing may be
  // removed from it: no root, "/", the home or a folder above it, a marker missing (the setup
  // log's title line, its line for system/SysLocks.dbf laid by an installation, that file
  // itself, the delivery that made it). "" when it is one.
  std::string ROOTPROBLEM() const;
  // The part of it that holds before any file is looked at: no root, "/", the home or a folder
  // above it, no setup log of an installation. "" when the root may be looked into.
  std::string rootPlaceProblem() const;
  // What the uninstall would take with it that the user may want to keep: the notes (records
  // of the notes table) and the backups (the program's own copies in the backup folder),
  // counted only when walk (the root is an installation of this program: ROOTPROBLEM answered
  // ""), and reached as the removal reaches them: a link at either folder counts nothing.
  struct KeptData {
    std::string dataFolder;    // root + the [dirs] folder "data/"; "" when none is listed
    std::string backupFolder;  // root + "backup/"; "" when none is listed
    long notes = 0;            // -1: the notes table is there but could not be read to count them
    long backups = 0;          // both DLGUNINSTALL::kNotCounted when not walked
  };
  KeptData keptData(bool walk) const;
  // What the marks read from the setup log hold: the files kept as laid by an installation and
  // the memory they take (for the bound on a log of any length).
  std::size_t laidFilesKept() const { return laidFiles_.size(); }
  std::size_t laidFilesKeptBytes() const;

  // The installation root a new installation is offered, ending with "/".
  static std::string defaultInstallRoot(const std::string& name);
  // The program's launcher in the user's desktop menu (its icon file not set).
  sys::DesktopLauncher launcher() const;
  // Makes ISINSTALLED the check the application identity runs at start-up. Done once before
  // the program starts (install.cpp); tests that replaced the check put it back with it.
  static void activate();

  std::string INSTALLROOT;     // the recorded (or confirmed) root, ending with "/"; "" when none
  std::string INSTALLPROGRAM;  // the delivery that made the recorded installation; "" when none
  bool INSTALLOK = false;
  bool INSTALLCOMPLETE = false;
  bool INSTALLMODE = true;  // false: the start asked for an uninstall
  std::string REGSECTION;   // ID\NAME\AppData
  std::string DELIVERY;     // the delivery folder, ending with "/"
  std::string FILEIIFNAME;  // DELIVERY + NAME + ".IIF"
  std::string FILEBATCHNAME = "FINISH.sh";
  std::vector<std::string> DIRSARRAY;   // folders below the root, ending with "/"; "" skipped
  std::vector<std::string> FILESARRAY;  // [install] or [uninstall] entries, with "/" separators
  // Uninstall: the notes and backup folders stay (the dialog's choice, kept by default).
  bool KEEPDATA = true;
  // Uninstall: what stayed because it is not the installation's (a user's files, sub-folders).
  std::vector<std::string> KEPT;
  // Uninstall: the folders and links removed, and what is left that was to go, each with why.
  std::vector<std::string> REMOVED;
  std::vector<std::string> LEFT;
  SETUPLOGFILE SETUPLOG;

 private:
  // A value of the install-information file, trimmed, at most 127 characters; "" when the
  // section or key is missing. Sections and keys are found whatever their case.
  std::string iifValue(const std::string& section, const std::string& key) const;
  void iifRead();
  // Points the setup log at the root in use (the default root while none is known).
  void setupLogInit();
  // Whether a file of a [dirs] folder is the installation's: one the setup log lists as laid
  // by an installation, or one the program itself names so there (its tables and their backup
  // copies, error and repair logs, debug logs, printed reports, archives).
  bool madeByInstallation(const std::string& slot, const std::string& name) const;
  // Reads the files the root's setup log lists as laid into laidFiles_ (after ARRAYSFILL: only
  // files directly in its folders are kept).
  void readLaidFiles();
  // Whether the setup log lists the file (a full path) as laid by an installation.
  bool laidByInstallation(const std::string& path) const;
  // The check of an installation whose setup log lists no file laid (made before files were
  // logged): logs, once, as laid by it the delivered files that stand there unchanged and the
  // lock register when it is a table of the delivered register's layout. The caller has read
  // the install-information file (ARRAYSFILL) and found the root's log an installation's.
  void recordEarlierInstallation();
  // Opens the folder at relative below from, making each missing level for the user alone
  // (0700) and refusing a link where a folder belongs. 0 or errno, with failedAt naming the
  // level that failed.
  int makePrivateFolder(const sys::FolderHandle& from, const std::string& relative, sys::FolderHandle& made,
                        std::string& failedAt) const;
  // Makes the root the user's alone (no permission for group and others) when it is not, on
  // the folder itself; logged. Only the root of an installation of this program, or
  // (installing) the root just confirmed; never "/", the home or a folder above it.
  void makeRootPrivate(bool installing);
  // Opens the folder at relative ("" for the root itself) below the root: the root is trusted
  // as it is reached, each folder below it is opened a step at a time and a link there is
  // refused. 0 or the errno value, with failure (when given) naming what was refused.
  int openBelowRoot(const std::string& relative, sys::FolderHandle& folder, std::string* failure = nullptr) const;
  // The program moved: the launcher and every setting that named the old program folder
  // follow it to this delivery.
  void takeOver();
  // Empties one [dirs] folder of the installation's files and removes it when nothing else is
  // left; a link is removed itself, never followed. False when a removal failed.
  bool removeFolder(const std::string& slot);
  // Copies the delivered file of an [install] entry from the open delivery into its place below
  // the open root, naming every file and folder relative to a folder held open, so that a link
  // where a folder or the file belongs is refused, never written through. 0 when laid, EEXIST
  // when a file (whatever the case of its name) stands there already, else the errno value with
  // failure in words. Laid but its folder not flushed: 0, with failure saying so.
  int layFile(const sys::FolderHandle& delivery, const sys::FolderHandle& root, const std::string& entry,
              std::string& failure) const;
  // The family a table file belongs to: its folder and name without the extension, in upper
  // case, for a table, its index or its memo file; "" for any other file.
  static std::string tableFamily(const std::string& path);
  // The recorded delivery still holds the program (its install-information file or the
  // program file): a second delivery is then a second copy, not a moved program.
  bool recordedDeliveryHoldsProgram() const;
  // The station number of this installation: the one recorded, or the lowest that no other
  // installation on the root took (each logs its number in the root's setup log).
  std::string stationNumber();
  // Why the installation this start would use (the recorded root, else the default one) cannot
  // be reached: its root or system folder, or a folder on the way, that this user may not enter,
  // read or write (made by a start as another user): the box's text, naming that folder with its
  // owner, mode and mend. "" when nothing refuses.
  std::string unreachableInstallation() const;
  // Why root cannot be an installation's: a name longer than the settings keep whole (the
  // backup folder below it included). The box's text naming it; "" when it fits.
  std::string rootTooLong(const std::string& root) const;
  // name and title, e.g. "QIV Scrivlane"
  std::string nameTitle() const { return name_ + " " + title_; }

  std::string name_;
  std::string id_ = "KEL";
  core::AppInterface* app_;  // the application object the check runs for
  std::string title_;
  std::string desc_;
  std::string version_;
  std::string company_;
  std::string url_;
  std::string webPage_;
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> iif_;  // section, key, value
  std::vector<std::string> installEntries_;  // the [install] entries, also when uninstalling
  std::string rootLogTitle_;                 // the first line the root's setup log had before this start
  // The files below the root that its setup log lists as laid by an installation, relative to
  // the root as logged (control characters escaped), each once and at most 99 * 99 of them,
  // only those the removal can meet; read by readLaidFiles, for an uninstall only.
  std::set<std::string> laidFiles_;
  int rootLogError_ = 0;            // why the root's setup log could not be read; 0 when it was
  std::string dirsFailure_;         // the folder DIRSCREATE could not make, why and the mend
  std::string copyFailure_;         // the first file FILESDATAMOVE could not lay, and why
  std::string installSound_ = "1";  // the set-up dialog's sound choice, recorded with the root
  bool anyLaidLogged_ = false;      // the setup log lists a file laid at all (below this root or not)
  bool earlierRecorded_ = false;    // the setup log holds the files recorded for an earlier installation
};
