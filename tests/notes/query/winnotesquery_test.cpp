// The query view on the started application over a small notes library with topics and links:
// plain, tagged and encrypted notes, one expired yesterday, one expiring today, others never.
// What the user sees (caption, status bar, current-note fields, boxes) and what reached the
// tables (tags, deletions, links, the archive file).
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
#include "tests/notes/shell/notes_fixture.h"
#include "tests/notes/query/query_view_fixture.h"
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
using querytest::dayOf;
using querytest::QueryView;
using querytest::SearchingQuery;

// Points the memo field of one record of the table far beyond the end of its memo file.
void pointMemoPastTheEnd(const std::string& table, uint32_t recno) {
  std::string bytes = readBytes(table);
  ASSERT_GT(bytes.size(), 32u);
  auto little = [&](size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
  };
  const uint32_t header = little(8, 2), length = little(10, 2);
  uint32_t offset = 1;  // the deletion flag
  for (size_t field = 32; field + 32 <= header && bytes[field] != 0x0D; field += 32) {
    const uint32_t width = static_cast<unsigned char>(bytes[field + 16]);
    if (bytes[field + 11] == 'M') {
      const size_t at = header + size_t(recno - 1) * length + offset;
      ASSERT_LE(at + width, bytes.size());
      bytes.replace(at, width, std::string(width - 7, ' ') + "9000000");
      writeBytes(table, bytes);
      return;
    }
    offset += width;
  }
  FAIL() << "no memo field in " << table;
}

TEST_F(QueryView, OpensNewestFirstWithItsCaptionMenuAndCurrentNote) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->caption(), "QUERY VIEW for Notes Library - FULL VIEW");
  EXPECT_EQ(listed(query), "000005,000004,000003,000002,000001");
  EXPECT_EQ(query->_SLE_SOURCE->text().toStdString(), "Internet page");
  EXPECT_EQ(query->_SLE_DATENOTE->text().toStdString(), Date::today().text());
  EXPECT_TRUE(shell().mainMenu()->isChecked(780));
  EXPECT_EQ(query->sortGroupValue(), "_RB_Top");
  EXPECT_TRUE(query->_RB_AND->isChecked());
  // The topics list shows the descriptions and hands back the values.
  ASSERT_EQ(query->_LBOX_FILTERATTRIBUTES->count(), 2);
  EXPECT_EQ(query->_LBOX_FILTERATTRIBUTES->GETITEMVALUE(2), "T00002MR");

  // The menu: captions with their keys, separators where the groups end.
  KELQUERYMENU* menu = query->queryMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->action(Items::FILEPAGEDOWN)->text().toStdString(), "Page &Down\tPage Down");
  EXPECT_EQ(menu->action(Items::TAGON)->text().toStdString(), "&Tag All\tCtrl+Alt+T");
  EXPECT_EQ(menu->accelerators().find(QKeySequence(Qt::Key_PageDown)).value_or(0), Items::FILEPAGEDOWN);
  EXPECT_EQ(menu->accelerators().find(QKeySequence(QStringLiteral("Ctrl+Alt+V"))).value_or(0), Items::TAGSHOW);

  // The user's help tips are on.
  EXPECT_EQ(query->_CBOX_FILTERSOURCE->toolTip().toStdString(),
            "SOURCE FILTER: Type or Select from Pull-down, then \"Set Notes Filter\" from Toolbar");
  EXPECT_EQ(query->sortGroupButton(2)->toolTip().toStdString(), "Scroll Topics to Middle-Top Sort Group");

  // A second request brings the same window forward; closing releases the button and closes
  // the view's own server, never the application's shared one.
  shell().NOTESQUERYAPP();
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 1);
  ASSERT_TRUE(query->closeWindow());
  EXPECT_FALSE(shell().mainMenu()->isChecked(780));
  ASSERT_NE(app().NOTESSERVER, nullptr);
  EXPECT_TRUE(app().NOTESSERVER->USED());
}

