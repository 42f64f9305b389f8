/*
 * Runs the outline tree's menu commands, template work, drafts, and drag and drop. A menu command
 * enters at BRANCH_ACTION, which takes the selected item, asks what must be asked and hands over
 * to a branch method of the base class or to a template, export or draft method here. A drag
 * leaves startDrag as a path of names, not as a pointer; on the drop, MOUSEUPACTION looks that
 * path up again and calls MOUSEUPTREEVIEW, while a note from the panel goes to MOUSEUPLISTVIEW.
 * Writes can rebuild rows, so item pointers taken before one are not used after it unless they are
 * looked up again.
 */
#include "outliner/tvoutliner.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QMouseEvent>

#include "app/app_services.h"
#include "app/dlgoptions.h"
#include "app/msgbox.h"
#include "core/sysid.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "data/ds_outlines.h"
#include "data/outline_draft.h"
#include "data/outline_drop.h"
#include "data/tree_branch_copy.h"
#include "notes/shell/dlgnotesoutput.h"
#include "notes/shell/notes_app.h"
#include "output/paramsprint.h"
#include "outliner/outlineexplorer.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/text_basics.h"

namespace {

// Marks a drop completion as running for as long as it lives, whatever ends it.
class OutlinerDropGuard {
 public:
  explicit OutlinerDropGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~OutlinerDropGuard() { flag_ = false; }
  // Copying is forbidden because the copy's destructor would clear the flag while the first
  // guard's drop is still running.
  OutlinerDropGuard(const OutlinerDropGuard&) = delete;
  OutlinerDropGuard& operator=(const OutlinerDropGuard&) = delete;

 private:
  // A reference to the caller's flag, so the flag must outlive the guard.
  bool& flag_;
};

// Falls back to "QIV" when no services or no identity exist, so the template dialog has a title in
// that case too.
std::string outlinerNameTitle() {
  app::AppServices* app = app::services();
  return app && app->identity() ? app->identity()->NAMETITLE() : std::string("QIV");
}

// Empty without a data master. TVBRANCHEXPORT puts the file name straight after this text and adds
// no separator; with an empty folder the dialog is offered the bare file name.
std::string outlinerDownloadFolder() {
  app::AppServices* app = app::services();
  return app && app->dataMaster() ? app->dataMaster()->PATHWEB() : std::string();
}

}  // namespace

