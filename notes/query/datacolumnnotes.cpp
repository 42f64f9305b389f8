/*
 * Shows the server's display text of a note and recolours the cell when that text is the encrypted
 * placeholder.
 */
#include "notes/query/datacolumnnotes.h"

#include "data/ds_notes.h"
#include "platform/gui/colors.h"

QColor DATACOLUMNNOTES::encryptedColour() { return gui::basicColor(4); }

DATACOLUMNNOTES::DATACOLUMNNOTES(int width) : KELDATACOLUMN(width) {
  NAMESYM("NOTEBLOCK");
  SETCAPTION("Note");
  BLOCK = [](data::KELSERVER& server) { return static_cast<data::DS_NOTES&>(server).MEMOGET(); };
  registerCellDraw("CELLCOLOR4NOTES", [this](CellPaint& cell) { CELLCOLOR4NOTES(cell); });
  ENABLECELLDRAW("CELLCOLOR4NOTES");
}

void DATACOLUMNNOTES::CELLCOLOR4NOTES(CellPaint& cell) {
  // The whole text is compared, so a note that merely quotes the placeholder among other words
  // keeps the ordinary colour.
  if (cell.text == data::DS_NOTES::ENCRYPTED_TEXT) CELLTEXTCOLOR = encryptedColour();
}
