#include "windows/calendarcontrol.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "core/keldate.h"
#include "platform/runtime/runtime_settings.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kGrey(128, 128, 128);
const QColor kBlack(0, 0, 0);
const QColor kWeekend(255, 0, 0);
// The pixels right of and below the grid that the outer frame takes.
constexpr int kFrame = 2;

// The raised box: white up the left side and along the top, grey down the right side and back
// along the bottom.
void draw3dBox(QPainter& p, int left, int top, int right, int bottom) {
  p.setPen(kWhite);
  p.drawLine(left, bottom, left, top);
  p.drawLine(left, top, right, top);
  p.setPen(kGrey);
  p.drawLine(right, top, right, bottom);
  p.drawLine(right, bottom, left, bottom);
}

// A frame one pixel wide inside the rectangle from (left, top) up to, not including, (right, bottom).
void frameRect(QPainter& p, int left, int top, int right, int bottom, const QColor& colour) {
  p.setPen(colour);
  p.setBrush(Qt::NoBrush);
  p.drawRect(left, top, right - left - 1, bottom - top - 1);
}

QString twoDigits(int day) { return QString::number(day).rightJustified(2, QLatin1Char(' ')); }

}  // namespace

CALENDARCONTROL::CALENDARCONTROL(QWidget* owner) : QWidget(owner) {
  const int epoch = runtime::dateEpoch();
  DMINDATE = Date(epoch, 1, 1);
  DMAXDATE = Date(epoch + 99, 12, 31);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Today, or the nearest end of the range when an unusual epoch leaves today outside it:
  // the control always shows a month.
  SHOWNDATE = std::clamp(Date::today(), DMINDATE, DMAXDATE);
  layOut();
}

// ---- date arithmetic -----------------------------------------------------------------------

Date CALENDARCONTROL::LASTDAYOFMONTH(const Date& date) {
  if (date.empty()) return {};
  return Date(date.year(), date.month(), Date::daysInMonth(date.year(), date.month()));
}

int CALENDARCONTROL::FDOW(const Date& date) {
  if (date.empty()) return 0;
  return Date(date.year(), date.month(), 1).dayOfWeek();
}

Date CALENDARCONTROL::monthsMoved(const Date& date, int months) {
  if (date.empty()) return {};
  // Months counted from year 0 carry into the years both ways.
  const long long index = static_cast<long long>(date.year()) * 12 + (date.month() - 1) + months;
  const long long year = index >= 0 ? index / 12 : (index - 11) / 12;
  const int month = static_cast<int>(index - year * 12) + 1;
  if (year < 1 || year > 9999) return {};
  const int y = static_cast<int>(year);
  return Date(y, month, std::min(date.day(), Date::daysInMonth(y, month)));
}

// ---- the current date ----------------------------------------------------------------------

void CALENDARCONTROL::CURRENTDATE(const Date& date) {
  if (date.empty() || !inRange(date) || date == SHOWNDATE) return;
  if (MONTHFIRST.empty() || date < MONTHFIRST || date > MONTHLAST) {
    SHOWNDATE = date;
    update();
  } else {
    // Inside the shown month only the cell losing the highlight and the one taking it change.
    const QRect old = cellRect(SHOWNDATE);
    SHOWNDATE = date;
    update(old);
    update(cellRect(SHOWNDATE));
  }
  emit DATECHANGED(SHOWNDATE);
}

void CALENDARCONTROL::MOVEDAYS(int days) {
  const Date target = SHOWNDATE + days;
  if (inRange(target)) CURRENTDATE(target);
}

void CALENDARCONTROL::MOVEMONTHS(int months) {
  const Date target = monthsMoved(SHOWNDATE, months);
  if (!target.empty()) CURRENTDATE(target);
}

// ---- geometry ------------------------------------------------------------------------------

