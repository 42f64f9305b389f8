// The note window's menu commands: quick print, launch, the zoom window, search and replace,
// the Encrypt toggle, statistics and help, and the close that ends the zoom window first.
#include "notes/note/winnotes.h"

#include <filesystem>
#include <string>
#include <string_view>

#include <QScopeGuard>

#include "app/app_services.h"
#include "app/info_icon.h"
#include "app/msgbox.h"
#include "app/windowmaster.h"
#include "core/date.h"
#include "core/keldate.h"
#include "core/sysid.h"
#include "core/uniquefilename.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "data/note_cipher.h"
#include "notes/note/multilineeditaction.h"
#include "notes/note/note_encryption.h"
#include "notes/note/winnoteszoom.h"
#include "notes/shell/memo_text.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/runtime/text_basics.h"
#include "windows/keldetailmenu.h"
#include "core/window_keys.h"

namespace {

using Items = menus::KELDetailMenu;

}  // namespace

void WINNOTES::RECORDPRINT() {
  std::string text;
  // The note as stored, not wherever another window left the shared server.
  if (LOCKREC > 0 && RECORDALIGN()) text = memotext::trimmed(xbase::textOf(SERVER()->FIELDGET("NOTEMEMO")));
  RECORDPRINTTEXT(text, CAPTIONPREFIX);
}

void WINNOTES::RECORDPRINTTEXT(const std::string& given, const std::string& title) {
  const std::string text = memotext::trimmed(given);
  if (text.empty()) {
    APP->ERR24("No Data", "CLICK");
    return;
  }
  const std::string head = text::trimRight(text.substr(0, 20));
  const BoxButtons buttons{{"&PRINT", "Hardcopy only"}, {"&CANCEL", ""}, {"&MORE", "Quick Tip"}};
  if (!MSGBOX("Print " + title + " \"" + head + "...\"?", std::string("QUICK PRINT NOTE"), buttons, std::nullopt,
              InfoIcon::resource("Icon_Printer"), std::string("C"),
              HelpPair{3, "Extensive File Output options are available under Query View Printing."}))
    return;
  if (!APP->dataMaster()) return;
  UNIQUEFILENAME file;
  if (!file.INIT(APP->dataMaster()->PATHRPT()) || !file.OPEN()) return;
  file.WRITE("Printed " + KELDATE().SAYDATEWITHDAYTIME());
  file.WRITEMEMO(text, 80, 3, true);
  // Printed while open (the print reads the open file); a print that fails has said why.
  file.PRINT("Note \"" + sourceText() + "\"");
  file.CLOSE();
  std::error_code ignored;
  std::filesystem::remove(file.FULLPATH(), ignored);
}

void WINNOTES::FILELAUNCH() {
  std::string text = text::trim(_MLE_NOTEMEMO->selectionValue());
  FILELAUNCHTEXT(text);
}

void WINNOTES::FILELAUNCHTEXT(const std::string& given) {
  std::string text = text::trim(given);
  if (!memotext::namesTarget(text)) text = memotext::trimmed(memoText());
  QAPP->LAUNCH(sourceText(), text, NOTETYPEBITS.EXISTS(4));
}

void WINNOTES::RECORDZOOM() {
  if (ISENCRYPTED()) return;
  if (ZOOMBUDDY) {
    ZOOMBUDDY->SHOW();
    return;
  }
  auto* zoom = new WINNOTESZOOM(shell(), this);
  if (!zoom->VALID) {
    // A zoom window without its menu is never kept: it goes at once.
    zoom->closeWindow();
    APP->MEMORYALERT("Zoom Detail");
    return;
  }
  ZOOMBUDDY = zoom;
}

void WINNOTES::ZOOMUPDATE() {
  if (!ZOOMBUDDY || !ZOOMBUDDY->ZOOMEDITCHANGED) return;
  const uint16_t kept = SETACTION(LOADING);
  _MLE_NOTEMEMO->setValue(memotext::trimmed(ZOOMBUDDY->memoText()));
  SETACTION(kept);
  if (ACTIONTYPE == VIEWING) RECORDEDIT();
  if (ZOOMBUDDY) ZOOMBUDDY->ZOOMEDITCHANGED = false;
}

