// The topics window on the started application, opened from the shell over a small code table
// with note links: what the user sees (caption, status bar, the panel, the information line) and
// what reached the tables (topic rows, links), the note windows' notice and the application's
// topics list, the usage report, the printed list and the topics file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <QComboBox>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include "app/windowmaster.h"
#include "browse/browser_model.h"
#include "browse/keldatabrowser.h"
#include "core/kelfilespec.h"
#include "data/datamaster.h"
#include "data/ds_syscodes.h"
#include "data/ds_systables.h"
#include "data/topics_file.h"
#include "outliner/wintopics.h"
#include "resources/menus/PopupBrowserMenuTwo.h"
#include "platform/gui/kelprintingdevice.h"
#include "platform/gui/menu.h"
#include "platform/runtime/text_basics.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/pdf_text.h"
#include "tests/support/tables.h"
#include "core/window_keys.h"

namespace {

using ComboItems = menus::KELComboMenu;

// The mark is fixed at "M", so topicsOnDisk() reads a seeded row back as code, slash, sort letter
// and mark: Arts comes out as "900002/DM".
testkit::Row topicRow(const char* code, const char* sort, const char* description) {
  return {{"SYSTYPE", std::string("AT")},
          {"SYSCODE", std::string(code)},
          {"SYSMARK", std::string("M")},
          {"SYSSORT", std::string(sort)},
          {"SYSDESC", std::string(description)}};
}

// A link holds the two codes and no description, so the links of Zoology have to be looked for
// under 900001.
testkit::Row linkRow(const char* note, const char* topic) {
  return {{"NOTECODE", std::string(note)}, {"SYSCODE", std::string(topic)}};
}

// A printing device whose print service does not take the job it is handed.
class RefusingDevice : public KELPRINTINGDEVICE {
 public:
  // The reason given here comes back in parentheses in the error box that the refused print test
  // reads.
  std::string printServiceRefusal() override { return "The printer is stopped."; }
};

class Topics : public testing::Test {
 protected:
  // The order matters: the paths are asked of the started application, the rows go in before a
  // test opens the window, and the topics list is read last. A fatal failure here makes gtest skip
  // the test body.
  void SetUp() override {
    ASSERT_TRUE(run_.start());
    sysTable_ = app().DATAMASTER->PATHSYS() + "SysTable.DBF";
    links_ = app().DATAMASTER->PATHDATA() + "Attribs.dbf";
    // The sort letters put Arts (D) at the top, Zoology (M) in the middle and Music (W) at the
    // bottom. By name the order is Arts, Music, Zoology, so a test can tell sorting by group from
    // sorting by name.
    appendShared(sysTable_, {topicRow("900001", "M", "Zoology"), topicRow("900002", "D", "Arts"),
                             topicRow("900003", "W", "Music")});
    // Zoology has three links, Music and Arts one each. Note 000001 carries both Zoology and
    // Music, so merging the first into the second meets a note that already has the target topic.
    appendShared(links_, {linkRow("000001", "900001"), linkRow("000002", "900001"), linkRow("000003", "900001"),
                          linkRow("000001", "900003"), linkRow("000004", "900002")});
    // Read after the rows are appended, so that ATTRIBUTESARRAY, which offered() searches, holds
    // the seeded topics.
    app().ATTRIBUTESARRAYREAD("AT");
  }
  void TearDown() override {
    for (auto* window : shell().children()) window->closeWindow();
  }

  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  // Goes through the shell's own command and then finds the window by its key among the siblings.
  // SIBFIND answers 0 when there is no such window, and this then gives a null pointer, as it also
  // does for a window of another class; that is why the tests assert the result before using it.
  WINTOPICS* open() {
    shell().APPTOPICS();
    const uint16_t at = app().WINDOWMASTER->SIBFIND(windowkeys::TOPICS);
    return at ? dynamic_cast<WINTOPICS*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  }
  // The rows of the code table's topics: description -> {code, sort group, live}.
  std::map<std::string, std::string> topicsOnDisk() {
    // Keyed by description, so two live topics with the same description would show as one entry.
    // The table is opened anew on each call, independently of the window's own server, so the
    // result is what was written and not what the window holds.
    std::map<std::string, std::string> rows;
    xbase::DBSERVER table(sysTable_, true);
    for (table.GOTOP(); !table.EOF(); table.SKIP()) {
      // The code table holds other types of rows too, and a deleted xBase record stays in the file
      // with a mark until the table is packed, so both have to be passed over.
      if (xbase::textOf(table.FIELDGET("SYSTYPE")) != "AT" || table.DELETED()) continue;
      rows[text::trimRight(xbase::textOf(table.FIELDGET("SYSDESC")))] =
          text::trim(xbase::textOf(table.FIELDGET("SYSCODE"))) + "/" + xbase::textOf(table.FIELDGET("SYSSORT")) +
          xbase::textOf(table.FIELDGET("SYSMARK"));
    }
    return rows;
  }
  // The live links: "note:topic", in table order.
  std::vector<std::string> linksOnDisk() {
    // A list and not a map: a link written twice would show twice, and the tests can compare the
    // whole table in one step.
    std::vector<std::string> rows;
    xbase::DBSERVER table(links_, true);
    for (table.GOTOP(); !table.EOF(); table.SKIP())
      if (!table.DELETED())
        rows.push_back(xbase::textOf(table.FIELDGET("NOTECODE")) + ":" + xbase::textOf(table.FIELDGET("SYSCODE")));
    return rows;
  }
  // Looks in the application's list in memory, not in the table, so it can differ from
  // topicsOnDisk(): a deleted topic is still offered until the list is read again. The case of the
  // letters counts.
  bool offered(const std::string& description) {
    for (const auto& [text, code] : app().ATTRIBUTESARRAY)
      if (text::trimRight(text) == description) return true;
    return false;
  }
  // Sends real key strokes, so the edit reacts as it does to a user, which setText() would not
  // bring about in full. The first key replaces the selected old text; an empty text sends no key
  // and leaves the old one standing.
  static void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static std::string shown(const QLineEdit* edit) { return edit->text().toStdString(); }

