// The outliner on the started application over a small notes library: opened through the
// shell in each mode, its tree over Outlines.dbf, the branch actions through their menu items
// and the ask-for dialog, refused label edits, drops as synthesized drag and drop events on the
// viewports, templates and drafts to text files, and its size and focus after reopening. What
// the user sees (tree, panel, status bar, boxes) and what reached Outlines.dbf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>

#include "app/kelmenu.h"
#include "app/paramswindow.h"
#include "app/windowmaster.h"
#include "core/value.h"
#include "app/dlgoptions.h"
#include "browse/dlgexplorerask4.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "data/ds_syscodes.h"
#include "data/ds_outlines.h"
#include "notes/shell/dlgnotesoutput.h"
#include "outliner/outlineexplorer.h"
#include "platform/gui/menu.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/work_areas.h"
#include "resources/menus/OutlinerMenu.h"
#include "resources/menus/TVContextMenu.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/outliner/explorer_ask4.h"
#include "tests/support/busy_watch.h"
#include "tests/support/modal_driver.h"
#include "tests/support/tables.h"
#include "core/window_keys.h"

namespace {

using OutlinerItems = menus::OutlinerMenu;
using TreeItems = menus::TVContextMenu;

struct StoredNode {
  std::string parent, child, cargo, title;
  int image = 0, state = 0, style = 0;
};

class Outliner : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run_.start());
    data_ = app().DATAMASTER->PATHDATA();
    auto note = [](const char* code, const std::string& memo, double type) {
      return testkit::Row{
          {"NOTECODE", std::string(code)}, {"SOURCE", std::string("src")}, {"NOTEMEMO", memo}, {"NOTETYPE", type}};
    };
    appendShared(data_ + "NoteKeep.dbf",
                 {note("000001", "first note\r\nof two lines", 0), note("000002", "second note", 0),
                  note("000003", std::string("\x01\xfe\x80scrambled", 12), 2), note("000004", "fourth note", 0)});
  }
  void TearDown() override {
    for (auto* window : shell().children()) window->closeWindow();
    QApplication::processEvents();
  }

  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  OUTLINEEXPLORER* outliner() { return dynamic_cast<OUTLINEEXPLORER*>(shell().WINOUTLINER.data()); }
  OUTLINEEXPLORER* open(data::DS_NOTES* server, int mode) {
    shell().OUTLINEROPEN(server, mode);
    return outliner();
  }
  TVOUTLINER& tree() { return *outliner()->tree(); }
  TreeItem* section(const char* child) { return KELTREEVIEW::childNamed(tree().ROOTITEM, child); }
  void run(int item) { outliner()->menuCommand(item, outliner()->menu()->eventOf(item)); }
  // Chooses the item of the tree's context menu as a click on it does.
  void choose(int item) {
    QAction* action = outliner()->contextMenu()->action(item);
    ASSERT_NE(action, nullptr);
    action->trigger();
    QApplication::processEvents();
  }
  // The record of the node, as another station reads it.
  StoredNode storedNode(const std::string& child) {
    for (const StoredNode& node : stored())
      if (node.child == child) return node;
    ADD_FAILURE() << "no record " << child;
    return {};
  }
  // Where the keys typed into the outliner go.
  QWidget* keyboard() { return outliner()->focusWidget(); }

  // The live records of Outlines.dbf, as another station reads them.
  std::vector<StoredNode> stored() {
    std::vector<StoredNode> nodes;
    xbase::DBSERVER table(data_ + "Outlines.dbf", true);
    for (table.GOTOP(); !table.EOF(); table.SKIP(1)) {
      if (table.DELETED()) continue;
      StoredNode node;
      node.parent = text::trim(xbase::textOf(table.FIELDGET("PARENT")));
      node.child = text::trim(xbase::textOf(table.FIELDGET("CHILD")));
      node.cargo = text::trim(xbase::textOf(table.FIELDGET("CARGO")));
      node.title = text::trim(xbase::textOf(table.FIELDGET("TITLE")));
      auto number = [&](const char* field) {
        const xbase::Value value = table.FIELDGET(field);
        return std::holds_alternative<double>(value) ? static_cast<int>(std::get<double>(value)) : 0;
      };
      node.image = number("ISELECT");
      node.state = number("ISTATE");
      node.style = number("STYLE");
      nodes.push_back(node);
    }
    return nodes;
  }
  std::vector<StoredNode> storedUnder(const std::string& parent) {
    std::vector<StoredNode> nodes;
    for (const StoredNode& node : stored())
      if (node.parent == parent) nodes.push_back(node);
    return nodes;
  }
  std::vector<std::string> panel() {
    std::vector<std::string> codes;
    const ListViewModel& model = outliner()->list()->model();
    for (int row = 0; row < model.rowTotal(); ++row) codes.push_back(model.value(row, "NOTECODE"));
    return codes;
  }
  static std::vector<std::string> texts(const TreeItem* parent) {
    std::vector<std::string> shown;
    for (int i = 0; i < parent->childItemCount(); ++i) shown.push_back(parent->childItem(i)->text(0).toStdString());
    return shown;
  }
  // A standard outline in the section, made through Add New and the template choice.
  TreeItem* standardOutline(const char* sectionChild) {
    tree().SELECTITEMEX(section(sectionChild));
    ModalDriver user({"&OK"});
    run(OutlinerItems::BRANCHADDNEW);
    return tree().selectedItem();
  }
  // Confirms the next ask-for dialog with its action button; answers its message line.
  static std::shared_ptr<std::string> confirmAsk4() {
    auto message = std::make_shared<std::string>("(no dialog)");
    testing_gui::onNextModal(
        [message](QWidget* box) {
          auto* dialog = qobject_cast<DLGEXPLORERASK4*>(box);
          ASSERT_NE(dialog, nullptr);
          *message = dialog->_TEXTSHOW_NAME->text().toStdString();
          testing_gui::clickNamed(dialog, "_PB_ACTION");
        },
        10000, "DLGEXPLORERASK4");
    return message;
  }
  // Drags the MIME data onto the item: the drag moves over the viewport, then drops there.
  void dropOn(QAbstractItemView& view, const QPoint& at, QMimeData& mime) {
    QWidget* port = view.viewport();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &drop);
  }
  void dropOnItem(TreeItem* item, QMimeData& mime) {
    tree().scrollToItem(item);
    QApplication::processEvents();
    dropOn(tree(), tree().visualItemRect(item).center(), mime);
  }
  static std::unique_ptr<QMimeData> treeDrag(const TreeItem* item) {
    auto mime = std::make_unique<QMimeData>();
    std::string payload;
    for (const std::string& name : TVOUTLINER::namesOf(item)) payload += name + "\n";
    mime->setData(TVOUTLINER::ITEMMIME, QByteArray::fromStdString(payload));
    return mime;
  }
  static std::unique_ptr<QMimeData> noteDrag(const std::string& code, const std::string& text) {
    auto mime = std::make_unique<QMimeData>();
    mime->setData(TVOUTLINER::NOTEMIME, QByteArray::fromStdString(code + "\t" + text));
    return mime;
  }
  static std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  StartedApplication run_;
  std::string data_;
};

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