void CALENDARCONTROL::layOut() {
  // The outer frame runs one pixel right of and below the grid: the grid leaves it room, else a
  // control whose width is a multiple of 7 loses the frame's right side.
  GRIDTOP = CAPTIONHEIGHT;
  GRIDLEFT = 0;
  GRIDWIDTH = std::max(0, (width() - kFrame - GRIDLEFT) / 7 * 7);
  GRIDRIGHT = GRIDLEFT + GRIDWIDTH;
  GRIDHEIGHT = std::max(0, (height() - kFrame - GRIDTOP) / 6 * 6);
  GRIDBOTTOM = GRIDTOP + GRIDHEIGHT;
  origin_ = std::max(0, (width() - kFrame - GRIDWIDTH) / 2);
}

void CALENDARCONTROL::resizeEvent(QResizeEvent*) { layOut(); }

QRect CALENDARCONTROL::dayTextRect(int column, int row) const {
  const int left = GRIDLEFT + columnWidth() * (column - 1);
  const int top = GRIDTOP + rowHeight() * row + 2;
  return QRect(QPoint(left, top), QPoint(left + columnWidth() - 3 - 1, top + rowHeight() - 1));
}

QRect CALENDARCONTROL::fillRect(const Date& date) const {
  const int c = columnOf(date);
  const int r = rowOf(date);
  return QRect(QPoint(GRIDLEFT + columnWidth() * (c - 1) + 2, GRIDTOP + rowHeight() * r + 1),
               QPoint(GRIDLEFT + columnWidth() * c - 1, GRIDTOP + rowHeight() * (r + 1) - 2));
}

QRect CALENDARCONTROL::cellRect(const Date& date) const {
  return fillRect(date).united(dayTextRect(columnOf(date), rowOf(date))).translated(origin(), 0);
}

Date CALENDARCONTROL::dateAt(QPoint point) const {
  if (point.y() <= CAPTIONHEIGHT || rowHeight() <= 0 || columnWidth() <= 0) return {};
  const int row = (point.y() - CAPTIONHEIGHT) / rowHeight();
  const int column = point.x() / columnWidth() + 1;
  // The header row, and anything right of or below the six week rows, is no day.
  if (row < 1 || row > 6 || column < 1 || column > 7) return {};
  const Date first(SHOWNDATE.year(), SHOWNDATE.month(), 1);
  const Date date = first + (7 * (row - 1) + (column - FDOW(SHOWNDATE)));
  if (date < first || date > LASTDAYOFMONTH(SHOWNDATE)) return {};
  return date;
}

// ---- keys and mouse ------------------------------------------------------------------------

void CALENDARCONTROL::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Right: MOVEDAYS(1); break;
    case Qt::Key_Left: MOVEDAYS(-1); break;
    case Qt::Key_Up: MOVEDAYS(-7); break;
    case Qt::Key_Down: MOVEDAYS(7); break;
    case Qt::Key_PageUp: MOVEMONTHS(-1); break;
    case Qt::Key_PageDown: MOVEMONTHS(1); break;
    case Qt::Key_Home: CURRENTDATE(DMINDATE); break;
    case Qt::Key_End: CURRENTDATE(DMAXDATE); break;
    // The calendar takes Enter itself and does nothing with it: in a dialog the key would
    // otherwise press whichever button stands as the default (a month button, say).
    case Qt::Key_Return:
    case Qt::Key_Enter: break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void CALENDARCONTROL::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint at = event->position().toPoint() - QPoint(origin(), 0);
  if (at.y() <= CAPTIONHEIGHT) {
    if (at.x() < 20) MOVEMONTHS(-1);
    else if (at.x() > GRIDRIGHT - 20) MOVEMONTHS(1);
  } else if (const Date date = dateAt(at); !date.empty()) {
    CURRENTDATE(date);
  }
  emit DATECHANGED(SHOWNDATE);
  event->accept();
}

void CALENDARCONTROL::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  emit DOUBLECLICKED(SHOWNDATE);
}

// ---- painting ------------------------------------------------------------------------------

