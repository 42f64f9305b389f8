// KELDATACOLUMN: a column of the framework's grid browser. It names the field of the browser's
// server it shows (or a block that computes its text), its caption and width in characters,
// and adds what the framework's browsers need of a column: a cell-drawing pipeline in which a
// named draw method takes part in every cell paint, with colours that last for one cell; the
// conversion of the shown text back into a typed value; the control that edits a cell in place
// (single-line edit, combo box with a list, check box); caption decorations (a title button, a
// title bitmap, a caption icon); and the hooks for conditional colours, fonts and frames that
// the column types use (datacolumn_types.h). The browser owns its columns.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/table/value.h"

class QPainter;
class QWidget;
class KELDATABROWSER;
namespace data {
class KELSERVER;
}

// What a column knows of its field: the name, the value type letter, length and decimals.
struct BrowseFieldSpec {
  std::string name;
  char type = 'C';
  int length = 100;
  int decimals = 0;
  // The value a shown text stands for: C and M the text, N a number, D a date in the runtime's
  // date format, L true for "T"/"Y"; nil for a text of another type that does not read.
  xbase::Value fromText(const std::string& text) const;
};

// One cell being drawn: where, what, and the painter in its state for the cell.
struct CellPaint {
  QPainter* painter = nullptr;
  QRect rect;          // the cell
  QPoint origin;       // the cell's top-left corner in the browser's viewport
  int row = -1;        // the grid row
  uint32_t recno = 0;  // the record the row shows
  std::string text;    // the cell's text as stored (1252 bytes)
  xbase::Value value;  // the text as a value of the column's type
  bool selected = false;
  QColor highlight;  // a selected row's background and text colours
  QColor highlightText;
};

// The contrast of two colours as the accessibility guidelines measure it: 1 (none) to 21.
double contrastRatio(const QColor& a, const QColor& b);

class KELDATACOLUMN {
 public:
  // The stand-in field every column starts with.
  static constexpr const char* STUBNAME = "KELStubCol";

  // width: in characters of the browser's font; name: the server's field the column shows
  // (empty for a block column); cellDraw: owner drawing through DRAWCELL from the start.
  explicit KELDATACOLUMN(int width, std::string name = {}, bool cellDraw = false);
  virtual ~KELDATACOLUMN();
  KELDATACOLUMN(const KELDATACOLUMN&) = delete;
  KELDATACOLUMN& operator=(const KELDATACOLUMN&) = delete;

  // ---- identity and layout ----
  const std::string& NAMESYM() const { return name_; }
  void NAMESYM(const std::string& name);
  const std::string& CAPTION() const { return caption_; }
  // SETCAPTION: the caption and its alignment (0 left, 1 right, 2 centre).
  void SETCAPTION(const std::string& caption, int alignment = 0);
  int WIDTH() const { return width_; }
  void WIDTH(int characters);
  BrowseFieldSpec FIELDSPEC;
  // Alignment of the cells (0 left, 1 right, 2 centre); SETALIGNMENT answers the last one set
  // through it and changes nothing without an argument.
  int SETALIGNMENT(std::optional<int> alignment = std::nullopt);
  int ALIGNMENT() const { return alignment_; }
  // A block column shows what the block answers for the server's current record.
  std::function<std::string(data::KELSERVER&)> BLOCK;
  KELDATABROWSER* OWNER() const { return owner_; }
  // The caption's text colour (INDEXCAPTION), black by default.
  QColor CAPTIONCOLOR;

  // ---- moving and sizing: frozen until thawed ----
  void ENABLECOLUMNMOVE(bool on);
  void ENABLECOLUMNRESIZE(bool on);
  bool movable() const { return movable_; }
  bool resizable() const { return resizable_; }

  // ---- values of the current record and of the edit ----
  // The column's text for the server's current record (block or field).
  std::string VALUE() const;
  // Writes the value (as the user typed it) into the column's field of record `recno`, under
  // that record's lock, and commits; the server comes back to where it stood. False (nothing
  // written, the user told) when the record cannot be locked or the value cannot be stored.
  virtual bool SETVALUE(const std::string& value, uint32_t recno);
  xbase::Value FIELDSPECCONFORMDATA(const std::string& text) const { return FIELDSPEC.fromText(text); }

