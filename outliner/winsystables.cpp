/*
 * Keeps one table of described codes in a window: a grid and a panel of fields share one server,
 * so moving the cursor by grid or seek brings the row into the panel through the binding's notify
 * handler. Fills of the controls run under the action LOADING, with the former action put back or
 * a new one set afterwards. A merge takes two steps: MERGEBUTTONS remembers a source row, then
 * mergePressed has MERGEACTION move its notes to the highlighted row and deletes the source. The
 * table is owned by the layout class, so the grid has to go before it.
 */
#include "outliner/winsystables.h"

#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QValidator>

#include "app/app_services.h"
#include "app/info_icon.h"
#include "app/msgbox.h"
#include "app/windowmaster.h"
#include "browse/keldatabrowser.h"
#include "browse/keldatacolumn.h"
#include "core/keldate.h"
#include "core/sysid.h"
#include "core/uniquefilename.h"
#include "data/datamaster.h"
#include "data/ds_systables.h"
#include "data/topics_file.h"
#include "platform/gui/colors.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "windows/menudescbar.h"
#include "core/window_keys.h"

namespace {

// What an edit shows, in the table's characters (1252); what it cannot hold is dropped.
std::string sysTablesText(const QString& text) { return gui::fromQt(text).value_or(std::string()); }

// The seek edit shows what is typed in upper case, as the index compares it.
class SysTablesUpperCase final : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the text in place and accepts it, so no key is refused: "tax" becomes "TAX" as it is
  // typed.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

// ---- the grid ----------------------------------------------------------------------------

_BROWSEVIEWSYSTABLES::_BROWSEVIEWSYSTABLES(QWidget* owner, QWidget* frame, data::KELSERVER* server) : QWidget(owner) {
  setObjectName(QString::fromLatin1(LAYOUT));
  // The grid takes the place of the frame drawn in the layout; the editor's constructor hides that
  // frame afterwards.
  setGeometry(frame->geometry());
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);
  browser_ = new KELDATABROWSER(this, server);
  auto* column = new KELDATACOLUMN(39, "SYSDESC");
  column->SETCAPTION(CAPTION);
  browser_->ADDCOLUMN(column);
  browser_->setGeometry(rect());
  show();
}

// ---- the layout --------------------------------------------------------------------------

_WINSYSTABLES::_WINSYSTABLES(gui::ShellWindow* owner, const PARAMSWINDOW& params,
                             std::unique_ptr<data::DS_SYSTABLES> server)
    : KELCOMBO(owner, params, LAYOUT, server.get()), codeTable_(std::move(server)) {
  bindControls(controls());
  setCaption("");
}

// codeTable_ owns the table, while the binding and the base class hold plain pointers to it.
// Members are destroyed before the base class, so both pointers are cleared here, before the table
// goes.
_WINSYSTABLES::~_WINSYSTABLES() { serverRelease(); }

void _WINSYSTABLES::serverRelease() {
  binding().setServer(nullptr);
  serverSet(nullptr);
}

// ---- the editor --------------------------------------------------------------------------

const std::vector<std::pair<std::string, std::string>>& WINSYSTABLES::SORTGROUPS() {
  // The letters rise alphabetically from Top to Bottom: D, G, M, R, W. The list box shows the
  // text, and the letter travels as the item's data.
  static const std::vector<std::pair<std::string, std::string>> groups{
      {"Top", "D"}, {"Above Middle", "G"}, {"Middle", "M"}, {"Below Middle", "R"}, {"Bottom", "W"}};
  return groups;
}

const std::vector<std::pair<std::string, std::string>>& WINSYSTABLES::PRIORITIES() {
  // The same five letters as the sort groups, with another meaning: D is "Top" there and "Red -
  // Alert" here. M is the middle or normal value in both, which is why a new row starts with it.
  static const std::vector<std::pair<std::string, std::string>> colours{{"Black - Normal", "M"},
                                                                        {"Red - Alert", "D"},
                                                                        {"Purple - High Notice", "G"},
                                                                        {"Blue - Notice", "R"},
                                                                        {"Green - Low Notice", "W"}};
  return colours;
}

// M, an empty letter and an unknown one all fall through to black.
QColor WINSYSTABLES::COLORGET(const std::string& letter) {
  if (letter == "D") return Qt::red;
  if (letter == "G") return Qt::magenta;
  if (letter == "R") return Qt::blue;
  if (letter == "W") return Qt::darkGreen;
  return Qt::black;
}