// Launch offers the current note's reference through the application's launch dialog.
TEST_F(QueryView, LaunchOffersTheCurrentNotesReference) {
  data::DS_NOTES& notes = *app().NOTESSERVER;
  ASSERT_TRUE(notes.GOTO(5));
  ASSERT_TRUE(notes.RLOCK(5));
  notes.FIELDPUT("NOTEMEMO", xbase::Value(std::string("read <URL>https://example.org/q</url> first")));
  notes.COMMIT();
  notes.UNLOCK(5);
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(current(query), "000005");
  std::string caption, expanded;
  testing_gui::onNextModal([&](QWidget* d) {
    caption = d->windowTitle().toStdString();
    expanded = d->findChild<QTextEdit*>(QStringLiteral("_MLE_ExpandedSource"))->toPlainText().toStdString();
    testing_gui::clickNamed(d, "_PB_CANCEL");
  });
  ASSERT_TRUE(query->queryMenu()->choose(Items::RECORDLAUNCH));
  EXPECT_EQ(caption, "WEB LAUNCH");
  EXPECT_EQ(expanded, "https://example.org/q");
}

// An enciphered note's stored text is never searched for a reference nor shown: launch offers
// only its source, as a file for an enciphered file note, and names nothing for any other.
TEST_F(QueryView, LaunchOfAnEncipheredNoteOffersOnlyItsSource) {
  struct Case {
    double type;
    const char* source;
    bool dialog;
  } cases[] = {{2, "Secret", false}, {6, "/home/writer/plan.txt", true}};
  for (const Case& c : cases) {
    data::DS_NOTES& notes = *app().NOTESSERVER;
    ASSERT_TRUE(notes.GOTO(4));
    ASSERT_TRUE(notes.RLOCK(4));
    // Stored bytes that happen to read as markers around an address.
    notes.FIELDPUT("NOTEMEMO", xbase::Value(std::string("\x01<URL>https://hidden.example/</URL><FILE>/x</FILE>\xfe")));
    notes.FIELDPUT("NOTETYPE", xbase::Value(c.type));
    notes.FIELDPUT("SOURCE", xbase::Value(std::string(c.source)));
    notes.COMMIT();
    notes.UNLOCK(4);
    WINNOTESQUERY* query = open();
    ASSERT_NE(query, nullptr);
    query->notes()->GOTO(4);
    ASSERT_EQ(current(query), "000004");
    std::string caption, source, expanded;
    bool sourceChosen = false;
    if (c.dialog)
      testing_gui::onNextModal([&](QWidget* d) {
        caption = d->windowTitle().toStdString();
        source = d->findChild<QLineEdit*>(QStringLiteral("_SLE_Source"))->text().toStdString();
        expanded = d->findChild<QTextEdit*>(QStringLiteral("_MLE_ExpandedSource"))->toPlainText().toStdString();
        sourceChosen = d->findChild<QRadioButton*>(QStringLiteral("_RB_Source"))->isChecked();
        testing_gui::clickNamed(d, "_PB_CANCEL");
      });
    if (c.dialog) {
      ASSERT_TRUE(query->queryMenu()->choose(Items::RECORDLAUNCH));
      EXPECT_EQ(caption, "OPEN FILE");
      EXPECT_EQ(source, c.source);
      EXPECT_EQ(expanded, "");
      EXPECT_TRUE(sourceChosen);
    } else {
      ModalDriver unexpected;
      ASSERT_TRUE(query->queryMenu()->choose(Items::RECORDLAUNCH));
      EXPECT_TRUE(unexpected.seen.empty());
      EXPECT_EQ(run_.status(), "Note does not define URL or FILE");
    }
    query->closeWindow();
  }
}

// The grid's context menu, by the names of its items: the headings run nothing (no "not
// available" in the status bar), Tag/unTag flips the current note's tag in the table, the grid's
// options switch the grid.
TEST_F(QueryView, TheGridsContextMenuRunsTheViewsCommandsAndItsHeadingsNothing) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  using Popup = menus::PopupBrowserMenuFour;
  gui::Menu* menu = query->gridMenu();
  ASSERT_NE(menu, nullptr);
  for (int id : {Popup::DUMMY_NOTE_DETAIL, Popup::DUMMY_BROWSER_OPTIONS}) {
    shell().statusMessage("before", 1);
    ASSERT_TRUE(menu->choose(id));
    EXPECT_EQ(run_.status(), "before") << id;
  }
  const std::string code = current(query);
  const auto recno = static_cast<uint32_t>(std::stoul(code));
  const std::string tag = onDisk(recno, "TAG");
  ASSERT_TRUE(menu->choose(Popup::DUMMY___TAGF2UNTAG));
  EXPECT_NE(onDisk(recno, "TAG"), tag) << code;

  KELDATABROWSER* grid = query->browser();
  const bool lines = grid->LGRID(), bars = grid->LGREENBAR();
  ASSERT_TRUE(menu->choose(Popup::DUMMY___GRID_LINES));
  ASSERT_TRUE(menu->choose(Popup::DUMMY___GREENBAR));
  EXPECT_NE(grid->LGRID(), lines);
  EXPECT_NE(grid->LGREENBAR(), bars);
}

