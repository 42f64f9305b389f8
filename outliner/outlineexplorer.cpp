/*
 * Builds and runs the outliner window, joining the outline tree, the notes list, the menus and the
 * shell's status bar. The constructor opens the outline table through the tree first and stops
 * with VALID false if that fails; the opener at the end then discards the window. SHOW later
 * applies the mode, and menu events arrive at the command methods, which mostly forward to the
 * tree or the shell. NOTECODES is shared with the list and must be kept in step with its rows.
 * windowClosing undoes what the window left in the shell.
 */
#include "outliner/outlineexplorer.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QUrl>

#include "app/app_services.h"
#include "app/autoopen.h"
#include "app/errorreport.h"
#include "app/kelmenu.h"
#include "app/paramswindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/sysid.h"
#include "data/ds_notes.h"
#include "data/ds_outlines.h"
#include "data/table_damage.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivicons.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/desktop_opener.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/status_bar.h"
#include "resources/menus/LVDummyMenu.h"
#include "resources/menus/OutlinerMenu.h"
#include "resources/menus/QIVMainMenu.h"
#include "resources/menus/TVContextMenu.h"
#include "core/window_keys.h"

namespace {

// Binds the menu name to a type, since MENUCREATE is given a class and not a name.
class OutlinerMenuOfExplorer : public KELMENU {
 public:
  explicit OutlinerMenuOfExplorer(QObject* owner = nullptr) : KELMENU(menus::OutlinerMenu::NAME, owner) {}
};

// A free function, because the base class needs these parameters before any member of the window
// exists.
PARAMSWINDOW outlinerParams() {
  PARAMSWINDOW params(windowkeys::OUTLINE);
  params.WINID = windowkeys::OUTLINER;
  params.MENUID = menus::QIVMainMenu::APPOUTLINER;
  return params;
}

// Guide positions compared with LESSONSGUIDENO: at 5 the window sits further left and SHOW calls
// the guide, at 6 closing does.
constexpr uint16_t kLessonOutliner = 5;
constexpr uint16_t kLessonOutlinerClose = 6;

}  // namespace

