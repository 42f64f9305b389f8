// KELAPP: the framework's application object. Exactly one exists per process: the entry
// function (start.h) creates it as the application's subclass (QIVAPP) and runs its START.
// It is the root of ownership: it holds the identity, the six masters, the system-table
// servers, the shell window and the settings flags the rest of the framework reads, and it is
// what core/ (core::AppInterface), the dialogs (app::DialogApp), the GUI layer (gui::AppObject)
// and data/ (data::DataApp, through dataSide(), which forwards to the operations of the same
// names here) reach as "the running application object": its constructor makes it the running
// one for all four, its destructor clears them again.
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

#include "app/dialog_app.h"
#include "app/styled_browser.h"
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

namespace data {
class DATAMASTER;
class DATEMASTER;
class CLIENTMASTER;
class DS_SYSCODES;
struct CodeHolder;
class DS_SYSTABLES;
class DS_SYSHELP;
class DS_SYSLOCKS;
}  // namespace data

// The shell menu's side of the edit counter (the application's main menu implements it):
// 0 disables the items that must wait while a record is being edited, 1 enables them again.
class EditItemsMenu {
 public:
  virtual ~EditItemsMenu() = default;
  virtual void EDITITEMS(int mode) = 0;
};

class KELAPP : public gui::AppObject, public app::DialogApp {
 public:
  // The start-up failure texts of ERRMSG 1, 2 and 3.
  static constexpr const char* ERRMSG1 = "Opening DBFs Failed.  Application will QUIT.";
  static constexpr const char* ERRMSG2 = "EXITING System Database Application";
  static constexpr const char* ERRMSG3 = "EXITING System Database due to Version Check";

  // INIT: the running application object from now on (GUI layer, core, data, dialogs), with its
  // printing device. Every other field starts empty, FALSE or 0.
  KELAPP();
  ~KELAPP() override;
  KELAPP(const KELAPP&) = delete;
  KELAPP& operator=(const KELAPP&) = delete;

  // The running application object; nullptr when none.
  static KELAPP* running();
  // The application object as data/ sees it (its masters hold this).
  data::DataApp& dataSide() { return *dataSide_; }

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

  bool ISSERVER = false;
  bool AUTOPILOT = false;           // unattended: error boxes are not shown
  bool ENABLEMSG24 = false;         // status messages as coloured messages
  bool SOUNDACTIVE = false;         // named sounds are played
  bool APPEXITING = false;          // the application's exit has begun
  bool BACKGROUNDTASKSACTIVE = false;
  bool INSTALLPATHBROWSE = false;   // read by the installer's set-up dialog
  int32_t EDITCOUNT = 0;
  uint16_t BROWSERSTYLE = 0;
  uint16_t RPTFONTSIZE = 0;
  bool CONFIRMDELETIONS = false;
  bool USEHELPTIPS = false;
  bool USEMENUDESC = false;
  bool AUTOOPENQUERYVIEW = false;
  uint16_t LESSONSGUIDENO = 0;
  bool LESSONSGUIDETOGGLE = false;
  uint16_t LESSONSGUIDELOCK = 0;
  std::vector<std::string> ADLLMESSAGES;   // the framework's 16 activity texts
  std::vector<std::string> AAPPMESSAGES;   // the application's activity texts
  // Drawing objects to destroy at exit: each entry destroys its object when called.
  std::vector<std::function<void()>> APPDRAWOBJECTS;
  Array SHELLTEXTARRAY;
  ::Value SYSDATA;                  // a hand-over slot between windows
  std::string WEBPAGE;

  // Fields that other interfaces read through operations of the same name.
  void NETWORK(bool on) { network_ = on; }
  bool NETWORK() const { return network_; }
  void DEBUGON(bool on) { debugOn_ = on; }
  bool DEBUGON() const override { return debugOn_; }
  void COLORMODE(uint16_t mode) { colorMode_ = mode; }
  uint16_t COLORMODE() const override { return colorMode_; }

