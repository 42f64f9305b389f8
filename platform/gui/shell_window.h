// The multiple-document shell: a QMainWindow around a QMdiArea; each child window lives in a
// QMdiSubWindow. The shell shows the active child's menu and toolbar (its own when no child
// has one), routes accelerators itself (active child's table first, then the shell's: Qt
// fires neither of two equal shortcuts), and runs menu events by name through the active
// child's chain and then its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "platform/gui/event_target.h"

class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMdiArea;
class QMdiSubWindow;
class QPainter;
class QToolBar;

namespace gui {

class ChildWindow;
class Menu;
class StatusBar;

class ShellWindow : public QMainWindow, public EventTarget {
  Q_OBJECT
 public:
  explicit ShellWindow(QWidget* parent = nullptr);
  ~ShellWindow() override;

  QMdiArea* clientArea() const { return area_; }
  StatusBar* statusBarPanes() const { return status_; }

  // Caption as 1252 bytes.
  void setCaption(std::string_view bytes);
  std::string caption() const;

  // The shell's own menu (main menu) and context menu. The context menu opens at a right click
  // on the empty work area, and at the Menu key or Shift+F10 while the work area has the focus
  // or was the last clicked (at the pointer). The shell does not own them (their owner is whoever created them; pass
  // nullptr to drop).
  void setMainMenu(Menu* menu);
  Menu* mainMenu() const { return mainMenu_; }
  void setContextMenu(Menu* menu);
  Menu* contextMenu() const { return contextMenu_; }
  // The menu currently in the bar (the active child's unless it is minimised, else the main
  // menu).
  Menu* shownMenu() const { return shown_; }
  QToolBar* shownToolBar() const;

  // Shows text in the status bar's message pane (1252 bytes; kinds in status_bar.h).
  virtual void statusMessage(std::string_view bytes, int kind);

  // Children.
  QMdiSubWindow* addChild(ChildWindow* child);
  std::vector<ChildWindow*> children() const;  // in creation order
  ChildWindow* activeChild() const;
  // The active child unless it is minimised: the window whose menu, toolbar and keys the shell
  // shows and routes first.
  ChildWindow* commandChild() const;
  // The frame of the window a dialog of the shell's is asked from: the active window in front,
  // unless the shell runs a command of its own menu; nothing when the shell itself asks.
  QWidget* askingWindow() const;
  // Client-area (canvas) size in pixels.
  QSize canvasSize() const;

  // While one lives, what the shell asks stands over the shell whichever window is in front: a
  // command that is the shell's own wherever it was chosen (the exit, from a window's menu too).
  class OwnCommand {
   public:
    explicit OwnCommand(ShellWindow& shell) : shell_(&shell) { ++shell.shellAsking_; }
    ~OwnCommand() {
      if (shell_) --shell_->shellAsking_;
    }
    OwnCommand(const OwnCommand&) = delete;
    OwnCommand& operator=(const OwnCommand&) = delete;

   private:
    QPointer<ShellWindow> shell_;
  };

  // Leaving the message loop when the shell closes (QUITONCLOSE).
  void setQuitOnClose(bool on) { quitOnClose_ = on; }
  bool quitOnClose() const { return quitOnClose_; }

  // Paints the client area's background (the framework's wallpaper); none: Qt's default.
  void setBackgroundPainter(std::function<void(QPainter&, const QRect&)> painter);

  // A key press routed by our own accelerator tables: the active child's menu first, then the
  // shell's. Answers whether the key is one of the tables'; an item that is off is not run, and
  // the child's commandUnavailable hears of it.
  bool routeAccelerator(const QKeySequence& key);

  // Runs menu item id of menu: the active child's menuCommand for a child's menu, the shell's
  // chain for its own; the event name comes from the menu. Overridden by framework shells to
  // add hooks.
  virtual void menuCommand(Menu* menu, int id, std::string_view event);

  // Asked before the shell closes; false keeps it open (the exit sequence lives here).
  virtual bool queryClose();

  // Unanswered events: the status bar says the command is not available yet.
  void unhandledEvent(std::string_view event) override;

  // Whether the menu bar waits for the key after Alt alone or an Alt chord that opened nothing.
  bool menuBarWaits() const { return menuWaitsFrom_ != nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ChildWindow;
  // The active child is closing: the window active before it comes back in front with the keys,
  // before the closing one goes (the MDI rule; Qt gave the keys to the next window in its focus
  // chain, the one made first). Nothing when the child is not the active one.
  void activeChildClosing(ChildWindow* child);
  void showMenuOf(ChildWindow* child);
  void connectMenu(Menu* menu);
  // Whether the keyboard focus is on the work area rather than in a window or elsewhere.
  bool workAreaFocused() const;
  void popupContextMenu(const QPoint& global);
  // Opens the context menu for an event on the empty work area; false for any other.
  bool contextMenuOnWorkArea(QWidget* receiver, QContextMenuEvent* event);
  // The pointer when it is over the work area, else the work area's centre (screen).
  QPoint pointerOnWorkArea() const;
  // An Alt chord no table, no menu and no control took leaves the menu bar waiting for the next
  // key, its first title highlighted as after Alt alone: a menu's letter opens that menu, Enter
  // and the up and down arrows the highlighted one, Escape only ends the waiting. Any other key
  // ends it and goes on as typed: spent there, the letter after a mistyped chord was lost to the
  // note being edited. A click, or the keys going to another control, ends the waiting too.
  bool unmatchedAltChord(const QKeyEvent& key) const;
  // Whether the key was taken by the waiting menu bar (false: it goes on as usual).
  bool keyAfterUnmatchedChord(const QKeyEvent& key);
  void menuWaitBegin(QWidget* from);
  void menuWaitEnd();
  // Where the keys go now: the focused control, else the shell itself.
  QWidget* keysNow();
  // Alt pressed and let go alone begins the wait (drawn as after an unmatched chord; Qt's own
  // keyboard mode, which drew nothing, is off), and ends it when it stands.
  void loneAlt();
  // A key for a menu the wait opened: a letter moves to its item and Space does nothing, so
  // that a word typed on after a slip of the fingers runs no command; only Enter and a click
  // run an item. Whether the key was taken.
  bool keyInMenuFromWait(QMenu* menu, const QKeyEvent& key);
  // Whether a key is one of the accelerator tables' (the window in front's, the shell's).
  bool tablesHold(const QKeySequence& key) const;

  QMdiArea* area_ = nullptr;
  StatusBar* status_ = nullptr;
  Menu* mainMenu_ = nullptr;
  Menu* contextMenu_ = nullptr;
  Menu* shown_ = nullptr;
  QPointer<QToolBar> shownBar_;
  std::vector<QPointer<ChildWindow>> children_;
  std::vector<Menu*> connected_;
  bool quitOnClose_ = true;
  int toolBarHeight_ = 0;
  int shellAsking_ = 0;  // nesting of the shell's own menu commands
  // The control that had the keys when an Alt chord opened nothing; the menu bar waits while it
  // has them.
  QPointer<QWidget> menuWaitsFrom_;
  // Alt is down and nothing else was pressed since.
  bool altAlone_ = false;
  // The open menu was opened from the wait (until no menu is open).
  bool menuFromWait_ = false;
  bool menuFromWaitShown_ = false;
  // The last click in the shell was on the empty work area: the keys of a context menu open the
  // desktop's menu, not the row menu of the window in front (which keeps its keys otherwise).
  // A click elsewhere in the shell, another key for a window, or another window brought
  // forward ends it.
  bool workAreaClickedLast_ = false;
};

}  // namespace gui
