/*
 * Shows one detail window's note text in a larger editor and keeps the two texts in step through a
 * pair of flags, one on each window. The detail window's ZOOMEDITCHANGED asks for a copy into this
 * editor, which ZOOMUPDATE makes on showing and on activation; this window's own flag marks text
 * changed here for the detail window to fetch. Note commands are passed on to DETAILWINDOW, a
 * guarded pointer that is tested before use because the detail window may go first. Resizing is
 * handled once SIZEINIT has measured the built layout. The close command runs through DESTROYINIT,
 * and windowClosing covers the other ways out.
 */
#include "notes/note/winnoteszoom.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTextDocument>

#include "app/app_services.h"
#include "app/autoopen.h"
#include "app/paramswindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "notes/note/multilineeditaction.h"
#include "notes/note/winnotes.h"
#include "notes/shell/memo_text.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/shell_window.h"
#include "platform/runtime/text_basics.h"
#include "windows/keldetailmenu.h"
#include "windows/menudescbar.h"
#include "core/window_keys.h"

namespace {

using ZoomItems = menus::ZoomDetailMenu;

// The base constructor needs these parameters before the constructor body can test detail, so a
// null detail gives an empty WINID here and is turned down there.
PARAMSWINDOW zoomParams(const WINNOTES* detail) {
  PARAMSWINDOW params(windowkeys::ZOOM);
  params.WINID = detail ? detail->WINID : std::string();
  return params;
}

}  // namespace

_WINNOTESZOOM::_WINNOTESZOOM(gui::ShellWindow* owner, const PARAMSWINDOW& params)
    : KELCREATOR(owner, params, layouts::_winNotesZoom::LAYOUT) {
  bindControls(controls());
  setCaption("");
}

WINNOTESZOOM::WINNOTESZOOM(gui::ShellWindow* owner, WINNOTES* detail)
    : _WINNOTESZOOM(owner, zoomParams(detail)), QAPP(notes::NotesApp::of(APP)) {
  menu_ = static_cast<ZOOMDETAILMENU*>(MENUCREATE<ZOOMDETAILMENU>());
  // A window refused here has no DETAILWINDOW and is not yet sized, so ZOOMUPDATE, resizeEvent and
  // the forwarded commands do nothing on it.
  VALID = menu_ != nullptr && detail != nullptr;
  if (!VALID) return;
  if (subWindow()) subWindow()->setWindowIcon(gui::loadIcon("NOTECARDYELLOW"));
  DETAILWINDOW = detail;
  WINDOWTYPE = NOTEZOOM;
  PTRID = "Z";
  WINID = detail->WINID;
  SERVERCLOSE = false;
  RESIZEON();
  MENUSYSTEMSET(true, true, true, false, false);
  // The style draws a close button on every frame with a system menu: without one the frame
  // offers no way to close the window at all.
  if (subWindow()) subWindow()->setWindowFlags(subWindow()->windowFlags() & ~Qt::WindowSystemMenuHint);
  menu_->OWNERSET(this);
  setMenu(menu_);
  notes::NotesApp* app = QAPP;
  _TEXT_DESCBAR->CAPTIONCALC(APP->options().USEMENUDESC,
                             {{"LAUNCH", 75}, {"DETAIL", 87}, {"UTILITIES", 108}, {"HELP", 66}, {"CLOSE", 69}});
  _TEXT_DESCBAR->UNDERLINE(QColor(255, 255, 190));
  _MLE_NOTEMEMO->SETUP(app->NOTESBRUSHTYPE, app->ZOOMFONTSIZE, true);
  connect(_MLE_NOTEMEMO, &MULTILINEEDITACTION::edited, this, [this] { ZOOMEDITCHANGED = true; });
  connect(_MLE_NOTEMEMO, &MULTILINEEDITACTION::fontChosen, this, [this](uint16_t size) { QAPP->ZOOMFONTSIZE = size; });
  if (APP->options().USEHELPTIPS)
    _MLE_NOTEMEMO->setToolTip(
        QStringLiteral("Doubleclick to open main NOTE DETAIL; Right-Mouse Menu for formatting options"));
  // textChanged also fires when the program sets the text. A change counts as the user's when the
  // document is marked modified and its undo history is on.
  connect(_MLE_NOTEMEMO, &QTextEdit::textChanged, this, [this] {
    const QTextDocument* document = _MLE_NOTEMEMO->document();
    if (document->isModified() && document->isUndoRedoEnabled()) editChanged();
  });
  CAPTIONPREFIXSET(detail->sourceText());
  // Raised so that the first ZOOMUPDATE copies the text: with the flag down it would return at
  // once and leave the editor empty.
  detail->ZOOMEDITCHANGED = true;
  ZOOMUPDATE();
  SHOW();
  SIZEINIT(app->SIZEVALIDATE("Z"));
  connect(this, &gui::ChildWindow::activated, this, [this] { ZOOMUPDATE(); });
}

