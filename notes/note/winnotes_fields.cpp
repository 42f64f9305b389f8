// The note window's fields: the checks before a save, the note written to and read from the
// notes table (text, source, type, categories, expiry), and the remembered sources.
#include "notes/note/winnotes.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include <QComboBox>
#include <QLineEdit>

#include "app/app_services.h"
#include "app/msgbox.h"
#include "core/date.h"
#include "data/ds_notes.h"
#include "data/ds_syscodes.h"
#include "notes/note/multilineeditaction.h"
#include "notes/shell/memo_text.h"
#include "notes/shell/notes_app.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "windows/comboboxreg.h"
#include "windows/tag.h"

namespace {

xbase::Date tableDate(const ::Date& date) { return xbase::Date::fromDtos(date.dtos()); }

}  // namespace

bool WINNOTES::RECORDVALIDATE() {
  if (sourceText().empty()) {
    APP->ERR24("Add a Source", "CHIME");
    _CBOX_SOURCE->setFocus();
    return false;
  }
  const std::optional<std::string> memo = _MLE_NOTEMEMO->VALUE();
  if (!memo || memotext::trimmed(*memo).empty()) {
    APP->ERR24("Add a Note", "CHIME");
    _MLE_NOTEMEMO->setFocus();
    return false;
  }
  return true;
}

bool WINNOTES::DATAFILEWRITE() {
  data::KELSERVER* server = SERVER();
  if (!RECORDALIGN() || LOCKREC == 0) {
    ERRBOX("ERROR writing Note data: check information!");
    refusal_ = "ERROR writing Note data: check information!";
    return false;
  }
  if (ACTIONTYPE == ADDING) {
    // The code is taken only now, with the new record locked: a refused save uses up none; never
    // one the notes table holds already (a table copied from another installation).
    const data::CodeHolder holder{server, "NoteCode", "", ""};
    const std::string code = APP->dataSide().PTRNEXTGET(PTRID, &holder);
    if (code.size() != 6 || code == "ERROR") {
      refusal_ = "No Note code could be taken (the counter \"" + PTRID +
                 "\" answered ERROR): nothing was saved; your entry is still here";
      return false;
    }
    MASTERCODE = code;
    server->FIELDPUT("NOTECODE", xbase::Value(MASTERCODE));
  }
  // The bound controls, then the rest of the note, committed once: all of the note reaches the
  // disk together.
  if (!writeBoundControls() || !RECORDALIGN()) return false;
  server->FIELDPUT("NOTEMEMO", xbase::Value(ISENCRYPTED() ? encipheredMemo_ : memotext::trimmed(memoText())));
  server->FIELDPUT("DATENOTE", xbase::Value(tableDate(::Date::today())));
  server->FIELDPUT("NOTETYPE", xbase::Value(static_cast<double>(NOTETYPEBITS.state())));
  // A topic that could not be linked is named by TOPICSWRITE; the note itself is still saved.
  TOPICSWRITE();
  RECORDALIGN();
  CATEGORYWRITE();
  DAYSKEEPWRITE();
  COMBOBOXREGWRITE();
  const bool committed = server->COMMIT();
  if (data::DS_NOTES* n = notes(); n && n->ATTRIBUTESERVER && n->ATTRIBUTESERVER->USED()) n->ATTRIBUTESERVER->COMMIT();
  RECORDALIGN();
  return committed;
}

