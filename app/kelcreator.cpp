/*
 * Gives data windows their common behaviour inside the shell: frame buttons, guarded closing,
 * lines drawn around controls, the busy pointer and menu commands. queryClose answers whether a
 * close may go ahead, and the closed signal then leads to released(), which undoes the window's
 * ties to its server, toolbar and register exactly once; the destructor covers a window that was
 * never closed. Boxes and shadows are computed from the bottom-left corner, stored in Qt's
 * top-left coordinates and replayed by paintEvent. Messages, menu commands and the window register
 * are reached through APP.
 */
#include "app/kelcreator.h"

#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPen>

#include "app/app_services.h"
#include "app/errorreport.h"
#include "app/kelmenu.h"
#include "app/msgbox.h"
#include "app/paramswindow.h"
#include "app/windowmaster.h"
#include "core/keldate.h"
#include "core/sysid.h"
#include "data/kelserver.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/pointeranimated.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/status_bar.h"

namespace {

// Ctrl+F4 that no shortcut took, typed anywhere in a data window: the window's close command.
// Watched for the whole program, since the control with the focus may spend the key itself (a
// combo box takes every F4) before it could reach the window. Typed in the shell outside every
// window (the work area, a window without a control that takes the focus) it closes the data
// window in front, the one whose caption, menu and toolbar show it active.
class KelCreatorCloseKey : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // The combination must match exactly, so Ctrl+Shift+F4 passes through untouched.
    if (static_cast<QKeyEvent*>(event)->keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_F4))
      return false;
    // A filter on the application also sees events for objects that are no widgets; the cast then
    // gives null, the loop is skipped and the event travels on.
    auto* widget = qobject_cast<QWidget*>(watched);
    for (auto* at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
      if (auto* window = qobject_cast<KELCREATOR*>(at)) return close(window);
      // Another kind of window of the work area keeps the key.
      if (qobject_cast<gui::ChildWindow*>(at)) return false;
    }
    auto* shell = widget ? qobject_cast<gui::ShellWindow*>(widget->window()) : nullptr;
    // A modal dialog blocks the shell, so the key must not close a data window behind it.
    if (!shell || QApplication::activeModalWidget()) return false;
    if (auto* window = qobject_cast<KELCREATOR*>(shell->commandChild())) return close(window);
    return false;
  }

 private:
  static bool close(KELCREATOR* window) {
    // The key is spent even when the window is already closing, so a repeated press neither starts
    // a second close nor reaches the control with the focus.
    if (!window->isClosing()) gui::guarded("Ctrl+F4", [window] { window->closeCommand(); });
    return true;
  }
};

void routeCloseKey() {
  // One filter serves all data windows. The application object owns it, and the QPointer turns
  // null when that object goes, so a later one gets its own filter.
  static QPointer<KelCreatorCloseKey> routing;
  if (routing || !qApp) return;
  routing = new KelCreatorCloseKey(qApp);
  qApp->installEventFilter(routing);
}

}  // namespace

app::AppServices& KELCREATOR::application() {
  // A window made without one could only fail later, far from the cause.
  app::AppServices* running = app::services();
  // The constructor calls this from its member initialisers, so the throw abandons the window
  // before anything is connected, and APP is never null afterwards.
  if (!running) throw std::logic_error("A data window is made only while an application object runs.");
  return *running;
}

KELCREATOR::KELCREATOR(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName)
    : gui::ChildWindow(owner, layoutName), APP(&application()), PTRID(params.PTRID), WINID(params.WINID) {
  connect(this, &gui::ChildWindow::closed, this, [this] { released(); });
  setCursor(Qt::ArrowCursor);
  POINTERANIMATED = std::make_unique<::POINTERANIMATED>(APP->USERPOINTERGET());
  // Without a system menu the button arguments have no effect and userMayClose_ becomes false:
  // until MENUSYSTEMSET is called again with a system menu and Close, only the program can close
  // the window.
  MENUSYSTEMSET(false, true, true, false, false);
  RESIZEOFF();
  routeCloseKey();
}

KELCREATOR::~KELCREATOR() {
  // Destroyed without being closed (the shell going away): only the register entry goes; the
  // toolbar may already be gone with the shell.
  disconnect(this, &gui::ChildWindow::closed, this, nullptr);
  // The application object may have gone before the window; only a running one has a register.
  if (!released_ && APP == app::services() && APP->windowMaster()) APP->windowMaster()->siblings().removeWindow(this);
  released_ = true;
}

// Answers the state from before the call: without an argument it only reads, with one the caller
// can restore the old state later.
uint16_t KELCREATOR::SETACTION(std::optional<uint16_t> state) {
  const uint16_t previous = ACTIONTYPE;
  if (state) ACTIONTYPE = *state;
  return previous;
}

bool KELCREATOR::DESTROY() { return closeWindow(); }

void KELCREATOR::TAGACTION(bool) {}

