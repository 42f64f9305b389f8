/*
 * Runs the window in which one note is viewed, edited, added, duplicated, enciphered or deleted.
 * The constructor settles which record the window stands for, prepares the controls and hands over
 * to INITBASIC; from then on user events pass through the overrides here to KELDETAIL. The notes
 * server is shared with the application, so operations on the record call RECORDALIGN first to
 * bring it back to LOCKREC. While the program fills controls the action is set to LOADING and
 * restored afterwards. VALID false marks a window that could not be set up, and ZOOMEDITCHANGED
 * records that the text may differ from what the zoom window shows.
 */
#include "notes/note/winnotes.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

#include "app/app_services.h"
#include "app/autoopen.h"
#include "app/kelbrush.h"
#include "app/paramswindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/sysid.h"
#include "data/ds_notes.h"
#include "data/ds_projects.h"
#include "data/ds_systables.h"
#include "data/table_damage.h"
#include "notes/note/listboxtopics.h"
#include "notes/note/multilineeditaction.h"
#include "notes/note/winnoteszoom.h"
#include "notes/shell/memo_text.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/colors.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "windows/comboboxreg.h"
#include "windows/keldetailmenu.h"
#include "windows/menudescbar.h"
#include "windows/tag.h"
#include "core/window_keys.h"

namespace {

using Items = menus::KELDetailMenu;
using Layout = layouts::_winNotes;

// The radio buttons of the sort groups, in the order of their letters.
constexpr int kSortButtons[] = {Layout::id::_RB_Top, Layout::id::_RB_MiddleTop, Layout::id::_RB_Middle,
                                Layout::id::_RB_MiddleBottom, Layout::id::_RB_Bottom};

}  // namespace

// ============================================================== the layout

_WINNOTES::_WINNOTES(gui::ShellWindow* owner, const PARAMSWINDOW& params, data::KELSERVER* server)
    : KELDETAIL(owner, params, Layout::LAYOUT, server) {
  // Has to come before the styling below, which uses the control members.
  bindControls(controls());
  // The two list titles: light text on black.
  for (auto [label, colour] : {std::pair{_TEXT_TOPICSSELECTED, 6}, std::pair{_TEXT_TOPICSPOSSIBLE, 4}}) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, gui::basicColor(0));
    p.setColor(QPalette::WindowText, gui::basicColor(colour));
    label->setPalette(p);
    // A QLabel does not paint its Window colour unless it fills its own background.
    label->setAutoFillBackground(true);
  }
  for (auto [button, icon] : {std::pair{_PB_SELECT, "ARROWYELLOW"}, std::pair{_PB_UNSELECT, "ARROWRED"},
                              std::pair{_PB_TOUCH, "Icon_Touch"}}) {
    button->setIcon(gui::loadIcon(icon));
    // The touch button keeps its caption beside the icon; the two arrow buttons show the icon
    // alone.
    if (button != _PB_TOUCH) button->setText(QString());
    button->setIconSize(button->size() - QSize(4, 4));
  }
  if (QLabel* expiry = _ICON_EXPDATE) expiry->setPixmap(gui::loadIcon("ICON_EXPDATE").pixmap(expiry->size()));
  _RB_MiddleTop->setToolTip(QStringLiteral("Middle Top"));
  SERVERCLOSE = false;  // the notes server is the application's
}

// ============================================================== opening

const std::vector<std::string>& WINNOTES::SORTGROUPLETTERS() {
  // The order must match kSortButtons, because BUTTONCLICK uses one index for both.
  static const std::vector<std::string> letters{"D", "G", "M", "R", "W"};
  return letters;
}

namespace {
// Called while the base class is being constructed, when QAPP is not yet set, so the application
// is reached through KELCREATOR.
data::KELSERVER* notesServer() {
  notes::NotesApp* app = notes::NotesApp::of(&KELCREATOR::application());
  return app->notesServer();
}
}  // namespace

