/*
 * Holds the running application together: it builds the masters and data servers, registers itself
 * as the object through which the GUI, core and data layers reach them, runs the message loop and
 * takes everything down again. DataSide answers the data layer from the same masters, with
 * fallbacks for one that is not there yet or has gone. The constructor registers, SETUPMASTERS
 * creates the masters, SYSFILES opens the servers on the data folder, EXEC runs the loop, and
 * APPEXIT and the destructor release. A null pointer is the ordinary sign that a part is not
 * available, so new code must test for it.
 */
#include "app/kelapp.h"

#include <filesystem>

#include <QGuiApplication>
#include <QScreen>

#include "app/errormaster.h"
#include "app/dlgask4.h"
#include "app/emaildata.h"
#include "app/errorreport.h"
#include "app/keldebug.h"
#include "app/kelshellwindow.h"
#include "app/msgbox.h"
#include "app/soundplayer.h"
#include "app/start.h"
#include "app/styled_browser.h"
#include "app/usermaster.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/keldate.h"
#include "core/keltoken.h"
#include "core/sysid.h"
#include "data/appuser.h"
#include "data/clientmaster.h"
#include "data/datamaster.h"
#include "data/datemaster.h"
#include "data/ds_syscodes.h"
#include "data/ds_syshelp.h"
#include "data/ds_syslocks.h"
#include "data/ds_systables.h"
#include "platform/gui/kelprintingdevice.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/system/file_system.h"
#include "platform/system/memory_status.h"
#include "platform/system/process_arguments.h"
#include "platform/runtime/text_basics.h"

namespace {

// True only while EXEC's loop runs. It is file-wide, so every KELAPP object sees the same state.
bool messageLoopRunning = false;

// data/'s view of the application object: the table services' questions answered from the
// application object's masters, identity and fields.
class DataSide final : public data::DataApp {
 public:
  explicit DataSide(KELAPP& app) : app_(app) {}

  bool NETWORK() const override { return app_.NETWORK(); }
  std::string NETMSGGET(int32_t code) const override { return app_.NETMSGGET(code); }

  void SIBMESSAGEWRITE(const std::string& keyPrefix, uint16_t bit) override {
    if (app_.WINDOWMASTER) app_.WINDOWMASTER->SIBMESSAGEWRITE(keyPrefix, bit);
  }
  void SIBDESTROY(const std::string& key) override {
    if (app_.WINDOWMASTER) app_.WINDOWMASTER->SIBDESTROY(key);
  }

  void ERRBOX(const std::string& text, bool show, bool ask) override {
    if (app_.ERRORMASTER) {
      app_.ERRORMASTER->ERRBOX(text, show, ask);
      return;
    }
    // Before the error master exists the text can only be shown.
    if (show && !app_.AUTOPILOT) {
      if (ask)
        ::ERRBOX(text, std::string("SYSTEM ERROR"), BoxButtons{{"&CONTINUE", ""}, {"&ABORT", ""}},
                 std::string("ALERT"));
      else ::ERRBOX(text, std::string("SYSTEM ERROR"), std::nullopt, std::string("ALERT"));
    }
  }
  bool ERRLOGWRITE(const std::string& text) override { return app_.ERRORMASTER && app_.ERRORMASTER->ERRLOGWRITE(text); }
  bool REPAIRLOGWRITE(const std::string& text) override {
    return app_.ERRORMASTER && app_.ERRORMASTER->REPAIRLOGWRITE(text);
  }
  // Answers whether the caller must stop. With no error master nothing can keep an answer, so the
  // box then offers no choice and the result is true.
  bool ERRBOXBREAK(const std::string& text) override {
    ERRORMASTER* errors = app_.ERRORMASTER.get();
    if (!errors) {
      ERRBOX(text, true, false);
      return true;
    }
    // An unattended run shows no box: it stops at the first error instead of going on blind.
    const bool kept = errors->AUTOBREAKONERROR;
    errors->AUTOBREAKONERROR = true;
    errors->ERRBOX(text, true, true);
    // The setting was changed for this one box only; later boxes follow the old value again.
    // ERRBREAK has to come after ERRBOX, since it hands out the answer that box left and clears
    // it.
    errors->AUTOBREAKONERROR = kept;
    return errors->ERRBREAK();
  }

