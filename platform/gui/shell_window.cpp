#include "platform/gui/shell_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>

#include "platform/gui/child_window.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/text_boundary.h"

namespace gui {

namespace {

// The client area with the framework's painted background.
class ClientArea : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;
  std::function<void(QPainter&, const QRect&)> painter;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!painter) {
      QMdiArea::paintEvent(event);
      return;
    }
    QPainter p(viewport());
    guarded("painting the shell's background", [&] { painter(p, viewport()->rect()); });
  }
};

}  // namespace

ShellWindow::ShellWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("ShellWindow"));
  area_ = new ClientArea(this);
  area_->setObjectName(QStringLiteral("ClientArea"));
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Most windows here have a fixed size: one taken to the front while another fills the canvas
  // would be "maximised" as it is, stuck in the corner with its title gone into the shell's.
  area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
  setCentralWidget(area_);
  status_ = new StatusBar(this);
  setStatusBar(status_);
  menuBar()->setNativeMenuBar(false);
  area_->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(area_->viewport(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (contextMenu_) contextMenu_->popupMenu()->popup(area_->viewport()->mapToGlobal(at));
  });
  connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    auto* child = sub ? qobject_cast<ChildWindow*>(sub->widget()) : nullptr;
    showMenuOf(child);
    if (child) emit child->activated();
  });
  qApp->installEventFilter(this);
}

ShellWindow::~ShellWindow() {
  if (qApp) qApp->removeEventFilter(this);
  // Qt deletes the children after this destructor: nothing they signal may reach it then.
  area_->disconnect(this);
  area_->viewport()->disconnect(this);
  for (Menu* menu : connected_) menu->disconnect(this);
  // Toolbars belong to their menus, which may outlive the shell or die before it.
  if (shownBar_) {
    removeToolBar(shownBar_);
    shownBar_->setParent(nullptr);
  }
}

void ShellWindow::setCaption(std::string_view bytes) { setWindowTitle(toQt(bytes)); }

std::string ShellWindow::caption() const { return fromQt(windowTitle()).value_or(std::string()); }

void ShellWindow::connectMenu(Menu* menu) {
  if (!menu) return;
  for (Menu* known : connected_)
    if (known == menu) return;
  connected_.push_back(menu);
  connect(menu, &QObject::destroyed, this, [this, menu] {
    std::erase(connected_, menu);
    if (mainMenu_ == menu) mainMenu_ = nullptr;
    if (contextMenu_ == menu) contextMenu_ = nullptr;
    if (shown_ == menu) {
      shown_ = nullptr;
      shownBar_ = nullptr;
      menuBar()->clear();
    }
  });
  connect(menu, &Menu::chosen, this, [this, menu](int id, const QString& event) {
    const std::string name = event.toStdString();
    guarded("menu command " + name, [&] { menuCommand(menu, id, name); });
  });
  connect(menu, &Menu::highlighted, this,
          [this](int, const QString& description) { status_->setMessageText(description, StatusBar::Menu); });
}

void ShellWindow::setMainMenu(Menu* menu) {
  mainMenu_ = menu;
  connectMenu(menu);
  showMenuOf(activeChild());
}

void ShellWindow::setContextMenu(Menu* menu) {
  contextMenu_ = menu;
  connectMenu(menu);
}

QToolBar* ShellWindow::shownToolBar() const { return shownBar_; }

void ShellWindow::showMenuOf(ChildWindow* child) {
  Menu* menu = child && child->menu() ? child->menu() : mainMenu_;
  if (menu != shown_) {
    shown_ = menu;
    if (menu) {
      connectMenu(menu);
      menu->fillMenuBar(menuBar());
    } else {
      menuBar()->clear();
    }
  }
  // A window's menu without buttons keeps the shell's toolbar.
  Menu* barOwner = menu && menu->hasToolBar() ? menu : (mainMenu_ && mainMenu_->hasToolBar() ? mainMenu_ : nullptr);
  QToolBar* bar = barOwner ? barOwner->toolBar() : nullptr;
  if (bar == shownBar_) return;
  if (shownBar_) {
    removeToolBar(shownBar_);
    shownBar_->hide();
  }
  shownBar_ = bar;
  if (bar) {
    // The work area stays where it is under the pointer: every bar shown takes the height of the
    // tallest one so far (the shell's buttons carry their text, a window's often do not), or
    // each swap would move every child window and a click would land a row lower.
    bar->ensurePolished();
    toolBarHeight_ = std::max(toolBarHeight_, bar->sizeHint().height());
    if (mainMenu_ && mainMenu_->hasToolBar()) {
      QToolBar* own = mainMenu_->toolBar();
      own->ensurePolished();
      toolBarHeight_ = std::max(toolBarHeight_, own->sizeHint().height());
    }
    bar->setMinimumHeight(toolBarHeight_);
    addToolBar(Qt::TopToolBarArea, bar);
    bar->show();
  }
}

