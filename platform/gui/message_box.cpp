#include "platform/gui/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/gui/text_boundary.h"

namespace gui {

BoxAnswer textBox(QWidget* owner, std::string_view caption, std::string_view text, BoxIcon icon,
                  BoxButtons buttons, bool beepFirst) {
  QMessageBox box(owner);
  box.setWindowTitle(toQt(caption));
  QString shown = toQt(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box.setText(shown);
  box.setTextFormat(Qt::PlainText);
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
  box.exec();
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