// With nothing chosen the result is empty, which COLORGET turns into black.
std::string WINSYSTABLES::letterOf(const QComboBox* box) {
  return box && box->currentIndex() >= 0 ? box->currentData().toString().toStdString() : std::string();
}

// An unknown or empty letter is not found, and the index -1 then leaves the box with no choice
// instead of keeping the previous row's.
void WINSYSTABLES::letterSet(QComboBox* box, const std::string& letter) {
  if (!box) return;
  box->setCurrentIndex(box->findData(QString::fromStdString(text::trim(letter))));
}

WINSYSTABLES::WINSYSTABLES(gui::ShellWindow* owner, const PARAMSWINDOW& params,
                           std::unique_ptr<data::DS_SYSTABLES> server)
    : _WINSYSTABLES(owner, params, std::move(server)) {
  // An invalid window gets no grid and no filled boxes, so browser() returns null for it and its
  // callers have to test for that.
  if (!VALID) return;
  OSF_BROWSEVIEWSYSTABLES = new _BROWSEVIEWSYSTABLES(this, _FRAME_BROWSE, SERVER());
  _FRAME_BROWSE->hide();
  _SLE_SEEK->setValidator(new SysTablesUpperCase(_SLE_SEEK));
  SYMPTRFIELD = "SYSCODE";
  // The boxes must be filled before a row is read: letterSet finds a letter only among the items'
  // data.
  for (const auto& [text, letter] : SORTGROUPS())
    _CBOX_SYSSORT->addItem(QString::fromStdString(text), QString::fromStdString(letter));
  for (const auto& [text, letter] : PRIORITIES())
    _CBOX_SYSMARK->addItem(QString::fromStdString(text), QString::fromStdString(letter));
  MERGEBUTTONS(false, "");
  const bool descriptions = APP->options().USEMENUDESC;
  if (MENUDESCBAR* bar = _TEXT_DESCBAR)
    bar->CAPTIONCALC(descriptions, {{"NAVIGATE", 117},
                                    {"NEW", 101},
                                    {"DEL", 35},
                                    {"UTILITIES", 150},
                                    {"VERIFY", 140},
                                    {"HELP", 72},
                                    {"CLOSE", 63}});
  APP->BROWSERSTYLEINIT(*browser());
  // The grid follows the server: while viewing, the panel shows the highlighted row.
  binding().onNotify = [this, previous = binding().onNotify](int code) {
    // The binding's former handler still runs, and runs first. The panel is read again only while
    // VIEWING, so a cursor move during an edit cannot overwrite what the user has typed.
    if (previous) previous(code);
    if (ACTIONTYPE == VIEWING && code >= xbase::NotifyCompletion && !isClosing()) DATAFILEREAD();
  };
}

WINSYSTABLES::~WINSYSTABLES() {
  // The grid observes the server, which goes with the layout class.
  delete OSF_BROWSEVIEWSYSTABLES;
  // browser() tests this pointer, so a call during the rest of the teardown gets null and not the
  // deleted grid.
  OSF_BROWSEVIEWSYSTABLES = nullptr;
}

KELDATABROWSER* WINSYSTABLES::browser() const {
  return OSF_BROWSEVIEWSYSTABLES ? OSF_BROWSEVIEWSYSTABLES->BROWSER() : nullptr;
}

// ---- the row -----------------------------------------------------------------------------

void WINSYSTABLES::DATAFILEREAD() {
  const uint16_t kept = SETACTION(LOADING);
  data::KELSERVER* server = SERVER();
  // Without an open table, or past its last row, each field reads as empty: the edit and both
  // boxes are cleared, MASTERCODE is empty and LOCKREC is 0.
  const bool onRow = server && server->USED() && !server->EOF();
  auto field = [&](const char* name) { return onRow ? xbase::textOf(server->FIELDGET(name)) : std::string(); };
  _SLE_SYSDESC->setText(gui::toQt(text::trimRight(field("SYSDESC"))));
  letterSet(_CBOX_SYSSORT, field("SYSSORT"));
  letterSet(_CBOX_SYSMARK, field("SYSMARK"));
  priorityColour();
  MASTERCODE = text::trim(field("SYSCODE"));
  LOCKREC = onRow ? server->RECNO() : 0;
  SETACTION(kept);
}

void WINSYSTABLES::priorityColour() {
  // Widget styles differ in the palette role they draw a combo box's text with, so all three text
  // roles get the colour.
  QPalette palette = _CBOX_SYSMARK->palette();
  const QColor colour = COLORGET(letterOf(_CBOX_SYSMARK));
  palette.setColor(QPalette::Text, colour);
  palette.setColor(QPalette::ButtonText, colour);
  palette.setColor(QPalette::WindowText, colour);
  _CBOX_SYSMARK->setPalette(palette);
}