// A right click on a row makes that row's note current before its menu opens: Delete then asks
// about, and deletes, the note pointed at (it reached the note that was current before), in the
// view's grid and in its zoom list alike.
TEST_F(QueryView, ARightClickedRowIsTheOneTheMenuDeletes) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  app().CONFIRMDELETIONS = true;
  const char* const sources[] = {"Theory of War", "Other theory", "Book of days", "Secret", "Internet page"};
  ASSERT_TRUE(query->queryMenu()->choose(Items::WINDOWZOOM));
  auto* zoom = dynamic_cast<ABSTRACTZOOMWINDOW*>(query->ZOOMWINDOW.data());
  ASSERT_NE(zoom, nullptr);
  struct Case {
    const char* where;
    KELDATABROWSER* grid;
  };
  for (const Case& c : {Case{"the view's grid", query->browser()}, Case{"the zoom list", zoom->browser()}}) {
    SCOPED_TRACE(c.where);
    KELDATABROWSER* grid = c.grid;
    grid->window()->activateWindow();
    // The record of a row by the source its cells show.
    auto recordOfRow = [&](int row) -> uint32_t {
      QString shown;
      for (int column = 0; column < grid->model()->columnCount(); ++column)
        shown += grid->model()->index(row, column).data().toString() + QLatin1Char('|');
      for (uint32_t recno = 1; recno <= 5; ++recno)
        if (shown.contains(QLatin1String(sources[recno - 1]) + QLatin1Char('|'))) return recno;
      return 0;
    };
    const int rows = grid->model()->rowCount();
    const int currentRow = grid->currentIndex().row();
    int pointed = -1;
    for (int row = rows - 1; row >= 0 && pointed < 0; --row)
      if (row != currentRow && recordOfRow(row) != 0 && recordOfRow(row) != 4) pointed = row;
    ASSERT_GE(pointed, 0);
    const uint32_t recno = recordOfRow(pointed);
    const uint32_t before = std::stoul(current(query));
    ASSERT_NE(recno, before);
    const QRect cell = grid->visualRect(grid->model()->index(pointed, 1));
    ASSERT_TRUE(grid->viewport()->rect().contains(cell.center()));
    ModalDriver user({"&DELETE"});
    testing_gui::onNextPopup([](QWidget* popup) { QTest::keyClick(popup, Qt::Key_D); });
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell.center());
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, std::string("Delete Record for ") + sources[recno - 1] + "?");
    EXPECT_TRUE(testkit::deletedOnDisk(data_ + "NoteKeep.dbf", recno));
    EXPECT_FALSE(testkit::deletedOnDisk(data_ + "NoteKeep.dbf", before));
  }
}

TEST_F(QueryView, PagesByFiveAndNeverEndsPastTheLastNote) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  ASSERT_TRUE(query->queryMenu()->choose(Items::FILEPAGEDOWN));
  EXPECT_EQ(current(query), "000001");  // five notes: the last stays current
  EXPECT_FALSE(query->notes()->EOF());
  ASSERT_TRUE(query->queryMenu()->choose(Items::FILEGOTOP));
  EXPECT_EQ(current(query), "000005");
  ASSERT_TRUE(query->queryMenu()->choose(Items::FILEGOBOTTOM));
  EXPECT_EQ(current(query), "000001");
  EXPECT_EQ(query->_SLE_SOURCE->text().toStdString(), "Theory of War");
}

