#include "platform/gui/message_box.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>

#include "platform/gui/busy_pointer.h"
#include "platform/gui/deliberate_keys.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/text_measure.h"

namespace gui {

namespace {

// The box sizes its text to a soft width and breaks a path that does not fit a line, and it
// measures its caption in a plainer font than most title bars. Each time its text is given a
// width, the text's minimum width grows (up to the screen) until no word is broken and the
// caption has room; the box then sizes itself again.
class WholeWords : public QObject {
 public:
  WholeWords(QMessageBox* box, QLabel* label) : QObject(box), box_(box), label_(label) {
    label->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Resize) fit();
    return QObject::eventFilter(watched, event);
  }

 private:
  void fit() {
    const int besides = box_->width() - label_->width();
    const int limit = screenRoom(box_).width() - besides;
    const int start = std::max(label_->width(), captionWidth(box_->windowTitle()) - besides);
    const int wanted = widthKeepingWords(label_->text(), label_->font(), std::min(start, limit), limit);
    if (wanted > label_->width() && wanted > label_->minimumWidth()) label_->setMinimumWidth(wanted);
  }

  QMessageBox* box_;
  QLabel* label_;
};

}  // namespace

BoxAnswer textBox(QWidget* owner, std::string_view caption, std::string_view text, BoxIcon icon, BoxButtons buttons,
                  bool beepFirst) {
  QMessageBox box(owner);
  box.setWindowTitle(toQt(caption));
  QString shown = messageToQt(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box.setText(shown);
  box.setTextFormat(Qt::PlainText);
  for (QLabel* label : box.findChildren<QLabel*>())
    if (label->text() == shown) new WholeWords(&box, label);
  switch (icon) {
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
    case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Critical: box.setIcon(QMessageBox::Critical); break;
  }
  switch (buttons) {
    case BoxButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case BoxButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case BoxButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case BoxButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case BoxButtons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
  }
  if (beepFirst) beep();
  {
    BusyPointer::Paused arrow;
    const DeliberateKeys keys(&box);
    box.exec();
  }
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return BoxAnswer::Closed;
  switch (box.standardButton(clicked)) {
    case QMessageBox::Ok: return BoxAnswer::Ok;
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Retry: return BoxAnswer::Retry;
    default: return BoxAnswer::Closed;
  }
}

void errorBox(std::string_view caption, std::string_view text) {
  textBox(nullptr, caption, text, BoxIcon::Critical, BoxButtons::Ok, false);
}

void beep() { QApplication::beep(); }

}  // namespace gui
