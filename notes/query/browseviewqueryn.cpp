/*
 * Makes the columns for the query view's grid and for its zoom list, and places the query grid
 * over a frame control. Each call builds new column objects, so the two grids do not share any.
 */
#include "notes/query/browseviewqueryn.h"

#include <QFont>

#include "browse/datacolumn_types.h"
#include "browse/keldatabrowser.h"
#include "data/ds_notes.h"
#include "notes/query/datacolumnnotes.h"
#include "platform/gui/colors.h"

namespace {

// A column whose cells are drawn in one text colour.
KELDATACOLUMN* coloured(KELDATACOLUMN* column, const QColor& colour) {
  // The method captures the column it is registered on and sets that column's text colour as a
  // cell is drawn.
  column->registerCellDraw("COLOURED", [column, colour](CellPaint&) { column->CELLTEXTCOLOR = colour; });
  column->ENABLECELLDRAW("COLOURED");
  return column;
}

KELDATACOLUMN* tagColumn() {
  auto* column = new DATACOLUMN_ICON(4, "TAG");
  column->SETCAPTION("tag");
  return column;
}

KELDATACOLUMN* sourceColumn(int width) {
  auto* column = new KELDATACOLUMN(width, "SOURCE");
  column->SETCAPTION("Source");
  return coloured(column, _BROWSEVIEWQUERYN::sourceColour());
}

KELDATACOLUMN* expiresColumn(int width) {
  auto* column = new KELDATACOLUMN(width);
  column->NAMESYM("COLBLOCK1");
  column->SETCAPTION("Expires");
  // The cast is unchecked: these columns may stand only in a grid whose server is a DS_NOTES.
  column->BLOCK = [](data::KELSERVER& server) { return static_cast<data::DS_NOTES&>(server).DATETRIM(); };
  return coloured(column, _BROWSEVIEWQUERYN::expiresColour());
}

}  // namespace

QColor _BROWSEVIEWQUERYN::sourceColour() { return gui::basicColor(1); }
QColor _BROWSEVIEWQUERYN::expiresColour() { return QColor(128, 0, 0); }

std::vector<KELDATACOLUMN*> _BROWSEVIEWQUERYN::queryColumns() {
  auto* edit = new KELDATACOLUMN(6);
  // The query view turns the sort mark on this column on and off by this name, so the two must
  // agree.
  edit->NAMESYM("COLBLOCK2");
  edit->SETCAPTION("Edit");
  edit->BLOCK = [](data::KELSERVER& notes) { return static_cast<data::DS_NOTES&>(notes).QUERYDATE(); };
  return {tagColumn(), sourceColumn(17), new DATACOLUMNNOTES(30), coloured(edit, sourceColour()), expiresColumn(9)};
}

std::vector<KELDATACOLUMN*> _BROWSEVIEWQUERYN::zoomColumns() {
  return {tagColumn(), sourceColumn(18), new DATACOLUMNNOTES(32), expiresColumn(11)};
}

_BROWSEVIEWQUERYN::_BROWSEVIEWQUERYN(QWidget* owner, QWidget* frame, data::DS_NOTES* server) : QWidget(owner) {
  setObjectName(QString::fromLatin1(LAYOUT));
  // The frame's geometry is in its parent's coordinates, which fit here because frame is a control
  // of owner.
  setGeometry(frame->geometry());
  // The sub-window's own font, in which the columns' character widths are measured.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);
  browser_ = new KELDATABROWSER(this, server);
  browser_->ADDCOLUMN(queryColumns());
  browser_->setGeometry(rect());
  show();
}
