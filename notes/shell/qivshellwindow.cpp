/*
 * Carries out the shell's commands: most fill a PARAMSWINDOW with a key and hand it to the window
 * master, while the outliner, toolkit, lessons and help are called through openers looked up by
 * class name. An opener that is not registered ends in a status-bar notice, and a toolbar button
 * pressed for the command is released again. The exits save the open windows before they close the
 * outliner and enter the base class's exit. The last part lays out the windows opened at start and
 * repeats that after a resize, with startPlaced_ and startReplacePending_ as the state between the
 * two.
 */
#include "notes/shell/qivshellwindow.h"

#include <algorithm>

#include <QMdiSubWindow>
#include <QRadioButton>
#include <QResizeEvent>
#include <QUrl>

#include "app/app_services.h"
#include "app/dlgoptions.h"
#include "app/emaildata.h"
#include "app/errorreport.h"
#include "app/paramswindow.h"
#include "app/siblings.h"
#include "app/usermaster.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/sysid.h"
#include "data/appuser.h"
#include "data/ds_notes.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/outliner_window.h"
#include "notes/shell/qivmainmenu.h"
#include "platform/gui/busy_pointer.h"
#include "platform/gui/desktop_opener.h"
#include "platform/runtime/text_basics.h"
#include "core/window_keys.h"

// ---- the shell's own class ------------------------------------------------------------------

namespace {
// The constructor of this namespace-scope object does the registering, during static
// initialisation.
const WindowRegistrar registeredQIVSHELLWINDOW(WindowClassInfo::of<QIVSHELLWINDOW>(windownames::QIVSHELLWINDOW,
                                                                                   WindowKind::Shell)
                                                   .runs(menus::QIVMainMenu::NAME)
                                                   .runs(menus::QIVContextMenu::NAME));
}  // namespace

// ---- construction --------------------------------------------------------------------------

QIVSHELLWINDOW::QIVSHELLWINDOW(app::AppServices* owner, QSize minimumSize)
    : KELSHELLWINDOW(owner), QAPP(notes::NotesApp::of(owner)) {
  MINIMUMSIZE = minimumSize;
  HELPWINDOWS = std::make_unique<UNIQUEWINDOWS>();
}

QIVSHELLWINDOW::~QIVSHELLWINDOW() = default;

void QIVSHELLWINDOW::notAvailable(const std::string& title) {
  APP->ERR24(title + " is not available in this version.", "CLICK");
}

void QIVSHELLWINDOW::openByKey(const std::string& className, const std::string& title, const PARAMSWINDOW& params) {
  const WindowClass* found = WindowRegistry::opener<WindowClass>(className);
  // An open window is found by its key and needs no opener, so the notice is given only when the
  // key is not open and the class has no usable opener. The empty WindowClass further down is
  // therefore passed for open windows alone.
  const bool open = APP->windowMaster() && APP->windowMaster()->ISOPENED(params.WINID);
  if (!open && (!found || !*found)) {
    // A toolbar button toggles itself when clicked; nothing opened, so it stands released.
    TOOLBARPRESS(false, params.MENUID);
    notAvailable(title);
    return;
  }
  if (APP->windowMaster()) APP->windowMaster()->CREATOR(this, found ? *found : WindowClass(), params);
}

void QIVSHELLWINDOW::openNoteWindow(const PARAMSWINDOW& params) {
  if (!APP->windowMaster()) return;
  const WindowClass* found = WindowRegistry::opener<WindowClass>(windownames::WINNOTES);
  APP->windowMaster()->CREATOR(this, found ? *found : WindowClass(), params);
}

// ---- window-opening commands ---------------------------------------------------------------

void QIVSHELLWINDOW::NOTESADDNEW() {
  PARAMSWINDOW params(windowkeys::NOTE);
  // The key is the same for each new note, so a second request while the first is still open
  // brings that window forward instead of starting another.
  params.WINID = windowkeys::N_ADDNEW;
  params.ORIGINTYPE = 1;
  openNoteWindow(params);
}

