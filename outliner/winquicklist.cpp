#include "outliner/winquicklist.h"

#include <QMenu>
#include <QResizeEvent>
#include <QShowEvent>

#include "app/app_services.h"
#include "app/autoopen.h"
#include "app/paramswindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/kelregistry.h"
#include "core/sysid.h"
#include "data/ds_quicklist.h"
#include "data/table_damage.h"
#include "data/kelserver.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivicons.h"
#include "notes/shell/qivshellwindow.h"
#include "output/paramsprint.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/user_account.h"

namespace {

// The user's name and the company name recorded at installation, "<Unknown>" for either that
// is missing. The set-up never asks for the user's name: until the user gives one, the name of
// the account the program runs under stands for it.
std::pair<std::string, std::string> quickListClient(app::AppServices* app) {
  std::vector<std::string> names;
  // Read as stored: the quick list opens at start, and its look must not leave "<Unknown>" in
  // the settings as the name or company nobody gave.
  if (app->identity()) names = app->identity()->storedAppValues({"UserName", "Company"});
  names.resize(2);
  const auto missing = [](const std::string& name) { return text::trim(name).empty() || name == KELREGISTRY::UNKNOWN; };
  if (missing(names[0])) names[0] = sys::accountName();
  for (std::string& name : names)
    if (missing(name)) name = KELREGISTRY::UNKNOWN;
  return {names[0], names[1]};
}

}  // namespace

LISTMENU::LISTMENU(QObject* owner) : KELMENU(menus::ListMenu::NAME, owner) {}

LISTCONTEXTMENU::LISTCONTEXTMENU(QObject* owner) : KELMENU(menus::ListContextMenu::NAME, owner) {}

_WINQUICKLIST::_WINQUICKLIST(gui::ShellWindow* owner, const PARAMSWINDOW& params)
    : KELTREEVIEWWINDOW(owner, params, LAYOUT) {
  bindControls(controls());
  setCaption("");
  // The tree closes its own table when the window closes.
  SERVERCLOSE = false;
}

WINQUICKLIST::WINQUICKLIST(gui::ShellWindow* owner, const PARAMSWINDOW& params)
    : _WINQUICKLIST(owner, params), QAPP(notes::NotesApp::of(APP)) {
  PTRID = params.PTRID;
  WINID = params.WINID;
  RESIZEON();
  closed_ = FOLDERCLOSED();
  open_ = FOLDEROPEN();
  alert_ = ICON_ALERT();
  warning_ = ICON_WARNING();

  const auto [user, company] = quickListClient(APP);
  setCaption(user + " reminders");

  menu_ = static_cast<LISTMENU*>(MENUCREATE<LISTMENU>());
  if (menu_) {
    menu_->OWNERSET(this);
    setMenu(menu_);
  }
  MENUSYSTEMSET(true, true, true, true, false);
  setWindowIcon(POSTPIN());

  QLISTTREEVIEW* list = _TV_QUICKLIST;
  TREEVIEW = list;
  const QRect drawn = list->geometry();
  treeMargins_ = QMargins(drawn.left(), drawn.top(), width() - drawn.right() - 1, height() - drawn.bottom() - 1);

  context_ = new LISTCONTEXTMENU(this);
  connect(context_, &gui::Menu::chosen, this,
          [this](int id, const QString& event) { menuCommand(id, event.toStdString()); });
  // Over the space below the items the menu offers nothing that acts on an item.
  list->ROWMENU(context_, {menus::ListContextMenu::DUMMY_SPECIAL_FUNCTIONS, menus::ListContextMenu::WINDOWSIZESAVE,
                           menus::ListContextMenu::DESTROY});

  list->SETUPROOT(data::tree::ROOT_PARENT, ROOTTITLE, ICON_PAPER());
  TEXTLIMITSET(list->SETUP(std::make_unique<data::DS_QUICKLIST>(), data::DS_QUICKLIST::defaultLists(company),
                           data::tree::LEVEL_TOP, data::tree::LEVEL_NOTE, "123456789", QAPP->QUICKLISTFOCUS));
  serverSet(list->SERVER());
  VALID = menu_ != nullptr && list->SERVER() && list->SERVER()->USED();
  // The user asked for this window: why it does not come is said, and logged.
  if (list->SERVER() && !list->SERVER()->USED() && APP)
    APP->dataSide().ERRBOX(data::windowTableDamageText(*list->SERVER()), true, false);
}

