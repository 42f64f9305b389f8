// The shell's exit sequence.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include "app/app_services.h"
#include "app/errormaster.h"
#include "app/kelcreator.h"
#include "app/kelshellwindow.h"
#include "app/kept_edits.h"
#include "app/msgbox.h"
#include "app/usermaster.h"
#include "app/windowmaster.h"
#include "data/datamaster.h"
#include "platform/gui/geometry.h"
#include "platform/table/work_areas.h"

void KELSHELLWINDOW::exitCommand() {
  const OwnCommand own(*this);
  APPEXIT();
}

KELCREATOR* KELSHELLWINDOW::openEditWindow() {
  if (!APP->windowMaster()) return nullptr;
  for (const auto& slot : APP->windowMaster()->SIBGETARRAY()) {
    if (!slot || !slot->window) continue;
    auto* window = dynamic_cast<KELCREATOR*>(slot->window.data());
    if (!window) continue;
    // Text typed into a note's zoom window alone is an open edit too: taken in now, the exit
    // stops for it instead of closing windows and finding it half-way.
    window->takeOverPendingEdits();
    if (window->CLOSEGUARD && window->isEditing()) return window;
  }
  return nullptr;
}

void KELSHELLWINDOW::refuseOpenEdit(KELCREATOR* window) {
  const std::string caption = window ? window->caption() : std::string();
  // A note window's caption quotes its source already ("Source" Detail: EDIT): quoted again, the
  // box would show doubled quotes.
  const std::string named = caption.empty()                          ? std::string()
                            : caption.find('"') != std::string::npos ? " in " + caption
                                                                     : " in \"" + caption + "\"";
  // Its one button says where it leads: a box captioned EXIT whose button only closed the box
  // read as if it would leave the program.
  ERRBOX("OPEN EDIT: Select Save or Cancel" + named + " before you exit.  Nothing has been closed.",
         std::string("EXIT STOPPED"), BoxButtons{{"&BACK TO EDIT", ""}});
  if (window) window->bringToFront();
}

void KELSHELLWINDOW::giveUpForLogout() {
  endingSession_ = true;
  // A box still waiting for an answer would hold the exit inside its own loop.
  for (int guard = 0; guard < 32; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    else modal->close();
    if (QApplication::activeModalWidget() == modal) break;
  }
  while (KELCREATOR* window = openEditWindow()) {
    // What was typed is kept for the next start to offer back; the cancel is a normal end of
    // the session, noted as information, never an error report the next exit offers to mail.
    ERRORMASTER* errors = APP->errorMaster();
    const std::string kept = errors ? app::keepEdit(errors->ERRLOGFOLDER, window->editRecoveryText()) : std::string();
    if (errors)
      errors->INFOLOGWRITE("Session ended: the open edit in \"" + window->caption() +
                           "\" was cancelled; the stored record is unchanged." +
                           (kept.empty() ? std::string() : "  What was typed is kept in " + kept + "."));
    window->RECORDCANCEL();
    // A window whose cancel did not end the edit is not asked again.
    if (openEditWindow() == window) window->SETACTION(KELCREATOR::VIEWING);
  }
}

void KELSHELLWINDOW::SHELLEXITLOGOUT() {
  if (exiting_) return;
  giveUpForLogout();
  SHELLEXIT(false, false);
}

KELSHELLWINDOW::ExitChoice KELSHELLWINDOW::SHELLEXITASK(bool /*pathEditable*/) {
  ExitChoice choice;
  choice.mode = "A";
  return choice;
}

void KELSHELLWINDOW::SHELLEXIT(bool askUser, bool pathEditable) {
  if (exiting_) return;
  // An open edit would be lost: nothing starts until the user has saved or cancelled it.
  if (KELCREATOR* window = openEditWindow()) {
    refuseOpenEdit(window);
    return;
  }
  APP->backgroundTasks(false);
  if (OWINPAINT) removePainting();
  if (!askUser) {
    SHELLEXITBRANCH(true, false, false);
    return;
  }
  const ExitChoice choice = SHELLEXITASK(pathEditable);
  if (choice.mode == "R") {
    // Nothing was closed: the painting and the background tasks come back as they were.
    SHELLEXITRESUME(false);
    return;
  }
  SHELLEXITBRANCH(true, choice.mode == "B", choice.reindex);
}

void KELSHELLWINDOW::SHELLEXITBRANCH(bool flag, bool backup, bool reindex) {
  // The windows go first, so that a window that refuses (an open edit) still has its tables.
  if (APP->windowMaster() && !APP->windowMaster()->SIBCLOSEALL()) {
    refuseOpenEdit(openEditWindow());
    SHELLEXITRESUME(false);
    return;
  }
  xbase::WorkAreas::instance().commitAll();
  xbase::WorkAreas::instance().closeAll();
  if (reindex && APP->dataMaster()) APP->dataMaster()->DBFSYSFILESREINDEX();
  if (backup) SHELLEXITBACKUP();
  else SHELLEXITBASIC(flag);
}

void KELSHELLWINDOW::SHELLEXITBACKUP() {
  const bool complete = APP->dataMaster() && APP->dataMaster()->BACKUPDATA();
  if (!complete) {
    const bool back = MSGBOX(
        "The backup of your data is NOT complete.  Return to the application (to try again or choose "
        "another backup place), or exit without a complete backup?",
        std::string(data::DATAMASTER::BACKUPCAPTION),
        BoxButtons{{"&Return to Application", ""}, {"E&xit without Backup", ""}}, std::string("ALERT"));
    if (back) {
      SHELLEXITRESUME(true);
      return;
    }
  }
  SHELLEXITBASIC(false);
}

void KELSHELLWINDOW::SHELLEXITBASIC(bool /*flag*/) {
  if (APP->windowMaster() && !APP->windowMaster()->SIBCLOSEALL()) {
    refuseOpenEdit(openEditWindow());
    SHELLEXITRESUME(true);
    return;
  }
  if (APP->userMaster()) APP->userMaster()->SHELLSIZESET(shellStateLetter(), shellOrigin(), shellSize());
  exiting_ = true;
  APP->APPEXITSAVE();
  close();
  APP->APPEXIT();
}

void KELSHELLWINDOW::SHELLEXITRESUME(bool tablesClosed) {
  if (tablesClosed) {
    // A rebuild asked for on the way out has erased the system indexes already: they are made
    // again before the system tables open, or every lookup in them would find nothing.
    if (APP->dataMaster()) APP->dataMaster()->DBFSYSFILESCHECK();
    APP->SYSFILES(true, true, true);
  }
  WALLPAPERSETUP(2);
  APP->backgroundTasks(true);
}

std::string KELSHELLWINDOW::shellStateLetter() const {
  if (isMinimized()) return "I";
  if (isMaximized()) return "Z";
  return "N";
}

QPoint KELSHELLWINDOW::shellOrigin() const {
  // USERSHOW moves the frame and sizes the inside: the same two are stored.
  return gui::toBottomLeft(pos(), geometry().height(), screenSize().height());
}

QSize KELSHELLWINDOW::shellSize() const { return geometry().size(); }
