// The note detail window on the started application: a new note saved with its topics,
// categories and expiry (and refused without leaving a record when its code cannot be taken,
// and never with a code the notes table holds already), edit, cancel, touch, tag and delete
// read back from NoteKeep.dbf and Attribs.dbf, the duplicate of an unsaved screen, two windows on
// the shared server, the focus messages, quick print and statistics on the window's own note, and
// the category boxes; a topic that cannot be linked, a double click on a topic of a note locked
// elsewhere, an expiry period the choices do not list and a located file whose path cannot be
// stored. What the window does with a note's text is in winnotes_text_test.cpp, what its keys do
// in winnotes_keys_test.cpp, its zoom window in winnotes_zoom_test.cpp.
#include <cstdlib>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include "core/date.h"
#include "core/keldate.h"
#include "data/ds_attributes.h"
#include "data/ds_syscodes.h"
#include "data/note_cipher.h"
#include "notes/shell/checkboximage.h"
#include "platform/gui/kelprintingdevice.h"
#include "platform/gui/resource_locator.h"
#include "platform/table/file_handle.h"
#include "tests/notes/note/note_windows_fixture.h"
#include "tests/support/desktop_opener_recorder.h"
#include "tests/support/damaged_tables.h"
#include "tests/notes/shell/url_recorder.h"
#include "tests/support/modal_driver.h"
#include "tests/support/pdf_text.h"
#include "core/window_keys.h"

namespace {

using namespace notetest;

std::string today() { return ::Date::today().dtos(); }

TEST_F(NoteWindows, ANewNoteIsSavedWithItsTopicsCategoriesAndExpiryAndTakesTheKeyOfItsCode) {
  WINNOTES* w = addNew();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->caption(), "ADD NEW Note to Notes Library");
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::ADDING);
  // Every topic available, sorted by sort group and then description as the code table sorts.
  EXPECT_EQ(shown(w->_LB_POSSIBLE), (std::vector<std::string>{"art", "Zoology", "Botany", "Art History"}));
  EXPECT_TRUE(shown(w->_LB_SELECTED).empty());
  EXPECT_TRUE(w->_CK_KEEPFOREVER->isChecked());
  EXPECT_EQ(w->_CBOX_DAYSKEEP->currentData().toString(), QStringLiteral("365"));
  EXPECT_FALSE(w->_CBOX_DAYSKEEP->isEnabled());
  EXPECT_FALSE(w->detailMenu()->ISENABLED(Items::RECORDADDNEW));
  EXPECT_FALSE(w->detailMenu()->ISENABLED(Items::DESTROY));

  // Nothing typed: the reason, and no record.
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(status(), "Add a Source");
  typeSource(w, QStringLiteral("My Book"));
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(status(), "Add a Note");
  EXPECT_EQ(noteRecords(), 0u);

  typeMemo(w, QStringLiteral("  first line"));
  QTest::keyClick(w->_MLE_NOTEMEMO, Qt::Key_Return);
  typeText(w->_MLE_NOTEMEMO, QStringLiteral("caf\u00e9\u00a0au lait  "));
  select(w->_LB_POSSIBLE, "art");
  select(w->_LB_POSSIBLE, "Botany");
  QTest::mouseClick(w->_PB_SELECT, Qt::LeftButton);
  EXPECT_EQ(shown(w->_LB_SELECTED), (std::vector<std::string>{"art", "Botany"}));
  EXPECT_EQ(shown(w->_LB_POSSIBLE), (std::vector<std::string>{"Zoology", "Art History"}));
  QTest::mouseClick(w->_CK_CAT1, Qt::LeftButton);
  QTest::mouseClick(w->_CK_CAT4, Qt::LeftButton);
  QTest::mouseClick(w->_CK_KEEPFOREVER, Qt::LeftButton);
  EXPECT_TRUE(w->_CBOX_DAYSKEEP->isEnabled());
  const int twoYears = w->_CBOX_DAYSKEEP->findData(QStringLiteral("730"));
  w->_CBOX_DAYSKEEP->setCurrentIndex(twoYears);
  emit w->_CBOX_DAYSKEEP->activated(twoYears);
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::ADDING);

  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(w->MASTERCODE, "000001");
  EXPECT_EQ(w->WINID, "N000001");
  EXPECT_EQ(window("N000001"), w);
  EXPECT_EQ(app().WINDOWMASTER->SIBFIND(windowkeys::N_ADDNEW), 0);
  EXPECT_EQ(w->caption(), "\"My Book\" Detail: VIEW");
  EXPECT_EQ(app().EDITCOUNT, 0);
  const Stored s = stored("000001");
  ASSERT_TRUE(s.found);
  EXPECT_EQ(s.source, "My Book");
  EXPECT_EQ(s.memo,
            "first line\r\ncaf\xe9\xa0"
            "au lait");  // trimmed, CR LF, the no-break space kept
  EXPECT_EQ(s.category, 9);
  EXPECT_EQ(s.daysKeep, "730");
  EXPECT_EQ(s.dateNote, today());
  EXPECT_EQ(s.dateNuke, (::Date::today() + 730).dtos());
  EXPECT_EQ(s.type, 0);
  EXPECT_EQ(links("000001"), (std::vector<std::string>{"000002", "000003"}));
  // The source leads the remembered list.
  ASSERT_GT(w->_CBOX_SOURCE->count(), 0);
  EXPECT_EQ(w->_CBOX_SOURCE->itemText(0), QStringLiteral("My Book"));

  // Opening the note again brings this window forward.
  shell().NOTESDETAIL("N000001");
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 1);
}

