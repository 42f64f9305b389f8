#include "platform/gui/message_box.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include "platform/gui/box_text.h"
#include "platform/gui/busy_pointer.h"
#include "platform/gui/deliberate_keys.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/text_measure.h"

namespace gui {

namespace {

// The box's text stands in a read-only text box in the label's place, so that it can be
// selected and copied, and so that a word wider than the screen (a long path) breaks inside
// itself instead of being cut at the box's edge. The text box takes the width its text needs,
// from the box's soft width up to the screen: wider for the caption and for a word a line would
// break, and as tall as its lines, up to the screen's height, beyond which it scrolls.
void showTextWhole(QMessageBox& box, QLabel* label, const QString& shown) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  auto* text = new QTextEdit(&box);
  text->setObjectName(QStringLiteral("qiv_msgbox_text"));
  text->setFrameShape(QFrame::NoFrame);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->viewport()->setAutoFillBackground(false);
  text->setAutoFillBackground(false);
  text->setFont(label->font());
  text->document()->setDocumentMargin(0);
  text->setPlainText(shown);
  makeBoxTextCopyable(&box, text);
  QLayoutItem* former = grid->replaceWidget(label, text);
  if (!former) {
    delete text;
    return;
  }
  delete former;  // the label's place in the grid, not the label
  label->hide();

  // The room beside the text: the icon, the margins and the spacing of the box's grid.
  const QMargins margins = grid->contentsMargins();
  int besides = margins.left() + margins.right();
  const int spacing = grid->horizontalSpacing() >= 0 ? grid->horizontalSpacing()
                                                     : box.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
  for (QLabel* other : box.findChildren<QLabel*>())
    if (other != label && !other->pixmap().isNull()) besides += other->sizeHint().width() + std::max(0, spacing);
  const QRect room = screenRoom(&box);
  const int limit = std::max(80, room.width() - besides);
  const QFontMetrics metrics(text->font());
  int natural = 1;
  for (const QString& line : shown.split(QLatin1Char('\n')))
    natural = std::max(natural, metrics.horizontalAdvance(line) + 2);
  const int soft =
      std::max(std::min(natural, std::min(room.width() / 2, 500)), captionWidth(box.windowTitle()) - besides);
  const int width = widthKeepingWords(shown, text->font(), std::min(soft, limit), limit);
  QTextDocument* document = text->document();
  document->setTextWidth(width);
  int height = static_cast<int>(std::ceil(document->size().height()));
  const int buttonsRow = 3 * metrics.height() + margins.top() + margins.bottom() + 64;
  if (height > room.height() - buttonsRow) {
    height = std::max(metrics.height(), room.height() - buttonsRow);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  text->setFixedSize(width + (text->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                                  ? text->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                                  : 0),
                     height);
}

}  // namespace

BoxAnswer textBox(QWidget* owner, std::string_view caption, std::string_view text, BoxIcon icon, BoxButtons buttons,
                  bool beepFirst) {
  QMessageBox box(owner);
  box.setWindowTitle(toQt(caption));
  QString shown = messageToQt(text);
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
  for (QLabel* label : box.findChildren<QLabel*>())
    if (label->text() == shown) {
      showTextWhole(box, label, shown);
      break;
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