  // ---- construction and start-up ----
  // The subclass's whole start-up; returns when start-up gave up or the message loop ended.
  virtual void START(const std::string& shortName) = 0;
  // The process-wide runtime settings: 12-hour clock with "am"/"pm", 2 fixed decimals, deleted
  // records hidden, date epoch this year - 50, unique keys off, shared opening, "DBFCDX".
  void SETUPRUNTIME();
  KELAPP& COLDBOOT() { return *this; }
  // The command line with blanks trimmed and every double quote removed.
  std::string COMMANDLINESTRING() const;
  // Stores the identity and creates the masters (data, error, user, date, window, client) and
  // the framework's activity texts.
  virtual void SETUPMASTERS(std::unique_ptr<::SYSID> identity,
                            const std::vector<std::string>& cascadingTypes,
                            const std::vector<std::string>& stateNames);
  // Opens the requested system-table servers on the system folder; in network mode also the
  // lock register, node "00", time-out 1.5 s, which holds this station's lock for the run and
  // clears the rows an earlier run of the station left. A register that cannot be opened, or
  // whose station runs already elsewhere (the user has been told), leaves NETLOCKS empty.
  void SYSFILES(bool codes, bool tables, bool help);
  // The debug log. It is not available in this version: nothing is created or written.
  virtual void DEBUGSETUP(const std::string& fileName = {});
  // The debug log's file name as DEBUGSETUP builds it (ID-station-yymmdd.dbg in the working
  // folder's "error/" subfolder, or the working folder itself).
  std::string debugFileName() const;

  // ---- the message loop ----
  // Runs the GUI message loop until QUIT; answers its exit code.
  int EXEC();
  // Ends the message loop; nothing when it is not running (so that no later dialog's own loop
  // ends at once).
  void QUIT();
  // Whether the message loop of EXEC is running.
  static bool inMessageLoop();

  // ---- shut-down ----
  // The application's exit; the framework's: APPEXITING, DEBUGCLOSE, APPEXITDLL. The subclass
  // overrides it and ends in DEBUGCLOSE and APPEXITDLL.
  virtual void APPEXIT();
  // Offers the pending error reports for mailing. Mailing is not available in this version:
  // when reports are waiting, the status bar says where they are.
  KELAPP& EMAILEXIT();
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
  // The low-memory error box for a place ("Window Creation").
  virtual void MEMORYALERT(const std::string& where);
  // The desktop has no taskbar this program may hide: nothing happens.
  virtual void TASKBAR(uint16_t show);
  void MSG24(const std::string& text) override;
  void ERR24(const std::string& text, const std::string& sound) override;
  void PLAYSOUND(const std::string& sound) override;
  // The next code of the record-code counter, never one the holder's table holds already;
  // "ERROR" (logged) when none could be had.
  std::string PTRNEXTGET(const std::string& counter, const data::CodeHolder* holder = nullptr);
  // Blocks of codes of several counters in one locked step ({counter, count}): the first code
  // of each block; empty (logged) when they could not be had.
  std::vector<std::string> PTRRESERVEGET(const std::vector<std::pair<std::string, uint32_t>>& blocks);
  std::string NETMSGGET(int32_t code) const;
  // The start-up failure box of code 1, 2 or 3, captioned with the name and title.
  virtual void ERRMSG(uint32_t code);
  // Moves one network-message file from the data master's mail folder into the working
  // folder's "netmail/" and opens it with the desktop.
  virtual void MAILCHECKSUB(const std::string& fileName);
  // Records an auto-open check box; the framework keeps no auto-open flags (the application's
  // object does and overrides it).
  virtual void AUTOHELPMARK(QWidget* control);
  virtual std::string HELPGET(const std::string& code);
  virtual void APPREPORT(const Array& data, const std::string& text);
  bool DESKTOPMENU(uint32_t itemId) override;

