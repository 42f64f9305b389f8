// Typed access to a layout's controls through the header the build makes from the layout: it
// takes exactly the controls the factory built and refuses a layout of another version. That
// each control class is the widget its typed member promises is checked over the table of
// control classes in tests/resources.
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/gui/controls.h"
#include "platform/gui/layout_binding.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/widget_factory.h"
#include "platform/runtime/runtime_error.h"
#include "resources/layouts/_dlgAsk4.h"
#include "tests/support/modal_driver.h"

namespace {

using Ask = layouts::_dlgAsk4;

TEST(LayoutBinding, TakesEveryControlTheFactoryBuiltFromTheLayout) {
  qtApp();
  QWidget form;
  gui::Controls controls;
  gui::WidgetFactory::build(gui::LayoutStore::load(Ask::LAYOUT), &form, controls);
  Ask ask;
  ask.bindControls(controls);
  EXPECT_EQ(ask._SLE_PROMPT, controls.widget(Ask::id::_SLE_PROMPT));
  EXPECT_EQ(ask._PB_CANCEL, controls.widget(Ask::name::_PB_CANCEL));
  EXPECT_EQ(ask._TEXT_PROMPT->text(), QStringLiteral("Prompt"));  // a QLabel, typed
  EXPECT_EQ(ask._PB_OK->text(), QStringLiteral("&OK"));           // a QPushButton, typed
}

TEST(LayoutBinding, ALayoutOfAnotherVersionIsRefusedNamingTheControl) {
  qtApp();
  struct Case {
    const char* control101;  // what the layout read at run time holds as control 101
    const char* expected;
  } cases[] = {
      {"101 | FixedText | _SLE_PROMPT | | 1 1 5 5 | |",
       "control 101 should be the QLineEdit _SLE_PROMPT, the layout holds the QLabel _SLE_PROMPT"},
      {"101 | SingleLineEdit | _SLE_ANSWER | | 1 1 5 5 | |", "the layout holds the QLineEdit _SLE_ANSWER"},
      {"109 | SingleLineEdit | _SLE_PROMPT | | 1 1 5 5 | |", "the layout holds none"},
  };
  for (const Case& c : cases) {
    gui::LayoutTable table;
    ASSERT_TRUE(gui::LayoutStore::parse(std::string("dialog | _dlgAsk4 | - | | 0 0 50 50 | |\n"
                                                    "100 | FixedText | _TEXT_PROMPT | | 1 1 5 5 | |\n") +
                                            c.control101 +
                                            "\n102 | PushButton | _PB_OK | | 1 1 5 5 | |\n"
                                            "103 | PushButton | _PB_CANCEL | | 1 1 5 5 | |\n",
                                        table));
    QWidget form;
    gui::Controls controls;
    gui::WidgetFactory::build(table, &form, controls);
    Ask ask;
    try {
      ask.bindControls(controls);
      ADD_FAILURE() << c.control101 << " was taken";
    } catch (const runtime::RuntimeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