  // gtest builds a new fixture for each test, so each one starts its own application and seeds its
  // own rows.
  StartedApplication run_;
  std::string sysTable_;
  std::string links_;
};

TEST_F(Topics, TheInformationBannerLeavesTheEditGroupsTitleWhole) {
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  QGroupBox* group = topics->_GBOX_EDIT;
  // The option is filled by hand because QGroupBox keeps its own initStyleOption() protected. The
  // title rectangle depends on the text, the alignment and the sub-controls set here.
  QStyleOptionGroupBox option;
  option.initFrom(group);
  option.text = group->title();
  option.textAlignment = group->alignment();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  option.lineWidth = 1;
  // The style answers in the group's own coordinates, while geometry() counts from the parent.
  // Moving by the group's position makes them comparable: a title at (8, 0) in a group at (10, 60)
  // lies at (18, 60).
  const QRect title = group->style()
                          ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group)
                          .translated(group->pos());
  EXPECT_FALSE(topics->_TEXT_INFO->geometry().intersects(title))
      << "banner ends at y " << topics->_TEXT_INFO->geometry().bottom() << ", title begins at y " << title.top();
}

TEST_F(Topics, AddsTrimmedTopicsAndRefusesOnlyWholeRepeats) {
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  EXPECT_TRUE(app().TOPICSVISIBLE);
  EXPECT_EQ(topics->windowTitle().toStdString(), "Topics Management: VIEW");
  EXPECT_EQ(topics->_TEXT_INFO->text().toStdString(), WINTOPICS::INFOTEXT);

  ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::RECORDADDNEW));
  EXPECT_EQ(topics->windowTitle().toStdString(), "Topics Management: ADD NEW");
  EXPECT_FALSE(topics->comboMenu()->isEnabled(ComboItems::DESTROY));
  EXPECT_FALSE(topics->_SLE_SEEK->isEnabled());
  // The defaults of a new topic. The row saved further down carries them as "/MM", sort letter and
  // mark.
  EXPECT_EQ(topics->_CBOX_SYSSORT->currentText().toStdString(), "Middle");
  EXPECT_EQ(topics->_CBOX_SYSMARK->currentText().toStdString(), "Black - Normal");

  struct Case {
    const char* typed;
    const char* status;  // "" when saved
  };
  // All four are typed into the same open add: a refused save leaves the window adding, so the
  // next text is typed over the last. The one that is saved has to come last, because it takes the
  // window back to VIEW. " ARTS " is refused because trimming and ignoring case make it equal to
  // Arts.
  const Case cases[] = {{"   ", WINTOPICS::NODESCRIPTION},
                        {" ARTS ", WINTOPICS::NOTUNIQUE},
                        {"music", WINTOPICS::NOTUNIQUE},
                        // The beginning of Arts is a topic of its own.
                        {"  Art  ", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Emptied before each case, so a message left by the case before cannot pass for this one's,
    // and the saved case can be seen to say nothing.
    shell().statusBarPanes()->setMessage("");
    type(topics->_SLE_SYSDESC, QString::fromLatin1(c.typed));
    // An empty expected status stands for a save that succeeds.
    ASSERT_EQ(topics->RECORDSAVE(), std::string(c.status).empty());
    EXPECT_EQ(run_.status(), c.status);
  }
  EXPECT_EQ(topics->windowTitle().toStdString(), "Topics Management: VIEW");
  const std::map<std::string, std::string> rows = topicsOnDisk();
  ASSERT_EQ(rows.count("Art"), 1u);
  // The code comes from the application's counter, so the comparison starts at the slash and
  // covers just the sort letter and the mark.
  EXPECT_EQ(rows.at("Art").substr(rows.at("Art").find('/')), "/MM");
  EXPECT_NE(rows.at("Art").substr(0, 6), "ERROR");
  EXPECT_TRUE(topics->TOPICSCHANGED);

  // A rename that changes only the case is the topic itself; the name of another is refused.
  type(topics->_SLE_SEEK, "ART");
  // Art and Arts both begin with the typed letters; the seek stops on the shorter one, which comes
  // first.
  EXPECT_EQ(shown(topics->_SLE_SYSDESC), "Art");
  // Typing in the description while viewing is enough to open an edit; no command is needed.
  type(topics->_SLE_SYSDESC, "ART");
  EXPECT_EQ(topics->windowTitle().toStdString(), "Topics Management: EDIT");
  EXPECT_TRUE(topics->RECORDSAVE());
  type(topics->_SLE_SYSDESC, "zoology");
  EXPECT_FALSE(topics->RECORDSAVE());
  EXPECT_EQ(run_.status(), WINTOPICS::NOTUNIQUE);
  // The refused save leaves the edit open, so it is cancelled here. The name saved before it, ART,
  // must still be in the table.
  topics->RECORDCANCEL();
  EXPECT_EQ(topicsOnDisk().count("ART"), 1u);

  // The edit holds no more than the table does.
  EXPECT_EQ(topics->_SLE_SYSDESC->maxLength(), 40);
}

