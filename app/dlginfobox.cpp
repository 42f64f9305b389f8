#include "app/dlginfobox.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include "app/dialog_app.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "platform/gui/box_text.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/text_measure.h"

_DLGINFOBOX::_DLGINFOBOX(QWidget* owner) : KELDIALOGWINDOW(owner, LAYOUT) { bindControls(controls()); }

namespace {

void setBackground(QWidget* w, const KELBRUSH& brush) {
  if (!w || !brush.valid()) return;
  QPalette p = w->palette();
  p.setBrush(QPalette::Window, brush.brush());
  p.setBrush(QPalette::Base, brush.brush());
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

}  // namespace

int textBoxLineCount(QTextEdit* box) {
  QTextDocument* doc = box->document();
  doc->setTextWidth(box->width() - 2 * box->frameWidth());
  doc->documentLayout()->documentSize();  // lays the text out at that width
  int lines = 0;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
    lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
  return std::max(1, lines);
}

DLGINFOBOX::DLGINFOBOX(QWidget* owner, const std::string& text, const std::string& caption, const BoxButtons& buttons,
                       int colourKind, const InfoIcon& icon, const std::string& alignment,
                       const std::optional<HelpPair>& help)
    : _DLGINFOBOX(owner) {
  const std::string align = alignment.empty() ? "L" : alignment;
  if (help) HELPOPTION = help;
  _MLE_MSGLEFT->setGeometry(_MLE_MSGRIGHT->geometry());
  for (QTextEdit* box : {_MLE_MSGLEFT, _MLE_MSGCENTER, _MLE_MSGRIGHT}) {
    box->document()->setDocumentMargin(0);
    // Measured as it will be shown: a word wider than the screen breaks inside itself.
    gui::makeBoxTextSelectable(box);
  }
  setCaption(infoBoxCaption(caption));
  brush_ = APP->BRUSHCREATE(static_cast<uint16_t>(colourKind));
  setBackground(this, brush_);
  ICONSET(icon);
  const int growth = BUTTONSINIT(buttons, 6, 6);
  TEXTINIT(text, align, growth);
  // The text, a path or a command to type among it, can be selected and copied, while the keys
  // stay on the buttons.
  gui::makeBoxTextCopyable(this, kept_);
}

DLGINFOBOX::~DLGINFOBOX() {
  hide();
  buttons_.clear();
  HELPOPTION.reset();
  brush_.DESTROY();
}

int DLGINFOBOX::SHOW() {
  if (!buttons_.empty()) buttons_[focused_]->setFocus();
  return showModal();
}

namespace {
const WindowRegistrar registeredDLGINFOBOX(
    WindowClassInfo::of<DLGINFOBOX>(windownames::DLGINFOBOX, WindowKind::Dialog).shows(layouts::_dlgInfoBox::LAYOUT));
}  // namespace

void DLGINFOBOX::ENDDIALOGORHELP(uint16_t button) {
  if (HELPOPTION && HELPOPTION->button == button) {
    HELPBOX(HELPOPTION->text, caption() + " HELP");
    return;
  }
  endDialog(button);
}

DLGINFOBOX& DLGINFOBOX::ICONSET(const InfoIcon& icon) {
  QIcon image;
  switch (icon.kind) {
    case InfoIcon::Kind::Resource: image = gui::loadIcon(icon.name); break;
    case InfoIcon::Kind::Number: image = gui::loadIcon(std::to_string(icon.number)); break;
    case InfoIcon::Kind::Text: _ICON_INFO->setText(gui::toQt(icon.name)); break;
    case InfoIcon::Kind::None: break;
  }
  if (!image.isNull()) _ICON_INFO->setPixmap(image.pixmap(_ICON_INFO->size().boundedTo(QSize(32, 32))));
  setBackground(_ICON_INFO, brush_);
  return *this;
}

int DLGINFOBOX::BUTTONSINIT(const BoxButtons& buttons, int extraChars, int spacing) {
  // The framework measures origins from the bottom of the client area, y upwards: "top" is the
  // bottom-left origin the row takes, 25 minus button 1's height above its former bottom edge.
  QPushButton* first = _DLGINFOBOX::_PB_BUTTON1;
  const int formerBottom = first->geometry().bottom() + 1;
  const int bottom = formerBottom - (BUTTONHEIGHT - first->height());
  const int n = std::clamp(static_cast<int>(buttons.size()), 1, 5);
  QPushButton* all[] = {_DLGINFOBOX::_PB_BUTTON1, _DLGINFOBOX::_PB_BUTTON2, _DLGINFOBOX::_PB_BUTTON3,
                        _DLGINFOBOX::_PB_BUTTON4, _DLGINFOBOX::_PB_BUTTON5};
  for (int i = 5; i > n; --i) {
    controls().destroy(controls().idOf(all[i - 1]));
    all[i - 1] = nullptr;
  }
  _DLGINFOBOX::_PB_BUTTON2 = all[1];
  _DLGINFOBOX::_PB_BUTTON3 = all[2];
  _DLGINFOBOX::_PB_BUTTON4 = all[3];
  _DLGINFOBOX::_PB_BUTTON5 = all[4];
  buttons_.assign(all, all + n);

  int maxChars = 0;
  focused_ = 0;
  for (int i = 0; i < n; ++i) {
    const core::InfoBoxButton& b = buttons[static_cast<std::size_t>(i)];
    if (b.focused) focused_ = static_cast<std::size_t>(i);
    buttons_[static_cast<std::size_t>(i)]->setText(gui::toQt(b.caption));
    buttons_[static_cast<std::size_t>(i)]->setToolTip(gui::toQt(b.tooltip));
    // Every character counts, "&" included.
    maxChars = std::max(maxChars, static_cast<int>(b.caption.size()) + extraChars);
  }
  const int buttonWidth = maxChars * CHARWIDTH + 20;
  const int rowWidth = n * buttonWidth + spacing * (n - 1);
  const int needed = rowWidth + buttonWidth;
  int growth = 0;
  QSize size = clientSize();
  if (needed > size.width()) {
    growth = needed - size.width();
    size.rwidth() += growth;
    setClientSize(size);
  }
  const int left = static_cast<int>(std::lround((size.width() - rowWidth) / 2.0));
  for (int i = 0; i < n; ++i)
    buttons_[static_cast<std::size_t>(i)]->setGeometry(left + i * (buttonWidth + spacing), bottom - BUTTONHEIGHT,
                                                       buttonWidth, BUTTONHEIGHT);
  return growth;
}

void DLGINFOBOX::TEXTINIT(const std::string& text, const std::string& alignment, int growth) {
  const QRect target(_MLE_MSGLEFT->pos(), QSize(_MLE_MSGLEFT->width() + growth, _MLE_MSGLEFT->height()));
  std::string align = alignment;
  controls().setMessageText(id::_MLE_MSGCENTER, text);
  // Short messages are always centred.
  if (textBoxLineCount(_MLE_MSGCENTER) < 3) align = "C";
  const int keep = align == "L" ? id::_MLE_MSGLEFT : align == "R" ? id::_MLE_MSGRIGHT : id::_MLE_MSGCENTER;
  for (int box : {id::_MLE_MSGLEFT, id::_MLE_MSGCENTER, id::_MLE_MSGRIGHT})
    if (box != keep) controls().destroy(box);
  kept_ = controls().get<QTextEdit>(keep);
  _MLE_MSGLEFT = keep == id::_MLE_MSGLEFT ? kept_ : nullptr;
  _MLE_MSGCENTER = keep == id::_MLE_MSGCENTER ? kept_ : nullptr;
  _MLE_MSGRIGHT = keep == id::_MLE_MSGRIGHT ? kept_ : nullptr;

  kept_->setGeometry(target);
  controls().setMessageText(keep, text);
  setBackground(kept_, brush_);

  // Wider, up to the screen, for a caption the title bar would cut and for a word (a path, a
  // file name) that a line would break.
  const QRect room = gui::screenRoom(this);
  const int besides = clientSize().width() - target.width();
  const int limit = std::max(target.width(), room.width() - besides);
  int width = std::clamp(gui::captionWidth(windowTitle()) - besides, target.width(), limit);
  width = gui::widthKeepingWords(kept_->toPlainText(), kept_->font(), width, limit);
  if (const int wider = width - target.width(); wider > 0) {
    setClientSize(QSize(clientSize().width() + wider, clientSize().height()));
    kept_->resize(width, kept_->height());
    for (QPushButton* b : buttons_) b->move(b->x() + wider / 2, b->y());
  }

  const int lines = textBoxLineCount(kept_);
  // The height of a line as the text box lays it out (its leading included).
  const QTextLayout* first = kept_->document()->begin().layout();
  lineHeight_ = first && first->lineCount() > 0 ? static_cast<int>(std::ceil(first->lineAt(0).height()))
                                                : QFontMetrics(kept_->font()).lineSpacing();
  // One line stands on the middle of three rows.
  if (lines == 1) controls().setMessageText(keep, "\r\n" + text);
  int d = std::max(3, lines) * lineHeight_ - kept_->height();
  // A box taller than the screen could not be closed: beyond that the text scrolls.
  const int roomBelow = room.height() - 64 - clientSize().height();
  if (d > roomBelow && roomBelow >= 0) {
    d = roomBelow;
    kept_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  if (d != 0) {
    QSize size = clientSize();
    size.rheight() += d;
    setClientSize(size);
    for (QPushButton* b : buttons_) b->move(b->x(), b->y() + d);
    kept_->resize(kept_->width(), kept_->height() + d);
  }
}
