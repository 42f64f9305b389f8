#include "notes/note/winnotes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <set>

#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include "app/autoopen.h"
#include "app/kelbrush.h"
#include "app/msgbox.h"
#include "app/paramswindow.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/date.h"
#include "core/keldate.h"
#include "core/sysid.h"
#include "core/uniquefilename.h"
#include "data/datamaster.h"
#include "data/ds_attributes.h"
#include "data/ds_notes.h"
#include "data/ds_projects.h"
#include "data/ds_syscodes.h"
#include "data/note_cipher.h"
#include "notes/note/listboxtopics.h"
#include "notes/note/multilineeditaction.h"
#include "notes/note/note_encryption.h"
#include "notes/note/winnoteszoom.h"
#include "notes/shell/memo_text.h"
#include "notes/shell/qivapp.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/colors.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "windows/comboboxreg.h"
#include "windows/keldetailmenu.h"
#include "windows/menudescbar.h"
#include "windows/tag.h"

namespace {

using Items = menus::KELDetailMenu;
using Layout = layouts::_winNotes;

xbase::Date tableDate(const ::Date& date) { return xbase::Date::fromDtos(date.dtos()); }

// The radio buttons of the sort groups, in the order of their letters.
constexpr int kSortButtons[] = {Layout::id::_RB_Top, Layout::id::_RB_MiddleTop, Layout::id::_RB_Middle,
                                Layout::id::_RB_MiddleBottom, Layout::id::_RB_Bottom};
constexpr int kCategoryBoxes[] = {Layout::id::_CK_CAT1, Layout::id::_CK_CAT2, Layout::id::_CK_CAT3,
                                  Layout::id::_CK_CAT4};

}  // namespace

// ============================================================== the layout

_WINNOTES::_WINNOTES(gui::ShellWindow* owner, const PARAMSWINDOW& params, data::KELSERVER* server)
    : KELDETAIL(owner, params, Layout::LAYOUT, server) {
  bindControls(controls());
  ODC_CBOX_SOURCE = controls().get<COMBOBOXREG>(id::_CBOX_SOURCE);
  ODC_MLE_NOTEMEMO = controls().get<MULTILINEEDITACTION>(id::_MLE_NOTEMEMO);
  ODC_LB_POSSIBLE = controls().get<LISTBOXTOPICS>(id::_LB_POSSIBLE);
  ODC_LB_SELECTED = controls().get<LISTBOXTOPICS>(id::_LB_SELECTED);
  ODC_TEXT_DESCBAR = controls().get<MENUDESCBAR>(id::_TEXT_DESCBAR);
  // The two list titles: light text on black.
  for (auto [label, colour] : {std::pair{_TEXT_TOPICSSELECTED, 6}, std::pair{_TEXT_TOPICSPOSSIBLE, 4}}) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, gui::basicColor(0));
    p.setColor(QPalette::WindowText, gui::basicColor(colour));
    label->setPalette(p);
    label->setAutoFillBackground(true);
  }
  for (auto [button, icon] : {std::pair{_PB_SELECT, "ARROWYELLOW"}, std::pair{_PB_UNSELECT, "ARROWRED"},
                              std::pair{_PB_TOUCH, "Icon_Touch"}}) {
    button->setIcon(gui::loadIcon(icon));
    if (button != _PB_TOUCH) button->setText(QString());
    button->setIconSize(button->size() - QSize(4, 4));
  }
  if (QLabel* expiry = _ICON_EXPDATE) expiry->setPixmap(gui::loadIcon("ICON_EXPDATE").pixmap(expiry->size()));
  _RB_MiddleTop->setToolTip(QStringLiteral("Middle Top"));
  SERVERCLOSE = false;  // the notes server is the application's
}

// ============================================================== opening

const std::vector<std::string>& WINNOTES::SORTGROUPLETTERS() {
  static const std::vector<std::string> letters{"D", "G", "M", "R", "W"};
  return letters;
}

namespace {
data::KELSERVER* notesServer() {
  QIVAPP* app = QIVAPP::running();
  return app && app->NOTESSERVER ? app->NOTESSERVER.get() : nullptr;
}
}  // namespace