TEST_F(Topics, PagingStopsOnTheLastRowAndCodesMustBeUnique) {
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::FILEGOBOTTOM));
  const std::string last = shown(topics->_SLE_SYSDESC);
  ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::FILEPAGEDOWN));
  // A skip past the last xBase record ends at EOF, where there is no record to show. Paging down
  // from the last row must therefore leave both the position and the shown topic as they were.
  EXPECT_FALSE(topics->SERVER()->EOF());
  EXPECT_EQ(shown(topics->_SLE_SYSDESC), last);
  ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::FILEGOTOP));
  EXPECT_EQ(shown(topics->_SLE_SYSDESC), "Arts");

  // The record's own code and an empty one pass; another row's is refused.
  EXPECT_EQ(topics->MASTERCODE, "900002");
  EXPECT_TRUE(topics->RECORDVALIDATEUNIQUE("900002", "TypeCode"));
  EXPECT_TRUE(topics->RECORDVALIDATEUNIQUE("", "TypeCode"));
  // This code has its type in front, "AT" and then "900001", and belongs to Zoology. The message
  // repeats it just as it was passed.
  EXPECT_FALSE(topics->RECORDVALIDATEUNIQUE("AT900001", "TypeCode"));
  EXPECT_EQ(run_.status(), "\"AT900001\" already exists.  Select different Code...");
}

TEST_F(Topics, SeekFollowsTheTypedBeginningInUpperCase) {
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  topics->_SLE_SEEK->setFocus();
  QTest::keyClicks(topics->_SLE_SEEK, "mu");
  EXPECT_EQ(shown(topics->_SLE_SEEK), "MU");
  EXPECT_EQ(shown(topics->_SLE_SYSDESC), "Music");
  EXPECT_EQ(topics->_CBOX_SYSSORT->currentText().toStdString(), "Bottom");
  // Typing in the seek field moves the current record and must not open an edit, unlike typing in
  // the description.
  EXPECT_EQ(topics->ACTIONTYPE, KELCREATOR::VIEWING);
  // With everything selected one Backspace empties the field, so the seek goes from "MU" to
  // nothing in a single step.
  topics->_SLE_SEEK->selectAll();
  QTest::keyClick(topics->_SLE_SEEK, Qt::Key_Backspace);
  EXPECT_EQ(shown(topics->_SLE_SYSDESC), "Arts");  // the first topic
}

