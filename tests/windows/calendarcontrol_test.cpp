// The month calendar: its date arithmetic, its range (the two-digit-year window), what the keys,
// the arrows and clicks do, and what it paints.
#include <cstdlib>
#include <functional>
#include <vector>

#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "core/date.h"
#include "platform/runtime/runtime_settings.h"
#include "tests/windows/date_printer.h"
#include "tests/support/modal_driver.h"
#include "windows/calendarcontrol.h"

namespace {

// The runtime's epoch as the application sets it, put back afterwards.
class CalendarTest : public testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    savedEpoch_ = runtime::setDateEpoch(Date::today().year() - 50);
  }
  void TearDown() override { runtime::setDateEpoch(savedEpoch_); }

 private:
  int savedEpoch_ = 0;
};

// Counts the paint events of one widget.
class Paints : public QObject {
 public:
  explicit Paints(QWidget& widget) { widget.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// A calendar of 212 x 177 pixels (the grid 210 x 150 and the frame's two pixels): columns 30
// wide, rows 21 high, the week rows below y 46.
struct Shown {
  Shown() {
    calendar.resize(212, 177);
    calendar.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&calendar));
  }
  CALENDARCONTROL calendar;
};

TEST_F(CalendarTest, MonthStepsKeepTheDayOrTakeTheMonthsLastDay) {
  struct Case {
    Date from;
    int months;
    Date expected;
  } cases[] = {
      {Date(2004, 1, 31), 1, Date(2004, 2, 29)},    {Date(2003, 1, 31), 1, Date(2003, 2, 28)},
      {Date(2004, 3, 31), -1, Date(2004, 2, 29)},   {Date(2003, 12, 15), 1, Date(2004, 1, 15)},
      {Date(2004, 1, 15), -1, Date(2003, 12, 15)},  {Date(2004, 6, 10), -12, Date(2003, 6, 10)},
      {Date(2003, 11, 30), 3, Date(2004, 2, 29)},   {Date(2004, 11, 30), 3, Date(2005, 2, 28)},
      {Date(2004, 2, 29), 12, Date(2005, 2, 28)},   {Date(2004, 5, 31), -3, Date(2004, 2, 29)},
      {Date(2004, 3, 15), -27, Date(2001, 12, 15)}, {Date(2004, 8, 31), 13, Date(2005, 9, 30)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CALENDARCONTROL::monthsMoved(c.from, c.months), c.expected) << c.from.dtos() << " " << c.months;
}

TEST_F(CalendarTest, DaysStandInTheirWeekdayColumnAndWeekRow) {
  struct Case {
    Date date;
    int firstWeekday;
    Date lastDay;
    int column;
    int row;
  } cases[] = {
      // January 2005 begins on a Saturday and has 31 days: it fills all six week rows.
      {Date(2005, 1, 1), 7, Date(2005, 1, 31), 7, 1},
      {Date(2005, 1, 31), 7, Date(2005, 1, 31), 2, 6},
      // February 2015 begins on a Sunday and has 28 days: four rows.
      {Date(2015, 2, 28), 1, Date(2015, 2, 28), 7, 4},
      {Date(2004, 2, 10), 1, Date(2004, 2, 29), 3, 2},
      {Date(2000, 2, 29), 3, Date(2000, 2, 29), 3, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CALENDARCONTROL::FDOW(c.date), c.firstWeekday) << c.date.dtos();
    EXPECT_EQ(CALENDARCONTROL::LASTDAYOFMONTH(c.date), c.lastDay) << c.date.dtos();
    EXPECT_EQ(CALENDARCONTROL::columnOf(c.date), c.column) << c.date.dtos();
    EXPECT_EQ(CALENDARCONTROL::rowOf(c.date), c.row) << c.date.dtos();
  }
}

TEST_F(CalendarTest, TheRangeIsTheTwoDigitYearWindowSoEveryDateReadsBack) {
  CALENDARCONTROL calendar;
  const int epoch = runtime::dateEpoch();
  EXPECT_EQ(calendar.DMINDATE, Date(epoch, 1, 1));
  EXPECT_EQ(calendar.DMAXDATE, Date(epoch + 99, 12, 31));
  EXPECT_EQ(calendar.CURRENTDATE(), Date::today());  // today lies inside

  for (const Date& end : {calendar.DMINDATE, calendar.DMAXDATE}) {
    calendar.CURRENTDATE(end);
    ASSERT_EQ(calendar.CURRENTDATE(), end);
    EXPECT_EQ(Date::fromText(calendar.CURRENTDATE().text()), end) << end.text();
  }
  // One day beyond either end is refused by a direct write and by a step.
  calendar.CURRENTDATE(calendar.DMAXDATE + 1);
  EXPECT_EQ(calendar.CURRENTDATE(), calendar.DMAXDATE);
  calendar.CURRENTDATE(calendar.DMINDATE);
  calendar.MOVEDAYS(-1);
  calendar.MOVEMONTHS(-1);
  EXPECT_EQ(calendar.CURRENTDATE(), calendar.DMINDATE);

  // Another epoch, another window; today outside it leaves the calendar on the nearest end.
  runtime::setDateEpoch(1900);
  CALENDARCONTROL old;
  EXPECT_EQ(old.DMINDATE, Date(1900, 1, 1));
  EXPECT_EQ(old.DMAXDATE, Date(1999, 12, 31));
  EXPECT_EQ(old.CURRENTDATE(), Date(1999, 12, 31));
}

TEST_F(CalendarTest, KeysMoveTheDateInsideTheRange) {
  struct Case {
    Date from;
    Qt::Key key;
    Date expected;
  };
  Shown shown;
  CALENDARCONTROL& calendar = shown.calendar;
  const Case cases[] = {
      {Date(2004, 2, 10), Qt::Key_Right, Date(2004, 2, 11)},
      {Date(2004, 3, 1), Qt::Key_Left, Date(2004, 2, 29)},
      {Date(2004, 2, 10), Qt::Key_Up, Date(2004, 2, 3)},
      {Date(2004, 2, 27), Qt::Key_Down, Date(2004, 3, 5)},
      {Date(2004, 1, 31), Qt::Key_PageDown, Date(2004, 2, 29)},
      {Date(2004, 1, 15), Qt::Key_PageUp, Date(2003, 12, 15)},
      {Date(2004, 1, 15), Qt::Key_Home, calendar.DMINDATE},
      {Date(2004, 1, 15), Qt::Key_End, calendar.DMAXDATE},
      {calendar.DMAXDATE, Qt::Key_Right, calendar.DMAXDATE},
      {calendar.DMAXDATE, Qt::Key_PageDown, calendar.DMAXDATE},
      {calendar.DMINDATE, Qt::Key_Up, calendar.DMINDATE},
      {Date(2004, 1, 15), Qt::Key_A, Date(2004, 1, 15)},
  };
  for (const Case& c : cases) {
    calendar.CURRENTDATE(c.from);
    QTest::keyClick(&calendar, c.key);
    EXPECT_EQ(calendar.CURRENTDATE(), c.expected) << c.from.dtos() << " key " << c.key;
  }
}

TEST_F(CalendarTest, ClicksPickDaysOfTheMonthAndTheArrowsStepMonths) {
  Shown shown;
  CALENDARCONTROL& calendar = shown.calendar;
  EXPECT_EQ(calendar.GRIDWIDTH, 210);
  EXPECT_EQ(calendar.GRIDHEIGHT, 150);
  EXPECT_EQ(calendar.columnWidth(), 30);
  EXPECT_EQ(calendar.rowHeight(), 21);
  // January 2005: the 1st on Saturday (column 7, row 1), the 31st on Monday (column 2, row 6).
  struct Case {
    QPoint at;
    Date expected;
  } cases[] = {
      {{195, 50}, Date(2005, 1, 1)},  {{45, 155}, Date(2005, 1, 31)},
      {{75, 155}, Date(2005, 1, 15)},  // 1 February's cell stays empty
      {{45, 30}, Date(2005, 1, 15)},   // the weekday header
      {{45, 173}, Date(2005, 1, 15)},  // below the last week row
      {{10, 12}, Date(2004, 12, 15)},  // the left arrow
      {{195, 12}, Date(2005, 2, 15)},  // the right arrow
      {{100, 12}, Date(2005, 1, 15)},  // between the arrows
  };
  std::vector<Date> told;
  QObject::connect(&calendar, &CALENDARCONTROL::DATECHANGED, [&](const Date& d) { told.push_back(d); });
  for (const Case& c : cases) {
    calendar.CURRENTDATE(Date(2005, 1, 15));
    told.clear();
    QTest::mouseClick(&calendar, Qt::LeftButton, Qt::NoModifier, c.at);
    EXPECT_EQ(calendar.CURRENTDATE(), c.expected) << c.at.x() << "," << c.at.y();
    ASSERT_FALSE(told.empty());  // every click tells the current date
    EXPECT_EQ(told.back(), c.expected);
  }
  EXPECT_TRUE(calendar.hasFocus());

  told.clear();
  calendar.CURRENTDATE(calendar.CURRENTDATE());
  EXPECT_TRUE(told.empty());  // the date it has already: nothing to tell

  std::vector<Date> picked;
  QObject::connect(&calendar, &CALENDARCONTROL::DOUBLECLICKED, [&](const Date& d) { picked.push_back(d); });
  calendar.CURRENTDATE(Date(2005, 1, 15));
  QTest::mouseClick(&calendar, Qt::LeftButton, Qt::NoModifier, QPoint(195, 50));
  QTest::mouseDClick(&calendar, Qt::LeftButton, Qt::NoModifier, QPoint(195, 50));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked.front(), Date(2005, 1, 1));
}

