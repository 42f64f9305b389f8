// The register of open windows and the list of single-instance windows, with real windows in
// an offscreen shell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>

#include "app/siblings.h"
#include "app/uniquewindows.h"
#include "platform/gui/dialog.h"
#include "tests/app/window_fixture.h"
#include "core/window_keys.h"

namespace {

class Register : public testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  // Opens the window and registers it under the same key. In a fresh register the slots fill in
  // the order of the calls, counted from 1, which is what the expected FIND results rest on.
  TestWindow* add(const std::string& key) {
    TestWindow* window = openWindow(shell_, key);
    register_.ADD(key, window);
    return window;
  }
  // No event loop runs between the steps of a test, so pending deletions are delivered by hand
  // here. A window counts as gone when it was freed, which makes the QPointer null, or when it
  // still exists but is closing.
  bool isGone(QPointer<TestWindow>& window) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull() || window->isClosing();
  }

  // Members are built from the top down, before SetUp runs, and destroyed in reverse: qt_ stands
  // before the shell and outlives it, and the register goes while the shell still exists.
  QtReady qt_;
  RecordingShell shell_;
  SIBLINGS register_{{"TAG", "CRYPT", "ATTRIB"}};
};

TEST_F(Register, KeysAreFoundExactlyWhileTypesAndPrefixesReachEveryNoteWindow) {
  add(windowkeys::N_QUERY);
  add(windowkeys::N_ADDNEW);
  add("N000042");
  add(windowkeys::TOPICS);
  // FIND gives the slot number, and 0 for no match. It compares whole keys, so neither the bare
  // type nor the shortened N00004 below finds a window.
  EXPECT_EQ(register_.FIND(windowkeys::NOTE), 0);
  EXPECT_EQ(register_.FIND("N000042"), 3);
  EXPECT_EQ(register_.FIND("N00004"), 0);
  EXPECT_TRUE(register_.TYPEFIND("N"));
  EXPECT_FALSE(register_.TYPEFIND("P"));
  EXPECT_EQ(register_.TYPEGET(windowkeys::NOTE),
            (std::vector<std::string>{windowkeys::N_QUERY, windowkeys::N_ADDNEW, "N000042"}));
  EXPECT_TRUE(register_.TYPEGET(windowkeys::LIST).empty());

  // Messages gather per window as bits: 4, 4 and 2 read back as 6, where a sum would give 10.
  // Reading clears them, so the second read gives 0. The type N reaches N000042 as well, which
  // therefore holds 4, while TOPICS gets nothing.
  register_.MESSAGEWRITE("N", 4);
  register_.MESSAGEWRITE("N", 4);
  register_.MESSAGEWRITE(windowkeys::N_QUERY, 2);
  EXPECT_EQ(register_.MESSAGEREAD(windowkeys::N_QUERY), 6);
  EXPECT_EQ(register_.MESSAGEREAD(windowkeys::N_QUERY), 0);
  EXPECT_EQ(register_.MESSAGEREAD("N000042"), 4);
  EXPECT_EQ(register_.MESSAGEREAD(windowkeys::TOPICS), 0);
  EXPECT_EQ(register_.MESSAGEREAD("ABSENT"), 0);
}

TEST_F(Register, AFreedSlotKeepsTheOthersInPlaceAndIsFilledFirst) {
  TestWindow* first = add("N000001");
  TestWindow* second = add("N000002");
  TestWindow* third = add("N000003");
  register_.REMOVE("N000002");
  // COUNT counts the windows still listed, not the slots: the third window keeps slot 3 although
  // only two are left.
  EXPECT_EQ(register_.COUNT(), 2);
  EXPECT_EQ(register_.FIND("N000003"), 3);
  EXPECT_FALSE(second->isClosing());  // REMOVE never touches the window
  add("N000004");
  EXPECT_EQ(register_.FIND("N000004"), 2);
  EXPECT_EQ(register_.windowAt(1), first);
  EXPECT_EQ(register_.windowAt(3), third);
  // N000004 went into the hole at slot 2, so the array is still three long and not four.
  EXPECT_EQ(register_.GETARRAY().size(), 3u);
}