TEST_F(Topics, DeletingATopicTakesItsLinksAndTellsTheNotesOnClosing) {
  // Set before the delete is chosen, so that the question box appears and the driver has something
  // to answer.
  app().options().CONFIRMDELETIONS = true;
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  type(topics->_SLE_SEEK, "ZOO");
  {
    // The answers are used in turn: the first delete is cancelled and the second confirmed.
    // choose() returns true both times, so it tells that the command ran and not that a row was
    // deleted.
    ModalDriver user({"&CANCEL", "&DELETE"});
    ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::RECORDDELETE));
    EXPECT_EQ(topicsOnDisk().count("Zoology"), 1u);
    ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::RECORDDELETE));
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[1].text, "Are you sure you wish to DELETE 'Zoology' from the Table?");
  }
  EXPECT_EQ(topicsOnDisk().count("Zoology"), 0u);
  // The three links to 900001 are gone and the others keep their order. Note 000001 loses Zoology
  // but keeps its link to Music.
  EXPECT_EQ(linksOnDisk(), (std::vector<std::string>{"000001:900003", "000004:900002"}));
  EXPECT_TRUE(offered("Zoology"));  // until the window closes
  // Closing is what has the list reread: the topic is offered before this call and no longer after
  // it.
  topics->closeWindow();
  EXPECT_FALSE(offered("Zoology"));
  EXPECT_FALSE(app().TOPICSVISIBLE);
}

// The grid's context menu, by the names of its items: its heading runs nothing, Add New opens an
// add only while no record is open, Delete asks and deletes, Grid Lines switches the lines.
TEST_F(Topics, TheGridsContextMenuAddsDeletesAndSwitchesTheGrid) {
  app().options().CONFIRMDELETIONS = true;
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  using Grid = menus::PopupBrowserMenuTwo;
  gui::Menu* menu = topics->browser()->CONTEXTMENU();
  ASSERT_NE(menu, nullptr);
  // A known text in the status bar: had the heading run a command that reports something, the text
  // would be replaced.
  shell().statusMessage("before", 1);
  ASSERT_TRUE(menu->choose(Grid::DUMMY_RECORD_DETAIL));
  EXPECT_EQ(run_.status(), "before");
  EXPECT_EQ(topics->windowTitle().toStdString(), "Topics Management: VIEW");

  // The test compares with the state it finds, so it does not depend on whether the lines are on
  // at the start.
  const bool lines = topics->browser()->LGRID();
  ASSERT_TRUE(menu->choose(Grid::DUMMY___GRID_LINES));
  EXPECT_NE(topics->browser()->LGRID(), lines);

  type(topics->_SLE_SEEK, "ZOO");
  {
    ModalDriver user({"&DELETE"});
    ASSERT_TRUE(menu->choose(Grid::DUMMY___DELETE));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "Are you sure you wish to DELETE 'Zoology' from the Table?");
  }
  EXPECT_EQ(topicsOnDisk().count("Zoology"), 0u);

  ASSERT_TRUE(menu->choose(Grid::DUMMY___ADD_NEW));
  EXPECT_EQ(topics->windowTitle().toStdString(), "Topics Management: ADD NEW");
  type(topics->_SLE_SYSDESC, "Half typed");
  ASSERT_TRUE(menu->choose(Grid::DUMMY___ADD_NEW));  // an add is open: nothing new
  EXPECT_EQ(shown(topics->_SLE_SYSDESC), "Half typed");
  ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::RECORDCANCEL));
  EXPECT_EQ(topics->windowTitle().toStdString(), "Topics Management: VIEW");
}

// A right click on a row makes it current before the menu opens: Delete asks about, and deletes,
// the topic pointed at, not the one that was current.
TEST_F(Topics, ARightClickedRowIsTheOneTheMenuDeletes) {
  app().options().CONFIRMDELETIONS = true;
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  KELDATABROWSER* grid = topics->browser();
  // Searches every column, so the test need not know which one shows the description. Answers -1
  // when no row has it, which the ASSERT_GE below catches.
  auto rowShowing = [grid](const QString& description) {
    for (int row = 0; row < grid->model()->rowCount(); ++row)
      for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (grid->model()->index(row, column).data().toString().trimmed() == description) return row;
    return -1;
  };
  const int current = grid->currentIndex().row();
  // The target must not be the current row, or the delete would succeed without the right click
  // having moved anything.
  const char* target = rowShowing(QStringLiteral("Zoology")) == current ? "Music" : "Zoology";
  const int pointed = rowShowing(QString::fromLatin1(target));
  ASSERT_GE(pointed, 0);
  ASSERT_NE(pointed, current);
  const QRect cell = grid->visualRect(grid->model()->index(pointed, 0));
  // A click is sent to viewport coordinates, so a row scrolled out of view could not be hit.
  ASSERT_TRUE(grid->viewport()->rect().contains(cell.center()));
  const auto before = topicsOnDisk();
  {
    ModalDriver user({"&DELETE"});
    // Both the popup's key and the box's answer are arranged before the click, because the menu
    // and the question run inside it and it returns when they are done. The D key chooses Delete.
    testing_gui::onNextPopup([](QWidget* popup) { QTest::keyClick(popup, Qt::Key_D); });
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell.center());
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, std::string("Are you sure you wish to DELETE '") + target + "' from the Table?");
    EXPECT_EQ(user.seen[0].caption, "QIV Scrivlane TOPICS");  // no bare colon at its end
  }
  auto expected = before;
  // The expected table is the earlier one less the target, so a change to any other topic fails
  // the test as well.
  expected.erase(target);
  EXPECT_EQ(topicsOnDisk(), expected);
}

