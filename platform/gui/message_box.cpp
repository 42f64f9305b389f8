#include "platform/gui/message_box.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTextEdit>

#include "platform/gui/box_text.h"
#include "platform/gui/busy_pointer.h"
#include "platform/gui/deliberate_keys.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/text_measure.h"

namespace gui {

namespace {

// The plain box is a dialog of our own rather than Qt's message box: Qt's caps its box at the
// screen's width less 480 pixels (800 on a screen of 1280) whatever its text needs, and a text
// laid out wider than that ran past the box's edge, out of sight and out of reach.
class PlainBox : public QDialog {
 public:
  PlainBox(QWidget* owner, const QString& caption, const QString& shown, BoxIcon icon, BoxButtons buttons)
      : QDialog(owner) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    if (const QStyle::StandardPixmap picture = pictureOf(icon); icon != BoxIcon::None) {
      auto* image = new QLabel(this);
      const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
      image->setPixmap(style()->standardIcon(picture, nullptr, this).pixmap(side, side));
      image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
      grid->addWidget(image, 0, 0, Qt::AlignTop);
    }
    auto* text = new QTextEdit(this);
    text->setObjectName(QStringLiteral("qiv_msgbox_text"));
    text->setFrameShape(QFrame::NoFrame);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->viewport()->setAutoFillBackground(false);
    text->setAutoFillBackground(false);
    text->document()->setDocumentMargin(0);
    text->setPlainText(shown);
    makeBoxTextCopyable(this, text);
    grid->addWidget(text, 0, 1, Qt::AlignTop | Qt::AlignLeft);
    // The room beside the text, as the layout gives it: the row's width at a text box of one
    // pixel, less that pixel.
    text->setFixedSize(1, 1);
    grid->activate();
    const int besides = grid->totalSizeHint().width() - 1;

    auto* row = new QDialogButtonBox(this);
    for (const auto& [button, answer] : buttonsOf(buttons)) {
      QPushButton* pressed = row->addButton(button);
      connect(pressed, &QPushButton::clicked, this, [this, answer = answer] { answerWith(answer); });
      if (!default_) default_ = pressed;
    }
    escape_ = escapeOf(buttons);
    grid->addWidget(row, 1, 0, 1, 2);
    if (default_) {
      default_->setDefault(true);
      default_->setFocus();
    }
    const QMargins margins = grid->contentsMargins();
    fitText(text, shown, besides,
            row->sizeHint().height() + std::max(0, grid->verticalSpacing()) + margins.top() + margins.bottom());
    // Its size is final before it shows, so that Qt's placement keeps the whole box on the screen.
    adjustSize();
  }

  BoxAnswer answer() const { return answer_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Escape answers as Qt's message box does: Cancel, else No, else the one button.
    if (event->matches(QKeySequence::Cancel)) {
      answerWith(escape_);
      return;
    }
    QDialog::keyPressEvent(event);
  }
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    // The keys start on the first choice, whatever window had them when the box was asked.
    activateWindow();
    if (default_) default_->setFocus();
  }
  void closeEvent(QCloseEvent* event) override {
    answer_ = escape_;
    QDialog::closeEvent(event);
  }

 private:
  static QStyle::StandardPixmap pictureOf(BoxIcon icon) {
    switch (icon) {
      case BoxIcon::Question: return QStyle::SP_MessageBoxQuestion;
      case BoxIcon::Warning: return QStyle::SP_MessageBoxWarning;
      case BoxIcon::Critical: return QStyle::SP_MessageBoxCritical;
      default: return QStyle::SP_MessageBoxInformation;
    }
  }
  static std::vector<std::pair<QDialogButtonBox::StandardButton, BoxAnswer>> buttonsOf(BoxButtons buttons) {
    using B = QDialogButtonBox;
    switch (buttons) {
      case BoxButtons::Ok: return {{B::Ok, BoxAnswer::Ok}};
      case BoxButtons::OkCancel: return {{B::Ok, BoxAnswer::Ok}, {B::Cancel, BoxAnswer::Cancel}};
      case BoxButtons::YesNo: return {{B::Yes, BoxAnswer::Yes}, {B::No, BoxAnswer::No}};
      case BoxButtons::YesNoCancel:
        return {{B::Yes, BoxAnswer::Yes}, {B::No, BoxAnswer::No}, {B::Cancel, BoxAnswer::Cancel}};
      case BoxButtons::RetryCancel: return {{B::Retry, BoxAnswer::Retry}, {B::Cancel, BoxAnswer::Cancel}};
    }
    return {{B::Ok, BoxAnswer::Ok}};
  }
  static BoxAnswer escapeOf(BoxButtons buttons) {
    switch (buttons) {
      case BoxButtons::Ok: return BoxAnswer::Ok;
      case BoxButtons::YesNo: return BoxAnswer::No;
      default: return BoxAnswer::Cancel;
    }
  }
  void answerWith(BoxAnswer answer) {
    answer_ = answer;
    accept();
  }

  // The text box takes the width its text needs, from the box's soft width up to the screen:
  // wider for the caption and for a word a line would break, and as tall as its lines, up to the
  // screen's height, beyond which it scrolls. besides: the room beside the text in a row;
  // below: the room under it (the buttons and the margins).
  void fitText(QTextEdit* text, const QString& shown, int besides, int below) {
    const QRect room = screenRoom(this);
    const int limit = std::max(80, room.width() - besides);
    const QFontMetrics metrics(text->font());
    int natural = 1;
    for (const QString& line : shown.split(QLatin1Char('\n')))
      natural = std::max(natural, metrics.horizontalAdvance(line) + 2);
    const int soft =
        std::max(std::min(natural, std::min(room.width() / 2, 500)), captionWidth(windowTitle()) - besides);
    const int width = widthKeepingWords(shown, text->font(), std::min(soft, limit), limit);
    int height = boxTextHeight(shown, text->font(), width);
    // The title bar and the frame the window manager adds stand outside the room measured.
    const int tallest = room.height() - below - 2 * metrics.height() - 16;
    int scrollBar = 0;
    if (height > tallest) {
      height = std::max(metrics.height(), tallest);
      text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      scrollBar = text->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    text->setFixedSize(width + scrollBar, height);
  }

  QPushButton* default_ = nullptr;
  BoxAnswer escape_ = BoxAnswer::Closed;
  BoxAnswer answer_ = BoxAnswer::Closed;
};

}  // namespace

BoxAnswer textBox(QWidget* owner, std::string_view caption, std::string_view text, BoxIcon icon, BoxButtons buttons,
                  bool beepFirst) {
  QString shown = messageToQt(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  PlainBox box(owner, toQt(caption), shown, icon, buttons);
  if (beepFirst) beep();
  {
    BusyPointer::Paused arrow;
    const DeliberateKeys keys(&box);
    box.exec();
  }
  return box.answer();
}

void errorBox(std::string_view caption, std::string_view text) {
  textBox(nullptr, caption, text, BoxIcon::Critical, BoxButtons::Ok, false);
}

void beep() { QApplication::beep(); }

}  // namespace gui
