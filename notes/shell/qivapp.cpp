/*
 * Brings the application up to its first windows and takes it down again. STARTUP runs strictly in
 * sequence: startShell makes the masters and the shell that later steps use unchecked, the log-on
 * precedes the user's options, and the tables are open before SETUP reads the lookup lists from
 * them. EXECINIT then chooses between the welcome, the lessons guide and the saved windows. On
 * exit APPEXITSAVE leaves a flag behind, so that APPEXIT writes the options and help flags only
 * when that has not yet been done.
 */
#include "notes/shell/qivapp.h"

#include "app/autoopen.h"
#include "app/errormaster.h"
#include "app/kept_edits.h"
#include "app/msgbox.h"
#include "app/usermaster.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/kelcrypt.h"
#include "core/sysid.h"
#include "data/clientmaster.h"
#include "data/datamaster.h"
#include "data/datemaster.h"
#include "data/ds_notes.h"
#include "data/ds_projects.h"
#include "data/ds_syshelp.h"
#include "data/ds_systables.h"
#include "data/qivtables.h"
#include "notes/shell/qivmainmenu.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/system/settings_store.h"
#include "windows/window_controls.h"
#include "platform/gui/icon_classes.h"

namespace {

// The activity texts the application's locks name (1 to 10).
const std::vector<std::string>& activityTexts() {
  // The place in the list is the number a lock uses, so 3 is "printing Outline"; inserting or
  // reordering texts would change what existing numbers say.
  static const std::vector<std::string> texts{
      "deleting expired Notes", "defragmenting File", "printing Outline", "updating Note Topics",
      "reporting Topics usage", "updating Outline",   "merging Topics",   "removing a Topic",
      "date stamping a Note",   "encrypting a Note"};
  return texts;
}

}  // namespace

const std::vector<std::string>& QIVAPP::HELPSCREENS() {
  // Each id goes with the character at the same place in HELPSCREENDEFAULTS: nine ids, nine flags,
  // "!" starting at 0 and the others at 1. A new screen needs an entry in both.
  static const std::vector<std::string> ids{"!", "A", "QV", "ND", "OE", "Z", "ST", "L", "P"};
  return ids;
}

QIVAPP::QIVAPP() {
  AUTOOPEN::registerControls();
  windows::registerControls();
}

QIVAPP::~QIVAPP() {
  // The shell and its windows go before the masters they reach.
  shell_.reset();
}

QIVAPP* QIVAPP::running() { return dynamic_cast<QIVAPP*>(KELAPP::running()); }

// ---- start-up ------------------------------------------------------------------------------

bool QIVAPP::START(const std::string& shortName) {
  if (!STARTUP(shortName)) return false;
  EXEC();
  return true;
}

void QIVAPP::startShell(const std::string& shortName) {
  SETUPRUNTIME();
  AUTOPILOT = false;
  ENABLEMSG24 = true;
  NETWORK(false);
  INSTALLPATHBROWSE = false;

  auto identity = std::make_unique<::SYSID>("KEL", shortName, TITLE, DESCRIPTION, VERSION);
  // Everything read from the local identity stands before SETUPMASTERS, which takes it over; after
  // that call only SYSID may be used.
  WEBPAGE = identity->KEL.URL + "qiv.htm";
  DEBUGON(identity->KELSYSTEM);
  SETUPMASTERS(std::move(identity), {"N"}, {"TAG", "CRYPT", "ATTRIB"});

  shell_ = std::make_unique<QIVSHELLWINDOW>(this, QSize(780, 560));
  SHELLWIN = shell_.get();
  shell_->setCaption(SYSID->NAMETITLEDESC(false));
  shell_->setWindowIcon(ICON_PAPER());
  auto* menu = new QIVMAINMENU(shell_.get());
  menu->OWNERSET(shell_.get());
  shell_->setMainMenu(menu);
  auto* context = new QIVCONTEXTMENU(shell_.get());
  context->OWNERSET(shell_.get());
  shell_->setContextMenu(context);

  // White 25-point text with a black shadow; the flags 42 are 2 + 8 + 32, that is right, bottom
  // and on one line.
  SHELLTEXTARRAY = {::Value(SYSID->NAMETITLE(false)), ::Value(25), ::Value("W"), ::Value("K"), ::Value(42)};
}

void QIVAPP::settingsDamageTell() {
  const auto damage = sys::SettingsStore::current().takeDamageReport();
  if (!damage) return;
  const std::string text = damage->text(sys::SettingsStore::current().file());
  ERRBOX(text, std::string("SETTINGS FILE DAMAGED"));
}