  std::string SYSIDNAME() const override { return app_.SYSID ? app_.SYSID->NAME() : std::string(APP_SHORTNAME); }
  std::string SYSIDNAMETITLE() const override { return app_.SYSIDNAMETITLE(); }
  bool KELSYSTEM() const override { return app_.KELSYSTEM(); }
  std::string SYSIDID() const override { return app_.SYSID ? app_.SYSID->ID() : std::string("KEL"); }

  std::string ASK4(const std::string& prompt, const std::string& startText) override {
    return ::ASK4(prompt, startText);
  }

  void SYSFILES(bool codes, bool tables, bool help) override { app_.SYSFILES(codes, tables, help); }
  data::DS_SYSTABLES* TABLES() override { return app_.TABLES.get(); }
  data::DS_SYSLOCKS* NETLOCKS() override { return app_.NETLOCKS.get(); }

  std::string PATHSYS() const override { return validPaths() ? app_.DATAMASTER->PATHSYS() : std::string(); }
  std::string PATHRPT() const override { return validPaths() ? app_.DATAMASTER->PATHRPT() : std::string(); }
  std::string PATHARC() const override { return validPaths() ? app_.DATAMASTER->PATHARC() : std::string(); }

  bool CONFIRMDELETIONS() const override { return app_.CONFIRMDELETIONS; }
  std::vector<std::pair<std::string, std::string>> ATTRIBUTESARRAY() const override { return app_.attributesForData(); }
  std::vector<std::string> CATEGORYARRAY() const override { return app_.categoriesForData(); }

  std::string PTRNEXTGET(const std::string& counter, const data::CodeHolder* holder) override {
    // Starts from the failure code, so a counter file that is absent or not open takes the same
    // logged path as a failed PTRNEXT.
    std::string code = data::DS_SYSCODES::FAILED;
    if (app_.POINTERS && app_.POINTERS->USED()) code = app_.POINTERS->PTRNEXT(counter, holder);
    if (data::DS_SYSCODES::isFailure(code)) ERRLOGWRITE("ERROR in PtrNext Method!!");
    return code;
  }
  std::vector<std::string> PTRRESERVEGET(const std::vector<std::pair<std::string, uint32_t>>& blocks,
                                         const data::CodeHolder* holder) override {
    std::vector<std::string> firsts;
    if (app_.POINTERS && app_.POINTERS->USED()) firsts = app_.POINTERS->PTRRESERVE(blocks, holder);
    if (firsts.empty()) ERRLOGWRITE("ERROR in PtrNext Method!!");
    return firsts;
  }
  std::string STATIONID() const override { return app_.USERMASTER ? app_.USERMASTER->STATIONID : std::string("xx"); }
  std::string LOGGER() const override { return app_.USERMASTER ? app_.USERMASTER->LOGGER : std::string(); }

 private:
  bool validPaths() const { return app_.DATAMASTER && app_.DATAMASTER->PATHSVALID(); }

  KELAPP& app_;
};

}  // namespace

// ---- construction --------------------------------------------------------------------------

KELAPP::KELAPP() : sound_(std::make_unique<SoundPlayer>()), dataSide_(std::make_unique<DataSide>(*this)) {
  // The GUI application must exist before this object registers with it. The three calls that
  // return the previous holder have it kept, so the destructor can put it back; for the services
  // pointer none is kept, and the destructor sets it to null.
  gui::Application::ensure();
  previousGui_ = gui::Application::setAppObject(this);
  previousCore_ = core::setRunningApp(this);
  previousData_ = data::setDataApp(dataSide_.get());
  app::setServices(this);
  PRINTDEV = std::make_unique<KELPRINTINGDEVICE>();
  EMAILVALID = EMAILDATA::EMAILVALID();
}

