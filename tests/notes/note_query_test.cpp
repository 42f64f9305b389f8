// The note windows with the query view beside them: a note enciphered and deciphered in its
// window shows at once in the view's grid, notes opened from the view stay in view while the
// focus passes through them, and a note saved in its window takes the row in the view's
// collected rows that collecting them again would give it.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>

#include "browse/browser_model.h"
#include "browse/keldatabrowser.h"
#include "core/date.h"
#include "data/datamaster.h"
#include "notes/query/winnotesquery.h"
#include "resources/menus/KELQueryMenu.h"
#include "tests/notes/note/note_windows_fixture.h"
#include "core/window_keys.h"

namespace {

using namespace notetest;

// Enciphering reaches the query view at once: its grid shows the placeholder without the view
// being brought forward, and the text again after deciphering. After each toggle, the Encrypt
// button pressed as a user presses it, the note window shows its state as stored: the button
// down only while the note is enciphered (also when the toggle went nowhere), the expiry period
// open only for a note that is not kept forever.
TEST_F(NoteWindows, EncipheringReachesTheQueryViewAtOnceAndTheWindowShowsItsStoredState) {
  const std::string kept = saveNewNote(QStringLiteral("Kept"), QStringLiteral("kept forever"));
  WINNOTES* adding = addNew();
  ASSERT_NE(adding, nullptr);
  typeSource(adding, QStringLiteral("Expiring"));
  typeMemo(adding, QStringLiteral("gone next year"));
  QTest::mouseClick(adding->_CK_KEEPFOREVER, Qt::LeftButton);
  ASSERT_TRUE(choose(adding, Items::RECORDSAVE));
  const std::string expiring = adding->MASTERCODE;

  shell().NOTESQUERYAPP();
  const uint16_t at = app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY);
  auto* query = at ? dynamic_cast<WINNOTESQUERY*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  ASSERT_NE(query, nullptr);
  KELDATABROWSER* grid = query->browser();
  // The Note cell of the note's row, as the grid shows it.
  auto noteCell = [&](const WINNOTES* w) {
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      if (grid->recordOfRow(r) == w->LOCKREC) return grid->cellText(r, 2);
    return std::string("<no row>");
  };
  auto press = [](WINNOTES* w) {
    w->showMode(0);
    w->detailMenu()->action(Items::RECORDENCRYPT)->trigger();
    QApplication::processEvents();
  };
  struct Case {
    std::string code;
    const char* memo;
    bool keptForever;
  } cases[] = {{kept, "kept forever", true}, {expiring, "gone next year", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memo);
    WINNOTES* w = openNote(c.code);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(noteCell(w), c.memo);
    answerPassword();
    press(w);
    ASSERT_TRUE(w->ISENCRYPTED());
    EXPECT_EQ(noteCell(w), data::DS_NOTES::ENCRYPTED_TEXT);
    EXPECT_TRUE(w->detailMenu()->isChecked(Items::RECORDENCRYPT));
    press(w);  // the automatic form: no question
    ASSERT_FALSE(w->ISENCRYPTED());
    EXPECT_EQ(noteCell(w), c.memo);
    EXPECT_FALSE(w->detailMenu()->isChecked(Items::RECORDENCRYPT));
    EXPECT_EQ(w->_CK_KEEPFOREVER->isChecked(), c.keptForever);
    EXPECT_EQ(w->_CBOX_DAYSKEEP->isEnabled(), !c.keptForever);
    // Held elsewhere: nothing stored, the button back up.
    {
      xbase::DBSERVER other(data::DS_NOTES::fileName(), true);
      ASSERT_TRUE(other.RLOCK(w->LOCKREC));
      answerPassword();
      press(w);
      other.UNLOCK(w->LOCKREC);
    }
    EXPECT_FALSE(w->ISENCRYPTED());
    EXPECT_FALSE(w->detailMenu()->isChecked(Items::RECORDENCRYPT));
    EXPECT_EQ(w->_CBOX_DAYSKEEP->isEnabled(), !c.keptForever);
  }
}

