/*
 * Runs the topics window on the code-table rows of type TYPE: it checks, writes, deletes, merges,
 * reports, imports and exports them. The constructor scopes the table before the first read, and
 * DATAFILEREAD then keeps in DESCSTORED the key that RECORDVALIDATE compares with. DATAFILEWRITE
 * relies on LOCKREC for the row to fill and gives a new row its code first. The links between
 * notes and topics stand in another table, reached through a short-lived DS_NOTES by the deletion,
 * the merge and the report. A completed change raises TOPICSCHANGED, which windowClosing turns
 * into news for the rest of the application.
 */
#include "outliner/wintopics.h"

#include <filesystem>

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "app/app_services.h"
#include "app/dlgoptions.h"
#include "app/info_icon.h"
#include "app/msgbox.h"
#include "app/paramswindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "app/autoopen.h"
#include "browse/keldatabrowser.h"
#include "browse/keldatacolumn.h"
#include "core/kelfilespec.h"
#include "core/sysid.h"
#include "core/value.h"
#include "data/datamaster.h"
#include "data/ds_attributes.h"
#include "data/ds_notes.h"
#include "data/ds_syscodes.h"
#include "data/ds_systables.h"
#include "data/table_damage.h"
#include "data/topics_file.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/desktop_opener.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"
#include "resources/menus/PopupBrowserMenuTwo.h"
#include "windows/popupbrowsermenu.h"
#include "core/window_keys.h"

namespace {

// What an edit shows, in the table's characters (1252); what it cannot hold is dropped.
std::string topicsText(const QString& text) { return gui::fromQt(text).value_or(std::string()); }

using TopicsComboItems = menus::KELComboMenu;

// Its result is an argument of the base constructor, so it runs before any part of the window
// exists; that is why it asks KELCREATOR for the application instead of using a member. Without a
// data master the folder is empty, and the constructor's USED() test decides whether the table can
// serve.
std::unique_ptr<data::DS_SYSTABLES> topicsServer() {
  app::AppServices* app = &KELCREATOR::application();
  const std::string folder = app->dataMaster() ? app->dataMaster()->PATHSYS() : std::string();
  return std::make_unique<data::DS_SYSTABLES>(folder);
}

}  // namespace

WINTOPICS::WINTOPICS(gui::ShellWindow* owner, const PARAMSWINDOW& params)
    : WINSYSTABLES(owner, params, topicsServer()), QAPP(notes::NotesApp::of(APP)) {
  // Both early returns leave before TOPICSVISIBLE is set and before the hand-over is looked at, so
  // a window that does not come neither counts as open nor uses up a waiting "AddTopicSpecial".
  if (!VALID) return;
  if (!codeTable()->USED()) {
    // The user asked for this window: why it does not come is said, and logged.
    APP->dataSide().ERRBOX(data::windowTableDamageText(*codeTable()), true, false);
    VALID = false;
    return;
  }
  PTRID = params.PTRID;
  WINID = params.WINID;
  SCOPER = TYPE;
  // The scope comes before GOTOP, so that the top is the first topic and not the first row of some
  // other type.
  codeTable()->SETSCOPE(TYPE);
  codeTable()->GOTOP();
  PAGESIZE = 9;
  QAPP->TOPICSVISIBLE = true;

  gridMenu_ = new POPUPBROWSERMENUTWO(this);
  browser()->CONTEXTMENU(gridMenu_, POPUPBROWSERMENUTWO::offRowItems());
  // The draw routine is registered under a name and switched on by the same name, so the two
  // strings must stay equal.
  if (KELDATACOLUMN* column = browser()->GETCOLUMN(1)) {
    column->registerCellDraw("TOPICBLUE", [column](CellPaint&) { column->CELLTEXTCOLOR = Qt::blue; });
    column->ENABLECELLDRAW("TOPICBLUE");
  }

  MESSAGE(1);
  _TEXT_SYSDESC->setText(QStringLiteral("Topic"));
  // A description is at most what the table holds.
  _SLE_SYSDESC->setMaxLength(static_cast<int>(codeTable()->descWidth()));
  const std::string nameTitle = APP->identity() ? APP->identity()->NAMETITLE(false) : std::string();
  // The caption of its deletion question: a caption ending in a bare colon read as cut off.
  TITLE = nameTitle + " TOPICS";
  CAPTIONPREFIX = "Topics Management: ";
  tipsSet();
  // The priority box is closed to the user here, yet DATAFILEWRITE still stores its letter, with
  // "M" standing in when the box has none.
  _TEXT_SYSMARK->setEnabled(false);
  _CBOX_SYSMARK->setEnabled(false);

  DATAFILEREAD();
  RECORDVIEW();

  // The outliner's and the quick lists' "make a topic of this": the window opens adding it.
  ::Value& handOver = APP->handOver();
  if (handOver.isArray() && !handOver.asArray().empty() && handOver.asArray()[0].asText() == "AddTopicSpecial") {
    // handOver is a reference to the application's own value, so the text is copied out before the
    // value is cleared. It is cleared before the add starts, or the next topics window would add
    // the same topic again. With {"AddTopicSpecial", "Arts"} the window opens adding "Arts"; with
    // the first element alone it opens an empty add. Any other hand-over is left untouched.
    const std::string text = handOver.asArray().size() > 1 ? handOver.asArray()[1].asText() : std::string();
    handOver = ::Value();
    RECORDADDNEWWITH(text);
  }
}