TEST_F(NoteWindows, ANewNoteWhoseCodeCannotBeTakenStaysInAddModeAndLeavesNoRecord) {
  WINNOTES* w = addNew();
  ASSERT_NE(w, nullptr);
  typeSource(w, QStringLiteral("Locked out"));
  typeMemo(w, QStringLiteral("kept text"));
  {
    // Another handle holds the whole counter table: the counter answers "ERROR".
    xbase::DBSERVER other(app().POINTERS->FILESPEC().FULLPATH(), true);
    ASSERT_TRUE(other.FLOCK());
    ASSERT_TRUE(choose(w, Items::RECORDSAVE));
    EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::ADDING);
    EXPECT_EQ(w->WINID, windowkeys::N_ADDNEW);
    EXPECT_NE(status().find("No Note code could be taken"), std::string::npos) << status();
    EXPECT_EQ(w->memoText(), "kept text");
    EXPECT_EQ(app().EDITCOUNT, 1);
  }
  // Whatever record the refused save took is a deleted one, never a blank live note.
  for (uint32_t r = 1; r <= noteRecords(); ++r) EXPECT_TRUE(deletedRecord(r)) << r;
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(w->WINID, "N000001");
  EXPECT_EQ(stored("000001").memo, "kept text");
  EXPECT_EQ(noteRecords(), 1u);  // the deleted record was reused
}

// Notes restored from another installation hold codes this installation's counter has not
// reached: a note saved now takes the first code after them, never one of theirs.
TEST_F(NoteWindows, ANewNoteNeverTakesACodeTheNotesTableHoldsAlready) {
  {
    xbase::DBSERVER restored(data::DS_NOTES::fileName(), true);
    for (const char* code : {"000001", "000002", "000003"}) {
      ASSERT_TRUE(restored.APPEND());
      restored.FIELDPUT("NOTECODE", xbase::Value(std::string(code)));
      restored.FIELDPUT("SOURCE", xbase::Value(std::string("Restored ") + code));
      ASSERT_TRUE(restored.UNLOCK());
    }
    ASSERT_TRUE(restored.COMMIT());
  }
  EXPECT_EQ(saveNewNote(QStringLiteral("Typed here"), QStringLiteral("new text")), "000004");
  // The note is committed once, all of it together: the counter, then the memo, the record
  // and its keys, each flushed once.
  const uint64_t syncs = xbase::ioCounters().syncs;
  EXPECT_EQ(saveNewNote(QStringLiteral("And here"), QStringLiteral("more text")), "000005");
  EXPECT_LE(xbase::ioCounters().syncs - syncs, 4u);
  EXPECT_EQ(stored("000001").source, "Restored 000001");
  EXPECT_EQ(stored("000004").source, "Typed here");
  EXPECT_EQ(noteRecords(), 5u);
}

