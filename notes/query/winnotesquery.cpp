/*
 * Runs the query view: a grid over its own notes server, with controls to seek, filter and tag,
 * and commands on the current note. The server's current record is the state they share, so code
 * that moves or changes it then refreshes the grid and the footer fields. Changes the program
 * makes to the seek controls run under SETACTION(LOADING), which the change handlers test so as
 * not to seek. noteListed stands before the commands on a single note. FILTERSET copies the filter
 * controls into the server and falls back to FILTERCLEAR when nothing is asked for or nothing
 * matches.
 */
#include "notes/query/winnotesquery.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include "app/app_services.h"
#include "app/autoopen.h"
#include "browse/abstractzoomwindow.h"
#include "notes/query/browseviewqueryn.h"
#include "app/dlgoptions.h"
#include "app/kelbrush.h"
#include "app/msgbox.h"
#include "app/paramswindow.h"
#include "app/usermaster.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/sysid.h"
#include "data/ds_notes.h"
#include "data/ds_systables.h"
#include "data/table_damage.h"
#include "notes/query/dlgfiledelete.h"
#include "notes/shell/dlgnotesoutput.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/colors.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "windows/comboboxreg.h"
#include "windows/datesle.h"
#include "windows/kellistbox.h"
#include "windows/menudescbar.h"
#include "windows/popupbrowsermenu.h"
#include "windows/singlelineeditex.h"
#include "core/window_keys.h"

namespace {

using Items = menus::KELQueryMenu;
using TopicItems = menus::PopupFilterTopics;

// The descending key of a date in the order "DateNote": each byte b of its DTOS text becomes
// (256 - b) mod 256.
std::string descendKey(const Date& date) {
  std::string key = date.dtos();
  // A later date gets a smaller key: '1' (49) becomes 207 and '2' (50) becomes 206, so an
  // ascending index lists the newest note first. The remainder keeps a zero byte at 0.
  for (char& c : key) c = static_cast<char>((256 - static_cast<unsigned char>(c)) % 256);
  return key;
}

}  // namespace

// ---- the layout ----------------------------------------------------------------------------

_WINNOTESQUERY::_WINNOTESQUERY(gui::ShellWindow* owner, const PARAMSWINDOW& params,
                               std::unique_ptr<data::DS_NOTES> server)
    : KELQUERY(owner, params, LAYOUT, std::unique_ptr<data::KELSERVER>(server.release())) {
  // The control pointers used below are set by this call, so it comes first.
  bindControls(controls());
  setCaption("");
  // The group's value is the name of its chosen button.
  const char* values[] = {"_RB_Top", "_RB_MiddleTop", "_RB_Middle", "_RB_MiddleBottom", "_RB_Bottom"};
  // Both forms of sortGroupValue compare with these object names exactly, including upper and
  // lower case.
  for (int n = 1; n <= 5; ++n) sortGroupButton(n)->setObjectName(QString::fromLatin1(values[n - 1]));
  // "Top" stands left of its button.
  _RB_TOP->setLayoutDirection(Qt::RightToLeft);
  // The topics label, the rule above it and the AND / OR buttons stand on black.
  const QString dark =
      QStringLiteral("background-color: %1; color: %2;").arg(gui::basicColor(0).name(), gui::basicColor(6).name());
  _TEXT_FILTERTOPICS->setStyleSheet(dark);
  _TEXT_BLACKBACK->setStyleSheet(dark);
  // On black the buttons' circles are drawn light, the chosen one filled.
  const QString circles = QStringLiteral(
      "QRadioButton { %1 } QRadioButton::indicator { width: 8px; height: 8px; border: 1px solid %2;"
      " border-radius: 5px; background: white; } QRadioButton::indicator:checked { background: %2; }");
  for (QRadioButton* button : {_RB_AND, _RB_OR}) button->setStyleSheet(circles.arg(dark, gui::basicColor(6).name()));
}

// Counts from 1. Outside 1 to 4 the answer is null, which the loops in this class do not test
// because they stay within the range.
QAbstractButton* _WINNOTESQUERY::categoryBox(int n) const {
  QAbstractButton* boxes[] = {_CK_FILTERCAT1, _CK_FILTERCAT2, _CK_FILTERCAT3, _CK_FILTERCAT4};
  return n >= 1 && n <= 4 ? boxes[n - 1] : nullptr;
}

QRadioButton* _WINNOTESQUERY::sortGroupButton(int n) const {
  QRadioButton* buttons[] = {_RB_TOP, _RB_MIDDLETOP, _RB_MIDDLE, _RB_MIDDLEBOTTOM, _RB_BOTTOM};
  return n >= 1 && n <= 5 ? buttons[n - 1] : nullptr;
}

// Empty when no button is chosen.
std::string _WINNOTESQUERY::sortGroupValue() const {
  for (int n = 1; n <= 5; ++n)
    if (sortGroupButton(n)->isChecked()) return sortGroupButton(n)->objectName().toStdString();
  return {};
}

// A value that matches no button leaves the choice as it was. setChecked does not emit clicked, so
// setting the group here does not scroll the topics.
void _WINNOTESQUERY::sortGroupValue(const std::string& value) {
  for (int n = 1; n <= 5; ++n)
    if (sortGroupButton(n)->objectName().toStdString() == value) sortGroupButton(n)->setChecked(true);
}