OUTLINEEXPLORER::OUTLINEEXPLORER(QIVSHELLWINDOW& shell, data::DS_NOTES* server, int mode)
    : KELEXPLORERWINDOW(&shell, outlinerParams()), SHELL(shell), QAPP(notes::NotesApp::of(APP)) {
  SHELLMENUID = menus::QIVMainMenu::APPOUTLINER;
  notes::NotesApp* app = QAPP;
  // Slot 0 is an empty icon, so the image numbers from IMAGEDBF2INDEX, which start at 1, index the
  // vector directly.
  images_ = {QIcon(), NOTECARDYELLOW(), FOLDERCLOSED(), FOLDEROPEN(), BOOKCLOSED(), BOOKOPEN(), LIBRARYSHELF()};
  alert_ = ICON_ALERT();
  warning_ = ICON_WARNING();

  tree_ = new TVOUTLINER(*this, this);
  list_ = new LVOUTLINER(*this, this);
  setPanes(tree_, list_);

  // Size and place: the stored size within the canvas, centred upright, near the left edge.
  QSize size = app->SIZEVALIDATE("O");
  if (size.isEmpty()) size = QSize(720, 400);
  setFrameSize(size);
  const QSize canvas = shell.canvasSize();
  const uint16_t lesson = APP->options().LESSONSGUIDENO;
  // Outside the lesson a 720 wide window gets x 10 on a canvas of 1000, x 5 on one of 725, and on
  // one of 700 the outer max turns -20 into 0, so the left edge stays reachable.
  const int x = std::max(0, std::min(lesson == kLessonOutliner ? 1 : 10, canvas.width() - size.width()));
  const int y = std::max(0, (canvas.height() - size.height()) / 2);
  setOrigin(QPoint(x, y));

  // The window's own server, separate from the one passed in, which is only handed on to fill the
  // list and isn't stored here.
  NOTESERVER = std::make_unique<data::DS_NOTES>();
  NOTESERVER->SETORDER("NoteCode");

  menu_ = MENUCREATE<OutlinerMenuOfExplorer>();
  if (menu_) setMenu(menu_);
  contextMenu_ = new KELMENU(menus::TVContextMenu::NAME, this);
  panelMenu_ = new KELMENU(menus::LVDummyMenu::NAME, this);
  for (KELMENU* popup : {contextMenu_, panelMenu_})
    connect(popup, &gui::Menu::chosen, this,
            [this](int id, const QString& event) { menuCommand(id, event.toStdString()); });
  // Over the space below the items the menus offer nothing that acts on an item.
  tree_->ROWMENU(contextMenu_, {menus::TVContextMenu::DUMMY_SPECIAL_FUNCTIONS, menus::TVContextMenu::WINDOWSIZESAVE,
                                menus::TVContextMenu::DESTROY});
  list_->ROWMENU(panelMenu_, {menus::LVDummyMenu::DUMMY_LEFT_MOUSE_FOR_DRAG_AND_DROP_TO_OUTLINER});
  MENUSYSTEMSET(true, true, true, true, false);
  RESIZEON();

  const std::string name = APP->identity() ? APP->identity()->NAME() : std::string("QIV");
  setCaption(name + " Outliner");
  setWindowIcon(ICON_PAPER());

  tree_->SETUPROOT(data::tree::ROOT_PARENT, "Library", LIBRARYSHELF());
  std::vector<data::TreeDefault> sections = data::DS_OUTLINES::sections();
  // The tree takes ownership of the outline server, so from here on it is reached through
  // tree_->SERVER(). The last argument is the focus that INITITEMFOCUSSET left in the application,
  // which brings the earlier selection back.
  TEXTLIMITSET(tree_->SETUP(std::make_unique<data::DS_OUTLINES>(), sections, data::tree::LEVEL_TOP,
                            data::tree::LEVEL_NOTE, "123456789", app->OUTLINERFOCUS));
  if (!tree_->SERVER()->USED()) {
    // An empty tree would pass for a library that lost every outline: the user asked for this
    // window, so why it does not come is said, and logged.
    VALID = false;
    APP->dataSide().ERRBOX(data::windowTableDamageText(*tree_->SERVER()), true, false);
    return;
  }
  // Mode 4 also passes this test; if it comes without a server, dragging is enabled but the list
  // doesn't count as filled.
  if (mode > 1) LISTVIEWSETUP(server);
  listPaneShow(mode > 1);
  statusText();
  // Another window brought forward takes the hint away; the outliner in front again brings it.
  connect(SHELL.clientArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    // Subwindow activation can also fire while this window is being taken down, when the hint must
    // not be put back.
    if (isClosing()) return;
    if (subWindow() && SHELL.clientArea()->currentSubWindow() == subWindow()) statusText();
    else statusTextEnd();
  });
}

// Defined here because NOTESERVER's deleter needs the complete DS_NOTES, which the header only
// declares.
OUTLINEEXPLORER::~OUTLINEEXPLORER() = default;

namespace {
// Both status methods recognise the hint by comparing text, so they must build it in this one
// place.
std::string outlinerHint(app::AppServices& app) {
  return (app.identity() ? app.identity()->NAME() : std::string("QIV")) + OUTLINEEXPLORER::STATUSTEXT;
}
}  // namespace

void OUTLINEEXPLORER::statusText() {
  gui::StatusBar* bar = SHELL.statusBarPanes();
  const std::string hint = outlinerHint(*APP);
  // If the hint already stands, saving it again would overwrite the shell's message in
  // shellStanding_ and it could never be restored.
  if (!bar || bar->standingMessage() == hint) return;
  shellStanding_ = bar->standingMessage();
  bar->setStandingMessage(hint);
}

