// The quick lists on the started application: opened from the shell over an empty QLists.dbf
// (seeded with and without a company), items created and added through the menu with their
// labels open, deletions with and without the question, marks, search, printing to PDF, a new
// note or topic from an item, and the selected item and the size kept through closing, exit and
// the next start. What the window shows and what reached QLists.dbf.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>

#include "app/errormaster.h"
#include "app/windowmaster.h"
#include "browse/dlgexplorerask4.h"
#include "core/kelregistry.h"
#include "core/value.h"
#include "data/datamaster.h"
#include "notes/note/winnotes.h"
#include "notes/query/winnotesquery.h"
#include "outliner/winquicklist.h"
#include "outliner/wintopics.h"
#include "platform/gui/kelprintingdevice.h"
#include "platform/runtime/text_basics.h"
#include "platform/system/file_system.h"
#include "platform/system/user_account.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/outliner/explorer_ask4.h"
#include "tests/support/damaged_tables.h"
#include "tests/support/modal_driver.h"
#include "tests/support/pdf_text.h"
#include "core/window_keys.h"

namespace {

using ListItems = menus::ListMenu;
using Context = menus::ListContextMenu;

struct ListRow {
  std::string parent, child, title;
  int image = 0, style = 0, state = 0;
};

class QuickLists : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run_.start()); }
  void TearDown() override {
    for (auto* window : shell().children()) window->closeWindow();
    QApplication::processEvents();
  }

  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  static void setAppValue(const std::string& name, const std::string& value) {
    KELREGISTRY().WRITESTRING("KEL\\QIV\\AppData", name, value);
  }
  template <class W>
  W* windowOf(const std::string& key) {
    const uint16_t at = app().WINDOWMASTER->SIBFIND(key);
    return at ? dynamic_cast<W*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  WINQUICKLIST* open() {
    shell().APPLISTS();
    window_ = windowOf<WINQUICKLIST>("LISTS");
    return window_;
  }
  QLISTTREEVIEW& tree() { return *window_->tree(); }
  void run(int item) { window_->menuCommand(item, window_->listMenu()->eventOf(item)); }
  void runContext(int item) { window_->menuCommand(item, window_->contextMenu()->eventOf(item)); }
  TreeItem* list(const std::string& title) {
    for (int i = 0; i < tree().ROOTITEM->childItemCount(); ++i)
      if (tree().ROOTITEM->childItem(i)->node.title == title) return tree().ROOTITEM->childItem(i);
    return nullptr;
  }
  void select(TreeItem* item) { tree().SELECTITEMEX(item); }
  static std::vector<std::string> texts(const TreeItem* parent) {
    std::vector<std::string> shown;
    for (int i = 0; i < parent->childItemCount(); ++i) shown.push_back(parent->childItem(i)->text(0).toStdString());
    return shown;
  }
  // The open label editor of the tree; nullptr when none.
  QLineEdit* labelEditor() {
    for (QLineEdit* edit : tree().findChildren<QLineEdit*>())
      if (edit->isVisible()) return edit;
    return nullptr;
  }
  // Ends the open label edit: with a text and Return, or with Escape (nothing typed).
  void endEdit(const QString& text = {}) {
    QLineEdit* editor = labelEditor();
    ASSERT_NE(editor, nullptr);
    if (text.isEmpty()) {
      QTest::keyClick(editor, Qt::Key_Escape);
    } else {
      editor->setText(text);
      QTest::keyClick(editor, Qt::Key_Return);
    }
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Adds an item under the selected one and ends its label edit with the text (or as made).
  TreeItem* addItem(TreeItem* under, const QString& text = {}) {
    select(under);
    run(ListItems::BRANCHADDNEW);
    endEdit(text);
    return tree().selectedItem();
  }
  // The live records of QLists.dbf, as another station reads them.
  std::vector<ListRow> stored() {
    std::vector<ListRow> rows;
    xbase::DBSERVER table(app().DATAMASTER->PATHDATA() + "QLists.dbf", true);
    auto number = [&](const char* field) {
      const xbase::Value value = table.FIELDGET(field);
      return std::holds_alternative<double>(value) ? static_cast<int>(std::get<double>(value)) : 0;
    };
    for (table.GOTOP(); !table.EOF(); table.SKIP(1)) {
      if (table.DELETED()) continue;
      rows.push_back(
          {text::trim(xbase::textOf(table.FIELDGET("PARENT"))), text::trim(xbase::textOf(table.FIELDGET("CHILD"))),
           text::trim(xbase::textOf(table.FIELDGET("TITLE"))), number("ISELECT"), number("STYLE"), number("ISTATE")});
    }
    return rows;
  }
  // Answers the next ask-for dialog with its button (_PB_ACTION or _PB_CANCEL); answers its
  // caption and message line.
  static std::shared_ptr<std::pair<std::string, std::string>> answerAsk4(const char* button) {
    auto seen = std::make_shared<std::pair<std::string, std::string>>("(no dialog)", "");
    testing_gui::onNextModal(
        [seen, button](QWidget* box) {
          auto* dialog = qobject_cast<DLGEXPLORERASK4*>(box);
          ASSERT_NE(dialog, nullptr);
          *seen = {dialog->windowTitle().toStdString(), dialog->_TEXTSHOW_NAME->text().toStdString()};
          testing_gui::clickNamed(dialog, button);
        },
        10000, "DLGEXPLORERASK4");
    return seen;
  }
  // Searches the selected branch for the text, typed into the ask-for dialog.
  void search(const std::string& typed) {
    testing_trees::answerAsk4(typed);
    run(ListItems::BRANCHSEARCH);
  }
  const ListRow* row(const std::string& child) {
    rows_ = stored();
    for (const ListRow& r : rows_)
      if (r.child == child) return &r;
    return nullptr;
  }

  StartedApplication run_;
  WINQUICKLIST* window_ = nullptr;
  std::vector<ListRow> rows_;
};

TEST_F(QuickLists, AnEmptyTableGetsTheStandardListsAndTheCompanysOwn) {
  setAppValue("UserName", "Ann Writer");
  setAppValue("Company", "Quorva Press");
  EXPECT_TRUE(shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+L"))));
  window_ = windowOf<WINQUICKLIST>("LISTS");
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(window_->caption(), "Ann Writer reminders");
  EXPECT_TRUE(shell().mainMenu()->isChecked(783)) << "the Quick Lists button stays pressed";
  EXPECT_EQ(tree().ROOTITEM->text(0).toStdString(), "Quick Lists");
  EXPECT_EQ(tree().selectedItem(), tree().ROOTITEM);
  EXPECT_TRUE(tree().ROOTITEM->isExpanded());
  EXPECT_EQ(texts(tree().ROOTITEM), (std::vector<std::string>{"pre-Notes", "People to eMail", "Important Dates",
                                                              "Classes and Meetings", "Active Tasks", "Quorva Press"}));
  const std::vector<ListRow> rows = stored();
  ASSERT_EQ(rows.size(), 6u);
  const char* const children[] = {"01NOTES", "02EMAIL", "03DATES", "04CLASS", "05TODOS", "06PERSN"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].parent, "!!!ROOT");
    EXPECT_EQ(rows[i].child, children[i]);
    EXPECT_EQ(rows[i].image, 2);
    EXPECT_EQ(rows[i].style & 2, 2) << "bold";
  }
  EXPECT_TRUE(list("pre-Notes")->font(0).bold());
  // A second request raises the same window; the tree follows the window's size.
  shell().APPLISTS();
  EXPECT_EQ(windowOf<WINQUICKLIST>("LISTS"), window_);
  const int treeWidth = tree().width();
  window_->setFrameSize(window_->frameSize() + QSize(100, 50));
  QApplication::processEvents();
  EXPECT_EQ(tree().width(), treeWidth + 100);
}

