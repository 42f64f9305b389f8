// TVOUTLINER: the outline tree, the left pane of the outliner. Under the root "Library" stand
// the five sections, the user's outlines and their branches, and note nodes that stand for
// notes. Its branch actions (create, rename, output, delete, add new, search, export), the
// target check, the data of a new item, the notes a deleted note node gives back to the notes
// panel, templates and drafts, and the drops: a note from the panel becomes a note node, a
// branch dropped onto another item is moved, copied, archived or reinstated by the section
// rules (data/outline_drop.h).
//
// Drags carry the program's own MIME types; Qt's own moving of items is off: the drop handler
// decides, writes, then reads the branch again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browse/keltreeview.h"
#include "data/outline_templates.h"

class OUTLINEEXPLORER;
class QMimeData;

class TVOUTLINER : public KELTREEVIEW {
  Q_OBJECT
 public:
  // The MIME type of a dragged tree item: the names from its section down to it, one a line.
  static constexpr const char* ITEMMIME = "application/x-qiv-outline-item";
  // The MIME type of a dragged panel note: its code, a tab, its text.
  static constexpr const char* NOTEMIME = "application/x-qiv-panel-note";

  TVOUTLINER(OUTLINEEXPLORER& owner, QWidget* parent);

  OUTLINEEXPLORER& WINDOW;

  void BRANCH_ACTION(uint16_t action) override;
  bool ASK4VALIDATE(TreeItem* item) override;
  void DELETEEXCEPTION(const data::TreeNode& node) override;

  // The data of a new item under (or beside) item: {name, level, image, parent name}; empty
  // when refused or cancelled.
  struct NewItemData {
    std::string name;
    char level = '\0';
    uint16_t image = 0;
    std::string parent;
  };
  std::optional<NewItemData> ADDNEWDATAGET(TreeItem* item, bool asSibling);

  // ---- templates ----
  // Asks standard outline or template file for the section of item, then makes the outline.
  void TVTEMPLATECREATE(TreeItem* item);
  void TVBRANCHCREATE(TreeItem* section);
  void TVTEMPLATEIMPORT(const std::string& path, TreeItem* section);
  // Writes the outline as a template file, the file chosen by the user.
  void TVBRANCHEXPORT(TreeItem* outline);
  // Writes the outline to path without asking; whether the file was written.
  bool exportTo(TreeItem* outline, const std::string& path);

  // ---- drafts ----
  void TVBRANCHPRINT(TreeItem* item);
  // The numbering question of the numbered form: 1 legal numbers, 2 roman numerals, 0 cancelled.
  int NUMBERTYPEGET();

  // ---- drops ----
  // Completes a drop of the MIME data onto target; a second completion while one runs does
  // nothing. Answers whether anything was done.
  bool MOUSEUPACTION(const QMimeData* dropped, TreeItem* target);
  // Files the panel's note (code, text) under target as a note node.
  bool MOUSEUPLISTVIEW(TreeItem* target, const std::string& noteCode, const std::string& text);
  // The section rules for a tree item dropped onto target.
  void MOUSEUPTREEVIEW(TreeItem* target, TreeItem* dragged);
  // The item a tree drag names (its path of names); nullptr when it is gone.
  TreeItem* itemOfPath(const std::vector<std::string>& names) const;
  static std::vector<std::string> namesOf(const TreeItem* item);

  // Items made by a template, added under the section after the write.
  void addCreated(TreeItem* section, const data::OutlineCreation& made);

 protected:
  void startDrag(Qt::DropActions supported) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool dropping_ = false;
};
