// In-place editing of a cell and the mouse and keys of the grid that begin and end it: the
// editor over the cell, the value written back to its record, double clicks, the context menu
// and the row-border cursor.
#include "browse/keldatabrowser.h"

#include <utility>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "browse/keldatabrowser_parts.h"
#include "core/app_interface.h"
#include "platform/gui/child_window.h"
#include "platform/gui/menu.h"
#include "platform/gui/text_boundary.h"

using browsegrid::isMarkedColumn;

void KELDATABROWSER::BEGINEDITFIELD(const QString& firstChar) {
  ENDEDITFIELD(0);
  const QModelIndex at = currentIndex();
  if (!at.isValid() || readOnly_) return;
  KELDATACOLUMN* column = GETCOLUMN(at.column() + 1);
  if (!column) return;
  const QRect cell = visualRect(at);
  QWidget* editor = column->GETEDITOBJECT(this, 101, cell.topLeft(), cell.size());
  if (!editor) return;
  editor_ = editor;
  editColumn_ = at.column();
  editRecno_ = recordOfRow(at.row());
  if (auto* box = qobject_cast<QComboBox*>(editor)) box->setProperty("startIndex", box->currentIndex());
  if (auto* box = qobject_cast<QCheckBox*>(editor)) box->setProperty("startChecked", box->isChecked());
  editor->installEventFilter(this);
  if (!firstChar.isEmpty()) {
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->selectAll();
      edit->insert(firstChar);
    }
  }
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
}

bool KELDATABROWSER::writeBack(KELDATACOLUMN* column, QWidget* editor, uint32_t recno) {
  std::string value;
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    if (box->currentIndex() == box->property("startIndex").toInt()) return false;
    value = gui::fromQt(box->currentText()).value_or("");
  } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
    if (check->isChecked() == check->property("startChecked").toBool()) return false;
    value = check->isChecked() ? "T" : "F";
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    if (!edit->isModified()) return false;
    QString refusal;
    std::optional<std::string> bytes = gui::fromQt(edit->text(), &refusal);
    if (!bytes) {
      core::runningApp().ERR24(gui::fromQt(refusal).value_or("") + " Nothing was written.", "DOOO");
      return false;
    }
    value = *bytes;
  } else {
    return false;
  }
  return column->SETVALUE(value, recno);
}

void KELDATABROWSER::ENDEDITFIELD(int key) {
  if (!editor_) return;
  QWidget* editor = editor_;
  editor_ = nullptr;
  editor->removeEventFilter(this);
  KELDATACOLUMN* column = GETCOLUMN(editColumn_ + 1);
  const uint32_t recno = editRecno_;
  editColumn_ = -1;
  editRecno_ = 0;
  // The value goes to the record the edit began on, even when the server moved meanwhile.
  bool written = false;
  if (key != Qt::Key_Escape && column && recno) written = writeBack(column, editor, recno);
  editor->hide();
  editor->deleteLater();
  if (written) REFRESH();
  setFocus(Qt::OtherFocusReason);
}

bool KELDATABROWSER::eventFilter(QObject* watched, QEvent* event) {
  if (editor_ && watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
        ENDEDITFIELD(key);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        QTimer::singleShot(0, this, [this] { ENDEDITFIELD(0); });
    }
  }
  if (titleLabel_ && watched == titleLabel_ && event->type() == QEvent::MouseButtonDblClick && zummex_) {
    CAPTIONDOUBLECLICK();
    return true;
  }
  if (leftPane_ && watched == leftPane_->viewport()) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex at = leftPane_->indexAt(mouse->position().toPoint());
      if (at.isValid()) setCurrentIndex(at);
      cellDoubleClicked();
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      rightButtonPressed(leftPane_, static_cast<QMouseEvent*>(event));
      return true;
    }
  }
  return QTableView::eventFilter(watched, event);
}

gui::Menu* KELDATABROWSER::CONTEXTMENU() const { return rowMenu_.menu(); }