// The set-up never asks for the user's name: the account's name stands for it until one is given.
TEST_F(QuickLists, WithoutACompanyFiveListsAndWithoutAUserTheAccountsName) {
  setAppValue("Company", "<Unknown>");
  const std::string account = sys::accountName();
  ASSERT_FALSE(account.empty()) << "the user database names this test's account";
  QApplication::setActiveWindow(&shell());
  QTest::keyClick(&shell(), Qt::Key_L, Qt::AltModifier);
  window_ = windowOf<WINQUICKLIST>("LISTS");
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(window_->caption(), account + " reminders");
  EXPECT_EQ(texts(tree().ROOTITEM).size(), 5u);
  // Its look at the names wrote none: "<Unknown>" is no name the user gave.
  const std::vector<std::string> entries = KELREGISTRY().GETENTRIES("KEL\\QIV\\AppData");
  EXPECT_EQ(std::find(entries.begin(), entries.end(), "UserName"), entries.end());
  window_->closeWindow();
  QApplication::processEvents();
  // A table with lists of its own is never seeded again; a name the user gave wins.
  setAppValue("Company", "Quorva Press");
  setAppValue("UserName", "Ann Writer");
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(stored().size(), 5u);
  EXPECT_EQ(window_->caption(), "Ann Writer reminders");
}

