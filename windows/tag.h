// TAG: the tag toggle of a data window that shows one record of a taggable table. It keeps the
// tag state of the window's current record, writes it through the window's server (TAGWRITE:
// the TAG field becomes "X" or " " under the record's lock) and shows it on the menu item and
// toolbar button of its id (checked and pressed while tagged).
//
// What it shows is always what the table holds: a toggle whose write is refused (the record is
// locked elsewhere) leaves the state, the check mark and the button as they were.
#pragma once

#include <cstdint>

#include <QPointer>

#include "app/kelcreator.h"

namespace gui {
class Menu;
}

// A data window holds it as its TAGHANDLER: RECORDTAG and TAGGED go through it.
class TAG : public RecordTagger {
 public:
  // INIT: the window whose record is tagged and the id of the item and button; the window's
  // menu is taken now. Not tagged.
  TAG(KELCREATOR* owner, uint32_t itemId);
  ~TAG() override = default;

  bool TAGGET() const override { return tagged_; }
  // Writes the inverted state and, once the table holds it, takes and shows it; false (nothing
  // changed, the marks shown again as they were) when the write was refused.
  bool TOGGLE() override;
  // Takes the state and shows it.
  virtual void UPDATE(bool tagged);
  // Writes the state into the current record; false when the write was refused.
  bool WRITE();
  // Rereads the current record and takes its tag mark.
  void READ();
  // Checks the item and presses the button while tagged, releases both otherwise; then the
  // window's TAGACTION.
  void SHOW();
  // Mode 1 enables the item and the button; any other mode disables both.
  virtual void MENUSHOW(int mode);

  uint32_t itemId() const { return itemId_; }

 private:
  bool writeState(bool tagged);
  void showMarks();

  QPointer<KELCREATOR> owner_;
  QPointer<gui::Menu> menu_;
  uint32_t itemId_ = 0;
  bool tagged_ = false;
};
