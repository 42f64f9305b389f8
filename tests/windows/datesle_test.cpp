// The date entry: the keypad's day steps, refused plus and minus characters, and the calendar
// opened by a double click with what each of its endings leaves in the field.
#include <functional>
#include <string>

#include <QTest>

#include <gtest/gtest.h>

#include "platform/gui/controls.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/widget_factory.h"
#include "platform/runtime/runtime_settings.h"
#include "tests/windows/date_printer.h"
#include "tests/app/dialog_app_double.h"
#include "windows/calendarcontrol.h"
#include "windows/datesle.h"
#include "windows/dlgcalendar.h"

namespace {

// A date entry that counts its beeps.
class CountingDateSle : public DATESLE {
 public:
  using DATESLE::DATESLE;
  // Reset just before the key press, so a case counts only the beeps of its own key.
  int beeps = 0;

 protected:
  void beep() override { ++beeps; }
};

// The two-digit-year window starts fifty years before today, which fixes how the cases' short
// years read: with today in 2025 it runs from 1975 to 2074, so "04" is 2004 and "99" is 1999.
class DateEntry : public testing::Test {
 protected:
  void SetUp() override {
    // The setter hands back the epoch it replaces; TearDown needs it so that later tests see the
    // old window again.
    savedEpoch_ = runtime::setDateEpoch(Date::today().year() - 50);
    window_.resize(200, 60);
    field_ = new CountingDateSle(&window_);
    field_->setGeometry(10, 10, 100, 22);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    field_->setFocus();
  }
  void TearDown() override { runtime::setDateEpoch(savedEpoch_); }

  // Declared before the window, so it is built first and destroyed last, outliving the field and
  // any dialog opened from it.
  DialogAppDouble app_;
  QWidget window_;
  // A child of window_, which deletes it; the fixture must not.
  CountingDateSle* field_ = nullptr;

