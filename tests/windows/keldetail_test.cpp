// The detail window over a notes-shaped table, opened through the window master as the
// application opens its note windows: viewing, the user's typing that begins an edit under the
// record's lock, save and cancel, a new record saved into a deleted one and re-keyed, the
// duplicate start, the close guard, and what happens when another handle holds a lock or
// another window moves the shared server.
#include "tests/windows/detail_fixture.h"
#include "core/window_keys.h"

namespace {

using namespace detailtest;

TEST_F(DetailWindows, ViewShowsTheRecordByFieldTypeAndOnlyAnExistingRecordOpens) {
  NoteWindow* window = open("N000001", 1);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(window->WINDOWTYPE, KELCREATOR::DETAIL);
  EXPECT_EQ(window->caption(), "\"Alpha\" Detail: VIEW");
  EXPECT_EQ(window->_SLE_SOURCE->text(), QStringLiteral("Alpha"));
  EXPECT_EQ(window->_MLE_NOTEMEMO->toPlainText(), QStringLiteral("line one\nline two"));
  EXPECT_EQ(window->_FLD_DATENOTE->text(), QStringLiteral("03/05/24"));
  EXPECT_EQ(window->_SLE_TYPE->text(), QStringLiteral("3"));
  EXPECT_TRUE(window->_CK_KEEP->isChecked());
  EXPECT_EQ(window->text(window->_FT_CODE), "000001");
  EXPECT_TRUE(window->text(window->_FLD_NOSUCH).empty());  // names no field of the table
  EXPECT_EQ(window->_SLE_SOURCE->maxLength(), 50);
  // Save and Cancel wait for an edit; what the edit switches off is back (the window's own view).
  for (int id : {Items::RECORDSAVE, Items::RECORDCANCEL}) EXPECT_FALSE(window->detailMenu()->ISENABLED(id)) << id;
  for (int id : {Items::RECORDDUPLICATE, Items::RECORDPRINT, Items::RECORDDELETE, Items::DESTROY})
    EXPECT_TRUE(window->detailMenu()->ISENABLED(id)) << id;
  EXPECT_EQ(app_->EDITCOUNT, 0);
  // Its menu and toolbar are the shell's while it is active.
  EXPECT_EQ(shell_->shownMenu(), window->detailMenu());

  // A deleted record or one beyond the table gives no window.
  for (uint32_t recno : {2u, 99u}) {
    EXPECT_EQ(open("N00000" + std::to_string(recno), recno), nullptr) << recno;
    EXPECT_EQ(app_->WINDOWMASTER->COUNT(), 1) << recno;
  }
}

TEST_F(DetailWindows, TypingBeginsAnEditUnderTheLockAndSaveWritesWhatWasTyped) {
  NoteWindow* window = open("N000001", 1);
  ASSERT_NE(window, nullptr);
  window->_SLE_SOURCE->selectAll();
  typeText(window->_SLE_SOURCE, QStringLiteral("  Caf\u00e9 \u20ac"));
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::EDITING);
  EXPECT_EQ(window->caption(), "\"Alpha\" Detail: EDIT");
  EXPECT_TRUE(window->editLockHeld());
  EXPECT_FALSE(lockable(1));
  EXPECT_EQ(app_->EDITCOUNT, 1);
  EXPECT_FALSE(topicsEnabled());
  EXPECT_TRUE(window->detailMenu()->ISENABLED(Items::RECORDSAVE));
  EXPECT_FALSE(window->detailMenu()->ISENABLED(Items::DESTROY));
  EXPECT_EQ(window->detailMenu()->action(Items::RECORDENCRYPT)->toolTip(), QString::fromLatin1(KELDETAIL::ENCRYPTTIP));
  QTest::keyClick(window->_MLE_NOTEMEMO, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(window->_MLE_NOTEMEMO, Qt::Key_Return);
  QTest::keyClicks(window->_MLE_NOTEMEMO, QStringLiteral("line three"));
  window->_FLD_DATENOTE->selectAll();
  QTest::keyClicks(window->_FLD_DATENOTE, QStringLiteral("12/31/25"));
  QTest::mouseClick(window->_CK_KEEP, Qt::LeftButton);

  // Closing is refused while the edit is open, and so is the application's exit.
  EXPECT_FALSE(window->DESTROY());
  EXPECT_EQ(status(), KELCREATOR::OPENEDITTEXT);
  EXPECT_EQ(shell_->openEditWindow(), window);

  ASSERT_TRUE(choose(window, Items::RECORDSAVE));
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(stored(1, "SOURCE"), "Caf\xe9 \x80" + std::string(44, ' '));  // leading blanks dropped
  EXPECT_EQ(window->_SLE_SOURCE->text(), QStringLiteral("Caf\u00e9 \u20ac"));
  EXPECT_EQ(stored(1, "NOTEMEMO"), "line one\r\nline two\r\nline three");
  EXPECT_EQ(stored(1, "DATENOTE"), "20251231");
  EXPECT_EQ(stored(1, "KEEP"), "F");
  EXPECT_EQ(stored(1, "NOTETYPE"), "3");  // not touched
  EXPECT_TRUE(lockable(1));
  EXPECT_EQ(app_->EDITCOUNT, 0);
  EXPECT_TRUE(topicsEnabled());
  EXPECT_EQ(window->caption(), "\"Alpha\" Detail: VIEW");  // the prefix of the start
  EXPECT_TRUE(window->DESTROY());
  EXPECT_EQ(app_->WINDOWMASTER->COUNT(), 0);
  EXPECT_TRUE(server_->USED());  // a shared server stays open
}

TEST_F(DetailWindows, CancelReadsTheRecordBackAndReleasesLockAndCount) {
  NoteWindow* window = open("N000003", 3);
  ASSERT_NE(window, nullptr);
  QTest::keyClicks(window->_MLE_NOTEMEMO, QStringLiteral("more "));
  QTest::keyClicks(window->_SLE_TYPE, QStringLiteral("7"));
  ASSERT_EQ(window->ACTIONTYPE, KELCREATOR::EDITING);
  ASSERT_TRUE(choose(window, Items::RECORDCANCEL));
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(window->_MLE_NOTEMEMO->toPlainText(), QStringLiteral("third"));
  EXPECT_EQ(window->_SLE_TYPE->text(), QStringLiteral("0"));
  EXPECT_FALSE(window->VALUECHANGED(window->_MLE_NOTEMEMO));
  EXPECT_EQ(stored(3, "NOTEMEMO"), "third");
  EXPECT_TRUE(lockable(3));
  EXPECT_EQ(app_->EDITCOUNT, 0);
}

TEST_F(DetailWindows, NewRecordReusesADeletedOneTakesItsCodeAndAnswersToItsKey) {
  TestWindow* query = openQuery();
  ASSERT_NE(query, nullptr);
  NoteWindow* window = open(windowkeys::N_ADDNEW, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::ADDING);
  EXPECT_EQ(window->caption(), "ADD NEW Note to Notes Library");
  EXPECT_EQ(window->_SLE_TYPE->text(), QStringLiteral("2"));  // the preset
  EXPECT_EQ(app_->EDITCOUNT, 1);
  EXPECT_TRUE(server_->DBRLOCKLIST().empty());  // a new record takes no lock before its save
  EXPECT_EQ(window->originAfter, window->originBefore);

  // Not valid yet: nothing happens but the reason.
  ASSERT_TRUE(choose(window, Items::RECORDSAVE));
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::ADDING);
  EXPECT_EQ(status(), "The Source may not be empty");

