/*
 * Runs a list window over one table server: commands move the server's current record or narrow
 * the records it shows, and the caption names the view. Server notifications arrive through an
 * observer and end in NOTIFY, which refreshes an open zoom list. The tagged view saves order,
 * position and caption on the way in and restores them on the way out. Closing releases the zoom
 * list and the observer, and the destructor repeats this for whatever is still there.
 */
#include "windows/kelquery.h"

#include "app/app_services.h"
#include "app/dlgsearchfile.h"
#include "app/msgbox.h"
#include "app/paramswindow.h"
#include "core/string_functions.h"
#include "core/string_split.h"
#include "core/value.h"
#include "data/kelserver.h"
#include "platform/gui/focus.h"
#include "platform/runtime/text_basics.h"

KELQUERYMENU::KELQUERYMENU(QObject* owner) : KELMENU(menus::KELQueryMenu::NAME, owner) {}

// The server's notifications reach the window through this observer, for as long as both live.
class KELQUERY::Observer : public xbase::TableObserver {
 public:
  Observer(KELQUERY& window, data::KELSERVER* server) : window_(window), server_(server) {
    if (server_) server_->REGISTERCLIENT(this);
  }
  ~Observer() override { leave(); }
  // Clearing the pointer makes a second call do nothing, so windowClosing, the window's destructor
  // and this object's own destructor can each call it.
  void leave() {
    if (server_) server_->UNREGISTERCLIENT(this);
    server_ = nullptr;
  }
  void tableNotify(int code) override {
    // A closing table lets go of its observers itself: nothing to leave later.
    if (code == xbase::NotifyClose) server_ = nullptr;
    window_.NOTIFY(code);
  }

 private:
  KELQUERY& window_;
  data::KELSERVER* server_;
};

KELQUERY::KELQUERY(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName,
                   data::KELSERVER* server)
    : KELCREATOR(owner, params, layoutName) {
  serverSet(server);
  WINDOWTYPE = QUERY;
  CAPTIONPREFIX = "QUERY VIEW for ";
  observer_ = std::make_unique<Observer>(*this, server);
}

// The delegated constructor registers the observer through the raw pointer while the parameter
// still owns the server; ownership moves into the member only afterwards.
KELQUERY::KELQUERY(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName,
                   std::unique_ptr<data::KELSERVER> server)
    : KELQUERY(owner, params, layoutName, server.get()) {
  ownedServer_ = std::move(server);
}

KELQUERY::~KELQUERY() {
  if (observer_) observer_->leave();
  if (ZOOMWINDOW) ZOOMWINDOW->closeWindow();
}

bool KELQUERY::MENUINSTALL() {
  menu_ = static_cast<KELQUERYMENU*>(MENUCREATE<KELQUERYMENU>());
  if (!menu_) {
    VALID = false;
    return false;
  }
  setMenu(menu_);
  menu_->OWNERSET(this);
  return true;
}

// ---- navigation ----------------------------------------------------------------------------

bool KELQUERY::FILEGOTOP() { return SERVER() && SERVER()->GOTOP(); }

bool KELQUERY::FILEGOBOTTOM() { return SERVER() && SERVER()->GOBOTTOM(); }

void KELQUERY::FILEPAGEUP() {
  if (SERVER()) SERVER()->SKIP(-static_cast<int64_t>(PAGESIZE));
}

void KELQUERY::FILEPAGEDOWN() {
  if (!SERVER()) return;
  SERVER()->SKIP(PAGESIZE);
  // With PAGESIZE 5 and the third-last record current, the skip runs past the end, and one step
  // back lands on the last record.
  if (SERVER()->EOF()) SERVER()->SKIP(-1);
}

// ---- captions and views --------------------------------------------------------------------

void KELQUERY::CAPTIONSET(const std::string& text) {
  // The prefix grows with each call: "Notes" turns "QUERY VIEW for " into "QUERY VIEW for Notes -
  // ", and later view captions build on that.
  CAPTIONPREFIX += text + " - ";
  setCaption(CAPTIONPREFIX + FULLVIEW);
}

void KELQUERY::FILTERCLEAR() {
  if (SERVER()) SERVER()->FILTERCLEAR();
  setCaption(CAPTIONPREFIX + FULLVIEW);
}