WINTOPICS::~WINTOPICS() = default;

// The tips of the menu commands are set in any case; those of the controls and the grid only when
// the USEHELPTIPS option is on.
void WINTOPICS::tipsSet() {
  if (gui::Menu* menu = comboMenu()) {
    const std::pair<int, const char*> tips[] = {{TopicsComboItems::RECORDADDNEW, "Add New Topic"},
                                                {TopicsComboItems::RECORDDELETE, "Delete Highlighted Topic"},
                                                {TopicsComboItems::FILEPRINT, "Print Topics List"},
                                                {TopicsComboItems::FILEREPORT, "Report Topics Usage"},
                                                {TopicsComboItems::FILEXPORT, "Import/Export Topics List"},
                                                {TopicsComboItems::DESTROY, "Exit Topics Management"}};
    for (const auto& [id, tip] : tips)
      if (QAction* action = menu->action(id)) action->setToolTip(QString::fromLatin1(tip));
  }
  if (!APP->options().USEHELPTIPS) return;
  _SLE_SYSDESC->setToolTip(QStringLiteral("Topic Description; use 2- or 3-tier system"));
  _SLE_SEEK->setToolTip(QStringLiteral("Locate a Topic alphabetically"));
  _CBOX_SYSSORT->setToolTip(QStringLiteral("Set Topic Sort Group: put active ones at TOP for easy access in Lists"));
  _PB_MERGESET->setToolTip(QStringLiteral("Set highlighted Topic as the one to be merged"));
  _SLE_MERGEDESC->setToolTip(QStringLiteral("Full description of Topic to be merged"));
  _PB_MERGE->setToolTip(
      QStringLiteral("Remove \"SET TOPIC\" (see Description) by merging with currently highlighted Topic"));
  _PB_MERGECLEAR->setToolTip(QStringLiteral("Clear Topic to be merged"));
  browser()->setToolTip(QStringLiteral("Right-Mouse for more Topic List options"));
}

// ---- information line ----------------------------------------------------------------------

void WINTOPICS::MESSAGE(int n) {
  const bool own = n == 1;
  _TEXT_INFO->setText(QString::fromLatin1(own ? INFOTEXT : DISABLEDTEXT));
  // A label does not paint its Window colour by itself; without this the blue or magenta set below
  // would not show.
  _TEXT_INFO->setAutoFillBackground(true);
  QPalette palette = _TEXT_INFO->palette();
  palette.setColor(QPalette::Window, own ? QColor(Qt::blue) : QColor(Qt::magenta));
  palette.setColor(QPalette::WindowText, own ? QColor(Qt::cyan) : QColor(Qt::yellow));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, own ? QColor(Qt::cyan) : QColor(Qt::yellow));
  _TEXT_INFO->setPalette(palette);
}

// Keeps the information line in step with the window: whatever disables or enables it, the line
// changes with it, and no caller has to remember MESSAGE.
void WINTOPICS::changeEvent(QEvent* event) {
  WINSYSTABLES::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) MESSAGE(isEnabled() ? 1 : 0);
}

void WINTOPICS::showEvent(QShowEvent* event) {
  WINSYSTABLES::showEvent(event);
  // A window gets a show event each time it is shown again, but the guide and the automatic help
  // belong to the first one. The flag is raised before either is called, so a show event arising
  // from them cannot start them twice.
  if (shownOnce_) return;
  shownOnce_ = true;
  notes::NotesApp* app = QAPP;
  if (!app->shell()) return;
  app->shell()->LESSONSGUIDE();
  if (app->AUTOHELP && app->AUTOHELP->OPEN("ST")) WINDOWHELP();
}