void OUTLINEEXPLORER::statusTextEnd() {
  gui::StatusBar* bar = SHELL.statusBarPanes();
  // Restores only while the hint is still showing, so a message set by someone else in the
  // meantime is kept.
  if (bar && bar->standingMessage() == outlinerHint(*APP)) bar->setStandingMessage(shellStanding_);
}

// ---- modes -------------------------------------------------------------------------------

void OUTLINEEXPLORER::SHOW(int mode) {
  showMode(0);
  // SHOWMODE starts at 0, so a first request for 1, 2 or 3 takes effect. Repeating the current
  // mode keeps a panel the user has toggled as it is, and 4 changes neither the mode nor the
  // panel.
  if (mode != SHOWMODE && mode != 4) {
    SHOWMODE = mode;
    if (mode == 1) {
      if (menu_) menu_->DISABLEITEM(menus::OutlinerMenu::BRANCHPANEL);
      PANELVISIBLE = false;
      listPaneShow(false);
    } else {
      // Asked for the notes panel: it shows, filled by the shell from the request's server.
      PANELVISIBLE = true;
      if (menu_) menu_->ENABLEITEM(menus::OutlinerMenu::BRANCHPANEL);
      listPaneShow(true);
      PANESIZESET(65);
    }
  }
  statusText();
  focusTree();
  if (APP->options().LESSONSGUIDENO == kLessonOutliner) {
    if (APP->windowMaster()) APP->windowMaster()->SIBDESTROY(windowkeys::N_QUERY);
    SHELL.TOOLBARPRESS(false, menus::QIVMainMenu::NOTESQUERYAPP);
    SHELL.LESSONSGUIDE();
  }
  if (QAPP->AUTOHELP && QAPP->AUTOHELP->OPEN("OE")) WINDOWHELP();
}

void OUTLINEEXPLORER::focusTree() {
  // The keys typed right after opening act on the tree: its current item is the selected one.
  if (QTreeWidgetItem* current = tree_->currentItem()) current->setSelected(true);
  tree_->setFocus(Qt::OtherFocusReason);
}

void OUTLINEEXPLORER::LISTVIEWSETUP(data::DS_NOTES* server) {
  list_->SETUP(server);
  // Only a real server marks the list as filled, and the mark is never taken back.
  if (server) listFilled_ = true;
}

// ---- the code set ------------------------------------------------------------------------

bool OUTLINEEXPLORER::LISTVIEWNOTECODEEXISTS(const std::string& code) {
  // A lookup that also consumes: with slots "12" and "7", asking for "12" gives true and leaves ""
  // and "7", so asking again gives false. Use noteCodeListed to look without a change. Emptying
  // the slot moves no other code.
  for (std::string& slot : NOTECODES) {
    if (!code.empty() && slot == code) {
      slot.clear();
      return true;
    }
  }
  return false;
}

bool OUTLINEEXPLORER::noteCodeListed(const std::string& code) const {
  // The empty code is ruled out first, as it would match any freed slot.
  return !code.empty() && std::find(NOTECODES.begin(), NOTECODES.end(), code) != NOTECODES.end();
}

void OUTLINEEXPLORER::noteCodeAdd(const std::string& code) {
  // Continuing that example, adding "9" gives "9" and "7", so slot order need not follow the
  // list's rows. Duplicates aren't checked: a code added twice needs two lookups to leave.
  for (std::string& slot : NOTECODES) {
    if (slot.empty()) {
      slot = code;
      return;
    }
  }
  NOTECODES.push_back(code);
}

void OUTLINEEXPLORER::LAUNCHNOTES(const std::string& noteCode) {
  if (!noteCode.empty()) SHELL.NOTESDETAIL(windowkeys::noteKey(noteCode));
}

// ---- images ------------------------------------------------------------------------------

