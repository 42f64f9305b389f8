#include "platform/gui/shell_window.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QToolBar>

#include "platform/gui/child_window.h"
#include "platform/gui/deliberate_keys.h"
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

// Qt's own keyboard mode of a menu bar (begun by Alt alone, or by Escape out of a menu) takes
// the keys with nothing drawn in most styles, and every letter typed then is lost. With it off,
// the shell's own wait stands in for it (ShellWindow::menuWaitBegin), drawn as it lasts.
class WithoutHiddenMode : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
};

// The menu bar, which shows that it waits for the key after Alt alone or an Alt chord that
// opened nothing: its first title highlighted, drawn over the title here.
class WaitingMenuBar : public QMenuBar {
 public:
  explicit WaitingMenuBar(QWidget* parent) : QMenuBar(parent) {
    auto* style = new WithoutHiddenMode(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    setStyle(style);
  }

  void setWaiting(bool on) {
    if (waiting_ == on) return;
    waiting_ = on;
    update();
  }
  QAction* firstTitle() const {
    for (QAction* title : actions())
      if (title->isVisible() && !title->isSeparator()) return title;
    return nullptr;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QMenuBar::paintEvent(event);
    QAction* title = waiting_ && !activeAction() ? firstTitle() : nullptr;
    if (!title) return;
    QPainter painter(this);
    QStyleOptionMenuItem option;
    initStyleOption(&option, title);
    option.rect = actionGeometry(title);
    // Sunken too: some styles (Fusion) fill a title only when it is pressed as well.
    option.state |= QStyle::State_Selected | QStyle::State_Sunken | QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, this);
  }

 private:
  bool waiting_ = false;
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
  setMenuBar(new WaitingMenuBar(this));
  menuBar()->setNativeMenuBar(false);
  // A click on the empty work area takes the focus only while no window is in front (see
  // showMenuOf), so that the keys of its context menu reach it.
  area_->setFocusPolicy(Qt::ClickFocus);
  connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    workAreaClickedLast_ = false;
    auto* child = sub ? qobject_cast<ChildWindow*>(sub->widget()) : nullptr;
    showMenuOf(child);
    if (child) emit child->activated();
  });
  // The keys gone to another control (a click, a window brought forward) end the menu bar's
  // waiting.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    altAlone_ = false;
    if (menuWaitsFrom_ && now != menuWaitsFrom_) menuWaitEnd();
  });
  qApp->installEventFilter(this);
}

ShellWindow::~ShellWindow() {
  if (qApp) {
    qApp->removeEventFilter(this);
    // The keys leave the shell's controls as they go, after this destructor.
    qApp->disconnect(this);
  }
  // Qt deletes the children after this destructor: nothing they signal may reach it then.
  area_->disconnect(this);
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
  // A minimised window leaves the bar to the shell: its menu would be the only one reachable
  // while the shell's own commands are out of reach.
  if (child && child->isMinimisedWindow()) child = nullptr;
  // While a window is in front its keys stay in it: a click on the empty work area (or the
  // work area's menu dismissed) left the window looking active with its keys gone into the work
  // area, where Ctrl+F4 and the arrows did nothing. With none in front the work area takes the
  // focus at a click, so that the keys of its menu reach it.
  area_->setFocusPolicy(child ? Qt::NoFocus : Qt::ClickFocus);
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
  // Minimised or shown again, the window gives the bar to the shell or takes it back.
  connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    if ((before ^ now) & Qt::WindowMinimized) showMenuOf(activeChild());
  });
  return sub;
}

void ShellWindow::activeChildClosing(ChildWindow* child) {
  QMdiSubWindow* closing = child ? child->subWindow() : nullptr;
  if (!closing || area_->activeSubWindow() != closing) return;
  const QList<QMdiSubWindow*> history = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto at = history.crbegin(); at != history.crend(); ++at) {
    auto* before = qobject_cast<ChildWindow*>((*at)->widget());
    if (*at == closing || !before || before->isClosing() || !(*at)->isVisible() || (*at)->isMinimized()) continue;
    before->bringToFront();
    return;
  }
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

ChildWindow* ShellWindow::commandChild() const {
  ChildWindow* child = activeChild();
  return child && !child->isMinimisedWindow() ? child : nullptr;
}

QWidget* ShellWindow::askingWindow() const {
  if (shellAsking_ > 0) return nullptr;
  ChildWindow* child = commandChild();
  return child && child->isVisible() ? child->subWindow() : nullptr;
}

bool ShellWindow::workAreaFocused() const {
  // The shell's own focus, which it keeps while a box of its own or another program is in front.
  const QWidget* focus = focusWidget();
  return !focus || focus == this || focus == area_ || focus == area_->viewport();
}

void ShellWindow::popupContextMenu(const QPoint& global) {
  if (!contextMenu_ || !contextMenu_->popupMenu()) return;
  contextMenu_->popupMenu()->popup(global);
}

