// KELCOMBO: the framework's code-table window, a window that shows one record of a code table
// beside a browse list of the same server (the subclass's) and edits it: paging through the
// server, its menu KELCOMBOMENU switched between viewing (navigation, add, delete, print,
// report, import and export, close) and editing (save and cancel only), the browse list
// disabled while a record is open so that it cannot move the server, a deletion the user
// confirms, and the check that a new or changed code is unique.
//
// Saving and cancelling are the detail-combo window's (KELDETAILCOMBO): a cancelled add returns
// to the record the server stands on and the window stays open. An open add or edit is not
// counted among the application's open edits: the shell greys its topics item and disables the
// topics window while one is counted, and this window is the topics window's base.
//
// A subclass provides the add command (RECORDADDNEW: ADDING, then RECORDEDIT), RECORDVALIDATE,
// RECORDLOOKUP, RECORDADDNEWREFRESH, the browse list (BROWSERDISABLE, BROWSERENABLE,
// BROWSERREFRESH) and the commands the menu leaves to it: delete, report, import and export,
// web check, statistics.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/kelmenu.h"
#include "resources/menus/KELComboMenu.h"
#include "windows/keldetailcombo.h"

class KELCOMBOMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit KELCOMBOMENU(QObject* owner = nullptr);
};

class KELCOMBO : public KELDETAILCOMBO {
  Q_OBJECT
 public:
  static constexpr const char* PRINTMISSINGTEXT = "FILE PRINTING Functions incomplete...";

  // The window starts with its menu (VALID only when it could be made) and a close guard: it
  // does not close while a record is open.
  KELCOMBO(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName, data::KELSERVER* server);
  ~KELCOMBO() override;

  std::string TITLE;   // the code table's name: the caption of the delete question
  std::string SCOPER;  // the code type the subclass scopes the table to
  uint16_t PAGESIZE = 5;

  KELCOMBOMENU* comboMenu() const { return menu_; }

  // ---- navigation ----
  bool FILEGOTOP();
  bool FILEGOBOTTOM();
  void FILEPAGEUP();
  // Forward by PAGESIZE; from within the last page the last record stays current.
  void FILEPAGEDOWN();

  // ---- the record ----
  // Menu to editing, the caption + "ADD NEW" (adding) or + "EDIT" (editing, under the record
  // lock; a refused lock reads the record back and views it), the browse list disabled.
  bool RECORDEDIT() override;
  // Menu to viewing, caption + "VIEW", the browse list enabled and refreshed.
  void RECORDVIEW() override;
  // Deletes the current record (after the user confirmed, when confirmations are on) under its
  // lock; text names it in the question. False when declined or refused.
  bool RECORDDELETE(const std::string& text, int32_t activity);
  // False, with the status-bar error, when the code is not empty, is not the record's own
  // (MASTERCODE) and the order holds it already.
  virtual bool RECORDVALIDATEUNIQUE(const std::string& code, const std::string& order);
  virtual void FILEPRINT();

  // ---- the subclass's browse list ----
  virtual void BROWSERDISABLE();
  virtual void BROWSERENABLE();
  void BROWSERREFRESH() override;

  // The Exit item: the application's exit, as every other Exit item runs it.
  void TOPICS_EXIT_QIV_SCRIVLANE();

  QIV_EVENTS(KELCOMBO, KELDETAILCOMBO, (FILEGOTOP, topCommand), (FILEGOBOTTOM, bottomCommand), FILEPAGEUP, FILEPAGEDOWN,
             (FILEPRINT, printCommand), TOPICS_EXIT_QIV_SCRIVLANE)

 protected:
  // Enables or greys items of the window's menu.
  void itemsEnabled(std::initializer_list<int> ids, bool on);

 private:
  void topCommand() { FILEGOTOP(); }
  void bottomCommand() { FILEGOBOTTOM(); }
  void printCommand() { FILEPRINT(); }

  KELCOMBOMENU* menu_ = nullptr;
};
