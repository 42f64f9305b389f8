/*
 * Builds the shell's main and context menus from their menu tables, gives the main toolbar its
 * short captions, and switches the topics item together with an open topics window.
 */
#include "notes/qivmainmenu.h"

#include <QAction>
#include <QToolBar>

#include "app/windowmaster.h"
#include "notes/qivapp.h"

namespace {

// The toolbar's caption under each image (shorter than the menu's own captions).
struct ButtonCaption {
  int id;
  const char* caption;
};
constexpr ButtonCaption kButtonCaptions[] = {
    {QIVMAINMENU::QUERYVIEW, "Query View"}, {QIVMAINMENU::TOPICS, "Topics"},
    {QIVMAINMENU::OUTLINER, "Outliner"},    {QIVMAINMENU::LISTS, "Quick Lists"},
    {QIVMAINMENU::PROJECTS, "Projects"},    {QIVMAINMENU::TOOLKIT, "ToolKit"},
    {QIVMAINMENU::WEB, "Web"},              {QIVMAINMENU::SUGGESTIONS, "Suggestions"},
    {QIVMAINMENU::HELP, "Help"},            {QIVMAINMENU::EXIT, "Exit"},
};

}  // namespace

QIVMAINMENU::QIVMAINMENU(QObject* owner) : KELMAINMENU("QIVMainMenu", owner) {
  QToolBar* bar = toolBar();
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // An id without an action is skipped, so an item absent from the menu table does no harm here.
  for (const ButtonCaption& button : kButtonCaptions)
    if (QAction* a = action(button.id)) a->setIconText(QString::fromLatin1(button.caption));
  // The table cannot keep the blank this tip ends with.
  if (QAction* a = action(QUERYVIEW)) a->setToolTip(QStringLiteral("Open Query View into Notes Library "));
}

void QIVMAINMENU::EDITITEMS(int mode) {
  QIVAPP* app = QIVAPP::running();
  // The window master is reached through the running application. Without one, or with no topics
  // window showing, the menu item alone is switched.
  const bool topicsOpen = app && app->TOPICSVISIBLE && app->WINDOWMASTER;
  if (mode == 1) {
    if (topicsOpen) app->WINDOWMASTER->SIBENABLE("TOPICS");
    ENABLEITEM(TOPICS);
  } else {
    if (topicsOpen) app->WINDOWMASTER->SIBDISABLE("TOPICS");
    DISABLEITEM(TOPICS);
  }
}

QIVCONTEXTMENU::QIVCONTEXTMENU(QObject* owner) : KELMENU("QIVContextMenu", owner) {}