void QIVSHELLWINDOW::NOTESDETAIL(const std::string& key) {
  PARAMSWINDOW params(windowkeys::NOTE);
  params.WINID = key;
  params.ORIGINTYPE = 1;
  params.AUTOOPEN = true;
  openNoteWindow(params);
}

void QIVSHELLWINDOW::NOTESQUERY(uint32_t recordNo, std::optional<uint16_t> x) {
  PARAMSWINDOW params(windowkeys::NOTE);
  params.WINID = windowkeys::N_QUERY;
  params.MENUID = menus::QIVMainMenu::NOTESQUERYAPP;
  // The optional keeps a position of 0 apart from no position at all. With a position, ORIGINTYPE
  // stays as PARAMSWINDOW set it.
  if (x) params.ORIGINX = *x;
  else params.ORIGINTYPE = 2;
  params.RECNO = recordNo;
  openByKey(windownames::WINNOTESQUERY, "The Query View", params);
}

void QIVSHELLWINDOW::APPTOPICSAT(std::optional<uint16_t> x) {
  PARAMSWINDOW params(windowkeys::TOPIC);
  params.WINID = windowkeys::TOPICS;
  params.MENUID = menus::QIVMainMenu::APPTOPICS;
  if (x) params.ORIGINX = *x;
  openByKey(windownames::WINTOPICS, "Topics Management", params);
}

void QIVSHELLWINDOW::APPLISTS() {
  PARAMSWINDOW params(windowkeys::LIST);
  params.WINID = windowkeys::LISTS;
  params.MENUID = menus::QIVMainMenu::APPLISTS;
  params.ORIGINTYPE = 6;
  params.SIZE = QAPP->SIZEVALIDATE("Q");
  openByKey(windownames::WINQUICKLIST, "Quick Lists", params);
}

void QIVSHELLWINDOW::APPPROJECTS() {
  PARAMSWINDOW params(windowkeys::PROJECT);
  params.WINID = windowkeys::PROJECTS;
  params.MENUID = menus::QIVMainMenu::APPPROJECTS;
  params.ORIGINTYPE = 5;
  openByKey(windownames::WINPROJECTS, "Projects Management", params);
}

// ---- outliner, toolkit, lessons, desktop ---------------------------------------------------

void QIVSHELLWINDOW::OUTLINEROPEN(data::DS_NOTES* server, int mode) {
  if (mode <= 0) return;
  // Reading a library and a notes panel of many thousands takes seconds on a busy machine.
  gui::BusyPointer::Scope busy;
  // An outliner that is already closing counts as not open, so a new one is made instead of
  // showing a window about to go.
  const bool wasOpen = WINOUTLINER && !WINOUTLINER->isClosing();
  if (!wasOpen) {
    // Mode 4 is what the menu command APPOUTLINER passes. A new outliner is opened in mode 1 for
    // it, while one that is already open receives the 4 unchanged in SHOW.
    if (mode == 4) mode = 1;
    const OutlinerClass* outliner = WindowRegistry::opener<OutlinerClass>(windownames::OUTLINEEXPLORER);
    if (!outliner || !*outliner) {
      TOOLBARPRESS(false, menus::QIVMainMenu::APPOUTLINER);
      notAvailable("The Outliner");
      return;
    }
    try {
      // The opener receives the server itself, which is why the refill further down is limited to
      // an outliner that was open before this call.
      WINOUTLINER = (*outliner)(*this, server, mode);
    } catch (...) {
      // The outliner's own trap: the application goes on without it.
      runtime::RuntimeError error = runtimeErrorOf(std::current_exception());
      OUTLINERCLOSE();
      APP->memoryTrap("Outliner", error);
      return;
    }
    // An opener may return null without throwing; the button is then not pressed, since there is
    // no window to stand for.
    if (!WINOUTLINER) return;
    TOOLBARPRESS(true, menus::QIVMainMenu::APPOUTLINER);
  }
  // WINOUTLINER is held as a plain child window. One that is not an OutlinerWindow is just shown
  // with showMode(0); the mode and server of this call are not passed to it here.
  auto* outliner = dynamic_cast<notes::OutlinerWindow*>(WINOUTLINER.data());
  if (!outliner) {
    WINOUTLINER->showMode(0);
    return;
  }
  // A mode-3 request refills the open outliner's notes panel; so does a mode-2 one when the
  // panel was never filled (the outliner opened in mode 1), which would otherwise show empty.
  if (wasOpen && server && (mode == 3 || (mode == 2 && !outliner->LISTVIEWFILLED()))) outliner->LISTVIEWSETUP(server);
  outliner->SHOW(mode);
}

