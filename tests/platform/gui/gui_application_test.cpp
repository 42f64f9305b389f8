// The application's own handling of keys before any widget: Shift+F10 brings the focused
// widget's context menu as the Menu key does, where it stands, unless the widget takes the key.
#include "platform/gui/gui_application.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tests/support/modal_driver.h"

namespace {

// A tree that records the menus asked of it, and may take Shift+F10 for itself.
class MenuTree : public QTreeWidget {
 public:
  explicit MenuTree(bool takesTheKey) : takesTheKey_(takesTheKey) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { asked.push_back(at); });
  }
  std::vector<QPoint> asked;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (takesTheKey_ && event->key() == Qt::Key_F10) return event->accept();
    QTreeWidget::keyPressEvent(event);
  }

 private:
  bool takesTheKey_;
};

TEST(Application, ShiftF10AsksTheFocusedWidgetForItsMenuAtItsCurrentItemUnlessTheWidgetTakesIt) {
  qtApp();
  for (const bool takesTheKey : {false, true}) {
    QWidget window;
    auto* tree = new MenuTree(takesTheKey);
    (new QVBoxLayout(&window))->addWidget(tree);
    for (int i = 0; i < 10; ++i) tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(i)}));
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(6));

    QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
    if (takesTheKey) {
      EXPECT_TRUE(tree->asked.empty()) << "a widget that took the key keeps it";
      continue;
    }
    ASSERT_EQ(tree->asked.size(), 1u);
    const QRect row = tree->visualItemRect(tree->topLevelItem(6));
    // Where the Menu key asks too: the current item's place, which the views map from their
    // viewport.
    EXPECT_TRUE(row.contains(tree->asked[0])) << "at the current item";
    QTest::keyClick(tree, Qt::Key_F10);
    EXPECT_EQ(tree->asked.size(), 1u) << "F10 alone asks nothing";
  }
}

}  // namespace