std::pair<uint16_t, uint16_t> OUTLINEEXPLORER::IMAGEDBF2INDEX(uint16_t stored) {
  // The pair is the normal image and the selected one: a note card looks the same in both, while
  // books and folders open when selected. Numbers other than 1, 5 and 6, including 0, become
  // folders.
  if (stored == 1) return {1, 1};
  if (stored == 5 || stored == 6) return {4, 5};
  return {2, 3};
}

uint16_t OUTLINEEXPLORER::imageIndexToDbf(uint16_t index) {
  // Expects the normal image of a pair, not the selected one: index 5, the open book, would come
  // back as 3, a folder.
  if (index == 1) return 1;
  if (index == 4) return 6;
  return 3;
}

std::pair<QIcon, QIcon> OUTLINEEXPLORER::IMAGEDBF2ICONS(uint16_t stored) const {
  const auto [image, selected] = IMAGEDBF2INDEX(stored);
  return {images_[image], images_[selected]};
}

uint16_t OUTLINEEXPLORER::IMAGEINDEX2DBF(uint16_t stored) const {
  // Going to an index and back normalises the number: 5 becomes index 4 and then 6, 0 becomes
  // index 2 and then 3, and 1 stays 1.
  return imageIndexToDbf(IMAGEDBF2INDEX(stored).first);
}

QIcon OUTLINEEXPLORER::STATEICON(uint16_t state) const {
  if (state == data::tree::STATE_ALERT) return alert_;
  if (state == data::tree::STATE_WARNING) return warning_;
  return {};
}

// Kept in the application rather than the window, so it outlives this outliner and the next one
// can start from it.
void OUTLINEEXPLORER::INITITEMFOCUSSET(const std::string& focus) { QAPP->OUTLINERFOCUS = focus; }

// ---- label edits -------------------------------------------------------------------------

bool OUTLINEEXPLORER::labelEditBegins(TreeItem& item, bool asked) {
  uint16_t refused = 0;
  // The first match decides which message is given, so the order of these tests matters.
  if (tree_->ISEXCEPTION(&item)) refused = 2;
  else if (tree_->ISROOT(&item)) refused = 4;
  else if (tree_->ISTOPLEVEL(&item)) refused = 3;
  if (refused == 0) return true;
  // Only an edit the user asked for explains its refusal; otherwise it is refused silently.
  if (asked) QAPP->ERRMSGUNIQUE(refused);
  return false;
}

void OUTLINEEXPLORER::labelEditEnds(TreeItem& item, const std::string& text) {
  // The root is never stored: an edit of it writes nothing, nor of a section or a note node.
  if (isClosing() || tree_->ISROOT(&item) || tree_->ISTOPLEVEL(&item) || tree_->ISEXCEPTION(&item)) return;
  // An emptied label counts as a cancelled edit and the stored title stays.
  if (text.empty()) return;
  tree_->RETITLE(&item, text);
}

// ---- commands ----------------------------------------------------------------------------

void OUTLINEEXPLORER::BRANCHPANEL() {
  PANELVISIBLE = !PANELVISIBLE;
  listPaneShow(PANELVISIBLE);
  if (PANELVISIBLE) PANESIZESET(65);
  if (menu_) menu_->setChecked(menus::OutlinerMenu::BRANCHPANEL, !PANELVISIBLE);
}

void OUTLINEEXPLORER::commandUnavailable(int itemId, std::string_view event) {
  // Matched by event name; other disabled items get the base class's answer.
  if (event == "BRANCHPANEL") APP->ERR24(PANELWHYOFF, "CLICK");
  else KELEXPLORERWINDOW::commandUnavailable(itemId, event);
}

void OUTLINEEXPLORER::MOVEUP() { tree_->MOVER(true); }
void OUTLINEEXPLORER::MOVEDOWN() { tree_->MOVER(false); }
void OUTLINEEXPLORER::ADDSPECIALNOTE() { tree_->ADDSPECIAL("Note", 1, "O"); }
void OUTLINEEXPLORER::ADDSPECIALTOPIC() { tree_->ADDSPECIAL("Topic", 0, "O"); }
void OUTLINEEXPLORER::WINDOWHELP() { SHELL.APPHELPQUICK("OE"); }

