// KELAPP: the framework's application object. Exactly one exists per process: the entry
// function (start.h) creates it as the application's subclass (QIVAPP) and runs its START.
// It is the root of ownership: it holds the identity, the six masters, the system-table
// servers, the shell window and the user's options. Code reaches it through the interfaces it
// implements, never through this header: core/ through core::AppInterface, the dialogs through
// app::DialogApp, the GUI layer through gui::AppObject, data/ through data::DataApp (the object
// dataSide() answers, made in kelapp.cpp) and the masters and windows through app::AppServices
// and its parts (app/app_services.h). Only kelapp.cpp, the application's own subclass and the
// test kit's application object include this header (scripts/check_app_object.cmake). Its
// constructor makes it the running one for all of them, its destructor clears them again.
//
// Start-up pieces offered to the subclass, in the order its START calls them: SETUPRUNTIME,
// SETUPMASTERS, (shell window), SYSFILES from the data set-up, USERMASTER SETUP and LOGON,
// DEBUGSETUP, ERRORMASTER SETUP, then EXEC. Any failure ends START with ERRMSG 1, 2 or 3.
// Shut-down: the subclass's APPEXIT sets APPEXITING and ends in APPEXITDLL, which releases the
// masters that hold resources and the system-table servers and quits the message loop.
//
// Texts are the system's Windows-1252 bytes; conversion happens in the GUI layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QSize>

#include "app/app_services.h"
#include "core/value.h"
#include "data/data_app.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/shell_window.h"

class SYSID;
class ERRORMASTER;
class KELPRINTINGDEVICE;
class USERMASTER;
class WINDOWMASTER;
class SoundPlayer;
class KELDEBUG;

namespace data {
class DATAMASTER;
class DATEMASTER;
class CLIENTMASTER;
class DS_SYSCODES;
class DS_SYSTABLES;
class DS_SYSHELP;
class DS_SYSLOCKS;
}  // namespace data

class KELAPP : public gui::AppObject, public app::AppServices, public app::UserOptions {
 public:
  // The start-up failure texts of ERRMSG 1, 2 and 3.
  static constexpr const char* ERRMSG1 = "Opening DBFs Failed.  Application will QUIT.";
  static constexpr const char* ERRMSG2 = "EXITING System Database Application";
  static constexpr const char* ERRMSG3 = "EXITING System Database due to Version Check";

  // INIT: the running application object from now on (GUI layer, core, data, dialogs, windows),
  // with its printing device. Every other field starts empty, FALSE or 0.
  KELAPP();
  ~KELAPP() override;
  KELAPP(const KELAPP&) = delete;
  KELAPP& operator=(const KELAPP&) = delete;

  // The running application object; nullptr when none.
  static KELAPP* running();

  // ---- fields ----
  std::unique_ptr<::SYSID> SYSID;
  std::unique_ptr<data::DATAMASTER> DATAMASTER;
  std::unique_ptr<::ERRORMASTER> ERRORMASTER;
  std::unique_ptr<::USERMASTER> USERMASTER;
  std::unique_ptr<data::DATEMASTER> DATEMASTER;
  std::unique_ptr<::WINDOWMASTER> WINDOWMASTER;
  std::unique_ptr<data::CLIENTMASTER> CLIENTMASTER;
  std::unique_ptr<data::DS_SYSCODES> POINTERS;
  std::unique_ptr<data::DS_SYSTABLES> TABLES;
  std::unique_ptr<data::DS_SYSHELP> HELPSERVER;
  // The lock register, only in network mode (tests switch it on: NETWORK(true) before SYSFILES).
  std::unique_ptr<data::DS_SYSLOCKS> NETLOCKS;
  // The shell window, created by the subclass's START (it keeps ownership of the window).
  QPointer<gui::ShellWindow> SHELLWIN;
  // The printer settings every printout prints on: made at construction, dropped at exit.
  std::unique_ptr<KELPRINTINGDEVICE> PRINTDEV;

  // The user's options stand in app::UserOptions, which this derives from.
  bool ISSERVER = false;
  bool AUTOPILOT = false;   // unattended: error boxes are not shown
  bool APPEXITING = false;  // the application's exit has begun
  bool BACKGROUNDTASKSACTIVE = false;
  bool INSTALLPATHBROWSE = false;  // read by the installer's set-up dialog
  bool EMAILVALID = false;         // mail can go out (SMTP with TLS): known at construction
  int32_t EDITCOUNT = 0;
  std::vector<std::string> ADLLMESSAGES;  // the framework's 16 activity texts
  std::vector<std::string> AAPPMESSAGES;  // the application's activity texts
  // Drawing objects to destroy at exit: each entry destroys its object when called.
  std::vector<std::function<void()>> APPDRAWOBJECTS;
  Array SHELLTEXTARRAY;
  ::Value SYSDATA;  // a hand-over slot between windows
  std::string WEBPAGE;

