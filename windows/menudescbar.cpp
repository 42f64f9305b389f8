/*
 * Draws a strip of menu titles at a given point in its owner. CAPTIONCALC turns titles and slot
 * widths into one blank-padded string kept as the label's text, shownText cuts a copy of it at
 * whole titles, and paintEvent draws that copy with the line colour UNDERLINE has stored. An event
 * filter on the owner keeps the width in step; as the full caption stays in text(), a widened
 * window shows the dropped titles again.
 */
#include "windows/menudescbar.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "platform/gui/colors.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/gui_extensions.h"

MENUDESCBAR::MENUDESCBAR(QWidget* owner, int id, QPoint origin, const std::string& text) : QLabel(owner), id_(id) {
  QFont small(QStringLiteral("Small Fonts"));
  small.setStyleHint(QFont::SansSerif);
  small.setPointSize(6);
  setFont(small);
  setText(gui::toQt(text));
  setTextFormat(Qt::PlainText);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, gui::basicColor(0));
  p.setColor(QPalette::WindowText, gui::basicColor(7));
  setPalette(p);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // One more row than the font needs: the line above the titles is drawn in it.
  const int height = FONTHEIGHTGET(small) + 1;
  setGeometry(origin.x(), origin.y(), owner ? owner->width() - origin.x() : 10, height + 1);
  // The top margin keeps the text clear of the line that paintEvent draws at y 0.
  setContentsMargins(0, 1, 0, 0);
  if (owner) owner->installEventFilter(this);
}

void MENUDESCBAR::CAPTIONCALC(bool on, const std::vector<std::pair<std::string, int>>& items) {
  CAPTIONSON = on;
  if (!on) {
    setText(QString());
    setPalette(QPalette());
    setAutoFillBackground(false);
    LINECOLOR.reset();
    update();
    return;
  }
  QWidget* owner = parentWidget();
  // At least 1, because the gap is divided by it below.
  const int blank = std::max(1, GETWIDTHBYDC(owner ? owner : this, " "));
  std::string caption;
  for (const auto& [title, width] : items) {
    const int w = GETWIDTHBYDC(owner ? owner : this, title);
    // An unmeasurable title (-1) makes the gap the whole slot plus one.
    const int gap = std::max(0, width - w);
    // The division rounds down: a gap of 25 pixels with blanks of 4 gives 6 blanks, and the title
    // ends 1 pixel early. Such losses add up along the row.
    caption += std::string(static_cast<std::size_t>(gap / blank), ' ');
    caption += title;
  }
  setText(gui::toQt(caption));
}

void MENUDESCBAR::UNDERLINE(const QColor& colour) {
  if (!CAPTIONSON) return;
  LINECOLOR = colour;
  update();
}

QString MENUDESCBAR::shownText() const {
  QString shown = text();
  const QFontMetrics metrics(font());
  const int room = contentsRect().width();
  // Each pass removes at least one character, so the loop ends even when no title fits; the result
  // is then empty.
  while (!shown.isEmpty() && metrics.horizontalAdvance(shown) > room) {
    // Drop the last title with the blanks before it.
    int end = shown.size();
    while (end > 0 && shown[end - 1] != QLatin1Char(' ')) --end;
    while (end > 0 && shown[end - 1] == QLatin1Char(' ')) --end;
    shown.truncate(end);
  }
  return shown;
}

void MENUDESCBAR::paintEvent(QPaintEvent*) {
  // The background comes from autoFillBackground; the text is drawn here, cut at whole titles.
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), shownText());
  if (LINECOLOR) {
    painter.setPen(QPen(*LINECOLOR, 1, Qt::SolidLine));
    painter.drawLine(0, 0, width(), 0);
  }
}

bool MENUDESCBAR::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) resize(parentWidget()->width() - x(), height());
  return QLabel::eventFilter(watched, event);
}
