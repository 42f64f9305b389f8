// The calendar dialog as a user works it: the month buttons and spinners, today, the three
// endings and what each leaves for the caller, and the shell's calendar command.
#include <functional>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/kelshellwindow.h"
#include "platform/gui/spinner.h"
#include "platform/runtime/runtime_settings.h"
#include "tests/windows/date_printer.h"
#include "tests/support/installation.h"
#include "tests/support/test_app.h"
#include "tests/support/modal_driver.h"
#include "tests/app/dialog_app_double.h"
#include "windows/calendarcontrol.h"
#include "windows/dlgcalendar.h"

namespace {

class CalendarDialog : public testing::Test {
 protected:
  // The epoch is process-wide, so the previous value is kept for TearDown. Fifty years back puts
  // today mid-range: in 2024 the epoch is 1974, and the calendar's last date, epoch plus 99, is
  // the end of 2073.
  void SetUp() override { savedEpoch_ = runtime::setDateEpoch(Date::today().year() - 50); }
  void TearDown() override { runtime::setDateEpoch(savedEpoch_); }

  // The dialog shown without its modal loop, for clicks.
  struct Open {
    // EXPECT and not ASSERT, because a fatal gtest assertion returns from its function and cannot
    // be used in a constructor.
    Open() {
      dialog.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    DLGCALENDAR dialog{nullptr};
    CALENDARCONTROL& calendar() { return *dialog.CALENDAR; }
    QPushButton* button(const char* name) { return dialog.findChild<QPushButton*>(QString::fromLatin1(name)); }
    // A missing button ends only this helper, not the calling test, which runs on with the failure
    // recorded.
    void click(const char* name) {
      QPushButton* button = this->button(name);
      ASSERT_NE(button, nullptr) << name;
      QTest::mouseClick(button, Qt::LeftButton);
    }
    // One call is one step: a negative direction clicks the left arrow, any other value the right.
    void spin(const char* name, int direction) {
      auto* spinner = dialog.findChild<gui::HorizontalSpinner*>(QString::fromLatin1(name));
      ASSERT_NE(spinner, nullptr) << name;
      QTest::mouseClick(direction < 0 ? spinner->leftArrow() : spinner->rightArrow(), Qt::LeftButton);
    }
  };

  // As a fixture member it exists before any dialog in a test body and outlives it. It also
  // collects the status messages that the appointment test reads.
  DialogAppDouble app_;