  QTest::keyClicks(window->_SLE_SOURCE, QStringLiteral("New source"));
  QTest::keyClicks(window->_MLE_NOTEMEMO, QStringLiteral("new text"));
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::ADDING);
  ASSERT_TRUE(choose(window, Items::RECORDSAVE));

  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(recordCount(), 3u);  // the deleted record was taken
  EXPECT_FALSE(storedDeleted(2));
  EXPECT_EQ(stored(2, "SOURCE").substr(0, 10), "New source");
  EXPECT_EQ(stored(2, "NOTEMEMO"), "new text");
  EXPECT_EQ(stored(2, "NOTETYPE"), "2");
  EXPECT_EQ(stored(2, "NOTECODE"), window->MASTERCODE);
  ASSERT_EQ(window->MASTERCODE.size(), 6u);
  const std::string key = "N" + window->MASTERCODE;
  EXPECT_EQ(window->WINID, key);
  EXPECT_EQ(registered(key), window);
  EXPECT_EQ(app_->WINDOWMASTER->SIBFIND(windowkeys::N_ADDNEW), 0);
  EXPECT_EQ(query->refreshes, 1);
  EXPECT_EQ(window->LOCKREC, 2u);
  EXPECT_TRUE(lockable(2));
  EXPECT_EQ(app_->EDITCOUNT, 0);
  EXPECT_EQ(window->caption(), "\"New source\" Detail: VIEW");

  // Left behind closed and committed for whoever asked to keep it.
  window->DESTROY();
  server_->CLOSE();
}