// A program's fill never counts as the user's change. A hundred notes of varied fields (sources
// the remembered list holds as they are, in other capitals or not at all; one line or many,
// leading blanks, 1252 letters; categories, expiry, tag, topics, enciphered ones), each opened
// from the query view with Note Detail while the focus passes through every control of the
// window, as the shell, the window manager and a user looking around move it: every one stays
// in VIEW, showing what is stored, with nothing locked and no edit counted.
TEST_F(NoteWindows, AHundredNotesOpenedFromTheQueryViewAllStayInView) {
  const char* sources[] = {"Theory of War",
                           "a",
                           "Caf\xe9 society \x80 100",
                           "  leading blanks",
                           "Fifty characters long source name for the box ok.",
                           "book of days"};
  const char* memos[] = {"war and peace",
                         "line one\r\nline two\r\n\r\nline four",
                         "  indented text",
                         "tab\there",
                         "\xe9t\xe9 \x93quoted\x94",
                         ""};
  const std::string longMemo(3000, 'x');
  std::vector<testkit::Row> rows;
  for (int i = 0; i < 100; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 100 + i);
    const std::string source = std::string(sources[i % 6]) + (i % 6 == 4 ? "" : " " + std::to_string(i % 9));
    const std::string memo = i % 6 == 5 ? longMemo : std::string(memos[i % 6]);
    testkit::Row row{{"NOTECODE", std::string(code)},
                     {"SOURCE", source},
                     {"NOTEMEMO", memo},
                     {"NOTETYPE", double(i % 10 == 7 ? 2 : (i % 10 == 3 ? 4 : 0))},
                     {"CATEGORY", double(i % 16)},
                     {"DATENOTE", xbase::Date::fromDtos((::Date::today() - i).dtos())},
                     {"DAYSKEEP", std::string(i % 3 == 0 ? "30" : (i % 3 == 1 ? "365" : "17"))},
                     {"TAG", std::string(i % 4 == 0 ? "X" : " ")}};
    if (i % 2 == 1) row.push_back({"DATENUKE", xbase::Date::fromDtos((::Date::today() + i).dtos())});
    rows.push_back(std::move(row));
  }
  const std::string data = app().DATAMASTER->PATHDATA();
  appendShared(data + "NoteKeep.dbf", rows);
  std::vector<testkit::Row> links;
  for (int i = 0; i < 100; i += 3)
    links.push_back({{"NOTECODE", xbase::textOf(rows[size_t(i)][0].second)},
                     {"SYSCODE", std::string(i % 2 ? "000001" : "000003")}});
  appendShared(data + "Attribs.dbf", links);

  shell().NOTESQUERYAPP();
  const uint16_t at = app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY);
  auto* query = at ? dynamic_cast<WINNOTESQUERY*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  ASSERT_NE(query, nullptr);
  shell().activateWindow();
  QApplication::setActiveWindow(&shell());
  for (uint32_t recno = 1; recno <= 100; ++recno) {
    const testkit::Row& row = rows[recno - 1];
    const std::string code = xbase::textOf(row[0].second);
    const std::string source = text::trim(xbase::textOf(row[1].second));
    SCOPED_TRACE(code + " \"" + source + "\"");
    // The remembered sources hold this one as it is, in capitals, or (every third) not at all;
    // never as the first entry, which the box would show chosen.
    if (recno % 3 == 1) query->_CBOX_SEEKSOURCE->FILLARRAYADJUST(source, {"DS", "FS"});
    if (recno % 3 == 2) query->_CBOX_SEEKSOURCE->FILLARRAYADJUST(text::upper(source), {"DS", "FS"});
    query->_CBOX_SEEKSOURCE->FILLARRAYADJUST("Another source", {"DS", "FS"});
    ASSERT_TRUE(query->notes()->GOTO(recno));
    query->showMode(0);
    ASSERT_TRUE(query->queryMenu()->choose(menus::KELQueryMenu::WINDOWDETAIL));
    WINNOTES* w = window("N" + code);
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    // The focus goes round the window's controls and back to the query view.
    for (QWidget* control = w->_CBOX_SOURCE; control;) {
      control->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      QWidget* next = control->nextInFocusChain();
      control = next && next != w->_CBOX_SOURCE && w->isAncestorOf(next) ? next : nullptr;
    }
    query->showMode(0);
    query->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
    const bool enciphered = std::get<double>(row[3].second) == 2;
    EXPECT_EQ(w->caption(), "\"" + source + "\" Detail: " + (enciphered ? "ENCRYPTED" : "VIEW"));
    EXPECT_EQ(w->sourceText(), source);
    EXPECT_TRUE(w->detailMenu()->isEnabled(Items::RECORDENCRYPT));
    EXPECT_FALSE(w->detailMenu()->isEnabled(Items::RECORDSAVE));
    EXPECT_EQ(app().EDITCOUNT, 0);
    ASSERT_TRUE(w->closeWindow());
    QApplication::processEvents();
  }
}