void KELDATABROWSER::CONTEXTMENU(gui::Menu* menu, std::vector<int> offRowItems) {
  if (rowMenu_.menu()) disconnect(rowMenu_.menu(), nullptr, this, nullptr);
  rowMenu_.set(menu, std::move(offRowItems));
  if (!menu) return;
  // The chosen item goes to the owner's owner, over which the menu shows.
  connect(menu, &gui::Menu::chosen, this, [this](int id, const QString& event) {
    if (auto* window = dynamic_cast<gui::ChildWindow*>(OWNEROWNER()))
      window->menuCommand(id, gui::fromQt(event).value_or(""));
  });
}

void KELDATABROWSER::CELLDOUBLECLICK() {
  KELDATACOLUMN* column = CURRENTCOLUMN();
  if (auto* target = dynamic_cast<BrowserDoubleClickTarget*>(OWNEROWNER())) {
    target->BROWSERDOUBLECLICKACTION(column);
  } else if (auto* owner = dynamic_cast<BrowserDoubleClickTarget*>(owner_.data())) {
    owner->BROWSERDOUBLECLICKACTION(column);
  }
}

void KELDATABROWSER::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  if (!at.isValid()) return;
  if (currentIndex() != at) setCurrentIndex(at);
  cellDoubleClicked();
}

void KELDATABROWSER::cellDoubleClicked() {
  // In the alternative dispatch a double click edits the cell; otherwise the owners act on it.
  if (zummex_) {
    if (!isMarkedColumn(CURRENTCOLUMN()) && !readOnly_) BEGINEDITFIELD();
  } else {
    CELLDOUBLECLICK();
  }
}

void KELDATABROWSER::mousePressEvent(QMouseEvent* event) {
  if (editor_) {
    // The open edit ends first; the focus does not move with this click.
    ENDEDITFIELD(0);
    return;
  }
  if (event->button() == Qt::RightButton) {
    rightButtonPressed(this, event);
    return;
  }
  QTableView::mousePressEvent(event);
}

void KELDATABROWSER::rightButtonPressed(const QTableView* pane, QMouseEvent* event) {
  event->accept();
  if (editor_) {
    ENDEDITFIELD(0);
    return;
  }
  // The menu's commands act on the current record: the row pointed at becomes current first, as
  // a left click makes it, or Open and Delete would reach the row that was current before. Below
  // the rows no row is pointed at, and the menu offers nothing that acts on one.
  const QModelIndex at = pane->indexAt(event->position().toPoint());
  if (at.isValid() && at != currentIndex()) setCurrentIndex(at);
  rowMenu_.exec(event->globalPosition().toPoint(), at.isValid());
}

void KELDATABROWSER::contextMenuEvent(QContextMenuEvent* event) {
  // The right button's own menu has opened at its press already.
  if (event->reason() == QContextMenuEvent::Mouse || editor_) return event->accept();
  rowMenu_.open(*this, *event, {});
}

void KELDATABROWSER::mouseMoveEvent(QMouseEvent* event) {
  QTableView::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  const int h = std::max(1, CELLHEIGHT());
  const int column = columnAt(at.x());
  bool border = false;
  if (column >= 0 && !isMarkedColumn(GETCOLUMN(column + 1)) && at.y() > 0) {
    const int d = (at.y() - rowViewportPosition(std::max(0, rowAt(at.y())))) % h;
    border = d <= 1 || d >= h - 1;
  }
  if (border != rowSizeCursor_) {
    rowSizeCursor_ = border;
    if (border) {
      viewport()->setCursor(Qt::SizeVerCursor);
    } else {
      viewport()->unsetCursor();
    }
  }
}

void KELDATABROWSER::keyPressEvent(QKeyEvent* event) {
  if (zummex_ && event->key() == Qt::Key_Escape) {
    if (auto* dialog = qobject_cast<QDialog*>(owner_ ? owner_->window() : nullptr)) dialog->reject();
    return;
  }
  if (!readOnly_ && (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    BEGINEDITFIELD();
    return;
  }
  const QString typed = event->text();
  if (!readOnly_ && typed.size() == 1 && typed.at(0).isPrint() &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    BEGINEDITFIELD(typed);
    return;
  }
  QTableView::keyPressEvent(event);
}