WINNOTES::WINNOTES(gui::ShellWindow* owner, const PARAMSWINDOW& params) : _WINNOTES(owner, params, notesServer()) {
  WINID = params.WINID;
  PTRID = params.PTRID.empty() ? std::string("N") : params.PTRID;
  data::DS_NOTES* server = notes();
  if (!server || !server->USED() || !VALID) {
    VALID = false;
    return;
  }
  if (WINID != "N_ADDNEW") {
    if (params.AUTOOPEN) {
      const long recno = server->RECNOFROMCODE(WINID.substr(1));
      VALID = recno > 0;
      LOCKREC = recno > 0 ? static_cast<uint32_t>(recno) : 0;
    } else {
      LOCKREC = params.RECNO;
      VALID = LOCKREC > 0;
    }
    if (!VALID) return;
  }
  QIVAPP* app = qapp();
  CLOSEGUARD = true;
  MENUSYSTEMSET(true, true, false, true, false);
  if (subWindow()) subWindow()->setWindowIcon(gui::loadIcon("NOTECARDYELLOW"));
  ODC_MLE_NOTEMEMO->SETUP(app ? app->NOTESBRUSHTYPE : std::string("C"), app ? app->DETAILFONTSIZE : 0, false);
  CREATEBOX(ODC_MLE_NOTEMEMO, QColor(100, 130, 180), false, 3, 0);
  CREATEBOX(ODC_CBOX_SOURCE, QColor(100, 130, 180), true, 3, 0);
  // The projects box and both topic lists on the application's background of colour 4.
  if (const KELBRUSH brush = APP ? APP->BRUSHCREATE(4) : KELBRUSH(); brush.brush().style() != Qt::NoBrush)
    for (QWidget* control : std::initializer_list<QWidget*>{projectsBox(), ODC_LB_POSSIBLE, ODC_LB_SELECTED}) {
      QPalette p = control->palette();
      p.setBrush(QPalette::Base, brush.brush());
      control->setPalette(p);
    }
  if (app && app->PROJECTSSERVER && app->PROJECTSSERVER->USED()) {
    for (const std::string& project : app->PROJECTSSERVER->NOTEPROJECTS(WINID))
      projectsBox()->addItem(gui::toQt(project));
    if (projectsBox()->count() > 0) projectsBox()->setCurrentIndex(0);
  }
  if (app)
    for (const auto& [text, days] : app->DAYSKEEPARRAY) daysKeepBox()->addItem(gui::toQt(text), gui::toQt(days));
  daysKeepBox()->setEnabled(false);
  const std::string section = app && app->SYSID ? app->SYSID->ID() + "\\" + app->SYSID->NAME() + "\\AppData\\MRU" : "";
  ODC_CBOX_SOURCE->SETUP("DS", section, "Scr", 8, 1, true);
  ODC_CBOX_SOURCE->lineEdit()->setMaxLength(50);
  _RB_Top->setChecked(true);
  TAGHANDLER = std::make_unique<TAG>(this, Items::RECORDTAG);
  INITBASIC(" to Notes Library");
  if (!VALID) return;
  ODC_TEXT_DESCBAR->CAPTIONCALC(app && app->USEMENUDESC, {{"LAUNCH", 71}, {"NEW", 57}, {"ZOOM", 49}, {"UTILITIES", 180},
                                                          {"VERIFY", 184}, {"HELP", 72}, {"CLOSE", 65}});
  ODC_TEXT_DESCBAR->UNDERLINE(QColor(255, 255, 190));
  ODC_LB_POSSIBLE->SIBLINGSET(ODC_LB_SELECTED);
  ODC_LB_SELECTED->SIBLINGSET(ODC_LB_POSSIBLE);
  if (app && app->USEHELPTIPS) tipsSet();
  if (ACTIONTYPE == ADDING) addNewHandOver();
  connect(this, &gui::ChildWindow::activated, this, [this] { FOCUSCHANGE(); });
}

WINNOTES::~WINNOTES() = default;

QIVAPP* WINNOTES::qapp() const { return dynamic_cast<QIVAPP*>(APP); }
data::DS_NOTES* WINNOTES::notes() const { return dynamic_cast<data::DS_NOTES*>(SERVER()); }
QComboBox* WINNOTES::daysKeepBox() const { return _CBOX_DAYSKEEP; }
QComboBox* WINNOTES::projectsBox() const { return _CBOX_PROJECTS; }

std::string WINNOTES::sourceText() const { return text::trim(ODC_CBOX_SOURCE->CURRENTTEXT()); }
std::string WINNOTES::memoText() const { return ODC_MLE_NOTEMEMO->VALUE().value_or(std::string()); }

void WINNOTES::tipsSet() {
  ODC_MLE_NOTEMEMO->setToolTip(QStringLiteral("Doubleclick to open Buddy ZOOM DETAIL Window"));
  projectsBox()->setToolTip(QStringLiteral("Projects using this Note (View only)"));
  _PB_SELECT->setToolTip(QStringLiteral("Add highlighted TOPICS AVAILABLE to Note Definition"));
  _PB_UNSELECT->setToolTip(QStringLiteral("Remove highlighted TOPICS SELECTED from Note Definition"));
  ODC_CBOX_SOURCE->setToolTip(QStringLiteral("SOURCE: Type or use Pull-down to select Note Title"));
  _CK_KEEPFOREVER->setToolTip(QStringLiteral("Permanent Note has no Expiration Date"));
  ODC_LB_POSSIBLE->setToolTip(QStringLiteral(
      "ADD TOPIC(S) to Note Definition: Doubleclick or Group-select then move with Yellow Arrow Button"));
  ODC_LB_SELECTED->setToolTip(QStringLiteral(
      "REMOVE TOPIC(S) from Note Definition: Doubleclick or Group-select then delete with Red Arrow Button"));
  daysKeepBox()->setToolTip(QStringLiteral("Set Expiration Date based on selected period"));
  _PB_TOUCH->setToolTip(QStringLiteral(
      "TOUCH: Stamp Note with current Date to place it at top of (Date-sorted) list and extend Expiration, if any"));
  const char* names[] = {"Top", "Middle-Top", "Middle", "Middle-Bottom", "Bottom"};
  for (int i = 0; i < 5; ++i)
    controls().widget(kSortButtons[i])->setToolTip(QStringLiteral("Scroll Topics to %1 Sort Group").arg(QLatin1String(names[i])));
}