bool KELCREATOR::queryClose() {
  // Tested before the question of who is closing, so an open edit holds back the program's own
  // close as well as the user's. CLOSEGUARD false skips the test.
  if (CLOSEGUARD && isEditing()) {
    bringToFront();
    APP->ERR24(OPENEDITTEXT, "ERROR");
    return false;
  }
  // A frame without Close: the user's ways of closing go nowhere, the program's go through.
  return userMayClose_ || closingByProgram();
}

void KELCREATOR::openEditEnded() {
  if (APP->windowMaster())
    for (const auto& slot : APP->windowMaster()->SIBGETARRAY()) {
      auto* window = slot && slot->window ? dynamic_cast<KELCREATOR*>(slot->window.data()) : nullptr;
      // Another guarded window still has an open edit, so the message in the status bar still
      // applies and stays.
      if (window && window != this && window->CLOSEGUARD && window->isEditing()) return;
    }
  if (gui::ShellWindow* owner = shell())
    if (gui::StatusBar* bar = owner->statusBarPanes()) bar->clearMessageIf(OPENEDITTEXT);
}

void KELCREATOR::released() {
  if (released_) return;
  // Set before the work starts, so a call arriving during one of the steps below returns at once.
  released_ = true;
  // Runs first, while VALID still stands and this method has not yet closed the server or dropped
  // the drawn lines.
  windowClosing();
  // This window is still in the register here, which is why openEditEnded has to leave it out of
  // its search.
  openEditEnded();
  VALID = false;
  ACTIONTYPE = NEUTRAL;
  if (SERVERCLOSE && server_) server_->CLOSE();
  if (auto* toolbar = dynamic_cast<ShellToolbar*>(shell())) toolbar->TOOLBARPRESS(false, SHELLMENUID);
  POINTERACTIONOFF();
  DRAWOBJECTSARRAY.clear();
  if (APP == app::services()) {
    APP->BACKGROUNDTASKS();
    if (APP->windowMaster()) APP->windowMaster()->siblings().removeWindow(this);
  }
}

// ---------------------------------------------------------------- frame

uint32_t KELCREATOR::MENUSYSTEMSET(bool systemMenu, bool minBox, bool maxBox, bool keepClose, bool greyClose) {
  // Stored before the frame is looked up, so queryClose follows the setting even when there is no
  // subwindow.
  userMayClose_ = systemMenu && keepClose;
  QMdiSubWindow* frame = subWindow();
  if (!frame) return 0;
  // CustomizeWindowHint switches off Qt's default buttons; only those added below appear.
  Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (systemMenu) {
    flags |= Qt::WindowSystemMenuHint;
    if (minBox) flags |= Qt::WindowMinimizeButtonHint;
    if (maxBox) flags |= Qt::WindowMaximizeButtonHint;
    if (keepClose) flags |= Qt::WindowCloseButtonHint;
  }
  frame->setWindowFlags(flags);
  QMenu* menu = frame->systemMenu();
  // The Close entry is recognised by its shortcut and remembered, because once removed from the
  // menu it could not be found there again.
  if (menu && !closeAction_) {
    for (QAction* action : menu->actions())
      if (action->shortcut() == QKeySequence(QKeySequence::Close)) closeAction_ = action;
  }
  if (menu && closeAction_) {
    const bool listed = menu->actions().contains(closeAction_.data());
    // greyClose counts only with a system menu and without keepClose: the entry then stays but is
    // disabled. With both false it is taken out, and a later call with keepClose puts it back,
    // enabled.
    if (!systemMenu || keepClose || greyClose) {
      if (!listed) menu->addAction(closeAction_);
      closeAction_->setEnabled(!systemMenu || keepClose);
    } else if (listed) {
      menu->removeAction(closeAction_);
    }
  }
  // The answer is 0 without a system menu, although the frame did receive flags.
  return systemMenu ? static_cast<uint32_t>(flags.toInt()) : 0;
}

void KELCREATOR::RESIZEON() {
  RESIZEABLE = true;
  setFrameFixed(false);
}

void KELCREATOR::RESIZEOFF() {
  RESIZEABLE = false;
  setFrameFixed(true);
}

// ---------------------------------------------------------------- draw objects

QPoint KELCREATOR::controlOrigin(const QWidget* control) const {
  // The framework measures a control's origin from the bottom-left corner of the canvas.
  return QPoint(control->x(), height() - control->y() - control->height());
}

void KELCREATOR::addLine(QPoint from, QPoint to, const QColor& colour, int width) {
  // Converted once: the window paints in its own top-left coordinates.
  const int h = height();
  // In a canvas 400 high, a control at y 50 with height 20 has its origin at 330, which is stored
  // as 70, just below its last row. The stored points do not follow a later change of height.
  DRAWOBJECTSARRAY.push_back({QPoint(from.x(), h - from.y()), QPoint(to.x(), h - to.y()), colour, width});
}

void KELCREATOR::CREATESHADOW(QWidget* control, uint16_t width) {
  if (!control) return;
  const QPoint o = controlOrigin(control);
  // The pen is centred on this x, one full width left of the control: for x 100 and width 4 at 96.
  const int x = o.x() - width;
  addLine(QPoint(x, o.y()), QPoint(x, o.y() + control->height() - 1), Qt::black, width);
  update();
}

