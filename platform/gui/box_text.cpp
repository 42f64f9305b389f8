#include "platform/gui/box_text.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextOption>
#include <QWidget>

namespace gui {

namespace {

// Ctrl+A and Ctrl+C reach the box from whichever button has the keys (a push button takes
// neither), and act on its text.
class BoxTextKeys : public QObject {
 public:
  BoxTextKeys(QWidget* box, QTextEdit* text) : QObject(box), text_(text) { box->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !text_) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::SelectAll)) {
      text_->selectAll();
      return true;
    }
    if (key->matches(QKeySequence::Copy)) {
      const QTextCursor cursor = text_->textCursor();
      const QString chosen = cursor.hasSelection() ? cursor.selection().toPlainText() : text_->toPlainText();
      if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(chosen);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QTextEdit> text_;
};

}  // namespace

void makeBoxTextSelectable(QTextEdit* text) {
  if (!text) return;
  text->setReadOnly(true);
  text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The selection is made by mouse without the keys: Enter and Space stay the buttons'.
  text->setFocusPolicy(Qt::NoFocus);
}

void makeBoxTextCopyable(QWidget* box, QTextEdit* text) {
  if (!box || !text) return;
  makeBoxTextSelectable(text);
  new BoxTextKeys(box, text);
}

}  // namespace gui