 private:
  int savedEpoch_ = 0;
};

// Each case starts from a given text with the cursor at its end and presses one key. A step works
// on the whole date, so it carries over months and years: a day after 12/31/03 is 01/01/04, a day
// before 03/01/04 is 02/29/04.
TEST_F(DateEntry, KeypadPlusAndMinusStepAValidDateAndNoPlusOrMinusEverEntersTheText) {
  struct Case {
    std::string text;
    bool readOnly;
    char key;  // '+' or '-'
    bool keypad;
    std::string expected;
    // The beep follows the text, not the key or the read-only state: a valid date gives none even
    // where no step is made, while an empty, partial or impossible one gives one.
    int beeps;
  } cases[] = {
      {"12/31/03", false, '+', true, "01/01/04", 0},
      {"03/01/04", false, '-', true, "02/29/04", 0},
      {"", false, '+', true, "  /  /  ", 1},
      {"13/45/04", false, '-', true, "13/45/04", 1},
      {"02/30/04", false, '+', true, "02/30/04", 1},
      {"10/20/04", false, '+', false, "10/20/04", 0},  // the main keyboard's plus steps nothing
      {"10/20", false, '-', false, "10/20/  ", 1},
      {"12/31/03", true, '+', true, "12/31/03", 0},  // read-only: no step
      {"", true, '-', true, "  /  /  ", 1},
  };
  for (const Case& c : cases) {
    field_->setText(QString::fromStdString(c.text));
    field_->setReadOnly(c.readOnly);
    field_->end(false);
    field_->beeps = 0;
    QTest::keyClick(field_, c.key == '+' ? Qt::Key_Plus : Qt::Key_Minus,
                    c.keypad ? Qt::KeypadModifier : Qt::NoModifier);
    // displayText keeps the mask's blank places, so an empty date compares as "  /  /  " and
    // "10/20" as "10/20/  ".
    EXPECT_EQ(field_->displayText().toStdString(), c.expected) << c.text << " " << c.key;
    EXPECT_EQ(field_->beeps, c.beeps) << c.text << " " << c.key;
  }
  field_->setReadOnly(false);
  field_->setText(QStringLiteral("01/02/04"));
  field_->end(false);
  QTest::keyClick(field_, Qt::Key_Backspace);
  QTest::keyClicks(field_, QStringLiteral("5"));
  EXPECT_EQ(field_->text(), QStringLiteral("01/02/05"));  // other keys edit as usual
  EXPECT_EQ(field_->VALUE(), Date(2005, 1, 2));
}

// Typing into the box fills the date format's mask from its first place, wherever the click
// put the cursor in an empty box; digits step over the separators, and a box holding digits
// that read as no date is told apart from an empty one.
TEST_F(DateEntry, TypedDigitsFillTheMaskFromItsFirstPlaceWhereverTheClickPutTheCursor) {
  struct Case {
    const char* what;
    // The field is 100 pixels wide, so -4 clicks at x 96, to the right of the mask's text.
    int clickAt;  // pixels from the box's left edge; negative: from its right edge
    // The mask has six digit places, so extra digits are dropped: "12312003" fills 12/31/20 and
    // its last "03" finds no place, which gives the year 2020.
    QString typed;
    std::string shown;
    Date value;
    bool malformed;
  } cases[] = {
      {"clicked past the blank mask", -4, QStringLiteral("091124"), "09/11/24", Date(2024, 9, 11), false},
      {"clicked in its middle", 40, QStringLiteral("12312003"), "12/31/20", Date(2020, 12, 31), false},
      {"clicked on its first place", 2, QStringLiteral("0229"), "02/29/  ", Date(), true},
      {"a month 13", -4, QStringLiteral("134524"), "13/45/24", Date(), true},
      {"letters are refused", -4, QStringLiteral("ab0101c99"), "01/01/99", Date(1999, 1, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the field through its value, so each case starts without the digits of the one
    // before.
    field_->VALUE(Date());
    ASSERT_EQ(field_->displayText().toStdString(), "  /  /  ");
    EXPECT_FALSE(field_->MALFORMED());
    const int x = c.clickAt < 0 ? field_->width() + c.clickAt : c.clickAt;
    QTest::mouseClick(field_, Qt::LeftButton, {}, QPoint(x, field_->height() / 2));
    QTest::keyClicks(field_, c.typed);
    EXPECT_EQ(field_->displayText().toStdString(), c.shown);
    EXPECT_EQ(field_->VALUE(), c.value);
    EXPECT_EQ(field_->MALFORMED(), c.malformed);
    EXPECT_TRUE(field_->isModified());
  }
  // Mending a digit in a whole date: the click's place is kept there.
  field_->VALUE(Date(2024, 9, 11));
  // Position 3 is the first digit of the day, after "09/". The typed 2 replaces the 1 there
  // instead of pushing it along, so 11 becomes 21.
  field_->setCursorPosition(3);
  QTest::keyClicks(field_, QStringLiteral("2"));
  EXPECT_EQ(field_->displayText().toStdString(), "09/21/24");
  EXPECT_EQ(field_->VALUE(), Date(2024, 9, 21));
}

TEST_F(DateEntry, DoubleClickOpensTheCalendarOnTheFieldsDateAndKeepsTheTextWithoutAResult) {
  struct Case {
    std::string text;
    // Runs while the dialog is open and has to end it, since the double click returns only after
    // the dialog has closed.
    std::function<void(DLGCALENDAR&)> end;
    std::string expected;
    Date openedOn;
  } cases[] = {
      {"02/10/04",
       [](DLGCALENDAR& d) {
         QTest::keyClick(d.CALENDAR, Qt::Key_Right);
         testing_gui::clickNamed(&d, "_PB_SELECT");
       },
       "02/11/04", Date(2004, 2, 10)},
      {"02/10/04", [](DLGCALENDAR& d) { testing_gui::clickNamed(&d, "_PB_BLANK"); }, "  /  /  ", Date(2004, 2, 10)},
      {"02/10/04",
       [](DLGCALENDAR& d) {
         // Moves the calendar to July 10 first, so the case shows that cancelling drops a date
         // already changed in the dialog.
         d.CALENDAR->MOVEMONTHS(5);
         testing_gui::clickNamed(&d, "_PB_CANCEL");
       },
       "02/10/04", Date(2004, 2, 10)},
      {"02/10/04", [](DLGCALENDAR& d) { d.close(); }, "02/10/04", Date(2004, 2, 10)},
      {"  /  /  ", [](DLGCALENDAR& d) { testing_gui::clickNamed(&d, "_PB_SELECT"); }, Date::today().text(),
       Date::today()},
      {"13/45/04", [](DLGCALENDAR& d) { d.close(); }, "13/45/04", Date::today()},
  };
  for (const Case& c : cases) {
    field_->setText(QString::fromStdString(c.text));
    // Cleared so that the check below sees only what the dialog's ending did to the flag.
    field_->setModified(false);
    Date openedOn;
    QWidget* owner = nullptr;
    // Must be set up before the double click, which blocks in the dialog's own event loop; the
    // locals captured by reference are still alive when it runs.
    testing_gui::onNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<DLGCALENDAR*>(modal);
      // A failed assertion here leaves only this callback, not the test.
      ASSERT_NE(dialog, nullptr);
      owner = dialog->parentWidget();
      // Read before the ending runs, because that may move the date or close the dialog.
      openedOn = dialog->CALENDAR->CURRENTDATE();
      c.end(*dialog);
    });
    QTest::mouseDClick(field_, Qt::LeftButton);
    EXPECT_EQ(openedOn, c.openedOn) << c.text;
    EXPECT_EQ(owner, &window_);
    EXPECT_EQ(field_->displayText().toStdString(), c.expected) << c.text;
    EXPECT_EQ(field_->isModified(), c.expected != c.text) << c.text;
  }

  // A read-only field opens nothing.
  field_->setReadOnly(true);
  field_->setText(QStringLiteral("02/10/04"));
  bool opened = false;
  testing_gui::onNextModal(
      [&](QWidget* modal) {
        // Closes a dialog that should not have come, so the test fails on the flag instead of
        // hanging.
        opened = true;
        modal->close();
      },
      300);
  QTest::mouseDClick(field_, Qt::LeftButton);
  // Past the watch for a box above, no calendar came.
  EXPECT_FALSE(QTest::qWaitFor([&] { return opened; }, 400));
  EXPECT_EQ(field_->text(), QStringLiteral("02/10/04"));
}

TEST_F(DateEntry, ATypedDateOpensTheCalendarAndTheDayClickedThereComesBack) {
  field_->clear();
  QTest::keyClicks(field_, QStringLiteral("02/10/04"));
  EXPECT_EQ(field_->VALUE(), Date(2004, 2, 10));
  Date openedOn;
  testing_gui::onNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<DLGCALENDAR*>(modal);
    ASSERT_NE(dialog, nullptr);
    CALENDARCONTROL& calendar = *dialog->CALENDAR;
    openedOn = calendar.CURRENTDATE();
    // The cell's rectangle is in the calendar's own coordinates, so its centre can be clicked
    // directly. The click only moves the calendar's date; the button after it brings the date back
    // to the field.
    QTest::mouseClick(&calendar, Qt::LeftButton, Qt::NoModifier, calendar.highlightRect(Date(2004, 2, 26)).center());
    testing_gui::clickNamed(dialog, "_PB_SELECT");
  });
  QTest::mouseDClick(field_, Qt::LeftButton);
  EXPECT_EQ(openedOn, Date(2004, 2, 10));
  EXPECT_EQ(field_->text(), QStringLiteral("02/26/04"));
  EXPECT_EQ(field_->VALUE(), Date(2004, 2, 26));
  EXPECT_TRUE(field_->VALUECHANGED());

  // An action edit: its background follows its enabled state.
  window_.setEnabled(false);
  // Disabling the parent disables the field too, so the colour has to change without a call on the
  // field itself.
  EXPECT_EQ(field_->palette().color(QPalette::Base), field_->DISABLEDBRUSH.color());
  window_.setEnabled(true);
  EXPECT_EQ(field_->palette().color(QPalette::Base), field_->ENABLEDBRUSH.color());
}

