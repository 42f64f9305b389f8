// The desktop: the windows open at the last exit and the auto-open desktop project reopened at
// start, the active project opened from the context menu, clearing the desktop of note windows,
// and the stored window sizes.
#include <algorithm>

#include <QFont>
#include <QPainter>
#include <QPaintDevice>
#include <QMdiSubWindow>

#include "app/autoopen.h"
#include "app/siblings.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/keltoken.h"
#include "data/datamaster.h"
#include "data/ds_projects.h"
#include "notes/shell/qivapp.h"
#include "notes/shell/qivmainmenu.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/event_target.h"
#include "platform/gui/menu.h"
#include "platform/runtime/text_basics.h"
#include "core/window_keys.h"
#include "resources/menus/QIVContextMenu.h"

void QIVAPP::AUTOWINDOWSSAVE() {
  AUTOOPENWINDOWS.clear();
  if (!WINDOWMASTER) return;
  std::vector<std::string> open;
  for (const auto& slot : WINDOWMASTER->SIBGETARRAY())
    if (slot) open.push_back(slot->key);
  const auto holds = [](const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  std::vector<std::string> keys;
  if (startWindowsNotOpened_.empty()) {
    keys = open;
  } else {
    // A damaged table never changes the user's choice of windows: those the start could not
    // open stand where they stood, beside the start's windows still open, then the others.
    for (const std::string& key : startWindows_)
      if ((holds(startWindowsNotOpened_, key) || holds(open, key)) && !holds(keys, key)) keys.push_back(key);
    for (const std::string& key : open)
      if (!holds(keys, key)) keys.push_back(key);
  }
  for (const std::string& key : keys) AUTOOPENWINDOWS += (AUTOOPENWINDOWS.empty() ? "" : ",") + key;
}

bool QIVAPP::AUTOWINDOWSOPEN() {
  if (!shell_) return true;
  startWindows_.clear();
  startWindowsNotOpened_.clear();
  const bool damagedStart = DATAMASTER && !DATAMASTER->damagedTables().empty();
  // The notes table the start found damaged: its box has named the table, so the windows over
  // it are not tried (each would say again, in a box of its own, that it cannot open).
  const bool notesDamaged = damagedStart && NOTESSERVER && !NOTESSERVER->USED();
  if (!AUTOOPENPROJECTS() && !AUTOOPENWINDOWS.empty()) {
    startWindows_ = KELTOKEN(AUTOOPENWINDOWS, std::string(",")).ASARRAY();
    for (const std::string& key : startWindows_) {
      if (key.size() >= 6 && key.compare(key.size() - 6, 6, "ADDNEW") == 0) continue;
      const bool note = key.rfind(windowkeys::NOTE, 0) == 0;
      if (note && notesDamaged) {
        startWindowsNotOpened_.push_back(key);
        continue;
      }
      if (key == windowkeys::N_QUERY) shell_->NOTESQUERYAPP();
      else if (key == windowkeys::TOPICS) shell_->APPTOPICS();
      else if (key == windowkeys::LISTS) shell_->APPLISTS();
      else if (note) shell_->NOTESDETAIL(key);
      else continue;
      // A window that did not open over a damaged table of its own has said so.
      if (damagedStart && WINDOWMASTER && !WINDOWMASTER->SIBFIND(key)) startWindowsNotOpened_.push_back(key);
    }
    AUTOOPENWINDOWS.clear();
  }
  if (AUTOOPENQUERYVIEW && !notesDamaged) shell_->NOTESQUERYAPP();
  // A window opened by itself at start that the program does not hold (a smaller program of
  // the tests) is left out without a word: the user asked for nothing.
  const WindowClass* lists = WindowRegistry::opener<WindowClass>(windownames::WINQUICKLIST);
  if (AUTOOPENQUICKLIST && lists && *lists) shell_->APPLISTS();
  shell_->placeStartWindows();
  if (AUTOHELP && AUTOHELP->OPEN("A")) shell_->APPHELPQUICK("A");
  return true;
}

bool QIVAPP::AUTOOPENPROJECTS() {
  if (AUTOOPENPROJECT.empty()) return false;
  return AUTOOPENPROJECTSUB(AUTOOPENPROJECT, "Auto-Opening");
}

bool QIVAPP::AUTOOPENPROJECTSUB(const std::string& project, const std::string& verb) {
  data::DS_PROJECTS* projects = projectsServer();
  if (!projects || !projects->USED()) return false;
  const std::vector<std::string> keys = projects->NOTESASARRAY(projects->FORMAT(project));
  if (keys.empty()) return false;
  MSG24(verb + " Desktop Project " + text::upper(project));
  DESKTOPCLEAR();
  if (shell_)
    for (const std::string& key : keys) shell_->NOTESDETAIL(text::trim(key));
  return true;
}

void QIVAPP::DESKTOPACTIVATE() {
  if (ACTIVEPROJECT.empty() || ACTIVEPROJECT == data::DS_PROJECTS::NONE_NAME) {
    MSG24("NO Active Desktop Project has been set (<NONE>)");
    return;
  }
  AUTOOPENPROJECTSUB(ACTIVEPROJECT, "Activating");
}

void QIVAPP::DESKTOPCLEAR() {
  if (WINDOWMASTER) WINDOWMASTER->SIBCLOSEALLTYPE(windowkeys::NOTE, {windowkeys::N_QUERY, windowkeys::N_ADDNEW});
}

void QIVAPP::desktopProjectsCommand() {
  if (shell_) shell_->APPPROJECTS();
}

void QIVAPP::desktopExitCommand() {
  if (shell_) shell_->APPEXIT();
}

bool QIVAPP::DESKTOPMENU(uint32_t itemId) {
  // The item of that id in the desktop's context menu runs by its event's name; its heading and
  // every id of another menu run nothing here.
  static const gui::DispatchTable<QIVAPP> desktopCommands = QIV_EVENT_TABLE(
      QIVAPP, DESKTOPCLEAR, (APPPROJECTS, desktopProjectsCommand), DESKTOPACTIVATE, (APPEXIT, desktopExitCommand));
  static const gui::MenuSpec desktopMenu = gui::MenuSpec::load(menus::QIVContextMenu::NAME);
  const std::string event = desktopMenu.eventOf(static_cast<int>(itemId));
  return !event.empty() && desktopCommands.run(*this, event);
}

QSize QIVAPP::SIZEVALIDATE(const std::string& which) const {
  QSize stored;
  if (which == "Z") stored = ZOOMWINSIZE;
  else if (which == "O") stored = OUTLINERSIZE;
  else if (which == "Q") stored = QUICKLISTSIZE;
  const QSize canvas = shell_ ? shell_->canvasSize() : stored;
  return QSize(std::min(stored.width(), canvas.width()), std::min(stored.height(), canvas.height()));
}

// ---- the title on the shell's background ---------------------------------------------------

namespace {

// Placement flags of the title: 1 centred, 2 right, 4 centred vertically, 8 bottom, 16 broken
// into lines, 32 one line; none is left and top.
int shellTitleAlignment(int64_t flags) {
  int alignment = (flags & 1) ? Qt::AlignHCenter : (flags & 2) ? Qt::AlignRight : Qt::AlignLeft;
  alignment |= (flags & 4) ? Qt::AlignVCenter : (flags & 8) ? Qt::AlignBottom : Qt::AlignTop;
  if ((flags & 16) && !(flags & 32)) alignment |= Qt::TextWordWrap;
  return alignment;
}

}  // namespace

void QIVAPP::SHELLWINDOWWRITE(QPainter& painter, const QRect& client) const {
  auto element = [this](std::size_t n) { return n < SHELLTEXTARRAY.size() ? SHELLTEXTARRAY[n] : ::Value(); };
  const QString text = QString::fromStdString(element(0).asText());
  const int points = static_cast<int>(element(1).asNumber());
  const std::string textCode = element(2).asText();
  const std::string shadowCode = element(3).asText();
  const int alignment = shellTitleAlignment(static_cast<int64_t>(element(4).asNumber()));

  painter.save();
  QFont font(QStringLiteral("Times New Roman"));
  font.setBold(true);
  font.setItalic(true);
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
  font.setPixelSize(std::max(1, points * dpi / 72));
  painter.setFont(font);
  const QColor shadow = shadowCode == "D"   ? QColor(50, 50, 50)
                        : shadowCode == "L" ? QColor(200, 200, 200)
                                            : QColor(0, 0, 0);
  const QColor colour = textCode == "T"   ? QColor(255, 100, 50)
                        : textCode == "B" ? QColor(0, 0, 255)
                        : textCode == "K" ? QColor(0, 0, 0)
                                          : QColor(255, 255, 255);
  painter.setPen(shadow);
  painter.drawText(client.translated(-7, -27), alignment, text);
  painter.setPen(colour);
  painter.drawText(client.translated(-10, -30), alignment, text);
  painter.restore();
}