TEST_F(QuickLists, CreateAndAddMakeItemsOnTheirLevelsWithTheLabelOpen) {
  ASSERT_NE(open(), nullptr);
  // Create beside a top-level list: a new list named after the root, from counter "0", its code
  // past the seeded lists' "5TODOS".
  select(list("pre-Notes"));
  run(ListItems::BRANCHCREATE);
  TreeItem* made = tree().selectedItem();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->node.child, "0600000");
  EXPECT_EQ(made->parentItem(), tree().ROOTITEM);
  ASSERT_NE(labelEditor(), nullptr) << "the new item's label opens for editing";
  EXPECT_EQ(labelEditor()->text().toStdString(), "Quick Lists Detail");
  endEdit("Errands");
  ASSERT_NE(row("0600000"), nullptr);
  EXPECT_EQ(row("0600000")->title, "Errands");
  EXPECT_EQ(row("0600000")->parent, "!!!ROOT");
  EXPECT_EQ(row("0600000")->image, 2);

  // Add below a list: one level down, named after it; then down to the deepest level, where
  // add makes a sibling.
  TreeItem* item = addItem(list("pre-Notes"));
  EXPECT_EQ(item->node.title, "pre-Notes Detail");
  EXPECT_EQ(item->node.child, "1000001");
  EXPECT_EQ(item->DBFPARENT(), "01NOTES");
  for (char level = '2'; level <= '9'; ++level) {
    item = addItem(item);
    EXPECT_EQ(item->LEVELGET(), level);
  }
  TreeItem* deepest = item;
  TreeItem* sibling = addItem(deepest);
  EXPECT_EQ(sibling->LEVELGET(), '9');
  EXPECT_EQ(sibling->node.child, "9000002");
  EXPECT_EQ(sibling->parentItem(), deepest->parentItem());
  EXPECT_EQ(sibling->node.title, deepest->node.title + " Detail");
  ASSERT_NE(row("9000002"), nullptr);
  EXPECT_EQ(row("9000002")->parent, deepest->DBFPARENT());

  // Create or add on the root: a new top-level list.
  select(tree().ROOTITEM);
  run(ListItems::BRANCHCREATE);
  endEdit();
  EXPECT_EQ(tree().selectedItem()->node.child, "0600001");
  EXPECT_EQ(tree().selectedItem()->parentItem(), tree().ROOTITEM);
  EXPECT_EQ(tree().selectedItem()->node.title, "Quick Lists Detail");
}

// Drives the exit-and-backup dialog to its plain exit.
void exitQuickListsApplication(QIVSHELLWINDOW& shell) {
  testing_gui::onNextModal(
      [](QWidget* dialog) {
        auto* radio = dialog->findChild<QRadioButton*>(QStringLiteral("_RB_ExitApp"));
        if (radio) QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        testing_gui::clickNamed(dialog, "_PB_OK");
      },
      10000, "DLGEXITBACKUP");
  shell.APPEXIT();
}

