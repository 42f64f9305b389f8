#include "platform/gui/dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/gui/fault_guard.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/menu.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/text_measure.h"
#include "platform/gui/widget_factory.h"

namespace gui {

Dialog::Dialog(QWidget* owner, std::string_view layoutName, bool modal) : QDialog(owner) {
  build(LayoutStore::load(layoutName), modal);
}

Dialog::Dialog(QWidget* owner, const LayoutTable& layout, bool modal) : QDialog(owner) {
  build(layout, modal);
}

Dialog::~Dialog() = default;

void Dialog::build(const LayoutTable& layout, bool modal) {
  layoutName_ = layout.name;
  WidgetFactory::build(layout, this, controls_);
  setModal(modal);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (layout.hasStyle("sysmenu")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (layout.hasStyle("help")) flags |= Qt::WindowContextHelpButtonHint;
  setWindowFlags(flags);
  if (!layout.hasStyle("resizable")) setFixedSize(size());
  fitCaption();
  for (int id : controls_.ids()) {
    if (auto* button = controls_.get<QPushButton>(id)) {
      connect(button, &QAbstractButton::clicked, this, [this, id] {
        guarded("button " + controls_.nameOf(id), [&] { buttonPressed(id); });
      });
    }
  }
}

int Dialog::showModal() { return exec(); }

void Dialog::endDialog(int n) { done(n); }

void Dialog::setCaption(std::string_view bytes) {
  setWindowTitle(toQt(bytes));
  fitCaption();
}

void Dialog::fitCaption() {
  const int needed = std::min(captionWidth(windowTitle()), screenRoom(this).width());
  const int growth = needed - width();
  if (growth <= 0) return;
  setClientSize(QSize(needed, height()));
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) child->move(child->x() + growth / 2, child->y());
}

std::string Dialog::caption() const { return fromQt(windowTitle()).value_or(std::string()); }

QSize Dialog::clientSize() const { return size(); }

void Dialog::setClientSize(QSize s) {
  if (minimumSize() == maximumSize()) setFixedSize(s);
  else resize(s);
}

void Dialog::menuCommand(const CommandEvent& command) { dispatch(command.event); }

void Dialog::attachMenu(Menu* menu) {
  if (!menu) return;
  connect(menu, &Menu::chosen, this, [this, menu](int id, const QString& event) {
    CommandEvent command;
    command.itemId = id;
    command.event = event.toStdString();
    if (const MenuItemSpec* spec = menu->item(id)) command.helpContext = spec->helpContext;
    command.window = this;
    guarded("menu command " + command.event, [&] { menuCommand(command); });
  });
}

void Dialog::buttonPressed(int id) { dispatch(controls_.nameOf(id)); }

void Dialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    CommandEvent command;
    QWidget* focus = focusWidget();
    command.window = focus ? focus : this;
    const std::string name = focus ? controls_.nameOf(controls_.idOf(focus)) : std::string();
    command.helpContext = "IDH_" + (name.empty() ? layoutName_ : name);
    guarded("help", [&] { menuCommand(command); });
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace gui
