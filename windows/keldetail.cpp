/*
 * Takes a record window from opening through editing to save, cancel or close. INITBASIC chooses
 * between viewing an existing record and adding one, and RECORDEDIT opens the edit, under a lock
 * unless the record is new. Along the way editCounted_ keeps this window's share in the
 * application's count of open edits at zero or one, so each way out of an edit has to pass through
 * uncountEdit.
 */
#include "windows/keldetail.h"

#include <QAction>

#include "app/app_services.h"
#include "app/windowmaster.h"
#include "data/kelserver.h"
#include "windows/keldetailmenu.h"
#include "core/window_keys.h"

namespace {
using Items = menus::KELDetailMenu;
}  // namespace

KELDETAIL::KELDETAIL(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName,
                     data::KELSERVER* server)
    : KELDETAILCOMBO(owner, params, layoutName, server) {
  WINDOWTYPE = DETAIL;
  menu_ = static_cast<KELDETAILMENU*>(MENUCREATE<KELDETAILMENU>());
  VALID = menu_ != nullptr;
  if (!VALID) return;
  menu_->OWNERSET(this);
  setMenu(menu_);
  itemsEnabled({Items::RECORDDUPLICATE, Items::RECORDPRINT, Items::RECORDDELETE}, false);
}

KELDETAIL::~KELDETAIL() = default;

void KELDETAIL::itemsEnabled(std::initializer_list<int> ids, bool on) {
  if (!menu_) return;
  for (int id : ids) {
    if (on) menu_->ENABLEITEM(id);
    else menu_->DISABLEITEM(id);
  }
}

// The flag makes repeated calls harmless: two RECORDEDIT calls raise the count by one, and of a
// cancel followed by a close only the first lowers it.
void KELDETAIL::countEdit() {
  if (editCounted_) return;
  editCounted_ = true;
  APP->EDITCOUNTINC();
}

void KELDETAIL::uncountEdit() {
  if (!editCounted_) return;
  editCounted_ = false;
  APP->EDITCOUNTDEC();
}

void KELDETAIL::INITBASIC(const std::string& captionText) {
  ACTIONTYPE = LOCKREC > 0 ? VIEWING : ADDING;
  if (ACTIONTYPE == VIEWING) {
    data::KELSERVER* server = SERVER();
    // The order is binding: DELETED speaks of the current record, so gotoLockRec must have moved
    // the server first.
    VALID = menu_ && server && server->USED() && gotoLockRec() && !server->DELETED();
    if (!VALID) return;
    DATAFILEREAD();
    // The prefix has to be set before RECORDVIEW, which builds the caption from it.
    CAPTIONPREFIXSET();
    RECORDVIEW();
    return;
  }
  VALID = menu_ != nullptr;
  std::string prefix = "ADD";
  if (RECORDDUPLICATECOPY()) {
    prefix = "DUPLICATE";
    // A duplicate opens shifted, from (100, 100) to (120, 105), so that it does not cover the same
    // spot.
    setOrigin(origin() + QPoint(20, 5));
  } else {
    RECORDADDNEWINIT();
  }
  // captionText is joined on without a blank, so it must bring its own.
  setCaption(prefix + " NEW Note" + captionText);
  RECORDEDIT();
}

bool KELDETAIL::RECORDEDIT() {
  bool ok = true;
  // Counted before the lock is tried; a refused lock goes through RECORDCANCEL, which takes the
  // count back.
  countEdit();
  itemsEnabled({Items::FILELAUNCH, Items::RECORDPRINT, Items::RECORDDELETE, Items::RECORDDUPLICATE, Items::DESTROY,
                Items::RECORDENCRYPT},
               false);
  if (menu_)
    if (QAction* encrypt = menu_->action(Items::RECORDENCRYPT)) encrypt->setToolTip(ENCRYPTTIP);
  itemsEnabled({Items::RECORDSAVE, Items::RECORDCANCEL}, true);
  if (ACTIONTYPE != ADDING) {
    ACTIONTYPE = EDITING;
    setCaption(CAPTIONPREFIX + "EDIT");
    ok = lockRecord(-15);
    if (!ok) {
      RECORDCANCEL();
      // The user's change is gone with the record read back: say why.
      APP->ERR24("Record# " + lockKey() + " is in use elsewhere: your change was not kept", "ALERT");
    }
  }
  return ok;
}

void KELDETAIL::commandUnavailable(int, std::string_view) {
  if (isEditing()) APP->ERR24(OPENEDITTEXT, "ERROR");
}

void KELDETAIL::RECORDVIEW() {
  ACTIONTYPE = VIEWING;
  openEditEnded();
  setCaption(CAPTIONPREFIX + "VIEW");
  itemsEnabled({Items::RECORDSAVE, Items::RECORDCANCEL}, false);
}

bool KELDETAIL::RECORDSAVE() {
  const bool saved = KELDETAILCOMBO::RECORDSAVE();
  // A failed save leaves the edit open, and therefore still counted.
  if (saved) uncountEdit();
  return saved;
}

void KELDETAIL::RECORDCANCEL() {
  uncountEdit();
  if (ACTIONTYPE == ADDING) {
    // A new record that was never written: the window goes.
    CLOSEGUARD = false;
    // The state is still ADDING here, so the close guard had to be dropped first or it would hold
    // the window open.
    DESTROY();
    return;
  }
  KELDETAILCOMBO::RECORDCANCEL();
}

void KELDETAIL::RECORDADDNEWREFRESH() {
  const std::string key = PTRID + MASTERCODE;
  if (APP->windowMaster()) {
    // SIBCHANGEID needs the old WINID to find the entry, which is why WINID takes the new key only
    // afterwards. PTRID "N" with MASTERCODE "42" gives the key "N42".
    APP->windowMaster()->SIBCHANGEID(WINID, key);
    APP->windowMaster()->SIBREFRESH(PTRID + windowkeys::QUERY_SUFFIX, "10");
  }
  WINID = key;
  CAPTIONPREFIXSET();
  // From here on the record exists: a later cancel reads it back instead of closing the window,
  // and a later edit locks it.
  ACTIONTYPE = VIEWING;
}

void KELDETAIL::BROWSERPOPUPADD() { WARNMETHOD("BrowserPopupAdd()"); }
void KELDETAIL::BROWSERPOPUPDEL() { WARNMETHOD("BrowserPopupDel()"); }

void KELDETAIL::windowClosing() {
  KELDETAILCOMBO::windowClosing();
  // Catches a window that closes with its edit still open; after a save or cancel it does nothing.
  uncountEdit();
}
