// DATACOLUMNNOTES: the note-text column of the query view's grids: the server's display text of
// each note (MEMOGET), captioned "Note", with the encrypted notes' placeholder in its own colour.
#pragma once

#include <QColor>

#include "browse/keldatacolumn.h"

class DATACOLUMNNOTES : public KELDATACOLUMN {
 public:
  // The colour of an encrypted note's placeholder text.
  static QColor encryptedColour();

  // width in characters.
  explicit DATACOLUMNNOTES(int width);

  // The cell-draw method: the placeholder " *** <ENCRYPTED> ***" in the encrypted colour, any
  // other text in the column's own.
  void CELLCOLOR4NOTES(CellPaint& cell);
};