// Lists made after the seeded ones stand after them, in the order they were made, and come back
// so at the next start: their codes sort after the seeded lists' ("5TODOS"), which sorted
// after the counter's first codes.
TEST_F(QuickLists, ListsMadeAfterTheSeededOnesComeBackInTheOrderShownAtTheNextStart) {
  QApplication::setActiveWindow(&shell());
  QTest::keyClick(&shell(), Qt::Key_L, Qt::AltModifier);
  window_ = windowOf<WINQUICKLIST>("LISTS");
  ASSERT_NE(window_, nullptr);
  QWidget* keys = QApplication::focusWidget();
  ASSERT_EQ(keys, &tree()) << "the tree has the keyboard";
  QTest::keyClick(keys, Qt::Key_End);
  ASSERT_EQ(tree().selectedItem(), list("Active Tasks"));
  for (const char* name : {"Errands", "Proofs", "Calls"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    QLineEdit* editor = labelEditor();
    ASSERT_NE(editor, nullptr) << name;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }, 5000));
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelEditor() == nullptr; }, 5000));
  }
  const std::vector<std::string> shown{"pre-Notes",    "People to eMail", "Important Dates", "Classes and Meetings",
                                       "Active Tasks", "Errands",         "Proofs",          "Calls"};
  EXPECT_EQ(texts(tree().ROOTITEM), shown);
  // Codes past the seeded lists' are the design, not a counter mended: the error log stays
  // unwritten and the repair log has no word of a counter.
  ASSERT_FALSE(app().ERRORMASTER->logPath().empty());
  EXPECT_FALSE(std::filesystem::exists(app().ERRORMASTER->logPath()));
  std::ifstream repairs(app().ERRORMASTER->repairLogPath(), std::ios::binary);
  const std::string repaired((std::istreambuf_iterator<char>(repairs)), std::istreambuf_iterator<char>());
  EXPECT_EQ(repaired.find("Counter"), std::string::npos) << repaired;

  exitQuickListsApplication(shell());
  ASSERT_TRUE(app().APPEXITING);
  run_.restart();
  KELREGISTRY().WRITESTRING("KEL\\QIV\\UserData\\KEL", "AutoOpenQuickList", "1");
  ASSERT_TRUE(run_.start());
  window_ = windowOf<WINQUICKLIST>("LISTS");
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(texts(tree().ROOTITEM), shown);
}

TEST_F(QuickLists, DeleteAsksOnlyForAListWithItemsWhenDeletionsAreConfirmed) {
  app().options().CONFIRMDELETIONS = true;
  ASSERT_NE(open(), nullptr);
  addItem(list("People to eMail"), "Editor");
  auto asked = answerAsk4("_PB_CANCEL");
  select(list("People to eMail"));
  run(ListItems::BRANCHDELETE);
  EXPECT_EQ(asked->first, "ERASE QUICK LIST");
  EXPECT_EQ(asked->second, "Remove \"People to eMail\" and all items beneath it?");
  EXPECT_EQ(stored().size(), 6u);
  answerAsk4("_PB_ACTION");
  run(ListItems::BRANCHDELETE);
  EXPECT_EQ(row("02EMAIL"), nullptr);
  EXPECT_EQ(stored().size(), 4u);
  EXPECT_EQ(list("People to eMail"), nullptr);
  {
    // A list without items goes without a question; so does one with items once deletions are
    // not confirmed.
    ModalDriver user;
    select(list("Important Dates"));
    run(ListItems::BRANCHDELETE);
    app().options().CONFIRMDELETIONS = false;
    addItem(list("Active Tasks"), "Proofs");
    select(list("Active Tasks"));
    run(ListItems::BRANCHDELETE);
    EXPECT_TRUE(user.seen.empty());
  }
  EXPECT_EQ(texts(tree().ROOTITEM), (std::vector<std::string>{"pre-Notes", "Classes and Meetings"}));
  asked = answerAsk4("_PB_ACTION");
  select(tree().ROOTITEM);
  run(ListItems::BRANCHDELETE);
  EXPECT_EQ(asked->second, "SELECT Quick Lists!");
  EXPECT_EQ(stored().size(), 2u);
}

// A right click on a list that is not the selected one selects it before the menu opens: Delete
// removes the list pointed at.
TEST_F(QuickLists, ARightClickedListIsTheOneTheMenuDeletes) {
  app().options().CONFIRMDELETIONS = false;
  ASSERT_NE(open(), nullptr);
  select(list("pre-Notes"));
  TreeItem* pointed = list("Important Dates");
  ASSERT_NE(pointed, nullptr);
  const QRect row = tree().visualItemRect(pointed);
  ASSERT_TRUE(tree().viewport()->rect().contains(row.center()));
  testing_gui::onNextPopup([](QWidget* popup) { QTest::keyClick(popup, Qt::Key_D); });
  QTest::mouseClick(shell().windowHandle(), Qt::RightButton, {}, tree().viewport()->mapTo(&shell(), row.center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list("Important Dates") == nullptr; }));
  EXPECT_NE(list("pre-Notes"), nullptr);
}