KELAPP::~KELAPP() {
  // The servers and masters go first, while data/ still reaches this object through them.
  POINTERS.reset();
  // When APPEXITDLL has run, it has already emptied the other servers and masters; DATAMASTER and
  // WINDOWMASTER are left for this place.
  TABLES.reset();
  HELPSERVER.reset();
  NETLOCKS.reset();
  CLIENTMASTER.reset();
  WINDOWMASTER.reset();
  DATEMASTER.reset();
  USERMASTER.reset();
  ERRORMASTER.reset();
  DATAMASTER.reset();
  debugLog_.reset();
  // Each registration is undone only while it still points to this object; one that another object
  // has since taken over is left alone.
  if (app::services() == this) app::setServices(nullptr);
  if (gui::Application::appObject() == this) gui::Application::setAppObject(previousGui_);
  if (&core::runningApp() == static_cast<core::AppInterface*>(this)) core::setRunningApp(previousCore_);
  if (&data::dataApp() == dataSide_.get()) data::setDataApp(previousData_);
}

// Null both when no services are registered and when they belong to a type other than KELAPP.
KELAPP* KELAPP::running() { return dynamic_cast<KELAPP*>(app::services()); }

void KELAPP::SETUPRUNTIME() {
  runtime::setTwelveHourClock(true);
  runtime::setAmPmTexts("am", "pm");
  runtime::setDecimals(2);
  runtime::setDeletedHidden(true);
  // The epoch moves with the calendar: a start in 2003 sets 1953.
  runtime::setDateEpoch(Date::today().year() - 50);
  runtime::setFixedDecimals(true);
  runtime::setUniqueKeys(false);
  runtime::setExclusiveDefault(false);
  runtime::setDefaultDriver("DBFCDX");
}

std::string KELAPP::COMMANDLINESTRING() const {
  std::string text = text::trim(sys::ProcessArguments::commandLine());
  std::erase(text, '"');
  return text;
}

void KELAPP::SETUPMASTERS(std::unique_ptr<::SYSID> identity, const std::vector<std::string>& cascadingTypes,
                          const std::vector<std::string>& stateNames) {
  SYSID = std::move(identity);
  DATAMASTER = std::make_unique<data::DATAMASTER>(&dataSide());
  // The leading :: is needed: within KELAPP the bare name means the member pointer, not the class.
  ERRORMASTER = std::make_unique<::ERRORMASTER>(&dataSide(), this, this);
  USERMASTER = std::make_unique<::USERMASTER>(&dataSide(), this);
  DATEMASTER = std::make_unique<data::DATEMASTER>(&dataSide());
  WINDOWMASTER = std::make_unique<::WINDOWMASTER>(&dataSide(), this, cascadingTypes, stateNames);
  CLIENTMASTER = std::make_unique<data::CLIENTMASTER>(&dataSide());
  // Cleared first, so a second set-up does not append the texts twice. Entry n - 1 holds the text
  // of code -n, the layout NETMSGGET counts on: code -3 is entry 2.
  ADLLMESSAGES.clear();
  for (int n = 1; n <= 16; ++n) ADLLMESSAGES.push_back(data::frameworkActivityText(-n));
}

void KELAPP::SYSFILES(bool codes, bool tables, bool help) {
  const std::string folder = dataSide().PATHSYS();
  // A server already there is destroyed only after its successor has been constructed, because the
  // assignment comes last. The lock register cannot overlap like that, hence its reset by hand
  // below.
  if (codes) POINTERS = std::make_unique<data::DS_SYSCODES>(folder);
  if (tables) TABLES = std::make_unique<data::DS_SYSTABLES>(folder);
  if (help) HELPSERVER = std::make_unique<data::DS_SYSHELP>(folder);
  if (network_) {
    // The register opens before the log-on, but its rows and its lock name the station: the
    // station number is read now.
    if (USERMASTER && USERMASTER->STATIONID.empty()) USERMASTER->SETUP(USERMASTER->SECURITYLEVEL);
    NETLOCKS.reset();  // a register opened before lets go of the station's lock first
    NETLOCKS = std::make_unique<data::DS_SYSLOCKS>(folder, "00", 1.5, &dataSide());
    // A register whose station does not open is dropped, so users of NETLOCKS must expect null
    // even on a network.
    if (!NETLOCKS->STATIONOPEN()) NETLOCKS.reset();
  }
}