// The outliner's and the quick lists' hand-over of a new note: its text and where it came from.
void WINNOTES::addNewHandOver() {
  QIVAPP* app = qapp();
  if (!app) return;
  if (!app->SYSDATA.isArray()) return;
  const ::Array& items = app->SYSDATA.asArray();
  auto element = [&](std::size_t n) { return n < items.size() ? items[n].asText() : std::string(); };
  if (element(0) != "AddNoteSpecial") return;
  const uint16_t kept = SETACTION(LOADING);
  ODC_MLE_NOTEMEMO->setValue(element(1));
  std::string source = (element(4) == "O" ? "Outline" : "List") + std::string(" ") + element(2);
  if (element(1) != element(3)) source += ": " + element(3);
  ODC_CBOX_SOURCE->lineEdit()->setText(gui::toQt(source.substr(0, 50)));
  SETACTION(kept);
  app->SYSDATA = ::Value();
}

void WINNOTES::SHOW() {
  showMode(0);
  if (auto* shell = dynamic_cast<QIVSHELLWINDOW*>(this->shell())) {
    shell->LESSONSGUIDE();
    QIVAPP* app = qapp();
    if (app && app->AUTOHELP && app->AUTOHELP->OPEN("ND")) shell->APPHELPQUICK("ND");
  }
}

// ============================================================== the record

bool WINNOTES::RECORDALIGN() {
  data::KELSERVER* server = SERVER();
  if (!server || !server->USED()) return false;
  if (LOCKREC == 0) {
    // A new note stands on no record: the position after the last one.
    if (!server->EOF()) server->GOTO(server->LASTREC() + 1);
    return true;
  }
  return gotoLockRec();
}

// ============================================================== add and duplicate

void WINNOTES::RECORDADDNEWINIT() {
  QIVAPP* app = qapp();
  TOPICSREFRESH(app ? app->ATTRIBUTESARRAY : data::CodeList(), {});
  const uint16_t kept = SETACTION(LOADING);
  _CK_KEEPFOREVER->setChecked(true);
  daysKeepBox()->setCurrentIndex(daysKeepBox()->findData(QStringLiteral("365")));
  SETACTION(kept);
  itemsEnabled({Items::RECORDADDNEW}, false);
}

bool WINNOTES::RECORDDUPLICATECOPY() {
  QIVAPP* app = qapp();
  if (!app || !app->DUPEFIELDSARRAY || app->DUPEFIELDSARRAY->ptrId != PTRID) return false;
  const uint16_t kept = SETACTION(LOADING);
  RECORDSTUFF(false);
  SETACTION(kept);
  app->DUPEFIELDSARRAY.reset();
  return true;
}

void WINNOTES::RECORDSTUFF(bool store) {
  QIVAPP* app = qapp();
  if (!app) return;
  if (store) {
    NOTECOPY copy;
    copy.ptrId = PTRID;
    copy.memo = memotext::trimmed(memoText());
    copy.keepForever = _CK_KEEPFOREVER->isChecked();
    for (int id : kCategoryBoxes) copy.categories.push_back(controls().checked(id));
    copy.daysKeep = daysKeepBox()->currentData().toString().toStdString();
    copy.source = sourceText();
    copy.available = ODC_LB_POSSIBLE->TOPICSGET();
    copy.assigned = ODC_LB_SELECTED->TOPICSGET();
    app->DUPEFIELDSARRAY = std::move(copy);
    return;
  }
  const NOTECOPY& copy = *app->DUPEFIELDSARRAY;
  ODC_MLE_NOTEMEMO->setValue(copy.memo);
  _CK_KEEPFOREVER->setChecked(copy.keepForever);
  for (std::size_t i = 0; i < 4; ++i) controls().setChecked(kCategoryBoxes[i], i < copy.categories.size() && copy.categories[i]);
  daysKeepBox()->setCurrentIndex(std::max(0, daysKeepBox()->findData(gui::toQt(copy.daysKeep))));
  ODC_CBOX_SOURCE->lineEdit()->setText(gui::toQt((copy.source + " COPY").substr(0, 50)));
  TOPICSREFRESH(copy.available, copy.assigned);
  daysKeepBox()->setEnabled(!copy.keepForever);
}

void WINNOTES::RECORDDUPLICATE() {
  RECORDSTUFF(true);
  RECORDADDNEW();
}

void WINNOTES::RECORDADDNEW() {
  if (auto* shell = dynamic_cast<KELSHELLWINDOW*>(this->shell())) shell->NOTESADDNEW();
}

void WINNOTES::FILEQUERY() {
  if (auto* shell = dynamic_cast<QIVSHELLWINDOW*>(this->shell())) shell->NOTESQUERY(0);
}

// ============================================================== edit, save, cancel, view

bool WINNOTES::RECORDEDIT() {
  if (ACTIONTYPE == VIEWING && !RECORDALIGN()) return false;
  return KELDETAIL::RECORDEDIT();
}

