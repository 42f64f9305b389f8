/*
 * Builds small check boxes that show an icon instead of their caption, and lets layouts create
 * them by class name. Each concrete constructor runs the shared base first, which fixes the size
 * and reads the tip setting, then hands its own icon and tip to IMAGESET. The factory functions
 * are registered during static initialization.
 */
#include "notes/shell/checkboximage.h"

#include "app/app_services.h"
#include "notes/shell/qivicons.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/widget_factory.h"

CHECKBOXIMAGE::CHECKBOXIMAGE(QWidget* owner, const QString& /*caption*/) : QCheckBox(owner) {
  // Fixed, so that the factory's placement by the layout's rectangle keeps this size.
  setFixedSize(WIDTH, HEIGHT);
  // Without running services the tips stay off. The setting is read once, before a derived
  // constructor calls IMAGESET, so later option changes do not reach this box.
  const app::AppServices* running = app::services();
  SHOWTIPS = running && running->options().USEHELPTIPS;
}

void CHECKBOXIMAGE::IMAGESET(const KELICON& image, const char* tip) {
  setIcon(image);
  // A square of 32 leaves 28 of the 60 pixels for the tick mark and margins.
  setIconSize(QSize(HEIGHT, HEIGHT));
  setText(QString());
  if (SHOWTIPS) setToolTip(QString::fromLatin1(tip));
}

CHECKBOXPERSON::CHECKBOXPERSON(QWidget* owner, const QString& caption) : CHECKBOXIMAGE(owner, caption) {
  IMAGESET(PERSON(), TIP);
}
CHECKBOXBOOK::CHECKBOXBOOK(QWidget* owner, const QString& caption) : CHECKBOXIMAGE(owner, caption) {
  IMAGESET(BOOK(), TIP);
}
CHECKBOXINTERNET::CHECKBOXINTERNET(QWidget* owner, const QString& caption) : CHECKBOXIMAGE(owner, caption) {
  IMAGESET(INTERNET(), TIP);
}
CHECKBOXOTHER::CHECKBOXOTHER(QWidget* owner, const QString& caption) : CHECKBOXIMAGE(owner, caption) {
  IMAGESET(UNKNOWN(), TIP);
}

namespace notes {

namespace {
template <class Box>
QWidget* box(const gui::ControlSpec& spec, QWidget* parent) {
  auto* made = new Box(parent, QString::fromStdString(spec.caption));
  if (spec.hasStyle("checked")) made->setChecked(true);
  return made;
}
}  // namespace

void registerControls() {
  gui::WidgetFactory::registerClass("CHECKBOXPERSON", box<CHECKBOXPERSON>);
  gui::WidgetFactory::registerClass("CHECKBOXBOOK", box<CHECKBOXBOOK>);
  gui::WidgetFactory::registerClass("CHECKBOXINTERNET", box<CHECKBOXINTERNET>);
  gui::WidgetFactory::registerClass("CHECKBOXOTHER", box<CHECKBOXOTHER>);
}

namespace {
[[maybe_unused]] const bool checkBoxImagesRegistered = (registerControls(), true);
}  // namespace

}  // namespace notes