// The pointer is not reset here, so OUTLINEROPEN has to ask isClosing as well as test for null.
void QIVSHELLWINDOW::OUTLINERCLOSE() {
  if (WINOUTLINER) WINOUTLINER->closeWindow();
}

void QIVSHELLWINDOW::APPTOOLKIT() {
  // The button stands pressed while the opener runs and is released on both paths, also when the
  // toolkit is not available.
  TOOLBARPRESS(true, menus::QIVMainMenu::APPTOOLKIT);
  if (const ToolkitClass* toolkit = WindowRegistry::opener<ToolkitClass>(windownames::DLGTOOLKIT); toolkit && *toolkit)
    (*toolkit)(*this);
  else notAvailable("The ToolKit");
  TOOLBARPRESS(false, menus::QIVMainMenu::APPTOOLKIT);
}

void QIVSHELLWINDOW::LESSONSGUIDE() {
  const uint16_t lesson = APP->options().LESSONSGUIDENO;
  // Lesson 0 and the lesson held in LESSONSGUIDELOCK end the command silently, before the opener
  // is looked up.
  if (lesson == 0 || APP->options().LESSONSGUIDELOCK == lesson) return;
  if (const LessonsClass* lessons = WindowRegistry::opener<LessonsClass>(windownames::WINLESSONS); lessons && *lessons)
    (*lessons)(*this, lesson);
  else notAvailable("The Lessons Guide");
}

void QIVSHELLWINDOW::DESKTOPACTIVATE() { QAPP->DESKTOPACTIVATE(); }

void QIVSHELLWINDOW::DESKTOPCLEAR() { QAPP->DESKTOPCLEAR(); }

// ---- help and web --------------------------------------------------------------------------

void QIVSHELLWINDOW::APPHELPQUICK(const std::string& code) {
  // One dialog per help code: if the code is already registered as open, nothing more is created.
  if (HELPWINDOWS && HELPWINDOWS->OPENED(code)) return;
  const HelpBasicClass* help = WindowRegistry::opener<HelpBasicClass>(windownames::DLGHELPBASIC);
  if (!help || !*help) {
    notAvailable("Quick Help");
    return;
  }
  // An opener that returns null leaves no entry, so the same code can be asked for again. The
  // entries made here are what APPEXIT destroys through DESTROYALL.
  if (QWidget* dialog = (*help)(*this, code); dialog && HELPWINDOWS) HELPWINDOWS->ADD(code, dialog);
}

void QIVSHELLWINDOW::APPHELPOPTIONS() {
  TOOLBARPRESS(true, menus::QIVMainMenu::APPHELPOPTIONS);
  const std::string nameTitle = APP->identity() ? APP->identity()->NAMETITLE(false) : std::string();
  const std::string version = APP->identity() ? APP->identity()->VERSION() : std::string();
  DLGOPTIONSFOUR chooser(
      this, {nameTitle + ": HELP", "&OPEN", "Help Options", "&About " + nameTitle + " (Version " + version + ")",
             "&Help Overview and Quick Start", "&Documentation HTML File (opens in Browser)"});
  // The chooser has four places and this command fills three, so the fourth button is hidden.
  if (QRadioButton* unused = chooser.choice(4)) unused->setVisible(false);
  const int choice = chooser.showModal();
  // The button is released before the choice is carried out, so it does not stay pressed while
  // help is open. A result other than 1, 2 or 3 does nothing.
  TOOLBARPRESS(false, menus::QIVMainMenu::APPHELPOPTIONS);
  if (choice == 1) APPHELPDIALOG();
  else if (choice == 2) APPHELPQUICK("A");
  else if (choice == 3) APPHELPFILERUN();
}

