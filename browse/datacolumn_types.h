// The four ready-made column types of the grid browser, each drawing its cells itself:
// DATACOLUMN_CHECKBOX (a box per row, checked for the records in the server's
// SETCHECKEDRECORDS), DATACOLUMN_ICON (an icon chosen from the cell value; a column named TAG
// shows the small X for tagged records), DATACOLUMN_TEXT (its own font, a conditional font, a
// text colour chosen from another column's value, frames, several lines per cell) and
// DATACOLUMN_MULTILINE (a text column set up for multi-line cells).
#pragma once

#include <memory>
#include <string>

#include <optional>

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

#include "browse/keldatacolumn.h"

// A text trimmed of blanks and in upper case; any other value unchanged.
xbase::Value UPSTR(const xbase::Value& value);
// A logical font height in pixels as points at 96 pixels per inch: |height| x 3 / 4, rounded.
int GETFONTHEIGHTFROMMEMBER(int height);

class DATACOLUMN_CHECKBOX : public KELDATACOLUMN {
 public:
  DATACOLUMN_CHECKBOX(int width = 3, std::string name = "MARKED");
  void DISABLECELLDRAW(bool refresh = true) override;
  void DRAWCELL(CellPaint& cell) override;
  // Whether the record's box is checked (its number is in the server's list).
  bool isChecked(uint32_t recno) const;
};

class DATACOLUMN_ICON : public KELDATACOLUMN {
 public:
  explicit DATACOLUMN_ICON(int width, std::string name = {});
  void DISABLECELLDRAW(bool refresh = true) override;
  // The small X of a TAG column for "X" in any case and blanks; for other columns the browser's.
  virtual QIcon GETICON(const xbase::Value& value);
  void DRAWCELL(CellPaint& cell) override;
};

class DATACOLUMN_TEXT : public KELDATACOLUMN {
 public:
  using KELDATACOLUMN::KELDATACOLUMN;
  // The column's font, and the font of the cells the browser's CELLHASFONT picks; either
  // switches the column to drawing its whole cells.
  void SETCOLFONT(const QFont& font);
  void SETCONDITIONALFONT(const QFont& font);
  // The font a cell of that value is drawn in: the conditional font, the column's, or none.
  std::optional<QFont> cellFont(const xbase::Value& value);
  int GETFONTHEIGHT(const xbase::Value& value);
  void DRAWCELL(CellPaint& cell) override;
  // The lines the cell shows (for a value of one line, that line trimmed) and where they start.
  struct TextLayout {
    QString text;
    int lines = 0;
    QRect rect;
  };
  TextLayout layoutText(const CellPaint& cell, const QFontMetrics& metrics);

 protected:
  std::optional<QFont> colFont_;
  std::optional<QFont> condFont_;
};

class DATACOLUMN_MULTILINE : public DATACOLUMN_TEXT {
 public:
  using DATACOLUMN_TEXT::DATACOLUMN_TEXT;
  // The alternative set-up: 20 characters wide, a character field of 200, whole-cell drawing.
  void INIT___ZUMMEX();
};
