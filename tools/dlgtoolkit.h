// The toolkit: the user's set-up options of the running application, the two database
// functions (re-index every application table, defragment the notes table) with their progress
// bar, and two utilities (the quick calendar and the memory view). The shell's toolkit command
// shows it modally over the shell window.
//
// The options are read from the application object and the user's record when the dialog
// opens and reach the application object only through OK; the close box applies nothing and
// writes nothing. OK writes "ActionPointer" into the user's settings every time, and
// "ShellBitmap" only when the wallpaper choice changed; the other options are written by the
// application when it exits. A wallpaper setting that ends in ".BMP2!" (in any case) asks for
// the gradient and remembers the bitmap before the "2!"; the new wallpaper shows from the next
// start.
//
// While a database function runs the dialog is busy: OK, SAMPLE, CALENDAR, MEMORY, the
// gradient box's effect, the combo box's list and the other function do nothing, nor do the
// close box and Escape; the running function's button reads "&STOP" and asks the run to stop
// (re-indexing stops between tables, defragmenting before anything is replaced). The bar moves
// per tag and per copy, and the dialog repaints while the run goes on under the busy pointer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/keldialogwindow.h"
#include "data/database_progress.h"
#include "resources/layouts/_dlgToolKit.h"

class QIVSHELLWINDOW;

namespace app {
class AppServices;
}  // namespace app
namespace data {
class FILEFAMILY;
}  // namespace data
namespace notes {
class NotesApp;
}  // namespace notes

// The dialog's layout ("_dlgToolKit") with its controls.
class _DLGTOOLKIT : public KELDIALOGWINDOW, public layouts::_dlgToolKit {
  Q_OBJECT
 public:
  explicit _DLGTOOLKIT(QWidget* owner);
};

class DLGTOOLKIT : public _DLGTOOLKIT, public data::DatabaseProgress {
  Q_OBJECT
 public:
  static constexpr const char* CAPTIONTAIL = " - SETUP and UTILITIES ToolKit";
  // The wallpaper setting's gradient marker, after a path ending in ".BMP".
  static constexpr const char* GRADIENTMARKER = "2!";

  // INIT: the layout over the owner (the shell window), filled from the application.
  explicit DLGTOOLKIT(QIVSHELLWINDOW* owner);
  ~DLGTOOLKIT() override;

  std::string NAMETITLE;                  // the application's title, read at opening
  std::string WALLPAPERLOADED;            // the wallpaper bitmap as loaded, without the marker
  bool GRADIENTLOADED = false;            // the gradient was on at opening
  std::vector<std::string> SAMPLESOUNDS;  // made at the first SAMPLE press
  uint16_t SAMPLENEXT = 1;                // 1-based position of the next sample
  bool BUSY = false;                      // a database function runs

  // Whether a wallpaper setting asks for the gradient (".BMP2!" at its end, any case).
  static bool gradientMarked(const std::string& setting);

  void _PB_OK();
  void _PB_USESOUND();
  void _PB_CALENDAR();
  void _PB_MEMORY();
  void _PB_REINDEX();
  void _PB_DEFRAGMENT();
  // The guard of both database functions: TRUE when no child window is open, or when the user
  // agreed to close them all and every one did close. A window that stays open (an open edit)
  // is named, and the function does not run.
  bool DATABASECHECK();
  // One item of the running function done (the progress of the table engine's builds).
  void PROGRESS() { advance(1); }

  // ---- data::DatabaseProgress, over the progress bar ----
  void begin(uint32_t items) override;
  void advance(uint32_t items) override;
  void clear() override;
  bool stopRequested() override;

  QIV_EVENTS(DLGTOOLKIT, _DLGTOOLKIT, _PB_OK, _PB_USESOUND, _PB_CALENDAR, _PB_MEMORY, _PB_REINDEX, _PB_DEFRAGMENT)

 protected:
  // The notes table's file family the defragmentation works on.
  virtual std::unique_ptr<data::FILEFAMILY> notesFamily();
  // The close box and Escape: nothing while busy.
  void reject() override;

 private:
  void fillOptions();
  void gradientToggled(bool ticked);
  // Closes the application's servers, runs the function, opens them again; the button that
  // started it is its stop button meanwhile.
  void runDatabaseFunction(QPushButton* button, const std::function<void()>& run);
  // The registered windows and the outliner still open, by caption.
  std::vector<std::string> openWindows() const;
  // Repaints and takes the user's clicks (the stop) every few hundredths of a second.
  void keepUp(bool now = false);

  app::AppServices* app_ = nullptr;
  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null
  QIVSHELLWINDOW* shell_ = nullptr;
  std::string wallpaperChosen_;  // the full path picked in the bitmap picker in this dialog
  QPushButton* running_ = nullptr;
  bool stop_ = false;
  std::chrono::steady_clock::time_point lastKeptUp_;
};
