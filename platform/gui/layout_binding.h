// Typed access to a layout's controls. The build turns every resources/layouts/<name>.layout
// into a header "resources/layouts/<name>.h" (scripts/make_resource_header.cmake) with a struct
// layouts::<name>: the layout's name, its control ids (id::_PB_OK) and names (name::_PB_OK), one
// typed member per named control, and bindControls, which takes them from the controls the
// widget factory built. A window's layout class derives from that struct, so a control the
// layout does not hold, or holds under another name, fails to compile.
//
//   class _DLGASK4 : public KELDIALOGWINDOW, protected layouts::_dlgAsk4 {
//    public:
//     explicit _DLGASK4(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }
//   };
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>

#include "platform/gui/controls.h"

namespace gui {

// A control class name as a template argument: WidgetOf<"fixedtext">.
template <std::size_t N>
struct ControlClassName {
  char text[N]{};
  constexpr ControlClassName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// The Qt widget the factory makes for each built-in class (widget_factory.cpp), by the class
// name in lower case; classes the libraries above add are plain widgets here.
template <ControlClassName Class>
struct ControlWidget {
  using type = QWidget;
};
template <> struct ControlWidget<"fixedtext"> { using type = QLabel; };
template <> struct ControlWidget<"fixedicon"> { using type = QLabel; };
template <> struct ControlWidget<"singlelineedit"> { using type = QLineEdit; };
template <> struct ControlWidget<"multilineedit"> { using type = QTextEdit; };
template <> struct ControlWidget<"richedit"> { using type = QTextEdit; };
template <> struct ControlWidget<"pushbutton"> { using type = QPushButton; };
template <> struct ControlWidget<"checkbox"> { using type = QCheckBox; };
template <> struct ControlWidget<"radiobutton"> { using type = QRadioButton; };
template <> struct ControlWidget<"radiobuttongroup"> { using type = QGroupBox; };
template <> struct ControlWidget<"groupbox"> { using type = QGroupBox; };
template <> struct ControlWidget<"listbox"> { using type = QListWidget; };
template <> struct ControlWidget<"combobox"> { using type = QComboBox; };
template <> struct ControlWidget<"progressbar"> { using type = QProgressBar; };
template <> struct ControlWidget<"treeview"> { using type = QTreeWidget; };
template <> struct ControlWidget<"listview"> { using type = QTreeWidget; };
template <> struct ControlWidget<"grid"> { using type = QTableView; };
template <> struct ControlWidget<"line"> { using type = QFrame; };

template <ControlClassName Class>
using WidgetOf = typename ControlWidget<Class>::type;

// Raises runtime::RuntimeError: the layout read at run time has no control of that id and name
// with the widget the program was built for (resources of another version, a fault of the
// delivery).
[[noreturn]] void controlMismatch(std::string_view layout, int id, std::string_view name,
                                  const char* widgetClass, const Controls& controls);

// Takes one control of a built form into its typed member.
template <class W>
void bindControl(const Controls& controls, std::string_view layout, int id, std::string_view name,
                 W*& member) {
  member = controls.get<W>(id);
  if (!member || controls.nameOf(id) != name)
    controlMismatch(layout, id, name, W::staticMetaObject.className(), controls);
}

}  // namespace gui