  // ---- in-place editing ----
  std::string EDITCONTROLSYM;         // "" = SINGLELINEEDIT
  std::vector<std::string> CBVALUES;  // entries of a combo-box editor
  std::string CHECKBOXCAPTION;
  // The editor class ("SINGLELINEEDIT", "COMBOBOX", "CHECKBOX"), with the combo box's list or
  // the check box's caption (the column's caption when none is given).
  std::string CONTROLSYM(const std::string& controlClass = "SINGLELINEEDIT",
                         const std::optional<std::vector<std::string>>& list = std::nullopt,
                         const std::optional<std::string>& caption = std::nullopt);
  std::vector<std::string> SETCBVALUES(const std::vector<std::string>& list);
  // The editor laid over a cell (origin and size in the browser's viewport), holding the
  // column's value; nullptr when the cell is not to be edited.
  virtual QWidget* GETEDITOBJECT(KELDATABROWSER* owner, int id, QPoint origin, QSize size);

  // ---- drawing ----
  bool OWNDRAW = false;  // the draw method paints the whole cell
  QIcon CAPTIONICON;
  std::string CONDCOLORFIELD;  // the column whose value chooses the text colour
  bool CHECKFRAMECONDITION = false;
  std::optional<QColor> CELLTEXTCOLOR;  // for the cell being drawn only
  std::optional<QColor> CELLBACKGROUND;
  // Owner drawing through a named draw method of the column ("DRAWCELL" or one registered).
  void ENABLECELLDRAW(const std::string& method = "DRAWCELL");
  virtual void DISABLECELLDRAW(bool refresh = true);
  KELDATACOLUMN& EMPTYCOLUMN(bool refresh = true);
  const std::string& cellDrawMethod() const { return drawMethod_; }
  // Registers a draw method under a name, for ENABLECELLDRAW.
  void registerCellDraw(const std::string& name, std::function<void(CellPaint&)> method);
  // The default draw method: nothing.
  virtual void DRAWCELL(CellPaint& cell);
  // Draws one cell: the draw method, then (unless OWNDRAW) the one-cell colours and the text
  // (the browser has already run the row-draw method for the cell's row). Answers the cell's value.
  xbase::Value DRAWCELLDATA(CellPaint& cell);
  // The colour a cell's text is drawn in: the one asked for, except on a selected row where it
  // would not stand out from the highlight (contrast below 4.5): the highlight's text colour then.
  static QColor readableColour(const CellPaint& cell, const QColor& wanted);
  KELDATACOLUMN& SETCONDITIONALCOLORFIELD(const std::string& column);
  KELDATACOLUMN& SETCONDITIONALFRAMEON();
  // The caption icon inside the heading at x; nothing without one.
  void DRAWCAPTIONICON(QPainter& painter, const QRect& heading, int x);
  // Two brackets in RGB 107, 35, 142 inside the rectangle.
  static void DRAWCELLFRAME(QPainter& painter, const QRect& rect);
  void SETCAPTIONWITHICON(const std::string& caption, int alignment = 2, const QIcon& icon = QIcon());
  // A button in the column's heading, with a text and an optional bitmap resource.
  void CAPTIONBUTTON(int first = 2, int second = 0, const std::string& text = "#", int flags = 8,
                     const std::string& bitmap = "");
  void CAPTIONBITMAP(const std::string& bitmap = "");
  bool hasCaptionButton() const { return captionButton_; }
  const std::string& captionButtonText() const { return captionButtonText_; }
  const QIcon& captionBitmap() const { return captionBitmap_; }

  // ---- lookups under a point of the browser's viewport ----
  uint32_t RETRIEVERECNO(QPoint point) const;
  double RETRIEVETAILDATANUMERIC(QPoint point) const;
  int CELLWIDTH() const;
  int CELLHEIGHT() const;

  // For the browser.
  void attach(KELDATABROWSER* owner) { owner_ = owner; }

 protected:
  KELDATABROWSER* owner_ = nullptr;

 private:
  std::string name_;
  std::string caption_;
  int captionAlignment_ = 0;
  int width_ = 10;
  int alignment_ = 0;
  int colAlignment_ = 0;
  bool movable_ = false;
  bool resizable_ = false;
  std::string drawMethod_;
  std::map<std::string, std::function<void(CellPaint&)>> drawMethods_;
  bool captionButton_ = false;
  std::string captionButtonText_;
  QIcon captionBitmap_;
};