// The page name is appended directly to the site's address, so KEL.URL must bring its own closing
// slash. The mail choice does not depend on the identity, and another number gives an empty text,
// on which webOpen returns at once.
std::string QIVSHELLWINDOW::webTarget(int choice) const {
  const std::string site = APP->identity() ? APP->identity()->KEL.URL : std::string();
  if (choice == 1) return site + "kpxAcademic.htm";
  if (choice == 2) return site + "kpxDownApp.htm";
  if (choice == 3) return std::string("mailto:") + EMAILDATA::SUPPORTMAIL;
  return {};
}

void QIVSHELLWINDOW::APPWEB() {
  TOOLBARPRESS(true, menus::QIVMainMenu::APPWEB);
  const std::string nameTitle = APP->identity() ? APP->identity()->NAMETITLE(false) : std::string();
  const std::string version = APP->identity() ? APP->identity()->VERSION() : std::string();
  DLGOPTIONSFOUR chooser(
      this,
      {nameTitle + ": INTERNET RESOURCES", "&LAUNCH", "WEB Access Options", "Check for new \"&Topics and Outlines\"",
       "Check for Application &Upgrade, Version > " + version, "&Email " + nameTitle + " Support"});
  if (QRadioButton* unused = chooser.choice(4)) unused->setVisible(false);
  const int choice = chooser.showModal();
  TOOLBARPRESS(false, menus::QIVMainMenu::APPWEB);
  webOpen(choice, this);
}

void QIVSHELLWINDOW::webOpen(int choice, QObject* context) {
  const std::string target = webTarget(choice);
  if (target.empty()) return;
  // The failure answer may arrive after this call has returned, so the lambda keeps its own copy
  // of the target.
  gui::openWithDesktop(QUrl(QString::fromStdString(target)), context,
                       [this, target] { APP->ERR24("No program could open " + target + ".", "CLICK"); });
}

// ---- exit ----------------------------------------------------------------------------------

void QIVSHELLWINDOW::APPEXIT() {
  // The order matters: AUTOWINDOWSSAVE runs while the outliner and the other application windows
  // are still there, and SHELLEXIT comes last.
  if (HELPWINDOWS) HELPWINDOWS->DESTROYALL();
  APP->EMAILEXIT();
  QAPP->AUTOWINDOWSSAVE();
  OUTLINERCLOSE();
  SHELLEXIT(true, true);
}

// Unlike APPEXIT, this leaves out the quick-help dialogs and EMAILEXIT and passes false for both
// arguments of SHELLEXIT, but it saves the open windows in the same way.
void QIVSHELLWINDOW::APPEXITQUICK() {
  QAPP->AUTOWINDOWSSAVE();
  OUTLINERCLOSE();
  SHELLEXIT(false, false);
}

void QIVSHELLWINDOW::SHELLEXITLOGOUT() {
  // A logout that arrives while an exit is already running must not start a second one.
  if (exiting()) return;
  giveUpForLogout();
  APPEXITQUICK();
}

KELSHELLWINDOW::ExitChoice QIVSHELLWINDOW::SHELLEXITASK(bool pathEditable) {
  // When no exit-and-backup dialog is registered, the base class asks its own question, so leaving
  // does not depend on that dialog.
  if (const ExitAskClass* ask = WindowRegistry::opener<ExitAskClass>(windownames::DLGEXITBACKUP); ask && *ask)
    return (*ask)(*this, pathEditable);
  return KELSHELLWINDOW::SHELLEXITASK(pathEditable);
}