bool WINNOTES::RECORDSAVE() {
  if (!RECORDALIGN()) return false;
  refusal_.clear();
  const bool saved = KELDETAIL::RECORDSAVE();
  if (saved) {
    if (APP && APP->WINDOWMASTER) APP->WINDOWMASTER->SIBREFRESH(PTRID + "_QUERY");
    if (detailMenu())
      if (QAction* encrypt = detailMenu()->action(Items::RECORDENCRYPT))
        encrypt->setToolTip(QStringLiteral("Encrypt Note (Toggle)"));
  } else if (!refusal_.empty() && APP) {
    APP->ERR24(refusal_, "ERROR");
  }
  return saved;
}

void WINNOTES::RECORDCANCEL() {
  ZOOMEDITCHANGED = true;
  KELDETAIL::RECORDCANCEL();
}

void WINNOTES::RECORDVIEW() {
  itemsEnabled({Items::RECORDADDNEW, Items::RECORDPRINT, Items::RECORDDELETE, Items::RECORDENCRYPT, Items::FILELAUNCH,
                Items::RECORDDUPLICATE, Items::DESTROY},
               true);
  KELDETAIL::RECORDVIEW();
  encryptTipSet();
  // An enciphered note keeps its look in view, also when it was just opened.
  if (ISENCRYPTED()) ENCRYPTDISABLE();
}

void WINNOTES::encryptTipSet() {
  if (detailMenu())
    if (QAction* encrypt = detailMenu()->action(Items::RECORDENCRYPT))
      encrypt->setToolTip(QString::fromLatin1(ISENCRYPTED() ? "De" : "En") + QStringLiteral("crypt Note"));
}

void WINNOTES::TOOLBARENCRYPT() {
  if (ISENCRYPTED()) {
    ENCRYPTDISABLE();
    RECORDZOOMEXIT();
  } else {
    ENCRYPTENABLE();
  }
}

namespace {
// What an enciphered note may not do, and the controls that would show or change its text.
constexpr std::initializer_list<int> kEncipheredItems = {Items::RECORDPRINT, Items::RECORDDELETE, Items::RECORDDUPLICATE,
                                                         Items::RECORDZOOM,  Items::FILELAUNCH,   Items::RECORDTAG,
                                                         Items::RECORDSEARCHOPEN};
constexpr int kEncipheredControls[] = {
    Layout::id::_CBOX_SOURCE,  Layout::id::_MLE_NOTEMEMO,    Layout::id::_CBOX_DAYSKEEP,   Layout::id::_CK_CAT1,
    Layout::id::_CK_CAT2,      Layout::id::_CK_CAT3,         Layout::id::_CK_CAT4,         Layout::id::_CK_KEEPFOREVER,
    Layout::id::_LB_POSSIBLE,  Layout::id::_LB_SELECTED,     Layout::id::_PB_SELECT,       Layout::id::_PB_UNSELECT,
    Layout::id::_RBG_TOPICSSORT, Layout::id::_RB_Top,        Layout::id::_RB_MiddleTop,    Layout::id::_RB_Middle,
    Layout::id::_RB_MiddleBottom, Layout::id::_RB_Bottom,    Layout::id::_PB_TOUCH};
}  // namespace

void WINNOTES::ENCRYPTDISABLE() {
  if (!VALID) return;
  setCaption(CAPTIONPREFIX + "ENCRYPTED");
  if (detailMenu()) detailMenu()->setChecked(Items::RECORDENCRYPT, true);
  itemsEnabled(kEncipheredItems, false);
  for (int id : kEncipheredControls) controls().setEnabled(id, false);
}

void WINNOTES::ENCRYPTENABLE() {
  if (!VALID) return;
  if (ACTIONTYPE == VIEWING) setCaption(CAPTIONPREFIX + "VIEW");
  if (detailMenu() && detailMenu()->isChecked(Items::RECORDENCRYPT)) detailMenu()->setChecked(Items::RECORDENCRYPT, false);
  itemsEnabled(kEncipheredItems, true);
  for (int id : kEncipheredControls) controls().setEnabled(id, true);
  // The period counts only for a note that is not kept forever.
  daysKeepBox()->setEnabled(!_CK_KEEPFOREVER->isChecked());
}

void WINNOTES::RECORDDELETE() {
  if (isEditing()) return;
  if (!RECORDALIGN()) return;
  data::DS_NOTES* server = notes();
  QPointer<WINNOTES> self = this;
  const std::string query = PTRID + "_QUERY";
  KELAPP* app = APP;
  if (server && server->RECORDDELETE()) {
    // The server closed this window through the register already; a window it did not find
    // (registered under another key) closes here.
    if (self) self->closeWindow();
    if (app && app->WINDOWMASTER) app->WINDOWMASTER->SIBREFRESH(query);
  }
}

void WINNOTES::RECORDTAGNOTE() {
  if (ACTIONTYPE == ADDING || !RECORDALIGN()) return;
  KELCREATOR::RECORDTAG();
}

void WINNOTES::PB_TOUCH() {
  if (ACTIONTYPE == ADDING || !RECORDALIGN()) return;
  if (!SERVER()->RECORDTOUCH("DATENOTE") && APP)
    APP->ERR24("Record# " + lockKey() + " is in use elsewhere: the Note was not stamped", "ALERT");
}

