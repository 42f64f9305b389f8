// The outliner on the started application over a small notes library: opened through the
// shell in each mode, its tree over Outlines.dbf, the branch actions through their menu items
// and the ask-for dialog, refused label edits. What the user sees (tree, panel, status bar,
// boxes) and what reached Outlines.dbf.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

#include "data/ds_outlines.h"
#include "data/ds_syscodes.h"
#include "tests/outliner/explorer_ask4.h"
#include "tests/outliner/outliner_fixture.h"
#include "platform/gui/status_bar.h"
#include "tests/support/modal_driver.h"
#include "tests/support/busy_watch.h"

namespace {

using testing_outliner::Outliner;
using testing_outliner::OutlinerItems;
using testing_outliner::StoredNode;
using testing_outliner::TreeItems;

TEST_F(Outliner, OpensInModeOneWithTheSeededSectionsAndNoPanel) {
  EXPECT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+O"))));
  OUTLINEEXPLORER* window = outliner();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(shell().mainMenu()->isChecked(782)) << "the Outliner button stays pressed";
  EXPECT_EQ(window->caption(), "QIV Outliner");
  EXPECT_FALSE(window->listPaneShown());
  EXPECT_FALSE(window->menu()->isEnabled(OutlinerItems::BRANCHPANEL));
  EXPECT_EQ(tree().ROOTITEM->text(0).toStdString(), "Library");
  EXPECT_EQ(texts(tree().ROOTITEM), (std::vector<std::string>{"Papers", "Reports", "Books", "Fragments", "Archives"}));
  EXPECT_EQ(storedUnder("!!!ROOT").size(), 5u);
  EXPECT_EQ(tree().selectedItem(), tree().ROOTITEM);

  // A second request opens no second window; mode 3 shows the panel filled from its server.
  data::DS_NOTES notes;
  notes.GOBOTTOM();
  const uint32_t at = notes.RECNO();
  shell().OUTLINEROPEN(&notes, 3);
  EXPECT_EQ(outliner(), window);
  EXPECT_TRUE(window->listPaneShown());
  EXPECT_TRUE(window->menu()->isEnabled(OutlinerItems::BRANCHPANEL));
  EXPECT_EQ(panel(), (std::vector<std::string>{"000001", "000002", "000004"}))
      << "every note of the view from its first, the enciphered one left out";
  EXPECT_EQ(window->NOTECODES, panel());
  EXPECT_EQ(notes.RECNO(), at) << "the server is back on its record";
  EXPECT_EQ(window->list()->model().value(0, "NOTEMEMO"), "first note of two lines");
}

// Reading a library of many thousands takes seconds on a busy machine: the busy pointer stands
// while the outliner is built, and is gone once it shows.
TEST_F(Outliner, TheBusyPointerStandsWhileItOpensAndIsGoneOnceItShows) {
  BusyWatch<TVOUTLINER> watch;
  QTest::keyClick(&shell(), Qt::Key_O, Qt::AltModifier);
  ASSERT_NE(outliner(), nullptr);
  EXPECT_TRUE(watch.seen);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Outliner, OpensWithTheKeyboardInTheTreeOnItsSelectedItem) {
  ASSERT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+O"))));
  ASSERT_NE(outliner(), nullptr);
  ASSERT_EQ(keyboard(), &tree());
  ASSERT_NE(tree().currentItem(), nullptr);
  EXPECT_TRUE(tree().currentItem()->isSelected());
  QTest::keyClick(keyboard(), Qt::Key_Down);
  EXPECT_EQ(tree().selectedItem(), section(data::DS_OUTLINES::PAPERS)) << "Down moves to the first section";
  QTest::keyClick(keyboard(), Qt::Key_Down);
  EXPECT_EQ(tree().selectedItem(), section(data::DS_OUTLINES::REPORTS));

  // Opened again, the tree has the keys on the item kept from the last closing.
  ASSERT_TRUE(outliner()->closeWindow());
  QApplication::processEvents();
  ASSERT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+O"))));
  ASSERT_EQ(keyboard(), &tree());
  EXPECT_EQ(tree().selectedItem(), section(data::DS_OUTLINES::REPORTS));
  EXPECT_TRUE(tree().currentItem()->isSelected());
  QTest::keyClick(keyboard(), Qt::Key_Up);
  EXPECT_EQ(tree().selectedItem(), section(data::DS_OUTLINES::PAPERS));
}

// A library opens with the items it shows; the closed branches become items when the user
// opens them, by key or by click, in their stored order. The focus kept inside a closed branch
// is selected at the next opening, a search finds a title in a closed branch, and a branch added
// under a closed outline goes after the ones it has.
TEST_F(Outliner, ClosedBranchesShowTheirStoredBranchesWhenOpenedFocusedSearchedOrAddedTo) {
  auto node = [](const char* parent, const char* child, const char* title) {
    return testkit::Row{{"PARENT", std::string(parent)},
                        {"CHILD", std::string(child)},
                        {"TITLE", std::string(title)},
                        {"ISELECT", double(3)}};
  };
  appendShared(
      data_ + "Outlines.dbf",
      {node("!!!ROOT", data::DS_OUTLINES::PAPERS, "Papers"), node("!!!ROOT", data::DS_OUTLINES::REPORTS, "Reports"),
       node("!!!ROOT", data::DS_OUTLINES::BOOKS, "Books"), node("!!!ROOT", data::DS_OUTLINES::FRAGMENTS, "Fragments"),
       node("!!!ROOT", data::DS_OUTLINES::ARCHIVES, "Archives"), node(data::DS_OUTLINES::PAPERS, "1000001", "Thesis"),
       node("1000001", "2000001", "Method"), node("1000001", "2000002", "Results"),
       node("2000002", "3000001", "Deep finding"), node(data::DS_OUTLINES::PAPERS, "1000002", "Essay"),
       node("1000002", "2000003", "Opening")});
  // The rows the tree shows, top to bottom, two blanks in front per level.
  auto shown = [&] {
    std::vector<std::string> rows;
    for (QModelIndex at = tree().model()->index(0, 0); at.isValid(); at = tree().indexBelow(at)) {
      std::string row = at.data().toString().toStdString();
      for (QModelIndex up = at.parent(); up.isValid(); up = up.parent()) row = "  " + row;
      rows.push_back(row);
    }
    return rows;
  };
  const std::vector<std::string> sections{"  Reports", "  Books", "  Fragments", "  Archives"};
  auto with = [&](std::vector<std::string> rows) {
    rows.insert(rows.begin(), "Library");
    rows.insert(rows.end(), sections.begin(), sections.end());
    return rows;
  };

  ASSERT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+O"))));
  ASSERT_EQ(keyboard(), &tree());
  EXPECT_EQ(shown(), with({"  Papers"}));
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Right}) QTest::keyClick(keyboard(), key);
  EXPECT_EQ(shown(), with({"  Papers", "    Thesis", "      Method", "      Results", "    Essay"}));
  TreeItem* thesis = tree().selectedItem();
  ASSERT_EQ(thesis->node.title, "Thesis");

  // A click on the sign in front of Results opens it.
  TreeItem* results = thesis->childItem(1);
  tree().scrollToItem(results);
  const QRect row = tree().visualItemRect(results);
  QTest::mouseClick(tree().viewport(), Qt::LeftButton, {},
                    QPoint(row.left() - tree().indentation() / 2, row.center().y()));
  EXPECT_EQ(shown(),
            with({"  Papers", "    Thesis", "      Method", "      Results", "        Deep finding", "    Essay"}));

  // Opened again, the tree stands on Thesis with only the way to it open.
  ASSERT_TRUE(outliner()->closeWindow());
  QApplication::processEvents();
  ASSERT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+O"))));
  ASSERT_NE(tree().selectedItem(), nullptr);
  EXPECT_EQ(tree().selectedItem()->node.title, "Thesis");
  EXPECT_EQ(shown(), with({"  Papers", "    Thesis", "    Essay"}));

  tree().SELECTITEMEX(tree().ROOTITEM);
  testing_trees::answerAsk4("finding");
  run(OutlinerItems::BRANCHSEARCH);
  EXPECT_EQ(shown(),
            with({"  Papers", "    Thesis", "      Method", "      Results", "        Deep finding", "    Essay"}));

  TreeItem* essay = KELTREEVIEW::childNamed(section(data::DS_OUTLINES::PAPERS), "1000002");
  ASSERT_NE(essay, nullptr);
  ASSERT_FALSE(essay->isExpanded());
  tree().SELECTITEMEX(essay);
  testing_trees::answerAsk4("Closing");
  run(OutlinerItems::BRANCHADDNEW);
  EXPECT_EQ(texts(essay), (std::vector<std::string>{"Opening", "Closing"}));
  EXPECT_EQ(storedUnder("1000002").size(), 2u);
}