// ---- construction --------------------------------------------------------------------------

// What the zoom list asks of the query view.
class WINNOTESQUERY::ZoomHost : public ZoomListHost {
 public:
  explicit ZoomHost(WINNOTESQUERY& window) : window_(window) {}
  KELCREATOR& zoomHostWindow() override { return window_; }
  // RECORDTOUCH reads this flag before it refreshes the zoom list.
  void HASZOOMWINDOW(bool on) override { window_.KELQUERY::HASZOOMWINDOW = on; }
  void BROWSERDOUBLECLICKACTION(KELDATACOLUMN* column) override { window_.BROWSERDOUBLECLICKACTION(column); }

 private:
  WINNOTESQUERY& window_;
};

WINNOTESQUERY::WINNOTESQUERY(gui::ShellWindow* owner, const PARAMSWINDOW& params)
    : _WINNOTESQUERY(owner, params, std::make_unique<data::DS_NOTES>()), QAPP(notes::NotesApp::of(APP)) {
  // The base class owns the server. notes_ is a plain pointer to the same object, cast back to the
  // type it was made with in the initializer above.
  notes_ = static_cast<data::DS_NOTES*>(SERVER());
  notes_->OWNER = this;
  if (!notes_->USED()) {
    // The window stays half built from here: browser() answers null, and METHODCALL and
    // FOCUSCHANGE test VALID before they touch the server.
    VALID = false;
    // The user asked for this window: why it does not come is said, and logged.
    APP->dataSide().ERRBOX(data::windowTableDamageText(*notes_), true, false);
    return;
  }
  if (!MENUINSTALL()) return;
  MENUSYSTEMSET(true, true, false, true, false);
  PAGESIZE = 5;

  app::AppServices* app = APP;
  const bool menuDescriptionsVisible = app->options().USEMENUDESC;
  if (MENUDESCBAR* bar = _TEXT_DESCBAR) {
    bar->CAPTIONCALC(menuDescriptionsVisible, {{"NAVIGATE", 117},
                                               {"TAGGING", 156},
                                               {"NOTE DETAIL", 156},
                                               {"UTILITIES", 124},
                                               {"FILTER and OUTLINER", 208},
                                               {"HELP", 64},
                                               {"CLOSE", 65}});
    bar->UNDERLINE(QColor(255, 255, 190));
  }
  CAPTIONSET(TITLE);

  // The order is set and the first note made current before the grid is built on the server, so
  // the grid opens at the newest note.
  notes_->ORDERSAVEINIT("DATENOTE");
  notes_->GOTOP();

  // The zoom window is later given a reference to this host, so it is kept as a member and not
  // made for the one call.
  zoomHost_ = std::make_unique<ZoomHost>(*this);
  OSF_BROWSEVIEWQUERYN = new _BROWSEVIEWQUERYN(this, _FRAME_BROWSE, notes_);
  _FRAME_BROWSE->hide();
  // Marks the Edit column as the sorted one, matching the DATENOTE order chosen above.
  browser()->INDEXCAPTIONON("COLBLOCK2");
  gridMenu_ = new POPUPBROWSERMENUFOUR(this);
  browser()->CONTEXTMENU(gridMenu_, POPUPBROWSERMENUFOUR::offRowItems());
  app->BROWSERSTYLEINIT(*browser());
  CREATEBOX(OSF_BROWSEVIEWQUERYN, QColor(100, 130, 180), false, 0, 0);

  topicsFill();
  // An invalid brush leaves the list with its ordinary background.
  if (const KELBRUSH brush = app->BRUSHCREATE(4); brush.valid()) {
    QPalette palette = _LBOX_FILTERATTRIBUTES->palette();
    palette.setBrush(QPalette::Base, brush.brush());
    _LBOX_FILTERATTRIBUTES->setPalette(palette);
  }
  _RB_AND->setChecked(true);

  const SYSID* identity = app->identity();
  const std::string section = identity ? identity->ID() + "\\" + identity->NAME() + "\\AppData\\MRU" : std::string();
  _CBOX_FILTERSOURCE->SETUP("FS", section, "Scr", 8, 1, false);
  _CBOX_SEEKSOURCE->SETUP("SS", section, "Scr", 8, 1, false);

  topicsMenu_ = new gui::Menu(gui::MenuSpec::load(TopicItems::NAME), this);
  connect(topicsMenu_, &gui::Menu::chosen, this,
          [this](int, const QString& event) { handleEvent(event.toStdString()); });
  _LBOX_FILTERATTRIBUTES->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(_LBOX_FILTERATTRIBUTES, &QWidget::customContextMenuRequested, this, &WINNOTESQUERY::topicsContextMenu);

  if (app->options().USEHELPTIPS) tooltipsSet();

  // The user's own changes to the seek controls seek; the program's changes never do.
  for (QWidget* control : std::initializer_list<QWidget*>{_CBOX_SEEKSOURCE, _SLE_SEEKDATENOTE, _CBOX_FILTERSOURCE,
                                                          _SLE_FILTERDATESTART, _SLE_FILTERDATEEND}) {
    // In an editable combo box the inner line edit takes the focus, so it is watched too;
    // eventFilter leads it back to the box.
    control->installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
      combo->lineEdit()->installEventFilter(this);
  }
  connect(_CBOX_SEEKSOURCE->lineEdit(), &QLineEdit::textEdited, this, [this] { EDITCHANGE(_CBOX_SEEKSOURCE); });
  connect(_CBOX_SEEKSOURCE, &QComboBox::activated, this, [this] { LISTBOXSELECT(_CBOX_SEEKSOURCE); });
  // Qt marks the line edit modified when the user types and resets the mark on setText, so a date
  // set that way does not seek.
  connect(_SLE_SEEKDATENOTE, &QLineEdit::textChanged, this, [this] {
    if (_SLE_SEEKDATENOTE->isModified()) EDITCHANGE(_SLE_SEEKDATENOTE);
  });
  for (int n = 1; n <= 5; ++n)
    connect(sortGroupButton(n), &QAbstractButton::clicked, this, [this, n] { sortGroupClicked(n); });

  // Messages left by other windows are read when this window becomes active.
  connect(this, &gui::ChildWindow::activated, this, &WINNOTESQUERY::FOCUSCHANGE);

  sortGroupValue("_RB_Top");
  currentFieldsShow();
  // The focus and change handlers act in VIEWING alone, so it is set once the controls are filled,
  // and before the focus goes to the date box.
  ACTIONTYPE = VIEWING;
  _SLE_SEEKDATENOTE->setFocus();
  // The topics filter lists the code table's topics: shown short or empty, the window says why.
  if (const std::string box = data::listTableDamageText(APP->dataSide().TABLES(), "topic lists"); !box.empty())
    APP->dataSide().ERRBOX(box, true, false);
}