bool ShellWindow::contextMenuOnWorkArea(QWidget* receiver, QContextMenuEvent* event) {
  QWidget* canvas = area_->viewport();
  if (!contextMenu_) return false;
  if (event->reason() == QContextMenuEvent::Mouse) {
    // Only the empty work area: a click on a window that has no menu of its own comes here on
    // its way up to the shell.
    if (receiver != canvas || canvas->childAt(event->pos())) return false;
    popupContextMenu(event->globalPos());
    return true;
  }
  // The Menu key comes twice on some platforms (X11): as the key, which opened the desktop's
  // menu already when the work area was clicked last, and as a context menu event for the
  // focused control, which would open that control's menu over it.
  if (workAreaClickedLast_) {
    if (!contextMenu_->popupMenu() || !contextMenu_->popupMenu()->isVisible()) popupContextMenu(pointerOnWorkArea());
    return true;
  }
  if (receiver != area_ && receiver != canvas && receiver != this) return false;
  if (!workAreaFocused()) return false;
  popupContextMenu(pointerOnWorkArea());
  return true;
}

QPoint ShellWindow::pointerOnWorkArea() const {
  QWidget* canvas = area_->viewport();
  const QRect onScreen(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
  const QPoint pointer = QCursor::pos();
  return onScreen.contains(pointer) ? pointer : onScreen.center();
}

QSize ShellWindow::canvasSize() const { return area_->viewport()->size(); }

void ShellWindow::setBackgroundPainter(std::function<void(QPainter&, const QRect&)> painter) {
  static_cast<ClientArea*>(area_)->painter = std::move(painter);
  area_->viewport()->update();
}

bool ShellWindow::routeAccelerator(const QKeySequence& key) {
  // A key of the tables is spent here even when its item is off: passed on, it would reach the
  // focused editor as a typed letter.
  if (ChildWindow* child = commandChild()) {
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
  // The shell's own command asks its questions over the shell, not over the window in front.
  const OwnCommand own(*this);
  dispatch(event);
}

bool ShellWindow::queryClose() { return true; }

void ShellWindow::unhandledEvent(std::string_view event) {
  status_->setMessageText(QStringLiteral("The command %1 is not available yet.").arg(toQt(event)), StatusBar::Error);
}

void ShellWindow::closeEvent(QCloseEvent* event) {
  // Closing the shell (its frame's close box, Alt+F4) is the shell's own command: what it asks
  // stands over the shell, not over whichever window happens to be in front.
  const OwnCommand own(*this);
  bool close = true;
  if (!guarded("closing the shell", [&] { close = queryClose(); })) close = false;
  if (!close) {
    event->ignore();
    return;
  }
  event->accept();
  if (quitOnClose_) Application::quitLoop(0);
}

bool ShellWindow::unmatchedAltChord(const QKeyEvent& key) const {
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::AltModifier && mods != (Qt::AltModifier | Qt::ShiftModifier)) return false;
  return (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) || (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9);
}

void ShellWindow::menuWaitBegin(QWidget* from) {
  menuWaitsFrom_ = from;
  static_cast<WaitingMenuBar*>(menuBar())->setWaiting(from != nullptr);
}

void ShellWindow::menuWaitEnd() {
  menuWaitsFrom_ = nullptr;
  static_cast<WaitingMenuBar*>(menuBar())->setWaiting(false);
}

bool ShellWindow::keyAfterUnmatchedChord(const QKeyEvent& key) {
  QPointer<QWidget> from = menuWaitsFrom_;
  menuWaitEnd();
  if (!from || keysNow() != from) return false;
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (key.key() == Qt::Key_Escape) return true;
  QAction* open = nullptr;
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Down ||
      key.key() == Qt::Key_Up) {
    open = static_cast<WaitingMenuBar*>(menuBar())->firstTitle();
  } else if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) {
    const QKeySequence chord(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key.key())));
    for (QAction* popup : menuBar()->actions())
      if (popup->isVisible() && popup->isEnabled() && popup->menu() && QKeySequence::mnemonic(popup->text()) == chord) {
        open = popup;
        break;
      }
  }
  if (!open || !open->isEnabled() || !open->menu()) return false;
  menuFromWait_ = true;
  menuFromWaitShown_ = false;
  menuBar()->setActiveAction(open);
  return true;
}

QWidget* ShellWindow::keysNow() {
  QWidget* focus = QApplication::focusWidget();
  return focus ? focus : this;
}

void ShellWindow::loneAlt() {
  if (menuWaitsFrom_) {
    menuWaitEnd();
    return;
  }
  auto* bar = static_cast<WaitingMenuBar*>(menuBar());
  if (!bar->isVisible() || !bar->firstTitle()) return;
  menuWaitBegin(keysNow());
}

bool ShellWindow::keyInMenuFromWait(QMenu* menu, const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (key.key() == Qt::Key_Space) return true;
  const bool letter =
      (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) || (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9);
  if (!letter) return false;
  const QKeySequence chord(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key.key())));
  QList<QAction*> matching;
  for (QAction* item : menu->actions())
    if (item->isVisible() && !item->isSeparator() && item->isEnabled() && QKeySequence::mnemonic(item->text()) == chord)
      matching.append(item);
  if (matching.isEmpty()) return true;
  // The next of the items with the letter after the highlighted one, as the menu itself cycles.
  const qsizetype at = matching.indexOf(menu->activeAction());
  menu->setActiveAction(matching.at(at < 0 ? 0 : (at + 1) % matching.size()));
  return true;
}