void WINTOPICS::WINDOWHELP() {
  if (QAPP->shell()) QAPP->shell()->APPHELPQUICK("ST");
}

// ---- the topic -----------------------------------------------------------------------------

void WINTOPICS::DATAFILEREAD() {
  WINSYSTABLES::DATAFILEREAD();
  // Taken from the edit after the base has read the row, through the same conversion
  // RECORDVALIDATE uses, so a description nobody touched compares equal.
  DESCSTORED = codeTable()->DESCKEY(topicsText(_SLE_SYSDESC->text()));
}

bool WINTOPICS::RECORDVALIDATE() {
  const std::string description = codeTable()->DESCKEY(topicsText(_SLE_SYSDESC->text()));
  auto refuse = [this](const char* text) {
    APP->ERR24(text, "CHIME");
    _SLE_SYSDESC->setFocus();
    return false;
  };
  if (description.empty()) return refuse(NODESCRIPTION);
  // The whole description, trimmed and upper-cased: "Art" is no repeat of "Arts".
  const bool check = ACTIONTYPE == ADDING || description != DESCSTORED;
  if (check && codeTable()->DESCEXISTS(TYPE, description)) return refuse(NOTUNIQUE);
  return true;
}

// Works in two steps: a new row first gets its type and code, then new and changed rows alike get
// description, sort group and priority. LOCKREC names the row throughout, and 0 means there is
// none to write.
bool WINTOPICS::DATAFILEWRITE() {
  data::DS_SYSTABLES* table = codeTable();
  if (!table || !table->USED() || LOCKREC == 0) return false;
  if (ACTIONTYPE == ADDING) {
    // A code the counter could not give is no code: the save fails and nothing is written.
    const std::string code = APP->dataSide().PTRNEXTGET(PTRID.empty() ? "T" : PTRID);
    if (code.empty() || data::DS_SYSCODES::isFailure(code)) {
      APP->ERR24("No new Topic code could be had: nothing was saved.", "ERROR");
      return false;
    }
    // Observers are kept quiet while the scope is lifted and the position moves; otherwise the
    // grid would follow these passing states.
    table->SUSPENDNOTIFICATION();
    const std::string scope = table->SETSCOPE("");
    table->GOTO(LOCKREC);
    const bool keyed = table->FIELDPUT("SYSTYPE", std::string(TYPE)) && table->FIELDPUT("SYSCODE", code);
    // The former scope is put back, or TYPE if there was none, so the table comes out of this step
    // showing topics only.
    table->SETSCOPE(scope.empty() ? std::string(TYPE) : scope);
    table->RESETNOTIFICATION();
    // Setting a scope may move the position, so the row is looked up again. The result of the
    // field writes is examined only after this, so that a failure too leaves scope, notification
    // and position restored.
    table->GOTO(LOCKREC);
    if (!keyed) return false;
    MASTERCODE = code;
  }
  const std::string typed = text::trim(topicsText(_SLE_SYSDESC->text()));
  DESCSTORED = table->DESCKEY(typed);
  table->SUSPENDNOTIFICATION();
  table->GOTO(LOCKREC);
  // The chain stops at the first field that is refused, so COMMIT runs only when all three were
  // accepted, and only then is TOPICSCHANGED raised.
  const bool written =
      table->FIELDPUT("SYSDESC", typed.substr(0, table->descWidth())) &&
      table->FIELDPUT("SYSSORT", letterOf(_CBOX_SYSSORT)) &&
      table->FIELDPUT("SYSMARK", letterOf(_CBOX_SYSMARK).empty() ? std::string("M") : letterOf(_CBOX_SYSMARK)) &&
      table->COMMIT();
  table->RESETNOTIFICATION();
  if (written) TOPICSCHANGED = true;
  return written;
}

// The link table is locked before the user is asked anything: if the lock cannot be had, neither
// the topic nor its links are touched. The links go only after KELCOMBO::RECORDDELETE has answered
// true, so a refused deletion keeps them.
void WINTOPICS::RECORDDELETETOPIC() {
  data::DS_SYSTABLES* table = codeTable();
  if (!table || !table->USED() || table->EOF() || isEditing()) return;
  data::DS_NOTES notes;
  data::DS_ATTRIBUTES* links = notes.ATTRIBUTESERVER.get();
  if (!links || !links->USED() || !links->NETLOCK("FILE", 8)) return;
  // Code and description are read while the row is still current; after the deletion the table may
  // stand on another row, and the links would be sought under the wrong code.
  const std::string code = text::trim(xbase::textOf(table->FIELDGET("SYSCODE")));
  const std::string description = text::trim(xbase::textOf(table->FIELDGET("SYSDESC")));
  if (KELCOMBO::RECORDDELETE(description, 8)) {
    links->DELETEATTRIBUTE(code);
    TOPICSCHANGED = true;
  }
  links->NETUNLOCK("FILE");
  // Deleting the last row can leave the table past its end; the top gives the edit panel a row to
  // show again. The panel and grid are refreshed after a refusal as well.
  if (table->EOF()) table->GOTOP();
  DATAFILEREAD();
  BROWSERREFRESH();
}

