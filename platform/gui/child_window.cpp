/*
 * Runs a window of the shell's work area whose frame is the QMdiSubWindow in sub_, or the widget
 * itself while sub_ is null; sizes, positions and states go to whichever it is. Closing takes one
 * path: closeWindow and the user's close box both reach closeEvent, which asks queryClose, sets
 * closed_ and emits closed. Origins are converted between Qt's top-left and the bottom-left system
 * using the current frame and canvas heights.
 */
#include "platform/gui/child_window.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/gui/fault_guard.h"
#include "platform/gui/geometry.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/widget_factory.h"

namespace gui {

ChildWindow::ChildWindow(ShellWindow* shell, std::string_view layoutName) : shell_(shell) {
  if (!layoutName.empty()) {
    const LayoutTable& layout = LayoutStore::load(layoutName);
    WidgetFactory::build(layout, this, controls_);
    setWindowTitle(QString::fromStdString(layout.caption));
  }
  setEventFallback(shell);
  if (shell) shell->addChild(this);
  // The frame fits the form the layout drew: its size plus the frame's border and title bar.
  if (!layoutName.empty() && sub_) {
    // sub_ is null until attach runs, so this must follow addChild. A 400 x 300 form with margins
    // of 4, 24, 4 and 4 gives a 408 x 328 frame.
    const QMargins m = sub_->contentsMargins();
    sub_->resize(size().grownBy(m));
  }
}

ChildWindow::~ChildWindow() {
  // A window destroyed without a closeEvent still announces its end here; closed_ keeps the signal
  // from coming twice.
  if (!closed_) {
    closed_ = true;
    emit closed();
  }
}

void ChildWindow::attach(QMdiSubWindow* sub) { sub_ = sub; }

void ChildWindow::setMenu(Menu* menu) { menu_ = menu; }

void ChildWindow::setCaption(std::string_view bytes) {
  setWindowTitle(toQt(bytes));
  if (sub_) sub_->setWindowTitle(windowTitle());
}

std::string ChildWindow::caption() const { return fromQt(windowTitle()).value_or(std::string()); }

QSize ChildWindow::frameSize() const { return sub_ ? sub_->size() : size(); }

void ChildWindow::setFrameSize(QSize s) {
  QWidget* frame = sub_ ? static_cast<QWidget*>(sub_) : this;
  // setFixedSize moves both limits along; a plain resize would be held to the old fixed size.
  if (frameFixed_) frame->setFixedSize(s);
  else frame->resize(s);
}

void ChildWindow::setFrameFixed(bool fixed) {
  frameFixed_ = fixed;
  QWidget* frame = sub_ ? static_cast<QWidget*>(sub_) : this;
  if (fixed) {
    // A window not shown yet takes its size when it shows (showMode).
    if (frame->isVisible()) frame->setFixedSize(frame->size());
  } else {
    frame->setMinimumSize(0, 0);
    frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

namespace {
int canvasHeight(const ShellWindow* shell) { return shell ? shell->canvasSize().height() : 0; }
}  // namespace

QPoint ChildWindow::origin() const {
  const QWidget* frame = sub_ ? static_cast<const QWidget*>(sub_) : this;
  return toBottomLeft(frame->pos(), frame->height(), canvasHeight(shell_));
}

void ChildWindow::setOrigin(QPoint bottomLeft) {
  QWidget* frame = sub_ ? static_cast<QWidget*>(sub_) : this;
  // Uses the present height, and a later resize keeps the top-left corner, so set the size before
  // the origin.
  frame->move(fromBottomLeft(bottomLeft, frame->height(), canvasHeight(shell_)));
}

void ChildWindow::showMode(int mode) {
  QWidget* frame = sub_ ? static_cast<QWidget*>(sub_) : this;
  show();
  if (mode == 1) frame->showMaximized();
  else if (mode == 2) frame->showMinimized();
  else frame->showNormal();
  // Only the normal size is pinned; otherwise the maximised or minimised size would become the
  // fixed one.
  if (frameFixed_ && mode == 0) frame->setFixedSize(frame->size());
  // A minimised window stays an icon; the others come to the front.
  if (mode != 2) bringToFront();
}

bool ChildWindow::isMinimisedWindow() const { return sub_ ? sub_->isMinimized() : isMinimized(); }

bool ChildWindow::isMaximisedWindow() const { return sub_ ? sub_->isMaximized() : isMaximized(); }

void ChildWindow::bringToFront() {
  if (sub_ && shell_) {
    if (sub_->isMinimized()) sub_->showNormal();
    shell_->clientArea()->setActiveSubWindow(sub_);
    sub_->raise();
  } else {
    raise();
    activateWindow();
  }
}

bool ChildWindow::closeWindow() {
  if (closed_) return true;
  // Saved and put back, so a nested call does not clear the flag for the outer one.
  const bool before = programClose_;
  programClose_ = true;
  if (sub_) sub_->close();
  else close();
  programClose_ = before;
  // closeEvent has set closed_ by now, or left it false after a refusal.
  return closed_;
}

bool ChildWindow::queryClose() { return true; }

void ChildWindow::menuCommand(int, std::string_view event) { dispatch(event); }

void ChildWindow::commandUnavailable(int, std::string_view) {}

void ChildWindow::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  bool close = true;
  // A guarded call that answers false counts as a refusal: the window stays open.
  if (!guarded("closing a window", [&] { close = queryClose(); })) close = false;
  if (!close) {
    event->ignore();
    return;
  }
  // Set before the signal, so a slot that calls closeWindow gets true at once and queryClose is
  // not asked again.
  closed_ = true;
  event->accept();
  // A slot may delete this window; shell_ is read only if it still lives.
  const QPointer<ChildWindow> self(this);
  emit closed();
  // What the window did at its closing may have brought another forward already.
  if (self && shell_) shell_->activeChildClosing(this);
}

}  // namespace gui