WINNOTESQUERY::~WINNOTESQUERY() = default;

void WINNOTESQUERY::windowClosing() {
  // 780 is the Query View item of the main menu: its toolbar button is released as the window
  // goes.
  if (auto* toolbar = dynamic_cast<ShellToolbar*>(shell())) toolbar->TOOLBARPRESS(false, 780);
  _WINNOTESQUERY::windowClosing();
}

std::string WINNOTESQUERY::filterEnding() { return ", then \"Set Notes Filter\" from Toolbar"; }

void WINNOTESQUERY::tooltipsSet() {
  const std::string filter = filterEnding();
  const std::string seek = ", click to Sort Notes Library (See Column Title)";
  const std::string date = " DATE FILTER: EditDate (doubleclick for Calendar) ";
  auto tip = [](QWidget* control, const std::string& text) { control->setToolTip(gui::toQt(text)); };
  tip(_CBOX_FILTERSOURCE, "SOURCE FILTER: Type or Select from Pull-down" + filter);
  tip(_LBOX_FILTERATTRIBUTES, "TOPICS FILTER: Select one or more Topics" + filter + " or Right-Mouse Menu");
  tip(_SLE_FILTERDATESTART, "START" + date + "from" + " which to Filter Notes (none = no limit)" + filter);
  tip(_SLE_FILTERDATEEND, "END" + date + "to" + " which to Filter Notes (none = no limit)" + filter);
  tip(_CBOX_SEEKSOURCE, "SEEK SOURCE: Type or use Pull-down to select a Note" + seek);
  tip(_SLE_SEEKDATENOTE, "SEEK DATE: Add an EditDate to locate a Note (doubleclick for Calendar)" + seek);
  tip(_SLE_SOURCE, "Full Source Name (Book Title, etc.)");
  tip(_SLE_DATENOTE, "Last Edit Date");
  const char* groups[] = {"Top", "Middle-Top", "Middle", "Middle-Bottom", "Bottom"};
  for (int n = 1; n <= 5; ++n)
    tip(sortGroupButton(n), std::string("Scroll Topics to ") + groups[n - 1] + " Sort Group");
}

void WINNOTESQUERY::showEvent(QShowEvent* event) {
  _WINNOTESQUERY::showEvent(event);
  if (shownOnce_) return;
  // Set before the calls below, so that a further show event they may cause does not start the
  // lessons or the help again.
  shownOnce_ = true;
  notes::NotesApp* app = QAPP;
  if (!app->shell()) return;
  app->shell()->LESSONSGUIDE();
  if (app->AUTOHELP && app->AUTOHELP->OPEN("QV")) WINDOWHELP();
}

// ---- record commands -----------------------------------------------------------------------

void WINNOTESQUERY::RECORDADDNEW() {
  if (QAPP->shell()) QAPP->shell()->NOTESADDNEW();
}

// The test the single-note commands make first. It fails on an unused table and at the end of the
// file; outside the tagged view any other current record passes.
bool WINNOTESQUERY::noteListed() {
  if (!notes_ || !notes_->USED() || notes_->EOF()) return false;
  // In the tagged view a note untagged here or elsewhere stays the table's current record, but
  // it is no row of the grid: it is not the one the user sees chosen.
  return !TAGSTATEON || text::upper(text::trim(xbase::textOf(notes_->FIELDGET("TAG")))) == "X";
}

