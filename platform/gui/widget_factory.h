// The one factory that turns a layout table into Qt widgets. Built-in classes:
//   FixedText (QLabel), FixedIcon (QLabel showing an icon, or a dialog picture from bitmaps/
//   filling its place), SingleLineEdit (QLineEdit),
//   MultiLineEdit (QTextEdit), RichEdit (QTextEdit), PushButton (QPushButton),
//   CheckBox (QCheckBox), RadioButton (QRadioButton), RadioButtonGroup and GroupBox
//   (QGroupBox), ListBox (QListWidget), ComboBox (QComboBox), ProgressBar (QProgressBar),
//   TreeView (QTreeWidget), ListView (QTreeWidget), Grid (QTableView), Line (QFrame),
//   HorizontalSpinner (spinner.h).
// Windows and libraries above add their own classes (custom controls) with registerClass. Every
// class, built in or added, has its row in resources/layouts/controls.table, by which the layout
// headers type their controls.
// Edits are guarded against characters 1252 cannot hold (text_boundary.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QFont>
#include <QRect>

class QWidget;

namespace gui {

class Controls;
struct ControlSpec;
struct FontSpec;
struct LayoutTable;

class WidgetFactory {
 public:
  // Creates the widget for spec as a child of parent; geometry and font are applied by build.
  using Creator = std::function<QWidget*(const ControlSpec& spec, QWidget* parent)>;

  // Adds or replaces a class (name compared without regard to case).
  static void registerClass(std::string className, Creator creator);
  static bool knows(std::string_view className);

  // Sets the form's font, client size and (for a dialog) caption from the table, then creates
  // every control in file order, places it in pixels and registers it in controls.
  // An unknown class raises runtime::RuntimeError (a fault of the delivery).
  static void build(const LayoutTable& table, QWidget* form, Controls& controls);

  // One control (used by build and by windows that add a control later); geometry in pixels.
  static QWidget* create(const ControlSpec& spec, QWidget* parent, const QRect& pixels, const QFont& formFont);

  // The Qt font of a font description, with the form's font filling what it leaves open.
  static QFont font(const FontSpec& spec, const QFont& fallback);
  // Registers, once, the installed faces that stand in for the original platform's faces the
  // layouts and windows name ("MS Sans Serif" is drawn in Liberation Sans, which has Arial's
  // widths); font() does it before the first font, the application object at its start.
  static void substituteFaces();
  // The form's pixel rectangle of a rectangle in the table's units.
  static QRect toPixels(const LayoutTable& table, const QRect& rect, const QFont& formFont);
};

}  // namespace gui
