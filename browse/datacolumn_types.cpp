/*
 * Draws the cells of the check box, icon and text columns and prepares the multi-line one for
 * drawing. A column that paints itself sets OWNDRAW and names DRAWCELL as its draw method, and
 * DRAWCELL works from the cell's rectangle, record and value. Icons, conditional fonts, colours
 * and frames are asked of the owning browser. owner_ may be null, so each use of it is guarded,
 * with application defaults or nothing drawn in its place.
 */
#include "browse/datacolumn_types.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "browse/keldatabrowser.h"
#include "data/kelserver.h"
#include "platform/gui/icon_classes.h"
#include "platform/gui/text_boundary.h"
#include "platform/runtime/text_basics.h"

// Makes comparisons ignore case and padding: "x " becomes "X". A value that is not a string passes
// through unchanged.
xbase::Value UPSTR(const xbase::Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return text::upper(text::trim(*s));
  return value;
}

// The sign is dropped and the result rounded: -16 gives 12, and 13 gives 9.75 and so 10.
int GETFONTHEIGHTFROMMEMBER(int height) { return int(std::lround(std::abs(height) * 3.0 / 4.0)); }

// ------------------------------------------------------------------ check box

DATACOLUMN_CHECKBOX::DATACOLUMN_CHECKBOX(int width, std::string name) : KELDATACOLUMN(width, std::move(name)) {
  NAMESYM("MARKED");
  // Set after the base constructor ran, so the column is 3 wide whatever width the caller passed.
  WIDTH(3);
  SETCAPTION("");
  ENABLECOLUMNMOVE(false);
  ENABLECOLUMNRESIZE(false);
  SETALIGNMENT(2);
  FIELDSPEC = BrowseFieldSpec{"MARKED", 'N', 11, 0};
  // The heading's button: one blank, with the bitmap "BMP_MARK" when the resources have it.
  CAPTIONBUTTON(3, 0, " ", 8, "BMP_MARK");
  ENABLECELLDRAW("DRAWCELL");
  OWNDRAW = true;
}

// Deliberately does nothing: the check mark exists only as a drawing, so the drawing set up in the
// constructor stays on.
void DATACOLUMN_CHECKBOX::DISABLECELLDRAW(bool) {}

// The marks are record numbers held by the server, so they follow a record when its row changes.
// The list is searched from the start for each painted cell; record 0 is never checked.
bool DATACOLUMN_CHECKBOX::isChecked(uint32_t recno) const {
  data::KELSERVER* server = owner_ ? owner_->SERVER() : nullptr;
  if (!server || !recno) return false;
  const std::vector<uint32_t>& checked = server->SETCHECKEDRECORDS();
  return std::find(checked.begin(), checked.end(), recno) != checked.end();
}

void DATACOLUMN_CHECKBOX::DRAWCELL(CellPaint& cell) {
  QPainter& p = *cell.painter;
  p.fillRect(cell.rect, Qt::gray);
  // A square box inset by a fifth of the cell's width, centred in the cell.
  const int inset = cell.rect.width() / 5;
  // A cell 30 wide and 20 high has an inset of 6 and a box of 20 - 12 = 8. The floor of 6 keeps
  // the box visible in very small cells.
  const int side = std::max(6, std::min(cell.rect.width(), cell.rect.height()) - 2 * inset);
  QStyleOptionButton box;
  box.rect = QRect(cell.rect.center().x() - side / 2, cell.rect.center().y() - side / 2, side, side);
  box.state = QStyle::State_Enabled | (isChecked(cell.recno) ? QStyle::State_On : QStyle::State_Off);
  QStyle* style = owner_ ? owner_->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, owner_);
}

// ------------------------------------------------------------------ icon

DATACOLUMN_ICON::DATACOLUMN_ICON(int width, std::string name) : KELDATACOLUMN(width, std::move(name)) {
  ENABLECELLDRAW("DRAWCELL");
  OWNDRAW = true;
}

void DATACOLUMN_ICON::DISABLECELLDRAW(bool) {}

// In a column named TAG the value itself decides, and "x" or "X" shows the icon; for other names
// the browser chooses. A null icon means that nothing is drawn.
QIcon DATACOLUMN_ICON::GETICON(const xbase::Value& value) {
  if (NAMESYM() == "TAG") {
    const xbase::Value up = UPSTR(value);
    const auto* s = std::get_if<std::string>(&up);
    return s && *s == "X" ? QIcon(ICON_SMALLX()) : QIcon();
  }
  return owner_ ? owner_->GETICON(this, value) : QIcon();
}

void DATACOLUMN_ICON::DRAWCELL(CellPaint& cell) {
  const QIcon icon = GETICON(cell.value);
  if (icon.isNull()) return;
  const int h = owner_ ? owner_->CELLHEIGHT() : cell.rect.height();
  // With a cell 40 wide and a height of 20, the icon is 20 - 4 = 16 pixels square; it never goes
  // below 4.
  const int side = std::max(4, std::min(cell.rect.width(), h) - h / 5);
  icon.paint(cell.painter, QRect(cell.rect.left() + 2, cell.rect.top() + (cell.rect.height() - side) / 2, side, side));
}