// The argument is the code of the surviving topic, while MERGECODE holds the one that goes. A
// refusal answers MERGEDECLINED, which is -1, because 0 is a valid result: a merge the user agreed
// to that had no links to move.
long WINTOPICS::MERGEACTION(const std::string& code) {
  data::DS_SYSTABLES* table = codeTable();
  const std::string old = text::upper(topicsText(_SLE_MERGEDESC->text()));
  const std::string surviving = text::upper(text::trimRight(xbase::textOf(table->FIELDGET("SYSDESC"))));
  const BoxButtons buttons{{"&MERGE", "Merging will remove Old Topic by combining it with New Topic"},
                           {"&CANCEL", "Do not Merge and exit", true}};
  if (!MSGBOX("Delete Topic \"" + old + "\" from all Notes by combining it with \"" + surviving + "\"?",
              std::string(MERGECAPTION), buttons))
    return MERGEDECLINED;
  POINTERACTIONON();
  data::DS_NOTES notes;
  const long moved = notes.ATTRIBUTESERVER ? notes.ATTRIBUTESERVER->SYSCODEREPLACE(MERGECODE, code) : 0;
  POINTERACTIONOFF();
  return moved;
}

void WINTOPICS::mergeDone() {
  // The old topic is gone: the application's list must not offer it to the note windows,
  // which re-read it when they are told.
  TOPICSCHANGED = true;
  QAPP->ATTRIBUTESARRAYREAD(TYPE);
  WINSYSTABLES::mergeDone();
}

// ---- report, web, file ---------------------------------------------------------------------

void WINTOPICS::FILEREPORT() {
  POINTERACTIONON();
  APP->MSG24(REPORTPREPARING);
  std::vector<std::pair<std::string, std::string>> rows;
  {
    // The block ends the life of the notes server before the report is opened; only the copied
    // rows outlive it.
    data::DS_NOTES notes;
    if (notes.ATTRIBUTESERVER) rows = notes.ATTRIBUTESERVER->REPORTARRAY(TYPE);
  }
  POINTERACTIONOFF();
  // The preparing is over: its message would otherwise stand over the report for the whole
  // time-out. A message said meanwhile (the lock's) stays.
  if (gui::StatusBar* bar = QAPP->shell() ? QAPP->shell()->statusBarPanes() : nullptr)
    bar->clearMessageIf(REPORTPREPARING);
  if (rows.empty()) return;
  // The reporter gets one flat list: the subtitle, then topic and count in turn. Three topics make
  // 1 + 3 * 2 = 7 entries.
  std::vector<std::string> report{REPORTSUBTITLE};
  report.reserve(1 + rows.size() * 2);
  for (auto& [topic, count] : rows) {
    report.push_back(std::move(topic));
    report.push_back(std::move(count));
  }
  QAPP->APPREPORT(REPORTID, report);
}

void WINTOPICS::WEBCHECK() {
  if (QAPP->shell()) QAPP->shell()->webOpen(1, this);
}