// ============================================================== the user's changes

void WINNOTES::EDITCHANGE(QWidget* control) {
  KELDETAIL::EDITCHANGE(control);
  ZOOMEDITCHANGED = true;
}

void WINNOTES::LISTBOXSELECT(QWidget* control) {
  if (control == ODC_LB_POSSIBLE || control == ODC_LB_SELECTED || control == projectsBox()) return;
  if (control == ODC_CBOX_SOURCE) {
    // The picked entry becomes the text once the edit has begun.
    const QString picked = ODC_CBOX_SOURCE->currentText();
    KELDETAIL::LISTBOXSELECT(control);
    const uint16_t kept = SETACTION(LOADING);
    ODC_CBOX_SOURCE->lineEdit()->setText(picked);
    SETACTION(kept);
    return;
  }
  KELDETAIL::LISTBOXSELECT(control);
}

void WINNOTES::BUTTONCLICK(QWidget* control) {
  for (std::size_t i = 0; i < std::size(kSortButtons); ++i)
    if (control == controls().widget(kSortButtons[i])) {
      TOPICSGOTO(SORTGROUPLETTERS()[i]);
      return;
    }
  // Push buttons run their operation first (the base), every click starts an edit.
  KELDETAIL::BUTTONCLICK(control);
  if (control == _CK_KEEPFOREVER) daysKeepBox()->setEnabled(!_CK_KEEPFOREVER->isChecked());
}

void WINNOTES::PB_SELECT() {
  if (ACTIONTYPE == VIEWING && !RECORDEDIT()) return;
  ODC_LB_POSSIBLE->TRANSMIGRATE();
}

void WINNOTES::PB_UNSELECT() {
  if (ACTIONTYPE == VIEWING && !RECORDEDIT()) return;
  ODC_LB_SELECTED->TRANSMIGRATE();
}

void WINNOTES::FOCUSCHANGE() {
  if (!VALID || isClosing() || !RECORDALIGN()) return;
  ZOOMUPDATE();
  if (!APP || !APP->WINDOWMASTER) return;
  uint16_t n = APP->WINDOWMASTER->SIBMESSAGEREAD(WINID);
  if (n > 0) APP->MSG24("here got a Notes msg");
  if (n >= 4) {
    TOPICSREAD();
    n -= 4;
  }
  if (n == 1 && TAGHANDLER && ACTIONTYPE != ADDING)
    if (auto* tag = dynamic_cast<TAG*>(TAGHANDLER.get())) tag->READ();
}

// ============================================================== fields