// What the grid shows, not what the server walks: after each command that changes the view the
// grid's rows are that view's, and the keys move over them only.
TEST_F(QueryView, TheGridShowsTheRowsOfTheViewEachCommandMakes) {
  SearchingQuery* query = openSearching();
  ASSERT_NE(query, nullptr);
  KELDATABROWSER* grid = query->browser();
  ASSERT_NE(grid, nullptr);
  auto gridRows = [&] {
    QApplication::processEvents();
    grid->viewport()->grab();
    std::string codes;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      codes += (codes.empty() ? "" : ",") + onDisk(grid->recordOfRow(r), "NOTECODE");
    return codes;
  };
  const std::string all = "000005,000004,000003,000002,000001";
  ASSERT_EQ(gridRows(), all);
  struct Step {
    const char* name;
    std::function<void()> command;
    const char* rows;
  } steps[] = {
      {"View Tagged", [&] { query->queryMenu()->choose(Items::TAGSHOW); }, "000003,000005"},
      {"View Tagged again", [&] { query->queryMenu()->choose(Items::TAGSHOW); }, "000005,000004,000003,000002,000001"},
      {"Set Filter",
       [&] {
         query->categoryBox(1)->setChecked(true);
         query->queryMenu()->choose(Items::FILTERSET);
       },
       "000002,000001"},
      {"Clear Filter", [&] { query->queryMenu()->choose(Items::FILTERCLEAR); }, "000005,000004,000003,000002,000001"},
      {"a text search",
       [&] {
         query->answer = SEARCHREQUEST{"war", false, false, true};
         query->queryMenu()->choose(Items::FILESEARCH);
       },
       "000003,000001"},
      {"Clear Filter after the search", [&] { query->queryMenu()->choose(Items::FILTERCLEAR); },
       "000005,000004,000003,000002,000001"},
      {"the seek source's order", [&] { query->EDITFOCUSCHANGE(query->_CBOX_SEEKSOURCE); },
       "000003,000005,000002,000004,000001"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.command();
    EXPECT_EQ(gridRows(), step.rows);
    EXPECT_EQ(onDisk(grid->recordOfRow(grid->currentRow()), "NOTECODE"), current(query));
  }

  // In the tagged view Down goes from the first tagged note to the second and no further.
  query->EDITFOCUSCHANGE(query->_SLE_SEEKDATENOTE);
  ASSERT_TRUE(query->queryMenu()->choose(Items::TAGSHOW));
  ASSERT_EQ(gridRows(), "000003,000005");
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Home);
  EXPECT_EQ(current(query), "000003");
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(current(query), "000005");
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(current(query), "000005");
}

// A library longer than the grid: the five columns fit beside the scroll bar with "Expires"
// whole, and End shows the last note under whole rows.
TEST_F(QueryView, ALongLibraryShowsEveryColumnAndWholeRows) {
  std::vector<testkit::Row> rows;
  for (int i = 0; i < 60; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 100 + i);
    rows.push_back({{"NOTECODE", std::string(code)},
                    {"SOURCE", "Source " + std::to_string(i)},
                    {"NOTEMEMO", std::string("a note long enough to be cut in its column ") + code},
                    {"DATENOTE", dayOf(Date::today() - 20 - i)},
                    {"DATENUKE", dayOf(Date::today() + 400)}});
  }
  appendShared(data_ + "NoteKeep.dbf", rows);
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  query->showMode(0);
  KELDATABROWSER* grid = query->browser();
  QApplication::processEvents();
  grid->viewport()->grab();
  ASSERT_TRUE(grid->ISVBARVISIBLE());
  const int last = grid->COLUMNCOUNT() - 1;
  ASSERT_EQ(grid->model()->headerData(last, Qt::Horizontal).toString(), QStringLiteral("Expires"));
  EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
  EXPECT_GE(grid->columnWidth(last),
            grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Expires")) + 6);
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_End);
  QApplication::processEvents();
  grid->viewport()->grab();
  const int lastRow = grid->model()->rowCount() - 1;
  EXPECT_EQ(current(query), "000159");  // the oldest note
  EXPECT_EQ(grid->rowViewportPosition(grid->rowAt(0)), 0);
  EXPECT_LE(grid->rowViewportPosition(lastRow) + grid->rowHeight(lastRow), grid->viewport()->height());
}

TEST_F(QueryView, TheNoteColumnColoursOnlyTheEncryptedPlaceholder) {
  DATACOLUMNNOTES column(30);
  EXPECT_EQ(column.CAPTION(), "Note");
  struct Case {
    const char* text;
    bool coloured;
  };
  for (const Case c :
       {Case{data::DS_NOTES::ENCRYPTED_TEXT, true}, Case{" *** not a secret", false}, Case{"plain", false}}) {
    CellPaint cell;
    cell.text = c.text;
    column.CELLTEXTCOLOR.reset();
    column.CELLCOLOR4NOTES(cell);
    EXPECT_EQ(column.CELLTEXTCOLOR.has_value(), c.coloured) << c.text;
  }
}

