/*
 * Builds small forms from layout text and checks the live Qt widgets that result. Layout rows are
 * parsed into a LayoutTable, WidgetFactory::build turns them into children of a form, and a
 * Controls object then finds those children by id or name. Custom classes enter through
 * registerClass, which has to run before the build that uses them. The focus tests also show and
 * activate the form before sending keys, and the last test covers plain coordinate arithmetic
 * without widgets.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/gui/controls.h"
#include "platform/gui/geometry.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/widget_factory.h"
#include "platform/runtime/runtime_error.h"
#include "tests/support/modal_driver.h"

namespace {

// EXPECT_TRUE records a parse failure and its message but does not stop the test, so the caller
// still gets whatever the parser left in t.
gui::LayoutTable table(const char* text) {
  gui::LayoutTable t;
  std::string error;
  EXPECT_TRUE(gui::LayoutStore::parse(text, t, &error)) << error;
  return t;
}

// The first row describes the form itself and the others its controls. Sizes are in dialog units,
// so the expected pixels are computed from the font instead of being written as constants, which
// lets the test run with any installed font.
TEST(WidgetFactory, BuildsControlsAddressedByIdInDialogUnitsOfTheRealFont) {
  qtApp();
  const gui::LayoutTable t = table(R"(
dialog | _dlgF | - | Caption | 0 0 100 50 | dlu | Sans Serif, 10
100 | FixedText      | _TEXT  | Name      | 4 8 40 10 | |
101 | SingleLineEdit | _SLE   | start     | 4 20 40 12 | border disabled |
102 | PushButton     | _PB_GO | &Go       | 50 20 30 12 | default |
103 | CheckBox       | _CB    | Tick      | 4 34 40 10 | checked |
104 | MultiLineEdit  | _MLE   |           | 50 34 40 12 | readonly |
)");
  QWidget form;
  gui::Controls controls;
  gui::WidgetFactory::build(t, &form, controls);
  // The temporary QWidget supplies the default font as the base for the one named in the layout.
  // The same font must be used for every expected size below, because the dialog units depend on
  // it.
  const QFont font = gui::WidgetFactory::font(t.font, QWidget().font());
  const QSize base = gui::dialogBaseUnits(font);
  // A dialog unit is a quarter of the base width and an eighth of the base height. Adding half the
  // divisor rounds to the nearest pixel: with a base height of 15, 50 units give (750 + 4) / 8 =
  // 94, where the exact value is 93.75.
  EXPECT_EQ(form.size(), QSize((100 * base.width() + 2) / 4, (50 * base.height() + 4) / 8));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Caption"));
  ASSERT_NE(controls.get<QLabel>(100), nullptr);
  EXPECT_EQ(controls.get<QLineEdit>(101)->geometry(), gui::dialogUnitsToPixels(QRect(4, 20, 40, 12), font));
  EXPECT_FALSE(controls.enabled(101));
  // The layout spells the name _PB_GO, so this lookup passes only if names are matched without
  // regard to case.
  EXPECT_TRUE(controls.get<QPushButton>("_pb_go")->isDefault());
  EXPECT_TRUE(controls.checked(103));
  EXPECT_EQ(controls.idOf("_MLE"), 104);
  EXPECT_EQ(controls.widget(104)->objectName(), QStringLiteral("_MLE"));
  EXPECT_EQ(controls.text(101).value_or(""), "start");

  // Multi-line text keeps CR LF in the program and shows lines.
  ASSERT_TRUE(controls.setText(104, "one\r\ntwo\xE9"));
  // The byte E9 is the Windows-1252 code of U+00E9, so text is converted on its way into the
  // widget. QTextEdit hands back a bare LF between lines, and text() has to restore both the CR
  // and the original byte.
  EXPECT_EQ(controls.get<QTextEdit>(104)->toPlainText(), QStringLiteral("one\ntwo\u00E9"));
  EXPECT_EQ(controls.text(104).value_or(""), "one\r\ntwo\xE9");

  // Destroying must take effect at once on both sides: the id no longer resolves, and the form no
  // longer has the button as a child. A deletion left to the event loop would still be visible to
  // findChild here.
  controls.destroy(102);
  EXPECT_EQ(controls.widget(102), nullptr);
  EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("_PB_GO")), nullptr);
}

// The rows name no group for an option. Options 11 and 12 follow group 10 and lie inside its
// rectangle, while 21 and 22 follow group 20 and lie within x 150 to 250.
TEST(WidgetFactory, RadioButtonsAreExclusiveWithinTheirOwnGroupBox) {
  qtApp();
  const gui::LayoutTable t = table(R"(
window | _winR | - | | 0 0 300 200 | |
10 | RadioButtonGroup | _G1 | One | 0 0 100 100 | |
11 | RadioButton | _A | a | 10 20 80 20 | checked |
12 | RadioButton | _B | b | 10 50 80 20 | |
20 | GroupBox    | _G2 | Two | 150 0 100 100 | |
21 | RadioButton | _C | c | 160 20 80 20 | checked |
22 | RadioButton | _D | d | 160 50 80 20 | |
)");
  QWidget form;
  gui::Controls controls;
  gui::WidgetFactory::build(t, &form, controls);
  form.show();
  controls.get<QRadioButton>(12)->click();
  EXPECT_TRUE(controls.checked(12));
  EXPECT_FALSE(controls.checked(11));
  EXPECT_TRUE(controls.checked(21));  // the other group is left alone
  // The click in the second group repeats the check in the other direction: 21 gives way to 22,
  // and 12 keeps the choice made above.
  controls.get<QRadioButton>(22)->click();
  EXPECT_FALSE(controls.checked(21));
  EXPECT_TRUE(controls.checked(12));
}

// A group of options is one stop of the tab order, at the chosen option, whichever comes first
// in the layout; the arrow keys choose another and the stop moves with the choice.
TEST(WidgetFactory, TabStopsAtTheChosenOptionOfAGroupAndTheArrowsChoose) {
  qtApp();
  const gui::LayoutTable t = table(R"(
window | _winT | - | | 0 0 300 200 | |
1 | SingleLineEdit | _E | | 10 150 80 20 | tabstop |
10 | RadioButtonGroup | _G | One | 0 0 140 140 | |
11 | RadioButton | _A | a | 10 20 80 20 | tabstop |
12 | RadioButton | _B | b | 10 50 80 20 | tabstop |
13 | RadioButton | _C | c | 10 80 80 20 | tabstop |
2 | PushButton | _P | p | 160 150 80 20 | tabstop |
)");
  QWidget form;
  gui::Controls controls;
  gui::WidgetFactory::build(t, &form, controls);
  // The middle option is chosen, so a tab order that simply stopped at the first or last option of
  // the group would fail.
  controls.get<QRadioButton>(12)->setChecked(true);
  form.show();
  // QApplication::focusWidget() is null while no window of the application is active, so the form
  // is activated before any focus is set or read.
  QApplication::setActiveWindow(&form);
  auto focused = [&] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
  controls.get<QWidget>(1)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(focused(), QStringLiteral("_B"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(focused(), QStringLiteral("_P"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(focused(), QStringLiteral("_B"));
  // The arrow key moves the focus and the choice together, from 12 to 13.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(focused(), QStringLiteral("_C"));
  EXPECT_TRUE(controls.checked(13));
  // Going out of the group and back shows that the stop itself has moved to 13. One more Backtab
  // must then leave the group for the edit instead of walking back through _B.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(focused(), QStringLiteral("_C"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(focused(), QStringLiteral("_E"));
}

TEST(WidgetFactory, UnknownClassesAreAFaultAndRegisteredOnesAreBuilt) {
  qtApp();
  QWidget form;
  gui::Controls controls;
  EXPECT_THROW(
      gui::WidgetFactory::build(table("dialog | d | - | | 0 0 10 10 | |\n1 | Gizmo | _X | | 0 0 1 1"), &form, controls),
      runtime::RuntimeError);
  // Registration goes through the class and not through a form, so it is not tied to this test's
  // objects. The creator has to pass on the parent it is given, which makes the widget a child of
  // the form.
  gui::WidgetFactory::registerClass("Gizmo", [](const gui::ControlSpec& spec, QWidget* parent) {
    return new QLabel(QStringLiteral("gizmo ") + QString::fromStdString(spec.caption), parent);
  });
  // The form and controls from the failed build are used again, so that failure must leave id 1
  // free to be taken. The class is registered as Gizmo and requested as gizmo, so class names
  // ignore case.
  gui::WidgetFactory::build(table("dialog | d | - | | 0 0 10 10 | |\n1 | gizmo | _X | seven | 0 0 1 1"), &form,
                            controls);
  EXPECT_EQ(controls.get<QLabel>(1)->text(), QStringLiteral("gizmo seven"));
}

// The creator looks only at the caption. The default mark must therefore be applied by the factory
// after the creator returns, for any push button it gets.
TEST(WidgetFactory, ARegisteredButtonClassIsTheDefaultWhereItsStyleSays) {
  qtApp();
  gui::WidgetFactory::registerClass("OwnButton", [](const gui::ControlSpec& spec, QWidget* parent) {
    return new QPushButton(QString::fromStdString(spec.caption), parent);
  });
  // A QDialog is needed here because it is the dialog that turns Enter in a child into a click on
  // the default button. A plain QWidget has no such handling.
  QDialog form;
  gui::Controls controls;
  gui::WidgetFactory::build(table(R"(
dialog | d | - | | 0 0 200 100 | |
1 | SingleLineEdit | _SLE | | 0 0 100 20 | |
2 | OwnButton | _PB_OK | &OK | 0 40 60 20 | default |
3 | OwnButton | _PB_NO | &No | 80 40 60 20 | |
)"),
                            &form, controls);
  EXPECT_TRUE(controls.get<QPushButton>(2)->isDefault());
  EXPECT_FALSE(controls.get<QPushButton>(3)->isDefault());
  int pressed = 0;
  QObject::connect(controls.get<QPushButton>(2), &QPushButton::clicked, [&pressed] { ++pressed; });
  form.show();
  QApplication::setActiveWindow(&form);
  controls.widget(1)->setFocus();
  QTest::keyClick(controls.widget(1), Qt::Key_Return);  // Enter in the edit presses the default
  EXPECT_EQ(pressed, 1);
}

// The conversion is canvas height minus y minus window height, and it is its own inverse: 400 - 10
// - 50 = 340, and 400 - 340 - 50 = 10. A window as high as the canvas stays at 0.
TEST(Geometry, BottomLeftOriginsConvertBothWays) {
  // A 50-pixel-high window whose bottom edge is 10 pixels above the bottom of a 400-high canvas.
  EXPECT_EQ(gui::fromBottomLeft(QPoint(20, 10), 50, 400), QPoint(20, 340));
  EXPECT_EQ(gui::toBottomLeft(QPoint(20, 340), 50, 400), QPoint(20, 10));
  EXPECT_EQ(gui::fromBottomLeft(QPoint(0, 0), 400, 400), QPoint(0, 0));
}

}  // namespace