bool WINNOTES::RECORDVALIDATE() {
  if (sourceText().empty()) {
    if (APP) APP->ERR24("Add a Source", "CHIME");
    ODC_CBOX_SOURCE->setFocus();
    return false;
  }
  const std::optional<std::string> memo = ODC_MLE_NOTEMEMO->VALUE();
  if (!memo || memotext::trimmed(*memo).empty()) {
    if (APP) APP->ERR24("Add a Note", "CHIME");
    ODC_MLE_NOTEMEMO->setFocus();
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
    const std::string code = APP ? APP->PTRNEXTGET(PTRID, &holder) : std::string("ERROR");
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
  const std::string memo = xbase::textOf(server->FIELDGET("NOTEMEMO"));
  // An enciphered memo holds any byte and ends wherever its cipher put it: kept as read.
  encipheredMemo_ = ISENCRYPTED() ? memo : std::string();
  ODC_MLE_NOTEMEMO->setValue(ISENCRYPTED() ? memo : memotext::trimmed(memo));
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
  daysKeepBox()->setEnabled(!keptForever);
  std::string days = text::trim(xbase::textOf(SERVER()->FIELDGET("DAYSKEEP")));
  if (days.empty()) days = "365";
  int at = daysKeepBox()->findData(gui::toQt(days));
  if (at < 0) {
    // A period the choices do not list is shown as stored, so a save keeps it.
    daysKeepBox()->addItem(gui::toQt(days + " days"), gui::toQt(days));
    at = daysKeepBox()->count() - 1;
  }
  daysKeepBox()->setCurrentIndex(at);
}

void WINNOTES::DAYSKEEPWRITE() {
  const std::string days = daysKeepBox()->currentData().toString().toStdString();
  xbase::Date nuke;
  if (!_CK_KEEPFOREVER->isChecked()) nuke = tableDate(::Date::today() + std::atoi(days.c_str()));
  SERVER()->FIELDPUT("DATENUKE", xbase::Value(nuke));
  SERVER()->FIELDPUT("DAYSKEEP", xbase::Value(days));
}

void WINNOTES::COMBOBOXREGREAD() {
  ODC_CBOX_SOURCE->lineEdit()->setText(gui::toQt(text::trim(xbase::textOf(SERVER()->FIELDGET("SOURCE")))));
}

void WINNOTES::COMBOBOXREGWRITE() {
  const std::string source = sourceText();
  SERVER()->FIELDPUT("SOURCE", xbase::Value(source));
  ODC_CBOX_SOURCE->FILLARRAYADJUST(source, {"FS", "SS"});
}

void WINNOTES::CAPTIONPREFIXSET() {
  std::string source;
  if (SERVER() && LOCKREC > 0 && RECORDALIGN()) source = text::trim(xbase::textOf(SERVER()->FIELDGET("SOURCE")));
  CAPTIONPREFIX = "\"" + source + "\" Detail: ";
}

// ============================================================== topics

void WINNOTES::TOPICSREAD() {
  data::CodeList available, assigned;
  QIVAPP* app = qapp();
  data::DS_NOTES* server = notes();
  std::string code;
  if (ACTIONTYPE != ADDING && LOCKREC > 0 && RECORDALIGN()) code = xbase::textOf(server->FIELDGET("NOTECODE"));
  data::DS_ATTRIBUTES* links = server && server->ATTRIBUTESERVER ? server->ATTRIBUTESERVER.get() : nullptr;
  // While the note is being added or edited the user's assignment of every topic that still
  // exists is kept; only topics that are new or gone change.
  const bool keepMoves = isEditing();
  const data::CodeList& shown = ODC_LB_SELECTED->TOPICSGET();
  const data::CodeList& shownAvailable = ODC_LB_POSSIBLE->TOPICSGET();
  auto listed = [](const data::CodeList& list, const data::CodeEntry& entry) {
    return std::any_of(list.begin(), list.end(), [&](const data::CodeEntry& e) { return e.code.substr(0, 6) == entry.code.substr(0, 6); });
  };
  // The note's link rows in one pass: they stand together in the order NoteCode.
  std::set<std::string> linked;
  if (!code.empty() && links && links->USED()) {
    links->SEEK(xbase::Value(code), true);
    for (; !links->EOF() && xbase::textOf(links->FIELDGET("NOTECODE")) == code; links->SKIP(1))
      linked.insert(xbase::textOf(links->FIELDGET("SYSCODE")));
  }
  for (const data::CodeEntry& entry : app ? app->ATTRIBUTESARRAY : data::CodeList()) {
    bool isAssigned = false;
    if (keepMoves && (listed(shown, entry) || listed(shownAvailable, entry)))
      isAssigned = listed(shown, entry);
    else
      isAssigned = linked.count(entry.code.substr(0, 6)) > 0;
    (isAssigned ? assigned : available).push_back(entry);
  }
  TOPICSREFRESH(available, assigned);
  const uint16_t kept = SETACTION(LOADING);
  _RB_Top->setChecked(true);
  SETACTION(kept);
}

bool WINNOTES::TOPICSWRITE() {
  data::DS_NOTES* server = notes();
  data::DS_ATTRIBUTES* links = server && server->ATTRIBUTESERVER ? server->ATTRIBUTESERVER.get() : nullptr;
  if (!links || !links->USED()) return false;
  const std::string code = text::trim(xbase::textOf(server->FIELDGET("NOTECODE")));
  if (code.empty()) return false;
  for (const data::CodeEntry& entry : ODC_LB_POSSIBLE->TOPICSGET()) {
    if (!links->SEEK(xbase::Value(code + entry.code.substr(0, 6)))) continue;
    const std::string key = std::to_string(links->RECNO());
    bool held = false;
    if (links->lockOnce(key, 4, held)) {
      links->DELETE();
      if (!held) links->NETUNLOCK(key);
    }
  }
  std::vector<std::string> refused;
  for (const data::CodeEntry& entry : ODC_LB_SELECTED->TOPICSGET()) {
    const std::string topic = entry.code.substr(0, 6);
    if (links->SEEK(xbase::Value(code + topic))) continue;
    bool written = false;
    if (links->APPENDFROMDELETED()) {
      const uint32_t recno = links->RECNO();
      const std::string key = std::to_string(recno);
      bool held = false;
      if (links->lockOnce(key, 4, held)) {
        written = links->FIELDPUT("NOTECODE", xbase::Value(code)) && links->FIELDPUT("SYSCODE", xbase::Value(topic));
        // A row taken but not filled goes back to the deleted ones: no blank link remains.
        if (!written) links->DELETE();
        links->GOTO(recno);
        links->NETUNLOCK(key);
      }
    }
    if (!written) refused.push_back(text::trimRight(entry.description));
  }
  if (refused.empty()) return true;
  std::string list;
  for (const std::string& topic : refused) list += (list.empty() ? "" : ", ") + topic;
  if (APP) APP->ERR24("The Note was saved without the Topic(s) " + list + ": the topic table is in use elsewhere", "ALERT");
  return false;
}

void WINNOTES::TOPICSREFRESH(const data::CodeList& available, const data::CodeList& assigned) {
  const uint16_t kept = SETACTION(LOADING);
  ODC_LB_POSSIBLE->TOPICSSET(available);
  ODC_LB_POSSIBLE->REFRESH();
  ODC_LB_SELECTED->TOPICSSET(assigned);
  ODC_LB_SELECTED->REFRESH();
  SETACTION(kept);
}

void WINNOTES::TOPICSGOTO(const std::string& letter) { ODC_LB_POSSIBLE->GOTO(SORTGROUPLETTERS(), letter); }

void WINNOTES::DELETESYSCODE(const std::string& topicCode) {
  data::DS_NOTES* server = notes();
  if (server && server->ATTRIBUTESERVER && server->ATTRIBUTESERVER->USED())
    server->ATTRIBUTESERVER->DELETEATTRIBUTE(topicCode);
}

// ============================================================== commands

void WINNOTES::RECORDPRINT() {
  std::string text;
  // The note as stored, not wherever another window left the shared server.
  if (LOCKREC > 0 && RECORDALIGN()) text = memotext::trimmed(xbase::textOf(SERVER()->FIELDGET("NOTEMEMO")));
  RECORDPRINTTEXT(text, CAPTIONPREFIX);
}

void WINNOTES::RECORDPRINTTEXT(const std::string& given, const std::string& title) {
  const std::string text = memotext::trimmed(given);
  if (text.empty()) {
    if (APP) APP->ERR24("No Data", "CLICK");
    return;
  }
  const std::string head = text::trimRight(text.substr(0, 20));
  const BoxButtons buttons{{"&PRINT", "Hardcopy only"}, {"&CANCEL", ""}, {"&MORE", "Quick Tip"}};
  if (!MSGBOX("Print " + title + " \"" + head + "...\"?", std::string("QUICK PRINT NOTE"), buttons, std::nullopt,
              InfoIcon::resource("Icon_Printer"), std::string("C"),
              HelpPair{3, "Extensive File Output options are available under Query View Printing."}))
    return;
  if (!APP || !APP->DATAMASTER) return;
  UNIQUEFILENAME file;
  if (!file.INIT(APP->DATAMASTER->PATHRPT()) || !file.OPEN()) return;
  file.WRITE("Printed " + KELDATE().SAYDATEWITHDAYTIME());
  file.WRITEMEMO(text, 80, 3, true);
  // Printed while open (the print reads the open file); a print that fails has said why.
  file.PRINT();
  file.CLOSE();
  std::error_code ignored;
  std::filesystem::remove(file.FULLPATH(), ignored);
}

void WINNOTES::FILELAUNCH() {
  std::string text = text::trim(ODC_MLE_NOTEMEMO->selectionValue());
  FILELAUNCHTEXT(text);
}

void WINNOTES::FILELAUNCHTEXT(const std::string& given) {
  std::string text = text::trim(given);
  if (!memotext::namesTarget(text)) text = memotext::trimmed(memoText());
  if (QIVAPP* app = qapp()) app->LAUNCH(sourceText(), text, NOTETYPEBITS.EXISTS(4));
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
    if (APP) APP->MEMORYALERT("Zoom Detail");
    return;
  }
  ZOOMBUDDY = zoom;
}