WINNOTES::WINNOTES(gui::ShellWindow* owner, const PARAMSWINDOW& params)
    : _WINNOTES(owner, params, notesServer()), QAPP(notes::NotesApp::of(APP)) {
  WINID = params.WINID;
  PTRID = params.PTRID.empty() ? std::string(windowkeys::NOTE) : params.PTRID;
  data::DS_NOTES* server = notes();
  // Leaving early skips the setup below, so TAGHANDLER stays empty and no signals are connected;
  // later methods must therefore look at VALID before they rely on either.
  if (!server || !server->USED() || !VALID) {
    // A notes table that could not be opened is said, and logged, whenever a note is asked for.
    if (server && !server->USED()) APP->dataSide().ERRBOX(data::windowTableDamageText(*server), true, false);
    VALID = false;
    return;
  }
  if (WINID != windowkeys::N_ADDNEW) {
    if (params.AUTOOPEN) {
      // The first character of WINID is a prefix and the rest is the note's code: "X57" looks up
      // "57". WINID must not be empty here, since substr(1) would throw.
      const long recno = server->RECNOFROMCODE(WINID.substr(1));
      VALID = recno > 0;
      LOCKREC = recno > 0 ? static_cast<uint32_t>(recno) : 0;
    } else {
      // Record numbers start at 1, so a RECNO of 0 makes the window invalid.
      LOCKREC = params.RECNO;
      VALID = LOCKREC > 0;
    }
    if (!VALID) return;
  }
  notes::NotesApp* app = QAPP;
  CLOSEGUARD = true;
  MENUSYSTEMSET(true, true, false, true, false);
  if (subWindow()) subWindow()->setWindowIcon(gui::loadIcon("NOTECARDYELLOW"));
  _MLE_NOTEMEMO->SETUP(app->NOTESBRUSHTYPE, app->DETAILFONTSIZE, false);
  // The editor's menu changed the text: a viewed note enters its edit.
  connect(_MLE_NOTEMEMO, &MULTILINEEDITACTION::edited, this, [this] {
    ZOOMEDITCHANGED = true;
    if (ACTIONTYPE == VIEWING) RECORDEDIT();
  });
  // The size is kept in the application, so the next note window opens with it through SETUP.
  connect(_MLE_NOTEMEMO, &MULTILINEEDITACTION::fontChosen, this,
          [this](uint16_t size) { QAPP->DETAILFONTSIZE = size; });
  CREATEBOX(_MLE_NOTEMEMO, QColor(100, 130, 180), false, 3, 0);
  CREATEBOX(_CBOX_SOURCE, QColor(100, 130, 180), true, 3, 0);
  // The projects box and both topic lists on the application's background of colour 4.
  if (const KELBRUSH brush = APP->BRUSHCREATE(4); brush.brush().style() != Qt::NoBrush)
    for (QWidget* control : std::initializer_list<QWidget*>{_CBOX_PROJECTS, _LB_POSSIBLE, _LB_SELECTED}) {
      QPalette p = control->palette();
      p.setBrush(QPalette::Base, brush.brush());
      control->setPalette(p);
    }
  if (data::DS_PROJECTS* projects = app->projectsServer(); projects && projects->USED()) {
    for (const std::string& project : projects->NOTEPROJECTS(WINID)) _CBOX_PROJECTS->addItem(gui::toQt(project));
    if (_CBOX_PROJECTS->count() > 0) _CBOX_PROJECTS->setCurrentIndex(0);
  }
  // Each item shows a text and carries its number of days as item data, which findData searches
  // for later.
  for (const auto& [text, days] : app->DAYSKEEPARRAY) _CBOX_DAYSKEEP->addItem(gui::toQt(text), gui::toQt(days));
  _CBOX_DAYSKEEP->setEnabled(false);
  const std::string section =
      APP->identity() ? APP->identity()->ID() + "\\" + APP->identity()->NAME() + "\\AppData\\MRU" : "";
  _CBOX_SOURCE->SETUP("DS", section, "Scr", 8, 1, true);
  // The program's own fills in addNewHandOver and RECORDSTUFF cut the source to the same 50
  // characters.
  _CBOX_SOURCE->lineEdit()->setMaxLength(50);
  _RB_Top->setChecked(true);
  TAGHANDLER = std::make_unique<TAG>(this, Items::RECORDTAG);
  INITBASIC(" to Notes Library");
  // VALID is tested again because INITBASIC can clear it.
  if (!VALID) return;
  const bool menuDescriptionsVisible = APP->options().USEMENUDESC;
  _TEXT_DESCBAR->CAPTIONCALC(
      menuDescriptionsVisible,
      {{"LAUNCH", 71}, {"NEW", 57}, {"ZOOM", 49}, {"UTILITIES", 180}, {"VERIFY", 184}, {"HELP", 72}, {"CLOSE", 65}});
  _TEXT_DESCBAR->UNDERLINE(QColor(255, 255, 190));
  // Each list needs the other as its sibling, since topics can move in both directions.
  _LB_POSSIBLE->SIBLINGSET(_LB_SELECTED);
  _LB_SELECTED->SIBLINGSET(_LB_POSSIBLE);
  if (APP->options().USEHELPTIPS) tipsSet();
  if (ACTIONTYPE == ADDING) addNewHandOver();
  // Connected after the setup, so an activation during construction does not run FOCUSCHANGE on a
  // half-prepared window.
  connect(this, &gui::ChildWindow::activated, this, [this] { FOCUSCHANGE(); });
  // Both topic lists come from the code table: shown short or empty, the window says why.
  if (const std::string box = data::listTableDamageText(APP->dataSide().TABLES(), "topic lists"); !box.empty())
    APP->dataSide().ERRBOX(box, true, false);
}