  // Fields that other interfaces read through operations of the same name.
  void NETWORK(bool on) { network_ = on; }
  bool NETWORK() const { return network_; }
  void DEBUGON(bool on) { debugOn_ = on; }
  bool DEBUGON() const override { return debugOn_; }
  void COLORMODE(uint16_t mode) override { colorMode_ = mode; }
  uint16_t COLORMODE() const override { return colorMode_; }

  // ---- construction and start-up ----
  // The subclass's whole start-up; returns when start-up gave up (false) or the message loop
  // ended (true).
  bool START(const std::string& shortName) override = 0;
  // The process-wide runtime settings: 12-hour clock with "am"/"pm", 2 fixed decimals, deleted
  // records hidden, date epoch this year - 50, unique keys off, shared opening, "DBFCDX".
  void SETUPRUNTIME();
  KELAPP& COLDBOOT() { return *this; }
  // The command line with blanks trimmed and every double quote removed.
  std::string COMMANDLINESTRING() const;
  // Stores the identity and creates the masters (data, error, user, date, window, client) and
  // the framework's activity texts.
  virtual void SETUPMASTERS(std::unique_ptr<::SYSID> identity, const std::vector<std::string>& cascadingTypes,
                            const std::vector<std::string>& stateNames);
  // Opens the requested system-table servers on the system folder; in network mode also the
  // lock register, node "00", time-out 1.5 s, which holds this station's lock for the run and
  // clears the rows an earlier run of the station left. A register that cannot be opened, or
  // whose station runs already elsewhere (the user has been told), leaves NETLOCKS empty.
  void SYSFILES(bool codes, bool tables, bool help) override;
  // The developer's debug log (KELDEBUG) on the file name, debugFileName() when none is given.
  // It writes only on a developer system; the file opens with the first entry.
  virtual void DEBUGSETUP(const std::string& fileName = {});
  // The debug log's file name as DEBUGSETUP builds it (ID-station-yymmdd.dbg in the error
  // master's folder).
  std::string debugFileName() const;
  ::KELDEBUG* debugLog() const override { return debugLog_.get(); }

  // ---- the message loop ----
  // Runs the GUI message loop until QUIT; answers its exit code.
  int EXEC();
  // Ends the message loop; nothing when it is not running (so that no later dialog's own loop
  // ends at once).
  void QUIT() override;
  // Whether the message loop of EXEC is running.
  static bool inMessageLoop();

  // ---- shut-down ----
  // The application's exit; the framework's: APPEXITING, DEBUGCLOSE, APPEXITDLL. The subclass
  // overrides it and ends in DEBUGCLOSE and APPEXITDLL.
  void APPEXIT() override;
  bool exiting() const override { return APPEXITING; }
  void completeWithoutRun() override { completedWithoutRun_ = true; }
  bool completedWithoutRun() const override { return completedWithoutRun_; }
  // Offers to mail the pending error reports (the error folder's "*.ERR") to the maker; sent
  // without a failure box, and deleted once the server took them.
  void EMAILEXIT() override;
  // Closes the debug log for good and lets it go.
  KELAPP& DEBUGCLOSE();
  KELAPP& WINRESOURCESCLOSE();
  virtual void WINRESOURCESDESTROY(std::vector<std::function<void()>>& objects);
  // Releases the masters that hold resources, the system-table servers, the shell reference and
  // the printing device, and quits the message loop. The identity, the data master and the
  // window master stay.
  KELAPP& APPEXITDLL();

  // ---- services ----
  // Warns (help box) when the screen is smaller than the size.
  virtual void SCREENCHECK(QSize minimum);
  void MEMORYALERT(const std::string& where) override;
  void memoryTrap(const std::string& where, const runtime::RuntimeError& error) override;
  // The desktop has no taskbar this program may hide: nothing happens.
  virtual void TASKBAR(uint16_t show);
  void MSG24(const std::string& text) override;
  void ERR24(const std::string& text, const std::string& sound) override;
  void PLAYSOUND(const std::string& sound) override;
  // The activity text of the code (data::DataApp::NETMSGGET).
  std::string NETMSGGET(int32_t code) const;
  // The start-up failure box of code 1, 2 or 3, captioned with the name and title.
  virtual void ERRMSG(uint32_t code);
  // Moves one network-message file from the data master's mail folder into the working
  // folder's "netmail/" and opens it with the desktop.
  virtual void MAILCHECKSUB(const std::string& fileName);
  // The framework keeps no auto-open flags: the application's object does and overrides it.
  void AUTOHELPMARK(QWidget* control) override;
  std::string HELPGET(const std::string& code) override;
  // Context help through the shell (KELSHELLWINDOW::HELPCONTROL); without a shell, the dialogs'.
  void HELPCONTROL(QWidget* window, const std::string& helpContext) override;
  virtual void APPREPORT(const Array& data, const std::string& text);
  bool DESKTOPMENU(uint32_t itemId) override;

