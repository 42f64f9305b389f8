// KELCREATOR: the base of every data window, the child windows the window master opens by key.
// It is built with (shell, window-opening record[, layout]), copies the record's type and key,
// says whether it could build itself (VALID), keeps the shell toolbar button that stands for it
// (SHELLMENUID), and carries the action state with the close guard: a window that guards its
// closing refuses to close while it adds or edits a record ("OPEN EDIT: Select Save or Cancel")
// and stays registered, so the edit is never lost. When it really closes it closes the table
// server it was built on (unless told to leave it open), releases its toolbar button and takes
// its key out of the register.
//
// It also gives every data window its frame (system-menu boxes and a Close item kept, greyed or
// removed; a sizing or fixed border), lines painted around its controls, the user's busy
// pointer, its menu made under a memory trap, menu commands offered to the application's
// desktop-menu hook before the window's own operations, the table statistics box, the tag
// command and the report of operations a subclass must provide.
//
// The filling and reading of controls by the field their layout names, and the table's
// notifications, are the window library's (windows/server_binding.h); the detail, code-table,
// query, explorer and reporter windows derive from this class there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QAction>
#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include "app/siblings.h"
#include "app/windowmaster.h"
#include "platform/gui/child_window.h"

class KELMENU;
class PARAMSWINDOW;
class POINTERANIMATED;
namespace app {
class AppServices;
}  // namespace app
namespace data {
class KELSERVER;
}

// What a data window asks of its tag handler (the window library's TAG offers it).
class RecordTagger {
 public:
  virtual ~RecordTagger() = default;
  // Flips the current record's tag in the table and on the menu; false when it was refused.
  virtual bool TOGGLE() = 0;
  virtual bool TAGGET() const = 0;
};

// A line painted by the window on every expose: from and to in the window's own (top-left)
// coordinates, a solid pen of a colour and a width.
struct DRAWLINE {
  QPoint from;
  QPoint to;
  QColor colour;
  int width = 1;
};

class KELCREATOR : public gui::ChildWindow, public SiblingOperations {
  Q_OBJECT
 public:
  // The refusal of a guarded window with an open add or edit.
  static constexpr const char* OPENEDITTEXT = "OPEN EDIT: Select Save or Cancel";
  static constexpr const char* NOHELPTEXT = "No HELP currently available for this window.";
  static constexpr const char* OVERRIDETEXT = " in SUPER CLASS: should be overwritten in SubClass!";

  // Action states.
  static constexpr uint16_t NEUTRAL = 1;
  static constexpr uint16_t ADDING = 2;
  static constexpr uint16_t EDITING = 3;
  static constexpr uint16_t LOADING = 4;
  static constexpr uint16_t LOOKUP = 5;
  static constexpr uint16_t VIEWING = 6;

  // Window kinds.
  static constexpr uint16_t PLAIN = 0;
  static constexpr uint16_t CODETABLE = 2;
  static constexpr uint16_t DETAIL = 3;
  static constexpr uint16_t QUERY = 4;
  static constexpr uint16_t PROJECTS = 5;
  static constexpr uint16_t NOTEZOOM = 6;
  static constexpr uint16_t ZOOMLIST = 7;
  static constexpr uint16_t REPORTER = 8;
  static constexpr uint16_t TREE = 9;

  // With a layout name the window's controls come from that table. The window starts with no
  // system menu (so no boxes and no Close item), a fixed border and no draw objects; it is
  // VALID unless its subclass says otherwise. Without a running application object it throws
  // std::logic_error.
  KELCREATOR(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName = {});
  ~KELCREATOR() override;

  // The running application object when the window was made, the window's one way to it: a data
  // window is never made without one (the constructor refuses), so it is never null.
  app::AppServices* const APP;
  // The application object a window made now gets as APP: for what a constructor asks before its
  // base exists (the table server it is built on). Throws std::logic_error when none runs.
  static app::AppServices& application();
  std::unique_ptr<::POINTERANIMATED> POINTERANIMATED;
  std::string PTRID;  // the window type letter
  std::string WINID;  // the key the window master registers the window under
  std::string CAPTIONPREFIX;
  uint16_t WINDOWTYPE = PLAIN;
  uint16_t ACTIONTYPE = NEUTRAL;
  bool VALID = true;
  bool SERVERCLOSE = true;  // closing the window closes its server
  bool RESIZEABLE = false;
  std::vector<DRAWLINE> DRAWOBJECTSARRAY;
  uint32_t SHELLMENUID = 0;
  std::unique_ptr<RecordTagger> TAGHANDLER;  // set by windows that offer tagging
  bool CLOSEGUARD = false;                   // refuse to close with an open add or edit
  bool CLOSING = false;                      // kept for the tree window; the base neither sets nor reads it

  // Answers the state before the call; sets it when a state is given.
  uint16_t SETACTION(std::optional<uint16_t> state = std::nullopt);
  // Whether the window adds or edits a record.
  bool isEditing() const { return ACTIONTYPE == ADDING || ACTIONTYPE == EDITING; }

  // Closes the window unless the close guard refuses; true when it really closed.
  bool DESTROY();
  void WINDOWEXIT() { DESTROY(); }
  // The window's own close command, the one Ctrl+F4 runs where the frame keeps no Close of its
  // own (a kept Close takes the key first): DESTROY, unless a window closes another way.
  virtual void closeCommand() { DESTROY(); }