void OUTLINEEXPLORER::WINDOWSTATS() {
  // The user asked: the outline table's figures, as the other windows give theirs. The
  // window's own figures went only into the developer's debug log, and the command showed
  // nothing at all.
  statisticsBoxOf("Outline Items", tree_->SERVER());
  if (!APP->DEBUGON()) return;
  APP->DBGWRITE("Caption: " + caption() + "\r\nWindow Size is " + SAYDIMENSION(frameSize()) + "\r\nWindow Origin is " +
                SAYPOINT(origin()) + "\r\nShell Canvas is " + SAYDIMENSION(SHELL.canvasSize()));
}

void OUTLINEEXPLORER::WEBCHECK() { SHELL.webOpen(1, this); }

void OUTLINEEXPLORER::WINDOWSIZESAVE() {
  // Works on a copy, so the open window keeps its size and only the remembered one is raised: 600
  // by 450 is saved as 670 by 450 with one message, and a frame too small both ways gives two.
  QSize size = frameSize();
  if (size.width() < MINWIDTH) {
    size.setWidth(MINWIDTH);
    APP->ERR24("Minimum Width set", "CLICK");
  }
  if (size.height() < MINHEIGHT) {
    size.setHeight(MINHEIGHT);
    APP->ERR24("Minimum Height set", "CLICK");
  }
  QAPP->OUTLINERSIZE = size;
}

void OUTLINEEXPLORER::OUTLINER_QUICK_LISTS() { SHELL.APPLISTS(); }
void OUTLINEEXPLORER::OUTLINER_PROJECTS() { SHELL.APPPROJECTS(); }
void OUTLINEEXPLORER::OUTLINER_TOPICS() { SHELL.APPTOPICS(); }
void OUTLINEEXPLORER::OUTLINER_TOOLKIT() { SHELL.APPTOOLKIT(); }
void OUTLINEEXPLORER::OUTLINER_QIV_HELP() { SHELL.APPHELPQUICK("A"); }
void OUTLINEEXPLORER::OUTLINER_QUIT_QIV_SCRIVLANE() { SHELL.APPEXIT(); }

void OUTLINEEXPLORER::windowClosing() {
  // The server is closed before it is destroyed, and the null test lets this run when it is
  // already gone.
  if (NOTESERVER) NOTESERVER->CLOSE();
  NOTESERVER.reset();
  tree_->TREECLEANUP();
  NOTECODES.clear();
  statusTextEnd();
  SHELL.TOOLBARPRESS(false, menus::QIVMainMenu::APPOUTLINER);
  if (APP->options().LESSONSGUIDENO == kLessonOutlinerClose) SHELL.LESSONSGUIDE();
}

namespace {
// A namespace-scope object, so the window class registers itself during static initialisation
// without a call from elsewhere.
const WindowRegistrar registeredOutlineExplorer(
    WindowClassInfo::of<OUTLINEEXPLORER>(windownames::OUTLINEEXPLORER, WindowKind::Window)
        .runs(menus::OutlinerMenu::NAME)
        .runs(menus::TVContextMenu::NAME)
        .runs(menus::LVDummyMenu::NAME)
        .opens(QIVSHELLWINDOW::OutlinerClass([](QIVSHELLWINDOW& shell, data::DS_NOTES* server,
                                                int mode) -> gui::ChildWindow* {
          auto* outliner = new OUTLINEEXPLORER(shell, server, mode);
          // A constructor can't return a failure, so VALID must be read before the window is
          // handed to the shell.
          if (outliner->VALID) return outliner;
          // It has said why; nothing of it stays in the work area, and the button comes up.
          if (QMdiSubWindow* frame = outliner->subWindow()) delete frame;
          else delete outliner;
          shell.TOOLBARPRESS(false, menus::QIVMainMenu::APPOUTLINER);
          return nullptr;
        })));
}  // namespace