  void EDITCOUNTINC() override;
  void EDITCOUNTDEC() override;
  // The command line's tokens split at blanks (program path first); empty for an empty line.
  std::vector<std::string> COMMANDLINEARRAY() const;
  // The program's file name without folder and extension.
  std::string APPNAME() const;
  uint16_t BROWSERSTYLESET(std::optional<uint16_t> style = std::nullopt) override;
  void BROWSERSTYLEINIT(StyledBrowser& browser) override;
  std::string USERPOINTERGET() const override;
  void BACKGROUNDTASKS() override;
  void backgroundTasks(bool active) override { BACKGROUNDTASKSACTIVE = active; }
  KELAPP& MAILCHECK();
  // The suggestion box over the shell window, modal (windownames::DLGSUGGESTIONBOX, a
  // KELSHELLWINDOW::SuggestionBoxClass opener); in a program without it, the status bar says
  // that it could not be opened.
  void SUGGESTIONBOX() override;
  // {name, company} recorded at installation (AppData "UserName" and "Company").
  std::vector<std::string> CLIENTGET() const;
  bool ISWORKSTATION() const;
  bool KELSYSTEM() const override;
  void DBGWRITE(const std::string& text) override;
  std::string ERRORID() const override;
  virtual bool ARCHIVEDATABASE(const ::Value& a, const ::Value& b, const ::Value& c);
  virtual void CLEARALLNOTES() {}
  std::string SYSIDNAMETITLE() const override;

  // ---- the masters and the shell, as the interfaces hand them out ----
  ::SYSID* identity() const override { return SYSID.get(); }
  ::USERMASTER* userMaster() const override { return USERMASTER.get(); }
  app::UserOptions& options() override { return *this; }
  const app::UserOptions& options() const override { return *this; }
  bool installPathBrowse() const override { return INSTALLPATHBROWSE; }
  std::string webPage() const override { return WEBPAGE; }
  data::DATAMASTER* dataMaster() const override { return DATAMASTER.get(); }
  ::ERRORMASTER* errorMaster() const override { return ERRORMASTER.get(); }
  ::WINDOWMASTER* windowMaster() const override { return WINDOWMASTER.get(); }
  gui::ShellWindow* SHELLWINGET() const override { return SHELLWIN.data(); }
  void forgetShell(const gui::ShellWindow* shell) override;
  ::Value& handOver() override { return SYSDATA; }
  bool unattended() const override { return AUTOPILOT; }
  // The application object as data/ sees it (data::DataApp, made in kelapp.cpp); the masters
  // hold it.
  data::DataApp& dataSide() override { return *dataSide_; }
  // The application's lookup lists as data/ reads them: the topics {description, code} and the
  // four category descriptions (bits 1, 2, 4, 8). The framework has none; the application's
  // object answers from its own lists.
  virtual std::vector<std::pair<std::string, std::string>> attributesForData() const { return {}; }
  virtual std::vector<std::string> categoriesForData() const { return {}; }

  // ---- what the dialogs ask (app::DialogApp) ----
  QWidget* dialogOwner() const override;
  // While the desktop session ends (log-out, SIGTERM) no box may wait for an answer: the session
  // manager would kill the program inside it, before the rest of its exit. What a box would say
  // goes to the log then.
  bool boxWithheld(const std::string& caption, const std::string& text) override;
  KELPRINTINGDEVICE* printingDevice() override { return PRINTDEV.get(); }
  // Through the shell window's SHELLFILEOPEN when there is one.
  bool SHELLFILEOPEN(const std::string& file, const std::string& title, int showCommand) override;

  // The player of named sounds (tests point it at their own player program).
  SoundPlayer& soundPlayer() { return *sound_; }

 private:
  bool network_ = false;
  bool completedWithoutRun_ = false;  // the start did all it was asked without running
  bool debugOn_ = false;
  uint16_t colorMode_ = 0;
  std::unique_ptr<SoundPlayer> sound_;
  std::unique_ptr<KELDEBUG> debugLog_;
  std::unique_ptr<data::DataApp> dataSide_;
  core::AppInterface* previousCore_ = nullptr;
  data::DataApp* previousData_ = nullptr;
  gui::AppObject* previousGui_ = nullptr;
};