void WINNOTESQUERY::WINDOWDETAIL() {
  if (!noteListed()) {
    APP->MSG24(NONOTETEXT);
    return;
  }
  const std::string code = text::trim(xbase::textOf(notes_->FIELDGET("NOTECODE")));
  // A note without a code has no window key, so nothing is opened for it.
  if (QAPP->shell() && !code.empty()) QAPP->shell()->NOTESDETAIL(windowkeys::noteKey(code));
}

void WINNOTESQUERY::RECORDLAUNCH() {
  if (!noteListed()) return;
  // Type, text and source of one note: beside another program that empties the table and fills
  // it again, the memo read may find the record changed and take it as it now stands, and
  // fields read one by one around it would be two notes' (the server's reporter has said why
  // when none could be read).
  const std::vector<xbase::Value> note = notes_->FIELDSGET({"NOTETYPE", "NOTEMEMO", "SOURCE"});
  if (note.size() != 3) return;
  // A type that is not held as a number counts as 0.
  const long type = std::holds_alternative<double>(note[0]) ? std::lround(std::get<double>(note[0])) : 0;
  // An enciphered text names nothing readable: only the source is offered.
  const std::string memo = data::DS_NOTES::isEncipheredType(type) ? std::string() : text::trim(xbase::textOf(note[1]));
  QAPP->LAUNCH(text::trim(xbase::textOf(note[2])), memo, type >= 4);
}

bool WINNOTESQUERY::RECORDDELETE(const std::string& /*kind*/) {
  if (!noteListed()) return false;
  const bool deleted = notes_->RECORDDELETE();
  // Reads the record again, because the deleted note is still the current one.
  if (deleted) WINDOWREFRESH();
  return deleted;
}

void WINNOTESQUERY::RECORDTOUCH() {
  if (!noteListed()) return;
  notes_->RECORDTOUCH("DATENOTE");
  BROWSERREFRESH();
  // The zoom list draws through its own browser, which the refresh above does not reach.
  if (HASZOOMWINDOW && ZOOMWINDOW) ZOOMWINDOW->BROWSERREFRESH();
}

void WINNOTESQUERY::RECORDTAG() {
  if (!noteListed()) return;
  // An encrypted note is turned away with a message and its tag stays as it is.
  if (notes_->ISENCRYPTED()) {
    uniqueMessage(1);
    return;
  }
  // The row number is taken before the toggle, since an untagged note has no place in the tagged
  // view afterwards. Untag row 3 of 5 and the former row 4, now row 3, becomes current; untag row
  // 5 and there is no row 5 left, so the last note is taken.
  const uint64_t row = TAGSTATEON ? notes_->ORDERKEYNO() : 0;
  notes_->TAGTOGGLE(true);
  // Untagged in the tagged view, the note leaves the list: the note that took its row (else
  // the last one) becomes the current note, so that the footer and Alt+N follow the grid.
  if (TAGSTATEON && !noteListed() && row > 0 && (!notes_->ORDERKEYGOTO(row) || notes_->EOF())) notes_->GOBOTTOM();
  BROWSERREFRESH();
}

void WINNOTESQUERY::uniqueMessage(uint16_t number) { QAPP->ERRMSGUNIQUE(number); }

std::vector<KELDATACOLUMN*> WINNOTESQUERY::WINDOWZOOMCOLS() { return _BROWSEVIEWQUERYN::zoomColumns(); }

void WINNOTESQUERY::WINDOWZOOM() {
  // The first function makes the zoom window over this view's host, the second dresses it once it
  // exists.
  WINDOWZOOMDLL([this](KELQUERY&) -> KELCREATOR* { return new ABSTRACTZOOMWINDOW(*zoomHost_, WINDOWZOOMCOLS()); },
                [](KELCREATOR& made) {
                  auto& zoom = static_cast<ABSTRACTZOOMWINDOW&>(made);
                  QFont small(QStringLiteral("MS Serif"));
                  small.setPointSize(7);
                  if (zoom.browser()) zoom.browser()->SETBROWSERFONT(small);
                  // Column widths are given in characters, so the size is worked out after the
                  // font is set.
                  zoom.SIZEADJUSTZOOM();
                });
}

void WINNOTESQUERY::WINDOWSTATS() {
  const std::array<uint32_t, 3> counts = notes_->INFOGET();
  // Follows the state FILTERSET registers once a filter has found notes; it changes the wording,
  // not the counts.
  const bool filtered = notes_->BINARYSTATE.EXISTS(data::KELSERVER::STATE_FILTER);
  HELPBOX("Notes in " + std::string(filtered ? "Filtered Library View" : "Library") + ": " +
              std::to_string(counts[data::DS_NOTES::INFO_ALL]) +
              ", Tagged: " + std::to_string(counts[data::DS_NOTES::INFO_TAGGED]) +
              ", Expired: " + std::to_string(counts[data::DS_NOTES::INFO_EXPIRED]),
          std::string(STATSCAPTION));
}

void WINNOTESQUERY::WINDOWHELP() {
  if (QAPP->shell()) QAPP->shell()->APPHELPQUICK("QV");
}