// One note whose memo pointer lies past the end of the memo file: its row says that its text is
// lost, in the words its window uses, and the other notes show theirs.
TEST_F(QueryView, TheNoteColumnSaysThatANotesTextIsLost) {
  const std::string table = sys::resolvePath(data::DS_NOTES::fileName());
  shell().APPEXITQUICK();
  pointMemoPastTheEnd(table, 3);
  run_.restart();
  ASSERT_TRUE(run_.start());
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  KELDATABROWSER* grid = query->browser();
  ASSERT_NE(grid, nullptr);
  QApplication::processEvents();
  grid->viewport()->grab();
  int column = -1;
  for (int c = 0; c < grid->model()->columnCount(); ++c)
    if (grid->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Note")) column = c;
  ASSERT_GE(column, 0);
  std::map<std::string, std::string> shown;
  for (int r = 0; r < grid->model()->rowCount(); ++r)
    shown[onDisk(grid->recordOfRow(r), "NOTECODE")] =
        grid->model()->data(grid->model()->index(r, column)).toString().toStdString();
  ASSERT_EQ(shown.size(), 5u);
  const std::string& lost = shown["000003"];
  EXPECT_EQ(lost.rfind(data::DS_NOTES::TEXT_LOST, 0), 0u) << lost;
  EXPECT_EQ(lost.rfind("TEXT LOST: the text of this note cannot be read (", 0), 0u) << lost;
  EXPECT_NE(lost.find("beyond the end"), std::string::npos) << lost;
  EXPECT_EQ(shown["000001"], "war and peace");
  EXPECT_EQ(shown["000002"], "peace only");
  EXPECT_EQ(shown["000004"], text::trimRight(data::DS_NOTES::ENCRYPTED_TEXT));
}

TEST_F(QueryView, TheZoomListSharesTheServerAndClosesWithTheView) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  ASSERT_TRUE(query->queryMenu()->choose(Items::WINDOWZOOM));
  ASSERT_TRUE(query->HASZOOMWINDOW);
  auto* zoom = dynamic_cast<ABSTRACTZOOMWINDOW*>(query->ZOOMWINDOW.data());
  ASSERT_NE(zoom, nullptr);
  ASSERT_NE(zoom->browser(), nullptr);
  EXPECT_EQ(zoom->browser()->SERVER(), query->notes());
  EXPECT_EQ(zoom->browser()->COLUMNCOUNT(), 4);
  ASSERT_TRUE(query->queryMenu()->choose(Items::WINDOWZOOM));
  EXPECT_EQ(query->ZOOMWINDOW.data(), zoom);  // the open one comes forward
  QPointer<ABSTRACTZOOMWINDOW> kept = zoom;
  ASSERT_TRUE(query->closeWindow());
  EXPECT_TRUE(kept.isNull() || kept->isClosing());
}

TEST_F(QueryView, DoubleClickOutsideTheTagColumnOpensTheNoteDetail) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  const WindowRegistrar detail(notesWindowInfo(windownames::WINNOTES));
  query->notes()->GOTO(3);
  query->BROWSERDOUBLECLICKACTION("SOURCE");
  EXPECT_GT(app().WINDOWMASTER->SIBFIND("N000003"), 0);
  EXPECT_EQ(onDisk(3, "TAG"), "X");  // no tag change
}

// Alt+T untags the current note in the tagged view: the note leaves the grid, and the footer
// and Alt+N follow the row that took its place; with none left, nothing is named or opened.
TEST_F(QueryView, UntaggedInTheTaggedViewTheFooterAndAltNFollowTheGrid) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  const WindowRegistrar detail(notesWindowInfo(windownames::WINNOTES));
  KELDATABROWSER* grid = query->browser();
  ASSERT_NE(grid, nullptr);
  QApplication::setActiveWindow(&shell());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell().activeChild() == query; }, 5000));
  query->EDITFOCUSCHANGE(query->_SLE_SEEKDATENOTE);
  ASSERT_TRUE(query->queryMenu()->choose(Items::TAGSHOW));
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Home);
  ASSERT_EQ(current(query), "000003");
  auto gridNote = [&]() -> std::string {
    QApplication::processEvents();
    const int row = grid->currentRow();
    return row < 0 || row >= grid->model()->rowCount() ? std::string() : onDisk(grid->recordOfRow(row), "NOTECODE");
  };

  QTest::keyClick(grid, Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(onDisk(3, "TAG"), "");
  EXPECT_EQ(gridNote(), "000005");
  EXPECT_EQ(query->_SLE_SOURCE->text().toStdString(), "Internet page");
  QTest::keyClick(grid, Qt::Key_N, Qt::AltModifier);
  EXPECT_GT(app().WINDOWMASTER->SIBFIND("N000005"), 0);
  EXPECT_EQ(app().WINDOWMASTER->SIBFIND("N000003"), 0) << "the untagged note opened";
  app().WINDOWMASTER->SIBDESTROY("N000005");
  QApplication::setActiveWindow(&shell());
  query->bringToFront();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell().activeChild() == query; }, 5000));

  // The last tagged note untagged: the list is empty, the footer names nothing, Alt+N says so.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(onDisk(5, "TAG"), "");
  EXPECT_EQ(gridNote(), "");
  EXPECT_EQ(query->_SLE_SOURCE->text().toStdString(), "");
  QTest::keyClick(grid, Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 1) << "a note window opened";
  EXPECT_EQ(run_.status(), WINNOTESQUERY::NONOTETEXT);
}

