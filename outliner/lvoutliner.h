// LVOUTLINER: the notes panel, the outliner's right pane: the notes of a notes server's view
// that can still be filed into outlines, each dragged from here onto a branch of the tree. A
// note leaves the list when it is dropped into the tree and comes back when its note node is
// deleted. A drop onto the panel cancels the drag.
#pragma once

#include <string>

#include "browse/kellistview.h"

class OUTLINEEXPLORER;

namespace data {
class DS_NOTES;
}  // namespace data

class LVOUTLINER : public KELLISTVIEW {
  Q_OBJECT
 public:
  LVOUTLINER(OUTLINEEXPLORER& owner, QWidget* parent);

  OUTLINEEXPLORER& WINDOW;

  // Enables dragging and, with a server, fills the list with the notes of its view.
  void SETUP(data::DS_NOTES* server);
  // Appends a note (text, code) to the list.
  void addNote(const std::string& text, const std::string& code);
  // The row of the note code; -1 when it is not listed.
  int rowOfCode(const std::string& code) const;

 protected:
  void startDrag(Qt::DropActions supported) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