WINNOTES::~WINNOTES() = default;

// The cast gives null when there is no server or it is of another type, so the result has to be
// tested.
data::DS_NOTES* WINNOTES::notes() const { return dynamic_cast<data::DS_NOTES*>(SERVER()); }

std::string WINNOTES::sourceText() const { return text::trim(_CBOX_SOURCE->CURRENTTEXT()); }
std::string WINNOTES::memoText() const { return _MLE_NOTEMEMO->VALUE().value_or(std::string()); }

// Gives nothing when source and memo are both blank. Otherwise a source of "Garden" with the memo
// "Water it" becomes "Source: Garden", an empty line and the memo, with CR LF line ends.
std::string WINNOTES::editRecoveryText() const {
  const std::string source = sourceText();
  const std::string memo = memoText();
  if (source.empty() && text::trim(memo).empty()) return {};
  return "Source: " + source + "\r\n\r\n" + memo + "\r\n";
}

void WINNOTES::tipsSet() {
  _MLE_NOTEMEMO->setToolTip(QStringLiteral("Doubleclick to open Buddy ZOOM DETAIL Window"));
  _CBOX_PROJECTS->setToolTip(QStringLiteral("Projects using this Note (View only)"));
  _PB_SELECT->setToolTip(QStringLiteral("Add highlighted TOPICS AVAILABLE to Note Definition"));
  _PB_UNSELECT->setToolTip(QStringLiteral("Remove highlighted TOPICS SELECTED from Note Definition"));
  _CBOX_SOURCE->setToolTip(QStringLiteral("SOURCE: Type or use Pull-down to select Note Title"));
  _CK_KEEPFOREVER->setToolTip(QStringLiteral("Permanent Note has no Expiration Date"));
  _LB_POSSIBLE->setToolTip(QStringLiteral(
      "ADD TOPIC(S) to Note Definition: Doubleclick or Group-select then move with Yellow Arrow Button"));
  _LB_SELECTED->setToolTip(QStringLiteral(
      "REMOVE TOPIC(S) from Note Definition: Doubleclick or Group-select then delete with Red Arrow Button"));
  _CBOX_DAYSKEEP->setToolTip(QStringLiteral("Set Expiration Date based on selected period"));
  _PB_TOUCH->setToolTip(QStringLiteral(
      "TOUCH: Stamp Note with current Date to place it at top of (Date-sorted) list and extend Expiration, if any"));
  // The names follow the order of kSortButtons, as the loop takes both by the same index.
  const char* names[] = {"Top", "Middle-Top", "Middle", "Middle-Bottom", "Bottom"};
  for (int i = 0; i < 5; ++i)
    controls()
        .widget(kSortButtons[i])
        ->setToolTip(QStringLiteral("Scroll Topics to %1 Sort Group").arg(QLatin1String(names[i])));
}

