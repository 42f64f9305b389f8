// A painted month calendar: a caption band with the month and year between two arrow boxes,
// and below it a grid of seven columns (Sunday to Saturday) and seven rows (the weekday header
// and six week rows) holding the days of one month. One date, the current date, is highlighted;
// the keys, the arrows and clicks on days move it, always inside the control's date range.
//
// The range is the runtime's two-digit-year window (1 January of the epoch year to 31 December
// a hundred years later, taken when the control is made): every date picked here reads back
// from "mm/dd/yy" as itself, and today lies inside it under the application's epoch.
//
// All coordinates are pixels of the control, x to the right and y downwards from its top-left
// corner. The grid follows the control's size: the caption band is CAPTIONHEIGHT pixels, the
// grid as wide as the largest multiple of 7 and as high as the largest multiple of 6 that
// leave the outer frame two pixels right of and below it, a column a seventh of that width and
// a row a seventh of that height (so up to 6 pixels stay empty below the last week row). The
// framed calendar stands centred across the control's width; the coordinates of the drawing and
// of the hits are those of the calendar, whose left edge is origin() pixels into the control.
#pragma once

#include <QWidget>

#include "core/date.h"

class CALENDARCONTROL : public QWidget {
  Q_OBJECT
 public:
  explicit CALENDARCONTROL(QWidget* owner = nullptr);

  Date CURRENTDATE() const { return SHOWNDATE; }
  // Takes the date when it lies inside the range and differs from the current one; a date of
  // the shown month repaints two cells, another month the whole control. Tells DATECHANGED.
  void CURRENTDATE(const Date& date);
  // The current date moved by days (months); a target outside the range changes nothing.
  // Months keep the day of month where the target month has it, else take its last day.
  void MOVEDAYS(int days);
  void MOVEMONTHS(int months);

  // The date arithmetic of the control, on any date.
  static Date LASTDAYOFMONTH(const Date& date);
  static int FDOW(const Date& date);  // weekday of the month's first day, 1 Sunday to 7 Saturday
  static Date monthsMoved(const Date& date, int months);

  // Where a date of the shown month stands: column 1 (Sunday) to 7, row 1 to 6.
  static int columnOf(const Date& date) { return date.dayOfWeek(); }
  static int rowOf(const Date& date) { return (date.day() + FDOW(date) - 2) / 7 + 1; }
  // The rectangle the day's highlight fills, in the control's coordinates.
  QRect highlightRect(const Date& date) const { return fillRect(date).translated(origin(), 0); }
  // The date a point of the calendar hits: a day of the current month in the grid; the empty
  // date elsewhere.
  Date dateAt(QPoint point) const;
  // Where the calendar's left edge stands in the control.
  int origin() const { return origin_; }
  int columnWidth() const { return GRIDWIDTH / 7; }
  int rowHeight() const { return GRIDHEIGHT / 7; }

  // The date range, set when the control is made.
  Date DMINDATE;
  Date DMAXDATE;

  // The geometry, from the control's size (read only).
  static constexpr int CAPTIONHEIGHT = 25;
  int GRIDTOP = CAPTIONHEIGHT;
  int GRIDLEFT = 0;
  int GRIDBOTTOM = 0;
  int GRIDRIGHT = 0;
  int GRIDWIDTH = 0;
  int GRIDHEIGHT = 0;

 signals:
  // The current date, after every change and after every click (whatever it hit).
  void DATECHANGED(const Date& date);
  // A double click: the owner takes the current date as its result.
  void DOUBLECLICKED(const Date& date);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool inRange(const Date& date) const { return date >= DMINDATE && date <= DMAXDATE; }
  void layOut();
  // The day number's text rectangle of a cell.
  QRect dayTextRect(int column, int row) const;
  QRect fillRect(const Date& date) const;
  // The cell's highlight and text, in the control's coordinates.
  QRect cellRect(const Date& date) const;
  int origin_ = 0;

  Date SHOWNDATE;
  Date MONTHFIRST;  // the month the last full paint showed; empty before the first
  Date MONTHLAST;
};
