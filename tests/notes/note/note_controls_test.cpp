// The note windows' controls without a note window: the text editor's stored form, markers,
// clean-ups, carets, file insertion, font marks and context menu; the topics list's order,
// moves, scrolling and its own copy of the entries.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include "notes/note/listboxtopics.h"
#include "notes/note/multilineeditaction.h"
#include "notes/shell/memo_text.h"
#include "platform/gui/menu.h"
#include "platform/runtime/text_basics.h"
#include "tests/support/modal_driver.h"

namespace {

// Each case calls its rule directly as a plain function, so no editor or Qt object is needed.
TEST(NoteText, TheCleanUpsWorkOnTheStoredTextLeftToRight) {
  struct Case {
    std::string in, out;
    std::string (*rule)(std::string_view);
  };
  // In the first case the single line end after "a" becomes a blank, while the pair after "b"
  // stays as a paragraph break. Tabs become one blank each and are not collapsed: two tabs give
  // two blanks, whereas formatSpaces reduces a run to one.
  const Case cases[] = {
      {"a\r\nb\r\n\r\nc", "a b\r\n\r\nc", memotext::formatLines},
      {"a\r\n\r\n\r\nb", "a\r\n\r\n b", memotext::formatLines},  // three line ends: a pair and a blank
      {"soft\x8dline", "soft line", memotext::formatLines},
      {"\xfb\xfc\xfd\xfe\xff\r\nx", "\xfb\xfc\xfd\xfe\xff x", memotext::formatLines},  // no placeholder clash
      {"a     b  c", "a b c", memotext::formatSpaces},
      {"a\t\tb", "a  b", memotext::formatTabs},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rule(c.in), c.out) << text::trim(c.in);
}

class Editor : public testing::Test {
 protected:
  // Declared before the widgets so that it is constructed first and destroyed last; Qt widgets
  // need the application object to exist throughout their life.
  QtReady qt_;
  QWidget owner_;
  // Never deleted here: it is given owner_ as its parent, and a Qt parent deletes its children.
  MULTILINEEDITACTION* edit_ = new MULTILINEEDITACTION(&owner_);

