/*
 * Checks the list box, the progress bar and the layout names of the library's controls, each on a
 * bare QWidget. The first two tests create their control directly and drive it through its own
 * methods. The last goes by way of a text layout: the controls are registered, the table is added
 * to the store, and the factory builds the widgets, which are then fetched by number and type.
 * Each test calls qtApp first, since widgets cannot exist without the Qt application.
 */
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include <gtest/gtest.h>

#include "platform/gui/controls.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/widget_factory.h"
#include "tests/support/modal_driver.h"
#include "windows/comboboxreg.h"
#include "windows/kellistbox.h"
#include "windows/kelprogressbar.h"
#include "windows/singlelineeditex.h"
#include "windows/slefilepath.h"
#include "windows/window_controls.h"

namespace {

TEST(KELLISTBOX, SelectedValuesComeInListOrder) {
  qtApp();
  QWidget form;
  KELLISTBOX list(&form);
  // In single selection mode the second selection below would replace the first.
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Pairs of caption and value, in a single-byte encoding. The literal with 05 is split because
  // the hex escape would otherwise take in those two digits.
  list.FILLUSING({{"One", "T00001"},
                  {"Two", "T00002"},
                  {"Three", "T00003"},
                  {"Four", "T00004"},
                  {"Caf\xE9",
                   "T\xE9"
                   "05"},
                  {"Six", "T00006"}});
  EXPECT_TRUE(list.SELECTEDMULTIGET().empty());
  list.item(4)->setSelected(true);  // the fifth first, then the second
  list.item(1)->setSelected(true);
  EXPECT_EQ(list.SELECTEDMULTIGET(), (std::vector<std::string>{"T00002",
                                                               "T\xE9"
                                                               "05"}));
  EXPECT_EQ(list.item(4)->text(), QStringLiteral("Caf\u00E9"));
  list.CLEARSELECTION();
  EXPECT_TRUE(list.SELECTEDMULTIGET().empty());
}

// With 250 items a unit is 3 calls, so 9 calls give 3 and 250 give 83. For 40 items Ceil(0.4) = 1,
// so each call moves the bar, as it does with 0 items or no announcement.
TEST(KELPROGRESSBAR, TheBarMovesOnceEveryHundredthOfTheAnnouncedItems) {
  qtApp();
  struct Case {
    std::optional<uint32_t> items;  // nothing: no MAXVALUESET
    int calls;
    int position;
  } cases[] = {
      {250, 2, 0},
      {250, 9, 3},
      {250, 250, 83},  // Ceil(2.5) = 3 calls a unit
      {100, 7, 7},
      {40, 7, 7},
      {0, 5, 5},
      {std::nullopt, 5, 5},
      {std::nullopt, 130, 100},  // a full bar stays full
  };
  QWidget form;
  for (const Case& c : cases) {
    KELPROGRESSBAR bar(&form);
    if (c.items) bar.MAXVALUESET(*c.items);
    for (int i = 0; i < c.calls; ++i) bar.ADVANCE();
    EXPECT_EQ(bar.value(), c.position) << c.calls << " calls";
  }

  // CLEAR empties the bar but keeps the count: a run without a new announcement goes on with it.
  KELPROGRESSBAR bar(&form);
  bar.MAXVALUESET(250);
  bar.ADVANCE().ADVANCE();
  bar.CLEAR();
  EXPECT_EQ(bar.value(), 0);
  // The count stood at 2 before CLEAR, so this third call completes a unit; a count restarted from
  // 0 would leave the bar empty.
  bar.ADVANCE();
  EXPECT_EQ(bar.value(), 1);
}

TEST(WindowControls, LayoutsNameTheLibrarysControls) {
  qtApp();
  // Must precede the build, which finds each class by the name in the table's second column.
  windows::registerControls();
  const gui::LayoutTable& table = gui::LayoutStore::add(
      "dialog | _dlgControlsTest | - | Controls | 0 0 200 120 | |\n"
      "100 | SingleLineEditEx     | _SLE_NAME   | Ann  | 5 5 80 12   | |\n"
      "101 | SingleLineEditAction | _SLE_DATE   |      | 5 20 80 12  | |\n"
      "102 | SLEFilePath          | _SLE_DIR    | /tmp | 5 35 80 12  | |\n"
      "103 | KELReadOnly          | _SLE_SOURCE | src  | 5 50 80 12  | |\n"
      "104 | KELListBox           | _LBOX_TOPIC |      | 90 5 80 40  | multiple |\n"
      "105 | KELProgressBar       | _PBAR_RUN   |      | 90 50 80 10 | |\n"
      "106 | ComboBoxReg          | _CBOX_SRC   |      | 90 65 80 12 | |\n");
  QWidget form;
  gui::Controls controls;
  gui::WidgetFactory::build(table, &form, controls);
  ASSERT_NE(controls.get<SINGLELINEEDITEX>(100), nullptr);
  EXPECT_EQ(controls.text(100).value_or(""), "Ann");
  EXPECT_NE(controls.get<SINGLELINEEDITACTION>(101), nullptr);
  ASSERT_NE(controls.get<SLEFILEPATH>(102), nullptr);
  EXPECT_TRUE(controls.get<SLEFILEPATH>(102)->isReadOnly());
  ASSERT_NE(controls.get<KELREADONLY>(103), nullptr);
  EXPECT_TRUE(controls.get<KELREADONLY>(103)->isReadOnly());
  ASSERT_NE(controls.get<KELLISTBOX>(104), nullptr);
  // The word multiple in the table row becomes extended selection.
  EXPECT_EQ(controls.get<KELLISTBOX>(104)->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_NE(controls.get<KELPROGRESSBAR>(105), nullptr);
  ASSERT_NE(controls.get<COMBOBOXREG>(106), nullptr);
  EXPECT_TRUE(controls.get<COMBOBOXREG>(106)->isEditable());
}

}  // namespace
