// The toolkit's database functions: the guard that closes the windows, re-indexing the
// application tables and defragmenting the notes table, with the progress bar they drive.
#include <QCoreApplication>
#include <QPushButton>

#include "app/app_services.h"
#include "app/msgbox.h"
#include "app/windowmaster.h"
#include "data/datamaster.h"
#include "data/filefamily.h"
#include "data/notes_defragment.h"
#include "data/open_tables.h"
#include "data/table_reindex.h"
#include "notes/shell/notes_app.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/child_window.h"
#include "tools/dlgtoolkit.h"
#include "windows/kelprogressbar.h"

namespace {

constexpr const char* kToolkitGuardCaption = "DATABASE FUNCTIONS";
// How often a run lets the dialog repaint and hear the stop button.
constexpr auto kToolkitKeepUpEvery = std::chrono::milliseconds(20);

std::string toolkitListed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace

// ---- the guard -----------------------------------------------------------------------------

std::vector<std::string> DLGTOOLKIT::openWindows() const {
  std::vector<std::string> open;
  if (WINDOWMASTER* windows = app_ ? app_->windowMaster() : nullptr) {
    for (const std::optional<SiblingEntry>& entry : windows->SIBGETARRAY()) {
      if (!entry) continue;
      const gui::ChildWindow* window = entry->window;
      const std::string caption = window ? window->caption() : std::string();
      // A note window's caption quotes its source already ("Source" Detail: EDIT): quoted again,
      // the list showed doubled quotes.
      if (caption.empty()) open.push_back(entry->key);
      else open.push_back(caption.find('"') != std::string::npos ? caption : "\"" + caption + "\"");
    }
  }
  if (shell_ && shell_->WINOUTLINER && !shell_->WINOUTLINER->isClosing()) open.push_back("the Outliner");
  return open;
}

bool DLGTOOLKIT::DATABASECHECK() {
  if (BUSY) return false;
  if (openWindows().empty()) return true;
  if (!ERRBOX("Windows are not yet closed.  AUTO-CLOSE all open Windows now?", std::string(kToolkitGuardCaption),
              BoxButtons{{"&AUTO-CLOSE", ""}, {"&CANCEL", ""}}))
    return false;
  if (WINDOWMASTER* windows = app_ ? app_->windowMaster() : nullptr) windows->SIBCLOSEALL();
  if (shell_) shell_->OUTLINERCLOSE();
  // The closed windows go now, with the servers they held.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A window may refuse to close (an edit that is still open): the tables are not the run's
  // alone then, and it must not start.
  const std::vector<std::string> still = openWindows();
  if (still.empty()) return true;
  ERRBOX("These windows are still open: " + toolkitListed(still) +
             ".\r\n\r\nSave or cancel the work in them and close them, then start the database function again.",
         std::string(kToolkitGuardCaption));
  return false;
}

// ---- the two functions ---------------------------------------------------------------------

void DLGTOOLKIT::_PB_REINDEX() {
  if (BUSY) {
    if (running_ == _DLGTOOLKIT::_PB_REINDEX) stop_ = true;
    return;
  }
  if (!DATABASECHECK()) return;
  runDatabaseFunction(_DLGTOOLKIT::_PB_REINDEX, [this] { data::reindexTables(*app_->dataMaster(), *this); });
}

void DLGTOOLKIT::_PB_DEFRAGMENT() {
  if (BUSY) {
    if (running_ == _DLGTOOLKIT::_PB_DEFRAGMENT) stop_ = true;
    return;
  }
  if (!DATABASECHECK()) return;
  runDatabaseFunction(_DLGTOOLKIT::_PB_DEFRAGMENT, [this] {
    std::unique_ptr<data::FILEFAMILY> family = notesFamily();
    data::defragmentNotes(*family, *this);
  });
}

std::unique_ptr<data::FILEFAMILY> DLGTOOLKIT::notesFamily() { return data::notesFamily(*app_->dataMaster()); }

void DLGTOOLKIT::runDatabaseFunction(QPushButton* button, const std::function<void()>& run) {
  if (!app_ || !app_->dataMaster()) return;
  BUSY = true;
  stop_ = false;
  running_ = button;
  const QString caption = button->text();
  button->setText(QStringLiteral("&STOP"));
  POINTERACTIONON();
  keepUp(true);

  QAPP->SERVERSCLOSE();
  const std::vector<data::OpenTable> inUse = data::tablesOpenHere(app_->dataMaster()->DBFFILES);
  if (inUse.empty()) {
    run();
  } else {
    // Something of this program still reads them: rebuilding under it would corrupt its view.
    std::vector<std::string> names;
    for (const data::OpenTable& table : inUse) names.push_back(table.name);
    ERRBOX("The database function did not run: these tables are still in use in " + NAMETITLE + ": " +
               toolkitListed(names) + ".\r\n\r\nClose the windows that use them and start it again.",
           std::string(kToolkitGuardCaption));
  }
  clear();
  QAPP->SERVERSOPEN();

  POINTERACTIONOFF();
  button->setText(caption);
  running_ = nullptr;
  BUSY = false;
}

// ---- progress ------------------------------------------------------------------------------

void DLGTOOLKIT::begin(uint32_t items) {
  _PBAR_DATABASEFUNCTIONS->CLEAR();
  _PBAR_DATABASEFUNCTIONS->STEPCOUNT = 0;
  _PBAR_DATABASEFUNCTIONS->MAXVALUESET(items);
  keepUp(true);
}

void DLGTOOLKIT::advance(uint32_t items) {
  for (uint32_t n = 0; n < items; ++n) _PBAR_DATABASEFUNCTIONS->ADVANCE();
  keepUp();
}

void DLGTOOLKIT::clear() {
  _PBAR_DATABASEFUNCTIONS->CLEAR();
  _PBAR_DATABASEFUNCTIONS->STEPCOUNT = 0;
  keepUp(true);
}

bool DLGTOOLKIT::stopRequested() {
  keepUp();
  return stop_;
}

void DLGTOOLKIT::keepUp(bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - lastKeptUp_ < kToolkitKeepUpEvery) return;
  lastKeptUp_ = time;
  QCoreApplication::processEvents();
}
