// The tree window over a small tree table: label edits as the user ends them (written, empty,
// on a note node, on the root, while closing), moves among siblings of one kind, expand and
// collapse around a disabled branch, and the focus kept at closing. What the tree shows and
// what reached the table.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/paramswindow.h"
#include "browse/keltreeviewwindow.h"
#include "platform/runtime/text_basics.h"
#include "tests/data/app_tables_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_app.h"
#include "core/window_keys.h"

namespace {

using testkit::Row;

Row treeNode(const std::string& parent, const std::string& child, const std::string& title,
             const std::string& cargo = "", int style = 0) {
  return {{"PARENT", parent}, {"CHILD", child},       {"CARGO", cargo},
          {"TITLE", title},   {"ISELECT", double(3)}, {"STYLE", double(style)}};
}

// A tree window as a subclass makes it: its tree view over the table, images of its own.
class ListsStandIn : public KELTREEVIEWWINDOW {
 public:
  ListsStandIn(gui::ShellWindow* shell, const std::string& file) : KELTREEVIEWWINDOW(shell, params()) {
    auto* tree = new KELTREEVIEW(*this, this);
    TREEVIEW = tree;
    tree->resize(400, 300);
    tree->SETUPROOT(data::tree::ROOT_PARENT, "Lists", QIcon());
    TEXTLIMITSET(tree->SETUP(std::make_unique<data::TREEVIEWSERVER>(file, true, false, "", "DS_QUICKLIST"),
                             {{"LISTS", "My Lists", 3}}, '0', 'X', "123456789", ""));
  }
  static PARAMSWINDOW params() {
    PARAMSWINDOW p(windowkeys::LIST);
    p.WINID = windowkeys::LISTS;
    return p;
  }
  std::pair<QIcon, QIcon> IMAGEDBF2ICONS(uint16_t) const override { return {}; }
  uint16_t IMAGEINDEX2DBF(uint16_t stored) const override { return stored; }
  QIcon STATEICON(uint16_t) const override { return {}; }
  void INITITEMFOCUSSET(const std::string& focus) override { kept = focus; }
  std::string kept = "(none)";
};

class TreeWindow : public testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<StartedApp<>>();
    apptables::makeOutlines(
        folder_.path(), {treeNode("!!!ROOT", "0LISTS1", "My Lists"), treeNode("0LISTS1", "1000001", "Groceries"),
                         treeNode("1000001", "2000001", "Fruit"), treeNode("1000001", "X000001", "A note", "N000009"),
                         treeNode("1000001", "2000002", "Bread"), treeNode("0LISTS1", "1000002", "Errands", "", 1),
                         treeNode("1000002", "2000003", "Post office")});
    shell_ = std::make_unique<gui::ShellWindow>();
    shell_->resize(900, 700);
    shell_->show();
    run_->app->SHELLWIN = shell_.get();
    window_ = new ListsStandIn(shell_.get(), folder_ / "Outlines.dbf");
    shell_->addChild(window_);
    window_->showMode(0);
  }
  void TearDown() override {
    shell_.reset();
    run_.reset();
  }
  KELTREEVIEW& tree() { return *window_->TREEVIEW; }
  TreeItem* at(const std::vector<int>& path) {
    TreeItem* item = tree().ROOTITEM;
    for (int i : path) item = item->childItem(i);
    return item;
  }
  std::vector<std::string> titles() {
    return testkit::liveRows(folder_ / "Outlines.dbf", {"PARENT", "CHILD", "TITLE"});
  }
  // Begins an edit of the item as F2 does and ends it with the text and Return.
  bool editTo(TreeItem* item, const QString& text) {
    tree().setCurrentItem(item);
    if (!tree().edit(tree().currentIndex(), QAbstractItemView::EditKeyPressed, nullptr)) return false;
    auto* editor = tree().findChild<QLineEdit*>();
    if (!editor) return false;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
  }

  TempFolder folder_;
  std::unique_ptr<StartedApp<>> run_;
  std::unique_ptr<gui::ShellWindow> shell_;
  ListsStandIn* window_ = nullptr;
};

TEST_F(TreeWindow, LabelEditsWriteOnlyABranchWithText) {
  const std::vector<std::string> before = titles();
  EXPECT_FALSE(editTo(tree().ROOTITEM, "Shelf")) << "the root's label is never edited";
  EXPECT_TRUE(editTo(at({0, 0, 2}), "Changed note"));
  EXPECT_TRUE(editTo(at({0, 0, 0}), ""));
  EXPECT_EQ(titles(), before) << "root, note node and empty text write nothing";
  EXPECT_EQ(at({0, 0, 2})->node.title, "A note");

  EXPECT_TRUE(editTo(at({0, 0, 0}), "Vegetables"));
  EXPECT_EQ(at({0, 0, 0})->text(0).toStdString(), "Vegetables");
  const std::vector<std::string> after = titles();
  EXPECT_NE(std::find(after.begin(), after.end(), "1000001|2000001|Vegetables"), after.end());
}

TEST_F(TreeWindow, MovesOnlyAmongSiblingsOfOneKind) {
  // Under Groceries, in code order: Fruit, Bread, then the note node.
  TreeItem* fruit = at({0, 0, 0});
  tree().setCurrentItem(fruit);
  tree().MOVER(true);   // the first sibling: nothing above
  tree().MOVER(false);  // Fruit and Bread change places, each keeping its own children
  EXPECT_EQ(at({0, 0, 0})->node.title, "Bread");
  EXPECT_EQ(at({0, 0, 1})->node.title, "Fruit");
  tree().MOVER(false);  // below Fruit stands only the note node: a branch never becomes one
  EXPECT_EQ(at({0, 0, 1})->node.title, "Fruit");
  EXPECT_EQ(at({0, 0, 2})->node.title, "A note");
  const std::vector<std::string> rows = titles();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "1000001|2000001|Bread"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "1000001|2000002|Fruit"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "1000001|X000001|A note"), rows.end());
}

TEST_F(TreeWindow, ExpandAllLeavesADisabledBranchClosedAndCollapseAllClosesEveryLevel) {
  tree().setCurrentItem(tree().ROOTITEM);
  window_->BRANCHEXPAND();
  EXPECT_TRUE(at({0, 0})->isExpanded());
  EXPECT_FALSE(at({0, 1})->isExpanded()) << "Errands is disabled";
  EXPECT_EQ(at({0, 1})->foreground(0).color(), Qt::gray);
  window_->BRANCHCOLLAPSE();
  EXPECT_FALSE(at({0})->isExpanded());
  EXPECT_FALSE(at({0, 0})->isExpanded());
}

TEST_F(TreeWindow, ClosingKeepsTheSelectedItemAndWritesNoLaterEdit) {
  tree().setCurrentItem(at({0, 1, 0}));
  window_->closeWindow();
  EXPECT_EQ(window_->kept, "10000022000003");
  window_->labelEditEnds(*at({0, 1, 0}), "Too late");
  EXPECT_EQ(at({0, 1, 0})->node.title, "Post office");
}

}  // namespace