void WINTOPICS::FILEXPORT() {
  if (!APP->dataMaster()) return;
  const std::string nameTitle = APP->identity() ? APP->identity()->NAMETITLE(false) : std::string();
  FileChoiceSpec open;
  open.mode = "O";
  open.caption = "SELECT TOPICS IMPORT FILE";
  open.readOnly = true;
  // Masks and descriptions belong together by position, so an entry added to one needs its partner
  // in the other. The export choice is copied from this one below and inherits both.
  open.masks = {"XPT_*.txt", "*.txt", "*.*"};
  open.descriptions = {"Topics Import/Export Files (XPT)", "Text Files (*.TXT)", "All Files"};
  open.startFolder = APP->dataMaster()->PATHWEB();
  FileChoiceSpec save = open;
  save.mode = "S";
  save.caption = "SELECT TOPICS EXPORT FILE";
  save.readOnly = false;
  save.fileName = APP->dataMaster()->PATHWEB() + data::topicsfile::DEFAULTNAME;
  DLGOPTIONSFILE chooser(
      this,
      {nameTitle + " Utility", "Topics List Options", "&Import - Insert New Topics", "&Export - Write Topics to File"},
      open, save);
  const int choice = chooser.showModal();
  const std::string path = chooser.FILESELECTED;
  // Choice 1 is the import and any other positive choice the export; a closed dialog or a missing
  // file name ends here without a message.
  if (choice <= 0 || path.empty()) return;
  const bool done = choice == 1 ? importFile(path) : exportFile(path);
  if (!done) return;
  const bool in = choice == 1;
  std::string text = std::string("COMPLETED: Topics have been ") + (in ? "Im" : "Ex") + "ported " +
                     (in ? "from" : "to") + " " + path + ".";
  if (in)
    text +=
        "  You might wish to set the SORT GROUP on the new Topics, then close Topics Utility to view in data "
        "windows.";
  MSGBOX(text, std::string("TOPICS LIST ") + (in ? "IM" : "EX") + "PORT", BoxButtons{{"&OK", ""}});
}

bool WINTOPICS::exportFile(const std::string& path) {
  std::error_code error;
  // An old file is removed first, so that the export starts from nothing and does not mix with
  // earlier content. The error_code forms keep a file system failure from throwing; it ends in the
  // message instead.
  if (std::filesystem::exists(path, error) && !std::filesystem::remove(path, error)) {
    ERRBOX(path + " could not be Blanked for new data.", std::string("FILE EXPORT ERROR"));
    return false;
  }
  KELFILESPEC file(path);
  if (!file.OPEN()) return false;
  POINTERACTIONON();
  // The same ID is what importFile asks for, so a file written here is recognised when it is read
  // back.
  const std::string fileId = QAPP->QIVFILEID;
  data::topicsfile::write(*codeTable(), file, TYPE, fileId);
  POINTERACTIONOFF();
  file.CLOSE();
  return true;
}

bool WINTOPICS::importFile(const std::string& path) {
  KELFILESPEC file(path);
  if (!file.OPEN()) return false;
  file.GOTOP();
  // The first line is read only to get past it; the ID stands on the second. Both are consumed
  // before FILEINSERT takes over, which therefore starts at the third line.
  file.READLINE();
  const std::string idLine = file.READLINE();
  const std::string fileId = QAPP->QIVFILEID;
  if (!data::topicsfile::carriesId(idLine, fileId)) {
    file.CLOSE();
    ERRBOX(path + " is Invalid, not Found, or Corrupted: Import cannot be completed.",
           std::string("FILE IMPORT ERROR"));
    return false;
  }
  POINTERACTIONON();
  // The code prefix follows the same rule as in DATAFILEWRITE, so imported and typed topics draw
  // their codes alike.
  codeTable()->FILEINSERT(file, TYPE, PTRID.empty() ? "T" : PTRID);
  TOPICSCHANGED = true;
  DATAFILEREAD();
  BROWSERREFRESH();
  POINTERACTIONOFF();
  file.CLOSE();
  return true;
}

// ---- the grid's menu, closing --------------------------------------------------------------

void WINTOPICS::gridAddNew() {
  if (!isEditing()) RECORDADDNEW();
}

void WINTOPICS::gridLines() { browser()->GRID(); }

void WINTOPICS::gridGreenbar() { browser()->GREENBAR(); }

void WINTOPICS::STYLEAPPLY() { browser()->STYLEAPPLY(); }

void WINTOPICS::windowClosing() {
  WINSYSTABLES::windowClosing();
  // Saves, deletions and imports only raise the flag, so a long session of edits reaches the note
  // windows as one message. TOPICSVISIBLE is lowered whether or not anything changed.
  if (TOPICSCHANGED) {
    if (APP->windowMaster()) APP->windowMaster()->SIBMESSAGEWRITE(windowkeys::NOTE, 4);
    QAPP->ATTRIBUTESARRAYREAD(TYPE);
  }
  QAPP->TOPICSVISIBLE = false;
}

namespace {
const WindowRegistrar registeredTopics(WindowClassInfo::of<WINTOPICS>(windownames::WINTOPICS, WindowKind::Window)
                                           .shows(layouts::_winSysTables::LAYOUT)
                                           .runs(menus::KELComboMenu::NAME)
                                           .runs(menus::PopupBrowserMenuTwo::NAME)
                                           .opens(windowClassOf<WINTOPICS>()));
}  // namespace
