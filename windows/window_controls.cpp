/*
 * Registers a creation function per control class name with the widget factory. The edit classes
 * share one template that applies the layout's style words, while the other controls have small
 * lambdas that take over only the settings they need. A namespace-level constant triggers the
 * registration during static initialisation.
 */
#include "windows/window_controls.h"

#include "platform/gui/layout_table.h"
#include "platform/gui/widget_factory.h"
#include "windows/calendarcontrol.h"
#include "windows/comboboxreg.h"
#include "windows/datesle.h"
#include "windows/kellistbox.h"
#include "windows/menudescbar.h"
#include "windows/kelprogressbar.h"
#include "windows/singlelineeditex.h"
#include "windows/slefilepath.h"

namespace windows {

namespace {

// The style words of a layout's single-line edit, as the factory reads them for its own.
template <class Edit>
QWidget* edit(const gui::ControlSpec& spec, QWidget* parent) {
  auto* made = new Edit(parent, QString::fromStdString(spec.caption));
  // The style can only switch read-only on; a class whose constructor already set it, such as
  // SLEFILEPATH, stays read-only without the word.
  if (spec.hasStyle("readonly")) made->setReadOnly(true);
  // Centring wins when a layout names both "center" and "right"; with neither, the edit's own
  // alignment stays.
  if (spec.hasStyle("center") || spec.hasStyle("centre")) made->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  else if (spec.hasStyle("right")) made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (spec.hasStyle("password")) made->setEchoMode(QLineEdit::Password);
  // With "border" the edit keeps the frame it was built with; otherwise "frame" alone decides, so
  // an edit with neither word has none.
  if (!spec.hasStyle("border")) made->setFrame(spec.hasStyle("frame"));
  return made;
}

}  // namespace

void registerControls() {
  gui::WidgetFactory::registerClass("SINGLELINEEDITEX", edit<SINGLELINEEDITEX>);
  gui::WidgetFactory::registerClass("SINGLELINEEDITACTION", edit<SINGLELINEEDITACTION>);
  gui::WidgetFactory::registerClass("SLEFILEPATH", edit<SLEFILEPATH>);
  gui::WidgetFactory::registerClass("KELREADONLY", edit<KELREADONLY>);
  gui::WidgetFactory::registerClass("KELLISTBOX", [](const gui::ControlSpec& spec, QWidget* parent) {
    auto* list = new KELLISTBOX(parent);
    // Without these words the list keeps the selection mode and sorting its constructor left.
    if (spec.hasStyle("multiple")) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (spec.hasStyle("sort")) list->setSortingEnabled(true);
    return list;
  });
  gui::WidgetFactory::registerClass(
      "KELPROGRESSBAR", [](const gui::ControlSpec&, QWidget* parent) { return new KELPROGRESSBAR(parent); });
  gui::WidgetFactory::registerClass("COMBOBOXREG",
                                    [](const gui::ControlSpec&, QWidget* parent) { return new COMBOBOXREG(parent); });
  gui::WidgetFactory::registerClass("DATESLE", edit<DATESLE>);
  gui::WidgetFactory::registerClass("MENUDESCBAR", [](const gui::ControlSpec& spec, QWidget* parent) {
    return new MENUDESCBAR(parent, spec.id, QPoint(0, 0));
  });
  gui::WidgetFactory::registerClass(
      "CALENDARCONTROL", [](const gui::ControlSpec&, QWidget* parent) { return new CALENDARCONTROL(parent); });
}

namespace {
// The comma expression supplies the value the constant needs, since registerControls returns
// nothing; nothing reads it, hence maybe_unused.
[[maybe_unused]] const bool windowControlsRegistered = (registerControls(), true);
}  // namespace

}  // namespace windows
