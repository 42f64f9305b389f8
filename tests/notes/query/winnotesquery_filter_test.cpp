// The query view's filter on the started application: each criterion, the topics with And and Or,
// dates typed into the filter boxes, Set Filter, the search dialog's words, and tagging all of a
// filtered view.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "core/date.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "notes/query/datacolumnnotes.h"
#include "notes/query/dlgfiledelete.h"
#include "browse/abstractzoomwindow.h"
#include "tests/support/busy_watch.h"
#include "browse/browser_model.h"
#include "notes/query/winnotesquery.h"
#include "platform/gui/menu.h"
#include "windows/popupbrowsermenu.h"
#include "browse/keldatabrowser.h"
#include "notes/shell/qivmainmenu.h"
#include "notes/shell/outliner_window.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "platform/table/work_areas.h"
#include "tests/notes/query/query_view_fixture.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/damaged_tables.h"
#include "tests/support/modal_driver.h"
#include "tests/support/tables.h"
#include "tests/support/text_fit.h"
#include "windows/comboboxreg.h"
#include "windows/datesle.h"
#include "windows/kellistbox.h"
#include "core/window_keys.h"
namespace {

using Items = menus::KELQueryMenu;
using querytest::QueryView;
using querytest::SearchingQuery;

TEST_F(QueryView, EachFilterCriterionAndTheTopicsWithAndOr) {
  const Date today = Date::today();
  struct Case {
    const char* name;
    std::vector<int> categories;
    Date start, end;
    const char* source;
    std::vector<int> topics;  // rows of the topics list, 0-based
    bool orTopics;
    const char* listed;
  };
  const Case cases[] = {
      {"category 1", {1}, {}, {}, "", {}, false, "000002,000001"},
      {"categories 1 and 3 both", {1, 3}, {}, {}, "", {}, false, "000001"},
      {"start date on the edit date", {}, today - 5, {}, "", {}, false, "000005,000004,000003,000002"},
      {"end date on the edit date", {}, {}, today - 5, "", {}, false, "000002,000001"},
      {"source prefix", {}, {}, {}, "the", {}, false, "000001"},
      {"topics with AND", {}, {}, {}, "", {0, 1}, false, "000001"},
      {"topics with OR", {}, {}, {}, "", {0, 1}, true, "000003,000002,000001"},
  };
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n : c.categories) query->categoryBox(n)->setChecked(true);
    query->_SLE_FILTERDATESTART->VALUE(c.start);
    query->_SLE_FILTERDATEEND->VALUE(c.end);
    query->_CBOX_FILTERSOURCE->setEditText(QString::fromLatin1(c.source));
    for (int row : c.topics) query->_LBOX_FILTERATTRIBUTES->item(row)->setSelected(true);
    (c.orTopics ? query->_RB_OR : query->_RB_AND)->setChecked(true);
    ASSERT_TRUE(query->queryMenu()->choose(Items::FILTERSET));
    EXPECT_EQ(listed(query), c.listed);
    EXPECT_EQ(query->caption(), "QUERY VIEW for Notes Library - FILTERED VIEW");
    EXPECT_EQ(run_.status(), WINNOTESQUERY::FILTEROKTEXT);
    EXPECT_FALSE(query->_SLE_SEEKDATENOTE->isEnabled());
    ASSERT_TRUE(query->queryMenu()->choose(Items::FILTERCLEAR));
    EXPECT_EQ(listed(query), "000005,000004,000003,000002,000001");
    EXPECT_EQ(query->caption(), "QUERY VIEW for Notes Library - FULL VIEW");
    EXPECT_EQ(run_.status(), WINNOTESQUERY::ENTIRETEXT);
    EXPECT_FALSE(query->categoryBox(1)->isChecked());
    EXPECT_TRUE(query->_LBOX_FILTERATTRIBUTES->selectedItems().isEmpty());
    EXPECT_TRUE(query->_SLE_SEEKDATENOTE->isEnabled());
  }

  // Nothing matches: the full view again, the controls reset.
  query->categoryBox(4)->setChecked(true);
  query->categoryBox(1)->setChecked(true);
  query->FILTERSET();
  EXPECT_EQ(run_.status(), WINNOTESQUERY::FILTERFAILTEXT);
  EXPECT_EQ(query->caption(), "QUERY VIEW for Notes Library - FULL VIEW");
  EXPECT_FALSE(query->categoryBox(4)->isChecked());
  EXPECT_EQ(listed(query), "000005,000004,000003,000002,000001");
}