// Gives for example "QIV-3-", the date and ".dbg" in the error folder. Without a user master the
// station reads "xx"; with one that has not read its number yet the part is empty and two dashes
// meet, as in "QIV--".
std::string KELAPP::debugFileName() const {
  const std::string station = USERMASTER ? USERMASTER->STATIONID : std::string("xx");
  const std::string id = SYSID ? SYSID->ID() : std::string();
  std::string folder;
  if (ERRORMASTER) {
    folder = ERRORMASTER->errorFolder();
  } else {
    // Before :: only types and namespaces are looked up, so this reaches the class although a
    // member has the same name, and the static method needs no error master to exist.
    const std::string working = ERRORMASTER::workingFolder();
    folder = sys::folderExists(working + "error/") ? working + "error/" : working;
  }
  return folder + id + "-" + station + "-" + KELDATE().DTOS(2) + ".dbg";
}

void KELAPP::DEBUGSETUP(const std::string& fileName) {
  debugLog_ = std::make_unique<KELDEBUG>(this, fileName.empty() ? debugFileName() : fileName, KELSYSTEM());
}

// ---- the message loop ----------------------------------------------------------------------

int KELAPP::EXEC() {
  // A run the error handler broke out of during start-up never enters the loop.
  if (ERR_BREAKPENDING()) return 0;
  messageLoopRunning = true;
  const int code = gui::Application::ensure().runLoop();
  messageLoopRunning = false;
  return code;
}

// Qt remembers a request to quit made while no loop runs and ends the next loop at once,
// which would close the next dialog before the user sees it.
void KELAPP::QUIT() {
  if (messageLoopRunning) gui::Application::quitLoop(0);
}

bool KELAPP::inMessageLoop() { return messageLoopRunning; }

// ---- shut-down -----------------------------------------------------------------------------

void KELAPP::APPEXIT() {
  // The debug log closes before the masters go, so DBGWRITE calls made during the rest of the exit
  // are ignored.
  APPEXITING = true;
  DEBUGCLOSE();
  APPEXITDLL();
}

void KELAPP::EMAILEXIT() {
  // These tests can still pass after APPEXITDLL, which keeps the data master and the identity; the
  // error master is used below only through a static method.
  if (!DATAMASTER || !DATAMASTER->PATHSVALID() || !SYSID) return;
  const std::string folder = DATAMASTER->PATHERR();
  // Only the error master's own logs go out: a link or a foreign file in the error folder is
  // neither mailed nor deleted. They are opened and checked now, and the mail reads them from
  // these open files, whatever is put under their names while the question waits.
  const auto reports = ERRORMASTER::REPORTFILES(folder, SYSID->NAME());
  if (reports.empty()) return;
  if (!MSGBOX("A system Debug or Error Report has been generated.  May we send it to Quorva Software Systems now?",
              "INTERNAL SYSTEM MESSAGE",
              BoxButtons{{"&SEND", "Active Internet Connection required"},
                         {"&CANCEL", "Do not send at this time; we'll send later"}}))
    return;

  const std::string crlf = "\r\n";
  EMAILDATA mail(SYSID->ID() + "\\" + SYSID->NAME() + "\\AppData",
                 {{"Version Installed", "InstallVersion"}, {"Company", "Company"}});
  // The mail and this list share the same open files; the list is needed again after sending, to
  // decide what may be deleted.
  mail.EFILESATTACH = reports;
  mail.ESUBJECT = SYSID->NAMETITLE() + " Error Report Attached";
  mail.EMAILFOOTER += crlf + "Version Current: " + SYSID->VERSION() + crlf + mail.REGDATAASSTRING(true);
  mail.EMAILBODY = "AUTO-ERROR REPORT for " + SYSID->NAMETITLE() + ", " + KELDATE().SAYDATEWITHDAYTIME();
  // The user who chose SEND learns why it did not go (no account, the server); the reports
  // wait for the next exit.
  mail.SMTPSEND(true);
  // Only what went out is deleted; a report that cannot be removed is sent again next time. A
  // name that no longer holds the report that was mailed (another file, a link) stays.
  if (mail.SMTPSUCCESS)
    for (const auto& report : reports)
      if (report->isStillAt(report->path())) sys::removeFile(report->path());
  mail.CLEANUP();
}