TEST_F(Register, WindowsAreReachedByKeyForTheirOperations) {
  TestWindow* note = add("N000001");
  // The key changes in place: the window stays in slot 1 and answers to the new key from here on.
  register_.CHANGEID("N000001", "N000777");
  EXPECT_EQ(register_.FIND("N000777"), 1);
  register_.ACTIVATE(0, "N000777");
  EXPECT_FALSE(note->isEnabled());
  register_.ACTIVATE(1, "N000777");
  EXPECT_TRUE(note->isEnabled());
  register_.REFRESH("N000777");
  EXPECT_EQ(note->refreshes, 1);
  // METHODCALL takes a slot number, unlike the calls by key above, and passes on the method's name
  // with one argument.
  EXPECT_TRUE(register_.METHODCALL(1, "SHOWTOPIC", "T00012"));
  EXPECT_EQ(note->calls, (std::vector<std::string>{"SHOWTOPIC(T00012)"}));
}

TEST_F(Register, ShowHandsOverTheTaggedFlagAndBringsTheWindowForward) {
  TestWindow* query = add(windowkeys::N_QUERY);
  // Opened last, TOPICS takes the front. Without it the query window would be active already, and
  // the check after SHOW would prove nothing.
  add(windowkeys::TOPICS);
  ASSERT_NE(shell_.activeChild(), query);
  register_.SHOW(register_.FIND(windowkeys::N_QUERY), true);
  EXPECT_EQ(query->taggedGiven, true);
  EXPECT_EQ(shell_.activeChild(), query);
  register_.MINIMIZEALL();
  EXPECT_TRUE(query->isMinimisedWindow());
}

TEST_F(Register, AWindowWithAnOpenEditIsNeverDroppedFromTheRegister) {
  // A QPointer turns null when its window is deleted, so these can still be examined after the
  // closes below.
  QPointer<TestWindow> editing = add("N000001");
  QPointer<TestWindow> idle = add("N000002");
  editing->editing = true;
  // Closing one key: the refusing window keeps its slot.
  EXPECT_FALSE(register_.SEEKANDDESTROY("N000001"));
  EXPECT_EQ(register_.FIND("N000001"), 1);
  EXPECT_FALSE(isGone(editing));
  // Closing everything: the others go, the refusing one stays registered and open.
  EXPECT_FALSE(register_.CLOSEALL());
  EXPECT_TRUE(isGone(idle));
  // The false from CLOSEALL means that a window refused, not that nothing closed: the count fell
  // from 2 to 1.
  EXPECT_EQ(register_.COUNT(), 1);
  EXPECT_EQ(register_.FIND("N000001"), 1);
  EXPECT_FALSE(isGone(editing));
  // Once the edit is saved it closes like any other.
  editing->editing = false;
  EXPECT_TRUE(register_.SEEKANDDESTROY("N000001"));
  EXPECT_EQ(register_.COUNT(), 0);
  // Closing an empty register counts as success. No slots remain afterwards, whereas a single
  // REMOVE leaves a hole in the array.
  EXPECT_TRUE(register_.CLOSEALL());
  EXPECT_TRUE(register_.GETARRAY().empty());
}

TEST_F(Register, ClosingByTypeCountsOnlyTheWindowsThatReallyClosed) {
  add(windowkeys::N_QUERY);
  add(windowkeys::N_ADDNEW);
  TestWindow* refusing = add("N000001");
  QPointer<TestWindow> closing = add("N000002");
  add(windowkeys::TOPICS);
  refusing->editing = true;
  // Of the four note windows two are on the list of exceptions and one refuses because of its open
  // edit. That leaves N000002, hence 1.
  EXPECT_EQ(register_.TYPECLOSEALL(windowkeys::NOTE, {windowkeys::N_QUERY, windowkeys::N_ADDNEW}), 1);
  EXPECT_TRUE(isGone(closing));
  EXPECT_EQ(register_.TYPEGET(windowkeys::NOTE),
            (std::vector<std::string>{windowkeys::N_QUERY, windowkeys::N_ADDNEW, "N000001"}));
  // Slot 4 is free now, yet TOPICS is not moved up from slot 5.
  EXPECT_EQ(register_.FIND(windowkeys::TOPICS), 5);
}