void WINNOTESQUERY::WINDOWREFRESH() {
  // SKIP(0) stays on the record but reads it again, which shows whether it was deleted meanwhile.
  // A deleted one is left for the note before it.
  notes_->SKIP(0);
  if (notes_->DELETED()) notes_->SKIP(-1);
  BROWSERREFRESH();
}

void WINNOTESQUERY::noteSaved(uint32_t recno) {
  notes_->SKIP(0);
  if (notes_->DELETED()) notes_->SKIP(-1);
  // One saved note needs its own row redrawn, not the whole grid. The footer is renewed as well,
  // since the saved note may be the current one.
  if (browser()) browser()->refreshRecord(recno);
  currentFieldsShow();
}

bool WINNOTESQUERY::METHODCALL(std::string_view operation, const std::string& argument) {
  if (operation != notes::NOTE_SAVED_CALL) return _WINNOTESQUERY::METHODCALL(operation, argument);
  // Text that is no number gives 0, which is refused because record numbers start at 1. The upper
  // bound keeps the cast to 32 bits from cutting the number.
  const unsigned long recno = std::strtoul(argument.c_str(), nullptr, 10);
  if (!VALID || recno == 0 || recno > UINT32_MAX) return false;
  noteSaved(uint32_t(recno));
  return true;
}

KELDATABROWSER* WINNOTESQUERY::browser() const {
  return OSF_BROWSEVIEWQUERYN ? OSF_BROWSEVIEWQUERYN->BROWSER() : nullptr;
}

void WINNOTESQUERY::BROWSERREFRESH() {
  if (browser()) browser()->REFRESH();
  currentFieldsShow();
}

void WINNOTESQUERY::BROWSERDOUBLECLICKACTION(KELDATACOLUMN* column) {
  // A double click outside a column passes an empty name, which opens the detail window.
  BROWSERDOUBLECLICKACTION(column ? column->NAMESYM() : std::string());
}

void WINNOTESQUERY::BROWSERDOUBLECLICKACTION(const std::string& columnName) {
  // The tag column, matched without regard to case, toggles the tag; other columns open the note.
  if (text::upper(columnName) == "TAG") RECORDTAG();
  else WINDOWDETAIL();
}

void WINNOTESQUERY::NOTIFY(int code) {
  // The base class handles the message first, so the footer then shows the record that results.
  _WINNOTESQUERY::NOTIFY(code);
  currentFieldsShow();
}

void WINNOTESQUERY::currentFieldsShow() {
  if (!notes_ || !notes_->USED()) return;
  const uint16_t kept = SETACTION(LOADING);
  // With no listed note both footer fields are blanked, even if the server still stands on a
  // record.
  const bool none = !noteListed();
  _SLE_SOURCE->setText(none ? QString() : gui::toQt(text::trimRight(xbase::textOf(notes_->FIELDGET("SOURCE")))));
  const xbase::Value date = notes_->FIELDGET("DATENOTE");
  // A value that is no date gives null here and shows as blank, like an empty date.
  const xbase::Date* d = std::get_if<xbase::Date>(&date);
  _SLE_DATENOTE->setText(none || !d || d->empty() ? QString() : gui::toQt(Date::fromDtos(d->dtos()).text()));
  SETACTION(kept);
}

// ---- seek ----------------------------------------------------------------------------------

void WINNOTESQUERY::orderCaptions(bool bySource) {
  if (!browser()) return;
  if (bySource) {
    browser()->INDEXCAPTIONON("SOURCE");
    browser()->INDEXCAPTIONOFF("COLBLOCK2");
  } else {
    browser()->INDEXCAPTIONON("COLBLOCK2");
    browser()->INDEXCAPTIONOFF("SOURCE");
  }
}

void WINNOTESQUERY::seekSourceOrder() {
  const uint16_t kept = SETACTION(LOADING);
  // The date would not suit the source order, so it is emptied. LOADING keeps the emptying from
  // being taken for a seek.
  _SLE_SEEKDATENOTE->clear();
  notes_->ORDERSAVEINIT("Source");
  orderCaptions(true);
  SETACTION(kept);
  BROWSERREFRESH();
}

void WINNOTESQUERY::seekDateOrder() {
  const uint16_t kept = SETACTION(LOADING);
  // The reverse of seekSourceOrder: the source text goes, and the date order comes back.
  _CBOX_SEEKSOURCE->setEditText(QString());
  notes_->ORDERSAVEINIT("DateNote");
  orderCaptions(false);
  SETACTION(kept);
  BROWSERREFRESH();
}

void WINNOTESQUERY::EDITFOCUSCHANGE(QWidget* control) {
  // Entering a seek box chooses the order, and EDITCHANGE then seeks in whatever order is in
  // force, so the focus has to come before the typing.
  if (ACTIONTYPE != VIEWING) return;
  if (control == _CBOX_SEEKSOURCE) _CBOX_SEEKSOURCE->FILLARRAYCHECK("SS");
  if (control == _CBOX_FILTERSOURCE) _CBOX_FILTERSOURCE->FILLARRAYCHECK("FS");
  // The drop-down lists above are renewed in the tagged view too, but the order is not changed
  // there.
  if (!notes_->USED() || TAGSTATEON) return;
  if (control == _CBOX_SEEKSOURCE) seekSourceOrder();
  else if (control == _SLE_SEEKDATENOTE) seekDateOrder();
}

