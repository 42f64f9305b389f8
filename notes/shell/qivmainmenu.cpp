#include "notes/shell/qivmainmenu.h"

#include "app/windowmaster.h"
#include "notes/shell/qivapp.h"

QIVMAINMENU::QIVMAINMENU(QObject* owner) : KELMAINMENU(menus::QIVMainMenu::NAME, owner) {}

void QIVMAINMENU::EDITITEMS(int mode) {
  QIVAPP* app = QIVAPP::running();
  const bool topicsOpen = app && app->TOPICSVISIBLE && app->WINDOWMASTER;
  if (mode == 1) {
    if (topicsOpen) app->WINDOWMASTER->SIBENABLE("TOPICS");
    ENABLEITEM(menus::QIVMainMenu::APPTOPICS);
  } else {
    if (topicsOpen) app->WINDOWMASTER->SIBDISABLE("TOPICS");
    DISABLEITEM(menus::QIVMainMenu::APPTOPICS);
  }
}

QIVCONTEXTMENU::QIVCONTEXTMENU(QObject* owner) : KELMENU(menus::QIVContextMenu::NAME, owner) {}
