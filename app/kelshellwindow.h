// KELSHELLWINDOW: the framework's main window, the multiple-document shell in which every child
// window opens. It gives the shell its painted background with the application's title, the
// user's status-bar panes and restored placement, coloured status-bar messages, the link between
// open windows and toolbar buttons, context help, opening files through the desktop, the help
// document, a few ready-made commands, and the exit sequence.
//
// The exit sequence ends a run in a fixed order: background work and painting stop, the user
// chooses (exit, back up first, or return), every child window closes, every table is committed
// and closed, the system indexes are rebuilt and the tables backed up when asked, the shell's
// placement is stored for the user, the shell closes and the application's exit runs. A window
// with an open add or edit stops the sequence before anything is closed: the user is told and
// goes back to the edit. A backup that does not complete is reported and the user may return to
// the application. Every return to the application (chosen in the dialog, after a backup that
// did not complete, or when a window refuses to close) brings the painted background and the
// background tasks back and, when the tables were closed already, opens them again with any
// system index that the rebuild erased made anew.
//
// The application's shell derives from it, supplies the menus and the real menu commands, and
// the exit-and-backup dialog (SHELLEXITASK).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QPoint>
#include <QSize>

#include "app/uniquewindows.h"
#include "app/windowmaster.h"
#include "app/winpaint.h"
#include "platform/gui/shell_window.h"

class KELCREATOR;
class KELDEBUG;

namespace app {
class AppServices;
}  // namespace app

class KELSHELLWINDOW : public gui::ShellWindow, public ShellToolbar {
  Q_OBJECT
 public:
  // The user's choice in the exit-and-backup dialog: "A" exit, "B" back up then exit, "R"
  // return to the application; whether to rebuild the system indexes.
  struct ExitChoice {
    std::string mode = "R";
    bool reindex = false;
  };

  // Where and how the shell shows itself (USERSHOW): state 0 normal, 1 maximised, 2 minimised;
  // origin measured from the bottom-left corner of the screen, y upwards.
  struct Placement {
    int state = 0;
    QPoint origin;
    QSize size;
  };

  // INIT: the shell of the application object; closing it ends the application. Without an
  // owner it throws std::logic_error.
  explicit KELSHELLWINDOW(app::AppServices* owner);
  ~KELSHELLWINDOW() override;

  app::AppServices* const APP;  // the owner, the shell's one way to the application; never null
  std::unique_ptr<WINPAINT> OWINPAINT;
  std::shared_ptr<WINTEXT> OWINPAINTTEXT;
  std::unique_ptr<UNIQUEWINDOWS> HELPWINDOWS;  // created by the application's shell
  QSize MINIMUMSIZE;                           // set by the application's shell

  // ---- virtual operations, in slot order ----
  // Presses (true) or releases the main toolbar's button of the menu item; 0 does nothing.
  void TOOLBARPRESS(bool press, uint32_t menuId) override;
  // Opens the help document NAME + "Doc.htm", else NAME + ".doc", of the program's folder.
  virtual void APPHELPFILERUNDLL(const std::string& title, int showCommand);
  // The about box (DLGHELP), modal over the shell.
  virtual void APPHELPDIALOGDLL(const std::string& text);
  // The exit sequence (see above).
  virtual void SHELLEXIT(bool askUser, bool pathEditable);
  // The end of the session (the desktop's log-out, SIGTERM): nobody is left to answer, so the
  // open boxes and dialogs are closed unanswered, every open edit is cancelled (the stored
  // record stays as it was; the error log names the window) and the shell exits as its exit
  // without backup does, writing the user's options and closing the tables.
  virtual void SHELLEXITLOGOUT();
  // Opens an existing file with the desktop and answers true; a missing one gives the status-bar
  // error title + " File NOT available in this version." with "CLICK" and answers false.
  virtual bool SHELLFILEOPEN(const std::string& file, const std::string& title, int showCommand);
  virtual void APPHELPQUICK(const std::string& code);

  // ---- operations reached by name ----
  // Kinds 1 and 2 go to the status bar as they are; any other kind is drawn in colour: yellow
  // on red for kind 4, white on black otherwise.
  void statusMessage(std::string_view bytes, int kind) override;
  void STATUSMESSAGE(const std::string& text, int kind) { statusMessage(text, kind); }
  // Sets the painted background: a mode paints (bits of WINPAINT), no mode removes the painting.
  // Answers the painter, or nullptr after removal.
  WINPAINT* SETPAINT(std::optional<uint32_t> mode, const std::string& bitmap, std::shared_ptr<WINTEXT> text);
  // The user's wallpaper bitmap with the title, or the gradient when there is no such file
  // (the mode the callers pass does not change this).
  void WALLPAPERSETUP(int mode);
  // The shell's own user options: normal pointer, status bar, placement.
  void USEROPTSSETUP();
  void USERSTATUSBAR();
  void USERSHOW();
  // The placement of a stored "ShellSize" on a screen for a minimum size.
  static Placement USERSHOWPLACEMENT(const std::string& stored, QSize screen, QSize minimum);
  // The help context number after the first "IDH_" (0 when none follows).
  static long HELPCONTEXTID(const std::string& helpContext);
  // Context help: opens the documentation page (APPHELPFILERUN), which holds every help text;
  // no help file of numbered contexts exists to open at the item.
  void HELPCONTROL(QWidget* window, const std::string& helpContext);