TEST_F(Outliner, DropsFileNotesAndFollowTheSectionRules) {
  app().options().CONFIRMDELETIONS = false;
  data::DS_NOTES notes;
  open(&notes, 2);
  TreeItem* paper = standardOutline(data::DS_OUTLINES::PAPERS);
  TreeItem* theme = paper->childItem(1);

  // A note onto a branch: a note node, the panel without it.
  auto note = noteDrag("000002", "second note");
  dropOnItem(theme, *note);
  std::vector<StoredNode> under = storedUnder(theme->node.child);
  ASSERT_EQ(under.size(), 3u) << "two topics and the note";
  const StoredNode& filed = under.back();
  EXPECT_EQ(filed.child[0], 'X');
  EXPECT_EQ(filed.cargo, "N000002");
  EXPECT_EQ(filed.image, 1);
  EXPECT_EQ(panel(), (std::vector<std::string>{"000001", "000004"}));
  EXPECT_FALSE(outliner()->noteCodeListed("000002"));

  // A note onto a section or onto the panel does nothing.
  auto other = noteDrag("000001", "first note");
  dropOnItem(section(data::DS_OUTLINES::BOOKS), *other);
  dropOn(*outliner()->list(), QPoint(5, 5), *other);
  EXPECT_EQ(panel(), (std::vector<std::string>{"000001", "000004"}));
  EXPECT_EQ(storedUnder(data::DS_OUTLINES::BOOKS).size(), 0u);

  // A branch onto Fragments is copied there with new codes; it stays in Papers, selected.
  const std::size_t before = stored().size();
  auto branch = treeDrag(theme);
  dropOnItem(section(data::DS_OUTLINES::FRAGMENTS), *branch);
  const std::vector<StoredNode> fragments = storedUnder(data::DS_OUTLINES::FRAGMENTS);
  ASSERT_EQ(fragments.size(), 1u);
  EXPECT_EQ(fragments[0].title, "<Section Theme>");
  EXPECT_NE(fragments[0].child, theme->node.child);
  EXPECT_EQ(stored().size(), before + 8u)
      << "the theme, two topics, two subjects, two notes branches and the note node";
  EXPECT_EQ(tree().selectedItem()->node.child, theme->node.child);

  // Within one outline a branch moves without a question.
  TreeItem* conclusion = paper->childItem(3);
  auto move = treeDrag(conclusion);
  dropOnItem(paper->childItem(0), *move);
  EXPECT_EQ(storedUnder(paper->childItem(0)->node.child).size(), 1u);
  EXPECT_EQ(paper->childItemCount(), 3);

  // Onto Archives the whole outline goes, after a question.
  {
    auto message = confirmAsk4();
    auto archive = treeDrag(paper->childItem(1));
    dropOnItem(section(data::DS_OUTLINES::ARCHIVES), *archive);
    EXPECT_EQ(*message, "Archive <NEW PAPER: RENAME, ADD, DELETE SECTIONS>?");
  }
  EXPECT_EQ(storedUnder(data::DS_OUTLINES::PAPERS).size(), 0u);
  EXPECT_EQ(storedUnder(data::DS_OUTLINES::ARCHIVES).size(), 1u);
  EXPECT_EQ(tree().selectedItem(), tree().ROOTITEM);

  // Deleting the archived outline gives its note back to the panel, once.
  TreeItem* archived = section(data::DS_OUTLINES::ARCHIVES)->childItem(0);
  tree().SELECTITEMEX(archived);
  run(OutlinerItems::BRANCHDELETE);
  EXPECT_EQ(panel(), (std::vector<std::string>{"000001", "000004", "000002"}));
  EXPECT_TRUE(outliner()->noteCodeListed("000002"));
}