TEST_F(NoteWindows, EditCancelTouchTagAndDeleteReachTheTables) {
  const std::string code = saveNewNote(QStringLiteral("Alpha"), QStringLiteral("alpha text"));
  ASSERT_EQ(code, "000001");
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);

  // Typing begins an edit under the lock; cancel reads the note back.
  typeMemo(w, QStringLiteral(" more"));
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  EXPECT_EQ(w->caption(), "\"Alpha\" Detail: EDIT");
  EXPECT_TRUE(w->editLockHeld());
  EXPECT_FALSE(w->DESTROY());
  EXPECT_EQ(status(), KELCREATOR::OPENEDITTEXT);
  ASSERT_TRUE(choose(w, Items::RECORDCANCEL));
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(w->memoText(), "alpha text");
  EXPECT_EQ(stored(code).memo, "alpha text");

  // An edit saved: the text and today's date.
  typeMemo(w, QStringLiteral(" edited"));
  select(w->_LB_POSSIBLE, "Zoology");
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  QTest::mouseClick(w->_PB_SELECT, Qt::LeftButton);
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(stored(code).memo, "alpha text edited");
  EXPECT_EQ(links(code), (std::vector<std::string>{"000001"}));

  // Touch stamps today's date and changes nothing else; the date was old before.
  {
    data::DS_NOTES& server = *app().NOTESSERVER;
    server.GOTO(w->LOCKREC);
    ASSERT_TRUE(server.RLOCK(w->LOCKREC));
    server.FIELDPUT("DATENOTE", xbase::Value(xbase::Date::fromYmd(2020, 1, 2)));
    server.COMMIT();
    server.UNLOCK(w->LOCKREC);
  }
  QTest::mouseClick(w->_PB_TOUCH, Qt::LeftButton);
  EXPECT_EQ(stored(code).dateNote, today());
  EXPECT_EQ(stored(code).memo, "alpha text edited");
  ASSERT_TRUE(choose(w, Items::RECORDCANCEL));  // the click began an edit, as every button does

  // Tag toggles the mark in the table, on the note even after another window moved the server.
  app().NOTESSERVER->GOTO(app().NOTESSERVER->LASTREC() + 1);
  ASSERT_TRUE(choose(w, Items::RECORDTAG));
  EXPECT_EQ(stored(code).tag, "X");
  EXPECT_TRUE(w->detailMenu()->isChecked(Items::RECORDTAG));
  ASSERT_TRUE(choose(w, Items::RECORDTAG));
  EXPECT_EQ(stored(code).tag, " ");

  // Delete, confirmed: note and links gone, the window closed.
  app().CONFIRMDELETIONS = true;
  QPointer<WINNOTES> watched = w;
  const uint32_t recno = w->LOCKREC;
  {
    ModalDriver user({"&DELETE"});
    ASSERT_TRUE(choose(w, Items::RECORDDELETE));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "Delete Record for Alpha?");
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
  EXPECT_TRUE(deletedRecord(recno));
  EXPECT_FALSE(stored(code).found);
  EXPECT_TRUE(links(code).empty());
  EXPECT_TRUE(watched.isNull());
  EXPECT_EQ(app().WINDOWMASTER->COUNT(), 0);
}