TEST_F(Topics, MergeMovesTheLinksDeletesTheOldTopicAndRereadsTheListAtOnce) {
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  EXPECT_FALSE(topics->_PB_MERGE->isEnabled());
  type(topics->_SLE_SEEK, "ZOO");
  // Setting takes the current topic as the one to be merged away; the topic current when Merge is
  // pressed later is the one that receives its links.
  QTest::mouseClick(topics->_PB_MERGESET, Qt::LeftButton);
  EXPECT_EQ(shown(topics->_SLE_MERGEDESC), "Zoology");
  EXPECT_TRUE(topics->_PB_MERGE->isEnabled());
  EXPECT_EQ(topics->ACTIONTYPE, KELCREATOR::VIEWING);  // setting is no edit

  // Into itself: refused.
  QTest::mouseClick(topics->_PB_MERGE, Qt::LeftButton);
  EXPECT_EQ(run_.status(), WINSYSTABLES::MERGESAME);

  // Moves the current record to Music while Zoology stays in the merge field, which makes the two
  // differ and lets the merge go ahead.
  type(topics->_SLE_SEEK, "MUS");
  {
    ModalDriver user({"&MERGE"});
    QTest::mouseClick(topics->_PB_MERGE, Qt::LeftButton);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, WINTOPICS::MERGECAPTION);
    EXPECT_EQ(user.seen[0].text, "Delete Topic \"ZOOLOGY\" from all Notes by combining it with \"MUSIC\"?");
  }
  // Notes 000001, 000002 and 000003 had Zoology. The first is counted although it already had
  // Music.
  EXPECT_EQ(shown(topics->_SLE_MERGEDESC), "<< 3 Notes updated >>");
  EXPECT_FALSE(topics->_PB_MERGE->isEnabled());
  EXPECT_EQ(topicsOnDisk().count("Zoology"), 0u);
  EXPECT_EQ(shown(topics->_SLE_SYSDESC), "Music");
  // The old topic is no longer offered to the note windows, at once.
  EXPECT_FALSE(offered("Zoology"));
  // After the merge the window must be usable again, with the ordinary banner and not the one
  // shown while it is disabled.
  EXPECT_TRUE(topics->isEnabled());
  EXPECT_EQ(topics->_TEXT_INFO->text().toStdString(), WINTOPICS::INFOTEXT);
}

// The merge answered by the user in front of the query view: Topics keeps the front and the
// keys whatever the answer, and a declined merge is not said to have updated anything.
TEST_F(Topics, AMergeAnsweredEitherWayLeavesTopicsInFrontWithTheKeys) {
  // Opened first, so that there is another window behind Topics that could come forward when the
  // question box closes.
  shell().NOTESQUERYAPP();
  ASSERT_NE(app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY), 0);
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  QApplication::setActiveWindow(&shell());
  // Activation arrives through the event loop, so the test waits for it, at most five seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell().activeChild() == topics; }, 5000));
  type(topics->_SLE_SEEK, "ZOO");
  QTest::mouseClick(topics->_PB_MERGESET, Qt::LeftButton);
  type(topics->_SLE_SEEK, "MUS");
  const auto linksBefore = linksOnDisk();
  struct Answer {
    const char* button;
    const char* field;  // what the merge field reads afterwards
  };
  // The declined answer has to come first: the merge deletes Zoology and empties the setting,
  // which would leave nothing to decline. The second round uses the topic still set from before
  // the loop.
  for (const Answer& answer : {Answer{"&CANCEL", "Zoology"}, Answer{"&MERGE", "<< 3 Notes updated >>"}}) {
    SCOPED_TRACE(answer.button);
    {
      ModalDriver user({answer.button});
      // The button is pressed from the keyboard, so it holds the focus when the box opens. A
      // finished merge disables it, so the focus then has to find another control within the
      // window.
      topics->_PB_MERGE->setFocus();
      QTest::keyClick(topics->_PB_MERGE, Qt::Key_Space);
      ASSERT_EQ(user.seen.size(), 1u);
    }
    // The box gone, the window manager gives the shell back its activation.
    QApplication::setActiveWindow(&shell());
    QApplication::processEvents();
    EXPECT_EQ(shown(topics->_SLE_MERGEDESC), answer.field);
    EXPECT_EQ(shell().activeChild(), topics)
        << "in front: " << (shell().activeChild() ? shell().activeChild()->caption() : "none");
    // Kept outside the lambda so that the failure message can name the widget that got the keys.
    // Being inside Topics is not enough; the widget must also be enabled.
    QWidget* keys = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          keys = QApplication::focusWidget();
          return keys && keys->isEnabled() && topics->isAncestorOf(keys);
        },
        3000))
        << "the keys went to "
        << (keys ? keys->objectName().toStdString() + " of " + keys->window()->objectName().toStdString()
                 : std::string("nobody"));
    EXPECT_TRUE(topics->isEnabled());
    if (std::string(answer.button) == "&CANCEL") {
      EXPECT_EQ(linksOnDisk(), linksBefore);
      EXPECT_EQ(topicsOnDisk().count("Zoology"), 1u);
      EXPECT_TRUE(topics->_PB_MERGE->isEnabled()) << "the set topic stays set";
    }
  }
  EXPECT_EQ(topicsOnDisk().count("Zoology"), 0u);
}