// ------------------------------------------------------------------ text

// Drawing the whole cell needs the column's draw method: without it a column given a font
// would show no text at all.
void DATACOLUMN_TEXT::SETCOLFONT(const QFont& font) {
  colFont_ = font;
  OWNDRAW = true;
  // A draw method that is already named is kept, so a column with its own drawing does not lose it
  // to the font.
  if (cellDrawMethod().empty()) ENABLECELLDRAW("DRAWCELL");
}

void DATACOLUMN_TEXT::SETCONDITIONALFONT(const QFont& font) {
  condFont_ = font;
  OWNDRAW = true;
  if (cellDrawMethod().empty()) ENABLECELLDRAW("DRAWCELL");
}

// The conditional font wins where the browser accepts the value, otherwise the column font
// applies. The result is empty when neither is set, and the painter's font then stays.
std::optional<QFont> DATACOLUMN_TEXT::cellFont(const xbase::Value& value) {
  if (condFont_ && owner_ && owner_->CELLHASFONT(this, UPSTR(value))) return condFont_;
  return colFont_;
}

int DATACOLUMN_TEXT::GETFONTHEIGHT(const xbase::Value& value) {
  const std::optional<QFont> font = cellFont(value);
  const QFont shown = font ? *font : (owner_ ? owner_->font() : QApplication::font());
  return GETFONTHEIGHTFROMMEMBER(QFontMetrics(shown).height());
}

// Splits at either line-end character and skips empty pieces, so "A\r\n\r\nB" gives two lines.
DATACOLUMN_TEXT::TextLayout DATACOLUMN_TEXT::layoutText(const CellPaint& cell, const QFontMetrics& metrics) {
  TextLayout out;
  const std::string whole = cell.text;
  std::vector<std::string> lines;
  std::string line;
  for (char c : whole) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  const int lineHeight = std::max(1, metrics.lineSpacing());
  // Only lines that fit whole are counted: a height of 40 with a spacing of 16 allows 2. At 0 the
  // text stays empty and DRAWCELL writes nothing.
  out.lines = std::min<int>(int(lines.size()), cell.rect.height() / lineHeight);
  out.rect = cell.rect.adjusted(4, 0, 0, 0);
  if (out.lines <= 0) return out;
  // A single line loses its blanks on both sides; several lines keep their leading blanks, and so
  // their indentation.
  if (lines.size() == 1) {
    out.text = gui::toQt(text::trim(lines.front()));
  } else {
    QStringList shown;
    for (int i = 0; i < out.lines; ++i) shown << gui::toQt(text::trimRight(lines[size_t(i)]));
    out.text = shown.join('\n');
  }
  return out;
}

void DATACOLUMN_TEXT::DRAWCELL(CellPaint& cell) {
  DRAWCAPTIONICON(*cell.painter, cell.rect, cell.rect.left());
  if (!CONDCOLORFIELD.empty() && owner_) {
    // The colour may depend on another column, read from the same row as this cell.
    const xbase::Value v = owner_->columnValueOfRow(CONDCOLORFIELD, cell.row);
    CELLTEXTCOLOR = owner_->GETCOLOR(this, UPSTR(v));
  }
  if (OWNDRAW) {
    QPainter& p = *cell.painter;
    // Font, pen and clip are set for this cell alone; the restore keeps them from the next cell
    // painted.
    p.save();
    if (const std::optional<QFont> font = cellFont(cell.value)) p.setFont(*font);
    const TextLayout layout = layoutText(cell, p.fontMetrics());
    if (layout.lines > 0) {
      if (CELLTEXTCOLOR) p.setPen(readableColour(cell, *CELLTEXTCOLOR));
      p.setClipRect(cell.rect);
      // Whole lines only, each ending in an ellipsis when too long for the cell.
      QStringList elided;
      for (const QString& l : layout.text.split('\n'))
        elided << p.fontMetrics().elidedText(l, Qt::ElideRight, layout.rect.width());
      p.drawText(layout.rect, int(Qt::AlignLeft | Qt::AlignTop), elided.join('\n'));
    }
    p.restore();
    // Cleared after use, because the member is shared by all rows of the column and would
    // otherwise colour the next one.
    CELLTEXTCOLOR.reset();
  }
  // Drawn last, so that the frame lies over the text.
  if (CHECKFRAMECONDITION && owner_) owner_->GETFRAME(this, *cell.painter, cell.rect, cell.value);
}

void DATACOLUMN_MULTILINE::INIT___ZUMMEX() {
  WIDTH(20);
  // The field takes the column's name, or STUBNAME while it has none, so it never ends up with
  // NAMESYM's empty text.
  FIELDSPEC = BrowseFieldSpec{NAMESYM().empty() ? std::string(STUBNAME) : NAMESYM(), 'C', 200, 0};
  OWNDRAW = true;
  if (cellDrawMethod().empty()) ENABLECELLDRAW("DRAWCELL");
}