 private:
  int savedEpoch_ = 0;
};

TEST_F(CalendarDialog, OpensOnTodayWithTheFocusOnTheTodayButton) {
  Open open;
  EXPECT_EQ(open.dialog.windowTitle(), QStringLiteral("Select Date"));
  EXPECT_EQ(open.calendar().CURRENTDATE(), Date::today());
  EXPECT_EQ(open.dialog.focusWidget(), open.button("_PB_TODAY"));
  // The button under "TODAY" says what it does; it was blank.
  EXPECT_EQ(open.button("_PB_TODAY")->text(), QStringLiteral("GO"));
  EXPECT_FALSE(open.button("_PB_TODAY")->toolTip().isEmpty());
  EXPECT_TRUE(open.dialog.DSELECTED.empty());
  for (int id = 100; id <= 130; ++id) EXPECT_NE(open.dialog.controls().widget(id), nullptr) << id;
}

// A step that lands in a shorter month takes that month's last day: March 31 to February gives the
// 29th in 2004 but the 28th in 2003. The month buttons keep the year, while the spinners may cross
// into the next one.
TEST_F(CalendarDialog, MonthButtonsAndSpinnersMoveTheCalendar) {
  struct Case {
    Date from;
    std::function<void(Open&)> act;
    Date expected;
  } cases[] = {
      {Date(2004, 3, 31), [](Open& o) { o.click("_PB_FEB"); }, Date(2004, 2, 29)},
      {Date(2003, 3, 31), [](Open& o) { o.click("_PB_FEB"); }, Date(2003, 2, 28)},
      {Date(2004, 8, 15), [](Open& o) { o.click("_PB_JAN"); }, Date(2004, 1, 15)},
      {Date(2004, 1, 31), [](Open& o) { o.click("_PB_NOV"); }, Date(2004, 11, 30)},
      {Date(2004, 1, 31), [](Open& o) { o.click("_PB_DEC"); }, Date(2004, 12, 31)},
      {Date(2003, 12, 31), [](Open& o) { o.spin("_HS_DAY", 1); }, Date(2004, 1, 1)},
      {Date(2004, 3, 1), [](Open& o) { o.spin("_HS_DAY", -1); }, Date(2004, 2, 29)},
      {Date(2004, 3, 3), [](Open& o) { o.spin("_HS_WEEK", -1); }, Date(2004, 2, 25)},
      {Date(2004, 1, 31), [](Open& o) { o.spin("_HS_MONTH", 1); }, Date(2004, 2, 29)},
      {Date(2004, 5, 31), [](Open& o) { o.spin("_HS_QTR", -1); }, Date(2004, 2, 29)},
      {Date(2004, 2, 29), [](Open& o) { o.spin("_HS_YEAR", 1); }, Date(2005, 2, 28)},
      {Date(2004, 2, 29),
       [](Open& o) {
         // Each step starts from the date shown, not from the day first set: February 29, 2004
         // becomes February 28, 2005, and the way back gives February 28, 2004, not the 29th.
         o.spin("_HS_YEAR", 1);
         o.spin("_HS_YEAR", -1);
       },
       Date(2004, 2, 28)},
      {Date(2004, 6, 10), [](Open& o) { o.click("_PB_TODAY"); }, Date::today()},
  };
  for (const Case& c : cases) {
    // A new dialog for each case, so that spinner positions from one case cannot count towards a
    // limit in the next.
    Open open;
    // The dialog opens on today, so without this the last case would pass even if the today button
    // did nothing.
    open.calendar().CURRENTDATE(c.from);
    c.act(open);
    EXPECT_EQ(open.calendar().CURRENTDATE(), c.expected) << c.from.dtos() << " to " << c.expected.dtos();
    EXPECT_TRUE(open.dialog.isVisible());
  }
}

TEST_F(CalendarDialog, ASpinnerStopsAtItsLimitUntilMovedBack) {
  Open open;
  const Date start(2004, 1, 1);
  open.calendar().CURRENTDATE(start);
  // A hundred steps from January 1, 2004 end on April 10, with the spinner's position at its limit
  // of 100.
  for (int i = 0; i < 100; ++i) open.spin("_HS_DAY", 1);
  EXPECT_EQ(open.calendar().CURRENTDATE(), start + 100);
  EXPECT_EQ(open.dialog.DAYSPINPOS, 100);
  open.spin("_HS_DAY", 1);
  EXPECT_EQ(open.calendar().CURRENTDATE(), start + 100);
  // The refused click was not stored up: a single step back moves the date at once, from day 100
  // to day 99.
  open.spin("_HS_DAY", -1);
  EXPECT_EQ(open.calendar().CURRENTDATE(), start + 99);
}

TEST_F(CalendarDialog, StepsStopAtTheEndsOfTheRangeAndTodayIsAlwaysInside) {
  Open open;
  const Date last = open.calendar().DMAXDATE;
  EXPECT_EQ(last, Date(runtime::dateEpoch() + 99, 12, 31));
  open.calendar().CURRENTDATE(last);
  // A day or a year beyond the last date leaves the date where it is; it neither wraps nor moves
  // part of the way.
  open.spin("_HS_DAY", 1);
  open.spin("_HS_YEAR", 1);
  open.click("_PB_DEC");
  EXPECT_EQ(open.calendar().CURRENTDATE(), last);
  open.click("_PB_FEB");  // months never leave the year, so never the range
  // The last year depends on the clock, so February's length is computed and not written as 28 or
  // 29.
  EXPECT_EQ(open.calendar().CURRENTDATE(), Date(last.year(), 2, Date::daysInMonth(last.year(), 2)));
  open.click("_PB_TODAY");
  EXPECT_EQ(open.calendar().CURRENTDATE(), Date::today());
}

// Blank and cancel differ by SHOW's result: blank returns true with an empty date, cancel returns
// false and leaves DSELECTED alone. A caller must therefore test the result before it reads the
// date.
TEST_F(CalendarDialog, OnlySelectBlankAndTheDoubleClickEndWithAResult) {
  struct Case {
    const char* name;
    std::function<void(DLGCALENDAR&)> end;
    bool result;
    Date selected;
  } cases[] = {
      {"select", [](DLGCALENDAR& d) { testing_gui::clickNamed(&d, "_PB_SELECT"); }, true, Date(2004, 2, 11)},
      {"blank", [](DLGCALENDAR& d) { testing_gui::clickNamed(&d, "_PB_BLANK"); }, true, Date()},
      {"cancel", [](DLGCALENDAR& d) { testing_gui::clickNamed(&d, "_PB_CANCEL"); }, false, Date(1999, 9, 9)},
      {"close box", [](DLGCALENDAR& d) { d.close(); }, false, Date(1999, 9, 9)},
      {"escape", [](DLGCALENDAR& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false, Date(1999, 9, 9)},
      {"double click",
       [](DLGCALENDAR& d) {
         // The cell's centre is in the calendar's own coordinates, so the events go to the
         // calendar and not to the dialog. The day clicked, the 20th, wins over the 11th reached
         // by the move before it.
         CALENDARCONTROL& calendar = *d.CALENDAR;
         const QPoint day = calendar.highlightRect(Date(2004, 2, 20)).center();
         QTest::mouseClick(&calendar, Qt::LeftButton, Qt::NoModifier, day);
         QTest::mouseDClick(&calendar, Qt::LeftButton, Qt::NoModifier, day);
       },
       true, Date(2004, 2, 20)},
  };
  for (const Case& c : cases) {
    DLGCALENDAR dialog(nullptr);
    dialog.DSELECTED = Date(1999, 9, 9);  // what the caller left there: Cancel keeps it
    dialog.CALENDAR->CURRENTDATE(Date(2004, 2, 10));
    // Queued before SHOW, which does not return until the dialog ends; set up afterwards it would
    // never run.
    testing_gui::onNextModal([&](QWidget*) {
      // Moving from the 10th to the 11th shows that select returns the calendar's current date and
      // not the one it started with.
      dialog.CALENDAR->MOVEDAYS(1);
      c.end(dialog);
    });
    EXPECT_EQ(dialog.SHOW(), c.result) << c.name;
    EXPECT_EQ(dialog.DSELECTED, c.selected) << c.name;
    EXPECT_FALSE(dialog.isVisible()) << c.name;
  }
}

TEST_F(CalendarDialog, AppointmentsAndTheFunctionKeysLeaveTheDialogOpen) {
  Open open;
  open.calendar().CURRENTDATE(Date(2004, 2, 10));
  open.click("_PB_APPT");
  ASSERT_EQ(app_.statusMessages.size(), 1u);
  EXPECT_EQ(app_.statusMessages[0], "Appointment Calendar has not yet been implemented");
  // The click would otherwise leave the focus on the appointment button; it is back on the today
  // button, as at the opening.
  EXPECT_EQ(open.dialog.focusWidget(), open.button("_PB_TODAY"));
  open.click("_PB_F1");
  open.click("_PB_F2");
  EXPECT_TRUE(open.dialog.isVisible());
  EXPECT_EQ(open.calendar().CURRENTDATE(), Date(2004, 2, 10));
  // The appointment notice came as a plain status message, not as an error.
  EXPECT_TRUE(app_.statusErrors.empty());
}

TEST_F(CalendarDialog, EnterOnTheCalendarPressesNoButton) {
  Open open;
  open.calendar().CURRENTDATE(Date(2004, 2, 10));
  open.calendar().setFocus();
  // The arrow key proves that the calendar has the keyboard: the 10th becomes the 11th, and the
  // two Enter keys after it must not change that.
  QTest::keyClick(&open.calendar(), Qt::Key_Right);
  QTest::keyClick(&open.calendar(), Qt::Key_Return);
  // Qt reports the keypad's Enter as a key of its own, and QDialog answers both with its default
  // button, so both are tried.
  QTest::keyClick(&open.calendar(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(open.dialog.isVisible());
  EXPECT_EQ(open.calendar().CURRENTDATE(), Date(2004, 2, 11));
  EXPECT_TRUE(open.dialog.DSELECTED.empty());
}

// Uses a full TestApp with a real shell instead of the fixture's double, so it stands outside the
// fixture.
TEST(ShellCalendar, TheCalendarCommandOpensTheDialogOverTheShell) {
  qtApp();
  Installation install;
  TestApp app;
  app.SETUPRUNTIME();
  KELSHELLWINDOW shell(&app);
  QString caption;
  QWidget* owner = nullptr;
  testing_gui::onNextModal([&](QWidget* dialog) {
    // Caption and owner are noted while the dialog is up, since it may be gone when dispatch
    // returns. The click on select is what lets dispatch return.
    caption = dialog->windowTitle();
    owner = dialog->parentWidget();
    testing_gui::clickNamed(dialog, "_PB_SELECT");
  });
  EXPECT_TRUE(shell.dispatch("APPCALENDAR"));
  EXPECT_EQ(caption, QStringLiteral("Select Date"));
  EXPECT_EQ(owner, &shell);
}

}  // namespace
