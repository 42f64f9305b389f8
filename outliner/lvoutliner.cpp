/*
 * Shows the notes that can be filed and makes its rows drag sources for the tree. SETUP loads
 * texts and cells into the list model and mirrors the note codes in the window's NOTECODES, so a
 * reload replaces both. A drag carries code and text away but removes no row here, and addNote
 * appends to the model alone, leaving NOTECODES to the caller. Rows can't be dragged until SETUP
 * has run.
 */
#include "outliner/lvoutliner.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "data/ds_notes.h"
#include "data/notes_panel.h"
#include "notes/shell/qivicons.h"
#include "outliner/outlineexplorer.h"
#include "platform/gui/text_boundary.h"

LVOUTLINER::LVOUTLINER(OUTLINEEXPLORER& owner, QWidget* parent) : KELLISTVIEW(parent), WINDOW(owner) {
  model().setImage(NOTECARDYELLOW());
  model().reset({{"NOTEMEMO", "Notes Panel", 80}, {"NOTECODE", "NoteID", 6}});
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // Must follow setDragDropMode, because Qt's DragDrop mode itself turns dragging on.
  setDragEnabled(false);
  fitColumns();
}

void LVOUTLINER::SETUP(data::DS_NOTES* server) {
  DRAGANDDROP = true;
  setDragEnabled(true);
  // Without a server dragging is enabled all the same, while the rows and NOTECODES stay as they
  // were.
  if (!server) return;
  const std::size_t width = WINDOW.TEXTLIMIT;
  data::PanelNotes notes = data::notesPanelList(*server, width);
  WINDOW.NOTECODES.clear();
  WINDOW.NOTECODES.reserve(notes.size());
  // The codes are read out before the reset below moves the texts and cells away.
  for (std::size_t i = 0; i < notes.size(); ++i) WINDOW.NOTECODES.emplace_back(notes.code(i));
  model().reset({{"NOTEMEMO", "Notes Panel", static_cast<int>(width)}, {"NOTECODE", "NoteID", 6}},
                std::move(notes.texts), std::move(notes.cells));
  fitColumns();
}

void LVOUTLINER::addNote(const std::string& text, const std::string& code) { model().append({text, code}); }

int LVOUTLINER::rowOfCode(const std::string& code) const {
  const int column = model().columnNamed("NOTECODE");
  for (int row = 0; column >= 0 && row < model().rowTotal(); ++row)
    if (model().cell(row, column) == code) return row;
  return -1;
}

void LVOUTLINER::startDrag(Qt::DropActions) {
  const int row = currentRow();
  if (!DRAGANDDROP || row < 0) return;
  auto* mime = new QMimeData;
  const std::string payload = model().value(row, "NOTECODE") + "\t" + model().value(row, "NOTEMEMO");
  mime->setData(TVOUTLINER::NOTEMIME, QByteArray::fromStdString(payload));
  auto* drag = new QDrag(this);
  // The drag takes ownership of the mime data and Qt deletes the drag itself, so neither is
  // deleted here.
  drag->setMimeData(mime);
  drag->setPixmap(NOTECARDYELLOW().pixmap(16, 16));
  drag->exec(Qt::MoveAction);
}

// A release over the panel cancels the drag: it is taken here and nothing happens.
void LVOUTLINER::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime && (mime->hasFormat(TVOUTLINER::NOTEMIME) || mime->hasFormat(TVOUTLINER::ITEMMIME)))
    event->acceptProposedAction();
  else event->ignore();
}

void LVOUTLINER::dragMoveEvent(QDragMoveEvent* event) {
  const QMimeData* mime = event->mimeData();
  // Qt delivers a drop only where the move was accepted, so this test must match the one on entry.
  if (mime && (mime->hasFormat(TVOUTLINER::NOTEMIME) || mime->hasFormat(TVOUTLINER::ITEMMIME)))
    event->acceptProposedAction();
  else event->ignore();
}

void LVOUTLINER::dropEvent(QDropEvent* event) {
  // The drag's exec then reports IgnoreAction, so its source doesn't take the drop for a completed
  // move.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  if (TVOUTLINER* tree = WINDOW.tree()) tree->SELECTITEMEX(tree->selectedItem());
}

void LVOUTLINER::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) {
    WINDOW.LAUNCHNOTES(model().value(index.row(), "NOTECODE"));
    return;
  }
  KELLISTVIEW::mouseDoubleClickEvent(event);
}