void KELCREATOR::CREATEBOX(QWidget* control, const QColor& colour, bool deep, uint16_t shadowWidth,
                           int32_t shadowOffset) {
  if (!control) return;
  const QPoint o = controlOrigin(control);
  // For height 20 and origin 330 the frame runs from 328 to 351, with deep from 327 to 352: one
  // pixel more at each end.
  const int h = control->height() + (deep ? 5 : 3);
  int left = o.x() - 2;
  int right = o.x() + control->width() + 2;
  const int bottom = o.y() - (deep ? 3 : 2);
  if (shadowWidth > 0) {
    addLine(QPoint(left, bottom + 4 + shadowOffset), QPoint(left, bottom + h - 3), Qt::black, shadowWidth);
    // Moves the left uprights outwards, so that the frame encloses the shadow.
    left -= shadowWidth;
  }
  // The steps add up: a control at x 100, 50 wide, without shadow, gets coloured uprights at 97
  // and 153 and black ones at 95 and 155. The horizontal lines after the loop join the black pair.
  for (int i = 1; i <= 2; ++i) {
    left -= i;
    right += i;
    const QColor pen = i == 1 ? colour : QColor(Qt::black);
    addLine(QPoint(left, bottom), QPoint(left, bottom + h), pen, 1);
    addLine(QPoint(right, bottom), QPoint(right, bottom + h), pen, 1);
  }
  addLine(QPoint(left, bottom), QPoint(right, bottom), Qt::black, 1);
  addLine(QPoint(left, bottom + h), QPoint(right + 1, bottom + h), Qt::black, 1);
  update();
}

void KELCREATOR::paintEvent(QPaintEvent* event) {
  gui::ChildWindow::paintEvent(event);
  if (DRAWOBJECTSARRAY.empty()) return;
  QPainter painter(this);
  for (const DRAWLINE& line : DRAWOBJECTSARRAY) {
    // A flat cap ends the line at its end points; a square one would lengthen a wide shadow by
    // half its width at both ends.
    painter.setPen(QPen(line.colour, line.width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(line.from, line.to);
  }
}

// ---------------------------------------------------------------- services

KELMENU* KELCREATOR::MENUCREATE(const std::function<KELMENU*()>& maker) {
  // An exception from the maker is reported and becomes nullptr, so callers must expect no menu. A
  // menu that was made is handed to this window as its parent.
  try {
    KELMENU* menu = maker();
    if (menu) menu->setParent(this);
    return menu;
  } catch (...) {
    runtime::RuntimeError error = runtimeErrorOf(std::current_exception());
    APP->memoryTrap("Menu Creation", error);
    return nullptr;
  }
}

void KELCREATOR::POINTERACTIONON() {
  if (POINTERANIMATED) POINTERANIMATED->actionOn(this);
}

void KELCREATOR::POINTERACTIONOFF() {
  if (POINTERANIMATED) POINTERANIMATED->actionOff(this);
}

bool KELCREATOR::busyPointerOn() const { return POINTERANIMATED && POINTERANIMATED->actionShown(); }

void KELCREATOR::WINDOWSTATSFILE(const std::string& label) { statisticsBoxOf(label, server_); }

void KELCREATOR::statisticsBoxOf(const std::string& label, data::KELSERVER* server) {
  // No box appears without a server or with one that is not in use, so its date and record count
  // are not asked for then.
  if (!server || !server->USED()) return;
  const xbase::Date changed = server->LUPDATE();
  const std::string nameTitle = APP->identity() ? APP->identity()->NAMETITLE(false) : std::string();
  const std::string text = "Last Updated on " + KELDATE(Date::fromDtos(changed.dtos())).SAYDATEWITHDAY() + ", " +
                           "your " + nameTitle + " Library has " + std::to_string(server->LASTREC()) + " " + label +
                           " " + "(including Deleted Records to be recycled).";
  HELPBOX(text, nameTitle + " HELP");
}

void KELCREATOR::MENUCOMMAND(int itemId, std::string_view event) {
  // The application gets the first chance at a positive id; the event is dispatched only when
  // DESKTOPMENU declines. Negative ids must stay out, as the cast would turn -1 into 4294967295.
  if (itemId > 0 && APP->DESKTOPMENU(static_cast<uint32_t>(itemId))) return;
  dispatch(event);
}

void KELCREATOR::WARNMETHOD(const std::string& operation) { APP->ERR24(operation + OVERRIDETEXT, "DOOO"); }

void KELCREATOR::WINDOWHELP() { APP->MSG24(NOHELPTEXT); }

bool KELCREATOR::KELSYSTEM() const { return APP->KELSYSTEM(); }

// Without a TAGHANDLER nothing is toggled, and TAGGED answers false.
void KELCREATOR::RECORDTAG() {
  if (TAGHANDLER) TAGHANDLER->TOGGLE();
}

bool KELCREATOR::TAGGED() const { return TAGHANDLER && TAGHANDLER->TAGGET(); }