bool ShellWindow::tablesHold(const QKeySequence& key) const {
  if (ChildWindow* child = commandChild())
    if (child->menu() && child->menu()->accelerators().find(key)) return true;
  return mainMenu_ && mainMenu_->accelerators().find(key);
}

bool ShellWindow::eventFilter(QObject* watched, QEvent* event) {
  // A chord held down runs its command once, wherever it is handled: dropped here, before the
  // tables, the menu bar's titles, an open menu's items and the focused control see it, its
  // repeat ran a menu's item after its title had dropped the menu, and made a new list at
  // every repeat in the quick lists.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A press reaches its window before the control: the control is the one with the focus.
    QObject* receiver = watched->isWidgetType() ? watched : QApplication::focusWidget();
    if (!QApplication::activeModalWidget() &&
        DeliberateKeys::repeatOfHeldChord(*key, receiver, tablesHold(QKeySequence(key->keyCombination())))) {
      event->accept();
      return true;
    }
  }
  // The bar opens its menu a moment after it was asked: the wait's menu lasts from its showing
  // until no menu is open.
  if (menuFromWait_) {
    if (QApplication::activePopupWidget()) menuFromWaitShown_ = true;
    else if (menuFromWaitShown_) menuFromWait_ = menuFromWaitShown_ = false;
  }
  if (event->type() == QEvent::KeyPress && menuFromWait_) {
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
      bool taken = false;
      guarded("a key in a menu", [&] { taken = keyInMenuFromWait(menu, *static_cast<QKeyEvent*>(event)); });
      if (taken) {
        event->accept();
        return true;
      }
    }
  }
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
      event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool inShell =
        widget && widget->window() == this && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
    const bool alt = key->key() == Qt::Key_Alt && !(key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier));
    if (!alt) {
      if (event->type() != QEvent::KeyRelease) altAlone_ = false;
    } else if (!key->isAutoRepeat() && event->type() == QEvent::KeyPress) {
      altAlone_ = inShell;
    } else if (!key->isAutoRepeat() && event->type() == QEvent::KeyRelease && altAlone_ && inShell) {
      // Alt pressed and let go with nothing between: the menu bar takes the keys, and shows it.
      altAlone_ = false;
      guarded("the menu bar's wait", [&] { loneAlt(); });
    }
  }
  if (event->type() == QEvent::MouseButtonPress) {
    altAlone_ = false;
    if (menuWaitsFrom_) menuWaitEnd();
    // Only clicks in the shell count: a click in a box or a menu over it is no click elsewhere.
    // A click the canvas passes on reaches the area and the shell after it: it counted already.
    if (auto* pressed = qobject_cast<QWidget*>(watched); pressed && pressed->window() == this) {
      QWidget* canvas = area_->viewport();
      if (pressed == canvas)
        workAreaClickedLast_ = !canvas->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      else if (pressed != area_ && pressed != this) workAreaClickedLast_ = false;
    }
  }
  if (event->type() == QEvent::ContextMenu) {
    // The work area's scroll frame keeps its canvas's context menu events to itself, so the
    // canvas never hears of a right click: the desktop's menu is opened here.
    auto* receiver = qobject_cast<QWidget*>(watched);
    bool shown = false;
    if (receiver && receiver->window() == this && !QApplication::activeModalWidget())
      guarded("the work area's context menu",
              [&] { shown = contextMenuOnWorkArea(receiver, static_cast<QContextMenuEvent*>(event)); });
    if (shown) event->accept();
    return shown || QMainWindow::eventFilter(watched, event);
  }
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
  // The keys of a context menu (the Menu key, Shift+F10) on the focused work area open the
  // desktop's menu at the pointer; in a window they stay the focused control's.
  const bool menuKey = (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) ||
                       (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
  // Any other key is for a window: the work area is no longer what the user turned to last.
  if (!menuKey && event->type() == QEvent::KeyPress) workAreaClickedLast_ = false;
  if (menuKey && contextMenu_ && (workAreaFocused() || workAreaClickedLast_)) {
    if (event->type() == QEvent::KeyPress)
      guarded("the work area's context menu", [&] { popupContextMenu(pointerOnWorkArea()); });
    event->accept();
    return true;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Claim the key for our tables before Qt's shortcuts or the focused widget see it.
    if (tablesHold(sequence)) {
      event->accept();
      return true;
    }
    return QMainWindow::eventFilter(watched, event);
  }
  bool routed = false;
  guarded("accelerator", [&] { routed = routeAccelerator(sequence); });
  if (routed && menuWaitsFrom_) menuWaitEnd();
  if (!routed && menuWaitsFrom_ && keyAfterUnmatchedChord(*key)) {
    event->accept();
    return true;
  }
  // Come up to the shell, the chord was taken by no control on its way.
  if (!routed && watched == this && unmatchedAltChord(*key)) {
    menuWaitBegin(keysNow());
    QApplication::beep();
  }
  return routed || QMainWindow::eventFilter(watched, event);
}

}  // namespace gui