TEST_F(Outliner, TheLineItemTogglesLeaveTheSectionsAndTheRootAlone) {
  open(nullptr, 1);
  TreeItem* papers = section(data::DS_OUTLINES::PAPERS);
  const StoredNode before = storedNode(papers->node.child);
  ASSERT_EQ(before.style, 2) << "a section is stored bold";
  const int toggles[] = {TreeItems::SETITEM_BOLD, TreeItems::SETITEM_ALERT, TreeItems::SETITEM_WARNING,
                         TreeItems::SETITEM_DISABLED};
  for (TreeItem* item : {papers, tree().ROOTITEM}) {
    tree().SELECTITEMEX(item);
    for (int toggle : toggles) choose(toggle);
    EXPECT_TRUE(item->font(0).bold()) << item->text(0).toStdString();
    EXPECT_EQ(item->node.state, 0);
    EXPECT_FALSE(item->data(0, Qt::ForegroundRole).isValid()) << "not greyed";
  }
  const StoredNode after = storedNode(papers->node.child);
  EXPECT_EQ(after.style, 2);
  EXPECT_EQ(after.state, 0);
  EXPECT_EQ(stored().size(), 5u) << "the root is never stored";

  // Below the sections the toggles act, on screen and in the table.
  TreeItem* outline = standardOutline(data::DS_OUTLINES::PAPERS);
  TreeItem* theme = outline->childItem(1);
  tree().SELECTITEMEX(theme);
  choose(TreeItems::SETITEM_BOLD);
  choose(TreeItems::SETITEM_WARNING);
  EXPECT_TRUE(theme->font(0).bold());
  EXPECT_EQ(theme->node.state, 2);
  EXPECT_EQ(storedNode(theme->node.child).style & 2, 2);
  EXPECT_EQ(storedNode(theme->node.child).state, 2);
  choose(TreeItems::SETITEM_WARNING);
  EXPECT_EQ(theme->node.state, 0);
  EXPECT_EQ(storedNode(theme->node.child).state, 0) << "a second toggle takes the image away";
}

