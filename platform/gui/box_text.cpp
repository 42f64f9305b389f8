/*
 * Builds the text part of a message box and sizes it to its message. placeBoxText creates the text
 * box, hands it to makeBoxTextCopyable for wrapping, selection and shortcuts, then works out a
 * width and a height that fit the screen. The height comes from boxTextHeight, which lays the same
 * text out in a separate document, so its wrap mode, font and zero margin have to match those of
 * the visible box.
 */
#include "platform/gui/box_text.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextOption>
#include <QStyle>
#include <QWidget>

#include "platform/gui/text_measure.h"

namespace gui {

namespace {

// Ctrl+A and Ctrl+C reach the box from whichever button has the keys (a push button takes
// neither), and act on its text.
class BoxTextKeys : public QObject {
 public:
  // The box owns this filter as its QObject parent, so nobody deletes it by hand.
  BoxTextKeys(QWidget* box, QTextEdit* text) : QObject(box), text_(text) { box->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !text_) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::SelectAll)) {
      text_->selectAll();
      return true;
    }
    if (key->matches(QKeySequence::Copy)) {
      // The selection goes through a fragment because QTextCursor::selectedText would give
      // paragraph separators (U+2029) in place of line feeds.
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

int boxTextHeight(const QString& text, const QFont& font, int width) {
  QTextDocument measured;
  measured.setDefaultFont(font);
  measured.setDocumentMargin(0);
  QTextOption wrapping = measured.defaultTextOption();
  wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  measured.setDefaultTextOption(wrapping);
  measured.setPlainText(text);
  measured.setTextWidth(width);
  // Rounded up, since a fraction cut off would clip the last line.
  return static_cast<int>(std::ceil(measured.size().height()));
}

QTextEdit* placeBoxText(QWidget* box, const QRect& place, const QString& text, const QFont& font, QSize* growth) {
  auto* shown = new QTextEdit(box);
  shown->setFrameShape(QFrame::NoFrame);
  shown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  shown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  shown->viewport()->setAutoFillBackground(false);
  shown->setAutoFillBackground(false);
  shown->setFont(font);
  shown->document()->setDocumentMargin(0);
  shown->setPlainText(text);
  makeBoxTextCopyable(box, shown);

  // A box wider than a small screen gives up width to fit it.
  const QRect room = screenRoom(box);
  // What surrounds the text keeps its width: with a room of 1024, a box of 500 and a place of 400,
  // the limit is 1024 - 100 = 924. It never falls below 80.
  const int limit = std::max(80, room.width() - (box->width() - place.width()));
  const int width = widthKeepingWords(text, font, std::min(place.width(), limit), limit);
  int height = std::max(place.height(), boxTextHeight(text, font, width));
  // The title bar and the frame stand outside the room measured.
  const int tallest = room.height() - (box->height() - place.height()) - 64;
  int scrollBar = 0;
  // With a room 768 high, a box of 200 and a place of 100, tallest is 604, so a text of 900 is cut
  // to 604 and scrolls. When tallest does not exceed the place itself, the full height stays and
  // no scroll bar appears.
  if (height > tallest && tallest > place.height()) {
    height = tallest;
    shown->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollBar = shown->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  // The scroll bar's width is added outside the text width, so the lines still wrap at the width
  // that was measured.
  shown->setGeometry(place.x(), place.y(), width + scrollBar, height);
  shown->show();
  if (growth) *growth = QSize(width + scrollBar - place.width(), height - place.height());
  return shown;
}

}  // namespace gui