TEST_F(QuickLists, MarksToggleOnListsAndItemsAndSearchShowsTheMatches) {
  ASSERT_NE(open(), nullptr);
  TreeItem* tasks = list("Active Tasks");
  select(tasks);
  runContext(Context::SETITEM_ALERT);
  EXPECT_EQ(row("05TODOS")->state, 1);
  runContext(Context::SETITEM_WARNING);
  EXPECT_EQ(row("05TODOS")->state, 2);
  runContext(Context::SETITEM_BOLD);
  EXPECT_EQ(row("05TODOS")->style & 2, 0);
  EXPECT_FALSE(tasks->font(0).bold());
  runContext(Context::SETITEM_DISABLED);
  EXPECT_EQ(row("05TODOS")->style & 1, 1);

  TreeItem* call = addItem(list("pre-Notes"), "Call the printer");
  select(tree().ROOTITEM);
  run(ListItems::BRANCHCOLLAPSE);
  EXPECT_FALSE(list("pre-Notes")->isExpanded());
  search("printer");
  EXPECT_EQ(tree().SEARCHTEXT, "PRINTER");
  EXPECT_TRUE(list("pre-Notes")->isExpanded()) << "the match is shown";
  EXPECT_EQ(call->node.title, "Call the printer");

  search("zebra");
  EXPECT_EQ(run_.status(), KELTREEVIEW::NOMATCHTEXT);
}

TEST_F(QuickLists, PrintsAListAtOnceAndASingleItemOnlyWhenAsked) {
  const std::string pdf = app().DATAMASTER->PATHRPT() + "lists.pdf";
  app().PRINTDEV->setOutputFile(pdf);
  ASSERT_NE(open(), nullptr);
  // A list without items is asked about as a list.
  ASSERT_EQ(list("Important Dates")->childItemCount(), 0);
  select(list("Important Dates"));
  {
    ModalDriver user({"&CANCEL"});
    run(ListItems::BRANCHPRINT);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, QLISTTREEVIEW::PRINTEMPTY);
  }
  EXPECT_FALSE(std::filesystem::exists(pdf));
  TreeItem* proofs = addItem(list("Active Tasks"), "Proofs");
  addItem(proofs, "Chapter one");
  {
    ModalDriver user;
    select(list("Active Tasks"));
    run(ListItems::BRANCHPRINT);
    EXPECT_TRUE(user.seen.empty());
  }
  std::string printed = pdfText(pdf);
  EXPECT_NE(printed.find("Active Tasks"), std::string::npos);
  const std::size_t first = printed.find("Proofs");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(printed.find("Chapter one", first), std::string::npos);
  EXPECT_NE(printed.find("*** QIV: 3 Items printed ***"), std::string::npos);

  std::filesystem::remove(pdf);
  select(KELTREEVIEW::childNamed(proofs, "2000001"));
  {
    ModalDriver user({"&CANCEL"});
    run(ListItems::BRANCHPRINT);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, QLISTTREEVIEW::PRINTCAPTION);
    EXPECT_EQ(user.seen[0].text, QLISTTREEVIEW::PRINTSINGLE);
  }
  EXPECT_FALSE(std::filesystem::exists(pdf));
  {
    ModalDriver user({"&PRINT"});
    run(ListItems::BRANCHPRINT);
  }
  printed = pdfText(pdf);
  EXPECT_NE(printed.find("Chapter one"), std::string::npos);
  EXPECT_EQ(printed.find("Proofs"), std::string::npos);
  EXPECT_NE(printed.find("*** QIV: 1 Items printed ***"), std::string::npos);
}