TEST_F(NoteWindows, ADuplicateCopiesTheUnsavedScreenAndLeavesTheTopicsArrayAlone) {
  const data::CodeList topicsBefore = app().ATTRIBUTESARRAY;
  const std::string code = saveNewNote(QStringLiteral("Source"), QStringLiteral("stored text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  typeMemo(w, QStringLiteral(" unsaved"));
  select(w->_LB_POSSIBLE, "Botany");
  QTest::mouseClick(w->_PB_SELECT, Qt::LeftButton);
  QTest::mouseClick(w->_CK_CAT2, Qt::LeftButton);
  ASSERT_TRUE(w->detailMenu()->ISENABLED(Items::RECORDCANCEL));
  ASSERT_TRUE(choose(w, Items::RECORDCANCEL));
  // The screen changed again, in view now: the copy takes what is shown.
  typeMemo(w, QStringLiteral(" shown"));
  w->RECORDDUPLICATE();
  WINNOTES* copy = window(windowkeys::N_ADDNEW);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->caption(), "DUPLICATE NEW Note to Notes Library");
  EXPECT_EQ(copy->sourceText(), "Source COPY");
  EXPECT_EQ(copy->memoText(), "stored text shown");
  EXPECT_FALSE(app().DUPEFIELDSARRAY.has_value());
  // Moving topics in the copy leaves the application's topics and the other window alone.
  select(copy->_LB_POSSIBLE, "Zoology");
  QTest::mouseClick(copy->_PB_SELECT, Qt::LeftButton);
  EXPECT_EQ(app().ATTRIBUTESARRAY, topicsBefore);
  EXPECT_EQ(shown(w->_LB_SELECTED), std::vector<std::string>{});
  ASSERT_TRUE(choose(copy, Items::RECORDSAVE));
  EXPECT_EQ(copy->WINID, "N000002");
  EXPECT_EQ(stored("000002").memo, "stored text shown");
  EXPECT_EQ(stored("000002").source, "Source COPY");
  EXPECT_EQ(links("000002"), (std::vector<std::string>{"000001"}));
  ASSERT_TRUE(choose(w, Items::RECORDCANCEL));
}

TEST_F(NoteWindows, TwoWindowsOnTheSharedServerEachWriteTheirOwnNote) {
  const std::string a = saveNewNote(QStringLiteral("Note A"), QStringLiteral("text A"));
  const std::string b = saveNewNote(QStringLiteral("Note B"), QStringLiteral("text B"));
  WINNOTES* wa = window("N" + a);
  WINNOTES* wb = window("N" + b);
  ASSERT_TRUE(wa && wb);
  typeMemo(wa, QStringLiteral(" changed in A"));
  ASSERT_EQ(wa->ACTIONTYPE, KELCREATOR::EDITING);
  ASSERT_EQ(wa->memoText(), "text A changed in A");
  typeMemo(wb, QStringLiteral(" changed in B"));
  ASSERT_EQ(wa->memoText(), "text A changed in A");
  QTest::mouseClick(wb->_CK_CAT3, Qt::LeftButton);
  ASSERT_TRUE(choose(wb, Items::RECORDSAVE));
  ASSERT_TRUE(choose(wa, Items::RECORDSAVE));
  EXPECT_EQ(wa->ACTIONTYPE, KELCREATOR::VIEWING) << status();
  EXPECT_EQ(stored(a).memo, "text A changed in A");
  EXPECT_EQ(stored(b).memo, "text B changed in B");
  EXPECT_EQ(stored(a).category, 0);
  EXPECT_EQ(stored(b).category, 4);
  EXPECT_EQ(stored(a).source, "Note A");
  EXPECT_EQ(stored(b).source, "Note B");
}

// Another program holds NoteKeep.dbf exclusively while the application starts (a REINDEX of its
// own): the start names it in use, and a note window asked for meanwhile says so and does not
// open. Once the other program lets go, a note added in the same run is saved through the
// application's notes server, which was made while the table was held.
TEST_F(NoteWindows, ANotesTableHeldElsewhereAtTheStartTakesNotesOnceItIsFree) {
  const std::string notesFile = app().NOTESSERVER->FILESPEC().FULLPATH();
  shell().APPEXITQUICK();
  run_.restart();  // closes every work area: the other program takes the table after it
  auto holder = std::make_unique<xbase::DBSERVER>(notesFile, false);  // exclusive, as a REINDEX holds it
  ASSERT_TRUE(holder->USED()) << holder->LASTERROR();
  {
    ModalDriver user({"&OK"});
    ASSERT_TRUE(run_.start());
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text.rfind("FILES IN USE: 1 table could not be opened.", 0), 0u) << user.seen[0].text;
  }
  ASSERT_FALSE(app().NOTESSERVER->USED());
  app().ATTRIBUTESARRAYREAD("AT");
  {
    ModalDriver user({"&OK"});
    EXPECT_EQ(addNew(), nullptr) << "a note window opened over a table held elsewhere";
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_NE(user.seen[0].text.find("opened exclusively elsewhere"), std::string::npos) << user.seen[0].text;
    EXPECT_EQ(user.seen[0].text.find("is damaged"), std::string::npos) << user.seen[0].text;
  }
  holder.reset();  // the other program is done
  const std::string code = saveNewNote(QStringLiteral("Held Book"), QStringLiteral("written once free"));
  ASSERT_EQ(code, "000001") << status();
  EXPECT_EQ(stored(code).source, "Held Book");
  EXPECT_EQ(stored(code).memo, "written once free");
  EXPECT_TRUE(app().NOTESSERVER->USED());
}