// The outliner's and the quick lists' hand-over of a new note: its text and where it came from.
void WINNOTES::addNewHandOver() {
  ::Value& handOver = APP->handOver();
  // Anything other than an array starting with "AddNoteSpecial" is left in place, since the
  // hand-over may be meant for another reader.
  if (!handOver.isArray()) return;
  const ::Array& items = handOver.asArray();
  // An element past the end reads as an empty string, so a short array does no harm.
  auto element = [&](std::size_t n) { return n < items.size() ? items[n].asText() : std::string(); };
  if (element(0) != "AddNoteSpecial") return;
  // SETACTION answers the action that was in force, which is put back once the fill is done.
  const uint16_t kept = SETACTION(LOADING);
  _MLE_NOTEMEMO->setValue(element(1));
  // With element 2 "Home", element 3 "Errands" and element 4 "O", the source becomes "Outline
  // Home: Errands". When element 3 equals the note's text it would only repeat it, and the source
  // stays "Outline Home".
  std::string source = (element(4) == "O" ? "Outline" : "List") + std::string(" ") + element(2);
  if (element(1) != element(3)) source += ": " + element(3);
  _CBOX_SOURCE->lineEdit()->setText(gui::toQt(source.substr(0, 50)));
  SETACTION(kept);
  // Emptied once used, so that the next new note does not receive the same text.
  handOver = ::Value();
}

void WINNOTES::SHOW() {
  showMode(0);
  if (auto* shell = dynamic_cast<QIVSHELLWINDOW*>(this->shell())) {
    shell->LESSONSGUIDE();
    if (QAPP->AUTOHELP && QAPP->AUTOHELP->OPEN("ND")) shell->APPHELPQUICK("ND");
  }
}

// ============================================================== the record

bool WINNOTES::RECORDALIGN() {
  // Other windows move the shared server too, so its position cannot be relied on between two
  // operations. False means that the caller must not touch the record.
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
  // A new note starts with all the application's topics on the possible side and none selected.
  TOPICSREFRESH(QAPP->ATTRIBUTESARRAY, {});
  const uint16_t kept = SETACTION(LOADING);
  _CK_KEEPFOREVER->setChecked(true);
  // If no item carries "365", findData gives -1 and the box is left without a choice.
  _CBOX_DAYSKEEP->setCurrentIndex(_CBOX_DAYSKEEP->findData(QStringLiteral("365")));
  SETACTION(kept);
  itemsEnabled({Items::RECORDADDNEW}, false);
}

bool WINNOTES::RECORDDUPLICATECOPY() {
  notes::NotesApp* app = QAPP;
  // The waiting copy carries the PTRID of the window it came from, and only a window with the same
  // PTRID takes it.
  if (!app->DUPEFIELDSARRAY || app->DUPEFIELDSARRAY->ptrId != PTRID) return false;
  const uint16_t kept = SETACTION(LOADING);
  RECORDSTUFF(false);
  SETACTION(kept);
  // The copy serves one new note; left in place it would fill the following one as well.
  app->DUPEFIELDSARRAY.reset();
  return true;
}

