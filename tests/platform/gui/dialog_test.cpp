#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/gui/dialog.h"
#include "platform/gui/layout_table.h"
#include "tests/support/modal_driver.h"

namespace {

const gui::LayoutTable& layout() {
  static const gui::LayoutTable& t = gui::LayoutStore::add(R"(
dialog | _dlgTestPlain | - | Plain | 0 0 200 80 | modal sysmenu |
100 | SingleLineEdit | _SLE_NAME | | 10 10 100 20 | border |
101 | PushButton | _PB_ONE | &One | 10 40 60 24 | default |
102 | PushButton | _PB_TWO | &Two | 80 40 60 24 | |
)");
  return t;
}

class TestDialog : public gui::Dialog {
 public:
  TestDialog() : gui::Dialog(nullptr, "_dlgtestplain") {}
  std::vector<gui::CommandEvent> commands;
  void _PB_ONE() { endDialog(1); }
  void _PB_TWO() { endDialog(2); }
  bool handleEvent(std::string_view event) override {
    static const gui::DispatchTable<TestDialog> table{{"_PB_ONE", &TestDialog::_PB_ONE},
                                                      {"_PB_TWO", &TestDialog::_PB_TWO}};
    return table.run(*this, event);
  }
  void menuCommand(const gui::CommandEvent& c) override { commands.push_back(c); }
};

TEST(Dialog, ButtonsRunTheirOperationsAndEscapeEndsWithZero) {
  qtApp();
  layout();
  struct Case {
    std::function<void(QWidget*)> act;
    int result;
  } cases[] = {
      {[](QWidget* w) { testing_gui::clickNamed(w, "_PB_TWO"); }, 2},
      {[](QWidget* w) { testing_gui::clickNamed(w, "_PB_ONE"); }, 1},
      {[](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, 0},
      {[](QWidget* w) { w->close(); }, 0},
  };
  for (const Case& c : cases) {
    TestDialog dialog;
    testing_gui::onNextModal(c.act);
    EXPECT_EQ(dialog.showModal(), c.result);
  }
}

TEST(Dialog, F1AsksForHelpWithTheFocusedControlsContext) {
  qtApp();
  layout();
  TestDialog dialog;
  testing_gui::onNextModal([&](QWidget* w) {
    auto* edit = w->findChild<QLineEdit*>(QStringLiteral("_SLE_NAME"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    QTest::keyClicks(edit, QStringLiteral("Ann"));
    testing_gui::clickNamed(w, "_PB_ONE");
  });
  EXPECT_EQ(dialog.showModal(), 1);
  ASSERT_EQ(dialog.commands.size(), 1u);
  EXPECT_EQ(dialog.commands[0].helpContext, "IDH__SLE_NAME");
  EXPECT_EQ(dialog.controls().text(100).value_or(""), "Ann");
  EXPECT_EQ(dialog.caption(), "Plain");
}

}  // namespace

#include <QMessageBox>

#include "platform/gui/message_box.h"

namespace {

TEST(PlainBoxes, AnswerThePressedButtonOrClosed) {
  qtApp();
  testing_gui::onNextModal([](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Line one\nLine \u00E9"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("LOADING APPLICATION"));
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(gui::textBox(nullptr, "LOADING APPLICATION", "Line one\r\nLine \xE9", gui::BoxIcon::Question,
                         gui::BoxButtons::YesNo),
            gui::BoxAnswer::No);
  testing_gui::onNextModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Retry)->click(); });
  EXPECT_EQ(gui::textBox(nullptr, "C", "T", gui::BoxIcon::Warning, gui::BoxButtons::RetryCancel),
            gui::BoxAnswer::Retry);
}

}  // namespace
