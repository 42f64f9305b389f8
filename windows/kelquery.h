// KELQUERY: the framework's query window, a data window that lists the records of one table
// server and moves through them a page at a time, shows only the tagged records, narrows the
// list to the records a text search found, deletes the current record and opens a zoom list
// over the same server. What only an application knows (its seek and filter controls, add,
// detail, launch, touch, print, export, group delete) is a hook that stays empty here or
// reports itself as missing. KELQUERYMENU is its menu with toolbar and keys; a subclass
// installs it (MENUINSTALL) and sets its title with CAPTIONSET.
//
// The window observes its server: the notification that records were deleted or all tagged
// (10) refreshes an open zoom list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "app/kelcreator.h"
#include "app/kelmenu.h"
#include "resources/menus/KELQueryMenu.h"

class KELQUERYMENU : public KELMENU {
  Q_OBJECT
 public:
  explicit KELQUERYMENU(QObject* owner = nullptr);
};

// What the search dialog hands back when the user searches.
struct SEARCHREQUEST {
  std::string text;  // 1252 bytes, as typed
  bool caseSensitive = false;
  bool wholeWords = false;
  bool allWords = true;  // AND; false: OR
};

class KELQUERY : public KELCREATOR {
  Q_OBJECT
 public:
  static constexpr const char* FULLVIEW = "FULL VIEW";
  static constexpr const char* TAGGEDVIEW = "TAGGED VIEW";
  static constexpr const char* SEARCHEDVIEW = "SEARCHED VIEW ";
  static constexpr const char* NOTAGGEDTEXT = "TAGGING Failed - There are NO Tagged Records";
  static constexpr const char* TAGGEDTEXT = "Current View: Tagged Records (TAGGING Successful)";
  static constexpr const char* SEARCHEDTEXT = "Current View: Filtered to Search Records (SEARCH Successful)";
  // The notification the servers send after deleting records or tagging all of them.
  static constexpr int NOTIFYGROUPCHANGE = 10;

  // The window is bound to server (not owned; closed with the window unless SERVERCLOSE is
  // turned off).
  KELQUERY(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName, data::KELSERVER* server);
  // The window owns its server (a query view opens its own): it goes with the window.
  KELQUERY(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName,
           std::unique_ptr<data::KELSERVER> server);
  ~KELQUERY() override;

  uint16_t PAGESIZE = 5;
  QPointer<KELCREATOR> ZOOMWINDOW;
  bool HASZOOMWINDOW = false;
  bool TAGSTATEON = false;
  bool LOOKUPBUTTONON = false;

  // Creates the query menu and shows it as the window's; false (VALID off) when it could not
  // be made.
  bool MENUINSTALL();
  KELQUERYMENU* queryMenu() const { return menu_; }

  // ---- navigation ----
  bool FILEGOTOP();
  bool FILEGOBOTTOM();
  void FILEPAGEUP();
  // Forward by PAGESIZE; from within the last page the last record stays current.
  void FILEPAGEDOWN();

  // ---- captions and views ----
  // Appends text and " - " to CAPTIONPREFIX and shows the full-view caption.
  void CAPTIONSET(const std::string& text);
  virtual void FILTERCLEAR();
  // Toggles the view of the tagged records (order "Tag", scope "X").
  void TAGSHOW();
  // Tag commands on (tagged view off) or off.
  virtual void TAGMENU(bool on);
  // The text search: false when the user cancelled, typed nothing or nothing matched.
  virtual bool FILESEARCHDLL(const std::string& fieldsText, const std::vector<std::string>& fields);
  // Asks the user what to search for (the file search dialog); nothing when the user cancelled
  // or typed only blanks.
  virtual std::optional<SEARCHREQUEST> SEARCHASK(const std::string& fieldsText);

  // ---- records ----
  // Deletes the current record after the user confirmed (when confirmations are on); false
  // when the user declined or the delete failed.
  virtual bool RECORDDELETE(const std::string& kind);
  virtual std::vector<std::string> FILEDELETEEXCEPTIONSARRAY();
  virtual bool FILEDELETEEXCEPTIONS(const std::vector<std::string>& list);

  // ---- the zoom list ----
  // Focuses the open zoom list, or builds one with make and, when it was built and is valid,
  // readies it (font, size) with prepare and shows it. A zoom list that could not be built
  // leaves ZOOMWINDOW and HASZOOMWINDOW cleared and shows nothing.
  void WINDOWZOOMDLL(const std::function<KELCREATOR*(KELQUERY& owner)>& make,
                     const std::function<void(KELCREATOR& zoom)>& prepare = {});
  // The zoom list tells its owner it has gone.
  void zoomClosed(const KELCREATOR* zoom);

  // A server notification (code as the table sends it).
  virtual void NOTIFY(int code);

  // ---- hooks ----
  virtual void CONTROLSSEEK(bool on);
  virtual void CONTROLSFILTER(bool on);
  virtual void BROWSEREXPOSE() {}
  // A double click in the grid, on the column of that name (upper case as the column names it).
  virtual void BROWSERDOUBLECLICKACTION(const std::string& columnName) { (void)columnName; }
  virtual void RECORDADDNEW() {}
  virtual void WINDOWDETAIL() {}
  virtual void RECORDLAUNCH() {}
  virtual void RECORDTOUCH() {}
  virtual void FILEDELETE() {}
  virtual void FILEPRINT() {}
  virtual void FILEXPORT() {}
  virtual void FILEIMPORTEXCEPTIONS() {}

  QIV_EVENTS(KELQUERY, KELCREATOR, (FILEGOTOP, gotoTopCommand), (FILEGOBOTTOM, gotoBottomCommand), FILEPAGEUP,
             FILEPAGEDOWN, (FILTERCLEAR, filterClearCommand), TAGSHOW, (FILEDELETE, deleteCommand),
             (FILEPRINT, printCommand), (FILEXPORT, exportCommand), (RECORDADDNEW, addNewCommand),
             (WINDOWDETAIL, detailCommand), (RECORDLAUNCH, launchCommand), (RECORDTOUCH, touchCommand))

 protected:
  bool queryClose() override;
  void windowClosing() override;
  // The words of a search as the caption shows them: { "a", "b" }.
  static std::string wordsText(const std::vector<std::string>& words);

 private:
  class Observer;
  // The caption the tagged view replaced, given back when it ends.
  std::string captionBeforeTags_;
  void gotoTopCommand() { FILEGOTOP(); }
  void gotoBottomCommand() { FILEGOBOTTOM(); }
  void deleteCommand() { FILEDELETE(); }
  void printCommand() { FILEPRINT(); }
  void exportCommand() { FILEXPORT(); }
  void addNewCommand() { RECORDADDNEW(); }
  void detailCommand() { WINDOWDETAIL(); }
  void launchCommand() { RECORDLAUNCH(); }
  void touchCommand() { RECORDTOUCH(); }
  void filterClearCommand() { FILTERCLEAR(); }

  KELQUERYMENU* menu_ = nullptr;
  std::unique_ptr<data::KELSERVER> ownedServer_;  // before the observer: it outlives it
  std::unique_ptr<Observer> observer_;
};