// Works in both directions: store true packs the controls into DUPEFIELDSARRAY, store false fills
// them from it. The second needs a copy to be present, which RECORDDUPLICATECOPY checks
// beforehand.
void WINNOTES::RECORDSTUFF(bool store) {
  notes::NotesApp* app = QAPP;
  if (store) {
    NOTECOPY copy;
    copy.ptrId = PTRID;
    copy.memo = memotext::trimmed(memoText());
    copy.keepForever = _CK_KEEPFOREVER->isChecked();
    for (int id : kCategoryBoxes) copy.categories.push_back(controls().checked(id));
    copy.daysKeep = _CBOX_DAYSKEEP->currentData().toString().toStdString();
    copy.source = sourceText();
    copy.available = _LB_POSSIBLE->TOPICSGET();
    copy.assigned = _LB_SELECTED->TOPICSGET();
    app->DUPEFIELDSARRAY = std::move(copy);
    return;
  }
  const NOTECOPY& copy = *app->DUPEFIELDSARRAY;
  _MLE_NOTEMEMO->setValue(copy.memo);
  _CK_KEEPFOREVER->setChecked(copy.keepForever);
  // A category list with fewer than four values leaves the remaining boxes unticked.
  for (std::size_t i = 0; i < 4; ++i)
    controls().setChecked(kCategoryBoxes[i], i < copy.categories.size() && copy.categories[i]);
  // A period no longer on offer gives -1 from findData, and the first item is taken instead.
  _CBOX_DAYSKEEP->setCurrentIndex(std::max(0, _CBOX_DAYSKEEP->findData(gui::toQt(copy.daysKeep))));
  // The cut comes after the suffix is added, so a long source loses part of it: 48 characters
  // leave room only for " C".
  _CBOX_SOURCE->lineEdit()->setText(gui::toQt((copy.source + " COPY").substr(0, 50)));
  TOPICSREFRESH(copy.available, copy.assigned);
  _CBOX_DAYSKEEP->setEnabled(!copy.keepForever);
}

void WINNOTES::RECORDDUPLICATE() {
  // The copy must be stored before the new window is asked for, because that window looks for it
  // while it opens.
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
  // A view lines the server up with its own note before the edit begins; if that fails there is no
  // edit, and callers such as PB_SELECT then move nothing.
  if (ACTIONTYPE == VIEWING && !RECORDALIGN()) return false;
  return KELDETAIL::RECORDEDIT();
}

bool WINNOTES::RECORDSAVE() {
  if (!RECORDALIGN()) return false;
  // Cleared first, so that a reason left from an earlier attempt is not shown for this one.
  refusal_.clear();
  const bool saved = KELDETAIL::RECORDSAVE();
  if (saved) {
    // The query view updates this note's row alone; a view that cannot is read again whole.
    if (::WINDOWMASTER* master = APP->windowMaster()) {
      const std::string query = PTRID + windowkeys::QUERY_SUFFIX;
      // A position of 0 skips the row update, and a false answer from the call counts the same:
      // both end in SIBREFRESH.
      const uint16_t at = master->SIBFIND(query);
      if (!at || !master->SIBMETHODCALL(at, notes::NOTE_SAVED_CALL, std::to_string(LOCKREC))) master->SIBREFRESH(query);
    }
    if (detailMenu())
      if (QAction* encrypt = detailMenu()->action(Items::RECORDENCRYPT))
        encrypt->setToolTip(QStringLiteral("Encrypt Note (Toggle)"));
  } else if (!refusal_.empty()) {
    APP->ERR24(refusal_, "ERROR");
  }
  return saved;
}