void KELQUERY::TAGMENU(bool on) {
  if (menu_) {
    if (on) {
      menu_->ENABLEITEM(menus::KELQueryMenu::TAGON);
      menu_->ENABLEITEM(menus::KELQueryMenu::TAGOFF);
    } else {
      menu_->DISABLEITEM(menus::KELQueryMenu::TAGON);
      menu_->DISABLEITEM(menus::KELQueryMenu::TAGOFF);
    }
    menu_->setChecked(menus::KELQueryMenu::TAGSHOW, !on);
  }
  // The server carries the same state as the menu, with or without a menu installed: STATE_TAGGED
  // is registered while the tag commands are off and removed when they come back.
  if (SERVER()) {
    if (on) SERVER()->BINARYSTATE.REMOVEID(data::KELSERVER::STATE_TAGGED);
    else SERVER()->BINARYSTATE.REGISTERID(data::KELSERVER::STATE_TAGGED);
  }
}

void KELQUERY::TAGSHOW() {
  data::KELSERVER* server = SERVER();
  if (!server) return;
  TAGSTATEON = !TAGSTATEON;
  if (TAGSTATEON) {
    captionBeforeTags_ = caption();
    TAGMENU(false);
    // Position and order are saved before the scope changes them; the other branch depends on both
    // having been saved.
    server->RECNOSAVE();
    server->ORDERSAVE("Tag");
    server->SETSCOPE("X");
    if (server->EOF()) {
      APP->MSG24(NOTAGGEDTEXT);
      // Nothing is tagged: the nested call finds TAGSTATEON true, flips it back and takes the
      // other branch, which undoes the menu, scope, order, position and caption. The return keeps
      // the tagged caption from being set after that.
      TAGSHOW();
      return;
    }
    APP->MSG24(TAGGEDTEXT);
    setCaption(CAPTIONPREFIX + TAGGEDVIEW);
    CONTROLSSEEK(false);
    CONTROLSFILTER(false);
  } else {
    TAGMENU(true);
    // Undoes the entry steps in reverse: scope, then order, then record. The position comes last
    // so that changing the scope or order cannot move the server off it again.
    server->SETSCOPE("");
    server->ORDERRESTORE();
    server->RECNORESTORE();
    if (!captionBeforeTags_.empty()) setCaption(captionBeforeTags_);
    CONTROLSSEEK(true);
    CONTROLSFILTER(true);
  }
}

std::optional<SEARCHREQUEST> KELQUERY::SEARCHASK(const std::string& fieldsText) {
  DLGSEARCHFILE dialog(this, fieldsText);
  dialog.SHOW();
  // Any result but 1 counts as cancelled, and so does blank text. The text itself is returned
  // untrimmed.
  if (dialog.RESULT != 1 || text::trim(dialog.SEARCHTEXT()).empty()) return std::nullopt;
  return SEARCHREQUEST{dialog.SEARCHTEXT(), dialog.CASESENSITIVE(), dialog.WHOLEWORDS(), dialog.ALLWORDS()};
}

std::string KELQUERY::wordsText(const std::vector<std::string>& words) {
  Array array;
  for (const std::string& word : words) array.emplace_back(word);
  return ARRAY2STRING(array, false);
}

bool KELQUERY::FILESEARCHDLL(const std::string& fieldsText, const std::vector<std::string>& fields) {
  const std::optional<SEARCHREQUEST> request = SEARCHASK(fieldsText);
  if (!request || !SERVER()) return false;
  const std::string text = text::trim(request->text);
  // SEARCHASK is virtual, so an override may still hand back blank text; it is stopped here before
  // the pointer changes.
  if (text.empty()) return false;
  // From here on there is a single way out, through POINTERACTIONOFF; a new early return would
  // have to call it as well.
  POINTERACTIONON();
  // Runs of blanks between the words count as one.
  const std::vector<std::string> words = STRING2ARRAY(DELIMITERUNIQUE(text, " ", " "), " ");
  const std::vector<uint32_t> found =
      SERVER()->FILESEARCH(words, fields, request->allWords, request->caseSensitive, request->wholeWords);
  const bool any = !found.empty();
  // Without a match the filter, caption and seek controls stay as they were, and the caller learns
  // of it only from the false result.
  if (any) {
    CONTROLSSEEK(false);
    setCaption(CAPTIONPREFIX + SEARCHEDVIEW + wordsText(words));
    APP->MSG24(SEARCHEDTEXT);
    SERVER()->FILTERSET(found);
  }
  POINTERACTIONOFF();
  return any;
}

// ---- records -------------------------------------------------------------------------------