WINQUICKLIST::~WINQUICKLIST() = default;

// ---- images ----------------------------------------------------------------------------------

std::pair<uint16_t, uint16_t> WINQUICKLIST::IMAGEDBF2INDEX(uint16_t) { return {2, 3}; }

std::pair<QIcon, QIcon> WINQUICKLIST::IMAGEDBF2ICONS(uint16_t) const { return {closed_, open_}; }

uint16_t WINQUICKLIST::IMAGEINDEX2DBF(uint16_t) const { return data::DS_QUICKLIST::IMAGE; }

QIcon WINQUICKLIST::STATEICON(uint16_t state) const {
  if (state == data::tree::STATE_ALERT) return alert_;
  if (state == data::tree::STATE_WARNING) return warning_;
  return {};
}

void WINQUICKLIST::INITITEMFOCUSSET(const std::string& focus) { QAPP->QUICKLISTFOCUS = focus; }

std::unique_ptr<PARAMSPRINT> WINQUICKLIST::PRINTPARAMSGET() {
  std::unique_ptr<PARAMSPRINT> writer = data::newOutputWriter();
  writer->CODETYPE("1");
  return writer;
}

// ---- commands --------------------------------------------------------------------------------

void WINQUICKLIST::WINDOWHELP() {
  if (QAPP->shell()) QAPP->shell()->APPHELPQUICK(WINDOWCODE);
}

void WINQUICKLIST::helpQuickCommand() {
  if (QAPP->shell()) QAPP->shell()->APPHELPQUICK("A");
}

void WINQUICKLIST::WINDOWSTATS() { WINDOWSTATSFILE("Quick List Items"); }

void WINQUICKLIST::WINDOWSIZESAVE() { QAPP->QUICKLISTSIZE = frameSize(); }

void WINQUICKLIST::ADDSPECIALNOTE() {
  if (TREEVIEW) TREEVIEW->ADDSPECIAL("Note", 0, WINDOWCODE);
}

void WINQUICKLIST::ADDSPECIALTOPIC() {
  if (TREEVIEW) TREEVIEW->ADDSPECIAL("Topic", 0, WINDOWCODE);
}

// ---- the window ------------------------------------------------------------------------------

void WINQUICKLIST::windowClosing() {
  // The tree closes the table it owns; the window no longer shows one.
  serverSet(nullptr);
  _WINQUICKLIST::windowClosing();
}

void WINQUICKLIST::resizeEvent(QResizeEvent* event) {
  _WINQUICKLIST::resizeEvent(event);
  if (_TV_QUICKLIST) _TV_QUICKLIST->setGeometry(rect().marginsRemoved(treeMargins_));
}

void WINQUICKLIST::showEvent(QShowEvent* event) {
  _WINQUICKLIST::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  if (QAPP->AUTOHELP && QAPP->AUTOHELP->OPEN(WINDOWCODE)) WINDOWHELP();
}

namespace {
const WindowRegistrar registeredQuickList(WindowClassInfo::of<WINQUICKLIST>(windownames::WINQUICKLIST,
                                                                            WindowKind::Window)
                                              .shows(layouts::_winQuickList::LAYOUT)
                                              .runs(menus::ListMenu::NAME)
                                              .runs(menus::ListContextMenu::NAME)
                                              .opens(windowClassOf<WINQUICKLIST>()));
}  // namespace