KELAPP& KELAPP::DEBUGCLOSE() {
  if (debugLog_) debugLog_->CLOSE();
  debugLog_.reset();
  return *this;
}

KELAPP& KELAPP::WINRESOURCESCLOSE() {
  WINRESOURCESDESTROY(APPDRAWOBJECTS);
  return *this;
}

void KELAPP::WINRESOURCESDESTROY(std::vector<std::function<void()>>& objects) {
  // Runs in list order and skips empty entries. The list itself is not cleared, so another call
  // runs the same functions again.
  for (auto& destroy : objects)
    if (destroy) destroy();
}

// Releases the parts in a fixed order. The user master cleans up while the error master is still
// there to log for it; once that one is gone, DataSide's ERRLOGWRITE answers false and its ERRBOX
// can only show the text. The pointers are emptied as it goes, so a second run skips what the
// first released.
KELAPP& KELAPP::APPEXITDLL() {
  WINRESOURCESCLOSE();
  CLIENTMASTER.reset();
  if (USERMASTER) {
    USERMASTER->CLEANUP();
    USERMASTER.reset();
  }
  if (ERRORMASTER) {
    ERRORMASTER->CLEANUP();
    ERRORMASTER.reset();
  }
  if (DATEMASTER) {
    DATEMASTER->CLEANUP();
    DATEMASTER.reset();
  }
  AAPPMESSAGES.clear();
  ADLLMESSAGES.clear();
  SYSDATA = ::Value();
  if (HELPSERVER) {
    HELPSERVER->CLOSE();
    HELPSERVER.reset();
  }
  if (TABLES) {
    TABLES->CLOSE();
    TABLES.reset();
  }
  if (POINTERS) {
    POINTERS->CLOSE();
    POINTERS.reset();
  }
  if (NETLOCKS) {
    NETLOCKS->CLOSE();
    NETLOCKS.reset();
  }
  SHELLWIN = nullptr;
  SHELLTEXTARRAY.clear();
  PRINTDEV.reset();
  // Last, so the loop is asked to end only after the parts above are released; when no loop runs
  // this does nothing.
  QUIT();
  return *this;
}

// ---- services ------------------------------------------------------------------------------

void KELAPP::SCREENCHECK(QSize minimum) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize size = screen->size();
  // Both sides must reach the minimum: with 800 by 600 asked for, a screen of 1024 by 480 still
  // brings the box.
  if (size.height() >= minimum.height() && size.width() >= minimum.width()) return;
  HELPBOX("Screen has poor resolution for " + SYSIDNAMETITLE() +
              ".  Check expanding the Monitor Resolution (if available) under "
              "Control Panel->Display->Settings.  " +
              "For now, if needed, note that ALT-X will close any Window.",
          "SCREEN DIMENSION " + SAYDIMENSION(size));
}

void KELAPP::MEMORYALERT(const std::string& where) {
  ::ERRBOX("(" + where + ") Dynamic Memory Resources are very low! Please close some Windows!",
           std::string("MEMORY LOW WARNING"));
}

