// A child window of the shell: a QWidget inside a QMdiSubWindow, optionally built from a layout
// table, with controls by id, an optional menu (shown in the shell's bar while the window is
// active) and event dispatch that falls back to the shell. Origins are measured from the
// bottom-left corner of the shell's canvas, y upwards, as the framework expects.
#pragma once

#include <string>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "platform/gui/controls.h"
#include "platform/gui/event_target.h"

class QMdiSubWindow;

namespace gui {

class Menu;
class ShellWindow;

class ChildWindow : public QWidget, public EventTarget {
  Q_OBJECT
 public:
  // With a layout name the window's controls are built from that table.
  explicit ChildWindow(ShellWindow* shell, std::string_view layoutName = {});
  ~ChildWindow() override;

  ShellWindow* shell() const { return shell_; }
  QMdiSubWindow* subWindow() const { return sub_; }
  Controls& controls() { return controls_; }
  const Controls& controls() const { return controls_; }

  // The window's menu (not owned); shown in the shell's bar while the window is active.
  void setMenu(Menu* menu);
  Menu* menu() const { return menu_; }

  void setCaption(std::string_view bytes);
  std::string caption() const;

  // Frame geometry in the shell's canvas: size of the whole sub-window, origin bottom-left.
  QSize frameSize() const;
  void setFrameSize(QSize size);
  // A fixed frame: the user cannot resize the sub-window; the program still sizes it.
  void setFrameFixed(bool fixed);
  bool frameFixed() const { return frameFixed_; }
  QPoint origin() const;
  void setOrigin(QPoint bottomLeft);

  // 0 normal, 1 maximised, 2 minimised; shows and activates.
  void showMode(int mode = 0);
  bool isMinimisedWindow() const;
  bool isMaximisedWindow() const;
  void bringToFront();

  // Closes the window: asks queryClose and answers true only when the window is really closed
  // (it is then deleted later by Qt).
  bool closeWindow();
  // Asked before the window closes; false keeps it open (an edit in progress).
  virtual bool queryClose();
  bool isClosing() const { return closed_; }

  // An item of the window's menu was chosen (mouse, toolbar or key): the default runs its
  // event by name. The shell calls it for the active window's menu.
  virtual void menuCommand(int itemId, std::string_view event);
  // The key of an item of the window's menu that is off in the window's state was pressed: the
  // window may say why in the status bar. The key is spent either way; the default says nothing.
  virtual void commandUnavailable(int itemId, std::string_view event);

 signals:
  void activated();
  void closed();  // emitted once, when the window really closed

 protected:
  void closeEvent(QCloseEvent* event) override;
  // While queryClose runs: whether the program closes the window (closeWindow) rather than
  // the user (the frame's close box, its system menu, Ctrl+F4).
  bool closingByProgram() const { return programClose_; }

 private:
  friend class ShellWindow;
  void attach(QMdiSubWindow* sub);

  ShellWindow* shell_ = nullptr;
  QMdiSubWindow* sub_ = nullptr;
  Menu* menu_ = nullptr;
  Controls controls_;
  bool closed_ = false;
  bool programClose_ = false;
  bool frameFixed_ = false;
};

}  // namespace gui
