#include "platform/gui/text_measure.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

namespace gui {

int captionWidth(const QString& caption) {
  QFont own = QApplication::font("QMdiSubWindowTitleBar");
  own.setBold(true);
  const QFont common(QStringLiteral("DejaVu Sans"), 9, QFont::Bold);
  int text = 0;
  int line = 0;
  for (const QFont& font : {own, common}) {
    const QFontMetrics metrics(font);
    text = std::max(text, metrics.horizontalAdvance(caption));
    line = std::max(line, metrics.height());
  }
  // The icon and the minimise, maximise and close buttons stand in squares about a line and a
  // half high; the title keeps a line of padding on either side.
  return text + 4 * (line * 3 / 2) + 2 * line;
}

QRect screenRoom(const QWidget* window) {
  const QScreen* screen = nullptr;
  for (const QWidget* w = window; w && !screen; w = w->parentWidget()) screen = w->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0, 640, 480};
  return screen->availableGeometry().adjusted(8, 8, -8, -8);
}

namespace {

// How much wider than width the widest cut word of one paragraph needs its line to be; 0 when
// no word is cut.
int shortfall(const QString& paragraph, const QFont& font, int width) {
  QTextLayout layout(paragraph, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width);
  layout.endLayout();
  const QFontMetrics metrics(font);
  int missing = 0;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    missing = std::max(missing, static_cast<int>(std::ceil(line.naturalTextWidth())) - width);
    const int end = line.textStart() + line.textLength();
    if (i + 1 == layout.lineCount() || end <= 0 || end >= paragraph.size()) continue;
    if (paragraph.at(end - 1).isSpace() || paragraph.at(end).isSpace()) continue;
    int wordEnd = end;
    while (wordEnd < paragraph.size() && !paragraph.at(wordEnd).isSpace()) ++wordEnd;
    missing = std::max(missing, metrics.horizontalAdvance(paragraph.mid(end, wordEnd - end)) + 1);
  }
  return missing;
}

}  // namespace

int widthKeepingWords(const QString& text, const QFont& font, int width, int limit) {
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList paragraphs = plain.split(QLatin1Char('\n'));
  int w = std::max(1, width);
  while (w < limit) {
    int missing = 0;
    for (const QString& paragraph : paragraphs) missing = std::max(missing, shortfall(paragraph, font, w));
    if (missing <= 0) return w;
    w = std::min(limit, w + missing);
  }
  return std::max(w, std::min(width, limit));
}

}  // namespace gui