TEST_F(QueryView, TheOutlinerHandOffAsksForAModeOnlyWithoutAFilter) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  std::string caption;
  testing_gui::onNextModal([&caption](QWidget* dialog) {
    caption = dialog->windowTitle().toStdString();
    testing_gui::clickNamed(dialog, "_PB_EXIT");
  });
  shell().statusMessage("", 1);
  ASSERT_TRUE(query->queryMenu()->choose(Items::FILEXPORT));
  EXPECT_EQ(caption, WINNOTESQUERY::NOFILTERCAPTION);
  EXPECT_EQ(run_.status(), "");  // left without a mode: nothing opens
  // With a filter the listed notes go to the outliner at once, its notes panel filled.
  query->categoryBox(1)->setChecked(true);
  query->FILTERXPORT();
  auto* outliner = dynamic_cast<notes::OutlinerWindow*>(shell().WINOUTLINER.data());
  ASSERT_NE(outliner, nullptr);
  EXPECT_TRUE(outliner->LISTVIEWFILLED());
}

TEST_F(QueryView, TheSavedDesktopOpensTheQueryView) {
  app().AUTOOPENWINDOWS = windowkeys::N_QUERY;
  app().AUTOOPENQUICKLIST = false;
  app().AUTOWINDOWSOPEN();
  ASSERT_NE(registered(), nullptr);
  EXPECT_EQ(registered()->caption(), "QUERY VIEW for Notes Library - FULL VIEW");
}

TEST_F(QueryView, StatisticsCountTheListedNotes) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  {
    ModalDriver user({"&OK"});
    ASSERT_TRUE(query->queryMenu()->choose(Items::WINDOWSTATS));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, WINNOTESQUERY::STATSCAPTION);
    EXPECT_EQ(user.seen[0].text, "Notes in Library: 5, Tagged: 2, Expired: 1");
  }
  query->categoryBox(2)->setChecked(true);
  query->FILTERSET();
  ModalDriver user({"&OK"});
  query->WINDOWSTATS();
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].text, "Notes in Filtered Library View: 2, Tagged: 1, Expired: 0");
}

TEST_F(QueryView, PrintOpensTheOutputDialogOverTheView) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  std::string title;
  testing_gui::onNextModal([&title](QWidget* dialog) {
    title = dialog->windowTitle().toStdString();
    testing_gui::clickNamed(dialog, "_PB_CANCEL");
  });
  ASSERT_TRUE(query->queryMenu()->choose(Items::FILEPRINT));
  EXPECT_EQ(title, "QIV Scrivlane Output Options");
  EXPECT_EQ(listed(query), "000005,000004,000003,000002,000001");
}

