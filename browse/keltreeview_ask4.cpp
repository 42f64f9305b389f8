// The tree view's ask-for dialogs and the windows it asks the shell to open for a branch.
#include <string>
#include <vector>

#include "app/app_services.h"
#include "app/kelshellwindow.h"
#include "app/windowmaster.h"
#include "browse/dlgexplorerask4.h"
#include "browse/keltreeview.h"
#include "core/sysid.h"
#include "core/value.h"
#include "core/window_keys.h"

// ---- ask-for dialogs -----------------------------------------------------------------------

bool KELTREEVIEW::ASK4(const ASK4PARAMS& params) {
  WORKTEXT.clear();
  DLGEXPLORERASK4 dialog(dialogOwner(), params, OWNER.labelLimit());
  const int result = dialog.showModal();
  // The text is kept whatever ended the dialog, so WORKTEXT alone does not tell an accepted answer
  // from a cancelled one: ASK4RENAME and ASK4SEARCH read it only after a true return, which needs
  // a result of exactly 1.
  WORKTEXT = dialog.TEXTGET();
  return result == 1;
}

bool KELTREEVIEW::ASK4MSG(const std::string& message) {
  std::string caption = ROOTITEM ? ROOTITEM->node.title : std::string();
  if (app::AppServices* app = app::services(); app && app->identity())
    caption = app->identity()->NAMETITLE() + " " + caption;
  const bool answer = ASK4({"OK", caption, message, "", true});
  // A message asks for no text; clearing WORKTEXT keeps what the dialog held from being read later
  // as an answer.
  WORKTEXT.clear();
  return answer;
}

bool KELTREEVIEW::ASK4DELETE(TreeItem* item) {
  // Null is refused before the option is read: with CONFIRMDELETIONS off the answer is true
  // without a dialog, and a null item must not get it.
  if (!item) return false;
  if (app::AppServices* app = app::services(); app && !app->options().CONFIRMDELETIONS) return true;
  const std::string name = item->node.title;
  std::string caption;
  std::string message;
  if (ISTITLE(item)) {
    const std::string section = TOPLEVELNAMESGET(item)[0];
    caption = "Erase from " + section;
    message = "Remove \"" + name + "\" from " + section + "?";
  } else if (ISEXCEPTION(item)) {
    caption = "Erase outline item";
    message = "Remove Item \"" + name + "\"?";
  } else {
    caption = "Erase outline branch and all branches under it";
    message = "Remove \"" + name + "\" and below?";
  }
  // Its letter is M: Alt+R renames in the outliner, and Alt+E exports.
  return ASK4({"RE&MOVE", caption, message, "", true, true});
}

TreeItem* KELTREEVIEW::ASK4EXPORT(TreeItem* item, const std::string& outlineName) {
  if (!ASK4VALIDATE(item)) return nullptr;
  if (!ASK4(
          {"EXPORT", "EXPORT OUTLINE AS TEMPLATE", "Create Template from \"" + outlineName + "\" Outline?", "", true}))
    return nullptr;
  // outlineName only fills the question; the object returned is looked up from item.
  return TOPLEVELOBJECTSGET(item).second;
}

// An empty result means there is nothing to rename: the item was refused, the dialog was
// cancelled, or an empty text was accepted. A caller cannot tell these apart.
std::string KELTREEVIEW::ASK4RENAME(TreeItem* item) {
  if (!ASK4VALIDATE(item)) return {};
  if (ISEXCEPTION(item)) {
    ACTIONDISALLOWED("RENAME", "Note");
    return {};
  }
  const std::string name = item->node.title;
  std::string caption;
  if (ISTITLE(item)) caption = "Change " + TOPLEVELNAMESGET(item)[0] + " Title";
  else if (ISLEVEL(item)) caption = "Change Branch name";
  else return {};
  if (!ASK4({"RENAME", caption, "Rename \"" + name + "\" to:", name, false})) return {};
  return WORKTEXT;
}

std::string KELTREEVIEW::ASK4SEARCH(const std::string& what) {
  // The last search text is proposed again. The new answer is only returned: BRANCH_SEARCH reads
  // SEARCHTEXT, so it has to be stored there before that search runs.
  const std::string proposed = SEARCHTEXT.empty() ? std::string("TEXT") : SEARCHTEXT;
  const std::string rootText = ROOTITEM ? ROOTITEM->node.title : std::string();
  if (!ASK4({"SEARCH", "Find text in " + rootText,
             "Search \"" + what + "\" and below for TEXT (case not important):", proposed, false}))
    return {};
  return WORKTEXT;
}

bool KELTREEVIEW::ASK4VALIDATE(TreeItem*) { return false; }

void KELTREEVIEW::ACTIONDISALLOWED(const std::string& action, const std::string& kind) {
  status(action + " is not allowed for " + kind);
}

bool KELTREEVIEW::ADDSPECIAL(const std::string& kind, uint16_t check, const std::string& windowCode) {
  TreeItem* item = selectedItem();
  if (!item) return false;
  // A check of 0 lets an exception item through; anything above 0 refuses it with a status text.
  if (check > 0 && ISEXCEPTION(item)) {
    status("NOTE cannot \"Add New " + kind + " from Branch\" ... use Outline Titles");
    return false;
  }
  if (item->node.title.empty()) return false;
  app::AppServices* app = app::services();
  if (!app) return false;
  // Only the exact kind "Note" goes to the notes window; any other kind takes the topics window,
  // both in the test below and in the call at the end.
  const bool note = kind == "Note";
  const std::string key = note ? windowkeys::N_ADDNEW : windowkeys::TOPICS;
  if (app->windowMaster() && app->windowMaster()->ISOPENED(key)) {
    // The hand-over is left only for a window that will open: a stale one would fill the next
    // new note.
    status(std::string(note ? "ADD NEW Note" : "TOPICS") + " Window is already opened.  New " + kind +
           " CANNOT be inserted.");
    return false;
  }
  const std::vector<std::string> names = TOPLEVELNAMESGET(item);
  // The hand-over is five values told apart by position, the first built from kind: "Note" gives
  // "AddNoteSpecial". names must hold at least three entries, since index 2 is read.
  app->handOver() = ::Value(::Array{::Value("Add" + kind + "Special"), ::Value(item->node.title), ::Value(names[0]),
                                    ::Value(names[2]), ::Value(windowCode)});
  auto* shell = dynamic_cast<KELSHELLWINDOW*>(app->SHELLWINGET());
  if (!shell) return false;
  if (note) shell->NOTESADDNEW();
  else shell->APPTOPICS();
  return true;
}
