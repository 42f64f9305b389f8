// WINQUICKLIST: the quick lists, the user's reminder lists ("pre-Notes", "People to eMail" ...),
// one tree (QLISTTREEVIEW) over QLists.dbf in a child window of the shell under the key
// "LISTS". An empty table is seeded with the standard lists (and one named after the company
// recorded at installation); every change is written at once, there is no save and no edit
// mode. The window reopens on the item selected when it closed (QUICKLISTFOCUS) and, after
// "Save Window Size", in the size it had (QUICKLISTSIZE). An item's text can start a new note or
// a new topic.
//
// _WINQUICKLIST is its layout class (resources/layouts/_winQuickList.layout), LISTMENU its menu
// (resources/menus/ListMenu.menu), LISTCONTEXTMENU the tree's right-button menu
// (resources/menus/ListContextMenu.menu).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <QIcon>

#include "app/kelmenu.h"
#include "browse/keltreeviewwindow.h"
#include "outliner/qlisttreeview.h"
#include "resources/layouts/_winQuickList.h"
#include "resources/menus/ListContextMenu.h"
#include "resources/menus/ListMenu.h"

namespace notes {
class NotesApp;
}  // namespace notes

class LISTMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit LISTMENU(QObject* owner = nullptr);
};

class LISTCONTEXTMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit LISTCONTEXTMENU(QObject* owner = nullptr);
};

class _WINQUICKLIST : public KELTREEVIEWWINDOW, public layouts::_winQuickList {
  Q_OBJECT
 public:
  _WINQUICKLIST(gui::ShellWindow* owner, const PARAMSWINDOW& params);
};

class WINQUICKLIST : public _WINQUICKLIST {
  Q_OBJECT
 public:
  static constexpr const char* ROOTTITLE = "Quick Lists";
  // The window's own letter for its quick help and for the items it hands to a new note or topic.
  static constexpr const char* WINDOWCODE = "L";

  WINQUICKLIST(gui::ShellWindow* owner, const PARAMSWINDOW& params);
  ~WINQUICKLIST() override;

  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null

  QLISTTREEVIEW* tree() const { return _TV_QUICKLIST; }
  LISTMENU* listMenu() const { return menu_; }
  LISTCONTEXTMENU* contextMenu() const { return context_; }

  // ---- images: every item a closed folder, open when selected; state 1 alert, 2 warning ----
  // The image list's {image, selected image} of a stored image number: the folders, always.
  static std::pair<uint16_t, uint16_t> IMAGEDBF2INDEX(uint16_t stored);
  std::pair<QIcon, QIcon> IMAGEDBF2ICONS(uint16_t stored) const override;
  uint16_t IMAGEINDEX2DBF(uint16_t stored) const override;
  QIcon STATEICON(uint16_t state) const override;
  void INITITEMFOCUSSET(const std::string& focus) override;
  // A list print (code type "1") through the output writer.
  std::unique_ptr<PARAMSPRINT> PRINTPARAMSGET() override;

  void WINDOWHELP() override;
  void WINDOWSTATS();
  // Keeps the window's size for the next opening (QUICKLISTSIZE).
  void WINDOWSIZESAVE();
  void ADDSPECIALNOTE();
  void ADDSPECIALTOPIC();
  // The headings of the context menu do nothing.
  void DUMMY_LIST_VIEW() {}
  void DUMMY_CURRENT_LIST() {}
  void DUMMY_LIST_ITEM_TOGGLE() {}
  void DUMMY_SPECIAL_FUNCTIONS() {}

  // "Quick Lists" names this window: it comes to the front (the shell's command would say so
  // again).
  void APPLISTS() { bringToFront(); }
  // The application's quick help, from this window's menu.
  void helpQuickCommand();

  QIV_EVENTS(WINQUICKLIST, _WINQUICKLIST, WINDOWSTATS, WINDOWSIZESAVE, ADDSPECIALNOTE, ADDSPECIALTOPIC, DUMMY_LIST_VIEW,
             DUMMY_CURRENT_LIST, DUMMY_LIST_ITEM_TOGGLE, DUMMY_SPECIAL_FUNCTIONS, APPLISTS,
             (APPHELPQUICK, helpQuickCommand))

 protected:
  void windowClosing() override;
  void resizeEvent(QResizeEvent* event) override;
  // SHOW: the first time the window shows, the quick help "L" when it is marked to open by itself.
  void showEvent(QShowEvent* event) override;

 private:
  LISTMENU* menu_ = nullptr;
  LISTCONTEXTMENU* context_ = nullptr;
  QIcon closed_;
  QIcon open_;
  QIcon alert_;
  QIcon warning_;
  // The tree's margins inside the window as the layout drew them: the tree follows the window.
  QMargins treeMargins_;
  bool shownOnce_ = false;
};