TEST_F(Outliner, TemplateExportReadsBackInTheShapeShown) {
  open(nullptr, 1);
  app().QIVFILEID = "HB4K-PL92-ZD71-QE8M";
  TreeItem* outline = standardOutline(data::DS_OUTLINES::BOOKS);
  // Move the conclusion under the introduction: its stored level stays "2", its depth is 3.
  auto move = treeDrag(outline->childItem(3));
  dropOnItem(outline->childItem(0), *move);
  const std::string path = data_ + "OTF_Book.txt";
  ASSERT_TRUE(tree().exportTo(outline, path));
  const std::string written = readBytes(path);
  EXPECT_EQ(written.substr(0, 3), "***");
  EXPECT_NE(written.find("File ID: HB4K-PL92-ZD71-QE8M (Do NOT Remove!)\r\n"), std::string::npos);
  EXPECT_NE(
      written.find("XPT01 <NEW BOOK: Rename, Add, Delete Chapters>\r\nXPT02 Introduction\r\nXPT03 Conclusion\r\n"),
      std::string::npos)
      << written;

  tree().TVTEMPLATEIMPORT(path, section(data::DS_OUTLINES::REPORTS));
  TreeItem* copy = tree().selectedItem();
  ASSERT_EQ(copy->parentItem(), section(data::DS_OUTLINES::REPORTS));
  ASSERT_TRUE(tree().exportTo(copy, data_ + "again.txt"));
  EXPECT_EQ(readBytes(data_ + "again.txt"), written);

  // A file whose first item is not level 01 is refused whole.
  {
    std::ofstream bad(data_ + "OTF_Bad.txt", std::ios::binary);
    bad << "*** x ***\r\nFile ID: HB4K-PL92-ZD71-QE8M (Do NOT Remove!)\r\n\r\nXPT02 Deep\r\n";
  }
  const std::size_t before = stored().size();
  ModalDriver user({""});
  tree().TVTEMPLATEIMPORT(data_ + "OTF_Bad.txt", section(data::DS_OUTLINES::REPORTS));
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "TEMPLATE IMPORT ERROR");
  EXPECT_EQ(stored().size(), before);
}

TEST_F(Outliner, SizeAndFocusAreRememberedForTheNextOpening) {
  open(nullptr, 1);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::PAPERS);
  TreeItem* theme = outline->childItem(2);
  const std::string focus = data::TREEVIEWSERVER::key(outline->node.child, theme->node.child);
  tree().SELECTITEMEX(theme);

  outliner()->setFrameSize(QSize(600, 350));
  outliner()->WINDOWSIZESAVE();
  EXPECT_EQ(app().OUTLINERSIZE, QSize(670, 400));
  outliner()->setFrameSize(QSize(700, 420));
  outliner()->WINDOWSIZESAVE();
  EXPECT_EQ(app().OUTLINERSIZE, QSize(700, 420));

  ASSERT_TRUE(outliner()->closeWindow());
  QApplication::processEvents();
  EXPECT_EQ(app().OUTLINERFOCUS, focus);
  EXPECT_FALSE(shell().mainMenu()->isChecked(782)) << "the Outliner button is released";
  open(nullptr, 4);
  ASSERT_NE(outliner(), nullptr);
  EXPECT_EQ(tree().selectedItem()->node.child, theme->node.child);
  EXPECT_EQ(outliner()->frameSize(), QSize(700, 420));
}