void QIVSHELLWINDOW::SHELLEXITRESUME(bool tablesClosed) {
  KELSHELLWINDOW::SHELLEXITRESUME(tablesClosed);
  // The base class resumes first; the servers are opened again only if the exit had got as far as
  // closing the tables.
  if (tablesClosed) QAPP->SERVERSOPEN();
}

// ---- background ----------------------------------------------------------------------------

void QIVSHELLWINDOW::WALLPAPERSETUPUSER() {
  if (!APP->identity()) return;
  const USERMASTER* users = APP->userMaster();
  std::string current = users && users->USER ? users->USER->SHELLBITMAP : std::string();
  // Choosing the gradient stores the current file name with "2!" added, which keeps the name for
  // later. So "sky.bmp" is stored as "sky.bmp2!"; when that name is met here, its last six
  // characters match in any case, two are cut off and the chooser offers "sky.bmp" again.
  const std::string tail = ".BMP2!";
  if (current.size() >= tail.size() && text::upper(current.substr(current.size() - tail.size())) == tail)
    current.resize(current.size() - 2);
  FileChoiceSpec picture;
  picture.mode = "O";
  picture.fileName = current;
  picture.masks = {"*.bmp"};
  picture.descriptions = {"Bitmap (*.BMP) Files"};
  DLGOPTIONSFILE chooser(
      this, {"SELECT WALLPAPER IMAGE", "Background Options", "Use Background &Bitmap", "&Gradient only - no Bitmap"},
      picture, std::nullopt);
  const int choice = chooser.showModal();
  const std::string nameTitle = APP->identity()->NAMETITLE(false);
  // Said only once it is stored: a write that failed has told the user why.
  if (choice == 1 && !chooser.FILESELECTED.empty()) {
    if (APP->identity()->REGISTRYUSERSET({{"ShellBitmap", chooser.FILESELECTED}}))
      APP->MSG24(chooser.FILESELECTED + " will be used when " + nameTitle + " is re-started.");
  } else if (choice == 2) {
    if (APP->identity()->REGISTRYUSERSET({{"ShellBitmap", current + "2!"}}))
      APP->MSG24("Gradient will be used when " + nameTitle + " is re-started.");
  }
}

void QIVSHELLWINDOW::resizeEvent(QResizeEvent* event) {
  KELSHELLWINDOW::resizeEvent(event);
  if (APP->windowMaster()) APP->windowMaster()->SHELLRESIZED();
  // A run of resize events queues one new layout: the flag stays set until startWindowsReplace
  // clears it. With no remembered start windows nothing is queued.
  if (!startPlaced_.empty() && !startReplacePending_) {
    // Once the work area has its new size too.
    startReplacePending_ = true;
    // The call is queued with the shell as its context, so it runs after this event is handled and
    // is dropped if the shell is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { startWindowsReplace(); }, Qt::QueuedConnection);
  }
}

// ---- the windows opened at start -------------------------------------------------------------