// A note saved in its window (opened by a double click on its row, typed into, saved by Ctrl+Alt+S)
// takes in the query view's searched rows the place collecting them again gives it, showing its
// new text, and the view reads no other rows than those it paints: the save dates the note
// today, so it moves to the top of the newest-first order, whether it still holds the word or not
// (the search's hits stay as found); a note the search did not find stays out, whatever it holds
// now; with a category filter beside the search, a note that loses the category leaves the view
// and one that gains it comes in.
TEST_F(NoteWindows, ASavedNoteTakesTheRowACollectionOfTheSearchedViewGivesItAndNothingElseIsRead) {
  constexpr int kNotes = 240;
  std::vector<testkit::Row> rows;
  for (int i = 0; i < kNotes; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 100 + i);
    rows.push_back({{"NOTECODE", std::string(code)},
                    {"SOURCE", "Source " + std::to_string(i)},
                    {"NOTEMEMO", (i % 7 == 0 ? "plain words " : "a quote ") + std::to_string(i)},
                    {"NOTETYPE", 0.0},
                    {"CATEGORY", double(i % 16)},
                    {"DATENOTE", xbase::Date::fromDtos((::Date::today() - 1 - i / 3).dtos())},
                    {"DAYSKEEP", std::string("30")},
                    {"TAG", std::string(" ")}});
  }
  appendShared(app().DATAMASTER->PATHDATA() + "NoteKeep.dbf", rows);

  shell().NOTESQUERYAPP();
  const uint16_t at = app().WINDOWMASTER->SIBFIND(windowkeys::N_QUERY);
  auto* query = at ? dynamic_cast<WINNOTESQUERY*>(app().WINDOWMASTER->siblings().windowAt(at)) : nullptr;
  ASSERT_NE(query, nullptr);
  KELDATABROWSER* grid = query->browser();
  ASSERT_NE(grid, nullptr);
  testing_gui::onNextModal([](QWidget* dialog) {
    auto* words = dialog->findChild<QLineEdit*>(QStringLiteral("_SLE_SEARCHFOR"));
    ASSERT_NE(words, nullptr);
    QTest::keyClicks(words, "quote");
    testing_gui::clickNamed(dialog, "_PB_SEARCH");
  });
  query->showMode(0);
  ASSERT_TRUE(query->queryMenu()->choose(menus::KELQueryMenu::FILESEARCH));
  QApplication::processEvents();
  const int hits = grid->model()->rowCount();
  ASSERT_EQ(hits, kNotes - (kNotes + 6) / 7);

  auto shownRows = [&] {
    std::vector<uint32_t> shown;
    for (int r = 0; r < grid->model()->rowCount(); ++r) shown.push_back(grid->recordOfRow(r));
    return shown;
  };
  auto rowOf = [&](uint32_t recno) {
    const std::vector<uint32_t> shown = shownRows();
    const auto found = std::find(shown.begin(), shown.end(), recno);
    return found == shown.end() ? -1 : int(found - shown.begin());
  };
  // The note opened from its row as the user opens it, or, when the view does not show it, by key.
  auto openFromView = [&](uint32_t recno) -> WINNOTES* {
    const int row = rowOf(recno);
    const std::string code = xbase::textOf(rows[recno - 1][0].second);
    if (row < 0) return openNote(code);
    query->showMode(0);
    const QModelIndex cell = grid->model()->index(row, 2);
    grid->scrollTo(cell);
    QApplication::processEvents();
    const QPoint point = grid->visualRect(cell).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
    QApplication::processEvents();
    return window("N" + code);
  };

  struct Case {
    const char* what;
    uint32_t recno;
    const char* memo;     // the new text, typed over the old
    bool toggleCategory;  // the first category box clicked in the note window
    bool filterCategory;  // the view filtered by the first category beside the search
    int row;              // where the note stands after the save; -1: not in the view
  } cases[] = {
      {"a hit edited", 100, "a quote edited", false, false, 0},
      // After the first among today's notes, which stand in the order of their records.
      {"a hit that no longer holds the word", 150, "nothing of that now", false, false, 1},
      {"a note the search did not find", 141, "a quote now too", false, false, -1},
      {"a hit of the category that loses it", 202, "a quote out of the category", true, true, -1},
      {"a hit that gains the category", 213, "a quote into the category", true, true, 2},
  };
  bool filtered = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.filterCategory && !filtered) {
      query->showMode(0);
      QTest::mouseClick(query->categoryBox(1), Qt::LeftButton);
      ASSERT_TRUE(query->queryMenu()->choose(menus::KELQueryMenu::FILTERSET));
      QApplication::processEvents();
      filtered = true;
    }
    const std::vector<uint32_t> before = shownRows();
    WINNOTES* w = openFromView(c.recno);
    ASSERT_NE(w, nullptr);
    typeMemo(w, QString());
    w->_MLE_NOTEMEMO->selectAll();
    typeText(w->_MLE_NOTEMEMO, QString::fromLatin1(c.memo));
    if (c.toggleCategory) QTest::mouseClick(w->_CK_CAT1, Qt::LeftButton);
    ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
    w->showMode(0);
    const uint64_t read = grid->model()->recordsRead();
    QTest::keyClick(shell().windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
    EXPECT_EQ(stored(xbase::textOf(rows[c.recno - 1][0].second)).memo, c.memo);
    QApplication::processEvents();
    grid->viewport()->repaint();
    // Only rows painted were read: collecting the view again reads every hit.
    EXPECT_LT(grid->model()->recordsRead() - read, uint64_t(hits / 2));
    const std::vector<uint32_t> shown = shownRows();
    EXPECT_EQ(rowOf(c.recno), c.row);
    if (c.row >= 0) {
      EXPECT_EQ(grid->cellText(c.row, 2), c.memo);
    }
    // Every other row where it was.
    std::vector<uint32_t> others = before;
    others.erase(std::remove(others.begin(), others.end(), c.recno), others.end());
    std::vector<uint32_t> shownOthers = shown;
    shownOthers.erase(std::remove(shownOthers.begin(), shownOthers.end(), c.recno), shownOthers.end());
    EXPECT_EQ(shownOthers, others);
    // The rows a collection of the view gives now.
    grid->REFRESH();
    EXPECT_EQ(shownRows(), shown);
    ASSERT_TRUE(w->closeWindow());
    QApplication::processEvents();
  }
}

}  // namespace
