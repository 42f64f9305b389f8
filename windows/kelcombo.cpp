/*
 * Steps a table server through its records and switches the window between viewing and editing one
 * of them. RECORDEDIT and RECORDVIEW are the two ends of that switch: each sets the action state,
 * the caption, the menu items and the browse list together, so a change to one usually needs its
 * mirror in the other. Deleting and the uniqueness check work on the server directly and leave the
 * action state alone.
 */
#include "windows/kelcombo.h"

#include "app/app_services.h"
#include "app/kelshellwindow.h"
#include "app/msgbox.h"
#include "data/kelserver.h"

namespace {
using KelComboItems = menus::KELComboMenu;
}  // namespace

KELCOMBOMENU::KELCOMBOMENU(QObject* owner) : KELMENU(menus::KELComboMenu::NAME, owner) {}

KELCOMBO::KELCOMBO(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName,
                   data::KELSERVER* server)
    : KELDETAILCOMBO(owner, params, layoutName, server) {
  WINDOWTYPE = CODETABLE;
  CLOSEGUARD = true;
  menu_ = static_cast<KELCOMBOMENU*>(MENUCREATE<KELCOMBOMENU>());
  VALID = menu_ != nullptr;
  // Without a menu the constructor stops here with VALID false and menu_ null, a state
  // itemsEnabled tolerates.
  if (!VALID) return;
  menu_->OWNERSET(this);
  setMenu(menu_);
}

KELCOMBO::~KELCOMBO() = default;

void KELCOMBO::itemsEnabled(std::initializer_list<int> ids, bool on) {
  if (!menu_) return;
  for (int id : ids) {
    if (on) menu_->ENABLEITEM(id);
    else menu_->DISABLEITEM(id);
  }
}

// ---- navigation ----------------------------------------------------------------------------

bool KELCOMBO::FILEGOTOP() { return SERVER() && SERVER()->GOTOP(); }

bool KELCOMBO::FILEGOBOTTOM() { return SERVER() && SERVER()->GOBOTTOM(); }

void KELCOMBO::FILEPAGEUP() {
  if (SERVER()) SERVER()->SKIP(-static_cast<int64_t>(PAGESIZE));
}

void KELCOMBO::FILEPAGEDOWN() {
  if (!SERVER()) return;
  SERVER()->SKIP(PAGESIZE);
  // Skipping past the end leaves the server on no record, so one step back makes the last one
  // current: from record 10 of 12, a skip of 5 runs off the end and the step back lands on 12.
  if (SERVER()->EOF()) SERVER()->SKIP(-1);
}

// ---- the record ----------------------------------------------------------------------------

namespace {
// What an open record leaves to the user: save and cancel; everything else waits.
constexpr std::initializer_list<int> kComboViewItems = {
    KelComboItems::RECORDADDNEW, KelComboItems::RECORDDELETE, KelComboItems::FILEPRINT,  KelComboItems::FILEREPORT,
    KelComboItems::FILEXPORT,    KelComboItems::FILEGOTOP,    KelComboItems::FILEPAGEUP, KelComboItems::FILEPAGEDOWN,
    KelComboItems::FILEGOBOTTOM, KelComboItems::DESTROY};
}  // namespace

// ACTIONTYPE must already be ADDING when a new record is meant; any other state is turned into
// EDITING and takes the lock.
bool KELCOMBO::RECORDEDIT() {
  bool ok = true;
  itemsEnabled(kComboViewItems, false);
  itemsEnabled({KelComboItems::RECORDSAVE, KelComboItems::RECORDCANCEL}, true);
  if (ACTIONTYPE == ADDING) {
    // The new record does not exist yet: nothing to lock.
    setCaption(CAPTIONPREFIX + "ADD NEW");
  } else {
    ACTIONTYPE = EDITING;
    setCaption(CAPTIONPREFIX + "EDIT");
    data::KELSERVER* server = SERVER();
    // The record to lock is the one the server stands on now, since paging may have moved it. With
    // no table in use or at its end, LOCKREC keeps its former value.
    if (server && server->USED() && !server->EOF()) LOCKREC = server->RECNO();
    ok = lockRecord(-15);
    if (!ok) RECORDCANCEL();
  }
  // Skipped after a refused lock: RECORDCANCEL has already put the window back to viewing, and
  // disabling the list now would leave it dead there.
  if (ok) BROWSERDISABLE();
  return ok;
}

void KELCOMBO::RECORDVIEW() {
  ACTIONTYPE = VIEWING;
  openEditEnded();
  setCaption(CAPTIONPREFIX + "VIEW");
  itemsEnabled(kComboViewItems, true);
  itemsEnabled({KelComboItems::RECORDSAVE, KelComboItems::RECORDCANCEL}, false);
  BROWSERENABLE();
  BROWSERREFRESH();
}

// False covers three cases: no current record, a declined question and the server's own refusal.
// With confirmations switched off, the deletion goes ahead without asking.
bool KELCOMBO::RECORDDELETE(const std::string& text, int32_t activity) {
  data::KELSERVER* server = SERVER();
  if (!server || !server->USED() || server->EOF()) return false;
  if (APP->options().CONFIRMDELETIONS) {
    const bool confirmed = MSGBOX("Are you sure you wish to DELETE '" + text + "' from the Table?", TITLE,
                                  BoxButtons{{core::deleteChoice, ""}, {"&CANCEL", "", true}}, std::nullopt,
                                  InfoIcon::resource("Icon_Delete"));
    if (!confirmed) return false;
  }
  return server->DELETEMSGLOCK(activity);
}

bool KELCOMBO::RECORDVALIDATEUNIQUE(const std::string& code, const std::string& order) {
  data::KELSERVER* server = SERVER();
  // The order of the tests matters: an unchanged code passes before the lookup, which would
  // otherwise find the record itself and report it as a duplicate. With no server the code passes
  // unchecked.
  if (code.empty() || code == MASTERCODE || !server || server->ISUNIQUEBYORDER(xbase::Value(code), order)) return true;
  APP->ERR24("\"" + code + "\" already exists.  Select different Code...", "CHIME");
  return false;
}

void KELCOMBO::FILEPRINT() { APP->MSG24(PRINTMISSINGTEXT); }

// ---- the subclass's browse list ------------------------------------------------------------

void KELCOMBO::BROWSERDISABLE() { WARNMETHOD("BrowserDisable"); }
// RECORDVIEW and RECORDEDIT call these hooks on every switch, so a subclass that leaves one out
// gets its warning each time.
void KELCOMBO::BROWSERENABLE() { WARNMETHOD("BrowserEnable"); }
void KELCOMBO::BROWSERREFRESH() { WARNMETHOD("BrowserRefresh"); }

void KELCOMBO::TOPICS_EXIT_QIV_SCRIVLANE() {
  // Does nothing when the shell is absent or of another class.
  if (auto* shellWindow = dynamic_cast<KELSHELLWINDOW*>(shell())) shellWindow->APPEXIT();
}