TEST_F(Topics, ANoteEditDisablesTheWindowAndSaysSo) {
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  // Raises the application's count of open edits directly, with no note window needed. Topics
  // follows at once, both here and when the count goes back down.
  app().EDITCOUNTINC();
  EXPECT_FALSE(topics->isEnabled());
  EXPECT_EQ(topics->_TEXT_INFO->text().toStdString(), WINTOPICS::DISABLEDTEXT);
  app().EDITCOUNTDEC();
  EXPECT_TRUE(topics->isEnabled());
  EXPECT_EQ(topics->_TEXT_INFO->text().toStdString(), WINTOPICS::INFOTEXT);
}

// The close refused for an open edit says so; once the edit is cancelled the call to save or
// cancel goes from the status bar.
TEST_F(Topics, OpenEditInTheStatusBarGoesWhenTheEditEnds) {
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  type(topics->_SLE_SYSDESC, "Zoology and more");
  ASSERT_TRUE(topics->isEditing());
  // The refusal comes back as false and the window stays open, so the same pointer is still used
  // below.
  EXPECT_FALSE(topics->closeWindow());
  EXPECT_EQ(run_.status(), KELCREATOR::OPENEDITTEXT);
  ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::RECORDCANCEL));
  EXPECT_FALSE(topics->isEditing());
  EXPECT_NE(run_.status(), KELCREATOR::OPENEDITTEXT);
}

TEST_F(Topics, AddTopicSpecialOpensAddingTheHandedText) {
  // The request is an array of the command's name and the text, and it must be in place before the
  // window opens, since it is on opening that the window takes it up.
  app().handOver() = ::Value(::Array{::Value(std::string("AddTopicSpecial")), ::Value(std::string("Branch title"))});
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  EXPECT_EQ(topics->ACTIONTYPE, KELCREATOR::ADDING);
  EXPECT_EQ(shown(topics->_SLE_SYSDESC), "Branch title");
  // The request is used up, so the next opening does not start from the same text again.
  EXPECT_FALSE(app().handOver().isArray());
  // A second request brings the same window forward.
  EXPECT_EQ(open(), topics);
}

TEST_F(Topics, UsageReportOpensTheReporterWithEveryLinkedTopic) {
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::FILEREPORT));
  // The report window (tools/) by its key and its controls' names.
  const uint16_t at = app().WINDOWMASTER->SIBFIND(WINTOPICS::REPORTID);
  gui::ChildWindow* report = at ? app().WINDOWMASTER->siblings().windowAt(at) : nullptr;
  ASSERT_NE(report, nullptr);
  auto* subtitle = report->findChild<QLabel*>(QStringLiteral("_TEXTSHOW_SUBTITLE"));
  auto* text = report->findChild<QTextEdit*>(QStringLiteral("_MLE_REPORTER"));
  ASSERT_TRUE(subtitle && text);
  EXPECT_EQ(subtitle->text().toStdString(), WINTOPICS::REPORTSUBTITLE);
  // Sorted by description, unlike the printed list, which goes by sort group. The counts are those
  // of the links seeded in SetUp.
  EXPECT_EQ(text->toPlainText().toStdString(), "Arts: 1\nMusic: 1\nZoology: 3\n");
  // The preparing is over once the report shows: its message does not stand over the report.
  EXPECT_NE(run_.status(), WINTOPICS::REPORTPREPARING);
}

