// KELDETAIL: the detail window proper. It shows the detail menu (KELDETAILMENU) in the shell's
// bars while it is active, starts on an existing record (viewing) or on a new one (adding,
// optionally as a duplicate that opens 20 pixels right and 5 up of where it was made), counts
// its open add or edit in the application (which greys the shell's edit-dependent items),
// switches its menu items per state, and after a new record was saved answers to the key of that
// record (PTRID + MASTERCODE) and asks the query window of its data to refresh.
//
// A subclass sets LOCKREC (0 for a new record) and its own state, then calls INITBASIC; it
// provides CAPTIONPREFIXSET, RECORDVALIDATE and, for a new record, MASTERCODE in its
// DATAFILEWRITE.
//
// A window that really closes during an add or edit (its close guard off) gives up its record
// lock and its open-edit count then, each exactly once.
#pragma once

#include <string>
#include <string_view>

#include "windows/keldetailcombo.h"

class KELDETAILMENU;

class KELDETAIL : public KELDETAILCOMBO {
  Q_OBJECT
 public:
  static constexpr const char* ENCRYPTTIP = "Open Edit disables Encryption";

  KELDETAIL(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName, data::KELSERVER* server);
  ~KELDETAIL() override;

  // The window's start on LOCKREC: viewing when it is above 0 (VALID only when the record is
  // there and not deleted), else adding with the caption "ADD" or "DUPLICATE" + " NEW Note" +
  // captionText.
  virtual void INITBASIC(const std::string& captionText);

  bool RECORDEDIT() override;
  void RECORDVIEW() override;
  // A command that is off while the window adds or edits (delete, print, close...) says why, as
  // a refused close does.
  void commandUnavailable(int itemId, std::string_view event) override;
  bool RECORDSAVE() override;
  void RECORDCANCEL() override;
  void RECORDADDNEWREFRESH() override;

  // Hooks: a duplicate copies its template into the controls and answers true; a new record's
  // controls are preset; the record is printed.
  virtual bool RECORDDUPLICATECOPY() { return false; }
  virtual void RECORDADDNEWINIT() {}
  virtual void RECORDPRINT() {}
  // Provided by subclasses with a browser.
  virtual void BROWSERPOPUPADD();
  virtual void BROWSERPOPUPDEL();

  KELDETAILMENU* detailMenu() const { return menu_; }
  // The window's add or edit is counted in the application.
  bool editCounted() const { return editCounted_; }

  QIV_EVENTS(KELDETAIL, KELDETAILCOMBO, (RECORDPRINT, printCommand))

 protected:
  void windowClosing() override;
  // Enables or greys the items of the window's menu.
  void itemsEnabled(std::initializer_list<int> ids, bool on);

 private:
  void printCommand() { RECORDPRINT(); }
  void countEdit();
  void uncountEdit();

  KELDETAILMENU* menu_ = nullptr;
  bool editCounted_ = false;
};