// Printing collects into a temporary file in the reports folder first; when that cannot be made
// the user hears why, over the window that asked, and the printer gets nothing.
TEST_F(QuickLists, APrintWhoseTemporaryFileCannotBeMadeSaysWhyAndPrintsNothing) {
  const std::string pdf = app().DATAMASTER->PATHDATA() + "lists.pdf";
  app().PRINTDEV->setOutputFile(pdf);
  ASSERT_NE(open(), nullptr);
  addItem(list("Active Tasks"), "Proofs");
  std::string reports = sys::resolvePath(app().DATAMASTER->PATHRPT());
  while (reports.size() > 1 && reports.back() == '/') reports.pop_back();
  std::filesystem::remove_all(reports);
  writeBytes(reports, "a file where the reports folder should be");
  select(list("Active Tasks"));
  std::vector<SeenBox> seen;
  {
    ModalDriver user({""});
    run(ListItems::BRANCHPRINT);
    seen = user.seen;
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].text.find(reports + " is not a folder"), std::string::npos) << seen[0].text;
  EXPECT_NE(seen[0].text.find("Nothing was printed."), std::string::npos) << seen[0].text;
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(readBytes(reports), "a file where the reports folder should be");
  std::filesystem::remove(reports);
  std::filesystem::create_directory(reports);
}

TEST_F(QuickLists, AnItemStartsANewNoteOrTopicOnlyWhenThatWindowIsClosed) {
  ASSERT_NE(open(), nullptr);
  TreeItem* ring = addItem(list("pre-Notes"), "Ring the archive");
  select(ring);
  runContext(Context::ADDSPECIALNOTE);
  auto* note = windowOf<WINNOTES>(windowkeys::N_ADDNEW);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->_MLE_NOTEMEMO->toPlainText().toStdString(), "Ring the archive");
  EXPECT_EQ(note->_CBOX_SOURCE->currentText().toStdString(), "List pre-Notes");
  EXPECT_FALSE(app().handOver().isArray());

  window_->bringToFront();
  runContext(Context::ADDSPECIALNOTE);
  EXPECT_EQ(run_.status(), "ADD NEW Note Window is already opened.  New Note CANNOT be inserted.");
  EXPECT_FALSE(app().handOver().isArray()) << "nothing is left for a later new note";

  runContext(Context::ADDSPECIALTOPIC);
  auto* topics = windowOf<WINTOPICS>("TOPICS");
  ASSERT_NE(topics, nullptr);
  EXPECT_EQ(topics->ACTIONTYPE, KELCREATOR::ADDING);
  EXPECT_EQ(topics->_SLE_SYSDESC->text().toStdString(), "Ring the archive");
  topics->RECORDCANCEL();
  note->RECORDCANCEL();
}

TEST_F(QuickLists, TheSelectedItemAndTheSavedSizeComeBackAtTheNextOpeningAndStart) {
  ASSERT_NE(open(), nullptr);
  TreeItem* item = addItem(addItem(list("Classes and Meetings"), "Seminar"), "Room 12");
  ASSERT_EQ(item->LEVELGET(), '2');
  select(item);
  window_->closeWindow();
  QApplication::processEvents();
  EXPECT_EQ(app().QUICKLISTFOCUS, "10000012000001");

  ASSERT_NE(open(), nullptr);
  ASSERT_NE(tree().selectedItem(), nullptr);
  EXPECT_EQ(tree().selectedItem()->node.title, "Room 12");
  // The root selected at closing leaves the stored focus as it was.
  select(tree().ROOTITEM);
  window_->closeWindow();
  QApplication::processEvents();
  EXPECT_EQ(app().QUICKLISTFOCUS, "10000012000001");

  // Open at exit with an item selected and a saved size: so again at the next start.
  ASSERT_NE(open(), nullptr);
  select(list("Active Tasks"));
  window_->setFrameSize(QSize(300, 420));
  runContext(Context::WINDOWSIZESAVE);
  EXPECT_EQ(app().QUICKLISTSIZE, QSize(300, 420));
  exitQuickListsApplication(shell());
  ASSERT_TRUE(app().APPEXITING);
  EXPECT_EQ(run_.userValue("QuickListFocus"), "!!!ROOT05TODOS");
  EXPECT_EQ(run_.userValue("QuickListWidth"), "300");

  run_.restart();
  KELREGISTRY().WRITESTRING("KEL\\QIV\\UserData\\KEL", "AutoOpenQuickList", "1");
  ASSERT_TRUE(run_.start());
  window_ = windowOf<WINQUICKLIST>("LISTS");
  ASSERT_NE(window_, nullptr) << "the quick lists open by themselves";
  ASSERT_NE(tree().selectedItem(), nullptr);
  EXPECT_EQ(tree().selectedItem()->node.title, "Active Tasks");
  EXPECT_EQ(window_->frameSize(), QSize(300, 420));
}