void WINNOTES::DATAFILEREAD() {
  data::KELSERVER* server = SERVER();
  if (!RECORDALIGN() || LOCKREC == 0) {
    ERRBOX("ERROR reading Note data: check information!");
    return;
  }
  const uint16_t kept = SETACTION(LOADING);
  DATAFILECONNECT(false);
  const double type = [&] {
    const xbase::Value v = server->FIELDGET("NOTETYPE");
    const double* d = std::get_if<double>(&v);
    return d ? *d : 0.0;
  }();
  NOTETYPEBITS.GROUPSTATESET(static_cast<uint16_t>(std::max(0.0, type)));
  const xbase::Value stored = server->FIELDGET("NOTEMEMO");
  const std::string memo = xbase::textOf(stored);
  // An enciphered memo holds any byte and ends wherever its cipher put it: kept as read.
  encipheredMemo_ = ISENCRYPTED() ? memo : std::string();
  _MLE_NOTEMEMO->setValue(ISENCRYPTED() ? memo : memotext::trimmed(memo));
  // A memo the memo file cannot give back is not an empty note: the window says so where the
  // text would be (never as text a save could store), and the empty box keeps a save from
  // writing over it until the user types the text again.
  std::string lost;
  if (xbase::isNil(stored)) {
    lost = data::DS_NOTES::TEXT_LOST + server->LASTERROR() +
           ").  Nothing has been changed; type the text again and Save, or put the notes back from a backup.";
    APP->dataSide().ERRLOGWRITE(lost);
    APP->ERR24(lost, "ALERT");
  }
  _MLE_NOTEMEMO->setPlaceholderText(gui::toQt(lost));
  TOOLBARENCRYPT();
  if (auto* tag = dynamic_cast<TAG*>(TAGHANDLER.get())) tag->READ();
  TOPICSREAD();
  RECORDALIGN();
  CATEGORYREAD();
  DAYSKEEPREAD();
  COMBOBOXREGREAD();
  SETACTION(kept);
}

void WINNOTES::CATEGORYREAD() {
  const xbase::Value v = SERVER()->FIELDGET("CATEGORY");
  const double* d = std::get_if<double>(&v);
  int n = d ? static_cast<int>(*d) : 0;
  for (int bit = 3; bit >= 0; --bit) {
    const int value = 1 << bit;
    const bool on = n >= value;
    if (on) n -= value;
    controls().setChecked(kCategoryBoxes[bit], on);
  }
}

void WINNOTES::CATEGORYWRITE() {
  int n = 0;
  for (int bit = 0; bit < 4; ++bit)
    if (controls().checked(kCategoryBoxes[bit])) n += 1 << bit;
  SERVER()->FIELDPUT("CATEGORY", xbase::Value(static_cast<double>(n)));
}

void WINNOTES::DAYSKEEPREAD() {
  const xbase::Value nuke = SERVER()->FIELDGET("DATENUKE");
  const auto* date = std::get_if<xbase::Date>(&nuke);
  const bool keptForever = !date || date->empty();
  _CK_KEEPFOREVER->setChecked(keptForever);
  _CBOX_DAYSKEEP->setEnabled(!keptForever);
  std::string days = text::trim(xbase::textOf(SERVER()->FIELDGET("DAYSKEEP")));
  if (days.empty()) days = "365";
  int at = _CBOX_DAYSKEEP->findData(gui::toQt(days));
  if (at < 0) {
    // A period the choices do not list is shown as stored, so a save keeps it.
    _CBOX_DAYSKEEP->addItem(gui::toQt(days + " days"), gui::toQt(days));
    at = _CBOX_DAYSKEEP->count() - 1;
  }
  _CBOX_DAYSKEEP->setCurrentIndex(at);
}

void WINNOTES::DAYSKEEPWRITE() {
  const std::string days = _CBOX_DAYSKEEP->currentData().toString().toStdString();
  xbase::Date nuke;
  if (!_CK_KEEPFOREVER->isChecked()) nuke = tableDate(::Date::today() + std::atoi(days.c_str()));
  SERVER()->FIELDPUT("DATENUKE", xbase::Value(nuke));
  SERVER()->FIELDPUT("DAYSKEEP", xbase::Value(days));
}

void WINNOTES::COMBOBOXREGREAD() {
  _CBOX_SOURCE->lineEdit()->setText(gui::toQt(text::trim(xbase::textOf(SERVER()->FIELDGET("SOURCE")))));
}

void WINNOTES::COMBOBOXREGWRITE() {
  const std::string source = sourceText();
  SERVER()->FIELDPUT("SOURCE", xbase::Value(source));
  _CBOX_SOURCE->FILLARRAYADJUST(source, {"FS", "SS"});
}

void WINNOTES::CAPTIONPREFIXSET() {
  std::string source;
  if (SERVER() && LOCKREC > 0 && RECORDALIGN()) source = text::trim(xbase::textOf(SERVER()->FIELDGET("SOURCE")));
  CAPTIONPREFIX = "\"" + source + "\" Detail: ";
}