  KELAPP& EDITCOUNTINC();
  KELAPP& EDITCOUNTDEC();
  // The command line's tokens split at blanks (program path first); empty for an empty line.
  std::vector<std::string> COMMANDLINEARRAY() const;
  // The program's file name without folder and extension.
  std::string APPNAME() const;
  // Stores the style when given; answers the previous one.
  uint16_t BROWSERSTYLESET(std::optional<uint16_t> style = std::nullopt);
  // Applies the stored style to a new grid: the green bar for 2 and 3, grid lines for 1 and 3.
  void BROWSERSTYLEINIT(StyledBrowser& browser);
  std::string USERPOINTERGET() const override;
  void BACKGROUNDTASKS() override;
  KELAPP& MAILCHECK();
  // The suggestion box over the shell window, modal (windownames::DLGSUGGESTIONBOX, a
  // KELSHELLWINDOW::SuggestionBoxClass opener); while no library registers it, the status bar
  // says that it is not available in this version.
  KELAPP& SUGGESTIONBOX();
  // {name, company} recorded at installation (AppData "UserName" and "Company").
  std::vector<std::string> CLIENTGET() const;
  bool ISWORKSTATION() const;
  bool KELSYSTEM() const override;
  void DBGWRITE(const std::string& text) override;
  gui::ShellWindow* SHELLWINGET() const { return SHELLWIN.data(); }
  // ID:NAME, vVERSION of the identity; "App:SysID is NULL_OBJECT" without one.
  std::string ERRORID() const;
  virtual bool ARCHIVEDATABASE(const ::Value& a, const ::Value& b, const ::Value& c);
  virtual void CLEARALLNOTES() {}

  // ---- what data/ asks (data::DataApp, through dataSide()) ----
  void SIBMESSAGEWRITE(const std::string& keyPrefix, uint16_t bit);
  // Closes the window of the key; false when it refused (an open edit).
  bool SIBDESTROY(const std::string& key);
  // The error master's ERRBOX; before it exists the text is only shown.
  void ERRBOX(const std::string& text, bool show = true, bool ask = false);
  // The error master's plain entry; false when there is no error master or the entry failed.
  bool ERRLOGWRITE(const std::string& text);
  // The error master's ERRBOX with "&CONTINUE" and "&ABORT", its break-on-error flag on for
  // the question, then ERRBREAK: true when the work must stop (always without an error master).
  bool ERRBOXBREAK(const std::string& text);
  std::string SYSIDNAME() const;
  std::string SYSIDNAMETITLE() const override;
  std::string SYSIDID() const;
  std::string ASK4(const std::string& prompt, const std::string& startText);
  std::string PATHSYS() const;
  std::string PATHRPT() const;
  std::string PATHARC() const;
  std::string STATIONID() const;
  // The logged-on user's code; "" without a user master.
  std::string LOGGER() const;
  // The application's lookup lists as data/ reads them: the topics {description, code} and the
  // four category descriptions (bits 1, 2, 4, 8). The framework has none; the application's
  // object answers from its own lists.
  virtual std::vector<std::pair<std::string, std::string>> attributesForData() const { return {}; }
  virtual std::vector<std::string> categoriesForData() const { return {}; }

  // ---- what the dialogs ask (app::DialogApp) ----
  QWidget* dialogOwner() const override;
  KELPRINTINGDEVICE* printingDevice() override { return PRINTDEV.get(); }
  // Through the shell window's SHELLFILEOPEN when there is one.
  bool SHELLFILEOPEN(const std::string& file, const std::string& title, int showCommand) override;

  // The player of named sounds (tests point it at their own player program).
  SoundPlayer& soundPlayer() { return *sound_; }

 private:
  bool network_ = false;
  bool debugOn_ = false;
  uint16_t colorMode_ = 0;
  std::unique_ptr<SoundPlayer> sound_;
  std::unique_ptr<data::DataApp> dataSide_;
  core::AppInterface* previousCore_ = nullptr;
  data::DataApp* previousData_ = nullptr;
  gui::AppObject* previousGui_ = nullptr;
};
