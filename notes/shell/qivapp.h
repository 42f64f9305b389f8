// QIVAPP: the one application object of the notes application. START runs the whole start-up:
// runtime settings, identity, masters, shell window with its menus, installation check, tables,
// user log-on, user options, shell background and placement, error log, every table opened,
// set-up (servers, lookup lists, help-screen flags, cipher, activity texts) and the first
// windows, then the message loop until the shell closes. A failure on the way ends start-up with
// its message ("Opening DBFs Failed.  Application will QUIT.", "EXITING System Database
// Application", "EXITING System Database due to Version Check") or, for the installation check
// and the user master, without one of its own.
//
// APPEXIT, run last by the shell's exit sequence, releases what the application holds, writes
// the user options and the help-screen flags, and hands over to the framework's exit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QSize>

class QPainter;
class QRect;

#include "app/kelapp.h"
#include "notes/shell/notes_app.h"

class QIVSHELLWINDOW;

// Only the application's own files, notes/main.cpp, tests and benchmarks include this header:
// the windows and the shell see the object as notes::NotesApp and app::AppServices.
class QIVAPP : public KELAPP, public notes::NotesApp {
 public:
  static constexpr const char* TITLE = "Scrivlane";
  static constexpr const char* DESCRIPTION = "a superior Notes Manager, Outliner, and Report Generator";
  static constexpr const char* VERSION = "4.44";
  static constexpr const char* FILEID = "HB4K-PL92-ZD71-QE8M";
  // The screen ids of the help screens that may open by themselves, and their first flags.
  static const std::vector<std::string>& HELPSCREENS();
  static constexpr const char* HELPSCREENDEFAULTS = "011111111";

  // INIT: the framework application object; the help screens' controls become layout classes.
  QIVAPP();
  ~QIVAPP() override;

  // The running one; nullptr when none (or when the running one is another application).
  static QIVAPP* running();

  // ---- fields (what the windows share stands in notes::NotesApp) ----
  std::string AUTOOPENWINDOWS;
  std::vector<uint16_t> UNIQUEMSGSHOWN;

  // The shell window, owned here from START on.
  QIVSHELLWINDOW* shell() const override { return shell_.get(); }

  // ---- start-up ----
  bool START(const std::string& shortName) override;
  // START without the message loop: every step up to the first windows; false when start-up
  // gave up (its message shown).
  bool STARTUP(const std::string& shortName);
  // Declares the application tables, sets the data master up, opens the system tables.
  bool DATASETUP();
  void SETUP();
  // The help-table check; always TRUE.
  bool VERSIONCHECK();
  // Whether the help table asks for the help-upgrade box (it does not for this version).
  static bool HELPUPGRADEDUE(long lastRecord, const std::string& version);
  void SERVERSOPEN() override;
  void SERVERSCLOSE() override;
  void EXECINIT();
  void __KELTESTING() {}
  void ATTRIBUTESARRAYREAD(const std::string& type) override;

  // ---- per-user options ----
  void USEROPTSSETUP();
  // Writes the options back; nothing when they were never read (a start that broke off before
  // the log-on would otherwise put empty values over the user's own).
  void USEROPTSEXIT();
  // The 25 value names, in the order they are read and written.
  static const std::vector<std::string>& USEROPTNAMES();

  // ---- desktop ----
  // AUTOOPENWINDOWS := the keys of the open windows; a window saved at the last exit that this
  // start could not open over a damaged table keeps its place among them.
  void AUTOWINDOWSSAVE() override;
  bool AUTOWINDOWSOPEN();
  bool AUTOOPENPROJECTS();
  bool AUTOOPENPROJECTSUB(const std::string& project, const std::string& verb);
  void DESKTOPACTIVATE() override;
  void DESKTOPCLEAR() override;
  bool DESKTOPMENU(uint32_t itemId) override;
  // Draws the shell's title (SHELLTEXTARRAY: text, points, text colour code, shadow colour code,
  // placement flags) into the client rectangle, its shadow 3 pixels right of and below it.
  // Nothing calls it: the shell paints its own centred title.
  void SHELLWINDOWWRITE(QPainter& painter, const QRect& client) const;
  QSize SIZEVALIDATE(const std::string& which) const override;

  // ---- services of the note windows ----
  void ERRMSGUNIQUE(uint16_t id) override;
  // The text of unique message id; "" for an id outside 1 to 4.
  static std::string UNIQUEMESSAGE(uint16_t id);
  void LAUNCH(const std::string& source, const std::string& text, bool fileNote) override;
  // Opens the reporter window of the report by key through the window master (an open report
  // comes to the front); "The Reporter is not available in this version." while it has none.
  void APPREPORT(const std::string& reportId, const std::vector<std::string>& data) override;
  void APPREPORT(const Array& data, const std::string& reportId) override;

  // ---- exit ----
  void APPEXITSAVE() override;
  void APPEXIT() override;

  // ---- hooks ----
  void AUTOHELPMARK(QWidget* control) override;
  // The topics and the category descriptions, as the notes server's archive and output lines
  // name them.
  std::vector<std::pair<std::string, std::string>> attributesForData() const override;
  std::vector<std::string> categoriesForData() const override;

 private:
  // The desktop menu's items that are the shell's commands.
  void desktopProjectsCommand();
  void desktopExitCommand();
  // Sets the first-window flags and the identity and creates the masters and the shell.
  void startShell(const std::string& shortName);
  // Tells the user once that the settings file was damaged: how many lines were left out and
  // where the file as it was is kept.
  void settingsDamageTell();
  // Names each edit the last session had to give up unsaved, kept in the error folder, in a box
  // that offers to open it.
  void keptEditsOffer();

  std::unique_ptr<QIVSHELLWINDOW> shell_;
  // The windows the last exit saved, as this start read them, and those of them it could not
  // open because a table was found damaged: they stay the user's choice for the next start.
  std::vector<std::string> startWindows_;
  std::vector<std::string> startWindowsNotOpened_;
  bool optionsRead_ = false;
  bool exitSaved_ = false;
};