  // Positions count the document's characters, where a line end is one and not the two of the
  // stored form. The first setPosition places the anchor and the second drags the caret away from
  // it; equal positions give a bare caret.
  void select(int start, int finish) {
    QTextCursor cursor = edit_->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(finish, QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
  }
  int caret() const { return edit_->textCursor().position(); }
  // Both halves matter: the text must count as modified, and undo must still be switched on after
  // a fill by the program.
  bool typed() const { return edit_->document()->isModified() && edit_->document()->isUndoRedoEnabled(); }
  // Chooses the context menu's item as the user does; answers whether the editor said that its
  // text changed.
  bool edited(int id) {
    bool said = false;
    const QMetaObject::Connection heard =
        QObject::connect(edit_, &MULTILINEEDITACTION::edited, [&said] { said = true; });
    // choose answers whether the item was carried out, not whether the text changed; the two are
    // checked apart, so an item such as Copy passes here and still gives false.
    EXPECT_TRUE(edit_->CONTEXTMENU()->choose(id)) << id;
    // The slot holds a reference to the local flag, so it must be disconnected before the function
    // returns.
    QObject::disconnect(heard);
    return said;
  }
  // The same for the font items: the size the editor said was chosen, 0 when none.
  uint16_t fontChosen(int id) {
    // Zero can stand for "none" because the sizes on the menu run from 8 to 14.
    uint16_t said = 0;
    const QMetaObject::Connection heard =
        QObject::connect(edit_, &MULTILINEEDITACTION::fontChosen, [&said](uint16_t size) { said = size; });
    EXPECT_TRUE(edit_->CONTEXTMENU()->choose(id)) << id;
    QObject::disconnect(heard);
    return said;
  }
};

TEST_F(Editor, TheStoredFormKeepsCrLfAndNoBreakSpacesAndAProgramFillIsNotTyping) {
  edit_->setValue("one\xa0two\r\nthree");
  EXPECT_EQ(edit_->toPlainText(), QStringLiteral("one two\nthree"));  // Qt's plain text loses it
  EXPECT_EQ(edit_->VALUE(), "one\xa0two\r\nthree");
  EXPECT_FALSE(typed());
  // "two" starts at 4, the line end is 7 and "three" runs from 8 to 12, so 13 is the end of the
  // text. These nine characters give ten stored bytes, as the line end becomes CR LF.
  select(4, 13);
  EXPECT_EQ(edit_->selectionValue(), "two\r\nthree");
}

TEST_F(Editor, MarkersWrapTheSelectionAndTheCaretEndsAfterTheClosingMarker) {
  edit_->setValue("1 abc 2");
  select(2, 5);
  ASSERT_TRUE(edited(MULTILINEEDITACTION::URLMARKERS));
  EXPECT_EQ(edit_->VALUE(), "1 <URL>abc</URL> 2");
  // The selection ended at 5; the opening marker adds 5 characters and the closing one 6, which
  // puts the caret at 16.
  EXPECT_EQ(caret(), 5 + 11);
  EXPECT_FALSE(edit_->textCursor().hasSelection());
  EXPECT_TRUE(typed());

  edit_->setValue("xy");
  // With nothing selected, an empty pair of markers goes in at the caret, which still ends after
  // the closing one: 6 + 7 = 13 characters further on.
  select(1, 1);
  ASSERT_TRUE(edited(MULTILINEEDITACTION::FILEMARKERS));
  EXPECT_EQ(edit_->VALUE(), "x<FILE></FILE>y");
  EXPECT_EQ(caret(), 1 + 13);
}

TEST_F(Editor, TheCleanUpItemsRewriteTheWholeTextAsOneUndoableChange) {
  edit_->setValue("a\r\nb\r\n\r\nc  d\te");
  ASSERT_TRUE(edited(MULTILINEEDITACTION::LINES));
  EXPECT_EQ(edit_->VALUE(), "a b\r\n\r\nc  d\te");
  // Order shows in the result: Tabs turns "c  d\te" into "c  d e", and Spaces then reduces the
  // double blank to give "c d e".
  ASSERT_TRUE(edited(MULTILINEEDITACTION::TABS));
  ASSERT_TRUE(edited(MULTILINEEDITACTION::SPACES));
  EXPECT_EQ(edit_->VALUE(), "a b\r\n\r\nc d e");
  EXPECT_TRUE(edit_->isEnabled());
  EXPECT_TRUE(typed());
  // One undo takes back Spaces only. The double blank returns, but the tab stays a blank because
  // Tabs was a change of its own.
  edit_->undo();
  EXPECT_EQ(edit_->VALUE(), "a b\r\n\r\nc  d e");
  // Headings, Copy, a font and the window size are no text command; an id of no item is nothing.
  edit_->SETUP("W", 10, true);
  // Each of these items must exist and be carried out, yet none may announce an edit.
  for (int id : {608, 612, 618, 623, 614, 624, 629}) EXPECT_FALSE(edited(id)) << id;
  EXPECT_EQ(edit_->VALUE(), "a b\r\n\r\nc  d e");
  EXPECT_FALSE(edit_->CONTEXTMENU()->choose(700));
}

TEST_F(Editor, LocateFileInsertsThePathInFileMarkersInPlaceOfTheSelection) {
  std::string caption;
  std::string answer = "/home/writer/notes/caf\xe9.txt";
  // Stands in for the file dialog. It reads answer by reference, so changing that string later
  // changes the next reply.
  edit_->fileChooser = [&](QWidget*, const std::string& c) {
    caption = c;
    return answer;
  };
  edit_->setValue("see old here");
  select(4, 7);
  ASSERT_TRUE(edited(MULTILINEEDITACTION::LOCATEFILE));
  // rfind with position 0 is a test for a prefix; the rest of the caption is left open.
  EXPECT_EQ(caption.rfind("LOCATE FILE for ", 0), 0u);
  EXPECT_EQ(edit_->VALUE(), "see <FILE>" + answer + "</FILE> here");
  // Four characters of "see ", 13 of markers, then the path. The size in bytes serves as a
  // character count because the accented letter is the single byte 0xE9.
  EXPECT_EQ(caret(), static_cast<int>(4 + 13 + answer.size()));
  // Cancelled: nothing changes and the command is not handled.
  answer.clear();
  // An empty path from the chooser means cancelled. The path put in earlier must survive, and no
  // edit may be announced.
  EXPECT_FALSE(edited(MULTILINEEDITACTION::LOCATEFILE));
  EXPECT_EQ(edit_->VALUE(), "see <FILE>/home/writer/notes/caf\xe9.txt</FILE> here");
}

TEST_F(Editor, FileGetStartsInTheHomeFolder) {
  QString folder;
  // The folder is read while the dialog is still open. Were it some other dialog, folder would
  // stay empty and the last check would fail.
  testing_gui::onNextModal([&folder](QWidget* dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) folder = files->directory().absolutePath();
    dialog->close();
  });
  EXPECT_EQ(MULTILINEEDITACTION::FILEGET(&owner_, ""), "");
  EXPECT_EQ(folder, QDir::homePath());
}

TEST_F(Editor, FontSizesMoveTheirCheckMarkAndSizeSaveIsOnlyForTheZoomWindow) {
  gui::Menu& menu = *edit_->CONTEXTMENU();
  edit_->SETUP("W", 10, false);
  EXPECT_TRUE(menu.isChecked(MULTILINEEDITACTION::FONT10));
  EXPECT_FALSE(menu.isEnabled(MULTILINEEDITACTION::SIZESAVE));
  EXPECT_EQ(edit_->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(fontChosen(MULTILINEEDITACTION::FONT14), 14);
  EXPECT_FALSE(menu.isChecked(MULTILINEEDITACTION::FONT10));
  EXPECT_TRUE(menu.isChecked(MULTILINEEDITACTION::FONT14));
  EXPECT_EQ(edit_->font().pointSize(), 14);
  // Cut is carried out, but it must not announce a size.
  EXPECT_EQ(fontChosen(MULTILINEEDITACTION::CUT), 0);
  // A size without an item: no mark at all.
  MULTILINEEDITACTION other(&owner_);
  // 9 is a usable size with no item of its own, so the font is set while every mark stays off.
  other.SETUP("C", 9, true);
  for (int id = MULTILINEEDITACTION::FONT8; id <= MULTILINEEDITACTION::FONT14; ++id)
    EXPECT_FALSE(other.CONTEXTMENU()->isChecked(id)) << id;
  EXPECT_EQ(other.font().pointSize(), 9);
  EXPECT_TRUE(other.CONTEXTMENU()->isEnabled(MULTILINEEDITACTION::SIZESAVE));
  // Every item of the menu is one of the editor's events.
  for (int id = MULTILINEEDITACTION::POPUP; id <= MULTILINEEDITACTION::SIZESAVE; ++id)
    if (const gui::MenuItemSpec* item = menu.item(id); item && item->kind == gui::MenuItemSpec::Kind::Item) {
      // Separators, headings and unused ids are skipped; any real item whose event the editor does
      // not answer would be a dead entry in the menu.
      EXPECT_TRUE(MULTILINEEDITACTION::answers(item->event)) << item->event;
    }
  // The menu as captioned.
  std::vector<std::string> captions;
  // Separators have no caption to compare and are written as "-". The ampersands that mark the
  // access keys are part of the text.
  for (QAction* a : menu.popupMenu()->actions()) captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"LAUNCH KEYS",
                                                "Insert &URL Markers",
                                                "Insert &FILE Markers",
                                                "L&ocate FILE Insert",
                                                "-",
                                                "FORMAT",
                                                "&Lines",
                                                "&Spaces",
                                                "Ta&bs",
                                                "-",
                                                "BLOCK TEXT",
                                                "Cu&t",
                                                "&Copy",
                                                "&Paste",
                                                "&Delete",
                                                "-",
                                                "FONT ",
                                                "&8 pt",
                                                "&10 pt",
                                                "1&2 pt",
                                                "1&4 pt",
                                                "-",
                                                "Save &Window Size"}));
}