// A date box clicked anywhere and typed into fills its mask from the first place; a date typed
// wrong sets no filter and says so.
TEST_F(QueryView, DatesTypedIntoTheFilterBoxFillItsMaskAndAMalformedOneSetsNoFilter) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  shell().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shell()));
  DATESLE* box = query->_SLE_FILTERDATESTART;
  std::string digits;  // the date five days back, as the user types it
  for (char c : (Date::today() - 5).text())
    if (c >= '0' && c <= '9') digits += c;
  struct Case {
    const char* what;
    std::string typed;
    std::string shown;
    bool filters;
  } cases[] = {
      {"a whole date", digits, (Date::today() - 5).text(), true},
      {"month 13, day 45", "134524", "13/45/24", false},
      {"the year left out", "0911", "09/11/  ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(box->displayText().toStdString(), "  /  /  ");
    // Clicked past the blank mask, as the user did.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    QTest::keyClicks(box, QString::fromStdString(c.typed));
    EXPECT_EQ(box->displayText().toStdString(), c.shown);
    run_.app->MSG24("before");
    ASSERT_TRUE(query->queryMenu()->choose(Items::FILTERSET));
    if (c.filters) {
      EXPECT_EQ(run_.status(), WINNOTESQUERY::FILTEROKTEXT);
      EXPECT_EQ(listed(query), "000005,000004,000003,000002");
      ASSERT_TRUE(query->queryMenu()->choose(Items::FILTERCLEAR));
      continue;
    }
    EXPECT_EQ(run_.status(),
              "START DATE is not a valid date: " + text::trimRight(c.shown) + " (" + runtime::dateFormat() + ")");
    EXPECT_EQ(query->caption(), "QUERY VIEW for Notes Library - FULL VIEW");
    EXPECT_EQ(listed(query), "000005,000004,000003,000002,000001");
    EXPECT_TRUE(query->_SLE_SEEKDATENOTE->isEnabled());
    EXPECT_EQ(box->window()->focusWidget(), box);
    EXPECT_EQ(box->displayText().toStdString(), c.shown);  // kept to be mended
    box->VALUE(Date());
  }
}

TEST_F(QueryView, SetFilterTakesEveryCriterionFromTheControlsAndKeepsTheSearchUntilCleared) {
  SearchingQuery* query = openSearching();
  ASSERT_NE(query, nullptr);
  // A date filter, then the date emptied and a category set: the old date no longer filters.
  query->_SLE_FILTERDATESTART->VALUE(Date::today() - 1);
  query->FILTERSET();
  EXPECT_EQ(listed(query), "000005,000004");
  query->_SLE_FILTERDATESTART->VALUE(Date());
  query->categoryBox(2)->setChecked(true);
  query->FILTERSET();
  EXPECT_EQ(listed(query), "000003,000001");
  query->FILTERCLEAR();

  // A search for two words (two blanks between them), then a category: both conditions hold.
  query->answer = SEARCHREQUEST{"war  peace", false, false, true};
  ASSERT_TRUE(query->queryMenu()->choose(Items::FILESEARCH));
  EXPECT_EQ(query->caption(), "QUERY VIEW for Notes Library - SEARCHED VIEW { \"war\", \"peace\" }");
  EXPECT_EQ(listed(query), "000001");
  EXPECT_EQ(run_.status(), KELQUERY::SEARCHEDTEXT);
  query->categoryBox(2)->setChecked(true);
  query->FILTERSET();
  EXPECT_EQ(listed(query), "000001");
  query->categoryBox(2)->setChecked(false);
  query->FILTERSET();  // no criterion left in the controls: the search alone still holds
  EXPECT_EQ(listed(query), "000001");
  query->FILTERCLEAR();
  EXPECT_EQ(listed(query), "000005,000004,000003,000002,000001");
  EXPECT_TRUE(query->notes()->SEARCHARRAY.empty());

  // A search that finds nothing, or a cancelled one, changes nothing.
  query->answer = SEARCHREQUEST{"nowhere", false, false, true};
  query->FILESEARCH();
  EXPECT_EQ(run_.status(), WINNOTESQUERY::SEARCHFAILTEXT);
  query->answer.reset();
  query->FILESEARCH();
  EXPECT_EQ(run_.status(), WINNOTESQUERY::SEARCHFAILTEXT);
  EXPECT_EQ(query->caption(), "QUERY VIEW for Notes Library - FULL VIEW");
}

TEST_F(QueryView, TheSearchDialogNamesTheFieldsAndItsWordsNarrowTheView) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  testing_gui::onNextModal([](QWidget* dialog) {
    auto* words = dialog->findChild<QLineEdit*>(QStringLiteral("_SLE_SEARCHFOR"));
    ASSERT_NE(words, nullptr);
    QTest::keyClicks(words, "diary");
    testing_gui::clickNamed(dialog, "_PB_SEARCH");
  });
  ASSERT_TRUE(query->queryMenu()->choose(Items::FILESEARCH));
  EXPECT_EQ(listed(query), "000003");
  EXPECT_EQ(query->caption(), "QUERY VIEW for Notes Library - SEARCHED VIEW { \"diary\" }");
  testing_gui::onNextModal([](QWidget* dialog) { testing_gui::clickNamed(dialog, "_PB_CANCEL"); });
  query->FILESEARCH();
  EXPECT_EQ(run_.status(), WINNOTESQUERY::SEARCHFAILTEXT);
  EXPECT_EQ(listed(query), "000003");  // the previous view stays
}