  // Ready-made commands.
  // The calendar dialog over the shell, modal; its result is not read. The dialog lives in the
  // window library above: it registers as windownames::DLGCALENDAR with a CalendarClass opener.
  void APPCALENDAR();
  using CalendarClass = std::function<void(KELSHELLWINDOW& shell)>;
  // The application's suggestion box (KELAPP::SUGGESTIONBOX), opened over the shell by the
  // SuggestionBoxClass its library registers.
  void APPSUGGESTIONBOX();
  using SuggestionBoxClass = std::function<void(KELSHELLWINDOW& shell)>;
  // The print dialog on the application's printing device (PRINTDEV).
  void FILEPRINTERSETUP();
  // Network mode only: after the "SYSTEM NETLOCKS" question, blanks every row of the lock
  // register (every other station must be logged off; the register refuses otherwise).
  void APPRESETLOCKS();
  void APPMANAGEMENTMENU() {}
  void LANGUAGENEW(const std::string& /*language*/) {}
  void LANGUAGEENGLISH() { LANGUAGENEW("English2"); }
  void LANGUAGEFRENCH() { LANGUAGENEW("French2"); }
  void APPMEMORYCHECK();
  void APPHELPDIALOG() { APPHELPDIALOGDLL("R"); }
  void APPHELPFILERUN() { APPHELPFILERUNDLL("Documentation Help", 1); }

  // The lines of the memory view (without the box); an empty name stands for "KEL App".
  static std::string MEMORYCHECKTEXT(bool current);
  static std::string MEMORYCHECKCAPTION(const std::string& application);
  static void MEMORYCHECK(const std::string& application, bool current);
  // The heap's collection: the allocator gives its free memory back to the system. Answers
  // false, doing nothing, while one runs; otherwise counts it and, with a debug log, writes the
  // count so far and the heap check there.
  static bool KELCOLLECT(KELDEBUG* log = nullptr);
  // The collections run so far.
  static long KELCOLLECTCOUNT();

  // The application's menu events, answered empty here; the application's shell overrides them.
  virtual void APPOUTLINER() {}
  virtual void NOTESADDNEW() {}
  virtual void NOTESQUERYAPP() {}
  virtual void OUTLINERCLOSE() {}
  virtual void LESSONSGUIDE() {}
  virtual void NOTESDETAIL(const std::string& /*key*/) {}
  virtual void APPWEB() {}
  virtual void APPTOOLKIT() {}
  virtual void APPPROJECTS() {}
  virtual void APPNOTESCLEARALL() {}
  virtual void APPEXIT() {}
  virtual void APPLISTS() {}
  virtual void APPTOPICS() {}

  // The exit command (APPEXIT), whichever menu or key sent it: the shell's own, so that what it
  // asks stands over the shell, not over a window in front whose menu sent it.
  void exitCommand();

  // ---- the exit chain ----
  void SHELLEXITBRANCH(bool flag, bool backup, bool reindex);
  void SHELLEXITBACKUP();
  void SHELLEXITBASIC(bool flag);
  // The state letter of the shell: "I" minimised, "Z" maximised, "N" otherwise.
  std::string shellStateLetter() const;
  // The shell's origin (bottom-left on the screen) and size, as stored for the user.
  QPoint shellOrigin() const;
  QSize shellSize() const;

  // The first registered window that adds or edits a record behind its close guard; each
  // window first takes in the edits other windows hold for it (takeOverPendingEdits).
  KELCREATOR* openEditWindow();
  // For the end of the session: closes the modal boxes and dialogs and cancels every open edit.
  void giveUpForLogout();
  bool exiting() const { return exiting_; }
  // From the first give-up for the end of the session on: no box may wait for an answer then.
  bool endingSession() const { return endingSession_; }

  QIV_EVENTS(KELSHELLWINDOW, gui::ShellWindow, APPSUGGESTIONBOX, APPHELPDIALOG, APPHELPFILERUN, APPCALENDAR,
             APPMEMORYCHECK, FILEPRINTERSETUP, APPRESETLOCKS, APPMANAGEMENTMENU, LANGUAGEENGLISH, LANGUAGEFRENCH,
             APPOUTLINER, NOTESADDNEW, NOTESQUERYAPP, OUTLINERCLOSE, LESSONSGUIDE, APPWEB, APPTOOLKIT, APPPROJECTS,
             APPNOTESCLEARALL, (APPEXIT, exitCommand), APPLISTS, APPTOPICS)

 protected:
  // Asks the user how to leave; a shell without the exit-and-backup dialog exits without one.
  virtual ExitChoice SHELLEXITASK(bool pathEditable);
  // Back to the running application after an exit that did not go through: background and
  // background tasks again and, when the tables were closed already, the missing system
  // indexes rebuilt and the system tables open.
  virtual void SHELLEXITRESUME(bool tablesClosed);
  // The close box runs the application's exit command (the shell closes when it completes).
  bool queryClose() override;

  // The screen the shell is placed on.
  virtual QSize screenSize() const;

 private:
  // Tells the user that an edit is open and brings its window forward.
  void refuseOpenEdit(KELCREATOR* window);
  void removePainting();

  bool exiting_ = false;
  bool exitPosted_ = false;
  bool endingSession_ = false;
};