TEST_F(CalendarTest, PaintsTheHighlightOnTheCurrentDayOnly) {
  Shown shown;
  CALENDARCONTROL& calendar = shown.calendar;
  const QColor highlight = calendar.palette().color(QPalette::Active, QPalette::Highlight);
  // Each change is read from the screen once the repaint it asked for ran (not a fresh paint of
  // the whole).
  Paints paints(calendar);
  const auto repainted = [&](const std::function<void()>& change) {
    const int before = paints.count;
    change();
    return QTest::qWaitFor([&] { return paints.count > before; }, 5000);
  };
  const auto highlighted = [&](const Date& day) {
    const QImage image = calendar.screen()->grabWindow(calendar.winId()).toImage();
    const QPoint corner = calendar.highlightRect(day).topLeft() + QPoint(1, 1);
    return image.pixelColor(corner) == highlight;
  };
  ASSERT_TRUE(repainted([&] { calendar.CURRENTDATE(Date(2005, 1, 10)); }));
  EXPECT_TRUE(highlighted(Date(2005, 1, 10)));
  // Inside the month: two cells repainted.
  ASSERT_TRUE(repainted([&] { calendar.CURRENTDATE(Date(2005, 1, 11)); }));
  EXPECT_FALSE(highlighted(Date(2005, 1, 10)));
  EXPECT_TRUE(highlighted(Date(2005, 1, 11)));
  // Another month: repainted whole.
  ASSERT_TRUE(repainted([&] { calendar.MOVEMONTHS(1); }));
  EXPECT_TRUE(highlighted(Date(2005, 2, 11)));
  EXPECT_FALSE(highlighted(Date(2005, 2, 10)));
}

