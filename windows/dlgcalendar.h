// The modal "Select Date" dialog around the month calendar: a button for today, one per month,
// five spinners that step the date by a day, a week, a month, a quarter or a year, and Select,
// Blank and Cancel. Select (or a double click on the calendar) leaves the calendar's date in
// DSELECTED, Blank leaves the empty date there; Cancel and the close box leave it untouched and
// end without a result, which SHOW tells the caller.
//
//   DLGCALENDAR dialog(owner);
//   dialog.CALENDAR->CURRENTDATE(date);   // when the caller has one; else today
//   if (dialog.SHOW()) use(dialog.DSELECTED);
#pragma once

#include <string_view>

#include "app/keldialogwindow.h"
#include "core/date.h"
#include "resources/layouts/dlgCalendar.h"

class DLGCALENDAR : public KELDIALOGWINDOW, public layouts::dlgCalendar {
  Q_OBJECT
 public:
  // The extra value is accepted and not used (the date entry passes itself).
  explicit DLGCALENDAR(QWidget* owner, QWidget* extra = nullptr);

  // Runs the dialog modally; true when it ended with a result (Select, Blank, double click).
  bool SHOW();

  // Button handlers.
  void _PB_TODAY();
  void _PB_JAN() { monthButton(1); }
  void _PB_FEB() { monthButton(2); }
  void _PB_MAR() { monthButton(3); }
  void _PB_APR() { monthButton(4); }
  void _PB_MAY() { monthButton(5); }
  void _PB_JUN() { monthButton(6); }
  void _PB_JUL() { monthButton(7); }
  void _PB_AUG() { monthButton(8); }
  void _PB_SEP() { monthButton(9); }
  void _PB_OCT() { monthButton(10); }
  void _PB_NOV() { monthButton(11); }
  void _PB_DEC() { monthButton(12); }
  void _PB_SELECT();
  void _PB_BLANK();
  void _PB_CANCEL() { EXITCALENDAR(); }
  // Shows in the shell's status bar that appointments are not built; the dialog stays open.
  void _PB_APPT();
  // The two function-key buttons do nothing.
  void _PB_F1() {}
  void _PB_F2() {}
  // Ends the dialog, with a result when Select, Blank or the double click stored one.
  void EXITCALENDAR();

  // The calendar's year and the month with the calendar's day of month, or the month's last day
  // where it has no such day. Puts the focus on the TODAY button.
  Date MAKEDATE(int month);
  // A spinner moved to position: one unit of its kind backwards when the position fell, forwards
  // when it rose, nothing when it equals the one last seen.
  void HORIZONTALSPIN(std::string_view spinner, int position);

  QIV_EVENTS(DLGCALENDAR, KELDIALOGWINDOW, _PB_TODAY, _PB_JAN, _PB_FEB, _PB_MAR, _PB_APR, _PB_MAY, _PB_JUN, _PB_JUL,
             _PB_AUG, _PB_SEP, _PB_OCT, _PB_NOV, _PB_DEC, _PB_SELECT, _PB_BLANK, _PB_CANCEL, _PB_APPT, _PB_F1, _PB_F2,
             EXITCALENDAR)

  // The result: empty at creation; set by Select, Blank and the calendar's double click.
  Date DSELECTED;
  // The spinners' positions last seen.
  int DAYSPINPOS = 0;
  int WEEKSPINPOS = 0;
  int MONTHSPINPOS = 0;
  int QTRSPINPOS = 0;
  int YEARSPINPOS = 0;

 private:
  void monthButton(int month);
  void answer(const Date& date);
  bool answered_ = false;
};