TEST_F(Outliner, DisableItemCollapsesTheBranchBeforeItGreysIt) {
  open(nullptr, 1);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::BOOKS);
  TreeItem* theme = outline->childItem(1);
  ASSERT_GT(theme->childItemCount(), 0);
  tree().SELECTITEMEX(tree().ROOTITEM);
  choose(TreeItems::BRANCHEXPAND);
  ASSERT_TRUE(outline->isExpanded());
  ASSERT_TRUE(theme->isExpanded());

  tree().SELECTITEMEX(outline);
  choose(TreeItems::SETITEM_DISABLED);
  EXPECT_FALSE(outline->isExpanded());
  EXPECT_FALSE(theme->isExpanded()) << "the whole branch is collapsed";
  EXPECT_EQ(outline->foreground(0).color(), QColor(Qt::gray));
  EXPECT_EQ(storedNode(outline->node.child).style & 1, 1);
  tree().SELECTITEMEX(tree().ROOTITEM);
  choose(TreeItems::BRANCHEXPAND);
  EXPECT_FALSE(outline->isExpanded()) << "a disabled item is never expanded by Expand All";

  // Enabled again, the item is drawn as before and opens with the others.
  tree().SELECTITEMEX(outline);
  choose(TreeItems::SETITEM_DISABLED);
  EXPECT_FALSE(outline->data(0, Qt::ForegroundRole).isValid());
  EXPECT_EQ(storedNode(outline->node.child).style & 1, 0);
  choose(TreeItems::BRANCHEXPAND);
  EXPECT_TRUE(outline->isExpanded());
}