  // The table server the window shows (not owned here); nullptr while it shows none.
  data::KELSERVER* SERVER() const { return server_; }

  // ---- typed operations, in slot order ----
  // A shadow line of the width left of the control.
  virtual void CREATESHADOW(QWidget* control, uint16_t width);
  // A frame of two lines each side around the control (inner in the colour, outer black), with
  // a shadow line first when the shadow width is above 0.
  virtual void CREATEBOX(QWidget* control, const QColor& colour, bool deep, uint16_t shadowWidth, int32_t shadowOffset);
  // Creates the window's menu (made by the maker, a KELMENU class) under a memory trap: a
  // failure shows the low-memory warning, is written to the error log and answers nullptr. The
  // menu belongs to the window.
  virtual KELMENU* MENUCREATE(const std::function<KELMENU*()>& maker);
  // The frame's system menu: with systemMenu off no menu, no boxes and no Close; else the
  // minimise and maximise boxes as given and the Close item kept, greyed (greyClose) or
  // removed. A greyed or removed Close refuses every way the user has of closing the window;
  // the program's own closes still go through. Answers the frame's window flags.
  virtual uint32_t MENUSYSTEMSET(bool systemMenu, bool minBox, bool maxBox, bool keepClose, bool greyClose);
  // True when the size is 0 by 0 (the window was minimised).
  virtual bool RESIZEASICON(QSize size) const { return size.width() == 0 && size.height() == 0; }
  // The statistics box of the bound table: last change, record count and the label.
  virtual void WINDOWSTATSFILE(const std::string& label);
  // The same box for another table the window shows (the outliner's tree table).
  void statisticsBoxOf(const std::string& label, data::KELSERVER* server);
  // Run by the tag handler after it showed the record's tag state; empty here.
  virtual void TAGACTION(bool tagged);

  template <class M>
  KELMENU* MENUCREATE() {
    return MENUCREATE([] { return static_cast<KELMENU*>(new M()); });
  }

  // ---- operations reached by name ----
  void RESIZEON();
  void RESIZEOFF();
  void POINTERACTIONON();
  void POINTERACTIONOFF();
  bool busyPointerOn() const;
  // The menu command: the application's desktop-menu hook first, then the event by name.
  void MENUCOMMAND(int itemId, std::string_view event);
  void menuCommand(int itemId, std::string_view event) override { MENUCOMMAND(itemId, event); }
  // Reports an operation a subclass should have provided (status bar, sound "DOOO").
  void WARNMETHOD(const std::string& operation);
  virtual void WINDOWHELP();
  bool KELSYSTEM() const;
  // The tag command and state, through TAGHANDLER; nothing without one.
  void RECORDTAG();
  bool TAGGED() const;
  // Hooks of the editing windows; empty here.
  virtual bool RECORDSAVE() { return false; }
  virtual void RECORDCANCEL() {}
  virtual void BROWSERREFRESH() {}
  // Takes in what another window holds for this one's record and has not handed over yet (a
  // note's zoom window hands its text over when the note window gets the focus), so that an
  // exit sees every open edit before it closes anything.
  virtual void takeOverPendingEdits() {}
  // What the user typed into the open edit, as a text file keeps it for the user to take back
  // when the edit must be given up unsaved (the end of the session); "" when there is nothing
  // worth keeping.
  virtual std::string editRecoveryText() const { return {}; }

  // ---- the window master's contract ----
  bool creatorValid() const override { return VALID; }
  std::string creatorKey() const override { return WINID; }
  void creatorMenuIdSet(uint32_t menuId) override { SHELLMENUID = menuId; }

  // The close guard, and the Close the frame does not offer.
  bool queryClose() override;
  // Whether the user may close the window from its frame (MENUSYSTEMSET keeps Close).
  bool userMayClose() const { return userMayClose_; }

  QIV_EVENTS(KELCREATOR, gui::ChildWindow, (DESTROY, WINDOWEXIT), WINDOWEXIT, WINDOWHELP, RECORDTAG,
             (RECORDSAVE, saveCommand), RECORDCANCEL, BROWSERREFRESH, RESIZEON, RESIZEOFF, POINTERACTIONON,
             POINTERACTIONOFF)

 protected:
  void serverSet(data::KELSERVER* server) { server_ = server; }
  // This window's edit has ended (viewing again, or the window closing): once no other window
  // adds or edits a record, the status bar's call to save or cancel one goes.
  void openEditEnded();
  // Once, when the window really closes, before it lets go of its server and its key: what a
  // subclass holds on the window's record (a lock, an open edit) is released here.
  virtual void windowClosing() {}
  void paintEvent(QPaintEvent* event) override;

 private:
  void saveCommand() { RECORDSAVE(); }
  // Once, when the window has really closed: the toolbar button and the register entry go.
  void released();
  // A line in bottom-left coordinates of the window's canvas, kept in top-left ones.
  void addLine(QPoint from, QPoint to, const QColor& colour, int width);
  QPoint controlOrigin(const QWidget* control) const;

  data::KELSERVER* server_ = nullptr;
  QPointer<QAction> closeAction_;  // the frame's Close item, kept while it is taken off
  bool released_ = false;
  bool userMayClose_ = false;
};