void WINSYSTABLES::RECORDADDNEWWITH(const std::string& description) {
  SETACTION(LOADING);
  _SLE_SYSDESC->setText(gui::toQt(description));
  letterSet(_CBOX_SYSSORT, "M");
  letterSet(_CBOX_SYSMARK, "M");
  priorityColour();
  SETACTION(ADDING);
  // LOCKREC still holds the number of the row viewed before; 0 says that no stored row belongs to
  // this entry.
  LOCKREC = 0;
  RECORDEDIT();
  _SLE_SYSDESC->setFocus();
}

void WINSYSTABLES::RECORDLOOKUP() {
  data::KELSERVER* server = SERVER();
  if (!server || !server->USED()) return;
  const std::string seek = text::trim(sysTablesText(_SLE_SEEK->text()));
  // A blank seek returns to the first row. Otherwise the key is SCOPER followed by the trimmed
  // text in upper case, so " tax " seeks SCOPER + "TAX". If that leaves the server at its end,
  // DATAFILEREAD empties the panel.
  if (seek.empty()) server->GOTOP();
  else server->SEEK(xbase::Value(SCOPER + text::upper(seek)), false);
  DATAFILEREAD();
  if (browser()) browser()->SYNC();
}

void WINSYSTABLES::EDITCHANGE(QWidget* control) {
  if (control == _SLE_SEEK) {
    // The seek is no edit: while viewing it looks the row up.
    if (ACTIONTYPE != VIEWING) return;
    // The notify handler acts only while VIEWING, so under LOOKUP it leaves the panel alone.
    ACTIONTYPE = LOOKUP;
  }
  KELCOMBO::EDITCHANGE(control);
}

void WINSYSTABLES::LISTBOXSELECT(QWidget* control) {
  // The base class handles the choice first; the colour is then taken from the letter now chosen.
  KELCOMBO::LISTBOXSELECT(control);
  if (control == _CBOX_SYSMARK) priorityColour();
}

void WINSYSTABLES::BUTTONCLICK(QWidget* control) {
  if (control == _PB_MERGESET || control == _PB_MERGE || control == _PB_MERGECLEAR) {
    // The name of a merge button in the layout is also the name of its event, so a click is passed
    // on by name and does not reach the base class.
    handleEvent(controls().nameOf(controls().idOf(control)));
    return;
  }
  KELCOMBO::BUTTONCLICK(control);
}

void WINSYSTABLES::BROWSERDISABLE() {
  // The seek edit and the grid can both move the server to another row, so they are locked
  // together, and BROWSERENABLE frees both.
  _SLE_SEEK->setEnabled(false);
  if (OSF_BROWSEVIEWSYSTABLES) OSF_BROWSEVIEWSYSTABLES->setEnabled(false);
}

void WINSYSTABLES::BROWSERENABLE() {
  _SLE_SEEK->setEnabled(true);
  if (OSF_BROWSEVIEWSYSTABLES) OSF_BROWSEVIEWSYSTABLES->setEnabled(true);
}

void WINSYSTABLES::BROWSERREFRESH() {
  if (browser()) browser()->REFRESH();
}

// ---- merge -------------------------------------------------------------------------------

void WINSYSTABLES::MERGEBUTTONS(bool set, const std::string& text) {
  const uint16_t kept = SETACTION(LOADING);
  data::KELSERVER* server = SERVER();
  // Only a real row can become the source. A request to set one at the end of the table clears the
  // source instead, and the text passed in is then ignored.
  if (set && server && server->USED() && !server->EOF()) {
    _SLE_MERGEDESC->setText(gui::toQt(text::trimRight(xbase::textOf(server->FIELDGET("SYSDESC")))));
    MERGECODE = text::trim(xbase::textOf(server->FIELDGET("SYSCODE")));
    // The record number leads mergePressed back to the source row for its deletion; MERGECODE
    // serves to compare it with the target.
    MERGERECNO = server->RECNO();
    _PB_MERGECLEAR->setEnabled(true);
    _PB_MERGE->setEnabled(true);
  } else {
    MERGERECNO = 0;
    MERGECODE.clear();
    _SLE_MERGEDESC->setText(gui::toQt(set ? std::string() : text));
    _PB_MERGECLEAR->setEnabled(false);
    _PB_MERGE->setEnabled(false);
  }
  SETACTION(kept);
}