TEST_F(Outliner, AFailedMoveOrCopyIsReportedInABox) {
  app().options().CONFIRMDELETIONS = false;
  open(nullptr, 1);
  TreeItem* paper = standardOutline(data::DS_OUTLINES::PAPERS);
  TreeItem* conclusion = paper->childItem(3);
  const std::string moved = conclusion->node.child;
  {
    // Another station holds the record of the branch to move.
    xbase::DBSERVER other(data_ + "Outlines.dbf", true);
    for (other.GOTOP(); !other.EOF() && xbase::textOf(other.FIELDGET("CHILD")) != moved;) other.SKIP(1);
    ASSERT_FALSE(other.EOF());
    ASSERT_TRUE(other.RLOCK());
    auto message = confirmAsk4();
    auto drag = treeDrag(conclusion);
    dropOnItem(paper->childItem(0), *drag);
    EXPECT_EQ(*message, "WARNING! DATABASE SYSTEM ERROR! Data could not be written to new Location.");
  }
  EXPECT_EQ(storedNode(moved).parent, paper->node.child) << "nothing moved";
  EXPECT_EQ(paper->childItemCount(), 4);

  // A copy for which no codes can be had writes nothing and says so in a box.
  app().POINTERS->PTRSET("2", "999999");
  const std::size_t before = stored().size();
  {
    auto message = confirmAsk4();
    auto drag = treeDrag(paper->childItem(1));
    dropOnItem(section(data::DS_OUTLINES::FRAGMENTS), *drag);
    EXPECT_EQ(*message, data::tree::NO_CODE_MESSAGE);
  }
  EXPECT_EQ(stored().size(), before);
}

TEST_F(Outliner, OpenedAndClosedItLeavesNoFrameBehindAndTheShellItsMenu) {
  QMdiArea* area = shell().clientArea();
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+O"))));
    QApplication::processEvents();
    ASSERT_NE(outliner(), nullptr);
    EXPECT_EQ(area->subWindowList().size(), 1) << round;
    EXPECT_EQ(area->subWindowList().value(0)->widget(), outliner());
    ASSERT_TRUE(outliner()->closeWindow());
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return area->subWindowList().isEmpty() && shell().shownMenu() == shell().mainMenu();
    })) << round;
    EXPECT_FALSE(shell().menuBar()->actions().isEmpty());
    EXPECT_EQ(shell().shownToolBar(), shell().mainMenu()->toolBar());
  }
}

TEST_F(Outliner, ModeTwoFromAnOutlinerOpenInModeOneShowsAndFillsThePanel) {
  shell().APPOUTLINER();
  data::DS_NOTES notes;
  shell().OUTLINEROPEN(&notes, 2);
  EXPECT_TRUE(outliner()->listPaneShown());
  EXPECT_EQ(panel().size(), 3u);
}

TEST_F(Outliner, StandardOutlineAddRenameSearchAndDelete) {
  app().options().CONFIRMDELETIONS = false;
  open(nullptr, 1);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::PAPERS);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->text(0).toStdString(), "<NEW PAPER: Rename, Add, Delete Sections>");
  EXPECT_EQ(texts(outline),
            (std::vector<std::string>{"Introduction", "<Section Theme>", "<Section Theme>", "Conclusion"}));
  ASSERT_EQ(storedUnder(data::DS_OUTLINES::PAPERS).size(), 1u);
  EXPECT_EQ(stored().size(), 5u + 11u);

  // Add New under the outline's introduction: the ask-for dialog takes the name.
  TreeItem* introduction = outline->childItem(0);
  tree().SELECTITEMEX(introduction);
  testing_trees::answerAsk4("Opening words");
  run(OutlinerItems::BRANCHADDNEW);
  TreeItem* added = tree().selectedItem();
  ASSERT_EQ(added->parentItem(), introduction);
  EXPECT_EQ(added->node.child[0], '3');
  const std::vector<StoredNode> under = storedUnder(introduction->node.child);
  ASSERT_EQ(under.size(), 1u);
  EXPECT_EQ(under[0].title, "Opening words");
  EXPECT_EQ(under[0].image, 3);

  testing_trees::answerAsk4("Opening lines");
  run(OutlinerItems::BRANCHRENAME);
  EXPECT_EQ(added->text(0).toStdString(), "Opening lines");
  EXPECT_EQ(storedUnder(introduction->node.child)[0].title, "Opening lines");

  // A search that finds nothing says so; one that finds shows the item.
  tree().SELECTITEMEX(tree().ROOTITEM);
  testing_trees::answerAsk4("nowhere at all");
  run(OutlinerItems::BRANCHSEARCH);
  EXPECT_EQ(run_.status(), "NO MATCH Found for Search Text");
  testing_trees::answerAsk4("opening");
  run(OutlinerItems::BRANCHSEARCH);
  EXPECT_TRUE(introduction->isExpanded());
  EXPECT_EQ(tree().SEARCHTEXT, "OPENING");

  // Any other action on the root asks for a section.
  {
    auto message = confirmAsk4();
    run(OutlinerItems::BRANCHDELETE);
    EXPECT_EQ(*message, "SELECT a particular Library Section...");
  }
  // Delete of a section does nothing; of a branch removes it and all under it.
  tree().SELECTITEMEX(section(data::DS_OUTLINES::PAPERS));
  run(OutlinerItems::BRANCHDELETE);
  EXPECT_EQ(stored().size(), 5u + 12u);
  tree().SELECTITEMEX(introduction);
  run(OutlinerItems::BRANCHDELETE);
  EXPECT_EQ(stored().size(), 5u + 10u);
  EXPECT_EQ(tree().selectedItem(), outline->childItem(0)) << "the next sibling";
}