TEST_F(DateEntry, LayoutsNameItByClass) {
  // Each row gives a control's number, class, name, text, place and styles. The number is the key
  // for fetching the built control below, and the text becomes the field's starting date.
  const gui::LayoutTable& layout = gui::LayoutStore::add(
      "window | _dateForm | - |  | 0 0 200 40 | | \n"
      "108 | DATESLE | _SLE_FILTERDATESTART | | 10 10 60 12 | border autohscroll |\n"
      "112 | DATESLE | _SLE_SEEKDATENOTE | 12/09/03 | 10 24 60 12 | readonly |\n");
  QWidget form;
  gui::Controls controls;
  gui::WidgetFactory::build(layout, &form, controls);
  auto* start = controls.get<DATESLE>(108);
  auto* seek = controls.get<DATESLE>(112);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(seek, nullptr);
  EXPECT_TRUE(start->hasFrame());
  EXPECT_FALSE(start->VALID());
  EXPECT_TRUE(seek->isReadOnly());
  // The layout's text reads month first: 12/09/03 is 9 December 2003.
  EXPECT_EQ(seek->VALUE(), Date(2003, 12, 9));
  start->VALUE(Date(2004, 2, 29));
  EXPECT_EQ(start->text(), QStringLiteral("02/29/04"));
}

}  // namespace