void CALENDARCONTROL::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.translate(origin(), 0);
  const int colW = columnWidth();
  const int rowH = rowHeight();

  // The outline: the outer frame, the raised caption band and grid, the grid's lines.
  frameRect(p, 0, 0, GRIDRIGHT + 2, GRIDBOTTOM + 2, kBlack);
  draw3dBox(p, 0, 0, GRIDRIGHT, GRIDTOP - 1);
  draw3dBox(p, GRIDLEFT, GRIDTOP, GRIDRIGHT, GRIDBOTTOM);
  for (int i = 1; i <= 6; ++i) {
    const int y = GRIDTOP + rowH * i;
    p.setPen(kWhite);
    p.drawLine(GRIDLEFT, y, GRIDRIGHT, y);
    p.setPen(kGrey);
    p.drawLine(GRIDLEFT, y - 1, GRIDRIGHT, y - 1);
  }
  for (int i = 1; i <= 6; ++i) {
    const int x = GRIDLEFT + colW * i;
    p.setPen(kGrey);
    p.drawLine(x, GRIDTOP, x, GRIDBOTTOM);
    p.setPen(kWhite);
    p.drawLine(x + 1, GRIDTOP, x + 1, GRIDBOTTOM);
  }

  // The arrow boxes and their arrows.
  frameRect(p, 2, 3, 21, 22, kGrey);
  frameRect(p, 3, 4, 22, 23, kWhite);
  frameRect(p, GRIDRIGHT - 23, 3, GRIDRIGHT - 4, 22, kGrey);
  frameRect(p, GRIDRIGHT - 22, 4, GRIDRIGHT - 3, 23, kWhite);
  p.setPen(kBlack);
  p.setBrush(kBlack);
  p.drawPolygon(QPolygon({QPoint(10, 13), QPoint(14, 9), QPoint(14, 17)}));
  p.drawPolygon(QPolygon({QPoint(GRIDRIGHT - 10, 13), QPoint(GRIDRIGHT - 14, 9), QPoint(GRIDRIGHT - 14, 17)}));
  p.setBrush(Qt::NoBrush);

  // The month and year in the caption band.
  QFont titleFont = font();
  titleFont.setBold(true);
  p.setFont(titleFont);
  p.setPen(palette().color(QPalette::ButtonText));
  const QString title = QString::fromStdString(KELDATE::monthName(SHOWNDATE.month())) + QLatin1Char(' ') +
                        QString::number(SHOWNDATE.year()).rightJustified(4, QLatin1Char('0'));
  p.drawText(QRect(0, 0, GRIDRIGHT, CAPTIONHEIGHT), Qt::AlignCenter | Qt::TextSingleLine, title);

  // The weekday header, Sunday first, the weekend in red.
  p.setFont(font());
  for (int i = 0; i < 7; ++i) {
    p.setPen(i == 0 || i == 6 ? kWeekend : kBlack);
    const QString name = QString::fromStdString(KELDATE::weekdayName(i + 1)).left(2);
    p.drawText(QRect(GRIDLEFT + colW * i, GRIDTOP + 2, colW - 3, rowH), Qt::AlignHCenter | Qt::AlignTop, name);
  }

  // The days of the month; days of the neighbouring months stay empty.
  const Date first(SHOWNDATE.year(), SHOWNDATE.month(), 1);
  const Date last = LASTDAYOFMONTH(SHOWNDATE);
  p.setPen(kBlack);
  for (Date d = first; d <= last; d = d + 1)
    if (d != SHOWNDATE)
      p.drawText(dayTextRect(columnOf(d), rowOf(d)), Qt::AlignRight | Qt::AlignTop, twoDigits(d.day()));
  MONTHFIRST = first;
  MONTHLAST = last;

  // The current date's cell in the highlight colours.
  p.fillRect(fillRect(SHOWNDATE), palette().color(QPalette::Active, QPalette::Highlight));
  p.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
  p.drawText(dayTextRect(columnOf(SHOWNDATE), rowOf(SHOWNDATE)), Qt::AlignRight | Qt::AlignTop,
             twoDigits(SHOWNDATE.day()));
}
