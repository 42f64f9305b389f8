// NotesApp: the notes application object as its windows and its shell see it: the lookup lists,
// the notes and projects servers, the cipher, the windows' own options, a note's pending copy,
// the help screens that open by themselves, and the desktop services the windows ask for. QIVAPP
// is the one that exists (it derives from this and from the framework's application object);
// a notes window keeps it as its member QAPP, taken once from its application member by
// NotesApp::of(APP) when it is made, and the framework's side through APP itself; code that is
// no window asks NotesApp::running() and app::services() (app/app_services.h). Nothing reaches
// it through qivapp.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QSize>

#include "data/ds_systables.h"

class AUTOOPEN;
class KELCRYPT;
class QIVSHELLWINDOW;

namespace app {
class DialogApp;
}  // namespace app

namespace data {
class DS_NOTES;
class DS_PROJECTS;
}  // namespace data

// The pending duplicate copy of a note window (DUPEFIELDSARRAY): what the copying window showed,
// saved or not.
struct NOTECOPY {
  std::string ptrId;
  std::string memo;
  bool keepForever = true;
  std::vector<bool> categories;  // boxes 1 to 4
  std::string daysKeep;
  std::string source;
  data::CodeList available;
  data::CodeList assigned;
};

namespace notes {

// What a note window asks of the query view it was opened from (through the window register's
// METHODCALL) once its note is saved, with the note's record number: the view shows that note's
// row as stored now and collects nothing else again.
inline constexpr const char* NOTE_SAVED_CALL = "NOTESAVED";

class NotesApp {
 public:
  NotesApp();
  virtual ~NotesApp();
  NotesApp(const NotesApp&) = delete;
  NotesApp& operator=(const NotesApp&) = delete;

  // The running one; nullptr when none (or when the running application is another one).
  static NotesApp* running();
  // A window's application member (APP) as the notes application, for the window's QAPP when it
  // is made: never null; a notes window is not made under another application (std::logic_error).
  static NotesApp* of(app::DialogApp* app);

  // ---- what the windows share ----
  data::CodeList ATTRIBUTESARRAY;                                  // topics: {description, code + mark + sort group}
  std::vector<std::pair<std::string, std::string>> DAYSKEEPARRAY;  // {caption, days}
  data::CodeList CATEGORYARRAY;                                    // categories: {trimmed description, code}
  uint16_t ZOOMFONTSIZE = 0;
  uint16_t DETAILFONTSIZE = 0;
  QSize ZOOMWINSIZE;
  QSize OUTLINERSIZE;
  QSize QUICKLISTSIZE;
  std::string OUTLINERFOCUS;   // PARENT + CHILD of the item the outliner selects when it opens
  std::string QUICKLISTFOCUS;  // PARENT + CHILD of the item the quick lists select when they open
  std::string QIVFILEID;       // the file ID that template and topics export files carry
  bool TOPICSVISIBLE = false;
  std::string AUTOOPENPROJECT;  // the desktop project opened at start-up ("" none)
  std::string ACTIVEPROJECT;    // the project the shell's context menu activates
  std::unique_ptr<KELCRYPT> OLOGIC;
  std::string OUTPUTEXT;
  std::optional<NOTECOPY> DUPEFIELDSARRAY;
  std::string NOTESBRUSHTYPE;
  bool AUTOOPENQUICKLIST = false;  // the quick lists open at start-up
  std::unique_ptr<data::DS_NOTES> NOTESSERVER;
  std::unique_ptr<data::DS_PROJECTS> PROJECTSSERVER;
  // The windows' way to those servers: a server whose table another program held at the start
  // opens it once it is free (KELSERVER::OPENIFFREE), so that a table that was only in use is
  // written again with no restart; while it is still held the server says so and stays closed.
  // nullptr before the servers are made.
  data::DS_NOTES* notesServer();
  data::DS_PROJECTS* projectsServer();
  std::unique_ptr<AUTOOPEN> AUTOHELP;

  // ---- what the windows ask ----
  // The notes application's shell window; nullptr before start-up has made it.
  virtual QIVSHELLWINDOW* shell() const = 0;
  // The status-bar error of that id (1 to 4) with "CLICK", at most once per run; another id is
  // remembered and shows nothing.
  virtual void ERRMSGUNIQUE(uint16_t id) = 0;
  // The launch dialog for a note's web address or file: a web address when "<URL>" stands in the
  // text or the source, else a file when "<FILE>" does or fileNote is set; else the status bar
  // says "Note does not define URL or FILE". An empty source launches nothing.
  virtual void LAUNCH(const std::string& source, const std::string& text, bool fileNote) = 0;
  // The stored size of a window ("Z" zoom, "O" outliner, "Q" quick lists), each side cut to the
  // shell's canvas.
  virtual QSize SIZEVALIDATE(const std::string& which) const = 0;
  // Reads the topics (type "AT") or categories again from the code table.
  virtual void ATTRIBUTESARRAYREAD(const std::string& type) = 0;
  // Opens the report window of the report id (an open one comes to the front) with the data:
  // the subtitle, then each row's topic and count.
  virtual void APPREPORT(const std::string& reportId, const std::vector<std::string>& data) = 0;

  // ---- what the shell asks ----
  // Keeps the keys of the open windows for the next start (AUTOOPENWINDOWS).
  virtual void AUTOWINDOWSSAVE() = 0;
  // Opens the note windows of the active desktop project (the status bar says when none is set).
  virtual void DESKTOPACTIVATE() = 0;
  // Closes every note window but the query view and an added note's.
  virtual void DESKTOPCLEAR() = 0;
  // Opens the notes and projects servers (again, after the exit sequence closed the tables).
  virtual void SERVERSOPEN() = 0;
  // Closes them, so that a database function has the tables to itself.
  virtual void SERVERSCLOSE() = 0;
};

}  // namespace notes
