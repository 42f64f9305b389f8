// QIVSHELLWINDOW: the notes application's main window, the shell with the main menu, toolbar,
// status bar, context menu and painted background. Choosing a menu item, a toolbar button or a
// context-menu item runs the shell operation named by the item's event; the other windows call
// the same operations to open one another. Every application window opens by key through the
// window master, so a key that is open comes to the front instead of opening twice.
//
// The windows and dialogs the shell opens register themselves where they are defined
// (app/window_registry.h); the shell finds them by class name, with the opener types below, and
// includes none of them. A command whose window is not part of this version says so in the
// status bar and changes nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

#include "app/kelshellwindow.h"

class PARAMSWINDOW;
class QMdiSubWindow;

namespace data {
class DS_NOTES;
}
namespace notes {
class NotesApp;
}  // namespace notes

class QIVSHELLWINDOW : public KELSHELLWINDOW {
  Q_OBJECT
 public:
  // The openers that the classes the shell opens register under their names
  // (app/window_names.h). Through the window master, a WindowClass: WINNOTES, WINNOTESQUERY,
  // WINTOPICS, WINQUICKLIST, WINPROJECTS. Outside it, one type each:
  // the outliner, OUTLINEEXPLORER;
  using OutlinerClass = std::function<gui::ChildWindow*(QIVSHELLWINDOW& shell, data::DS_NOTES* server, int mode)>;
  // the toolkit, DLGTOOLKIT;
  using ToolkitClass = std::function<void(QIVSHELLWINDOW& shell)>;
  // the welcome screen, DLGWELCOME;
  using WelcomeClass = std::function<void(QIVSHELLWINDOW& shell, const std::vector<std::string>& texts)>;
  // the lessons guide, WINLESSONS;
  using LessonsClass = std::function<void(QIVSHELLWINDOW& shell, uint16_t lesson)>;
  // a quick-help dialog, DLGHELPBASIC;
  using HelpBasicClass = std::function<QWidget*(QIVSHELLWINDOW& shell, const std::string& code)>;
  // the exit-and-backup dialog, DLGEXITBACKUP, which asks how to leave.
  using ExitAskClass = std::function<ExitChoice(QIVSHELLWINDOW& shell, bool pathEditable)>;

  // INIT: the framework shell of the application object; keeps the minimum size and starts
  // the register of the quick-help dialogs. An owner that is not the notes application is
  // refused (std::logic_error).
  QIVSHELLWINDOW(app::AppServices* owner, QSize minimumSize);
  ~QIVSHELLWINDOW() override;

  notes::NotesApp* const QAPP;  // the owner as the notes application: the shell's way to its notes part, never null
  QPointer<gui::ChildWindow> WINOUTLINER;

  // ---- window-opening commands ----
  void NOTESADDNEW() override;
  void NOTESDETAIL(const std::string& key) override;
  void NOTESQUERY(uint32_t recordNo, std::optional<uint16_t> x = std::nullopt);
  void NOTESQUERYAPP() override { NOTESQUERYAT(std::nullopt); }
  void NOTESQUERYAT(std::optional<uint16_t> x) { NOTESQUERY(0, x); }
  void APPTOPICS() override { APPTOPICSAT(std::nullopt); }
  void APPTOPICSAT(std::optional<uint16_t> x);
  void APPLISTS() override;
  void APPPROJECTS() override;

  // ---- other commands ----
  void APPOUTLINER() override { OUTLINEROPEN(nullptr, 4); }
  void OUTLINEROPEN(data::DS_NOTES* server, int mode);
  void OUTLINERCLOSE() override;
  void APPTOOLKIT() override;
  void LESSONSGUIDE() override;
  void DESKTOPACTIVATE();
  void DESKTOPCLEAR();
  void APPHELPOPTIONS();
  void APPHELPQUICK(const std::string& code) override;
  void APPWEB() override;
  void APPEXIT() override;
  void APPEXITQUICK();
  // The end of the session: as the quick exit, with nothing left to answer (see the base).
  void SHELLEXITLOGOUT() override;
  void WALLPAPERSETUPUSER();
  // The context menu's heading: no operation.
  void QIV_SHELL_DESKTOP_NOTES() {}

  // Lays the windows open at start out side by side in the work area, as far as it holds them
  // (the quick lists at its top right, the others from its top left), so that none covers
  // another's controls; a window with no free place keeps its own. Too narrow for the query
  // view beside the lists, the lists stand at the left edge over part of its grid, never over
  // its topics filter list. Until the user moves one of them, the layout is made again when
  // the shell changes size: the window manager maximises the shell after the windows opened.
  void placeStartWindows();

  // The choice of the web-resources chooser as the address it opens ("" for none).
  std::string webTarget(int choice) const;
  // Opens the web target of choice with the desktop's program, from context (a window whose
  // closing drops the answer); says so in the status bar when no program could open it.
  void webOpen(int choice, QObject* context);

  QIV_EVENTS(QIVSHELLWINDOW, KELSHELLWINDOW, DESKTOPACTIVATE, DESKTOPCLEAR, APPHELPOPTIONS, APPEXITQUICK,
             WALLPAPERSETUPUSER, QIV_SHELL_DESKTOP_NOTES)

 protected:
  ExitChoice SHELLEXITASK(bool pathEditable) override;
  void SHELLEXITRESUME(bool tablesClosed) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Opens the window of the class through the window master, or says that it is not available.
  void openByKey(const std::string& className, const std::string& title, const PARAMSWINDOW& params);
  // Opens a note window through the window master. The note window is linked into every build,
  // so there is no "not available" case; were its opener missing, the window master reports the
  // missing class as an error rather than the shell passing it off as a feature of another version.
  void openNoteWindow(const PARAMSWINDOW& params);
  // The status-bar notice of a window or dialog this version does not have.
  void notAvailable(const std::string& title);
  // Lays the start's windows out again after the shell changed size, unless one of them was
  // moved or closed since.
  void startWindowsReplace();

  // The frames laid out at start and where they were put.
  std::vector<std::pair<QPointer<QMdiSubWindow>, QPoint>> startPlaced_;
  bool startReplacePending_ = false;
};
