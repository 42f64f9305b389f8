#include "windows/dlgcalendar.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>

#include "app/dialog_app.h"
#include "app/kelshellwindow.h"
#include "platform/gui/event_target.h"
#include "platform/gui/fault_guard.h"
#include "platform/gui/spinner.h"
#include "platform/gui/widget_factory.h"
#include "windows/calendarcontrol.h"

namespace {

// The dialog's layout, with the calendar's class known to the factory before it is built.
const char* calendarLayout() {
  DLGCALENDAR::registerClass();
  return "dlgCalendar";
}

}  // namespace

void DLGCALENDAR::registerClass() {
  gui::WidgetFactory::registerClass("CALENDARCONTROL", [](const gui::ControlSpec&, QWidget* parent) {
    return new CALENDARCONTROL(parent);
  });
  KELSHELLWINDOW::setCalendarDialog([](QWidget* owner) {
    DLGCALENDAR dialog(owner);
    dialog.SHOW();
  });
}

DLGCALENDAR::DLGCALENDAR(QWidget* owner, QWidget* /*extra*/) : KELDIALOGWINDOW(owner, calendarLayout()) {
  const gui::Controls& c = controls();
  ODCCALENDAR = c.get<CALENDARCONTROL>(100);
  ODC_TEXT_WEEK = c.get<QLabel>(101);
  ODC_TEXT_MONTH = c.get<QLabel>(102);
  ODC_TEXT_YEAR = c.get<QLabel>(103);
  ODC_PB_BLANK = c.get<QPushButton>(104);
  ODC_PB_APPT = c.get<QPushButton>(105);
  ODC_PB_TODAY = c.get<QPushButton>(106);
  for (int month = 0; month < 12; ++month) ODC_PB_MONTHS[month] = c.get<QPushButton>(107 + month);
  ODC_PB_SELECT = c.get<QPushButton>(119);
  ODC_HS_YEAR = c.get<gui::HorizontalSpinner>(120);
  ODC_HS_MONTH = c.get<gui::HorizontalSpinner>(121);
  ODC_HS_WEEK = c.get<gui::HorizontalSpinner>(122);
  ODC_TEXT_TODAY = c.get<QLabel>(123);
  ODC_TEXT_QTR = c.get<QLabel>(124);
  ODC_HS_QTR = c.get<gui::HorizontalSpinner>(125);
  ODC_PB_CANCEL = c.get<QPushButton>(126);
  ODC_PB_F1 = c.get<QPushButton>(127);
  ODC_PB_F2 = c.get<QPushButton>(128);
  ODC_TEXT_DAY = c.get<QLabel>(129);
  ODC_HS_DAY = c.get<gui::HorizontalSpinner>(130);

  for (gui::HorizontalSpinner* spinner : {ODC_HS_YEAR, ODC_HS_MONTH, ODC_HS_WEEK, ODC_HS_QTR, ODC_HS_DAY}) {
    spinner->setRange(-100, 100);
    const std::string name = spinner->objectName().toStdString();
    connect(spinner, &gui::HorizontalSpinner::positionChanged, this, [this, name](int position) {
      gui::guarded("HORIZONTALSPIN", [&] { HORIZONTALSPIN(name, position); });
    });
  }
  connect(ODCCALENDAR, &CALENDARCONTROL::DOUBLECLICKED, this, [this](const Date& date) {
    gui::guarded("calendar double click", [&] {
      answer(date);
      EXITCALENDAR();
    });
  });
  setCaption("Select Date");
  ODC_PB_TODAY->setFocus(Qt::OtherFocusReason);
}

bool DLGCALENDAR::SHOW() {
  showModal();
  return answered_;
}

void DLGCALENDAR::_PB_TODAY() { ODCCALENDAR->CURRENTDATE(Date::today()); }

void DLGCALENDAR::monthButton(int month) { ODCCALENDAR->CURRENTDATE(MAKEDATE(month)); }

Date DLGCALENDAR::MAKEDATE(int month) {
  const Date current = ODCCALENDAR->CURRENTDATE();
  const int year = current.year();
  const Date date(year, month, std::min(current.day(), Date::daysInMonth(year, month)));
  ODC_PB_TODAY->setFocus(Qt::OtherFocusReason);
  return date;
}

void DLGCALENDAR::answer(const Date& date) {
  DSELECTED = date;
  answered_ = true;
}

void DLGCALENDAR::_PB_SELECT() {
  answer(ODCCALENDAR->CURRENTDATE());
  EXITCALENDAR();
}

void DLGCALENDAR::_PB_BLANK() {
  answer(Date());
  EXITCALENDAR();
}

void DLGCALENDAR::EXITCALENDAR() { endDialog(answered_ ? 1 : 2); }

void DLGCALENDAR::_PB_APPT() {
  APP->MSG24("Appointment Calendar has not yet been implemented");
  ODC_PB_TODAY->setFocus(Qt::OtherFocusReason);
}

void DLGCALENDAR::HORIZONTALSPIN(std::string_view spinner, int position) {
  struct Kind {
    const char* name;
    int DLGCALENDAR::*seen;
    int days;    // a step in days, or
    int months;  // in months
  };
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
    seen = position;
    if (kind.days) ODCCALENDAR->MOVEDAYS(direction * kind.days);
    else ODCCALENDAR->MOVEMONTHS(direction * kind.months);
    return;
  }
}

bool DLGCALENDAR::handleEvent(std::string_view event) {
  static const gui::DispatchTable<DLGCALENDAR> table{
      {"_PB_TODAY", &DLGCALENDAR::_PB_TODAY},   {"_PB_JAN", &DLGCALENDAR::_PB_JAN},
      {"_PB_FEB", &DLGCALENDAR::_PB_FEB},       {"_PB_MAR", &DLGCALENDAR::_PB_MAR},
      {"_PB_APR", &DLGCALENDAR::_PB_APR},       {"_PB_MAY", &DLGCALENDAR::_PB_MAY},
      {"_PB_JUN", &DLGCALENDAR::_PB_JUN},       {"_PB_JUL", &DLGCALENDAR::_PB_JUL},
      {"_PB_AUG", &DLGCALENDAR::_PB_AUG},       {"_PB_SEP", &DLGCALENDAR::_PB_SEP},
      {"_PB_OCT", &DLGCALENDAR::_PB_OCT},       {"_PB_NOV", &DLGCALENDAR::_PB_NOV},
      {"_PB_DEC", &DLGCALENDAR::_PB_DEC},       {"_PB_SELECT", &DLGCALENDAR::_PB_SELECT},
      {"_PB_BLANK", &DLGCALENDAR::_PB_BLANK},   {"_PB_CANCEL", &DLGCALENDAR::_PB_CANCEL},
      {"_PB_APPT", &DLGCALENDAR::_PB_APPT},     {"_PB_F1", &DLGCALENDAR::_PB_F1},
      {"EXITCALENDAR", &DLGCALENDAR::EXITCALENDAR},
  };
  return table.run(*this, event) || KELDIALOGWINDOW::handleEvent(event);
}