bool QIVAPP::STARTUP(const std::string& shortName) {
  startShell(shortName);
  // Before the installation check, which reads the settings and would otherwise start from
  // what was left of them unannounced.
  settingsDamageTell();

  if (!SYSID->ISSETUPIIF(*this, shortName)) return false;
  if (!DATASETUP()) {
    ERRMSG(1);
    return false;
  }
  if (!VERSIONCHECK()) {
    ERRMSG(3);
    return false;
  }
  if (!USERMASTER->SETUP(0)) return false;
  // The four texts are the first days of the calendar quarters, without a year.
  DATEMASTER->SETUP({::Value("01/01/"), ::Value("04/01/"), ::Value("07/01/"), ::Value("10/01/")}, ::Date(2000, 8, 26));
  CLIENTMASTER->SETUP(shortName + " User", shortName + " User");
  if (!USERMASTER->LOGON(0)) {
    ERRMSG(2);
    return false;
  }
  // The options belong to a user, so they can be read only after the log-on has settled who that
  // is.
  USEROPTSSETUP();
  DEBUGSETUP();
  shell_->WALLPAPERSETUP(2);
  shell_->USEROPTSSETUP();
  ERRORMASTER->SETUP(USERMASTER->STATIONID);
  // DATASETUP opened the system tables; the remaining ones follow here, and a failure shows the
  // same message 1.
  if (!DATAMASTER->DBFOPENALL()) {
    ERRMSG(1);
    return false;
  }
  SETUP();
  // Comes after ERRORMASTER's set-up, whose folder and log it uses, and before EXECINIT opens the
  // first windows.
  keptEditsOffer();
  EXECINIT();
  return true;
}

void QIVAPP::keptEditsOffer() {
  for (const std::string& file : app::keptEditsToOffer(ERRORMASTER->ERRLOGFOLDER)) {
    // The box names the file as it is named once answered, which is the name it keeps.
    const uint16_t answer = MSGBOXEX(
        "The last session ended while a note was being edited: the edit was cancelled, and "
        "what was typed is kept in " +
            app::answeredKeptEditPath(file) + ".  Open it now?",
        std::string("UNSAVED EDIT KEPT"), BoxButtons{{"&OPEN", ""}, {"&NOT NOW", ""}}, std::string("ALERT"));
    // A box the end of the session took away was never answered: the file keeps its name and
    // the next start offers it again.
    if (answer == 0 && shell_ && shell_->endingSession()) return;
    // An empty result means the file was not renamed, so the old name is used on and showFile
    // still gets a path that fits.
    std::string named = app::markKeptEditAnswered(file);
    if (named.empty()) {
      named = file;
      ERRORMASTER->INFOLOGWRITE("The kept text " + file + " was offered at the start; it keeps its name.");
    } else {
      // The end of the session logged the file by its first name.
      ERRORMASTER->INFOLOGWRITE("The kept text " + file + " was offered at the start and is now " + named + ".");
    }
    if (answer == 1) showFile(named);
  }
}

bool QIVAPP::DATASETUP() { return data::QivTables::DATASETUP(*DATAMASTER); }

bool QIVAPP::HELPUPGRADEDUE(long lastRecord, const std::string& version) {
  // Versions are compared as text, which orders them rightly while they have the form d.dd.
  // Version "4.00" with 29 records is due by the second test; "4.44" is never due, whatever the
  // count.
  return (lastRecord < 29 && version < "3.60") || (lastRecord < 30 && version < "4.09");
}

bool QIVAPP::VERSIONCHECK() {
  // A help table that is missing or not open counts as 0 records. The box only informs, and
  // start-up goes on after it.
  const long last = HELPSERVER && HELPSERVER->USED() ? static_cast<long>(HELPSERVER->LASTREC()) : 0;
  const std::string version = SYSID->VERSION();
  if (HELPUPGRADEDUE(last, version))
    HELPBOX("\"QUICK HELP\" SYSTEM requires Upgrade: Go to " + WEBPAGE +
                " and access SysHelp.zip to install current Help Files.",
            "HELP SYSTEM for Version " + version);
  return true;
}

void QIVAPP::SERVERSOPEN() {
  // New server objects replace the old ones, so a pointer taken earlier from projectsServer() or
  // notesServer() must not be used after this call.
  PROJECTSSERVER = std::make_unique<data::DS_PROJECTS>();
  NOTESSERVER = std::make_unique<data::DS_NOTES>();
  NOTESSERVER->ORDERSAVE("NoteCode");
}

void QIVAPP::SERVERSCLOSE() {
  // The objects stay, only closed: a server pointer that is not null does not prove an open table,
  // USED() does.
  if (PROJECTSSERVER) PROJECTSSERVER->CLOSE();
  if (NOTESSERVER) NOTESSERVER->CLOSE();
}