void WINNOTES::ZOOMUPDATE() {
  if (!ZOOMBUDDY || !ZOOMBUDDY->ZOOMEDITCHANGED) return;
  const uint16_t kept = SETACTION(LOADING);
  ODC_MLE_NOTEMEMO->setValue(memotext::trimmed(ZOOMBUDDY->memoText()));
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
    if (APP) APP->ERR24("No Data", "CLICK");
    return;
  }
  if (SEARCHDIALOG) {
    SEARCHDIALOG->raise();
    return;
  }
  // The dialog greys this window's Search Replace item itself.
  SEARCHDIALOG = new DLGSEARCHREPLACE(this, ODC_MLE_NOTEMEMO, *this);
  SEARCHDIALOG->setCaption(SEARCHDIALOG->caption() + " Options for \"" + sourceText() + "\"");
  SEARCHDIALOG->show();
}

void WINNOTES::RECORDSEARCHCLOSE() {
  if (!SEARCHDIALOG) return;
  QPointer<DLGSEARCHREPLACE> dialog = SEARCHDIALOG;
  SEARCHDIALOG = nullptr;
  // Later: the dialog may be inside its own button's call.
  dialog->hide();
  dialog->deleteLater();
  if (!ISENCRYPTED()) itemsEnabled({Items::RECORDSEARCHOPEN}, true);
}

gui::Menu* WINNOTES::searchMenu() { return detailMenu(); }
int WINNOTES::searchItem() const { return Items::RECORDSEARCHOPEN; }

void WINNOTES::RECORDENCRYPT() {
  // However the toggle ends, the button shows the note as stored (a click has flipped it already).
  const auto asStored = qScopeGuard([this] {
    if (detailMenu()) detailMenu()->setChecked(Items::RECORDENCRYPT, ISENCRYPTED());
  });
  QIVAPP* app = qapp();
  data::DS_NOTES* server = notes();
  // The toggle works on a stored note in view only (an open edit disables it).
  if (!app || !app->OLOGIC || !server || LOCKREC == 0 || ACTIONTYPE != VIEWING) return;
  // Changes waiting in the zoom window come first; taking them begins an edit, which ends here.
  ZOOMUPDATE();
  if (ACTIONTYPE != VIEWING) return;
  const bool enciphered = ISENCRYPTED();
  const uint32_t recno = LOCKREC;
  const notes::EncryptionToggle toggled = notes::toggleEncryption(
      this, *app->OLOGIC, enciphered ? encipheredMemo_ : memoText(), NOTETYPEBITS.state(),
      [&](const std::string& memo, long noteType) {
        return RECORDALIGN() && data::storeEncipheredMemo(*server, recno, memo, noteType);
      });
  if (!toggled.changed) return;
  // A search left open over the enciphered text could replace inside it.
  if (!enciphered) RECORDSEARCHCLOSE();
  NOTETYPEBITS.GROUPSTATESET(static_cast<uint16_t>(toggled.noteType));
  encipheredMemo_ = enciphered ? std::string() : toggled.memo;
  const uint16_t kept = SETACTION(LOADING);
  ODC_MLE_NOTEMEMO->setValue(toggled.memo);
  SETACTION(kept);
  // The zoom window closes without handing back a copy of the text it no longer shows.
  if (ZOOMBUDDY) ZOOMBUDDY->ZOOMEDITCHANGED = false;
  TOOLBARENCRYPT();
  encryptTipSet();
  if (APP && APP->WINDOWMASTER) APP->WINDOWMASTER->SIBMESSAGEWRITE("N_QUERY", 2);
}