TEST_F(Register, ADeletedRecordEmptiesItsLookupWindowAlone) {
  TestWindow* lookup = add("N000042_LOOKUP");
  TestWindow* other = add("N000043_LOOKUP");
  // The record's key is given without the suffix, and only the window registered as that key plus
  // _LOOKUP is told to clear.
  register_.NOTIFYDELETION("N000042");
  EXPECT_EQ(lookup->calls, std::vector<std::string>{"LOOKUPCLEAR"});
  EXPECT_TRUE(other->calls.empty());
}

TEST_F(Register, OperationsOnAbsentKeysDoNothing) {
  register_.ACTIVATE(1, "NONE");
  register_.CHANGEID("NONE", "OTHER");
  register_.REFRESH("NONE");
  register_.NOTIFYDELETION("NONE");
  // A key that is not there counts as closed, so the result is false only when a window refused.
  EXPECT_TRUE(register_.SEEKANDDESTROY("NONE"));
  EXPECT_FALSE(register_.METHODCALL(9, "X", ""));
  // Slot 0 is what FIND returns for no match; looking it up gives null, as no window ever has that
  // number.
  EXPECT_EQ(register_.windowAt(0), nullptr);
  EXPECT_EQ(register_.COUNT(), 0);
}

class SingleInstance : public testing::Test {
 protected:
  QtReady qt_;
  RecordingShell shell_;
  UNIQUEWINDOWS list_;
};

TEST_F(SingleInstance, AListedNameComesForwardAndAFreedOneIsOpenedAnew) {
  TestWindow* first = openWindow(shell_, "H1");
  TestWindow* second = openWindow(shell_, "H2");
  list_.ADD("QUICKHELP", first);
  // One name may be listed twice. OPENED brings the first listing forward and REMOVE frees just
  // that one, so the second is reached next.
  list_.ADD("QUICKHELP", second);
  ASSERT_EQ(shell_.activeChild(), second);
  EXPECT_TRUE(list_.OPENED("QUICKHELP"));
  EXPECT_EQ(shell_.activeChild(), first);
  list_.REMOVE("QUICKHELP");
  EXPECT_TRUE(list_.OPENED("QUICKHELP"));  // the second listing
  EXPECT_EQ(shell_.activeChild(), second);
  list_.REMOVE("QUICKHELP");
  EXPECT_FALSE(list_.OPENED("QUICKHELP"));
  list_.ADD("QUICKHELP", openWindow(shell_, "H3"));
  // Two freed slots and the new one make three: this list does not refill a freed slot, unlike the
  // register of windows.
  EXPECT_EQ(list_.slotCount(), 3u);
}

TEST_F(SingleInstance, DestroyAllEndsDialogsAndWindowsAndEmptiesTheList) {
  QPointer<TestWindow> window = openWindow(shell_, "H1");
  auto* dialog = new gui::Dialog(&shell_, "_dlgAsk4", false);
  // Closing alone would merely hide the dialog; with this attribute it is also deleted, through a
  // deferred event that is sent below.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  QPointer<gui::Dialog> watched = dialog;
  list_.ADD("WINDOW", window);
  list_.ADD("DIALOG", dialog);
  list_.DESTROYALL();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull() || window->isClosing());
  EXPECT_TRUE(watched.isNull() || !watched->isVisible());
  // DESTROYALL drops the slots themselves, where REMOVE keeps them, so a listed name can no longer
  // lead to a deleted window.
  EXPECT_EQ(list_.slotCount(), 0u);
  EXPECT_FALSE(list_.OPENED("WINDOW"));
}

}  // namespace