void KELAPP::memoryTrap(const std::string& where, const runtime::RuntimeError& error) {
  MEMORYALERT(where);
  // The error passed in is const, so a copy takes the addition: for where = "PRINT" the logged
  // description ends in the identity's name and ":Internal Memory Trap:PRINT>".
  runtime::RuntimeError report = error;
  const std::string name = SYSID ? SYSID->NAME() : std::string();
  report.setDescription(report.description() + "<" + name + ":Internal Memory Trap:" + where + ">");
  if (ERRORMASTER) ERRORMASTER->ERROBJECTWRITE(report);
}

void KELAPP::TASKBAR(uint16_t /*show*/) {}

void KELAPP::MSG24(const std::string& text) {
  if (!SHELLWIN) return;
  if (ENABLEMSG24) SHELLWIN->statusMessage(text, 3);
  else if (gui::StatusBar* bar = SHELLWIN->statusBarPanes()) bar->setMessage(text, gui::StatusBar::Control);
}

void KELAPP::ERR24(const std::string& text, const std::string& sound) {
  if (SHELLWIN) {
    if (ENABLEMSG24) SHELLWIN->statusMessage(text, 4);
    else if (gui::StatusBar* bar = SHELLWIN->statusBarPanes()) bar->setMessage(text, gui::StatusBar::Control);
  }
  // The sound is asked for even when there is no shell to show the text.
  PLAYSOUND(sound);
}

void KELAPP::PLAYSOUND(const std::string& sound) {
  if (sound.empty() || !SOUNDACTIVE || !DATAMASTER || !DATAMASTER->PATHSVALID()) return;
  const std::string file = SoundPlayer::waveFile(DATAMASTER->PATHMEDIA(), sound);
  if (!file.empty()) sound_->play(file);
}

std::string KELAPP::NETMSGGET(int32_t code) const {
  // The code is widened before its sign is turned, because the negative of the smallest int32_t
  // does not fit in 32 bits. Code -3 reads entry 2 here and code 3 reads entry 2 of the other
  // list; 0 and codes past the end fall through to the built-in text.
  if (code < 0 && static_cast<std::size_t>(-static_cast<int64_t>(code)) <= ADLLMESSAGES.size())
    return ADLLMESSAGES[static_cast<std::size_t>(-static_cast<int64_t>(code)) - 1];
  if (code > 0 && static_cast<std::size_t>(code) <= AAPPMESSAGES.size())
    return AAPPMESSAGES[static_cast<std::size_t>(code) - 1];
  // Before the lists are filled the built-in texts answer, so lock messages read the same.
  return data::frameworkActivityText(code);
}

void KELAPP::ERRMSG(uint32_t code) {
  const char* text = code == 1 ? ERRMSG1 : code == 2 ? ERRMSG2 : code == 3 ? ERRMSG3 : nullptr;
  if (text) ::ERRBOX(text, SYSIDNAMETITLE());
}

// Moves one file from the mail folder to the local netmail folder and shows it there. Copying and
// then deleting also works between two drives, where a plain rename fails.
void KELAPP::MAILCHECKSUB(const std::string& fileName) {
  if (!DATAMASTER || !DATAMASTER->PATHSVALID() || fileName.empty()) return;
  const std::string source = DATAMASTER->PATHMAIL() + fileName;
  if (!sys::fileExists(source)) return;
  const std::string folder = ERRORMASTER::workingFolder() + "netmail/";
  const std::string target = folder + fileName;
  std::error_code error;
  std::filesystem::create_directories(sys::resolvePath(folder), error);
  // A failure here or in the copy returns with the source still in place, so the next check can
  // try again.
  if (error) return;
  std::filesystem::copy_file(sys::resolvePath(source), sys::resolvePath(target),
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) return;
  // The order matters: the source goes only after the copy has succeeded and the sync has been
  // asked for, or a crash in between could lose the message.
  sys::syncFolderOf(sys::resolvePath(target));
  sys::removeFile(sys::resolvePath(source));
  showFile(sys::resolvePath(target));
}

