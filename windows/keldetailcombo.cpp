#include "windows/keldetailcombo.h"

#include <QPushButton>

#include "app/app_services.h"
#include "platform/runtime/text_basics.h"
#include "data/kelserver.h"
#include "platform/gui/layout_table.h"

KELDETAILCOMBO::KELDETAILCOMBO(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName,
                               data::KELSERVER* server)
    : KELCREATOR(owner, params, layoutName) {
  binding_ = new ServerBinding(this);
  binding_->onUserChange = [this](QWidget* control, ServerBinding::Change kind) { userChange(control, kind); };
  binding_->onNotify = [this](int code) {
    if (code != xbase::NotifyClose) return;
    // The table closed under the window: its locks went with it.
    serverSet(nullptr);
    lockHeld_ = false;
  };
  serverSet(server);
  binding_->setServer(server);
  binding_->attach(layoutName.empty() ? nullptr : &gui::LayoutStore::load(layoutName), controls());
  // Another window may have moved a shared server while this one was in the background.
  connect(this, &gui::ChildWindow::activated, this, [this] {
    if (!isClosing()) gotoLockRec();
  });
}

KELDETAILCOMBO::~KELDETAILCOMBO() = default;

// ---------------------------------------------------------------- the record

bool KELDETAILCOMBO::gotoLockRec() {
  data::KELSERVER* server = SERVER();
  if (!server || !server->USED() || LOCKREC == 0) return false;
  if (server->RECNO() != LOCKREC || server->EOF()) server->GOTO(LOCKREC);
  return server->RECNO() == LOCKREC && !server->EOF();
}

bool KELDETAILCOMBO::lockRecord(int32_t activity) {
  if (!gotoLockRec()) return false;
  if (!SERVER()->NETLOCK(lockKey(), activity)) return false;
  lockHeld_ = true;
  return true;
}

void KELDETAILCOMBO::unlockRecord() {
  data::KELSERVER* server = SERVER();
  if (!lockHeld_ || !server || !server->USED()) return;
  // Whatever is still buffered belongs to this record: it goes out before the lock does.
  gotoLockRec();
  server->NETUNLOCK(lockKey());
  lockHeld_ = false;
}

bool KELDETAILCOMBO::DATAFILECONNECT(bool write) {
  if (write) {
    const bool ok = writeBoundControls();
    data::KELSERVER* server = SERVER();
    return server && server->USED() && server->COMMIT() && ok;
  }
  const uint16_t kept = SETACTION(LOADING);
  data::KELSERVER* server = SERVER();
  const bool ok = server && server->USED();
  if (ok) {
    if (LOCKREC > 0) gotoLockRec();
    binding_->read();
  }
  SETACTION(kept);
  return ok;
}

bool KELDETAILCOMBO::writeBoundControls() {
  data::KELSERVER* server = SERVER();
  if (!server || !server->USED()) return false;
  const uint16_t kept = SETACTION(LOADING);
  if (LOCKREC > 0) gotoLockRec();
  server->SUSPENDNOTIFICATION();
  // A new record takes what every bound control shows, presets and copies included; an edit
  // only what the user changed.
  const bool ok = binding_->write(kept == ADDING);
  server->RESETNOTIFICATION();
  SETACTION(kept);
  return ok;
}

void KELDETAILCOMBO::DATAFILEREAD() {
  DATAFILECONNECT(false);
  data::KELSERVER* server = SERVER();
  if (WINDOWTYPE == CODETABLE && server && server->USED())
    MASTERCODE = text::trim(server->fieldText(server->FIELDPOS(SYMPTRFIELD)));
}

bool KELDETAILCOMBO::DATAFILEWRITE() { return DATAFILECONNECT(true); }

void KELDETAILCOMBO::MOVEEDITFOCUS() {
  const uint16_t kept = SETACTION(NEUTRAL);
  std::vector<QWidget*> focusable;
  for (int id : controls().ids()) {
    QWidget* control = controls().widget(id);
    if (control && control->focusPolicy() != Qt::NoFocus && control->isEnabled()) focusable.push_back(control);
    if (focusable.size() == 2) break;
  }
  for (QWidget* control : focusable) control->setFocus();
  SETACTION(kept);
}

// ---------------------------------------------------------------- save and cancel

bool KELDETAILCOMBO::RECORDSAVE() {
  if (!RECORDVALIDATE()) return false;
  // What cannot be stored is said before anything is written.
  if (const std::optional<std::string> why = binding_->check(ACTIONTYPE != ADDING)) {
    APP->ERR24(*why, "ERROR");
    return false;
  }
  MOVEEDITFOCUS();
  bool saved = false;
  if (ACTIONTYPE == ADDING) {
    if (!saveNew()) return false;
    saved = true;
  } else if (ACTIONTYPE == EDITING) {
    if (!DATAFILEWRITE()) {
      APP->ERR24(WRITEREFUSED, "ERROR");
      return false;
    }
    unlockRecord();
    saved = true;
  }
  RECORDVIEW();
  return saved;
}