// The window that asked for the report is in front again, with the keys, once the report is
// closed by its keys, with the query view open behind: the query view came up instead.
TEST_F(Topics, TheWindowThatAskedForTheReportComesBackInFrontWhenItCloses) {
  shell().NOTESQUERYAPP();
  const uint16_t queryAt = app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY);
  // Without the query view behind, no other window could come up in place of Topics and the test
  // would show nothing.
  ASSERT_NE(queryAt, 0);
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  QApplication::setActiveWindow(&shell());
  // Both rounds use the same Topics window. The second one starts from the state the first left,
  // so a focus lost after the first close shows up again here.
  for (const QKeyCombination closeKey :
       {QKeyCombination(Qt::AltModifier, Qt::Key_X), QKeyCombination(Qt::ControlModifier, Qt::Key_F4)}) {
    SCOPED_TRACE(QKeySequence(closeKey).toString().toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell().activeChild() == topics; }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    // Looked up anew in each round, because the report of the round before has been destroyed.
    gui::ChildWindow* report = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const uint16_t at = app().WINDOWMASTER->SIBFIND(WINTOPICS::REPORTID);
          report = at ? app().WINDOWMASTER->siblings().windowAt(at) : nullptr;
          return report && shell().activeChild() == report;
        },
        5000));
    // A QPointer turns null when its object is destroyed, so the wait below ends at the real end
    // of the window and does not touch a dangling pointer.
    QPointer<gui::ChildWindow> gone = report;
    QTest::keyClick(QApplication::focusWidget(), closeKey.key(), closeKey.keyboardModifiers());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gone; }, 5000)) << "the report closed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell().activeChild() == topics; }, 5000))
        << "in front: " << (shell().activeChild() ? shell().activeChild()->caption() : "none");
    QWidget* keys = QApplication::focusWidget();
    EXPECT_TRUE(keys && topics->isAncestorOf(keys)) << "the keys go to the topics window";
  }
}

TEST_F(Topics, PrintedListGroupsTopToBottom) {
  const std::string pdf = app().DATAMASTER->PATHRPT() + "printed.pdf";
  // The output goes to a file, so the test can see whether anything was printed and read its text
  // back.
  app().PRINTDEV->setOutputFile(pdf);
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  {
    ModalDriver user({"&NO"});
    ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::FILEPRINT));
  }
  // Answering No ends the command without a file, although choose() still returns true.
  EXPECT_FALSE(std::filesystem::exists(pdf));
  {
    ModalDriver user({"&YES"});
    ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::FILEPRINT));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, "QIV Scrivlane TOPICS");  // "+" puts the name before it
  }
  const std::string printed = pdfText(pdf);
  const std::size_t arts = printed.find("Arts"), zoology = printed.find("Zoology"), music = printed.find("Music");
  ASSERT_NE(arts, std::string::npos);
  // Positions in the extracted text stand for the order on the page. By name Music would come
  // before Zoology, so these two comparisons show that the sort group decides.
  EXPECT_LT(arts, zoology);   // Top before Middle
  EXPECT_LT(zoology, music);  // Middle before Bottom
  EXPECT_NE(printed.find(" - Topics List, "), std::string::npos);
  EXPECT_EQ(run_.status(), WINSYSTABLES::PRINTDONE);
}

// A list the print service refused: the error box gives the reason, the window never says it was
// sent, and no temporary file is left.
TEST_F(Topics, APrintTheServiceRefusedIsNeverReportedSent) {
  const std::string pdf = app().DATAMASTER->PATHRPT() + "refused.pdf";
  auto device = std::make_unique<RefusingDevice>();
  device->setOutputFile(pdf);
  // Hands the device over to the application, so its output file is set before this line; the
  // local pointer is empty afterwards.
  app().PRINTDEV = std::move(device);
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  {
    // Two boxes are expected: the question whether to print, then the error.
    ModalDriver user({"&YES", "&OK"});
    ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::FILEPRINT));
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[1].text,
              "The print service did not accept the job (The printer is stopped.): nothing was printed.");
  }
  EXPECT_NE(run_.status(), WINSYSTABLES::PRINTDONE);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // The whole folder is checked, so a temporary file under any other name would be found too.
  EXPECT_TRUE(std::filesystem::is_empty(app().DATAMASTER->PATHRPT()));
}