// ---------------------------------------------------------------- the topics list

class Topics : public testing::Test {
 protected:
  QtReady qt_;
  QWidget owner_;
  LISTBOXTOPICS* available_ = new LISTBOXTOPICS(&owner_);
  LISTBOXTOPICS* assigned_ = new LISTBOXTOPICS(&owner_);

  void SetUp() override {
    // Each list must know the other, since a move can start from either side.
    available_->SIBLINGSET(assigned_);
    assigned_->SIBLINGSET(available_);
  }
  static data::CodeEntry topic(const std::string& description, char group) {
    // For 'D' this gives "00000DAD". Topics of one group therefore share the same code, and only
    // the description tells them apart.
    return {description, "00000" + std::string(1, group) + "A" + std::string(1, group)};
  }
  static std::vector<std::string> shown(const LISTBOXTOPICS* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
    return texts;
  }
};

TEST_F(Topics, AListSortsByGroupThenDescriptionAndKeepsItsOwnCopy) {
  // Group D comes before W, and letter case is ignored within a group: in byte order "B2" would
  // stand ahead of "a".
  data::CodeList mine{topic("c", 'W'), topic("b", 'D'), topic("a", 'D'), topic("B2", 'D')};
  const data::CodeList before = mine;
  available_->TOPICSSET(mine);
  // TOPICSSET is followed by REFRESH to fill the rows, whereas ADDONE and SUBTRACTONE below show
  // their change without it.
  available_->REFRESH();
  EXPECT_EQ(shown(available_), (std::vector<std::string>{"a", "b", "B2", "c"}));
  available_->ADDONE(topic("a", 'D'));
  EXPECT_EQ(shown(available_), (std::vector<std::string>{"a", "a", "b", "B2", "c"}));
  available_->SUBTRACTONE(topic("a", 'D'));  // both go
  EXPECT_EQ(shown(available_), (std::vector<std::string>{"b", "B2", "c"}));
  EXPECT_EQ(mine, before);  // the caller's array is neither sorted nor grown
}