namespace {

// The first free place for a frame of that size in the canvas beside the frames placed, the top
// row first and from the left; the right edge's top alone for a frame kept there. Nothing when
// no place is free.
std::optional<QPoint> freeStartPlace(QSize size, const std::vector<QRect>& placed, QSize canvas, bool rightEdge) {
  std::vector<QPoint> places;
  if (rightEdge) {
    places.emplace_back(canvas.width() - size.width(), 0);
  } else {
    // The candidates are the top left corner and, for each placed frame, the spots to its right,
    // below it, and below it at the left edge. Take a 1000 by 700 canvas with a 270 by 470 frame
    // at x 730 and a 500 by 400 one at the origin. A 300 by 300 frame fails at (0,0) and at
    // (500,0), where it would reach x 799, then fails at (1000,0) outside the canvas, and goes to
    // (0,400).
    places.emplace_back(0, 0);
    for (const QRect& frame : placed) {
      // QRect::right() and bottom() give the last column and row inside the frame, hence the 1
      // added for the first free one.
      places.emplace_back(frame.right() + 1, frame.top());
      places.emplace_back(frame.left(), frame.bottom() + 1);
      places.emplace_back(0, frame.bottom() + 1);
    }
    std::sort(places.begin(), places.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
  }
  const QRect room(QPoint(0, 0), canvas);
  for (const QPoint place : places) {
    const QRect wanted(place, size);
    // The whole frame must lie inside the canvas, so one larger than the canvas finds no place at
    // all.
    if (room.contains(wanted) &&
        std::none_of(placed.begin(), placed.end(), [&](const QRect& frame) { return frame.intersects(wanted); }))
      return place;
  }
  return std::nullopt;
}

}  // namespace

void QIVSHELLWINDOW::placeStartWindows() {
  // Cleared before the test for the window master, so that an early return leaves no old positions
  // for resizeEvent to act on.
  startPlaced_.clear();
  if (!APP->windowMaster()) return;
  const SIBLINGS& siblings = APP->windowMaster()->siblings();
  auto frameOf = [&siblings](const std::string& key) -> QMdiSubWindow* {
    const gui::ChildWindow* window = siblings.windowAt(siblings.FIND(key));
    return window ? window->subWindow() : nullptr;
  };
  QMdiSubWindow* lists = frameOf(windowkeys::LISTS);
  QMdiSubWindow* query = frameOf(windowkeys::N_QUERY);
  std::vector<QMdiSubWindow*> frames;
  // The quick lists go first, so that the right edge is theirs before the other frames look for
  // room; the loop below skips them to avoid a second entry.
  if (lists) frames.push_back(lists);
  for (const auto& slot : APP->windowMaster()->SIBGETARRAY())
    if (slot && slot->window && slot->window->subWindow() && slot->window->subWindow() != lists)
      frames.push_back(slot->window->subWindow());
  // Hidden, minimised and maximised frames are not moved, do not count as obstacles and are not
  // remembered.
  std::erase_if(frames, [](const QMdiSubWindow* frame) {
    return !frame->isVisible() || frame->isMinimized() || frame->isMaximized();
  });
  std::vector<QRect> placed;
  for (QMdiSubWindow* frame : frames) {
    if (const auto place = freeStartPlace(frame->size(), placed, canvasSize(), frame == lists)) frame->move(*place);
    // Added even when no place was found, so that later frames keep clear of where this one
    // stayed.
    placed.push_back(frame->geometry());
  }
  // On a 700 by 700 canvas, lists of 270 by 470 stand at x 430, and a query view of 500 by 400
  // fits neither beside nor below them. It keeps its own place, and if the two overlap there, the
  // lists go to x 0 at the same height.
  if (lists && query && lists->isVisible() && query->isVisible() && lists->geometry().intersects(query->geometry()))
    lists->move(0, lists->y());
  // The positions are noted after the last move, including that of the lists just above; noted
  // earlier, the lists would look as if the user had moved them.
  for (QMdiSubWindow* frame : frames) startPlaced_.emplace_back(frame, frame->pos());
}

void QIVSHELLWINDOW::startWindowsReplace() {
  // Cleared first, so that a resize from here on can queue the next layout.
  startReplacePending_ = false;
  // The QPointer turns null when its frame is deleted, so a closed window counts as touched. A
  // single touched frame ends the automatic layout for all of them: the list is emptied, and
  // resizeEvent then queues nothing more.
  const bool untouched = std::all_of(startPlaced_.begin(), startPlaced_.end(), [](const auto& placed) {
    return placed.first && placed.first->isVisible() && !placed.first->isMinimized() && !placed.first->isMaximized() &&
           placed.first->pos() == placed.second;
  });
  if (untouched) placeStartWindows();
  else startPlaced_.clear();
}

// ---- events --------------------------------------------------------------------------------