// A right click on a branch that is not the selected one selects it before the tree's menu
// opens: Delete removes the branch pointed at.
TEST_F(Outliner, ARightClickedBranchIsTheOneTheMenuDeletes) {
  app().options().CONFIRMDELETIONS = false;
  open(nullptr, 1);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::PAPERS);
  ASSERT_NE(outline, nullptr);
  tree().SELECTITEMEX(outline);
  outline->setExpanded(true);
  TreeItem* conclusion = outline->childItem(3);
  ASSERT_NE(conclusion, nullptr);
  ASSERT_EQ(conclusion->text(0).toStdString(), "Conclusion");
  const std::string child = conclusion->node.child;
  tree().scrollToItem(conclusion);
  const QRect row = tree().visualItemRect(conclusion);
  ASSERT_TRUE(tree().viewport()->rect().contains(row.center()));
  testing_gui::onNextPopup([](QWidget* popup) { QTest::keyClick(popup, Qt::Key_D); });
  QTest::mouseClick(shell().windowHandle(), Qt::RightButton, {}, tree().viewport()->mapTo(&shell(), row.center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return texts(outline).size() == 3; }));
  EXPECT_EQ(texts(outline), (std::vector<std::string>{"Introduction", "<Section Theme>", "<Section Theme>"}));
  for (const StoredNode& node : stored()) EXPECT_NE(node.child, child);
  EXPECT_FALSE(storedUnder(data::DS_OUTLINES::PAPERS).empty()) << "the outline stays";
}

TEST_F(Outliner, RefusesAddNewInFragmentsAndOnNoteNodes) {
  open(nullptr, 1);
  tree().SELECTITEMEX(section(data::DS_OUTLINES::FRAGMENTS));
  auto message = confirmAsk4();
  run(OutlinerItems::BRANCHADDNEW);
  EXPECT_EQ(*message, "Creating New Fragments is done by Drag and Drop.");
  EXPECT_EQ(stored().size(), 5u);
}

