/*
 * Keeps a tag flag in step with the current record's TAG field and with the menu. TOGGLE writes to
 * the table before it changes the flag, while READ goes the other way, from table to flag; both
 * end in SHOW, which updates the marks and then notifies the window.
 */
#include "windows/tag.h"

#include "app/kelcreator.h"
#include "app/kelmenu.h"
#include "data/kelserver.h"

TAG::TAG(KELCREATOR* owner, uint32_t itemId) : owner_(owner), menu_(owner ? owner->menu() : nullptr), itemId_(itemId) {}

bool TAG::TOGGLE() {
  if (!writeState(!tagged_)) {
    // A checkable item flips itself when chosen: show the state the table still holds.
    showMarks();
    return false;
  }
  tagged_ = !tagged_;
  SHOW();
  return true;
}

void TAG::UPDATE(bool tagged) {
  tagged_ = tagged;
  SHOW();
}

bool TAG::WRITE() { return writeState(tagged_); }

bool TAG::writeState(bool tagged) {
  // Without a window or a server the write counts as refused, so TOGGLE keeps its state.
  data::KELSERVER* server = owner_ ? owner_->SERVER() : nullptr;
  return server && server->TAGWRITE(tagged, false);
}

void TAG::READ() {
  data::KELSERVER* server = owner_ ? owner_->SERVER() : nullptr;
  if (!server) return;
  server->SKIP(0);
  const xbase::Value mark = server->FIELDGET("TAG");
  // Any content other than exactly "X" reads as untagged.
  UPDATE(xbase::textOf(mark) == "X");
}

void TAG::SHOW() {
  showMarks();
  if (owner_) owner_->TAGACTION(tagged_);
}

void TAG::showMarks() {
  if (menu_) menu_->setChecked(static_cast<int>(itemId_), tagged_);
}

void TAG::MENUSHOW(int mode) {
  if (!menu_) return;
  const int id = static_cast<int>(itemId_);
  if (auto* kelMenu = qobject_cast<KELMENU*>(menu_.data())) {
    if (mode == 1) kelMenu->ENABLEITEM(id);
    else kelMenu->DISABLEITEM(id);
    return;
  }
  menu_->setEnabled(id, mode == 1);
}