WINNOTESZOOM::~WINNOTESZOOM() = default;

// An editor without a value reads as empty text.
std::string WINNOTESZOOM::memoText() const { return _MLE_NOTEMEMO->VALUE().value_or(std::string()); }

void WINNOTESZOOM::editChanged() { ZOOMEDITCHANGED = true; }

void WINNOTESZOOM::CAPTIONPREFIXSET(const std::string& source) {
  // A source Walden gives "Walden" Zoom View, with the name in quotes; an empty source gives ADD
  // NEW Zoom View.
  CAPTIONPREFIX = (source.empty() ? std::string("ADD NEW") : "\"" + source + "\"") + " Zoom View";
  setCaption(CAPTIONPREFIX);
}

void WINNOTESZOOM::ZOOMUPDATE() {
  // Copies one way, from the detail window, and replaces what stands in the editor. With the
  // detail's flag down the editor keeps its text.
  if (!DETAILWINDOW || !DETAILWINDOW->ZOOMEDITCHANGED) return;
  _MLE_NOTEMEMO->setValue(memotext::trimmed(DETAILWINDOW->memoText()));
  DETAILWINDOW->ZOOMEDITCHANGED = false;
  // Lowered after setValue, so that a change signal from the load does not make the detail window
  // fetch back its own text.
  ZOOMEDITCHANGED = false;
}

void WINNOTESZOOM::SHOW() {
  if (QAPP->AUTOHELP && QAPP->AUTOHELP->OPEN("Z")) WINDOWHELP();
  showMode(0);
  if (menu_ && DETAILWINDOW) {
    // While the detail window is still adding a note, a further new one cannot be started from
    // here.
    if (DETAILWINDOW->SETACTION() == ADDING) menu_->DISABLEITEM(ZoomItems::RECORDADDNEW);
    else menu_->ENABLEITEM(ZoomItems::RECORDADDNEW);
  }
  _MLE_NOTEMEMO->setFocus();
}

// ---------------------------------------------------------------- sizes

void WINNOTESZOOM::SIZEINIT(QSize outer) {
  // Measured before the new size is set. The built canvas becomes the minimum, and MEMOMARGIN is
  // the canvas the editor leaves free: a canvas of 600 by 400 with an editor of 588 by 380 gives
  // 12 by 20.
  MINCANVASHEIGHT = height();
  MINCANVASWIDTH = width();
  MEMOMARGIN = size() - _MLE_NOTEMEMO->size();
  FRAMESIZE = frameSize() - size();
  // From here on resizeEvent acts. Earlier events would work with margins and minimums not yet
  // measured.
  sized_ = true;
  // The top-left corner stays where the window was placed.
  const QPoint topLeft = subWindow() ? subWindow()->pos() : pos();
  setFrameSize(outer);
  if (subWindow()) subWindow()->move(topLeft);
}

void WINNOTESZOOM::MEMOPOSITION(QSize canvas) {
  // The margin stays constant while the editor takes the rest. With a margin of 12 by 20, a canvas
  // of 700 by 500 gives an editor of 688 by 480 at y = 500 - 12 - 480 = 8.
  const QSize memo = canvas - MEMOMARGIN;
  _MLE_NOTEMEMO->setGeometry(6, canvas.height() - 12 - memo.height(), memo.width(), memo.height());
}

void WINNOTESZOOM::keyPressEvent(QKeyEvent* event) {
  // The whole combination is compared, so Escape with Shift or Ctrl goes to the base class.
  if (event->keyCombination() == QKeyCombination(Qt::NoModifier, Qt::Key_Escape)) {
    event->accept();
    closeCommand();
    return;
  }
  _WINNOTESZOOM::keyPressEvent(event);
}

void WINNOTESZOOM::resizeEvent(QResizeEvent* event) {
  _WINNOTESZOOM::resizeEvent(event);
  const QSize canvas = event->size();
  if (!sized_ || RESIZEASICON(canvas)) return;
  // Each dimension is corrected by itself. With a minimum of 600 by 400 and a frame of 8 by 30, a
  // canvas of 500 by 450 asks for an outer size of 608 by 480.
  if (canvas.height() < MINCANVASHEIGHT || canvas.width() < MINCANVASWIDTH) {
    const QSize outer(std::max(MINCANVASWIDTH, canvas.width()) + FRAMESIZE.width(),
                      std::max(MINCANVASHEIGHT, canvas.height()) + FRAMESIZE.height());
    const QPoint topLeft = subWindow() ? subWindow()->pos() : pos();
    setFrameSize(outer);
    // A y below 0 would put the top of the frame, by which the window is dragged, out of reach.
    if (subWindow()) subWindow()->move(topLeft.x(), std::max(0, topLeft.y()));
    APP->MSG24("Minimum Size for Zoom Window");
    return;
  }
  if (isVisible()) MEMOPOSITION(canvas);
}