TVOUTLINER::TVOUTLINER(OUTLINEEXPLORER& owner, QWidget* parent) : KELTREEVIEW(owner, parent), WINDOW(owner) {
  // The library's sections keep their own look: the line-item toggles leave them alone, and a
  // new item is named in the ask-for dialog, not in place.
  TOPLEVELCHANGES = false;
  EDITNEWLABEL = false;
  setDragEnabled(true);
  setAcceptDrops(true);
  // Qt's own drop line stays off because dragMoveEvent marks the target row through
  // setDropHighlight.
  setDropIndicatorShown(false);
  // DragDrop rather than InternalMove: the latter takes drags from this widget alone and would
  // refuse notes coming from the panel.
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

// ---- branch actions --------------------------------------------------------------------------

void TVOUTLINER::BRANCH_ACTION(uint16_t action) {
  // Action numbers: 1 create an outline, 2 rename, 3 output a draft, 4 delete, 5 add new, 6
  // search, 7 export. Other numbers do nothing, and so does a call with no item selected.
  TreeItem* item = selectedItem();
  if (!item) return;
  // Search comes before the root test because it may start from the root; all the other actions
  // need a section or something below one.
  if (action == 6) {
    const std::string answer = ASK4SEARCH(item->node.title);
    if (answer.empty()) return;
    // An empty answer has already returned, so a cancelled search leaves the previous SEARCHTEXT
    // in place.
    SEARCHTEXT = text::upper(answer);
    BRANCH_SEARCH(item);
    return;
  }
  if (ISROOT(item)) {
    ASK4MSG("SELECT a particular Library Section...");
    return;
  }
  // Element 0 goes into messages, element 1 is compared with the section constants, and element 2
  // goes to the export question.
  const std::vector<std::string> names = TOPLEVELNAMESGET(item);
  bool topLevel = ISTOPLEVEL(item);
  // Create is add new treated as if a section were selected. On a branch deep in an outline,
  // action 1 becomes 5 with topLevel true, so it reaches TVTEMPLATECREATE instead of adding a
  // child; the refusal for fragments and archives then covers both actions.
  if (action == 1) {
    topLevel = true;
    action = 5;
  }
  switch (action) {
    case 7:
      if (TreeItem* outline = ASK4EXPORT(item, names[2])) TVBRANCHEXPORT(outline);
      break;
    case 5: {
      const std::string section = names[1];
      if (section == data::DS_OUTLINES::FRAGMENTS || section == data::DS_OUTLINES::ARCHIVES) {
        ASK4MSG("Creating New " + names[0] + " is done by Drag and Drop.");
        break;
      }
      if (topLevel) {
        TVTEMPLATECREATE(item);
        break;
      }
      // Asks for a child of the item, not a sibling; no answer means the check refused the item or
      // the user gave no name, and nothing is written.
      if (const auto answer = ADDNEWDATAGET(item, false)) {
        OWNER.POINTERACTIONON();
        BRANCH_ADDNEW(answer->name, answer->level, answer->image, item);
        OWNER.POINTERACTIONOFF();
      }
      break;
    }
    case 2: {
      const std::string title = ASK4RENAME(item);
      if (title.empty()) break;
      // The table is written first, and the row takes the new title only when that succeeded. Both
      // use the same cut at TITLE_WIDTH, so the tree shows what was stored. Without a server, or
      // on a failed write, the old title stays and the status line says so.
      if (SERVER() &&
          SERVER()->ITEMRENAME(item->DBFPARENT(), item->node.child, title.substr(0, data::tree::TITLE_WIDTH))) {
        item->node.title = title.substr(0, data::tree::TITLE_WIDTH);
        SETITEMATTRIBUTES(item);
      } else {
        status(WRITEERRORTEXT, "ERROR");
      }
      break;
    }
    case 4:
      // A section is passed over without a question, so ASK4DELETE is reached just for items below
      // one.
      if (!topLevel && ASK4DELETE(item)) BRANCH_DELETE(item);
      break;
    case 3:
      if (ASK4VALIDATE(item)) TVBRANCHPRINT(item);
      break;
    default: break;
  }
}

// Answers whether the item can be output or given a new item: the root and the sections are
// refused with a message, a null item without one.
bool TVOUTLINER::ASK4VALIDATE(TreeItem* item) {
  if (!item) return false;
  if (ISROOT(item)) {
    ASK4MSG("SELECT " + item->node.title + "!");
    return false;
  }
  if (ISTOPLEVEL(item)) {
    ASK4MSG("SELECT Title or outline branch for " + item->node.title + " Library!");
    return false;
  }
  return true;
}

std::optional<TVOUTLINER::NewItemData> TVOUTLINER::ADDNEWDATAGET(TreeItem* item, bool asSibling) {
  if (!ASK4VALIDATE(item)) return std::nullopt;
  // A note node takes no new item, neither below nor beside it, since this test comes before
  // asSibling is looked at.
  if (ISEXCEPTION(item)) {
    ACTIONDISALLOWED("ADD NEW", "Note");
    return std::nullopt;
  }
  // The dialog names the item that the new one will stand under: for a sibling that is the parent
  // of the selected item, for a child the selected item itself.
  const std::string parentTitle = asSibling && item->parentItem() ? item->parentItem()->node.title : item->node.title;
  if (!ASK4({"CREATE", "Create new Item under " + parentTitle, "ENTER New Name:", parentTitle + " Detail", false}))
    return std::nullopt;
  // ASK4 leaves its answer in WORKTEXT; an empty name counts as a cancel.
  if (WORKTEXT.empty()) return std::nullopt;
  NewItemData data;
  data.name = WORKTEXT;
  // Level and parent must be chosen together. A sibling takes the item's own level and its stored
  // parent; a child takes the next level and the item's name as parent. Mixing them would file the
  // item at a level that does not fit its parent.
  data.level = asSibling ? item->LEVELGET() : LEVELNEXTGET(item->LEVELGET());
  data.parent = asSibling ? item->DBFPARENT() : item->name();
  data.image = item->node.image;
  return data;
}

// Gives the note of a deleted note node back to the notes panel; other nodes are ignored.
void TVOUTLINER::DELETEEXCEPTION(const data::TreeNode& node) {
  if (!node.isNote()) return;
  const std::string code = data::tree::noteCodeOfCargo(node.cargo);
  // A code the window already lists is skipped, so the panel does not show the same note twice.
  if (code.empty() || WINDOW.noteCodeListed(code)) return;
  if (LVOUTLINER* list = WINDOW.list()) list->addNote(node.title, code);
  WINDOW.noteCodeAdd(code);
}

// ---- templates -------------------------------------------------------------------------------

void TVOUTLINER::TVTEMPLATECREATE(TreeItem* item) {
  // The section is found from any depth, so the caller may pass a branch far below it.
  TreeItem* section = TOPLEVELOBJECTSGET(item).first;
  if (!section) return;
  const std::string title = section->node.title;
  FileChoiceSpec file;
  file.mode = "O";
  file.caption = "SELECT OUTLINE TEMPLATE";
  file.readOnly = true;
  file.masks = {"OTF_*.txt"};
  file.descriptions = {"Outline Template Files (OTF)"};
  file.startFolder = outlinerDownloadFolder();
  DLGOPTIONSFILE dialog(dialogOwner(),
                        {outlinerNameTitle() + " Utility", "Create Outline Options", "&Standard " + title + " Outline",
                         "&Custom " + title + " Template"},
                        std::nullopt, file);
  dialog.SETICONEX("Icon_Paper");
  const int result = dialog.showModal();
  // Just the two option buttons go on; closing or cancelling the dialog leaves the tree as it was.
  if (result != 1 && result != 2) return;
  batchLayout([&] { BRANCH_VIEWRECURSIVE(false, section); });
  // 1 builds the standard outline for the section's title; 2 reads the file picked in the dialog,
  // whose path is in FILESELECTED.
  if (result == 1) TVBRANCHCREATE(section);
  else TVTEMPLATEIMPORT(dialog.FILESELECTED, section);
}

// Shared end of TVBRANCHCREATE and TVTEMPLATEIMPORT: the records are already written, and this
// shows them in the tree or reports why there are none.
void TVOUTLINER::addCreated(TreeItem* section, const data::OutlineCreation& made) {
  if (made.noCodes) {
    status(data::tree::NO_CODE_MESSAGE);
    return;
  }
  // A failed write is reported but does not end the method: nodes that still came back are added,
  // so the tree shows them.
  if (!made.ok) status(WRITEERRORTEXT, "ERROR");
  if (made.nodes.empty()) return;
  std::vector<TreeItem*> items;
  // The lambda fills items by reference, and the next lines read it at once, so the rows have to
  // be added before batchLayout returns.
  batchLayout([&] { items = addBranch(section, made.nodes); });
  // The field outline is an index into made.nodes, used here on the rows that addBranch returned.
  // A negative index, or one beyond those rows, leaves the focus where it is.
  if (made.outline >= 0 && static_cast<std::size_t>(made.outline) < items.size()) {
    TreeItem* outline = items[made.outline];
    batchLayout([&] { BRANCH_VIEWRECURSIVE(true, outline); });
    BRANCH_FOCUS(outline);
  }
}

void TVOUTLINER::TVBRANCHCREATE(TreeItem* section) {
  if (!section || !SERVER()) return;
  // Switching the pointer on and off must pair up. No return stands between the two calls, and the
  // pointer is restored before addCreated touches the tree.
  OWNER.POINTERACTIONON();
  const data::OutlineCreation made =
      data::createOutlineItems(*SERVER(), data::standardOutline(section->node.title), section->name(),
                               OWNER.IMAGEINDEX2DBF(section->node.image));
  OWNER.POINTERACTIONOFF();
  addCreated(section, made);
}

void TVOUTLINER::TVTEMPLATEIMPORT(const std::string& path, TreeItem* section) {
  if (!section || !SERVER()) return;
  notes::NotesApp* app = notes::NotesApp::running();
  // Without a running application the file id is passed as empty text.
  const data::OutlineTemplate read = data::readOutlineTemplate(path, app ? app->QIVFILEID : std::string());
  // The four outcomes differ: a missing file ends in silence, a refused one ends with an error box
  // before anything is written, an invalid one still creates the items that were read and shows
  // its error box afterwards, and any other status creates them without a box.
  if (read.status == data::OutlineTemplate::Status::Missing) return;
  if (read.status == data::OutlineTemplate::Status::Refused) {
    ERRBOX(data::OutlineTemplate::errorText(path), std::string(data::TEMPLATE_ERROR_CAPTION));
    return;
  }
  OWNER.POINTERACTIONON();
  const data::OutlineCreation made =
      data::createOutlineItems(*SERVER(), read.items, section->name(), OWNER.IMAGEINDEX2DBF(section->node.image));
  OWNER.POINTERACTIONOFF();
  addCreated(section, made);
  if (read.status == data::OutlineTemplate::Status::Invalid)
    ERRBOX(data::OutlineTemplate::errorText(path), std::string(data::TEMPLATE_ERROR_CAPTION));
}

void TVOUTLINER::TVBRANCHEXPORT(TreeItem* outline) {
  if (!outline) return;
  // The folder is the file system's name, the outline's title 1252 text of the tables.
  const QString start =
      gui::pathToQt(outlinerDownloadFolder() + runtime::Cp1252::toUtf8(data::templateFileName(outline->node.title)));
  const QString chosen = QFileDialog::getSaveFileName(dialogOwner(), "SELECT TEMPLATE FILE (OTF) for OUTLINE EXPORT",
                                                      start, "Outline Template Files (OTF) (OTF_*.txt)", nullptr,
                                                      QFileDialog::DontUseNativeDialog);
  // Qt's save dialog returns an empty name on cancel; it has itself asked before an existing file
  // is replaced.
  if (chosen.isEmpty()) return;
  exportTo(outline, gui::pathFromQt(chosen));
}

bool TVOUTLINER::exportTo(TreeItem* outline, const std::string& path) {
  if (!outline || path.empty()) return false;
  notes::NotesApp* app = notes::NotesApp::running();
  OWNER.POINTERACTIONON();
  // The template is made from the branch as the tree holds it, so the outline's node and what
  // branchOf gathers with it are what the file gets.
  const bool written = data::exportOutlineTemplate(path, branchOf(outline), app ? app->QIVFILEID : std::string());
  OWNER.POINTERACTIONOFF();
  return written;
}

// ---- drafts ----------------------------------------------------------------------------------

int TVOUTLINER::NUMBERTYPEGET() {
  DLGOPTIONS dialog(dialogOwner(), {"OUTLINER - Output Branch Labeling", "Select Numbering Type",
                                    "&Legal Numeric (2.1.3)", "&Roman Numerals"});
  dialog.SETICONEX("Icon_Paper");
  return dialog.showModal();
}

void TVOUTLINER::TVBRANCHPRINT(TreeItem* item) {
  if (!item || !WINDOW.NOTESERVER) return;
  // The kind of draft follows from the section the item belongs to, not from the item itself.
  const std::string kind = data::draftKind(TOPLEVELNAMESGET(item)[0]);
  DLGNOTESOUTPUT dialog(dialogOwner(), true, kind);
  if (dialog.showModal() != 1 || !dialog.PRINTPARAMS) return;
  // The writer is moved out of the dialog and later into printOutlineDraft, so it has one owner at
  // a time; on an early return it is destroyed here and no draft is printed.
  std::unique_ptr<PARAMSPRINT> writer = std::move(dialog.PRINTPARAMS);
  uint16_t numbering = 1;
  // Just code type "3" asks for a numbering; the other types pass on the default 1. Cancelling
  // that question gives up the whole output instead of falling back to the default.
  if (writer->CODETYPE() == "3") {
    const int answer = NUMBERTYPEGET();
    if (answer != 1 && answer != 2) return;
    numbering = static_cast<uint16_t>(answer);
  }
  OWNER.POINTERACTIONON();
  data::printOutlineDraft(*WINDOW.NOTESERVER, std::move(writer), branchOf(item), kind, numbering);
  OWNER.POINTERACTIONOFF();
}

// ---- drops -----------------------------------------------------------------------------------

std::vector<std::string> TVOUTLINER::namesOf(const TreeItem* item) {
  // Climbs from the item and stops at the root, which has no parent and is left out. Inserting at
  // the front puts the section first: for an item C under B under section A the result is A, B, C.
  // A null item gives an empty list.
  std::vector<std::string> names;
  for (const TreeItem* at = item; at && at->parentItem(); at = at->parentItem())
    names.insert(names.begin(), at->name());
  return names;
}

TreeItem* TVOUTLINER::itemOfPath(const std::vector<std::string>& names) const {
  // The reverse of namesOf: goes down one name at a time from the root and gives up at the first
  // name not found. An empty list answers the root itself, so callers must test for it.
  TreeItem* at = ROOTITEM;
  for (const std::string& name : names) {
    at = childNamed(at, name);
    if (!at) return nullptr;
  }
  return at;
}

void TVOUTLINER::startDrag(Qt::DropActions) {
  TreeItem* item = selectedItem();
  // The root and the sections are never dragged.
  if (!item || ISROOT(item) || ISTOPLEVEL(item)) return;
  // Each name is followed by a newline, so section A with outline B becomes "A\nB\n";
  // MOUSEUPACTION splits it again.
  std::string payload;
  for (const std::string& name : namesOf(item)) payload += name + "\n";
  // The QDrag takes ownership of the MIME data, and Qt disposes of the QDrag when the drag is
  // over, so neither is deleted here.
  auto* mime = new QMimeData;
  mime->setData(ITEMMIME, QByteArray::fromStdString(payload));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(item->icon(0).pixmap(16, 16));
  // Returns only when the drag has ended. A drop on this tree has been completed by then and may
  // have rebuilt the rows, so item is not used again.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  setDropHighlight(nullptr);
}

void TVOUTLINER::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  // Foreign data is refused on entry, so files or text from other programs cannot be dropped here.
  if (mime && (mime->hasFormat(ITEMMIME) || mime->hasFormat(NOTEMIME))) event->acceptProposedAction();
  else event->ignore();
}

