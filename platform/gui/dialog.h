// A dialog built from a layout table. Push buttons run the operation named after their
// control ("_PB_OK") through the dialog's dispatch tables; endDialog ends a modal run with a
// number, and a dialog closed without a button (close box, Escape) ends with 0.
// F1 on a control, or a command carrying a help context, reaches menuCommand with the help
// context "IDH_" + the control's name.
#pragma once

#include <string>
#include <string_view>

#include <QDialog>

#include "platform/gui/controls.h"
#include "platform/gui/event_target.h"

namespace gui {

class Menu;
struct LayoutTable;

// A command reaching a dialog: a menu item, a toolbar button or a help request.
struct CommandEvent {
  int itemId = 0;
  std::string event;          // the operation to run
  std::string helpContext;    // "IDH_..." or empty
  QWidget* window = nullptr;  // the control or window the command came from
};

class Dialog : public QDialog, public EventTarget {
  Q_OBJECT
 public:
  // Builds the dialog from the layout of that name (layout_table.h). Modal dialogs run with
  // showModal; modeless ones with show.
  Dialog(QWidget* owner, std::string_view layoutName, bool modal = true);
  // Builds it from a table the caller holds.
  Dialog(QWidget* owner, const LayoutTable& layout, bool modal = true);
  ~Dialog() override;

  Controls& controls() { return controls_; }
  const Controls& controls() const { return controls_; }
  const std::string& layoutName() const { return layoutName_; }

  // Runs the dialog modally and answers its result.
  int showModal();
  // Ends the dialog with result n (the pressed button's number, by the framework's convention).
  void endDialog(int n);

  // Sets the caption; a dialog too narrow for its title bar to show it whole widens (up to the
  // screen) and keeps its controls centred.
  void setCaption(std::string_view bytes);
  std::string caption() const;

  // The dialog's client size in pixels; a dialog of fixed size keeps its new size fixed.
  QSize clientSize() const;
  void setClientSize(QSize size);

  // A command for this dialog; the default runs its event by name.
  virtual void menuCommand(const CommandEvent& command);
  // Sends a menu's chosen items to menuCommand.
  void attachMenu(Menu* menu);

 protected:
  // Runs the push button's operation when pressed; windows may override for other controls.
  virtual void buttonPressed(int id);
  void keyPressEvent(QKeyEvent* event) override;
  // A dialog the program has not placed opens centred over its owner's window (the active
  // window when it has none), within the screen: the window manager's own placement put it at
  // the top left of the screen. Asked from a window of the shell's work area (its owner inside
  // one, or the shell with a window in front that is not running a shell command), it centres
  // over that window.
  void showEvent(QShowEvent* event) override;
  // Widens the dialog for its caption as setCaption says; dialogs that size themselves to what
  // they show (the message box) take the caption into their own sizing instead.
  virtual void fitCaption();

 private:
  void build(const LayoutTable& layout, bool modal);
  Controls controls_;
  std::string layoutName_;
};

}  // namespace gui