// Moves no notes: with 0, mergePressed deletes nothing and shows "<< 0 Notes updated >>".
long WINSYSTABLES::MERGEACTION(const std::string&) { return 0; }

void WINSYSTABLES::mergeDone() {
  if (APP->windowMaster()) APP->windowMaster()->SIBMESSAGEWRITE(windowkeys::NOTE, 4);
}

void WINSYSTABLES::mergePressed() {
  data::KELSERVER* server = SERVER();
  // A merge moves the cursor and reads the panel again, which would discard an unfinished edit.
  if (!server || !server->USED() || isEditing()) return;
  const std::string code = server->EOF() ? std::string() : text::trim(xbase::textOf(server->FIELDGET("SYSCODE")));
  // The highlighted row is the target. Its number is kept because deleting the source moves the
  // cursor away from it.
  const uint32_t recno = server->RECNO();
  if (text::trim(sysTablesText(_SLE_MERGEDESC->text())).empty()) {
    APP->ERR24(MERGEBLANK, "CLICK");
    return;
  }
  // Merging a row into itself would end with the deletion of the very row its notes belong to.
  if (MERGECODE == code) {
    APP->ERR24(MERGESAME, "CLICK");
    return;
  }
  // The window stays enabled while its question is up: a disabled window gives up the keys,
  // and the work area brought the next window forward over it. The box is modal, and the
  // rewrite runs no event loop, so nothing reaches the window meanwhile.
  const long moved = MERGEACTION(code);
  if (moved == MERGEDECLINED) {
    // Nothing merged and nothing said to be: the set topic stays set for another try.
    keepKeys();
    return;
  }
  // The source is deleted only after its notes have moved, and only when at least one did. The
  // deletion also depends on GOTO reaching the source, since it acts on the current row.
  if (moved > 0) {
    if (server->GOTO(MERGERECNO)) server->DELETEMSGLOCK(7);
    mergeDone();
  }
  server->GOTO(recno);
  DATAFILEREAD();
  BROWSERREFRESH();
  // Forgets the source, turns both merge buttons off and puts the count where the source's
  // description stood: 3 moved notes give "<< 3 Notes updated >>".
  MERGEBUTTONS(false, "<< " + std::to_string(moved) + " Notes updated >>");
  keepKeys();
}

void WINSYSTABLES::keepKeys() {
  // MERGE is off once no topic is set: a disabled button hands the keys on along the focus
  // chain, which may lead out of this window. They stay here, in the grid.
  QWidget* keys = QApplication::focusWidget();
  // An enabled control inside this window keeps the focus it has; the grid takes it only when the
  // focus is nowhere, on a disabled control or outside.
  if (keys && keys->isEnabled() && isAncestorOf(keys)) return;
  if (KELDATABROWSER* grid = browser()) grid->setFocus(Qt::OtherFocusReason);
}

// ---- the printed list --------------------------------------------------------------------

std::string WINSYSTABLES::printTitle() const {
  const std::string title = APP->identity() ? APP->identity()->TITLE() : std::string();
  return title + " - Topics List, " + KELDATE().SAYDATEWITHDAY();
}

void WINSYSTABLES::FILEPRINTDLL(const std::string& type) {
  // Any answer that counts as false ends here, before a file is made or the table is read.
  if (!MSGBOX(PRINTQUESTION, std::string(PRINTCAPTION), BoxButtons{{"&YES", ""}, {"&NO", ""}}, std::nullopt,
              InfoIcon::resource("Icon_Printer")))
    return;
  if (!codeTable() || !codeTable()->USED() || !APP->dataMaster()) return;
  UNIQUEFILENAME file;
  file.NAMEPREFIX = "TxtPrn";
  if (file.INIT(APP->dataMaster()->PATHRPT(), std::string("TxtPrn")) && file.OPEN()) {
    for (const std::string& line : data::topicsfile::listLines(*codeTable(), type, KELSYSTEM(), printTitle()))
      file.WRITE(line);
    // A print that failed has told the user why; only a finished one is reported done.
    const bool printed = file.PRINT();
    // Closed before the removal below, as Windows does not normally delete a file that is still
    // open.
    file.CLOSE();
    if (printed) APP->MSG24(PRINTDONE);
  }
  // The file serves this one print and is removed whether or not it succeeded. The error code
  // keeps a failed removal from throwing.
  if (!file.FULLPATH().empty()) {
    std::error_code ignored;
    std::filesystem::remove(file.FULLPATH(), ignored);
  }
  // The list was made from the window's own table, so the panel and the grid are brought back in
  // line with its current row.
  DATAFILEREAD();
  BROWSERREFRESH();
}