void WINNOTES::RECORDZOOMEXIT() {
  if (!ZOOMBUDDY) return;
  ZOOMUPDATE();
  QPointer<WINNOTESZOOM> zoom = ZOOMBUDDY;
  ZOOMBUDDY = nullptr;
  if (zoom) zoom->closeWindow();
}

void WINNOTES::RECORDSEARCHOPEN() {
  if (memotext::trimmed(memoText()).empty()) {
    APP->ERR24("No Data", "CLICK");
    return;
  }
  DLGSEARCHREPLACE::openFor(SEARCHDIALOG, this, _MLE_NOTEMEMO, *this, sourceText());
}

void WINNOTES::RECORDSEARCHCLOSE() {
  if (DLGSEARCHREPLACE::closeLater(SEARCHDIALOG) && !ISENCRYPTED()) itemsEnabled({Items::RECORDSEARCHOPEN}, true);
}

gui::Menu* WINNOTES::searchMenu() { return detailMenu(); }
int WINNOTES::searchItem() const { return Items::RECORDSEARCHOPEN; }

void WINNOTES::RECORDENCRYPT() {
  // However the toggle ends, the button shows the note as stored (a click has flipped it already).
  const auto asStored = qScopeGuard([this] {
    if (detailMenu()) detailMenu()->setChecked(Items::RECORDENCRYPT, ISENCRYPTED());
  });
  notes::NotesApp* app = QAPP;
  data::DS_NOTES* server = notes();
  // The toggle works on a stored note in view only (an open edit disables it).
  if (!app->OLOGIC || !server || LOCKREC == 0 || ACTIONTYPE != VIEWING) return;
  // Changes waiting in the zoom window come first; taking them begins an edit, which ends here.
  ZOOMUPDATE();
  if (ACTIONTYPE != VIEWING) return;
  const bool enciphered = ISENCRYPTED();
  const uint32_t recno = LOCKREC;
  const notes::EncryptionToggle toggled =
      notes::toggleEncryption(this, *app->OLOGIC, enciphered ? encipheredMemo_ : memoText(), NOTETYPEBITS.state(),
                              [&](const std::string& memo, long noteType) {
                                return RECORDALIGN() && data::storeEncipheredMemo(*server, recno, memo, noteType);
                              });
  if (!toggled.changed) return;
  // A search left open over the enciphered text could replace inside it.
  if (!enciphered) RECORDSEARCHCLOSE();
  NOTETYPEBITS.GROUPSTATESET(static_cast<uint16_t>(toggled.noteType));
  encipheredMemo_ = enciphered ? std::string() : toggled.memo;
  const uint16_t kept = SETACTION(LOADING);
  _MLE_NOTEMEMO->setValue(toggled.memo);
  SETACTION(kept);
  // The zoom window closes without handing back a copy of the text it no longer shows.
  if (ZOOMBUDDY) ZOOMBUDDY->ZOOMEDITCHANGED = false;
  TOOLBARENCRYPT();
  encryptTipSet();
  if (APP->windowMaster()) APP->windowMaster()->SIBMESSAGEWRITE(windowkeys::N_QUERY, 2);
}

void WINNOTES::WINDOWSTATS() {
  if (LOCKREC == 0 || !RECORDALIGN()) return;
  const xbase::Value v = SERVER()->FIELDGET("DATENOTE");
  const auto* date = std::get_if<xbase::Date>(&v);
  const ::Date day = date ? ::Date::fromDtos(date->dtos()) : ::Date();
  const std::string caption = APP->identity() ? APP->identity()->NAMETITLE() + " HELP" : std::string(" HELP");
  HELPBOX("ID: " + WINID + ", Last Updated on " + KELDATE(day).SAYDATEWITHDAY() + ".", caption);
}

void WINNOTES::WINDOWHELP() {
  if (auto* shell = dynamic_cast<QIVSHELLWINDOW*>(this->shell())) shell->APPHELPQUICK("ND");
}

bool WINNOTES::queryClose() {
  RECORDZOOMEXIT();
  return KELDETAIL::queryClose();
}