bool KELQUERY::RECORDDELETE(const std::string& kind) {
  if (!SERVER()) return false;
  if (APP->options().CONFIRMDELETIONS) {
    const bool confirmed = MSGBOX("DELETE Current " + kind + " Record?", std::string("VERIFY DELETION"),
                                  BoxButtons{{core::deleteChoice, ""}, {"&CANCEL", "", true}}, std::nullopt,
                                  InfoIcon::resource("Icon_Delete"));
    // Declined: nothing was deleted, and the caller must not go on as if it had been.
    if (!confirmed) return false;
  }
  bool result = true;
  POINTERACTIONON();
  if (FILEDELETEEXCEPTIONS(FILEDELETEEXCEPTIONSARRAY())) result = SERVER()->DELETEMSG();
  POINTERACTIONOFF();
  return result;
}

// Without an override the missing hook is reported, yet the deletion goes on: the empty list
// passes to FILEDELETEEXCEPTIONS, which here accepts any list.
std::vector<std::string> KELQUERY::FILEDELETEEXCEPTIONSARRAY() {
  WARNMETHOD("Getting File Delete Exceptions Array");
  return {};
}

bool KELQUERY::FILEDELETEEXCEPTIONS(const std::vector<std::string>& /*list*/) { return true; }

// ---- the zoom list -------------------------------------------------------------------------

void KELQUERY::WINDOWZOOMDLL(const std::function<KELCREATOR*(KELQUERY& owner)>& make,
                             const std::function<void(KELCREATOR& zoom)>& prepare) {
  // Both are tested because ZOOMWINDOW is a QPointer: it turns null by itself when the zoom list
  // is destroyed, while the flag keeps its value.
  if (HASZOOMWINDOW && ZOOMWINDOW) {
    ZOOMWINDOW->bringToFront();
    gui::focusFirstControl(ZOOMWINDOW);
    return;
  }
  KELCREATOR* zoom = make ? make(*this) : nullptr;
  if (!zoom || !zoom->VALID) {
    // A zoom list that could not be built is never shown; the next command tries again.
    if (zoom) {
      zoom->closeWindow();
      // Deletion waits for the event loop, so the window is not destroyed while calls on it are
      // still running.
      zoom->deleteLater();
    }
    ZOOMWINDOW = nullptr;
    HASZOOMWINDOW = false;
    return;
  }
  ZOOMWINDOW = zoom;
  HASZOOMWINDOW = true;
  // Connected before prepare and showMode, so a zoom list that closes during either still clears
  // the state. With this as context, Qt drops the connection when the query window is destroyed.
  connect(zoom, &gui::ChildWindow::closed, this, [this, zoom] { zoomClosed(zoom); });
  if (prepare) prepare(*zoom);
  zoom->showMode(0);
}

void KELQUERY::zoomClosed(const KELCREATOR* zoom) {
  // A closed signal from an earlier zoom list must not clear a newer one. When ZOOMWINDOW is
  // already null, the flag is still reset.
  if (ZOOMWINDOW && ZOOMWINDOW.data() != zoom) return;
  ZOOMWINDOW = nullptr;
  HASZOOMWINDOW = false;
}

void KELQUERY::NOTIFY(int code) {
  if (code == NOTIFYGROUPCHANGE && HASZOOMWINDOW && ZOOMWINDOW) ZOOMWINDOW->BROWSERREFRESH();
}

// ---- hooks ---------------------------------------------------------------------------------

void KELQUERY::CONTROLSSEEK(bool /*on*/) { WARNMETHOD("ControlsSeek()"); }

void KELQUERY::CONTROLSFILTER(bool /*on*/) { WARNMETHOD("ControlsFilter()"); }

// ---- closing -------------------------------------------------------------------------------

bool KELQUERY::queryClose() {
  // A query window never holds an edit open: the close guard never keeps it.
  ACTIONTYPE = NEUTRAL;
  return KELCREATOR::queryClose();
}

void KELQUERY::windowClosing() {
  // The zoom list works over the same server, so it closes first; then the observer leaves, and
  // the base class does its own closing last.
  if (HASZOOMWINDOW && ZOOMWINDOW) ZOOMWINDOW->closeWindow();
  ZOOMWINDOW = nullptr;
  HASZOOMWINDOW = false;
  if (observer_) observer_->leave();
  KELCREATOR::windowClosing();
}

// ---- events --------------------------------------------------------------------------------