TEST_F(QueryView, GroupDeletionOfExpiredNotesWithArchive) {
  // The expired note in two categories and with two topics.
  appendShared(data_ + "Attribs.dbf", {{{"NOTECODE", std::string("000002")}, {"SYSCODE", std::string("T00002")}}});
  {
    xbase::DBSERVER notes(data_ + "NoteKeep.dbf", true);
    ASSERT_TRUE(notes.GOTO(2) && notes.RLOCK(2) && notes.FIELDPUT("CATEGORY", 3.0) && notes.COMMIT());
    notes.UNLOCK();
  }
  app().CATEGORYARRAY = {{"Person: who said it", "01"}, {"Book", "02"}, {"Internet", "03"}, {"Other", "04"}};
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  const std::string archives = app().DATAMASTER->PATHARC();
  testing_gui::onNextModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), DLGFILEDELETE::CAPTION);
    dialog->findChild<QCheckBox*>(QStringLiteral("_CK_ARCHIVE"))->setChecked(true);
    testing_gui::clickNamed(dialog, "_PB_DELETE");
  });
  ASSERT_TRUE(query->queryMenu()->choose(Items::FILEDELETE));
  EXPECT_EQ(query->DELETETYPE, "EY");
  EXPECT_TRUE(testkit::deletedOnDisk(data_ + "NoteKeep.dbf", 2));   // expired yesterday
  EXPECT_FALSE(testkit::deletedOnDisk(data_ + "NoteKeep.dbf", 3));  // expires today
  EXPECT_FALSE(testkit::deletedOnDisk(data_ + "NoteKeep.dbf", 1));  // never expires
  EXPECT_EQ(testkit::liveRows(data_ + "Attribs.dbf", {"NOTECODE", "SYSCODE"}),
            (std::vector<std::string>{"000001|T00001", "000001|T00002", "000003|T00002"}));
  EXPECT_EQ(listed(query), "000005,000004,000003,000001");
  // One archive file holding the deleted note's entry.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(archives)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_NE(bytes.str().find("    Source: Other theory\r\n"
                             "Categories: Person, Book\r\n"
                             "    Topics: Alpha topic / Beta topic\r\n"
                             "peace only\r\n"),
            std::string::npos)
      << bytes.str();

  // EXIT deletes nothing.
  testing_gui::onNextModal([](QWidget* dialog) { testing_gui::clickNamed(dialog, "_PB_CANCEL"); });
  query->FILEDELETE();
  EXPECT_EQ(query->DELETETYPE, "");
  EXPECT_EQ(listed(query), "000005,000004,000003,000001");
}

TEST_F(QueryView, DeletionDialogHandsBackItsCode) {
  struct Case {
    bool tagged;
    bool archive;
    const char* code;
  };
  for (const Case c : {Case{false, false, "EN"}, Case{true, true, "TY"}, Case{true, false, "TN"}}) {
    std::string code = "?";
    DLGFILEDELETE dialog(&shell(), code);
    EXPECT_EQ(testing_gui::captionOverflows(&dialog), std::vector<std::string>{});
    EXPECT_TRUE(dialog._RB_EXPIRED->isChecked());
    EXPECT_FALSE(dialog._CK_ARCHIVE->isChecked());
    EXPECT_EQ(dialog._RB_TAGGED->text().toStdString(), "All &Tagged Notes in Scrivlane List");
    if (c.tagged) dialog._RB_TAGGED->setChecked(true);
    dialog._CK_ARCHIVE->setChecked(c.archive);
    dialog._PB_DELETE();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(dialog.result(), 1);
  }
}

TEST_F(QueryView, SeekByTypingAndByDateSwitchTheOrder) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  query->_CBOX_SEEKSOURCE->setFocus();
  query->EDITFOCUSCHANGE(query->_CBOX_SEEKSOURCE);
  QTest::keyClicks(query->_CBOX_SEEKSOURCE->lineEdit(), "bo");
  EXPECT_EQ(current(query), "000003");
  EXPECT_EQ(listed(query), "000003,000005,000002,000004,000001");  // by source now

  query->EDITFOCUSCHANGE(query->_SLE_SEEKDATENOTE);
  EXPECT_EQ(query->_CBOX_SEEKSOURCE->currentText().toStdString(), "");
  query->_SLE_SEEKDATENOTE->setText(QString::fromStdString((Date::today() - 3).text()));
  query->_SLE_SEEKDATENOTE->setModified(true);
  query->EDITCHANGE(query->_SLE_SEEKDATENOTE);
  EXPECT_EQ(current(query), "000003");
  EXPECT_EQ(query->_SLE_SOURCE->text().toStdString(), "Book of days");
}

