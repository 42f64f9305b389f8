// The note detail window's handling of a note's text on the started application: a note stored
// enciphered opened in its enciphered look, the Encrypt toggle through the password dialog, search
// and replace in both windows, the launch of a note's reference (the desktop's handlers replaced
// by recorders: nothing opens for real), and a note whose text is lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiSubWindow>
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
#include "resources/menus/ZoomDetailMenu.h"
#include "tests/notes/note/note_windows_fixture.h"
#include "tests/support/desktop_opener_recorder.h"
#include "tests/support/damaged_tables.h"
#include "tests/notes/shell/url_recorder.h"
#include "tests/support/modal_driver.h"
#include "tests/support/pdf_text.h"
#include "tests/support/text_fit.h"
#include "core/window_keys.h"

namespace {

using namespace notetest;

// A note stored enciphered (as another run of the program left it) opens in its enciphered
// look: caption, the commands that would show, copy or change its text disabled, every control
// disabled, and the memo kept exactly as read, trailing blank and line end included.
TEST_F(NoteWindows, AnEncipheredNoteOpensInItsEncipheredLookWithItsMemoKeptAsRead) {
  const std::string code = saveNewNote(QStringLiteral("Secret"), QStringLiteral("plain"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  const uint32_t recno = w->LOCKREC;
  QPointer<WINNOTES> closing = w;
  w->closeWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
  const std::string enciphered = "\x01~\xa0 x\r\n\xfe ";
  {
    xbase::DBSERVER other(data::DS_NOTES::fileName(), true);
    other.GOTO(recno);
    ASSERT_TRUE(other.RLOCK(recno));
    other.FIELDPUT("NOTEMEMO", xbase::Value(enciphered));
    other.FIELDPUT("NOTETYPE", xbase::Value(2.0));
    other.COMMIT();
    other.UNLOCK(recno);
  }
  w = openNote(code);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->caption(), "\"Secret\" Detail: ENCRYPTED");
  EXPECT_EQ(w->encipheredMemo(), enciphered);
  for (int id : {Items::RECORDPRINT, Items::RECORDDELETE, Items::RECORDDUPLICATE, Items::RECORDZOOM, Items::FILELAUNCH,
                 Items::RECORDTAG, Items::RECORDSEARCHOPEN})
    EXPECT_FALSE(w->detailMenu()->ISENABLED(id)) << id;
  EXPECT_TRUE(w->detailMenu()->isChecked(Items::RECORDENCRYPT));
  for (QWidget* control :
       std::initializer_list<QWidget*>{w->_CBOX_SOURCE, w->_MLE_NOTEMEMO, w->_CK_CAT1, w->_CK_KEEPFOREVER,
                                       w->_LB_POSSIBLE, w->_PB_SELECT, w->_PB_TOUCH, w->_RB_Top, w->_CBOX_DAYSKEEP})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  w->RECORDZOOM();
  EXPECT_TRUE(w->ZOOMBUDDY.isNull());
  EXPECT_EQ(stored(code).memo, enciphered);
}

TEST_F(NoteWindows, EncryptStoresFirstAndChangesTheWindowOnlyWhenTheStoreSucceeded) {
  const std::string code = saveNewNote(QStringLiteral("Secret"), QStringLiteral("rose garden"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  // An open edit disables the toggle and says so.
  typeMemo(w, QStringLiteral("!"));
  EXPECT_FALSE(w->detailMenu()->ISENABLED(Items::RECORDENCRYPT));
  EXPECT_EQ(w->detailMenu()->action(Items::RECORDENCRYPT)->toolTip(), QStringLiteral("Open Edit disables Encryption"));
  ASSERT_TRUE(choose(w, Items::RECORDCANCEL));
  ASSERT_TRUE(w->detailMenu()->ISENABLED(Items::RECORDENCRYPT));

  // Another handle holds the note's lock: nothing stored, the window exactly as it was.
  {
    xbase::DBSERVER other(data::DS_NOTES::fileName(), true);
    ASSERT_TRUE(other.RLOCK(w->LOCKREC));
    answerPassword();
    ASSERT_TRUE(choose(w, Items::RECORDENCRYPT));
    EXPECT_NE(status().find("its Encryption was not changed"), std::string::npos) << status();
    EXPECT_EQ(stored(code).memo, "rose garden");
    EXPECT_EQ(stored(code).type, 0);
    EXPECT_FALSE(w->ISENCRYPTED());
    EXPECT_EQ(w->caption(), "\"Secret\" Detail: VIEW");
    EXPECT_EQ(w->memoText(), "rose garden");
    EXPECT_FALSE(w->detailMenu()->isChecked(Items::RECORDENCRYPT));
    EXPECT_TRUE(w->detailMenu()->ISENABLED(Items::RECORDSEARCHOPEN));
    EXPECT_TRUE(w->_MLE_NOTEMEMO->isEnabled());
    other.UNLOCK(w->LOCKREC);
  }

  // A private password: stored first, then the enciphered look; the stored bytes decipher back.
  answerPassword(QStringLiteral("rose "), QStringLiteral("flower"));
  ASSERT_TRUE(choose(w, Items::RECORDENCRYPT));
  const Stored enciphered = stored(code);
  EXPECT_EQ(enciphered.type, 2);
  EXPECT_EQ(w->encipheredMemo(), enciphered.memo);
  const data::NoteCipher cipher(*app().OLOGIC);
  const auto header = cipher.header(enciphered.memo);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->hint, "flower");
  EXPECT_EQ(cipher.decipher(enciphered.memo, {true, false, "ROSE", ""}).text, "rose garden");
  EXPECT_EQ(w->caption(), "\"Secret\" Detail: ENCRYPTED");
  EXPECT_TRUE(w->detailMenu()->isChecked(Items::RECORDENCRYPT));
  for (int id : {Items::RECORDPRINT, Items::RECORDDELETE, Items::RECORDDUPLICATE, Items::RECORDZOOM, Items::FILELAUNCH,
                 Items::RECORDTAG, Items::RECORDSEARCHOPEN})
    EXPECT_FALSE(w->detailMenu()->ISENABLED(id)) << id;
  EXPECT_FALSE(w->_MLE_NOTEMEMO->isEnabled());

  // A wrong password changes nothing; the right one in any case deciphers and stores the text.
  answerPassword(QStringLiteral("tulip"));
  ASSERT_TRUE(choose(w, Items::RECORDENCRYPT));
  EXPECT_EQ(status(), "INVALID Password");
  EXPECT_EQ(stored(code).memo, enciphered.memo);
  EXPECT_TRUE(w->ISENCRYPTED());
  EXPECT_TRUE(w->detailMenu()->isChecked(Items::RECORDENCRYPT));
  answerPassword(QStringLiteral("Rose"));
  ASSERT_TRUE(choose(w, Items::RECORDENCRYPT));
  EXPECT_EQ(stored(code).memo, "rose garden");
  EXPECT_EQ(stored(code).type, 0);
  EXPECT_EQ(w->caption(), "\"Secret\" Detail: VIEW");
  EXPECT_EQ(w->memoText(), "rose garden");
  EXPECT_TRUE(w->_MLE_NOTEMEMO->isEnabled());
  EXPECT_TRUE(w->detailMenu()->ISENABLED(Items::RECORDSEARCHOPEN));
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
}

TEST_F(NoteWindows, TheSearchDialogGreysTheWindowsOwnItemEditsAViewedNoteAndClosesWhenTheNoteIsEnciphered) {
  const std::string code = saveNewNote(QStringLiteral("Find"), QStringLiteral("one two one"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(choose(w, Items::RECORDSEARCHOPEN));
  QPointer<DLGSEARCHREPLACE> dialog = w->searchDialog();
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->caption(), "SEARCH REPLACE Options for \"Find\"");
  EXPECT_FALSE(w->detailMenu()->ISENABLED(Items::RECORDSEARCHOPEN));  // no second dialog
  testing_gui::clickNamed(dialog, "_PB_DONE");
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
  EXPECT_TRUE(w->detailMenu()->ISENABLED(Items::RECORDSEARCHOPEN));

  // A replacement in the viewed note begins its edit first; the change is saved as typed.
  ASSERT_TRUE(choose(w, Items::RECORDSEARCHOPEN));
  dialog = w->searchDialog();
  ASSERT_FALSE(dialog.isNull());
  dialog->_SLE_SEARCH->setText(QStringLiteral("one"));
  dialog->_SLE_REPLACE->setText(QStringLiteral("1"));
  testing_gui::clickNamed(dialog, "_PB_REPLACEALL");
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  EXPECT_EQ(w->memoText(), "1 two 1");
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(stored(code).memo, "1 two 1");

  // Enciphering closes the dialog, and its item stays grey with the enciphered look.
  ASSERT_FALSE(dialog.isNull());
  answerPassword();
  ASSERT_TRUE(choose(w, Items::RECORDENCRYPT));
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
  EXPECT_EQ(w->searchDialog(), nullptr);
  EXPECT_TRUE(w->ISENCRYPTED());
  EXPECT_FALSE(w->detailMenu()->ISENABLED(Items::RECORDSEARCHOPEN));
  ASSERT_TRUE(choose(w, Items::RECORDENCRYPT));  // automatic: deciphered without a question
  EXPECT_FALSE(w->ISENCRYPTED());
  EXPECT_EQ(stored(code).memo, "1 two 1");

  // The zoom window's dialog greys the zoom window's item, not the detail window's.
  ASSERT_TRUE(choose(w, Items::RECORDZOOM));
  QPointer<WINNOTESZOOM> zoom = w->ZOOMBUDDY;
  ASSERT_FALSE(zoom.isNull());
  ASSERT_TRUE(zoom->zoomMenu()->choose(menus::ZoomDetailMenu::RECORDSEARCHOPEN));
  dialog = zoom->searchDialog();
  ASSERT_FALSE(dialog.isNull());
  EXPECT_EQ(dialog->caption(), "SEARCH REPLACE Options for \"Find\"");
  EXPECT_FALSE(zoom->zoomMenu()->ISENABLED(menus::ZoomDetailMenu::RECORDSEARCHOPEN));
  EXPECT_TRUE(w->detailMenu()->ISENABLED(Items::RECORDSEARCHOPEN));
  // A replacement in the zoom text begins the viewing detail window's edit, which takes it back.
  dialog->_SLE_SEARCH->setText(QStringLiteral("two"));
  dialog->_SLE_REPLACE->setText(QStringLiteral("2"));
  testing_gui::clickNamed(dialog, "_PB_REPLACEALL");
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::EDITING);
  EXPECT_EQ(zoom->memoText(), "1 2 1");
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
  EXPECT_TRUE(zoom->zoomMenu()->ISENABLED(menus::ZoomDetailMenu::RECORDSEARCHOPEN));
  w->RECORDZOOMEXIT();
  EXPECT_EQ(w->memoText(), "1 2 1");
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(stored(code).memo, "1 2 1");
}

// Alt+S opens the search dialog with the keys in "Search for", in the note window and in its zoom
// window: a word typed at once is the search (it went to the Find button), and Enter finds it.
TEST_F(NoteWindows, TheSearchDialogOfAltSTakesTheWordsTypedAtOnceAndEnterFindsThem) {
  const std::string code = saveNewNote(QStringLiteral("Find"), QStringLiteral("an inferior and a superior idea"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  for (const bool inZoom : {false, true}) {
    SCOPED_TRACE(inZoom ? "zoom" : "detail");
    MULTILINEEDITACTION* memo = w->_MLE_NOTEMEMO;
    if (inZoom) {
      ASSERT_TRUE(choose(w, Items::RECORDZOOM));
      ASSERT_NE(w->ZOOMBUDDY, nullptr);
      memo = w->ZOOMBUDDY->_MLE_NOTEMEMO;
    } else {
      w->showMode(0);
    }
    memo->setFocus();
    QTest::keyClick(shell().windowHandle(), Qt::Key_S, Qt::AltModifier);
    QPointer<DLGSEARCHREPLACE> dialog = inZoom ? w->ZOOMBUDDY->searchDialog() : w->searchDialog();
    ASSERT_FALSE(dialog.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, 5000));
    EXPECT_EQ(QApplication::focusWidget(), dialog->_SLE_SEARCH);
    testkit::typeAtWindow(dialog, "superior");
    EXPECT_EQ(dialog->_SLE_SEARCH->text(), QStringLiteral("superior"));
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("superior"));
    testing_gui::clickNamed(dialog, "_PB_DONE");
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
  }
  w->RECORDZOOMEXIT();
  EXPECT_EQ(w->ACTIONTYPE, KELCREATOR::VIEWING);
}

// The application ends while a note's search dialog is still open: the dialog goes with the
// shell's windows and finds no half-destroyed shell on its way out.
TEST_F(NoteWindows, TheApplicationEndsWithASearchDialogStillOpen) {
  WINNOTES* w = window("N" + saveNewNote(QStringLiteral("Open"), QStringLiteral("one two")));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(choose(w, Items::RECORDSEARCHOPEN));
  ASSERT_NE(w->searchDialog(), nullptr);
  run_.app.reset();
}

TEST_F(NoteWindows, LaunchOffersTheNotesReferenceFromBothWindowsAndOpensOnlyThroughTheDesktop) {
  UrlRecorder desktop;
  DesktopOpenerRecorder opener;
  const std::string code =
      saveNewNote(QStringLiteral("www.example.com"), QStringLiteral("see <URL>https://example.org/page</url> there"));
  WINNOTES* w = window("N" + code);
  ASSERT_NE(w, nullptr);
  std::string caption, choice;
  testing_gui::onNextModal([&](QWidget* d) {
    caption = d->windowTitle().toStdString();
    auto* expanded = d->findChild<QRadioButton*>(QStringLiteral("_RB_ExpandedSource"));
    choice = expanded && expanded->isChecked() ? "_RB_ExpandedSource" : "_RB_Source";
    testing_gui::clickNamed(d, "_PB_OPEN");
  });
  ASSERT_TRUE(choose(w, Items::FILELAUNCH));
  EXPECT_EQ(caption, "WEB LAUNCH");
  EXPECT_EQ(choice, "_RB_ExpandedSource");
  EXPECT_EQ(opener.opened(1), (std::vector<std::string>{"https://example.org/page"}));

  // From the zoom window, cancelled: nothing opens.
  desktop.opened.clear();
  ASSERT_TRUE(choose(w, Items::RECORDZOOM));
  ASSERT_NE(w->ZOOMBUDDY, nullptr);
  bool shown = false;
  testing_gui::onNextModal([&](QWidget* d) {
    shown = true;
    testing_gui::clickNamed(d, "_PB_CANCEL");
  });
  ASSERT_TRUE(w->ZOOMBUDDY->zoomMenu()->choose(menus::ZoomDetailMenu::FILELAUNCH));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_TRUE(opener.opened(0).empty());
  w->RECORDZOOMEXIT();

  // A note that names neither kind says so and shows nothing.
  WINNOTES* plain = openNote(saveNewNote(QStringLiteral("Plain"), QStringLiteral("no reference")));
  ASSERT_NE(plain, nullptr);
  ModalDriver user;
  ASSERT_TRUE(choose(plain, Items::FILELAUNCH));
  EXPECT_TRUE(user.seen.empty());
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_TRUE(opener.opened(0).empty());
}

TEST_F(NoteWindows, ANoteWhoseTextIsLostSaysSoAndASaveNeverWritesNothingOverIt) {
  const std::string code = saveNewNote(QStringLiteral("Alpha"), QStringLiteral("alpha text"));
  ASSERT_EQ(code, "000001");
  const std::string table = sys::resolvePath(data::DS_NOTES::fileName());
  shell().APPEXITQUICK();
  ASSERT_TRUE(damage::apply(table, damage::Kind::MemoPastEnd));
  run_.restart();
  ASSERT_TRUE(run_.start());

  WINNOTES* w = openNote(code);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->memoText(), "");
  const std::string shown = w->_MLE_NOTEMEMO->placeholderText().toStdString();
  EXPECT_EQ(shown.rfind("TEXT LOST: the text of this note cannot be read (", 0), 0u) << shown;
  EXPECT_NE(shown.find("beyond the end"), std::string::npos) << shown;
  EXPECT_EQ(status().rfind("TEXT LOST", 0), 0u) << status();

  // Saved without its text, the note would lose the rest of it for good: refused.
  const std::string before = readBytes(table);
  typeMemo(w, QStringLiteral(" "));
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(status(), "Add a Note");
  EXPECT_TRUE(readBytes(table) == before);
  // Typed again, the text is stored.
  typeMemo(w, QStringLiteral("alpha again"));
  ASSERT_TRUE(choose(w, Items::RECORDSAVE));
  EXPECT_EQ(stored(code).memo, "alpha again");
}
}  // namespace