// A search of every note takes seconds on a busy machine: it runs under the busy pointer, and
// the dialog asking its words stands under the arrow.
TEST_F(QueryView, TheSearchRunsUnderTheBusyPointer) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  query->showMode(0);
  BusyWatch<WINNOTESQUERY> watch;
  testing_gui::onNextModal([](QWidget* dialog) {
    auto* words = dialog->findChild<QLineEdit*>(QStringLiteral("_SLE_SEARCHFOR"));
    ASSERT_NE(words, nullptr);
    QTest::keyClicks(words, "diary");
    QTest::keyClick(words, Qt::Key_Return);
  });
  QTest::keyClick(shell().windowHandle(), Qt::Key_S, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_EQ(listed(query), "000003");
  EXPECT_TRUE(watch.seen);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QueryView, TagAllInAFilteredViewTheTaggedViewAndTheEncryptedNote) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  // Tag All tags only the listed notes (category 1: notes 1 and 2).
  query->categoryBox(1)->setChecked(true);
  query->FILTERSET();
  ASSERT_TRUE(query->queryMenu()->choose(Items::TAGON));
  EXPECT_EQ(onDisk(1, "TAG"), "X");
  EXPECT_EQ(onDisk(2, "TAG"), "X");
  EXPECT_EQ(onDisk(4, "TAG"), "");
  ASSERT_TRUE(query->queryMenu()->choose(Items::TAGOFF));
  EXPECT_EQ(onDisk(1, "TAG"), "");
  EXPECT_EQ(onDisk(3, "TAG"), "X");  // outside the filter: kept

  // No tagged note among the listed ones: the view stays as it was.
  ASSERT_TRUE(query->queryMenu()->choose(Items::TAGSHOW));
  EXPECT_EQ(run_.status(), KELQUERY::NOTAGGEDTEXT);
  EXPECT_FALSE(query->TAGSTATEON);
  EXPECT_TRUE(query->queryMenu()->isEnabled(Items::TAGON));
  query->FILTERCLEAR();

  // The tagged view and back to the order and note that were current.
  ASSERT_TRUE(query->queryMenu()->choose(Items::FILEPAGEDOWN));
  ASSERT_EQ(current(query), "000001");
  ASSERT_TRUE(query->queryMenu()->choose(Items::TAGSHOW));
  EXPECT_TRUE(query->TAGSTATEON);
  EXPECT_EQ(run_.status(), KELQUERY::TAGGEDTEXT);
  EXPECT_EQ(listed(query), "000003,000005");
  EXPECT_FALSE(query->queryMenu()->isEnabled(Items::TAGON));
  EXPECT_FALSE(query->queryMenu()->isEnabled(Items::FILTERSET));
  EXPECT_TRUE(query->queryMenu()->isChecked(Items::TAGSHOW));
  EXPECT_EQ(query->queryMenu()->action(Items::FILTERSET)->toolTip().toStdString(), WINNOTESQUERY::TAGGEDTIP);
  EXPECT_FALSE(query->_CBOX_SEEKSOURCE->isEnabled());
  EXPECT_TRUE(query->notes()->BINARYSTATE.EXISTS(data::KELSERVER::STATE_TAGGED));
  query->notes()->GOBOTTOM();
  ASSERT_TRUE(query->queryMenu()->choose(Items::TAGSHOW));
  EXPECT_FALSE(query->TAGSTATEON);
  EXPECT_EQ(current(query), "000001");
  EXPECT_EQ(listed(query), "000005,000004,000003,000002,000001");
  EXPECT_TRUE(query->queryMenu()->isEnabled(Items::FILTERSET));
  EXPECT_FALSE(query->notes()->BINARYSTATE.EXISTS(data::KELSERVER::STATE_TAGGED));

  // The encrypted note is never tagged by its toggle; the message shows once in a run.
  query->notes()->GOTO(4);
  query->RECORDTAG();
  EXPECT_EQ(run_.status(), QIVAPP::UNIQUEMESSAGE(1));
  shell().statusMessage("", 1);
  query->RECORDTAG();
  EXPECT_EQ(run_.status(), "");
  EXPECT_EQ(onDisk(4, "TAG"), "");
  // A plain note toggles, from the tag column's double click; Tag All tags the encrypted one.
  query->notes()->GOTO(2);
  query->BROWSERDOUBLECLICKACTION("tag");
  EXPECT_EQ(onDisk(2, "TAG"), "X");
  query->TAGGROUP(true);
  EXPECT_EQ(onDisk(4, "TAG"), "X");
}

}  // namespace