// Over a damaged notes table the start's box names the table; the windows the last exit left
// open come as far as their tables let them, none with a box that it cannot open, and the
// user's choice of windows is kept for the start over the mended table.
TEST_F(QuickLists, AStartOverADamagedNotesTableKeepsTheWindowsTheUserLeftOpen) {
  const std::string notesTable = sys::resolvePath(app().DATAMASTER->PATHDATA() + "NoteKeep.dbf");
  shell().NOTESQUERYAPP();
  ASSERT_NE(windowOf<WINNOTESQUERY>(windowkeys::N_QUERY), nullptr);
  ASSERT_NE(open(), nullptr);
  exitQuickListsApplication(shell());
  ASSERT_TRUE(app().APPEXITING);
  ASSERT_EQ(run_.userValue("AutoOpenWindows"), "N_QUERY,LISTS");
  std::map<std::string, std::string> healthy;
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    if (const std::string file = damage::companion(notesTable, ext); !file.empty()) healthy[file] = readBytes(file);
  ASSERT_TRUE(damage::apply(notesTable, damage::Kind::HeaderCut));

  run_.restart();
  std::vector<SeenBox> seen;
  {
    ModalDriver user({"&OK", "&OK", "&OK"});
    ASSERT_TRUE(run_.start());
    seen = user.seen;
  }
  window_ = windowOf<WINQUICKLIST>(windowkeys::LISTS);
  EXPECT_NE(window_, nullptr) << "the lists open over their own table";
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].text.rfind("DAMAGED FILES: 1 table could not be opened.", 0), 0u) << seen[0].text;
  for (const SeenBox& box : seen) EXPECT_EQ(box.text.find("cannot open"), std::string::npos) << box.text;
  EXPECT_EQ(seen.size(), 1u);
  {
    ModalDriver user;  // the damage was logged: the offer to mail the report is left unanswered
    exitQuickListsApplication(shell());
  }
  ASSERT_TRUE(app().APPEXITING);
  EXPECT_EQ(run_.userValue("AutoOpenWindows"), "N_QUERY,LISTS") << "a damaged table changes no choice of the user's";

  for (const auto& [file, bytes] : healthy) writeBytes(file, bytes);
  run_.restart();
  {
    ModalDriver user;
    ASSERT_TRUE(run_.start());
    EXPECT_TRUE(user.seen.empty()) << user.seen[0].text;
  }
  EXPECT_NE(windowOf<WINNOTESQUERY>(windowkeys::N_QUERY), nullptr) << "the query view opens by itself again";
  EXPECT_NE(windowOf<WINQUICKLIST>(windowkeys::LISTS), nullptr);
}

// A folder at the table's name, which stands on disk as QLISTS.DBF: the window's box names it as
// it stands there, as the start's box does, not as the program spells the table (QLists.dbf).
TEST_F(QuickLists, AFolderAtTheTablesNameIsNamedAsItStandsOnDisk) {
  const std::string data = app().DATAMASTER->PATHDATA();
  const std::string table = sys::resolvePath(data + "QLists.dbf");
  exitQuickListsApplication(shell());
  ASSERT_TRUE(app().APPEXITING);
  std::filesystem::rename(table, data + "kept.dbf");
  std::filesystem::create_directory(data + "QLISTS.DBF");
  run_.restart();
  {
    ModalDriver user({"&OK"});
    ASSERT_TRUE(run_.start());
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_NE(user.seen[0].text.find("QLISTS.DBF: "), std::string::npos) << user.seen[0].text;
  }
  std::vector<SeenBox> seen;
  {
    ModalDriver user({"&OK"});
    QTest::keyClick(&shell(), Qt::Key_L, Qt::AltModifier);
    seen = user.seen;
  }
  ASSERT_EQ(seen.size(), 1u) << "the window says why it does not open";
  EXPECT_EQ(seen[0].text.rfind("QLISTS.DBF could not be opened, so this window cannot open.\n", 0), 0u) << seen[0].text;
  EXPECT_EQ(seen[0].text.find("QLists.dbf"), std::string::npos) << seen[0].text;
}