TEST_F(DetailWindows, DuplicateStartsAsACopyOffsetAndCancelOfANewRecordClosesIt) {
  NoteWindow* window = open(windowkeys::N_ADDNEW, 0, {.guard = true, .duplicate = true});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->caption(), "DUPLICATE NEW Note to Notes Library");
  EXPECT_EQ(window->originAfter - window->originBefore, QPoint(20, 5));
  EXPECT_EQ(window->_SLE_SOURCE->text(), QStringLiteral("Copied source"));
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::ADDING);
  EXPECT_EQ(app_->EDITCOUNT, 1);
  EXPECT_FALSE(window->DESTROY());  // the guard holds while adding

  QPointer<NoteWindow> watched = window;
  ASSERT_TRUE(choose(window, Items::RECORDCANCEL));
  EXPECT_EQ(app_->WINDOWMASTER->SIBFIND(windowkeys::N_ADDNEW), 0);
  EXPECT_EQ(app_->EDITCOUNT, 0);
  EXPECT_TRUE(topicsEnabled());
  EXPECT_EQ(recordCount(), 3u);
  EXPECT_TRUE(storedDeleted(2));
  EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
}

TEST_F(DetailWindows, ProgramFillsNeverBeginAnEditAndBadInputIsRefusedBeforeAnyWrite) {
  NoteWindow* window = open("N000001", 1);
  ASSERT_NE(window, nullptr);
  // The program's changes: inside state 4, a fill of a document, the record read again.
  const uint16_t kept = window->SETACTION(KELCREATOR::LOADING);
  window->_SLE_SOURCE->setText("Program");
  window->_CK_KEEP->setChecked(false);
  window->SETACTION(kept);
  window->_MLE_NOTEMEMO->setPlainText("set by the program");
  window->DATAFILEREAD();
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(app_->EDITCOUNT, 0);
  EXPECT_TRUE(lockable(1));

  // A user's change in state 4 does not count either.
  window->SETACTION(KELCREATOR::LOADING);
  QTest::keyClicks(window->_SLE_TYPE, QStringLiteral("1"));
  EXPECT_FALSE(window->VALUECHANGED(window->_SLE_TYPE));
  window->SETACTION(KELCREATOR::VIEWING);
  window->DATAFILEREAD();

  struct Case {
    QLineEdit* control;
    QString typed;
    std::string why;
  };
  const Case cases[] = {
      {window->_SLE_TYPE, QStringLiteral("3x"), "NOTETYPE needs a number: \"3x\""},
      {window->_SLE_TYPE, QStringLiteral("300"), "NOTETYPE has room for 2 characters: \"300\""},
      {window->_FLD_DATENOTE, QStringLiteral("13/45/24"), "DATENOTE needs a date as mm/dd/yy: \"13/45/24\""},
  };
  for (const Case& c : cases) {
    c.control->selectAll();
    QTest::keyClicks(c.control, c.typed);
    ASSERT_EQ(window->ACTIONTYPE, KELCREATOR::EDITING);
    EXPECT_FALSE(window->RECORDSAVE());
    EXPECT_EQ(status(), c.why);
    EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::EDITING);
    EXPECT_EQ(stored(1, "NOTETYPE"), "3");
    EXPECT_EQ(stored(1, "DATENOTE"), "20240305");
    ASSERT_TRUE(choose(window, Items::RECORDCANCEL));
  }
  EXPECT_EQ(app_->EDITCOUNT, 0);
}

// ---- when another handle holds a lock, or another window moves the shared server --------------

TEST_F(DetailWindows, NewRecordThatCannotBeStoredStaysAsTypedAndLeavesNoBlankRecord) {
  NoteWindow* window = open(windowkeys::N_ADDNEW, 0);
  ASSERT_NE(window, nullptr);
  QTest::keyClicks(window->_SLE_SOURCE, QStringLiteral("Kept source"));
  {
    xbase::DBSERVER other(table(), true);
    ASSERT_TRUE(other.FLOCK());  // the whole table is in use elsewhere
    EXPECT_FALSE(window->RECORDSAVE());
    EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::ADDING);
    EXPECT_EQ(window->_SLE_SOURCE->text(), QStringLiteral("Kept source"));
    EXPECT_EQ(status(), KELDETAILCOMBO::NEWRECORDREFUSED);
    EXPECT_EQ(app_->EDITCOUNT, 1);
    EXPECT_FALSE(topicsEnabled());
    EXPECT_EQ(window->LOCKREC, 0u);
    EXPECT_EQ(registered(windowkeys::N_ADDNEW), window);
  }
  EXPECT_EQ(recordCount(), 3u);
  EXPECT_TRUE(storedDeleted(2));
  EXPECT_EQ(stored(2, "SOURCE").substr(0, 7), "Old one");

  // Once the table is free the same entry is saved.
  EXPECT_TRUE(window->RECORDSAVE());
  EXPECT_EQ(stored(2, "SOURCE").substr(0, 11), "Kept source");
  EXPECT_EQ(app_->EDITCOUNT, 0);
}

