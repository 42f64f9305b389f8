// Whether what a window shows fits where it is shown, measured the way the style draws it:
//   captionOverflows(form): every static text, push button, check box, radio button and group
//     box title whose caption is wider or taller than the room its control gives it, every
//     group box title that runs into a control of its box, and, for a window, a title that its
//     title bar cuts: in a common title font (DejaVu Sans bold, 9 points) beside the window's
//     icon and three buttons;
//   textBoxCuts(edit): a read-only text box whose laid-out text is taller or wider than its
//     viewport (with no scroll bar to reach the rest), or that breaks a line inside a word (the
//     box is measured as shown: its window must have been shown once);
//   wordsBroken(text, font, width): where a text wrapped at that width breaks inside a word
//     (a path, a file name), as a label wraps it.
// Each answers one readable line per fault, empty when everything fits.
#pragma once

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>

namespace testing_gui {

namespace fit_detail {

inline std::string sizeText(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

inline std::string controlName(const QWidget* w) {
  const QString name = w->objectName();
  return (name.isEmpty() ? std::string(w->metaObject()->className()) : name.toStdString());
}

inline void compare(std::vector<std::string>& out, const QWidget* w, const QString& text, QSize needed, QRect room) {
  if (needed.width() <= room.width() && needed.height() <= room.height()) return;
  out.push_back(controlName(w) + " \"" + text.toStdString() + "\" needs " + sizeText(needed) + " px, has " +
                sizeText(room.size()) + " (" + std::to_string(needed.width() - room.width()) + " too wide, " +
                std::to_string(needed.height() - room.height()) + " too tall)");
}

// Where the lines of a laid-out paragraph end inside a word.
inline void brokenWords(std::vector<std::string>& out, const std::string& name, const QString& text,
                        const QTextLayout& layout) {
  for (int i = 0; i + 1 < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const int end = line.textStart() + line.textLength();
    if (end > 0 && end < text.size() && !text.at(end - 1).isSpace() && !text.at(end).isSpace())
      out.push_back(name + ": a word is broken across lines after \"" +
                    text.mid(line.textStart(), line.textLength()).toStdString() + "\"");
  }
}

// The room a label gives its text: QLabel paints inside its contents rectangle, less its margin
// and, with a frame, an indent of half an "x".
inline void checkLabel(std::vector<std::string>& out, const QLabel* label) {
  if (label->text().isEmpty() || !label->pixmap().isNull()) return;
  const QFontMetrics fm(label->font());
  QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  int indent = label->indent();
  if (indent < 0 && label->frameWidth() > 0) indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
  if (indent > 0) {
    const Qt::Alignment align = label->alignment();
    if (align & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (align & Qt::AlignRight) room.setRight(room.right() - indent);
  }
  QSize wanted;
  const bool selectable = label->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  if (selectable || label->textFormat() == Qt::RichText) {
    // Such a label lays its text out as a document, without margin.
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    if (label->textFormat() == Qt::RichText) doc.setHtml(label->text());
    else doc.setPlainText(label->text());
    doc.setTextWidth(label->wordWrap() ? room.width() : -1);
    wanted = QSize(int(doc.idealWidth() + 0.999), int(doc.size().height() + 0.999));
  } else {
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    wanted = fm.boundingRect(QRect(0, 0, room.width(), INT_MAX / 4), flags, label->text()).size();
  }
  compare(out, label, label->text(), wanted, room);
}

// A push button's text needs its width plus the style's button margin inside the contents
// rectangle the style leaves within the bevel (and the default frame).
inline void checkPushButton(std::vector<std::string>& out, const QPushButton* button) {
  if (button->text().isEmpty()) return;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  const QStyle* style = button->style();
  const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  const QSize text = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text());
  const QSize needed(text.width() + style->pixelMetric(QStyle::PM_ButtonMargin, &option, button), text.height());
  compare(out, button, button->text(), needed, room);
}

// A check box's or radio button's text stands right of its indicator, in the contents
// rectangle of the style.
inline void checkIndicatorButton(std::vector<std::string>& out, const QAbstractButton* button, bool radio) {
  if (button->text().isEmpty()) return;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QRect room = button->style()->subElementRect(
      radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
  const QSize needed = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text());
  compare(out, button, button->text(), needed, room);
}

// A group box title stands in the box's top edge: it must end inside the box and stay clear
// of the controls placed in the box.
inline void checkGroupBox(std::vector<std::string>& out, const QGroupBox* box, const QWidget* form) {
  if (box->title().isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.textAlignment = box->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box->isFlat()) option.features |= QStyleOptionFrame::Flat;
  const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
  const QSize needed = QFontMetrics(box->font()).size(Qt::TextShowMnemonic, box->title());
  const QRect inside = box->rect();
  if (label.width() < needed.width() || label.height() < needed.height() || !inside.contains(label)) {
    const QRect room(label.topLeft(), QSize(std::min(label.width(), inside.right() - label.left() + 1),
                                            std::min(label.height(), inside.bottom() - label.top() + 1)));
    compare(out, box, box->title(), needed, room);
    return;
  }
  const QRect title(box->mapTo(form, label.topLeft()), label.size());
  const QRect area(box->mapTo(form, QPoint(0, 0)), box->size());
  for (const QWidget* other : form->findChildren<QWidget*>()) {
    if (other == box || other->isWindow() || other->isHidden() || other->parentWidget() != box->parentWidget())
      continue;
    const QRect place(other->mapTo(form, QPoint(0, 0)), other->size());
    if (area.contains(place.center()) && place.intersects(title))
      out.push_back(controlName(box) + " title \"" + box->title().toStdString() + "\" runs into " + controlName(other));
  }
}

// A window's title stands in its title bar beside the icon and three buttons, each a square as
// high as the bar (a line and 8 px), with a line of padding (Openbox cuts a title at less).
inline void checkTitle(std::vector<std::string>& out, const QWidget* window) {
  const QString title = window->windowTitle();
  if (title.isEmpty()) return;
  const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold));
  const int needed = metrics.horizontalAdvance(title) + 4 * (metrics.height() + 8) + metrics.height();
  if (window->width() < needed)
    out.push_back("title \"" + title.toStdString() + "\" needs " + std::to_string(needed) +
                  " px beside the icon and the buttons, the window is " + std::to_string(window->width()) + " wide");
}

}  // namespace fit_detail