// Opened by themselves at start with the query view, the lists leave its topics filter list free,
// on a wide shell and on a narrow one.
TEST_F(QuickLists, OpenedAtStartTheyLeaveTheQueryViewsTopicsFilterListFree) {
  app().AUTOOPENQUICKLIST = true;
  app().AUTOOPENQUERYVIEW = true;
  shell().showNormal();
  for (const int width : {1400, 820}) {
    SCOPED_TRACE(width);
    for (auto* window : shell().children()) window->closeWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell().children().empty(); }));
    shell().resize(width, 760);
    QApplication::processEvents();
    app().AUTOWINDOWSOPEN();
    auto* query = windowOf<WINNOTESQUERY>(windowkeys::N_QUERY);
    window_ = windowOf<WINQUICKLIST>("LISTS");
    ASSERT_NE(query, nullptr);
    ASSERT_NE(window_, nullptr);
    QWidget* topics = query->_LBOX_FILTERATTRIBUTES;
    const QRect topicsOnCanvas(topics->mapTo(shell().clientArea()->viewport(), QPoint(0, 0)), topics->size());
    EXPECT_FALSE(window_->subWindow()->geometry().intersects(topicsOnCanvas))
        << "lists at x " << window_->subWindow()->x() << ", topics filter list at x " << topicsOnCanvas.x();
    const QRect canvas(QPoint(0, 0), shell().canvasSize());
    EXPECT_TRUE(canvas.contains(window_->subWindow()->geometry()));
    EXPECT_GE(query->subWindow()->x(), 0);
  }
}

// The window manager maximises the shell only after the start has opened its windows: once the
// shell has its size the lists and the query view stand side by side, the lists over none of
// the query view's filter boxes, seek box and grid, both whole in the work area. Windows the user
// has moved stay where they were put when the shell changes size again.
TEST_F(QuickLists, OpenedAtStartBeforeTheShellHasItsSizeTheyEndSideBySide) {
  app().AUTOOPENQUICKLIST = true;
  app().AUTOOPENQUERYVIEW = true;
  shell().showNormal();
  for (auto* window : shell().children()) window->closeWindow();
  ASSERT_TRUE(QTest::qWaitFor([this] { return shell().children().empty(); }));
  shell().resize(820, 600);
  QApplication::processEvents();
  app().AUTOWINDOWSOPEN();
  shell().resize(1400, 900);  // maximised
  auto* query = windowOf<WINNOTESQUERY>(windowkeys::N_QUERY);
  window_ = windowOf<WINQUICKLIST>(windowkeys::LISTS);
  ASSERT_NE(query, nullptr);
  ASSERT_NE(window_, nullptr);
  // Laid out again once the work area has its new size.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !window_->subWindow()->geometry().intersects(query->subWindow()->geometry()); }));
  const QRect lists = window_->subWindow()->geometry();
  const QRect queryFrame = query->subWindow()->geometry();
  EXPECT_FALSE(lists.intersects(queryFrame))
      << "lists at x " << lists.x() << ", query view from x " << queryFrame.x() << " to " << queryFrame.right();
  const QRect canvas(QPoint(0, 0), shell().canvasSize());
  EXPECT_TRUE(canvas.contains(lists));
  EXPECT_TRUE(canvas.contains(queryFrame));

  window_->subWindow()->move(lists.topLeft() - QPoint(40, -30));
  const QPoint moved = window_->subWindow()->pos();
  const QSize before = shell().canvasSize();
  shell().resize(1300, 880);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell().canvasSize() != before; }));
  QApplication::processEvents();  // what the new size posted
  EXPECT_EQ(window_->subWindow()->pos(), moved);
  EXPECT_EQ(query->subWindow()->pos(), queryFrame.topLeft());
}

}  // namespace