void KELAPP::AUTOHELPMARK(QWidget* /*control*/) {}

std::string KELAPP::HELPGET(const std::string& code) {
  return HELPSERVER && HELPSERVER->USED() ? HELPSERVER->HELPGET(code) : std::string();
}

void KELAPP::HELPCONTROL(QWidget* window, const std::string& helpContext) {
  // A dynamic_cast of a null pointer gives null, so a missing shell and a shell of another class
  // both take the base class's way. SHELLFILEOPEN relies on the same.
  if (auto* shell = dynamic_cast<KELSHELLWINDOW*>(SHELLWIN.data())) shell->HELPCONTROL(window, helpContext);
  else DialogApp::HELPCONTROL(window, helpContext);
}

void KELAPP::APPREPORT(const Array& /*data*/, const std::string& /*text*/) {}

bool KELAPP::DESKTOPMENU(uint32_t /*itemId*/) { return false; }

namespace {
// Null when there is no shell, no menu, or a menu that is no EditItemsMenu; the edit count is kept
// all the same.
EditItemsMenu* editItemsMenu(const gui::ShellWindow* shell) {
  return shell ? dynamic_cast<EditItemsMenu*>(shell->mainMenu()) : nullptr;
}
}  // namespace

void KELAPP::EDITCOUNTINC() {
  ++EDITCOUNT;
  // Told on every increment, while EDITCOUNTDEC tells the menu only at zero: with two edits open,
  // ending one changes nothing and ending the second calls EDITITEMS(1). Each increment therefore
  // needs its decrement.
  if (EditItemsMenu* menu = editItemsMenu(SHELLWIN.data())) menu->EDITITEMS(0);
}

void KELAPP::EDITCOUNTDEC() {
  --EDITCOUNT;
  if (EDITCOUNT == 0)
    if (EditItemsMenu* menu = editItemsMenu(SHELLWIN.data())) menu->EDITITEMS(1);
}

std::vector<std::string> KELAPP::COMMANDLINEARRAY() const {
  const std::string line = COMMANDLINESTRING();
  if (line.empty()) return {};
  return KELTOKEN(line, std::string(" ")).ASARRAY();
}

std::string KELAPP::APPNAME() const {
  std::string text = COMMANDLINESTRING();
  // For "C:\KEL\QIV.EXE /X" the cut at the blank gives "C:\KEL\QIV.EXE", the last separator leaves
  // "QIV.EXE" and the first dot "QIV". The colon matters only without a separator, as in
  // "C:QIV.EXE". With no blank, substr keeps the whole text.
  text = text.substr(0, text.find(' '));
  if (const auto slash = text.find_last_of("/\\"); slash != std::string::npos) text = text.substr(slash + 1);
  else if (const auto colon = text.find(':'); colon != std::string::npos) text = text.substr(colon + 1);
  // A program name without an extension is the name itself.
  return text.substr(0, text.find('.'));
}

void KELAPP::BROWSERSTYLEINIT(StyledBrowser& browser) {
  uint16_t style = BROWSERSTYLE;
  // The number packs two choices: 2 or more asks for the green bar, and a rest of 1 passes true to
  // GRIDINIT. So 0 is neither, 1 the grid flag alone, 2 the bar alone and 3 both.
  if (style >= 2) {
    browser.GREENBARINIT();
    style = uint16_t(style - 2);
  }
  browser.GRIDINIT(style == 1);
}

uint16_t KELAPP::BROWSERSTYLESET(std::optional<uint16_t> style) {
  const uint16_t previous = BROWSERSTYLE;
  if (style) BROWSERSTYLE = *style;
  return previous;
}

std::string KELAPP::USERPOINTERGET() const {
  return USERMASTER && USERMASTER->USER ? USERMASTER->USER->ACTIONPOINTER : std::string();
}