TEST_F(Topics, TopicsFileCarriesTheHeaderAndThePaddedDescriptionsInOrder) {
  const std::string path = app().DATAMASTER->PATHRPT() + "XPT_Test.txt";
  {
    // The table and the file live in this block, so both are closed before the file is read back.
    data::DS_SYSTABLES table(app().DATAMASTER->PATHSYS(), true);
    table.SETSCOPE("AT");
    KELFILESPEC file(path);
    ASSERT_TRUE(file.OPEN());
    data::topicsfile::write(table, file, "AT", app().QIVFILEID);
    file.CLOSE();
  }
  // Binary mode keeps each "\r\n" as it is in the file; text mode would turn it into "\n" on
  // Windows.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string head =
      std::string(data::topicsfile::HEADER) + "\r\nFile ID: " + app().QIVFILEID + " (Do NOT Remove!)\r\n\r\n";
  ASSERT_EQ(bytes.substr(0, head.size()), head);
  // Each description takes 40 characters before the line end: "Arts" is followed by 36 blanks and
  // "\r\n".
  auto padded = [](std::string text) {
    text.resize(40, ' ');
    return text + "\r\n";
  };
  // Searching for two lines joined together proves that they are neighbours. Music stands in both
  // searches, so the order is Arts, Music, Zoology, by name and not by sort group.
  EXPECT_NE(bytes.find(padded("Arts") + padded("Music")), std::string::npos);
  EXPECT_NE(bytes.find(padded("Music") + padded("Zoology")), std::string::npos);
  EXPECT_TRUE(data::topicsfile::carriesId("File ID: " + app().QIVFILEID + " anything", app().QIVFILEID));
  EXPECT_FALSE(data::topicsfile::carriesId("File ID: HB4K", app().QIVFILEID));
}

TEST_F(Topics, ANewTopicWithoutACodeIsNotSavedAndTheWindowStaysAdding) {
  // The counter has no code left.
  ASSERT_TRUE(app().POINTERS->PTRINIT("T", 6));
  // 999999 is the highest number of six digits, so the next topic cannot be given a code. Set
  // before the window opens and the add begins.
  ASSERT_NE(app().POINTERS->PTRSET("T", "999999"), "<?>");
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  const std::map<std::string, std::string> before = topicsOnDisk();
  ASSERT_TRUE(topics->comboMenu()->choose(ComboItems::RECORDADDNEW));
  type(topics->_SLE_SYSDESC, "Poetry");
  EXPECT_FALSE(topics->RECORDSAVE());
  EXPECT_EQ(topics->ACTIONTYPE, KELCREATOR::ADDING);
  // The whole table is compared: neither a row without a code nor any other change may be left
  // behind.
  EXPECT_EQ(topicsOnDisk(), before);
  EXPECT_FALSE(run_.status().empty());
}

TEST_F(Topics, ExportThenImportThroughTheCommandAddsNothingNewAndRefusesAForeignFile) {
  const std::string path = app().DATAMASTER->PATHRPT() + "XPT_Round.txt";
  WINTOPICS* topics = open();
  ASSERT_NE(topics, nullptr);
  // The options box, then the file dialog, then the completion box.
  auto run = [&](const char* option, const std::string& file) {
    std::string done;
    testing_gui::onNextModal([&, option, file](QWidget* box) {
      testing_gui::onNextModal([&, file](QWidget* dialog) {
        testing_gui::onNextModal([&](QWidget* last) {
          done = last->windowTitle().toStdString();
          testing_gui::clickNamed(last, "_PB_BUTTON1");
          // Closes the box if the button has not done so; while it stood open, FILEXPORT() could
          // not return.
          if (last->isVisible()) last->close();
        });
        EXPECT_TRUE(testing_gui::chooseFile(dialog, QString::fromStdString(file)));
      });
      // The option has to be chosen before OK, which goes straight on to the file dialog.
      box->findChild<QRadioButton*>(QString::fromLatin1(option))->setChecked(true);
      testing_gui::clickNamed(box, "_PB_OK");
    });
    topics->FILEXPORT();
    return done;
  };
  EXPECT_NE(run("_RB_Two", path).find("TOPICS LIST EXPORT"), std::string::npos);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind() with position 0 looks at the start alone, so this asks whether the file begins with
  // the header.
  EXPECT_EQ(bytes.rfind(data::topicsfile::HEADER, 0), 0u);

  const std::map<std::string, std::string> before = topicsOnDisk();
  EXPECT_NE(run("_RB_One", path).find("TOPICS LIST IMPORT"), std::string::npos);
  // The file was written from this same table, so each description in it is already there and none
  // is added.
  EXPECT_EQ(topicsOnDisk(), before);
  EXPECT_TRUE(topics->TOPICSCHANGED);

  // A file without the ID line.
  const std::string foreign = app().DATAMASTER->PATHRPT() + "XPT_Foreign.txt";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // import reads it. Poetry is not yet a topic, so accepting the file would show in the table.
  std::ofstream(foreign, std::ios::binary) << "*** something else ***\r\nno id here\r\nPoetry\r\n";
  EXPECT_NE(run("_RB_One", foreign).find("FILE IMPORT ERROR"), std::string::npos);
  EXPECT_EQ(topicsOnDisk(), before);
}

}  // namespace