TEST_F(Outliner, DraftOfAnOutlineGoesToATextFile) {
  data::DS_NOTES notes;
  open(&notes, 2);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::PAPERS);
  auto note = noteDrag("000002", "second note");
  dropOnItem(outline->childItem(0), *note);
  tree().SELECTITEMEX(outline);
  testing_gui::onNextModal(
      [](QWidget* box) {
        auto* dialog = qobject_cast<DLGNOTESOUTPUT*>(box);
        ASSERT_NE(dialog, nullptr);
        dialog->notesSelectionSet("_RB_Option1");
        dialog->_CBOX_FILENAME->setEditText("Skeleton.txt");
        testing_gui::onNextModal([](QWidget* offer) { offer->close(); });
        testing_gui::clickNamed(dialog, "_PB_WRITE");
      },
      10000, "DLGNOTESOUTPUT");
  run(OutlinerItems::BRANCHPRINT);
  const std::string written = readBytes(app().DATAMASTER->PATHRPT() + "Skeleton.txt");
  EXPECT_NE(written.find("<NEW PAPER: Rename, Add, Delete Sections>\r\n    Introduction\r\n        second note\r\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("Items printed ***"), std::string::npos);
}

TEST_F(Outliner, ANewNoteFromALineItemLeavesNoHandOverWhenItsWindowIsOpen) {
  open(nullptr, 1);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::PAPERS);
  tree().SELECTITEMEX(outline->childItem(0));
  outliner()->ADDSPECIALNOTE();
  const uint16_t added = app().WINDOWMASTER->SIBFIND(windowkeys::N_ADDNEW);
  ASSERT_GT(added, 0) << "the new note window opened";
  EXPECT_FALSE(app().handOver().isArray()) << "the new note window took the hand-over";

  tree().SELECTITEMEX(outline->childItem(3));
  outliner()->ADDSPECIALNOTE();
  EXPECT_EQ(run_.status(), "ADD NEW Note Window is already opened.  New Note CANNOT be inserted.");
  EXPECT_FALSE(app().handOver().isArray()) << "no stale text for the next new note";
  dynamic_cast<KELCREATOR*>(app().WINDOWMASTER->siblings().windowAt(added))->RECORDCANCEL();
}

TEST_F(Outliner, TheNumberedDraftAsksItsLabellingAndACancelWritesNothing) {
  open(nullptr, 1);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::BOOKS);
  tree().SELECTITEMEX(outline);
  auto chooseNumbered = [](const char* file, const char* labelling) {
    testing_gui::onNextModal(
        [file, labelling](QWidget* box) {
          auto* dialog = qobject_cast<DLGNOTESOUTPUT*>(box);
          ASSERT_NE(dialog, nullptr);
          dialog->notesSelectionSet("_RB_Option3");
          dialog->_CBOX_FILENAME->setEditText(file);
          testing_gui::onNextModal([labelling](QWidget* question) {
            if (*labelling == '\0') {
              testing_gui::clickNamed(question, "_PB_EXIT");
              return;
            }
            auto* options = qobject_cast<DLGOPTIONS*>(question);
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(options->windowTitle().toStdString(), "OUTLINER - Output Branch Labeling");
            EXPECT_FALSE(options->_ICON_OPTIONS->pixmap().isNull()) << "the paper icon";
            options->choice(std::string(labelling) == "roman" ? 2 : 1)->setChecked(true);
            testing_gui::onNextModal([](QWidget* offer) { offer->close(); });
            testing_gui::clickNamed(question, "_PB_OK");
          });
          testing_gui::clickNamed(dialog, "_PB_WRITE");
        },
        10000, "DLGNOTESOUTPUT");
  };
  chooseNumbered("Roman.txt", "roman");
  run(OutlinerItems::BRANCHPRINT);
  const std::string roman = readBytes(app().DATAMASTER->PATHRPT() + "Roman.txt");
  EXPECT_NE(roman.find("NUMBERED OUTLINE FORM\r\n"), std::string::npos) << roman;
  EXPECT_NE(roman.find("    I. Introduction\r\n    II. <Chapter Theme>\r\n        A. <Add Topic>\r\n"),
            std::string::npos)
      << roman;
  chooseNumbered("Legal.txt", "legal");
  run(OutlinerItems::BRANCHPRINT);
  const std::string legal = readBytes(app().DATAMASTER->PATHRPT() + "Legal.txt");
  EXPECT_NE(legal.find("    [1] Introduction\r\n    [2] <Chapter Theme>\r\n        [2.1] <Add Topic>\r\n"),
            std::string::npos)
      << legal;
  chooseNumbered("None.txt", "");
  run(OutlinerItems::BRANCHPRINT);
  EXPECT_FALSE(std::filesystem::exists(app().DATAMASTER->PATHRPT() + "None.txt"));
}

}  // namespace