// The seek list offers the remembered sources, never an empty row; a source chosen from it by
// the mouse stands the grid on its note, in the source order the seek box's focus chose.
TEST_F(QueryView, TheSeekListOffersOnlyRememberedSourcesAndChoosingOneSeeksIt) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  shell().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shell()));
  for (const char* source : {"Book of days", "Internet page"})
    query->_CBOX_FILTERSOURCE->FILLARRAYADJUST(source, {"SS"});
  query->_CBOX_FILTERSOURCE->setEditText(QString());
  COMBOBOXREG* seek = query->_CBOX_SEEKSOURCE;
  QTest::mouseClick(seek, Qt::LeftButton, {}, QPoint(seek->width() - 6, seek->height() / 2));
  QAbstractItemView* list = seek->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
  ASSERT_EQ(seek->count(), 2);
  EXPECT_EQ(seek->itemText(0), QStringLiteral("Internet page"));
  EXPECT_EQ(seek->itemText(1), QStringLiteral("Book of days"));
  const QRect row = list->visualRect(list->model()->index(1, 0));
  // The list takes no click in the first moment after it opened, as for the user.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
  QApplication::processEvents();
  EXPECT_EQ(seek->currentText(), QStringLiteral("Book of days"));
  EXPECT_EQ(current(query), "000003");
  EXPECT_EQ(query->_SLE_SOURCE->text().toStdString(), "Book of days");
  EXPECT_EQ(order(query), "SOURCE");
}

TEST_F(QueryView, SortGroupButtonsScrollTheTopicsToTheNextGroupThatHasOne) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(query->TOPICSGOTO("M"));  // no "M" topic: the first "R" one
  EXPECT_TRUE(query->TOPICSGOTO("D"));
  EXPECT_FALSE(query->TOPICSGOTO("W"));
}

TEST_F(QueryView, RefreshMessagesAndTheRefreshByKey) {
  WINNOTESQUERY* query = open();
  ASSERT_NE(query, nullptr);
  app().ATTRIBUTESARRAY.push_back({"Gamma topic", "T00003MW"});
  app().WINDOWMASTER->SIBMESSAGEWRITE(windowkeys::NOTE, 4);
  query->FOCUSCHANGE();
  EXPECT_EQ(query->_LBOX_FILTERATTRIBUTES->count(), 3);
  // A note deleted elsewhere: the refresh by key leaves the view on a live note.
  query->notes()->GOTO(1);
  app().NOTESSERVER->GOTO(1);
  app().NOTESSERVER->DELETE();
  app().NOTESSERVER->COMMIT();
  app().WINDOWMASTER->SIBREFRESH(windowkeys::N_QUERY);
  EXPECT_FALSE(query->notes()->DELETED());
}

// A scrambled index does not open at all; a count the file does not hold opens, and only the
// start's finding keeps the view's server (and the engine's index catch-up) off it.
TEST(QueryViewOfADamagedTable, SaysWhyItCannotOpenAndLeavesNoWindowAndNoPressedButton) {
  StartedApplication run;
  ASSERT_TRUE(run.start());
  const std::string notes = sys::resolvePath(data::DS_NOTES::fileName());
  run.shell().APPEXITQUICK();
  std::map<std::string, std::string> healthy;
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    healthy[damage::companion(notes, ext)] = readBytes(damage::companion(notes, ext));
  for (const damage::Kind kind : {damage::Kind::IndexScrambled, damage::Kind::RecordCount}) {
    SCOPED_TRACE(static_cast<int>(kind));
    for (const auto& [file, bytes] : healthy) writeBytes(file, bytes);
    ASSERT_TRUE(damage::apply(notes, kind));
    std::map<std::string, std::string> damaged;
    for (const auto& [file, bytes] : healthy) damaged[file] = readBytes(file);
    run.restart();
    {
      ModalDriver user({"&OK"});  // the start's box names the table
      ASSERT_TRUE(run.start());
    }
    std::vector<SeenBox> seen;
    {
      ModalDriver user({"&OK"});
      EXPECT_TRUE(run.shell().routeAccelerator(QKeySequence(QStringLiteral("Alt+Q"))));
      seen = user.seen;
    }
    ASSERT_EQ(seen.size(), 1u);
    const std::string named = std::filesystem::path(notes).filename().string();
    EXPECT_EQ(seen[0].text.rfind(named + " could not be opened, so this window cannot open.\n", 0), 0u) << seen[0].text;
    EXPECT_NE(seen[0].text.find("REINDEX"), std::string::npos) << seen[0].text;
    EXPECT_EQ(run.app->WINDOWMASTER->COUNT(), 0);
    EXPECT_FALSE(run.shell().mainMenu()->isChecked(menus::QIVMainMenu::NOTESQUERYAPP));
    run.shell().APPEXITQUICK();
    for (const auto& [file, bytes] : damaged)
      EXPECT_TRUE(readBytes(file) == bytes) << file << " was written while damaged";
  }
  for (const auto& [file, bytes] : healthy) writeBytes(file, bytes);
}

}  // namespace