void WINNOTES::RECORDCANCEL() {
  // Going back to the stored text is a change for the zoom window as well, so the flag is set
  // before the base restores the note.
  ZOOMEDITCHANGED = true;
  KELDETAIL::RECORDCANCEL();
  // The zoom window shows the stored text at once: it pulled it only when clicked, and went on
  // showing the cancelled edit meanwhile.
  if (ZOOMBUDDY) ZOOMBUDDY->ZOOMUPDATE();
}

void WINNOTES::RECORDVIEW() {
  // These items are enabled for every note first. The encryption check has to stay at the end of
  // the method, as an earlier one would be undone by this.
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
  // The look follows the note's present state, so the state must be changed before this is called.
  if (ISENCRYPTED()) {
    ENCRYPTDISABLE();
    // Zooming is among the items just disabled, so the zoom is left too.
    RECORDZOOMEXIT();
  } else {
    ENCRYPTENABLE();
  }
}

namespace {
// What an enciphered note may not do, and the controls that would show or change its text.
constexpr std::initializer_list<int> kEncipheredItems = {
    Items::RECORDPRINT, Items::RECORDDELETE, Items::RECORDDUPLICATE, Items::RECORDZOOM,
    Items::FILELAUNCH,  Items::RECORDTAG,    Items::RECORDSEARCHOPEN};
// ENCRYPTDISABLE and ENCRYPTENABLE walk the same two lists, so a control or menu item added here
// is both switched off and brought back.
constexpr int kEncipheredControls[] = {
    Layout::id::_CBOX_SOURCE,     Layout::id::_MLE_NOTEMEMO, Layout::id::_CBOX_DAYSKEEP, Layout::id::_CK_CAT1,
    Layout::id::_CK_CAT2,         Layout::id::_CK_CAT3,      Layout::id::_CK_CAT4,       Layout::id::_CK_KEEPFOREVER,
    Layout::id::_LB_POSSIBLE,     Layout::id::_LB_SELECTED,  Layout::id::_PB_SELECT,     Layout::id::_PB_UNSELECT,
    Layout::id::_RBG_TOPICSSORT,  Layout::id::_RB_Top,       Layout::id::_RB_MiddleTop,  Layout::id::_RB_Middle,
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
  if (detailMenu() && detailMenu()->isChecked(Items::RECORDENCRYPT))
    detailMenu()->setChecked(Items::RECORDENCRYPT, false);
  // Lifts what ENCRYPTDISABLE switched off. The loop below also enables the days box whatever the
  // keep-forever tick says, hence the correction that follows it.
  itemsEnabled(kEncipheredItems, true);
  for (int id : kEncipheredControls) controls().setEnabled(id, true);
  // The period counts only for a note that is not kept forever.
  _CBOX_DAYSKEEP->setEnabled(!_CK_KEEPFOREVER->isChecked());
}

void WINNOTES::RECORDDELETE() {
  if (isEditing()) return;
  if (!RECORDALIGN()) return;
  data::DS_NOTES* server = notes();
  // Deleting can close and destroy this window, so the pointer is guarded, and the query name and
  // application are copied to locals. After the server's RECORDDELETE no member may be used unless
  // self is still set.
  QPointer<WINNOTES> self = this;
  const std::string query = PTRID + windowkeys::QUERY_SUFFIX;
  app::AppServices* app = APP;
  if (server && server->RECORDDELETE()) {
    // The server closed this window through the register already; a window it did not find
    // (registered under another key) closes here.
    if (self) self->closeWindow();
    if (app && app->windowMaster()) app->windowMaster()->SIBREFRESH(query);
  }
}

void WINNOTES::RECORDTAGNOTE() {
  // A note being added has no record yet that could be tagged; PB_TOUCH turns it away for the same
  // reason.
  if (ACTIONTYPE == ADDING || !RECORDALIGN()) return;
  KELCREATOR::RECORDTAG();
}

void WINNOTES::PB_TOUCH() {
  if (ACTIONTYPE == ADDING || !RECORDALIGN()) return;
  // A false answer leaves the date as it was, and the user is told which record is held.
  if (!SERVER()->RECORDTOUCH("DATENOTE"))
    APP->ERR24("Record# " + lockKey() + " is in use elsewhere: the Note was not stamped", "ALERT");
}

// ============================================================== the user's changes

void WINNOTES::EDITCHANGE(QWidget* control) {
  KELDETAIL::EDITCHANGE(control);
  ZOOMEDITCHANGED = true;
}

void WINNOTES::LISTBOXSELECT(QWidget* control) {
  // Highlighting a topic or looking through the projects does not alter the note, so no edit
  // begins. Topics count as changed only when they are moved.
  if (control == _LB_POSSIBLE || control == _LB_SELECTED || control == _CBOX_PROJECTS) return;
  if (control == _CBOX_SOURCE) {
    // The picked entry becomes the text once the edit has begun.
    const QString picked = _CBOX_SOURCE->currentText();
    KELDETAIL::LISTBOXSELECT(control);
    // The edit begun by the base may have put the stored source back, so the pick is written
    // again, under LOADING so that it does not count as another change.
    const uint16_t kept = SETACTION(LOADING);
    _CBOX_SOURCE->lineEdit()->setText(picked);
    SETACTION(kept);
    return;
  }
  KELDETAIL::LISTBOXSELECT(control);
}

void WINNOTES::BUTTONCLICK(QWidget* control) {
  // The sort buttons only scroll the topics and return before the base would start an edit.
  // _RB_Middle has index 2 and so goes to letter "M".
  for (std::size_t i = 0; i < std::size(kSortButtons); ++i)
    if (control == controls().widget(kSortButtons[i])) {
      TOPICSGOTO(SORTGROUPLETTERS()[i]);
      return;
    }
  // Push buttons run their operation first (the base), every click starts an edit.
  KELDETAIL::BUTTONCLICK(control);
  if (control == _CK_KEEPFOREVER) _CBOX_DAYSKEEP->setEnabled(!_CK_KEEPFOREVER->isChecked());
}

void WINNOTES::PB_SELECT() {
  // Adding and editing go straight to the move; a view first has to become an edit, and a refusal
  // leaves both lists alone.
  if (ACTIONTYPE == VIEWING && !RECORDEDIT()) return;
  _LB_POSSIBLE->TRANSMIGRATE();
}

void WINNOTES::PB_UNSELECT() {
  if (ACTIONTYPE == VIEWING && !RECORDEDIT()) return;
  _LB_SELECTED->TRANSMIGRATE();
}

void WINNOTES::FOCUSCHANGE() {
  // Runs at each activation and lines the shared server up with this note again, since another
  // window may have moved it in the meantime.
  if (!VALID || isClosing() || !RECORDALIGN()) return;
  ZOOMUPDATE();
  if (!APP->windowMaster()) return;
  uint16_t n = APP->windowMaster()->SIBMESSAGEREAD(WINID);
  if (n > 0) APP->MSG24("here got a Notes msg");
  // The number is a sum: 4 stands for changed topics and 1 for the tag. So 5 reads the topics,
  // leaves 1 and reads the tag as well, while 4 reads the topics alone.
  if (n >= 4) {
    TOPICSREAD();
    n -= 4;
  }
  if (n == 1 && TAGHANDLER && ACTIONTYPE != ADDING)
    if (auto* tag = dynamic_cast<TAG*>(TAGHANDLER.get())) tag->READ();
}

// ============================================================== dispatch

namespace {
// Constructed during static initialisation, so the window class is registered without any call
// from other code.
const WindowRegistrar registeredWINNOTES(WindowClassInfo::of<WINNOTES>(windownames::WINNOTES, WindowKind::Window)
                                             .shows(layouts::_winNotes::LAYOUT)
                                             .runs(menus::KELDetailMenu::NAME)
                                             .opens(windowClassOf<WINNOTES>()));
}  // namespace