TEST_F(DetailWindows, EditLocksWritesAndUnlocksItsOwnRecordWhereverTheSharedServerStands) {
  NoteWindow* first = open("N000001", 1);
  NoteWindow* third = open("N000003", 3);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(server_->RECNO(), 3u);  // the last window opened stands on its record
  first->bringToFront();
  EXPECT_EQ(server_->RECNO(), 1u);  // getting the focus goes back to the window's record

  server_->GOTO(3);  // another window's work moves the shared server
  QTest::keyClicks(first->_SLE_SOURCE, QStringLiteral(" one"));
  ASSERT_EQ(first->ACTIONTYPE, KELCREATOR::EDITING);
  EXPECT_EQ(server_->DBRLOCKLIST(), std::vector<uint32_t>{1});
  EXPECT_FALSE(lockable(1));
  EXPECT_TRUE(lockable(3));

  server_->GOTO(3);
  ASSERT_TRUE(first->RECORDSAVE());
  EXPECT_EQ(stored(1, "SOURCE").substr(0, 9), "Alpha one");
  EXPECT_EQ(stored(3, "SOURCE").substr(0, 5), "Gamma");
  EXPECT_TRUE(server_->DBRLOCKLIST().empty());

  // A cancel reads back the window's own record, not the one the server stands on.
  QTest::keyClicks(first->_MLE_NOTEMEMO, QStringLiteral("x"));
  server_->GOTO(3);
  first->RECORDCANCEL();
  EXPECT_EQ(first->_SLE_SOURCE->text(), QStringLiteral("Alpha one"));
  EXPECT_EQ(first->_MLE_NOTEMEMO->toPlainText(), QStringLiteral("line one\nline two"));
  EXPECT_TRUE(lockable(1));
}

TEST_F(DetailWindows, WindowClosedDuringAnEditGivesUpItsLockAndItsCountOnce) {
  NoteWindow* first = open("N000001", 1, {.guard = false});
  NoteWindow* third = open("N000003", 3, {.guard = false});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  QTest::keyClicks(first->_SLE_SOURCE, QStringLiteral("!"));
  QTest::keyClicks(third->_SLE_SOURCE, QStringLiteral("!"));
  ASSERT_EQ(app_->EDITCOUNT, 2);
  EXPECT_TRUE(first->DESTROY());
  EXPECT_TRUE(lockable(1));
  EXPECT_FALSE(lockable(3));
  EXPECT_EQ(app_->EDITCOUNT, 1);
  EXPECT_FALSE(topicsEnabled());
  EXPECT_TRUE(third->DESTROY());
  EXPECT_TRUE(lockable(3));
  EXPECT_EQ(app_->EDITCOUNT, 0);
  EXPECT_TRUE(topicsEnabled());
  EXPECT_EQ(stored(1, "SOURCE").substr(0, 6), "Alpha ");  // nothing was written

  // A new record cancelled on its way out is counted down once, not twice.
  NoteWindow* fresh = open(windowkeys::N_ADDNEW, 0, {.guard = false});
  ASSERT_NE(fresh, nullptr);
  NoteWindow* other = open("N000001", 1, {.guard = false});
  QTest::keyClicks(other->_SLE_SOURCE, QStringLiteral("?"));
  ASSERT_EQ(app_->EDITCOUNT, 2);
  fresh->RECORDCANCEL();
  EXPECT_EQ(app_->EDITCOUNT, 1);
  EXPECT_FALSE(topicsEnabled());
}

TEST_F(DetailWindows, RefusedEditLockSaysSoAndShowsTheStoredRecordAgain) {
  NoteWindow* window = open("N000001", 1);
  ASSERT_NE(window, nullptr);
  xbase::DBSERVER other(table(), true);
  ASSERT_TRUE(other.RLOCK(1));
  QTest::keyClicks(window->_SLE_SOURCE, QStringLiteral("lost"));
  EXPECT_EQ(window->ACTIONTYPE, KELCREATOR::VIEWING);
  EXPECT_EQ(window->_SLE_SOURCE->text(), QStringLiteral("Alpha"));
  EXPECT_EQ(status(), "Record# 1 is in use elsewhere: your change was not kept");
  EXPECT_EQ(app_->EDITCOUNT, 0);
  EXPECT_TRUE(topicsEnabled());
  EXPECT_FALSE(window->editLockHeld());
  EXPECT_FALSE(window->detailMenu()->ISENABLED(Items::RECORDSAVE));
  other.UNLOCK(1);
  EXPECT_TRUE(lockable(1));
}

}  // namespace