TEST_F(NoteWindows, FocusMessagesRereadTopicsAndTagAndAnEditKeepsItsMoves) {
  const std::string code = saveNewNote(QStringLiteral("Messages"), QStringLiteral("text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  data::DS_NOTES& server = *app().NOTESSERVER;
  // Another station links a topic and tags the note.
  {
    xbase::DBSERVER other(data::DS_ATTRIBUTES::fileName(), true);
    ASSERT_TRUE(other.APPEND());
    other.FIELDPUT("NOTECODE", xbase::Value(code));
    other.FIELDPUT("SYSCODE", xbase::Value(std::string("000004")));
    other.COMMIT();
    other.UNLOCK();
    xbase::DBSERVER notes(data::DS_NOTES::fileName(), true);
    notes.GOTO(w->LOCKREC);
    ASSERT_TRUE(notes.RLOCK(w->LOCKREC));
    notes.FIELDPUT("TAG", xbase::Value(std::string("X")));
    notes.COMMIT();
    notes.UNLOCK(w->LOCKREC);
  }
  struct Case {
    uint16_t bits;
    bool topics;
    bool tag;
  };
  // 4 re-reads the topics only, 1 the tag only, 5 both; 2 alone only says so.
  for (const Case c : {Case{2, false, false}, Case{4, true, false}, Case{1, false, true}}) {
    server.GOTO(server.LASTREC() + 1);
    const bool taggedBefore = w->TAGGED();
    const auto topicsBefore = shown(w->_LB_SELECTED);
    app().WINDOWMASTER->SIBMESSAGEWRITE(w->WINID, c.bits);
    w->FOCUSCHANGE();
    EXPECT_EQ(status(), "here got a Notes msg") << c.bits;
    EXPECT_EQ(shown(w->_LB_SELECTED) != topicsBefore, c.topics) << c.bits;
    EXPECT_EQ(w->TAGGED() != taggedBefore, c.tag) << c.bits;
    EXPECT_EQ(server.RECNO(), w->LOCKREC) << c.bits;  // the focus brought the server back
  }
  EXPECT_EQ(shown(w->_LB_SELECTED), std::vector<std::string>{"Art History"});
  EXPECT_TRUE(w->TAGGED());

  // While editing, a topics message keeps the user's unsaved moves.
  select(w->_LB_POSSIBLE, "Botany");
  QTest::mouseClick(w->_PB_SELECT, Qt::LeftButton);
  ASSERT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  app().WINDOWMASTER->SIBMESSAGEWRITE(w->WINID, 5);
  w->FOCUSCHANGE();
  EXPECT_EQ(shown(w->_LB_SELECTED), (std::vector<std::string>{"Botany", "Art History"}));
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(links(code), (std::vector<std::string>{"000003", "000004"}));
}

TEST_F(NoteWindows, QuickPrintAndStatisticsDescribeTheWindowsOwnNote) {
  const std::string a = saveNewNote(QStringLiteral("Short"), QStringLiteral("12345"));
  const std::string b = saveNewNote(QStringLiteral("Other"), QStringLiteral("another note entirely"));
  WINNOTES* w = window("N" + a);
  ASSERT_NE(w, nullptr);
  // The shared server stands on the other note, as another window left it.
  app().NOTESSERVER->GOTO(window("N" + b)->LOCKREC);
  {
    ModalDriver user({"&CANCEL"});
    ASSERT_TRUE(choose(w, Items::RECORDPRINT));
    ASSERT_EQ(user.seen.size(), 1u) << status();
    EXPECT_EQ(user.seen[0].caption, "QUICK PRINT NOTE");
    EXPECT_EQ(user.seen[0].text, "Print \"Short\" Detail:  \"12345...\"?");
    EXPECT_EQ(user.seen[0].buttons, (std::vector<std::string>{"&PRINT", "&CANCEL", "&MORE"}));
  }
  // PRINT prints the note (into a PDF file here), and a printer that fails says so.
  const std::string pdf = run_.install.temp() / "quick.pdf";
  app().PRINTDEV->setOutputFile(pdf);
  app().NOTESSERVER->GOTO(window("N" + b)->LOCKREC);
  {
    ModalDriver user({"&PRINT"});
    ASSERT_TRUE(choose(w, Items::RECORDPRINT));
    EXPECT_EQ(user.seen.size(), 1u);
  }
  const std::string printed = pdfText(pdf);
  EXPECT_NE(printed.find("Printed " + KELDATE().SAYDATEWITHDAY()), std::string::npos) << printed;
  EXPECT_NE(printed.find("12345\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("another note"), std::string::npos);
  app().PRINTDEV->setOutputFile(run_.install.temp() / "no/such/quick.pdf");
  {
    ModalDriver user({"&PRINT", "&OK"});
    ASSERT_TRUE(choose(w, Items::RECORDPRINT));
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[1].text, "The printer could not start: nothing was printed.");
  }
  EXPECT_TRUE(std::filesystem::is_empty(app().dataSide().PATHRPT())) << "no temporary file left";
  app().NOTESSERVER->GOTO(window("N" + b)->LOCKREC);
  {
    ModalDriver user({"&OK"});
    ASSERT_TRUE(choose(w, Items::WINDOWSTATS));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "ID: N" + a + ", Last Updated on " + KELDATE().SAYDATEWITHDAY() + ".");
  }
}

// A topic whose link row cannot be added is named in the status bar and leaves no blank row
// behind, whether another handle holds the whole link table or only the lock of the record an
// append would take; the note itself is saved, and its links once the table is free.
TEST_F(NoteWindows, ATopicWhoseLinkCannotBeAddedIsNamedAndLeavesNoBlankRow) {
  enum class Held { Table, NextRecord };
  for (const Held held : {Held::Table, Held::NextRecord}) {
    const std::string code = saveNewNote(QStringLiteral("Linked"), QStringLiteral("text"));
    WINNOTES* w = window("N" + code);
    ASSERT_NE(w, nullptr);
    select(w->_LB_POSSIBLE, "Botany");
    QTest::mouseClick(w->_PB_SELECT, Qt::LeftButton);
    typeMemo(w, QStringLiteral(" saved"));
    {
      xbase::DBSERVER other(data::DS_ATTRIBUTES::fileName(), true);
      ASSERT_TRUE(held == Held::Table ? other.FLOCK() : other.RLOCK(other.LASTREC() + 1));
      ModalDriver user;  // the engine's own refusal may show a box
      ASSERT_TRUE(choose(w, Items::RECORDSAVE));
      EXPECT_NE(status().find("Botany"), std::string::npos) << status();
      EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
    }
    EXPECT_EQ(stored(code).memo, "text saved");
    EXPECT_TRUE(links(code).empty());
    xbase::DBSERVER reader(data::DS_ATTRIBUTES::fileName(), true);
    for (bool more = reader.GOTOP(); more && !reader.EOF(); more = reader.SKIP(1))
      EXPECT_FALSE(text::trim(xbase::textOf(reader.FIELDGET("NOTECODE"))).empty()) << "blank row " << reader.RECNO();
    // With the table free again, the assignment still shown is saved.
    typeMemo(w, QStringLiteral("!"));
    ASSERT_TRUE(choose(w, Items::RECORDSAVE));
    EXPECT_EQ(links(code), std::vector<std::string>{"000003"});
  }
}

// A double click moves a topic only once the note's edit has begun: with the note locked
// elsewhere the edit is refused and neither list changes.
TEST_F(NoteWindows, ADoubleClickOnATopicMovesNothingWhenTheNoteIsLockedElsewhere) {
  const std::string code = saveNewNote(QStringLiteral("Locked"), QStringLiteral("text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  select(w->_LB_POSSIBLE, "art");
  QTest::mouseClick(w->_PB_SELECT, Qt::LeftButton);
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  auto doubleClick = [](LISTBOXTOPICS* list) {
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
  };
  const auto available = shown(w->_LB_POSSIBLE);
  const auto assigned = shown(w->_LB_SELECTED);
  {
    xbase::DBSERVER other(data::DS_NOTES::fileName(), true);
    ASSERT_TRUE(other.RLOCK(w->LOCKREC));
    for (LISTBOXTOPICS* list : {w->_LB_POSSIBLE, w->_LB_SELECTED}) {
      doubleClick(list);
      EXPECT_NE(status().find("is in use elsewhere"), std::string::npos) << status();
      EXPECT_EQ(shown(w->_LB_POSSIBLE), available);
      EXPECT_EQ(shown(w->_LB_SELECTED), assigned);
      EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
      EXPECT_EQ(app().EDITCOUNT, 0);
    }
  }
  // Free again: the same double click begins the edit and moves the topic.
  doubleClick(w->_LB_SELECTED);
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  EXPECT_TRUE(shown(w->_LB_SELECTED).empty());
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_TRUE(links(code).empty());
}

// A period the ten choices do not list (written by an older version or by hand) is shown as
// it is stored and saved again unchanged, the expiry counted from it.
TEST_F(NoteWindows, AStoredExpiryPeriodOutsideTheChoicesIsShownAndKeptOnSave) {
  const std::string code = saveNewNote(QStringLiteral("Odd period"), QStringLiteral("text"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  const uint32_t recno = w->LOCKREC;
  QPointer<WINNOTES> closing = w;
  w->closeWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
  {
    xbase::DBSERVER other(data::DS_NOTES::fileName(), true);
    other.GOTO(recno);
    ASSERT_TRUE(other.RLOCK(recno));
    other.FIELDPUT("DAYSKEEP", xbase::Value(std::string("45")));
    other.FIELDPUT("DATENUKE", xbase::Value(xbase::Date::fromDtos((::Date::today() + 10).dtos())));
    other.COMMIT();
    other.UNLOCK(recno);
  }
  w = openNote(code);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->_CBOX_DAYSKEEP->currentData().toString(), QStringLiteral("45"));
  EXPECT_EQ(w->_CBOX_DAYSKEEP->currentText(), QStringLiteral("45 days"));
  EXPECT_TRUE(w->_CBOX_DAYSKEEP->isEnabled());
  EXPECT_FALSE(w->_CK_KEEPFOREVER->isChecked());
  typeMemo(w, QStringLiteral(" edited"));
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(stored(code).daysKeep, "45");
  EXPECT_EQ(stored(code).dateNuke, (::Date::today() + 45).dtos());
  // Read again after a cancel, the period is listed once.
  const int listed = w->_CBOX_DAYSKEEP->count();
  typeMemo(w, QStringLiteral("!"));
  ASSERT_TRUE(choose(w, Items::RECORDCANCEL));
  EXPECT_EQ(w->_CBOX_DAYSKEEP->count(), listed);
  EXPECT_EQ(w->_CBOX_DAYSKEEP->currentData().toString(), QStringLiteral("45"));
}

// "L&ocate FILE Insert" with a file whose path Windows-1252 cannot hold: refused with a
// message, nothing inserted, the note left in view.
TEST_F(NoteWindows, ALocatedFileWhosePathCannotBeStoredIsRefusedAndNothingInserted) {
  const std::string code = saveNewNote(QStringLiteral("Files"), QStringLiteral("see here"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  const QString path = QString::fromStdString(run_.install.temp().path()) + QStringLiteral("\u0108apitro.txt");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  bool offered = false;
  testing_gui::onNextModal(
      [&](QWidget* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(files, nullptr);
        offered = true;
        testing_gui::chooseFile(files, path);  // as the Open button does
      },
      10000, "QFileDialog");
  w->showMode(0);
  ASSERT_TRUE(w->_MLE_NOTEMEMO->CONTEXTMENU()->choose(MULTILINEEDITACTION::LOCATEFILE));
  EXPECT_TRUE(offered);
  EXPECT_EQ(status(), "The file's path holds a character that cannot be stored: nothing was inserted");
  EXPECT_EQ(w->memoText(), "see here");
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
}

// The category boxes of the layout are the picture boxes: 60 x 32, a picture, no text.
TEST_F(NoteWindows, TheCategoryBoxesArePicturesWithoutText) {
  WINNOTES* w = addNew();
  ASSERT_NE(w, nullptr);
  for (CHECKBOXIMAGE* category :
       std::initializer_list<CHECKBOXIMAGE*>{w->_CK_CAT1, w->_CK_CAT2, w->_CK_CAT3, w->_CK_CAT4}) {
    ASSERT_NE(category, nullptr);
    const std::string name = category->objectName().toStdString();
    EXPECT_EQ(category->size(), QSize(60, 32)) << name;
    EXPECT_FALSE(category->icon().isNull()) << name;
    EXPECT_TRUE(category->text().isEmpty()) << name;
  }
}

}  // namespace