inline std::vector<std::string> captionOverflows(const QWidget* form) {
  std::vector<std::string> out;
  if (form->isWindow()) fit_detail::checkTitle(out, form);
  for (const QWidget* w : form->findChildren<QWidget*>()) {
    if (w->isWindow() || w->isHidden()) continue;
    if (auto* label = qobject_cast<const QLabel*>(w)) fit_detail::checkLabel(out, label);
    else if (auto* push = qobject_cast<const QPushButton*>(w)) fit_detail::checkPushButton(out, push);
    else if (auto* check = qobject_cast<const QCheckBox*>(w)) fit_detail::checkIndicatorButton(out, check, false);
    else if (auto* radio = qobject_cast<const QRadioButton*>(w)) fit_detail::checkIndicatorButton(out, radio, true);
    else if (auto* group = qobject_cast<const QGroupBox*>(w)) fit_detail::checkGroupBox(out, group, form);
  }
  return out;
}

inline std::vector<std::string> textBoxCuts(QTextEdit* edit) {
  std::vector<std::string> out;
  const std::string name = fit_detail::controlName(edit);
  const int width = edit->viewport()->width();
  QTextDocument* doc = edit->document();
  doc->setTextWidth(edit->lineWrapMode() == QTextEdit::NoWrap ? -1 : width);
  const QSizeF laid = doc->documentLayout()->documentSize();
  if (edit->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && laid.height() > edit->viewport()->height())
    out.push_back(name + ": the text needs " + std::to_string(int(laid.height() + 0.999)) +
                  " px of height, the box shows " + std::to_string(edit->viewport()->height()));
  const bool scrollsAcross = edit->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    if (!layout) continue;
    for (int i = 0; i < layout->lineCount() && !scrollsAcross; ++i)
      if (layout->lineAt(i).naturalTextWidth() > width + 0.5)
        out.push_back(name + ": the line \"" +
                      block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength()).toStdString() +
                      "\" is wider than the box");
    fit_detail::brokenWords(out, name, block.text(), *layout);
  }
  return out;
}

inline std::vector<std::string> wordsBroken(const QString& text, const QFont& font, int width) {
  std::vector<std::string> out;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width);
    layout.endLayout();
    fit_detail::brokenWords(out, "text", paragraph, layout);
  }
  return out;
}

}  // namespace testing_gui