void WINNOTESQUERY::EDITCHANGE(QWidget* control) {
  if (ACTIONTYPE != VIEWING) return;
  if (control == _CBOX_SEEKSOURCE) {
    // The text is trimmed and put in upper case before the seek, so "wal " looks for WAL. An
    // emptied box goes to the first note.
    const std::string text = text::upper(text::trim(_CBOX_SEEKSOURCE->CURRENTTEXT()));
    if (text.empty()) notes_->GOTOP();
    else notes_->SEEK(xbase::Value(text));
    BROWSERREFRESH();
  } else if (control == _SLE_SEEKDATENOTE) {
    const Date date = _SLE_SEEKDATENOTE->VALUE();
    // A date still being typed is no date yet; a whole one that is none is named.
    if (date.empty()) {
      // A blank left in the mask means the date is unfinished, and nothing is said yet.
      if (_SLE_SEEKDATENOTE->MASKEDTEXT().find(' ') == std::string::npos) dateMalformed(_SLE_SEEKDATENOTE, "SEEK");
      return;
    }
    // The date order is built on descending keys, so the plain date text would look in the wrong
    // place.
    notes_->SEEK(xbase::Value(descendKey(date)));
    BROWSERREFRESH();
  }
}

void WINNOTESQUERY::LISTBOXSELECT(QWidget* control) {
  if (ACTIONTYPE == LOADING || ACTIONTYPE == NEUTRAL) return;
  EDITCHANGE(control);
}

void WINNOTESQUERY::CONTROLSSEEK(bool on) {
  if (on) {
    _CBOX_SEEKSOURCE->setEnabled(true);
    _SLE_SEEKDATENOTE->setEnabled(true);
    return;
  }
  // The boxes are emptied under LOADING, because EDITCHANGE takes an empty source box as a wish to
  // go to the first note.
  const uint16_t kept = SETACTION(LOADING);
  _CBOX_SEEKSOURCE->setEditText(QString());
  _CBOX_SEEKSOURCE->setEnabled(false);
  _SLE_SEEKDATENOTE->VALUE(Date());
  _SLE_SEEKDATENOTE->setEnabled(false);
  SETACTION(kept);
}

bool WINNOTESQUERY::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    QWidget* control = qobject_cast<QWidget*>(watched);
    // The inner line edit got the focus, but EDITFOCUSCHANGE compares with the combo box, its
    // parent.
    if (control && control->parentWidget() == _CBOX_SEEKSOURCE) control = _CBOX_SEEKSOURCE;
    if (control && control->parentWidget() == _CBOX_FILTERSOURCE) control = _CBOX_FILTERSOURCE;
    EDITFOCUSCHANGE(control);
  }
  // The event is noted and passed on, so the control still receives its focus in the usual way.
  return _WINNOTESQUERY::eventFilter(watched, event);
}

// ---- filter and search ---------------------------------------------------------------------

uint8_t WINNOTESQUERY::CATEGORYSET() {
  // Each box stands for one bit: boxes 1 and 3 give 1 + 4 = 5, box 4 alone gives 8, and no box
  // gives 0, which FILTERSET reads as no category condition.
  uint8_t sum = 0;
  for (int n = 1; n <= 4; ++n)
    if (categoryBox(n)->isChecked()) sum = static_cast<uint8_t>(sum | (1 << (n - 1)));
  notes_->FILTERCATEGORY = sum;
  return sum;
}

bool WINNOTESQUERY::dateMalformed(DATESLE* box, const std::string& name) {
  // True comes back with the message already shown, so a caller has just to stop.
  if (!box->MALFORMED()) return false;
  APP->ERR24(name + DATEINVALIDTEXT + text::trimRight(box->MASKEDTEXT()) + " (" + runtime::dateFormat() + ")", "ERROR");
  return true;
}