TEST_F(Topics, MovesGoToTheSiblingMatchedByTheWholeDescription) {
  // "Art" is the beginning of "Art History" and both have the same code, so matching on a part of
  // the description or on the code would move the wrong topic.
  available_->TOPICSSET({topic("Art", 'D'), topic("Art History", 'D'), topic("Zoo", 'M')});
  available_->REFRESH();
  available_->TRANSMIGRATE();  // nothing selected: nothing moves
  EXPECT_EQ(assigned_->count(), 0);
  available_->item(0)->setSelected(true);
  available_->item(1)->setSelected(true);
  available_->TRANSMIGRATE();
  EXPECT_EQ(shown(assigned_), (std::vector<std::string>{"Art", "Art History"}));
  EXPECT_EQ(shown(available_), (std::vector<std::string>{"Zoo"}));
  // MOVEONE takes the topic from its argument, not from the selection, and sends it back to the
  // sibling.
  assigned_->MOVEONE(topic("Art History", 'D'));
  EXPECT_EQ(shown(assigned_), (std::vector<std::string>{"Art"}));
  // A double click moves the topic under the pointer.
  owner_.resize(300, 300);
  available_->setGeometry(0, 0, 150, 200);
  owner_.show();
  // The rectangle is in viewport coordinates, hence the click on the viewport. The list is sized
  // and shown first so that its rows are laid out.
  const QRect rect = available_->visualItemRect(available_->item(0));
  QTest::mouseDClick(available_->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(shown(assigned_), (std::vector<std::string>{"Art", "Art History"}));
}

TEST_F(Topics, GotoScrollsToTheFirstTopicOfTheGroupOrOfALaterOne) {
  data::CodeList many;
  // Counting from 100 keeps every number at three digits, so sorting as text leaves the topics in
  // the order they were made.
  for (int i = 0; i < 40; ++i) many.push_back(topic("d" + std::to_string(100 + i), 'D'));
  for (int i = 0; i < 40; ++i) many.push_back(topic("m" + std::to_string(100 + i), 'M'));
  available_->TOPICSSET(many);
  available_->REFRESH();
  // A height of 100 is far too little for 80 rows, which gives the list something to scroll.
  available_->setGeometry(0, 0, 150, 100);
  owner_.show();
  // The order of these letters decides which group counts as later.
  const std::vector<std::string> letters{"D", "G", "M", "R", "W"};
  ASSERT_TRUE(available_->GOTO(letters, "G"));  // no G topics: the first M one
  // Rows 0 to 39 are the D topics, so the first M topic, row 40, must be at the top.
  EXPECT_EQ(available_->indexAt(QPoint(5, 2)).row(), 40);
  const int top = available_->verticalScrollBar()->value();
  // Only W follows R and neither has topics. M is not tried because it comes earlier.
  EXPECT_FALSE(available_->GOTO(letters, "R"));
  // X is not among the letters at all; like R, it must leave the scroll position alone.
  EXPECT_FALSE(available_->GOTO(letters, "X"));
  EXPECT_EQ(available_->verticalScrollBar()->value(), top);
}

}  // namespace
