// A window's or dialog's layout as data: the table a resource file holds (control id, class,
// name, caption, rectangle, style, font, field), from which the widget factory builds the
// widgets.
//
// File format (resources/layouts/<name>.layout, UTF-8, one record per line, fields separated
// by "|", blanks around fields ignored, "#" starts a comment line):
//
//   # id     | class          | name          | caption     | x y w h      | style               | font              |
//   field dialog   | _winNote       | -             | Note        | 0 0 203 56   | dlu sysmenu         | MS Sans Serif,
//   10 | 100      | FixedText      | _FT_TITLE     | &Title:     | 3 4 30 9     |                     | | 101      |
//   SingleLineEdit | _SLE_TITLE    |             | 36 3 160 11  | border tabstop      |                   | TITLE 104
//   | PushButton     | _PB_OK        | &OK         | 10 40 35 12  | default tabstop     |
//
// The first record describes the form itself: "dialog" or "window" in the id column, the
// layout's name in the class column, the caption in the caption column, its size (x and y are
// ignored), its style words and its font; it names no field. Every other record is one control.
// The field column is optional (a line may end after the font): it names the table field the
// control shows, which the data windows fill the control from and write back to.
// Rectangles are top-left, in dialog units when the form's style holds "dlu", else in pixels.
// A caption may be quoted ("  like this  ") to keep blanks; inside fields "\|" is a bar, "\n"
// a line break, "\\" a backslash. Style words are free words the factory and the windows read
// (readonly, border, tabstop, default, left, center, right, autohscroll, autovscroll, multiline,
// password, disabled, hidden, group, checked, bold ...). A font is "face, points[, bold][, italic]".
// A line holds at most the eight columns. The build also turns every layout into a header of its
// control ids and typed controls (layout_binding.h), so code never copies an id.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QRect>

namespace gui {

struct FontSpec {
  std::string face;  // empty: the form's font
  int points = 0;    // 0: the form's size
  bool bold = false;
  bool italic = false;
  bool empty() const { return face.empty() && points == 0 && !bold && !italic; }
};

struct ControlSpec {
  int id = 0;
  std::string className;  // FixedText, SingleLineEdit, MultiLineEdit, PushButton, ... (widget_factory.h)
  std::string name;       // _PB_OK: the field of the layout class and the push button's event
  std::string caption;    // UTF-8
  QRect rect;             // top-left, in the form's units
  std::vector<std::string> style;
  FontSpec font;
  std::string field;  // the table field the control shows; empty for none

  bool hasStyle(std::string_view word) const;  // case-insensitive
};

struct LayoutTable {
  std::string kind;     // "dialog" or "window"
  std::string name;     // "_dlgInfoBox"
  std::string caption;  // UTF-8
  QRect rect;           // size of the form's client area (x, y ignored), in its units
  std::vector<std::string> style;
  FontSpec font;
  std::vector<ControlSpec> controls;  // in file order

  bool hasStyle(std::string_view word) const;  // case-insensitive
  bool dialogUnits() const { return hasStyle("dlu"); }
  const ControlSpec* find(int id) const;
  const ControlSpec* find(std::string_view name) const;  // case-insensitive
};

class LayoutStore {
 public:
  // Parses a layout file's text. On a malformed line answers false and says which line and why
  // in error; table is then left in an unspecified state.
  static bool parse(std::string_view text, LayoutTable& table, std::string* error = nullptr);

  // The layout of that name (matched without regard to case) from the resources' layouts
  // folder, read once and kept. A missing or malformed layout is a fault of the delivery and
  // raises runtime::RuntimeError (the fault handler reports it).
  static const LayoutTable& load(std::string_view name);

  // Registers a layout from text under its own name (tests, generated layouts); replaces one
  // of the same name. Raises runtime::RuntimeError when the text is malformed.
  static const LayoutTable& add(std::string_view text);
};

}  // namespace gui
