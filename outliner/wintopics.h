// WINTOPICS: the topics window, the code-table editor on the topics (type "AT"): a topic is
// added, renamed (unique in upper case, trimmed, at most 40 characters), deleted with its note
// links, merged into another (its links move), printed as a list, reported by usage in the
// reporter window, exported to and imported from a topics file. While it is open the
// application knows it (TOPICSVISIBLE); when it closes after a change, the note windows and the
// application's topics list learn of it. A merge tells them at once.
#pragma once

#include <memory>
#include <string>

#include "outliner/winsystables.h"

namespace gui {
class Menu;
}
namespace notes {
class NotesApp;
}

class WINTOPICS : public WINSYSTABLES {
  Q_OBJECT
 public:
  static constexpr const char* TYPE = "AT";
  static constexpr const char* INFOTEXT = "Topics to define your Notes";
  static constexpr const char* DISABLEDTEXT = "OPEN EDIT disables Topics Management";
  static constexpr const char* NODESCRIPTION = "Enter a Description for this Topic.";
  static constexpr const char* NOTUNIQUE = "Enter a unique Description (Topic already exists).";
  static constexpr const char* REPORTPREPARING = "Preparing Topic Usage Report...";
  static constexpr const char* REPORTID = "RPTTOPICS";
  static constexpr const char* REPORTSUBTITLE = "TOPICS USAGE REPORT";
  static constexpr const char* MERGECAPTION = "TOPICS MANAGEMENT: Merge Two Topics";

  WINTOPICS(gui::ShellWindow* owner, const PARAMSWINDOW& params);
  ~WINTOPICS() override;

  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null

  bool TOPICSCHANGED = false;
  std::string DESCSTORED;  // upper-cased, trimmed description as last read or written

  void DATAFILEREAD() override;
  bool DATAFILEWRITE() override;
  bool RECORDVALIDATE() override;
  // The highlighted topic and its links, under the link table's lock.
  void RECORDDELETETOPIC();
  long MERGEACTION(const std::string& code) override;
  void FILEPRINT() override { FILEPRINTDLL(TYPE); }
  void FILEREPORT();
  // Import or export of the topics file, as the user chooses.
  void FILEXPORT();
  void WEBCHECK();
  void WINDOWHELP() override;
  void WINDOWSTATS() { WINDOWSTATSFILE("Topics (Keywords)"); }
  // The information line: 1 the topics' own, else the disabled one.
  void MESSAGE(int n);

  // The grid's context menu: add (not while a record is open), delete, the grid's options; its
  // headings run nothing.
  void gridAddNew();
  void gridLines();
  void gridGreenbar();
  void STYLEAPPLY();
  void DUMMY_RECORD_DETAIL() {}
  void DUMMY_BROWSER_OPTIONS() {}

  QIV_EVENTS(WINTOPICS, WINSYSTABLES, (RECORDDELETE, RECORDDELETETOPIC), FILEREPORT, FILEXPORT, WEBCHECK, WINDOWSTATS,
             (DUMMY___ADD_NEW, gridAddNew), (DUMMY___DELETE, RECORDDELETETOPIC), (DUMMY___GRID_LINES, gridLines),
             (DUMMY___GREENBAR, gridGreenbar), STYLEAPPLY, DUMMY_RECORD_DETAIL, DUMMY_BROWSER_OPTIONS)

 protected:
  void mergeDone() override;
  void windowClosing() override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The import of the open file (its ID line read); answers whether it was one.
  bool importFile(const std::string& path);
  bool exportFile(const std::string& path);
  void tipsSet();

  gui::Menu* gridMenu_ = nullptr;
  bool shownOnce_ = false;
};