void ShellWindow::statusMessage(std::string_view bytes, int kind) { status_->setMessage(bytes, kind); }

QMdiSubWindow* ShellWindow::addChild(ChildWindow* child) {
  if (!child) return nullptr;
  // A second adding would move the window into a new frame and leave the first one empty in
  // the work area, where it outlives every close.
  if (child->subWindow()) return child->subWindow();
  QMdiSubWindow* sub = area_->addSubWindow(child);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  child->attach(sub);
  children_.emplace_back(child);
  // Once a window has closed, the bar shows whichever window is active then, or the shell's own
  // menu and toolbar when none is.
  connect(child, &ChildWindow::closed, this, [this] {
    QMetaObject::invokeMethod(
        this, [this] { showMenuOf(activeChild()); }, Qt::QueuedConnection);
  });
  return sub;
}

std::vector<ChildWindow*> ShellWindow::children() const {
  std::vector<ChildWindow*> out;
  for (const auto& c : children_)
    if (c && !c->isClosing()) out.push_back(c);
  return out;
}

ChildWindow* ShellWindow::activeChild() const {
  QMdiSubWindow* sub = area_->activeSubWindow();
  auto* child = sub ? qobject_cast<ChildWindow*>(sub->widget()) : nullptr;
  return child && !child->isClosing() ? child : nullptr;
}

QSize ShellWindow::canvasSize() const { return area_->viewport()->size(); }

void ShellWindow::setBackgroundPainter(std::function<void(QPainter&, const QRect&)> painter) {
  static_cast<ClientArea*>(area_)->painter = std::move(painter);
  area_->viewport()->update();
}

bool ShellWindow::routeAccelerator(const QKeySequence& key) {
  // A key of the tables is spent here even when its item is off: passed on, it would reach the
  // focused editor as a typed letter.
  if (ChildWindow* child = activeChild()) {
    if (Menu* menu = child->menu()) {
      if (auto id = menu->accelerators().find(key)) {
        if (!menu->choose(*id) && menu->action(*id)) child->commandUnavailable(*id, menu->eventOf(*id));
        return true;
      }
    }
  }
  if (mainMenu_) {
    if (auto id = mainMenu_->accelerators().find(key)) {
      mainMenu_->choose(*id);
      return true;
    }
  }
  return false;
}

void ShellWindow::menuCommand(Menu* menu, int id, std::string_view event) {
  ChildWindow* child = activeChild();
  if (child && menu && menu == child->menu()) {
    child->menuCommand(id, event);
    return;
  }
  dispatch(event);
}

bool ShellWindow::queryClose() { return true; }

void ShellWindow::unhandledEvent(std::string_view event) {
  status_->setMessageText(QStringLiteral("The command %1 is not available yet.").arg(toQt(event)), StatusBar::Error);
}

void ShellWindow::closeEvent(QCloseEvent* event) {
  bool close = true;
  if (!guarded("closing the shell", [&] { close = queryClose(); })) close = false;
  if (!close) {
    event->ignore();
    return;
  }
  event->accept();
  if (quitOnClose_) Application::quitLoop(0);
}

bool ShellWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
    return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only keys typed in the shell or its children; a modal dialog routes its own keys.
  if (!widget || widget->window() != this || QApplication::activeModalWidget())
    return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_unknown || key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
      key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta)
    return QMainWindow::eventFilter(watched, event);
  status_->setKeyState((key->nativeModifiers() & 0x2) != 0, (key->nativeModifiers() & 0x10) != 0);
  const QKeySequence sequence(key->keyCombination());
  if (event->type() == QEvent::ShortcutOverride) {
    // Claim the key for our tables before Qt's shortcuts or the focused widget see it.
    bool ours = false;
    if (ChildWindow* child = activeChild())
      if (child->menu() && child->menu()->accelerators().find(sequence)) ours = true;
    if (!ours && mainMenu_ && mainMenu_->accelerators().find(sequence)) ours = true;
    if (ours) {
      event->accept();
      return true;
    }
    return QMainWindow::eventFilter(watched, event);
  }
  bool routed = false;
  guarded("accelerator", [&] { routed = routeAccelerator(sequence); });
  return routed || QMainWindow::eventFilter(watched, event);
}

}  // namespace gui