void WINNOTESQUERY::FILTERSET() {
  // The tagged view is a selection of its own and takes no filter on top.
  if (TAGSTATEON) return;
  // A date typed wrong sets no filter: the box keeps it to be mended.
  for (auto [box, name] : {std::pair{_SLE_FILTERDATESTART, "START"}, std::pair{_SLE_FILTERDATEEND, "END"}}) {
    if (dateMalformed(box, name)) {
      box->setFocus();
      box->selectAll();
      return;
    }
  }
  // Every criterion comes from its control, so an emptied control ends its condition; only a
  // search result stays in force until the filter is cleared.
  const std::vector<std::string> topics = _LBOX_FILTERATTRIBUTES->SELECTEDMULTIGET();
  // A search result counts as a condition, so setting the filter with empty controls keeps the
  // search in force.
  bool wanted = CATEGORYSET() > 0 || !notes_->SEARCHARRAY.empty();
  notes_->FILTERATTRIBUTES = topics;
  // The choice of AND or OR is no condition by itself and does not touch wanted.
  notes_->FILTERTYPE = _RB_AND->isChecked() ? "AND" : "OR";
  wanted = wanted || !topics.empty();
  notes_->FILTERDATESTART = _SLE_FILTERDATESTART->VALUE();
  notes_->FILTERDATEEND = _SLE_FILTERDATEEND->VALUE();
  wanted = wanted || !notes_->FILTERDATESTART.empty() || !notes_->FILTERDATEEND.empty();
  notes_->FILTERSOURCE = text::upper(text::trim(_CBOX_FILTERSOURCE->CURRENTTEXT()));
  wanted = wanted || !notes_->FILTERSOURCE.empty();
  if (!wanted) {
    // With no condition left, setting the filter means returning to the whole library.
    FILTERCLEAR();
    return;
  }
  if (queryMenu()) queryMenu()->setChecked(Items::FILTERSET, true);
  // Seeking is shut off while a filter stands; FILTERCLEAR opens it again.
  CONTROLSSEEK(false);
  setCaption(CAPTIONPREFIX + FILTEREDVIEW);
  POINTERACTIONON();
  // A copy is passed, so the argument does not change if the server alters its own array during
  // the call.
  const std::vector<uint32_t> search = notes_->SEARCHARRAY;
  notes_->FILTERSET(search);
  notes_->goTopOfView();
  POINTERACTIONOFF();
  // The end of the file straight after going to the top means that no note matches. The view
  // returns to the whole library and not to an empty grid.
  if (notes_->EOF()) {
    FILTERCLEAR();
    APP->MSG24(FILTERFAILTEXT);
    return;
  }
  APP->MSG24(FILTEROKTEXT);
  // Registered after the filter is known to have found notes; WINDOWSTATS and FILEXPORT read this
  // state.
  notes_->BINARYSTATE.REGISTERID(data::KELSERVER::STATE_FILTER);
  BROWSERREFRESH();
}

void WINNOTESQUERY::filterControlsReset() {
  // Controls and server fields are emptied in pairs, so that neither side keeps a condition the
  // other has lost. AND is the starting choice, as in the constructor.
  notes_->FILTERCATEGORY = 0;
  for (int n = 1; n <= 4; ++n) categoryBox(n)->setChecked(false);
  _SLE_FILTERDATESTART->VALUE(Date());
  _SLE_FILTERDATEEND->VALUE(Date());
  notes_->FILTERDATESTART = Date();
  notes_->FILTERDATEEND = Date();
  _CBOX_FILTERSOURCE->setEditText(QString());
  notes_->FILTERSOURCE.clear();
  notes_->FILTERTYPE = "AND";
  _RB_AND->setChecked(true);
  _LBOX_FILTERATTRIBUTES->CLEARSELECTION();
  notes_->FILTERATTRIBUTES.clear();
}

void WINNOTESQUERY::FILTERCLEAR() {
  const uint16_t kept = SETACTION(LOADING);
  // The base class clears its part first; then the menu mark, the seek boxes and the filter
  // controls follow, and the grid is redrawn last.
  KELQUERY::FILTERCLEAR();
  if (queryMenu()) queryMenu()->setChecked(Items::FILTERSET, false);
  CONTROLSSEEK(true);
  filterControlsReset();
  BROWSERREFRESH();
  APP->MSG24(ENTIRETEXT);
  SETACTION(kept);
}

void WINNOTESQUERY::CONTROLSFILTER(bool on) {
  KELQUERYMENU* menu = queryMenu();
  if (!menu) return;
  if (on) {
    menu->ENABLEITEM(Items::FILTERCLEAR);
    menu->ENABLEITEM(Items::FILTERSET);
  } else {
    menu->DISABLEITEM(Items::FILTERCLEAR);
    menu->DISABLEITEM(Items::FILTERSET);
  }
  const std::pair<int, const char*> tips[] = {{Items::FILTERCLEAR, "Clear Notes Filter"},
                                              {Items::FILTERSET, "Set Notes Filter"},
                                              {Items::TAGON, "Tag All Notes in List"},
                                              {Items::TAGOFF, "Untag All Notes in List"}};
  // The two tag items stay enabled in this method; with on false their tips change along with
  // those of the filter items.
  for (const auto& [id, tip] : tips)
    if (QAction* action = menu->action(id)) action->setToolTip(QString::fromLatin1(on ? tip : TAGGEDTIP));
}

void WINNOTESQUERY::FILESEARCH() {
  if (FILESEARCHDLL(SEARCHFIELDSTEXT, {"SOURCE", "NOTEMEMO"})) {
    // A search that finds notes narrows the view as a filter does, so the filter item is marked.
    if (queryMenu()) queryMenu()->setChecked(Items::FILTERSET, true);
    notes_->GOTOP();
    BROWSERREFRESH();
  } else {
    APP->MSG24(SEARCHFAILTEXT);
  }
}

void WINNOTESQUERY::FILEXPORT() {
  notes::NotesApp* app = QAPP;
  if (!app->shell()) return;
  // With no state registered the whole library would go out, so the user is asked first and the
  // dialog's answer is passed on unchanged. Otherwise the outliner opens at once with mode 3.
  if (notes_->BINARYSTATE.state() == 0) {
    DLGOPTIONS options(this,
                       {NOFILTERCAPTION, "Open Outliner Mode", "Current &Work (no new notes)", "Entire Notes &File"});
    options.SETICONEX("Icon_Paper");
    const int mode = options.showModal();
    app->shell()->OUTLINEROPEN(notes_, mode);
    return;
  }
  if (APP->options().LESSONSGUIDENO == 4) APP->options().LESSONSGUIDENO = 5;
  app->shell()->OUTLINEROPEN(notes_, 3);
}