void KELAPP::BACKGROUNDTASKS() {
  if (!BACKGROUNDTASKSACTIVE || !USERMASTER || !USERMASTER->USER || !USERMASTER->USER->DISPLAYMEMORY || !SHELLWIN)
    return;
  gui::StatusBar* bar = SHELLWIN->statusBarPanes();
  if (!bar) return;
  const sys::MemoryStatus memory = sys::memoryStatus();
  if (!memory.systemKnown) return;
  // Whole division drops the rest: 2,097,151 shows as "2047K Free".
  const uint64_t freeKb = memory.freeRam / 1024;
  bar->setMemoryText(std::to_string(freeKb) + "K Free");
}

KELAPP& KELAPP::MAILCHECK() {
  if (ISSERVER || !USERMASTER) return *this;
  // Two names are tried: with logger JD and station 3, "JD.txt" and then "JD3.txt".
  MAILCHECKSUB(USERMASTER->LOGGER + ".txt");
  MAILCHECKSUB(USERMASTER->LOGGER + USERMASTER->STATIONID + ".txt");
  return *this;
}

void KELAPP::SUGGESTIONBOX() {
  using SuggestionBox = KELSHELLWINDOW::SuggestionBoxClass;
  // The opener is looked up by window name, so it may be missing or hold an empty function; both
  // are tested before the call.
  const SuggestionBox* box = WindowRegistry::opener<SuggestionBox>(windownames::DLGSUGGESTIONBOX);
  if (auto* shell = qobject_cast<KELSHELLWINDOW*>(SHELLWINGET()); shell && box && *box) (*box)(*shell);
  else  // only a program built without the tools library has no suggestion box
    ERR24("The Suggestion Box could not be opened.", "CLICK");
}

std::vector<std::string> KELAPP::CLIENTGET() const {
  if (!SYSID) return {"", ""};
  return SYSID->REGISTRYAPPGET({"UserName", "Company"});
}

bool KELAPP::ISWORKSTATION() const { return !ISSERVER && !KELSYSTEM(); }

bool KELAPP::KELSYSTEM() const { return SYSID && SYSID->KELSYSTEM; }

void KELAPP::DBGWRITE(const std::string& text) {
  // Before DEBUGSETUP and after DEBUGCLOSE there is no log to write to.
  if (debugLog_) debugLog_->SAY(text);
}

std::string KELAPP::ERRORID() const {
  if (!SYSID) return "App:SysID is NULL_OBJECT";
  return SYSID->ID() + ":" + SYSID->NAME() + ", v" + SYSID->VERSION();
}

bool KELAPP::ARCHIVEDATABASE(const ::Value&, const ::Value&, const ::Value&) { return false; }

bool KELAPP::SHELLFILEOPEN(const std::string& file, const std::string& title, int showCommand) {
  if (auto* shell = dynamic_cast<KELSHELLWINDOW*>(SHELLWIN.data()))
    return shell->SHELLFILEOPEN(file, title, showCommand);
  return DialogApp::SHELLFILEOPEN(file, title, showCommand);
}

// ---- identity and shell -------------------------------------------------------------------------

std::string KELAPP::SYSIDNAMETITLE() const { return SYSID ? SYSID->NAMETITLE(false) : std::string(APP_SHORTNAME); }

void KELAPP::forgetShell(const gui::ShellWindow* shell) {
  // Only the shell in use is forgotten; a late call for one already replaced leaves the new shell
  // in place.
  if (SHELLWIN == shell) SHELLWIN = nullptr;
}

QWidget* KELAPP::dialogOwner() const { return SHELLWIN.data(); }

bool KELAPP::boxWithheld(const std::string& caption, const std::string& text) {
  const auto* shell = dynamic_cast<const KELSHELLWINDOW*>(SHELLWIN.data());
  if (!shell || !shell->endingSession()) return false;
  // Line breaks become blanks, so caption and text make one line in the log. Without an error
  // master the text is not kept, yet the box stays withheld.
  if (ERRORMASTER) ERRORMASTER->INFOLOGWRITE(caption + ": " + text::replaceAll(text, "\r\n", " "));
  return true;
}