TEST_F(CalendarTest, TheOuterFrameStaysWholeAndCentredInsideTheControl) {
  // Sizes a multiple of 7 wide and 6 high below the caption band: a grid filling them would push
  // the frame's right and bottom sides out of the control. The calendar dialog's is 225 x 131.
  for (const QSize size : {QSize(210, 175), QSize(225, 131), QSize(212, 177)}) {
    CALENDARCONTROL calendar;
    calendar.resize(size);
    calendar.CURRENTDATE(Date(2004, 2, 10));
    const QImage image = calendar.grab().toImage();
    const int right = calendar.origin() + calendar.GRIDRIGHT + 1;
    const int bottom = calendar.GRIDBOTTOM + 1;
    ASSERT_LT(right, size.width());
    ASSERT_LT(bottom, size.height());
    EXPECT_EQ(image.pixelColor(right, 60), QColor(Qt::black)) << size.width();
    EXPECT_EQ(image.pixelColor(100, bottom), QColor(Qt::black)) << size.height();
    EXPECT_LE(std::abs((size.width() - 1 - right) - calendar.origin()), 1) << size.width();
    // Hits follow the centred drawing.
    QTest::mouseClick(&calendar, Qt::LeftButton, Qt::NoModifier, calendar.highlightRect(Date(2004, 2, 28)).center());
    EXPECT_EQ(calendar.CURRENTDATE(), Date(2004, 2, 28)) << size.width();
  }
}

}  // namespace