void WINNOTES::WINDOWSTATS() {
  if (LOCKREC == 0 || !RECORDALIGN()) return;
  const xbase::Value v = SERVER()->FIELDGET("DATENOTE");
  const auto* date = std::get_if<xbase::Date>(&v);
  const ::Date day = date ? ::Date::fromDtos(date->dtos()) : ::Date();
  const std::string caption = APP && APP->SYSID ? APP->SYSID->NAMETITLE() + " HELP" : std::string(" HELP");
  HELPBOX("ID: " + WINID + ", Last Updated on " + KELDATE(day).SAYDATEWITHDAY() + ".", caption);
}

void WINNOTES::WINDOWHELP() {
  if (auto* shell = dynamic_cast<QIVSHELLWINDOW*>(this->shell())) shell->APPHELPQUICK("ND");
}

void WINNOTES::menuCommand(int itemId, std::string_view event) {
  if (itemId >= MULTILINEEDITACTION::POPUP && itemId <= MULTILINEEDITACTION::SIZESAVE) {
    if (ODC_MLE_NOTEMEMO->MENUCOMMANDACTION(itemId)) {
      ZOOMEDITCHANGED = true;
      if (ACTIONTYPE == VIEWING) RECORDEDIT();
      return;
    }
    if (QIVAPP* app = qapp()) {
      if (const uint16_t size = ODC_MLE_NOTEMEMO->MENUCOMMANDFONT(itemId, app->DETAILFONTSIZE); size > 0) {
        app->DETAILFONTSIZE = size;
        return;
      }
    }
    ODC_MLE_NOTEMEMO->MENUCOMMANDEX(itemId);
    return;  // the headings do nothing
  }
  KELDETAIL::menuCommand(itemId, event);
}

bool WINNOTES::queryClose() {
  RECORDZOOMEXIT();
  return KELDETAIL::queryClose();
}

// ============================================================== dispatch

const gui::DispatchTable<WINNOTES>& WINNOTES::events() {
  static const gui::DispatchTable<WINNOTES> table{
      {"FILEQUERY", &WINNOTES::FILEQUERY},
      {"FILELAUNCH", &WINNOTES::FILELAUNCH},
      {"RECORDADDNEW", &WINNOTES::RECORDADDNEW},
      {"RECORDZOOM", &WINNOTES::RECORDZOOM},
      {"RECORDPRINT", &WINNOTES::RECORDPRINT},
      {"RECORDDELETE", &WINNOTES::RECORDDELETE},
      {"RECORDDUPLICATE", &WINNOTES::RECORDDUPLICATE},
      {"RECORDENCRYPT", &WINNOTES::RECORDENCRYPT},
      {"RECORDTAG", &WINNOTES::RECORDTAGNOTE},
      {"RECORDSEARCHOPEN", &WINNOTES::RECORDSEARCHOPEN},
      {"RECORDSEARCHCLOSE", &WINNOTES::RECORDSEARCHCLOSE},
      {"RECORDCANCEL", &WINNOTES::RECORDCANCEL},
      {"WINDOWSTATS", &WINNOTES::WINDOWSTATS},
      {"WINDOWHELP", &WINNOTES::WINDOWHELP},
      {"DOUBLECLICKACTION", &WINNOTES::DOUBLECLICKACTION},
      {"RECORDZOOMEXIT", &WINNOTES::RECORDZOOMEXIT},
      {"_PB_SELECT", &WINNOTES::PB_SELECT},
      {"_PB_UNSELECT", &WINNOTES::PB_UNSELECT},
      {"_PB_TOUCH", &WINNOTES::PB_TOUCH},
  };
  return table;
}

bool WINNOTES::answers(std::string_view event) { return events().contains(event) || _WINNOTES::answers(event); }

bool WINNOTES::handleEvent(std::string_view event) {
  return events().run(*this, event) || _WINNOTES::handleEvent(event);
}

namespace {
const WindowRegistrar registered(WindowClassInfo::of<WINNOTES>("WINNOTES", WindowKind::Window)
                                     .shows(layouts::_winNotes::LAYOUT)
                                     .runs(menus::KELDetailMenu::NAME)
                                     .opens(WindowClass([](gui::ShellWindow* owner, const PARAMSWINDOW& params) {
                                       return new WINNOTES(owner, params);
                                     })));
}  // namespace