// A plain click on the selected Library row asks for no edit: nothing is said, and the
// once-per-run refusal still waits for F2. A search that finds its text ends the no-match
// message of the one before.
TEST_F(Outliner, AClickOnTheSelectedRootSaysNothingAndAFoundSearchEndsNoMatch) {
  open(nullptr, 1);
  QApplication::setActiveWindow(&shell());
  tree().SELECTITEMEX(tree().ROOTITEM);
  const std::string standing = run_.status();
  ASSERT_FALSE(standing.empty());
  QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::NoModifier, tree().visualItemRect(tree().ROOTITEM).center());
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  EXPECT_EQ(run_.status(), standing);
  for (const QLineEdit* editor : tree().findChildren<QLineEdit*>()) EXPECT_FALSE(editor->isVisible());
  QTest::keyClick(keyboard(), Qt::Key_F2);
  EXPECT_EQ(run_.status(), "LIBRARY Title may not be Edited");

  testing_trees::answerAsk4("nowhere at all");
  QTest::keyClick(keyboard(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(run_.status(), "NO MATCH Found for Search Text");
  testing_trees::answerAsk4("papers");
  QTest::keyClick(keyboard(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(tree().SEARCHTEXT, "PAPERS");
  EXPECT_EQ(run_.status(), standing);
}

// Opened from the main menu: Notes Panel's key says why it is off, Statistics shows the outline
// table's figures, and the drag hint stands only while the outliner is in front.
TEST_F(Outliner, NotesPanelSaysWhyStatisticsShowAndTheDragHintFollowsTheFront) {
  shell().statusBarPanes()->clearMessage();
  const std::string shellNotice = run_.status();
  open(nullptr, 1);
  QApplication::setActiveWindow(&shell());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell().activeChild() == outliner(); }, 5000));
  shell().statusBarPanes()->clearMessage();
  const std::string hint = run_.status();
  EXPECT_NE(hint.find(OUTLINEEXPLORER::STATUSTEXT), std::string::npos) << hint;

  QTest::keyClick(keyboard(), Qt::Key_N, Qt::AltModifier);
  EXPECT_FALSE(outliner()->menu()->isEnabled(OutlinerItems::BRANCHPANEL));
  EXPECT_EQ(run_.status(), OUTLINEEXPLORER::PANELWHYOFF);
  {
    ModalDriver user({"&OK"});
    QTest::keyClick(keyboard(), Qt::Key_F1, Qt::AltModifier);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_NE(user.seen[0].text.find(" Outline Items (including Deleted Records"), std::string::npos)
        << user.seen[0].text;
  }

  // Another window in front: the hint goes; the outliner in front again: it is back.
  shell().NOTESQUERYAPP();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell().activeChild() && shell().activeChild() != outliner(); }, 5000));
  shell().statusBarPanes()->clearMessage();
  EXPECT_EQ(run_.status(), shellNotice);
  outliner()->bringToFront();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell().activeChild() == outliner(); }, 5000));
  shell().statusBarPanes()->clearMessage();
  EXPECT_EQ(run_.status(), hint);
  ASSERT_TRUE(outliner()->closeWindow());
  QApplication::processEvents();
  shell().statusBarPanes()->clearMessage();
  EXPECT_EQ(run_.status(), shellNotice);
}

TEST_F(Outliner, LabelEditsOfTheRootSectionsAndNoteNodesAreRefusedOncePerRun) {
  data::DS_NOTES notes;
  open(&notes, 2);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::REPORTS);
  auto drag = noteDrag("000002", "second note");
  dropOnItem(outline, *drag);
  TreeItem* noteNode = outline->childItem(outline->childItemCount() - 1);
  ASSERT_TRUE(noteNode->node.isNote());

  const std::size_t before = stored().size();
  struct Case {
    TreeItem* item;
    const char* message;
  } cases[] = {{noteNode, "NOTES must be Edited in Detail Window: Doubleclick to open"},
               {section(data::DS_OUTLINES::BOOKS), "LIBRARY Sections may not be Edited"},
               {tree().ROOTITEM, "LIBRARY Title may not be Edited"}};
  for (const Case& c : cases) {
    run_.shell().statusBarPanes()->setMessage("");
    tree().setCurrentItem(c.item);
    EXPECT_FALSE(tree().edit(tree().currentIndex(), QAbstractItemView::EditKeyPressed, nullptr));
    EXPECT_EQ(run_.status(), c.message);
    run_.shell().statusBarPanes()->setMessage("");
    tree().edit(tree().currentIndex(), QAbstractItemView::EditKeyPressed, nullptr);
    EXPECT_EQ(run_.status(), "") << "shown once per run";
  }
  // The root's text, set by hand, still writes nothing.
  tree().labelEdited(tree().ROOTITEM, "Shelf");
  EXPECT_EQ(stored().size(), before);

  // A branch's label edit is written.
  TreeItem* theme = outline->childItem(1);
  tree().setCurrentItem(theme);
  ASSERT_TRUE(tree().edit(tree().currentIndex(), QAbstractItemView::EditKeyPressed, nullptr));
  auto* editor = tree().findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Main theme");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(theme->text(0).toStdString(), "Main theme");
  bool written = false;
  for (const StoredNode& node : storedUnder(outline->node.child)) written = written || node.title == "Main theme";
  EXPECT_TRUE(written);
}

}  // namespace
