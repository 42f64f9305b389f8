/*
 * Turns button presses, spinner moves and calendar double clicks into changes of one working date,
 * which lives in the calendar control and not in the dialog. A result exists only once answer()
 * has stored DSELECTED and raised answered_ together; EXITCALENDAR then reads that flag for the
 * end code and SHOW returns it. The registration at the end lets the shell open the dialog by
 * itself, in which case the chosen date is dropped.
 */
#include "windows/dlgcalendar.h"

#include <algorithm>

#include <QPushButton>

#include "app/dialog_app.h"
#include "app/kelshellwindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "core/keldate.h"
#include "platform/gui/event_target.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/spinner.h"
#include "platform/gui/text_boundary.h"
#include "windows/calendarcontrol.h"

DLGCALENDAR::DLGCALENDAR(QWidget* owner, QWidget* /*extra*/) : KELDIALOGWINDOW(owner, LAYOUT) {
  bindControls(controls());
  for (gui::HorizontalSpinner* spinner : {_HS_YEAR, _HS_MONTH, _HS_WEEK, _HS_QTR, _HS_DAY}) {
    // The range straddles 0, the start value of the positions last seen, which leaves room to step
    // both ways.
    spinner->setRange(-100, 100);
    // The name is copied into the handler, which outlives this pass of the loop.
    const std::string name = spinner->objectName().toStdString();
    connect(spinner, &gui::HorizontalSpinner::positionChanged, this,
            [this, name](int position) { gui::guarded("HORIZONTALSPIN", [&] { HORIZONTALSPIN(name, position); }); });
  }
  connect(CALENDAR, &CALENDARCONTROL::DOUBLECLICKED, this, [this](const Date& date) {
    gui::guarded("calendar double click", [&] {
      // The answer is stored first because EXITCALENDAR picks its end code from answered_.
      answer(date);
      EXITCALENDAR();
    });
  });
  setCaption("Select Date");
  // The button stands under the heading "TODAY" and says what it does: it was blank.
  dlgCalendar::_PB_TODAY->setToolTip(QStringLiteral("Go to today, ") +
                                     gui::toQt(KELDATE(Date::today()).SAYDATEWITHDAY()));
  // The qualifier is needed: in this class the plain name _PB_TODAY means the button's handler,
  // which hides the control.
  dlgCalendar::_PB_TODAY->setFocus(Qt::OtherFocusReason);
}

bool DLGCALENDAR::SHOW() {
  showModal();
  return answered_;
}

void DLGCALENDAR::_PB_TODAY() { CALENDAR->CURRENTDATE(Date::today()); }

void DLGCALENDAR::monthButton(int month) { CALENDAR->CURRENTDATE(MAKEDATE(month)); }

Date DLGCALENDAR::MAKEDATE(int month) {
  const Date current = CALENDAR->CURRENTDATE();
  const int year = current.year();
  // The day is clipped to the target month: from January 31, 2023, February gives min(31, 28) =
  // 28. The clipped day is then the calendar's own, so March pressed next gives March 28, not 31.
  const Date date(year, month, std::min(current.day(), Date::daysInMonth(year, month)));
  dlgCalendar::_PB_TODAY->setFocus(Qt::OtherFocusReason);
  return date;
}

void DLGCALENDAR::answer(const Date& date) {
  DSELECTED = date;
  answered_ = true;
}

void DLGCALENDAR::_PB_SELECT() {
  answer(CALENDAR->CURRENTDATE());
  EXITCALENDAR();
}

void DLGCALENDAR::_PB_BLANK() {
  // An empty date is an answer too: SHOW returns true, which sets Blank apart from Cancel.
  answer(Date());
  EXITCALENDAR();
}

void DLGCALENDAR::EXITCALENDAR() { endDialog(answered_ ? 1 : 2); }

void DLGCALENDAR::_PB_APPT() {
  APP->MSG24("Appointment Calendar has not yet been implemented");
  dlgCalendar::_PB_TODAY->setFocus(Qt::OtherFocusReason);
}

// Only the direction of a move counts, not its distance: a position going from 2 to 5 steps one
// unit forwards. A name missing from the table does nothing.
void DLGCALENDAR::HORIZONTALSPIN(std::string_view spinner, int position) {
  struct Kind {
    const char* name;
    int DLGCALENDAR::*seen;
    int days;    // a step in days, or
    int months;  // in months
  };
  // Each row fills either days or months and leaves the other 0; the choice between MOVEDAYS and
  // MOVEMONTHS rests on that.
  static const Kind kinds[] = {{"_HS_DAY", &DLGCALENDAR::DAYSPINPOS, 1, 0},
                               {"_HS_WEEK", &DLGCALENDAR::WEEKSPINPOS, 7, 0},
                               {"_HS_MONTH", &DLGCALENDAR::MONTHSPINPOS, 0, 1},
                               {"_HS_QTR", &DLGCALENDAR::QTRSPINPOS, 0, 3},
                               {"_HS_YEAR", &DLGCALENDAR::YEARSPINPOS, 0, 12}};
  const std::string key = gui::eventKey(spinner);
  for (const Kind& kind : kinds) {
    if (key != kind.name) continue;
    int& seen = this->*kind.seen;
    if (position == seen) return;
    const int direction = position < seen ? -1 : 1;
    // Stored before the calendar moves, so a repeated report of this position returns at the check
    // above.
    seen = position;
    if (kind.days) CALENDAR->MOVEDAYS(direction * kind.days);
    else CALENDAR->MOVEMONTHS(direction * kind.months);
    return;
  }
}

namespace {
const WindowRegistrar registeredDLGCALENDAR(WindowClassInfo::of<DLGCALENDAR>(windownames::DLGCALENDAR,
                                                                             WindowKind::Dialog)
                                                .shows(layouts::dlgCalendar::LAYOUT)
                                                .opens(KELSHELLWINDOW::CalendarClass([](KELSHELLWINDOW& shell) {
                                                  DLGCALENDAR dialog(&shell);
                                                  dialog.SHOW();
                                                })));
}  // namespace