void QIVAPP::ATTRIBUTESARRAYREAD(const std::string& type) {
  // Cleared first, so that with the code table closed the list ends up empty rather than out of
  // date.
  ATTRIBUTESARRAY.clear();
  if (TABLES && TABLES->USED()) ATTRIBUTESARRAY = TABLES->FILLUSINGARRAYEXGET(type, "", false, "SortDesc", false);
}

void QIVAPP::SETUP() {
  UNIQUEMSGSHOWN.clear();
  SERVERSOPEN();
  SCREENCHECK(QSize(800, 600));
  AUTOHELP = std::make_unique<AUTOOPEN>(*this, HELPSCREENS(), HELPSCREENDEFAULTS);
  ATTRIBUTESARRAYREAD("AT");
  CATEGORYARRAY.clear();
  if (TABLES && TABLES->USED()) CATEGORYARRAY = TABLES->FILLUSINGARRAYGET("CA", "", false, "TypeCode", true);
  // Months count as 30 days and years as 365 without leap days, so "6 months" is 180 and "10
  // years" 3650.
  DAYSKEEPARRAY = {{"1 month", "30"},   {"2 months", "60"},  {"3 months", "90"}, {"4 months", "120"},
                   {"6 months", "180"}, {"1 year", "365"},   {"2 years", "730"}, {"3 years", "1095"},
                   {"5 years", "1825"}, {"10 years", "3650"}};
  OLOGIC = std::make_unique<KELCRYPT>(SYSID->NAME(), 20);
  AAPPMESSAGES = activityTexts();
  BACKGROUNDTASKSACTIVE = true;
  ISSERVER = true;
  runtime::setDateFormat("mm/dd/yy");
  QIVFILEID = FILEID;
}

void QIVAPP::EXECINIT() {
  __KELTESTING();
  // The first way in that applies ends the method, so the saved windows are not reopened on a run
  // that shows the welcome or the guide.
  if (AUTOHELP && AUTOHELP->OPEN("!")) {
    using Welcome = QIVSHELLWINDOW::WelcomeClass;
    // Without a registered opener, or with an empty one, the dialog is skipped, but the flags are
    // still stored and the guide still opens.
    if (const Welcome* welcome = WindowRegistry::opener<Welcome>(windownames::DLGWELCOME); welcome && *welcome)
      (*welcome)(*shell_, {SYSID->NAMETITLEDESC(false), "Notes, Topics and Outlines", SYSID->NAMETITLE(false)});
    // What the welcome's OK recorded is stored at once, so that the next start opens the
    // desktop even when this run never reaches its exit.
    AUTOHELP->REGCONNECT(false);
    shell_->LESSONSGUIDE();
    return;
  }
  if (LESSONSGUIDENO == 1) {
    shell_->LESSONSGUIDE();
    return;
  }
  AUTOWINDOWSOPEN();
}

// ---- exit ----------------------------------------------------------------------------------

void QIVAPP::APPEXITSAVE() {
  USEROPTSEXIT();
  if (AUTOHELP) AUTOHELP->REGCONNECT(false);
  // Keeps APPEXIT from saving a second time.
  exitSaved_ = true;
}

void QIVAPP::APPEXIT() {
  APPEXITING = true;
  if (NOTESSERVER) NOTESSERVER->CLOSE();
  UNIQUEMSGSHOWN.clear();
  ATTRIBUTESARRAY.clear();
  CATEGORYARRAY.clear();
  DAYSKEEPARRAY.clear();
  OLOGIC.reset();
  // Catches an exit that did not pass through APPEXITSAVE; it must stand before the framework's
  // own exit below.
  if (!exitSaved_) APPEXITSAVE();
  DEBUGCLOSE();
  APPEXITDLL();
}

void QIVAPP::AUTOHELPMARK(QWidget* control) {
  // A control of another class, or none, gives a null box and is ignored.
  auto* box = dynamic_cast<AUTOOPENCHECKBOX*>(control);
  if (AUTOHELP && box) AUTOHELP->MARK(*box);
}

std::vector<std::pair<std::string, std::string>> QIVAPP::attributesForData() const {
  // The result is a copy in the order of ATTRIBUTESARRAY, so a later ATTRIBUTESARRAYREAD does not
  // change a list already handed out.
  std::vector<std::pair<std::string, std::string>> topics;
  topics.reserve(ATTRIBUTESARRAY.size());
  for (const data::CodeEntry& topic : ATTRIBUTESARRAY) topics.emplace_back(topic.description, topic.code);
  return topics;
}

std::vector<std::string> QIVAPP::categoriesForData() const {
  std::vector<std::string> categories;
  categories.reserve(CATEGORYARRAY.size());
  // The codes are left out, so a caller can tell a category only by its description or its place
  // in the list.
  for (const data::CodeEntry& category : CATEGORYARRAY) categories.push_back(category.description);
  return categories;
}