bool KELDETAILCOMBO::saveNew() {
  data::KELSERVER* server = SERVER();
  auto refuse = [this](const char* text) {
    APP->ERR24(text, "ERROR");
    return false;
  };
  if (!server || !server->USED()) return refuse(NEWRECORDREFUSED);
  // A record added while another handle holds the whole table could be neither locked, written
  // nor deleted again: such a save stops before it adds anything.
  if (!server->appendLockable() || !server->APPENDFROMDELETED()) return refuse(NEWRECORDREFUSED);
  const uint32_t recno = server->RECNO();
  if (!server->NETLOCK(std::to_string(recno), -14)) {
    dropNewRecord(recno);
    return refuse(NEWRECORDREFUSED);
  }
  LOCKREC = recno;
  if (!DATAFILEWRITE()) {
    dropNewRecord(recno);
    LOCKREC = 0;
    return refuse(WRITEREFUSED);
  }
  RECORDADDNEWREFRESH();
  server->GOTO(recno);
  server->NETUNLOCK(std::to_string(recno));
  return true;
}

void KELDETAILCOMBO::dropNewRecord(uint32_t recno) {
  data::KELSERVER* server = SERVER();
  if (!server || !server->USED()) return;
  const std::string key = std::to_string(recno);
  // Without its lock the record cannot be touched; with it, it goes back to the deleted ones,
  // to be reused by the next new record.
  if (!server->holdsLock(key)) return;
  server->GOTO(recno);
  server->DELETE();
  server->COMMIT();
  server->NETUNLOCK(key);
}

void KELDETAILCOMBO::RECORDCANCEL() {
  if (!SERVER()) return;
  unlockRecord();
  DATAFILEREAD();
  RECORDVIEW();
}

void KELDETAILCOMBO::windowClosing() { unlockRecord(); }

// ---------------------------------------------------------------- the user's changes

void KELDETAILCOMBO::userChange(QWidget* control, ServerBinding::Change kind) {
  // The program's own changes (state 4) and focus moves (state 1) are not the user's.
  const bool program = ACTIONTYPE == LOADING || ACTIONTYPE == NEUTRAL;
  if (program) binding_->setChanged(control, false);
  switch (kind) {
    case ServerBinding::Change::Edit:
      if (!program) EDITCHANGE(control);
      break;
    case ServerBinding::Change::List:
      if (!program) LISTBOXSELECT(control);
      break;
    case ServerBinding::Change::Button: BUTTONCLICK(control); break;
  }
}

void KELDETAILCOMBO::EDITCHANGE(QWidget*) {
  if (ACTIONTYPE == VIEWING) {
    ACTIONTYPE = EDITING;
    RECORDEDIT();
  } else if (ACTIONTYPE == LOOKUP) {
    RECORDLOOKUP();
    ACTIONTYPE = VIEWING;
  }
}

void KELDETAILCOMBO::LISTBOXSELECT(QWidget*) {
  if (ACTIONTYPE == VIEWING) RECORDEDIT();
}

void KELDETAILCOMBO::BUTTONCLICK(QWidget* control) {
  // A push button runs the operation named after it first.
  if (auto* button = qobject_cast<QPushButton*>(control); button && !button->isCheckable()) {
    const std::string name = controls().nameOf(controls().idOf(control));
    if (!name.empty()) handleEvent(name);
  }
  if (ACTIONTYPE == VIEWING && !isClosing()) RECORDEDIT();
}

// ---------------------------------------------------------------- provided by subclasses

void KELDETAILCOMBO::CAPTIONPREFIXSET() { WARNMETHOD("BasicCaptionSet"); }
void KELDETAILCOMBO::RECORDLOOKUP() { WARNMETHOD("RecordLookup"); }
void KELDETAILCOMBO::RECORDADDNEW() { WARNMETHOD("Record AddNew"); }
bool KELDETAILCOMBO::RECORDEDIT() {
  WARNMETHOD("RecordEdit");
  return false;
}
void KELDETAILCOMBO::RECORDVIEW() { WARNMETHOD("RecordView"); }
bool KELDETAILCOMBO::RECORDVALIDATE() {
  WARNMETHOD("RecordValidate");
  return false;
}
void KELDETAILCOMBO::RECORDADDNEWREFRESH() { WARNMETHOD("RecordAddNewRefresh"); }
