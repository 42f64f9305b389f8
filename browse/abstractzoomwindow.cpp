/*
 * Builds a second window that lists the records of a query window in a grid, working on the
 * query's own server instead of opening another. The constructor copies the query's identity and
 * runs the build under a catch-all, so a failure leaves a hidden window with VALID false. While it
 * is open, double clicks and menu events go back to the query window, which is told through
 * HASZOOMWINDOW when the list appears and when it goes. Closing cuts that link and detaches the
 * server.
 */
#include "browse/abstractzoomwindow.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/errorreport.h"
#include "app/paramswindow.h"
#include "app/window_registry.h"
#include "data/kelserver.h"
#include "platform/gui/shell_window.h"
#include "windows/popupbrowsermenu.h"

_ABSTRACTZOOMBROWSEVIEW::_ABSTRACTZOOMBROWSEVIEW(QWidget* owner, data::KELSERVER* server,
                                                 const std::vector<KELDATACOLUMN*>& columns)
    : QWidget(owner) {
  setObjectName("_ABSTRACTZOOMBROWSEVIEW");
  browser_ = new KELDATABROWSER(this, server);
  browser_->ADDCOLUMN(columns);
}

void _ABSTRACTZOOMBROWSEVIEW::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The grid sits in no layout here, so it fills the view only because each resize sets its
  // geometry.
  browser_->setGeometry(rect());
}

namespace {

PARAMSWINDOW zoomParams(KELCREATOR& query) {
  PARAMSWINDOW params(query.PTRID);
  // The zoom list carries the query window's type code and key.
  params.WINID = query.WINID;
  return params;
}

}  // namespace

ABSTRACTZOOMWINDOW::ABSTRACTZOOMWINDOW(ZoomListHost& query, const std::vector<KELDATACOLUMN*>& columns)
    : KELCREATOR(query.zoomHostWindow().APP->SHELLWINGET(), zoomParams(query.zoomHostWindow())), query_(query) {
  open(columns);
}

void ABSTRACTZOOMWINDOW::open(const std::vector<KELDATACOLUMN*>& columns) {
  // The shared server is never closed here, however the window ends.
  SERVERCLOSE = false;
  // No exception leaves the constructor, so a caller learns of a failed build from VALID.
  try {
    build(columns);
  } catch (...) {
    runtime::RuntimeError error = runtimeErrorOf(std::current_exception());
    VALID = false;
    // sibling_ is still null if the build failed before linking to the query; then its flag was
    // never raised and needs no lowering.
    if (sibling_) sibling_->HASZOOMWINDOW(false);
    sibling_ = nullptr;
    APP->memoryTrap("Zoom Query", error);
    hide();
  }
}

void ABSTRACTZOOMWINDOW::build(const std::vector<KELDATACOLUMN*>& columns) {
  KELCREATOR& query = query_.zoomHostWindow();
  view_ = new _ABSTRACTZOOMBROWSEVIEW(this, query.SERVER(), columns);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  serverSet(query.SERVER());
  MENUSYSTEMSET(true, false, false, true, false);
  WINDOWTYPE = ZOOMLIST;
  // The link is set before the flag is raised, so a throw in any later step still finds sibling_
  // and lowers the flag.
  sibling_ = &query_;
  siblingWindow_ = &query;
  query_.HASZOOMWINDOW(true);
  CAPTIONPREFIX = query.CAPTIONPREFIX;
  setCaption(query.CAPTIONPREFIX + CAPTIONSUFFIX);
  menu_ = std::make_unique<POPUPBROWSERMENUFOUR>();
  KELDATABROWSER* grid = view_->BROWSER();
  grid->setOwnerOwner(this);
  grid->CONTEXTMENU(menu_.get(), POPUPBROWSERMENUFOUR::offRowItems());
  APP->BROWSERSTYLEINIT(*grid);
}

ABSTRACTZOOMWINDOW::~ABSTRACTZOOMWINDOW() {
  if (sibling_ && siblingWindow_) sibling_->HASZOOMWINDOW(false);
}

void ABSTRACTZOOMWINDOW::windowClosing() {
  if (sibling_ && siblingWindow_) sibling_->HASZOOMWINDOW(false);
  // Clearing the link keeps the destructor from reporting the end a second time and stops later
  // events from reaching the query.
  sibling_ = nullptr;
  // Detach the grid from the shared server; the server stays open and where it stands.
  if (KELDATABROWSER* grid = browser()) grid->SERVER(nullptr);
  serverSet(nullptr);
}

void ABSTRACTZOOMWINDOW::keyPressEvent(QKeyEvent* event) {
  // The whole combination must match, so Escape with Shift held goes on to the base class.
  if (event->keyCombination() == QKeyCombination(Qt::AltModifier, Qt::Key_X) ||
      event->keyCombination() == QKeyCombination(Qt::NoModifier, Qt::Key_Escape)) {
    event->accept();
    closeCommand();
    return;
  }
  KELCREATOR::keyPressEvent(event);
}

ABSTRACTZOOMWINDOW& ABSTRACTZOOMWINDOW::SIZEADJUSTZOOM() {
  KELDATABROWSER* grid = browser();
  if (!grid) return *this;
  const gui::ShellWindow* shell = APP->SHELLWINGET();
  const int shellTop = shell ? shell->canvasSize().height() : height();
  // Columns of 300, a scroll bar of 16 and a frame of 1 give 300 + 16 + 2 = 318, and a window 330
  // wide.
  const int width = grid->GETCOLUMNSPACE() + grid->verticalScrollBar()->sizeHint().width() + 2 * grid->frameWidth();
  grid->SETBUFFERGRANULARITY(120);
  setFrameSize(QSize(width + 12, shellTop));
  setOrigin(QPoint(0, 0));
  return *this;
}

ABSTRACTZOOMWINDOW& ABSTRACTZOOMWINDOW::BROWSERREFRESHZOOM() {
  if (KELDATABROWSER* grid = browser()) grid->REFRESH();
  return *this;
}

void ABSTRACTZOOMWINDOW::BROWSERDOUBLECLICKACTION(KELDATACOLUMN* column) {
  if (sibling_ && siblingWindow_) sibling_->BROWSERDOUBLECLICKACTION(column);
}

void ABSTRACTZOOMWINDOW::queryCommand(std::string_view event) {
  if (sibling_ && siblingWindow_) siblingWindow_->handleEvent(event);
}

void ABSTRACTZOOMWINDOW::gridLines() {
  if (KELDATABROWSER* grid = browser()) grid->GRID();
}

void ABSTRACTZOOMWINDOW::gridGreenbar() {
  if (KELDATABROWSER* grid = browser()) grid->GREENBAR();
}

void ABSTRACTZOOMWINDOW::STYLEAPPLY() {
  if (KELDATABROWSER* grid = browser()) grid->STYLEAPPLY();
}
