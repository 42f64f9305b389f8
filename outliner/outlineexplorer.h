// OUTLINEEXPLORER: the outliner, the window in which the user files notes into outlines: the
// outline tree (TVOUTLINER) on the left, the notes panel (LVOUTLINER) on the right. At most one
// exists; the shell opens it (QIVSHELLWINDOW::OUTLINEROPEN) in a mode: 1 without the notes
// panel, 2 and 3 with the panel filled from the notes server handed over, 4 the shell's own
// command. It remembers its size (only when told, Save Outliner Size) and the selected item
// (at every closing).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browse/kelexplorerwindow.h"
#include "notes/shell/outliner_window.h"
#include "outliner/lvoutliner.h"
#include "outliner/tvoutliner.h"

class KELMENU;
class QIVSHELLWINDOW;

namespace data {
class DS_NOTES;
}  // namespace data
namespace notes {
class NotesApp;
}  // namespace notes

class OUTLINEEXPLORER : public KELEXPLORERWINDOW, public TreeViewHost, public notes::OutlinerWindow {
  Q_OBJECT
 public:
  static constexpr const char* STATUSTEXT = " Outliner:  Use Drag & Drop to insert Notes and reposition Branches";
  // Why Notes Panel is off in an outliner opened without the query view's notes.
  static constexpr const char* PANELWHYOFF =
      "The Notes Panel shows the Query View's notes: open the Outliner from the Query View (Alt+O)";
  static constexpr int MINWIDTH = 670;
  static constexpr int MINHEIGHT = 400;

  OUTLINEEXPLORER(QIVSHELLWINDOW& shell, data::DS_NOTES* server, int mode);
  ~OUTLINEEXPLORER() override;

  std::unique_ptr<data::DS_NOTES> NOTESERVER;
  // The codes of the listed notes, with empty slots where codes left.
  std::vector<std::string> NOTECODES;
  int SHOWMODE = 0;
  bool PANELVISIBLE = false;
  TVOUTLINER* tree() const { return tree_; }
  LVOUTLINER* list() const { return list_; }

  // ---- notes::OutlinerWindow ----
  void SHOW(int mode) override;
  void LISTVIEWSETUP(data::DS_NOTES* server) override;
  bool LISTVIEWFILLED() const override { return listFilled_; }

  // ---- the code set ----
  // Whether the code is listed; when it is, its slot is emptied.
  bool LISTVIEWNOTECODEEXISTS(const std::string& code);
  // Whether the code is listed, without a change.
  bool noteCodeListed(const std::string& code) const;
  // Puts the code into the first empty slot, or appends it.
  void noteCodeAdd(const std::string& code);

  void LAUNCHNOTES(const std::string& noteCode);

  // ---- TreeViewHost ----
  std::pair<QIcon, QIcon> IMAGEDBF2ICONS(uint16_t stored) const override;
  uint16_t IMAGEINDEX2DBF(uint16_t stored) const override;
  QIcon STATEICON(uint16_t state) const override;
  void INITITEMFOCUSSET(const std::string& focus) override;
  uint16_t labelLimit() const override { return TEXTLIMIT; }
  void POINTERACTIONON() override { KELCREATOR::POINTERACTIONON(); }
  void POINTERACTIONOFF() override { KELCREATOR::POINTERACTIONOFF(); }
  bool labelEditBegins(TreeItem& item, bool asked) override;
  void labelEditEnds(TreeItem& item, const std::string& text) override;
  // Stored image numbers as image indices (1 note card, 2 and 3 folder, 4 and 5 book,
  // 6 library) and back.
  static std::pair<uint16_t, uint16_t> IMAGEDBF2INDEX(uint16_t stored);
  static uint16_t imageIndexToDbf(uint16_t index);

  // ---- commands ----
  void BRANCHPANEL();
  void MOVEUP();
  void MOVEDOWN();
  void ADDSPECIALNOTE();
  void ADDSPECIALTOPIC();
  void WINDOWHELP() override;
  void WINDOWSTATS();
  // The key of an item that is off: Notes Panel says why.
  void commandUnavailable(int itemId, std::string_view event) override;
  void WEBCHECK();
  void WINDOWSIZESAVE();
  void OUTLINER_QUICK_LISTS();
  void OUTLINER_PROJECTS();
  void OUTLINER_TOPICS();
  void OUTLINER_TOOLKIT();
  void OUTLINER_QIV_HELP();
  void OUTLINER_QUIT_QIV_SCRIVLANE();
  // The right-button menus' headings and hint: no operation.
  void DUMMY_OUTLINE() {}
  void DUMMY_BRANCH() {}
  void DUMMY_LINE_ITEM_TOGGLE() {}
  void DUMMY_SPECIAL_FUNCTIONS() {}
  void DUMMY_LEFT_MOUSE_FOR_DRAG_AND_DROP_TO_OUTLINER() {}

  QIV_EVENTS(OUTLINEEXPLORER, KELEXPLORERWINDOW, BRANCHPANEL, MOVEUP, MOVEDOWN, ADDSPECIALNOTE, ADDSPECIALTOPIC,
             WINDOWHELP, WINDOWSTATS, WEBCHECK, WINDOWSIZESAVE, OUTLINER_QUICK_LISTS, OUTLINER_PROJECTS,
             OUTLINER_TOPICS, OUTLINER_TOOLKIT, OUTLINER_QIV_HELP, OUTLINER_QUIT_QIV_SCRIVLANE, DUMMY_OUTLINE,
             DUMMY_BRANCH, DUMMY_LINE_ITEM_TOGGLE, DUMMY_SPECIAL_FUNCTIONS,
             DUMMY_LEFT_MOUSE_FOR_DRAG_AND_DROP_TO_OUTLINER)

  KELMENU* contextMenu() const { return contextMenu_; }
  QIVSHELLWINDOW& SHELL;

 protected:
  void windowClosing() override;

 private:
  notes::NotesApp* const QAPP;  // its notes part: the notes application it was made under, never null
  // The drag hint stands in the status bar while the outliner is the window in front; the
  // shell's own notice comes back while another window has the keys and when it closes.
  void statusText();
  void statusTextEnd();
  std::string shellStanding_;
  // Gives the tree the keyboard, its current item selected.
  void focusTree();

  TVOUTLINER* tree_ = nullptr;
  LVOUTLINER* list_ = nullptr;
  KELMENU* menu_ = nullptr;
  KELMENU* contextMenu_ = nullptr;
  KELMENU* panelMenu_ = nullptr;
  bool listFilled_ = false;
  std::vector<QIcon> images_;  // index 1 first
  QIcon alert_, warning_;
};