void TVOUTLINER::dragMoveEvent(QDragMoveEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!mime || !(mime->hasFormat(ITEMMIME) || mime->hasFormat(NOTEMIME))) {
    event->ignore();
    return;
  }
  // The highlight follows the pointer, and dropEvent falls back to it when no row lies under the
  // drop point.
  setDropHighlight(itemOf(itemAt(event->position().toPoint())));
  event->acceptProposedAction();
}

void TVOUTLINER::dragLeaveEvent(QDragLeaveEvent* event) {
  setDropHighlight(nullptr);
  event->accept();
}

void TVOUTLINER::dropEvent(QDropEvent* event) {
  // Qt moves nothing: the drop is decided and written here, and the tree read again.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  TreeItem* target = itemOf(itemAt(event->position().toPoint()));
  if (!target) target = dropHighlight();
  MOUSEUPACTION(event->mimeData(), target);
}

bool TVOUTLINER::MOUSEUPACTION(const QMimeData* dropped, TreeItem* target) {
  // The questions asked during a drop run their own event loop, in which another drop could
  // arrive; it is turned away until the first has finished.
  if (dropping_ || !dropped) return false;
  OutlinerDropGuard guard(dropping_);
  setDropHighlight(nullptr);
  if (!target || ISROOT(target)) return false;
  if (dropped->hasFormat(NOTEMIME)) {
    // A note needs an outline or a branch to stand under, so a section refuses it. On another note
    // node it goes to that node's parent and becomes a neighbour.
    if (ISTOPLEVEL(target)) return false;
    if (ISEXCEPTION(target)) target = target->parentItem();
    const std::string payload = dropped->data(NOTEMIME).toStdString();
    // Only the first tab separates: "N7\tcall\tback" gives the code "N7" and the text
    // "call\tback". Data without a tab is refused.
    const std::size_t tab = payload.find('\t');
    if (tab == std::string::npos) return false;
    if (!MOUSEUPLISTVIEW(target, payload.substr(0, tab), payload.substr(tab + 1))) return false;
    SELECTITEMEX(target);
    return true;
  }
  if (!dropped->hasFormat(ITEMMIME)) return false;
  std::vector<std::string> names;
  const std::string payload = dropped->data(ITEMMIME).toStdString();
  // For "A\nB\n" the loop takes "A" at 0 and "B" at 2, then stops at 4, so the closing newline
  // gives no empty name. A last name without a newline is taken as well.
  for (std::size_t at = 0; at < payload.size();) {
    const std::size_t end = payload.find('\n', at);
    names.push_back(payload.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? payload.size() : end + 1;
  }
  TreeItem* dragged = itemOfPath(names);
  // The item may have gone since the drag began, and an empty payload would lead to the root; both
  // stop here.
  if (!dragged || ISROOT(dragged) || ISTOPLEVEL(dragged)) return false;
  if (ISEXCEPTION(target)) target = target->parentItem();
  MOUSEUPTREEVIEW(target, dragged);
  return true;
}

bool TVOUTLINER::MOUSEUPLISTVIEW(TreeItem* target, const std::string& noteCode, const std::string& text) {
  if (!target || noteCode.empty()) return false;
  // The note leaves the panel only after its node was made; if NOTEADD fails, the panel keeps it.
  TreeItem* added = NOTEADD(target, data::tree::noteCargo(noteCode), text, 1);
  if (!added) return false;
  batchLayout([&] { target->setExpanded(true); });
  scrollToItem(added);
  if (LVOUTLINER* list = WINDOW.list()) list->model().removeRowAt(list->rowOfCode(noteCode));
  WINDOW.LISTVIEWNOTECODEEXISTS(noteCode);
  return true;
}

void TVOUTLINER::MOUSEUPTREEVIEW(TreeItem* target, TreeItem* dragged) {
  if (!target || !dragged || !SERVER()) return;
  const data::OutlineDropEnd source = data::outlineDropEnd(pathNodes(dragged));
  const data::OutlineDropEnd onto = data::outlineDropEnd(pathNodes(target));
  const data::OutlineDrop drop = data::decideDrop(source, onto);
  // Both paths are taken before anything is written, because moving or reading the tree again can
  // destroy the rows behind target and dragged. The row to select is later looked up by these
  // names.
  const std::vector<std::string> targetPath = namesOf(target);
  const std::vector<std::string> sourcePath = namesOf(dragged);
  bool done = false;
  data::OutlineDropAction action = drop.action;
  // Turns the open question into a definite action: 1 moves, 2 copies, and a cancel becomes None,
  // which leaves through the default case with nothing changed.
  if (action == data::OutlineDropAction::AskMoveOrCopy) {
    const int choice = DRAGITEMOPTIONS();
    action = choice == 1   ? data::OutlineDropAction::Move
             : choice == 2 ? data::OutlineDropAction::CopyInto
                           : data::OutlineDropAction::None;
  }
  switch (action) {
    case data::OutlineDropAction::Archive:
    case data::OutlineDropAction::Reinstate: {
      if (!ASK4MSG(drop.question)) return;
      const std::string newParent =
          action == data::OutlineDropAction::Archive ? std::string(data::DS_OUTLINES::ARCHIVES) : onto.sectionName;
      // Archiving files the outline under the archives section, reinstating it under the section
      // it was dropped in. The tree is read again only when the table accepted that.
      if (!SERVER()->ITEMADOPT(source.sectionName, source.outlineName, newParent)) {
        ASK4MSG(COPYFAILEDTEXT);
        return;
      }
      TREECREATE("");
      done = true;
      break;
    }
    case data::OutlineDropAction::CopyToFragments: {
      TreeItem* fragments = childNamed(ROOTITEM, data::DS_OUTLINES::FRAGMENTS);
      done = BRANCH_COPY(dragged, fragments, '\0') != nullptr;
      break;
    }
    case data::OutlineDropAction::CopyInto: {
      TreeItem* up = target->parentItem();
      // The place decides whether the copy goes under the target or beside it: when it names the
      // target, the target is the parent, otherwise the target's own parent is.
      const data::TreeCopyPlace place = data::copyPlace(target->node, up ? up->node : data::TreeNode{}, LEVELS);
      TreeItem* parent = place.parent == target->name() ? target : up;
      done = BRANCH_COPY(dragged, parent, place.level) != nullptr;
      break;
    }
    case data::OutlineDropAction::Move: done = BRANCH_MOVE(dragged, target) != nullptr; break;
    default: return;
  }
  if (!done) return;
  TreeItem* select = nullptr;
  switch (drop.select) {
    case data::OutlineDropSelect::Root: select = ROOTITEM; break;
    case data::OutlineDropSelect::Source: select = itemOfPath(sourcePath); break;
    case data::OutlineDropSelect::Target: select = itemOfPath(targetPath); break;
  }
  // A path that no longer leads anywhere, such as the source's old place after a move, leaves the
  // selection alone.
  if (!select) return;
  if (drop.expand) batchLayout([&] { select->setExpanded(true); });
  BRANCH_FOCUS(select);
}

void TVOUTLINER::mouseDoubleClickEvent(QMouseEvent* event) {
  TreeItem* item = itemOf(itemAt(event->position().toPoint()));
  // Double-clicking a note node opens its note, and the base class is not called, so its own
  // double-click handling does not run as well.
  if (item && ISEXCEPTION(item)) {
    WINDOW.LAUNCHNOTES(data::tree::noteCodeOfCargo(item->node.cargo));
    return;
  }
  KELTREEVIEW::mouseDoubleClickEvent(event);
}