void WINNOTESQUERY::FILTERXPORT() {
  FILTERSET();
  FILEXPORT();
}

bool WINNOTESQUERY::TOPICSGOTO(const std::string& letter) {
  notes::NotesApp* app = QAPP;
  // Starting at the size means "not found": for an unknown letter the search below does not run
  // and the answer is false.
  std::size_t from = SORTGROUPS.size();
  for (std::size_t i = 0; i < SORTGROUPS.size(); ++i)
    if (letter == SORTGROUPS[i]) from = i;
  // A group without topics gives way to the next one: if the second group is empty, the first
  // topic of the third is shown.
  for (std::size_t i = from; i < SORTGROUPS.size(); ++i) {
    const char wanted = SORTGROUPS[i][0];
    for (std::size_t at = 0; at < app->ATTRIBUTESARRAY.size(); ++at) {
      const std::string& value = app->ATTRIBUTESARRAY[at].code;
      // The last character of a topic's code is its sort group.
      if (!value.empty() && value.back() == wanted) {
        // topicsFill fills the list in the order of this array, so the position carries over. The
        // list counts from 1: index 0 is row 1.
        _LBOX_FILTERATTRIBUTES->SETTOP(static_cast<int>(at) + 1);
        return true;
      }
    }
  }
  return false;
}

void WINNOTESQUERY::sortGroupClicked(int n) {
  if (n >= 1 && n <= 5) TOPICSGOTO(SORTGROUPS[n - 1]);
}

void WINNOTESQUERY::topicsFill() {
  std::vector<std::pair<std::string, std::string>> items;
  for (const data::CodeEntry& entry : QAPP->ATTRIBUTESARRAY) items.emplace_back(entry.description, entry.code);
  // The list is filled under LOADING, as the program's change and not the user's.
  const uint16_t kept = SETACTION(LOADING);
  _LBOX_FILTERATTRIBUTES->FILLUSING(items);
  SETACTION(kept);
}

void WINNOTESQUERY::topicsContextMenu(const QPoint& at) {
  if (topicsMenu_) topicsMenu_->popupMenu()->popup(_LBOX_FILTERATTRIBUTES->mapToGlobal(at));
}

// ---- tagging and group deletion ------------------------------------------------------------

void WINNOTESQUERY::TAGGROUP(bool on) {
  POINTERACTIONON();
  notes_->TAGACTIONALL(on ? 1 : 0);
  POINTERACTIONOFF();
  BROWSERREFRESH();
}

void WINNOTESQUERY::FILEDELETE() {
  // Emptied first, so that a choice from an earlier dialog cannot be used again.
  DELETETYPE.clear();
  int result = 0;
  {
    // The dialog holds a reference to DELETETYPE and writes it on DELETE. The block ends its life
    // before the deletion starts.
    DLGFILEDELETE dialog(this, DELETETYPE);
    result = dialog.showModal();
  }
  if (result != 1 || DELETETYPE.empty()) return;
  notes_->DELETEGROUP(DELETETYPE);
  BROWSERREFRESH();
}

void WINNOTESQUERY::FILEPRINT() { printQueryView(this, *notes_); }

// ---- the refresh protocol ------------------------------------------------------------------

void WINNOTESQUERY::FOCUSCHANGE() {
  if (!VALID || !APP->windowMaster()) return;
  uint16_t bits = APP->windowMaster()->SIBMESSAGEREAD(WINID);
  // The value 4 stands for changed topics and what remains for changed notes. With 5 the topics
  // are filled again and the 1 left over refreshes the view; with 4 the notes are not read again.
  if (bits >= 4) {
    topicsFill();
    bits = static_cast<uint16_t>(bits - 4);
  }
  // A note changed elsewhere: the current one is read again too, not only the rows around it.
  if (bits >= 1) WINDOWREFRESH();
}

// ---- menus ---------------------------------------------------------------------------------

void WINNOTESQUERY::gridLines() {
  // The style commands here test for the grid, since a window that failed to build has none.
  if (browser()) browser()->GRID();
}

void WINNOTESQUERY::gridGreenbar() {
  if (browser()) browser()->GREENBAR();
}

void WINNOTESQUERY::STYLEAPPLY() {
  if (browser()) browser()->STYLEAPPLY();
}

namespace {
// Built at program start, this object enters the window class with its layout and the three menus
// it uses.
const WindowRegistrar registeredWINNOTESQUERY(WindowClassInfo::of<WINNOTESQUERY>(windownames::WINNOTESQUERY,
                                                                                 WindowKind::Window)
                                                  .shows(layouts::_winNotesQuery::LAYOUT)
                                                  .runs(menus::KELQueryMenu::NAME)
                                                  .runs(menus::PopupFilterTopics::NAME)
                                                  .runs(menus::PopupBrowserMenuFour::NAME)
                                                  .opens(windowClassOf<WINNOTESQUERY>()));
}  // namespace
