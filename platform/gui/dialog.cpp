#include "platform/gui/dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QShowEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "platform/gui/busy_pointer.h"
#include "platform/gui/deliberate_keys.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/menu.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/text_measure.h"
#include "platform/gui/widget_factory.h"

namespace gui {

Dialog::Dialog(QWidget* owner, std::string_view layoutName, bool modal) : QDialog(owner) {
  build(LayoutStore::load(layoutName), modal);
}

Dialog::Dialog(QWidget* owner, const LayoutTable& layout, bool modal) : QDialog(owner) { build(layout, modal); }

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
      connect(button, &QAbstractButton::clicked, this,
              [this, id] { guarded("button " + controls_.nameOf(id), [&] { buttonPressed(id); }); });
    }
  }
}

int Dialog::showModal() {
  BusyPointer::Paused arrow;
  // The key that asked may still be down: its repeat must not answer.
  const DeliberateKeys keys(this);
  return exec();
}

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

namespace {

// Where a widget stands on the screen with its frame: a window's frame, a window of the
// shell's work area by its own frame.
QRect frameOnScreen(const QWidget& widget) {
  if (widget.isWindow()) return widget.frameGeometry();
  return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// The top-left corner of dialog centred over owner (the owner's screen without one), within
// that screen.
QPoint centredOver(const QWidget& dialog, const QWidget* owner) {
  const QScreen* shown = owner ? owner->screen() : dialog.screen();
  if (!shown) return dialog.pos();
  const QRect room = shown->availableGeometry();
  const QRect over = owner ? frameOnScreen(*owner) : room;
  const QSize frame = dialog.frameGeometry().size().expandedTo(dialog.size());
  QPoint at = over.center() - QPoint(frame.width() / 2, frame.height() / 2);
  at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frame.width())));
  at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - frame.height())));
  return at;
}

// The window a dialog is asked from: a window of the shell's work area that holds its owner,
// or the one in front when the shell owns it and runs none of its own commands; else the
// owner's window.
QWidget* askingWindowOf(QWidget* ownerWidget, QWidget* ownerWindow) {
  for (QWidget* up = ownerWidget; up && !up->isWindow(); up = up->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(up); frame && frame->isVisible() && !frame->isMinimized())
      return frame;
  if (auto* shell = qobject_cast<ShellWindow*>(ownerWindow))
    if (QWidget* asking = shell->askingWindow()) return asking;
  return ownerWindow;
}

// Keeps a dialog centred over its owner while the owner still moves or grows to its place (a
// main window the window manager maximises after the dialog came up), until the dialog is moved
// by anyone else. Over is what the dialog is centred on (the owner, or a window inside it).
class OwnerFollower : public QObject {
 public:
  OwnerFollower(QWidget* dialog, QWidget* owner, QWidget* over)
      : QObject(dialog), dialog_(dialog), owner_(owner), over_(over) {
    setObjectName(QStringLiteral("ownerFollower"));
    owner->installEventFilter(this);
    placedAt_ = dialog->pos();
  }
  ~OwnerFollower() override {
    if (owner_) owner_->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The window manager shifts a new dialog by its frame as it maps it: a dialog that stands
    // that close to where it was put is still in its place; further off, someone moved it.
    constexpr int kFrameShift = 48;
    if (watched == owner_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        dialog_->isVisible() && (dialog_->pos() - placedAt_).manhattanLength() <= kFrameShift) {
      dialog_->move(centredOver(*dialog_, over_ ? over_.data() : owner_.data()));
      dialog_->setAttribute(Qt::WA_Moved, false);
      placedAt_ = dialog_->pos();
    }
    return false;
  }

 private:
  QWidget* dialog_;
  QPointer<QWidget> owner_;
  QPointer<QWidget> over_;
  QPoint placedAt_;
};

}  // namespace

void Dialog::showEvent(QShowEvent* event) {
  const bool placedByProgram = testAttribute(Qt::WA_Moved);
  QDialog::showEvent(event);
  if (event->spontaneous() || placedByProgram) return;
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) owner = QApplication::activeWindow();
  if (owner == this || (owner && !owner->isVisible())) owner = nullptr;
  // A box a window of the work area asks stands over that window, not over the middle of the
  // shell, away from what it asks about.
  QWidget* over = owner ? askingWindowOf(parentWidget(), owner) : nullptr;
  move(centredOver(*this, over));
  // Not the program's own place: shown again, the dialog is centred again.
  setAttribute(Qt::WA_Moved, false);
  delete findChild<QObject*>(QStringLiteral("ownerFollower"), Qt::FindDirectChildrenOnly);
  if (owner) new OwnerFollower(this, owner, over);
}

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
