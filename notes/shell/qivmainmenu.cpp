/*
 * Builds both menus by handing their table names to the base classes, and lets EDITITEMS switch
 * the topics item together with an open topics window.
 */
#include "notes/shell/qivmainmenu.h"

#include "app/app_services.h"
#include "app/windowmaster.h"
#include "notes/shell/notes_app.h"
#include "core/window_keys.h"

QIVMAINMENU::QIVMAINMENU(QObject* owner) : KELMAINMENU(menus::QIVMainMenu::NAME, owner) {}

void QIVMAINMENU::EDITITEMS(int mode) {
  // Without a running notes application the window part is skipped and the menu item alone is
  // switched.
  const notes::NotesApp* notes = notes::NotesApp::running();
  // The topics window, when it is open.
  WINDOWMASTER* topics = notes && notes->TOPICSVISIBLE ? app::services()->windowMaster() : nullptr;
  if (mode == 1) {
    if (topics) topics->SIBENABLE(windowkeys::TOPICS);
    ENABLEITEM(menus::QIVMainMenu::APPTOPICS);
  } else {
    if (topics) topics->SIBDISABLE(windowkeys::TOPICS);
    DISABLEITEM(menus::QIVMainMenu::APPTOPICS);
  }
}

QIVCONTEXTMENU::QIVCONTEXTMENU(QObject* owner) : KELMENU(menus::QIVContextMenu::NAME, owner) {}