void WINNOTESZOOM::WINDOWSIZESAVE() {
  // The outer size is stored, raised where needed: 450 by 600 is kept as 500 by 600. The window on
  // screen is not resized.
  QSize size = frameSize();
  if (size.width() < 500) {
    size.setWidth(500);
    APP->ERR24("Minimum Width set", "CLICK");
  }
  if (size.height() < 400) {
    size.setHeight(400);
    APP->ERR24("Minimum Height set", "CLICK");
  }
  QAPP->ZOOMWINSIZE = size;
}

void WINNOTESZOOM::showEvent(QShowEvent* event) {
  _WINNOTESZOOM::showEvent(event);
  ZOOMUPDATE();
}

// ---------------------------------------------------------------- commands

void WINNOTESZOOM::RECORDSEARCHOPEN() {
  if (memotext::trimmed(memoText()).empty()) {
    APP->ERR24("No Data", "CLICK");
    return;
  }
  DLGSEARCHREPLACE::openFor(SEARCHDIALOG, this, _MLE_NOTEMEMO, *this,
                            DETAILWINDOW ? DETAILWINDOW->sourceText() : std::string());
}

void WINNOTESZOOM::RECORDSEARCHCLOSE() {
  if (DLGSEARCHREPLACE::closeLater(SEARCHDIALOG) && menu_) menu_->ENABLEITEM(menus::ZoomDetailMenu::RECORDSEARCHOPEN);
}

gui::Menu* WINNOTESZOOM::searchMenu() { return menu_; }
int WINNOTESZOOM::searchItem() const { return menus::ZoomDetailMenu::RECORDSEARCHOPEN; }

uint16_t WINNOTESZOOM::searchActionState() {
  // The zoom window edits for its detail window, whose state it shares.
  return DETAILWINDOW ? DETAILWINDOW->SETACTION() : VIEWING;
}

bool WINNOTESZOOM::searchEditBegin() { return DETAILWINDOW && DETAILWINDOW->RECORDEDIT(); }

void WINNOTESZOOM::FILELAUNCH() {
  std::string text = text::trim(_MLE_NOTEMEMO->selectionValue());
  // A selection that names no target is dropped and the whole note text is offered instead.
  if (!memotext::namesTarget(text)) text = memotext::trimmed(memoText());
  if (DETAILWINDOW) DETAILWINDOW->FILELAUNCHTEXT(text);
}

void WINNOTESZOOM::RECORDPRINT() {
  if (DETAILWINDOW) DETAILWINDOW->RECORDPRINTTEXT(memoText(), CAPTIONPREFIX + ":");
}

void WINNOTESZOOM::FILEQUERY() {
  if (DETAILWINDOW) DETAILWINDOW->FILEQUERY();
}

void WINNOTESZOOM::RECORDADDNEW() {
  if (DETAILWINDOW) DETAILWINDOW->RECORDADDNEW();
}

void WINNOTESZOOM::RECORDDELETE() {
  if (DETAILWINDOW) DETAILWINDOW->RECORDDELETE();
}

void WINNOTESZOOM::WINDOWDETAIL() {
  if (DETAILWINDOW) DETAILWINDOW->showMode(0);
}

void WINNOTESZOOM::WINDOWHELP() {
  if (auto* shell = dynamic_cast<QIVSHELLWINDOW*>(this->shell())) shell->APPHELPQUICK("Z");
}

void WINNOTESZOOM::DESTROYINIT() {
  if (!DETAILWINDOW) {
    closeWindow();
    return;
  }
  // Showing the detail window can run other handlers, so it is held by a guarded pointer and
  // tested again before RECORDZOOMEXIT.
  QPointer<WINNOTES> detail = DETAILWINDOW;
  detail->showMode(0);
  if (detail) detail->RECORDZOOMEXIT();
}

void WINNOTESZOOM::windowClosing() {
  RECORDSEARCHCLOSE();
  // A zoom window the user closes another way hands its text over first.
  if (DETAILWINDOW && DETAILWINDOW->ZOOMBUDDY == this) {
    DETAILWINDOW->ZOOMUPDATE();
    DETAILWINDOW->ZOOMBUDDY = nullptr;
  }
}

namespace {
// Opened by its detail window only, never by key.
const WindowRegistrar registeredWINNOTESZOOM(WindowClassInfo::of<WINNOTESZOOM>(windownames::WINNOTESZOOM,
                                                                               WindowKind::Window)
                                                 .shows(layouts::_winNotesZoom::LAYOUT)
                                                 .runs(menus::ZoomDetailMenu::NAME));
}  // namespace
