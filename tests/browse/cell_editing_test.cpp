// Editing a cell in place: the editor the column offers opens over the cell, the focus stays
// on it, and only a confirmed change reaches the table, on the record the edit began on.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "browse/datacolumn_types.h"
#include "platform/runtime/text_basics.h"
#include "tests/browse/browse_fixture.h"

using browsefixture::GridTest;

namespace {

// Each test starts from ten notes in a writable grid, with record 3 current and its title cell in
// focus. Edits begin with a keystroke, a double click or BEGINEDITFIELD, and end with a key,
// ENDEDITFIELD or a drag of the split bar. The outcome is then read back through a second DBSERVER
// on the same table, so a value held only in the grid or its server does not pass for a written
// one.
class CellEditing : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    makeNotes(10);
    makeGrid();
    // A new grid is read-only and would open no editor.
    grid_->SETREADONLY(false);
    server_->GOTO(3);
    grid_->setFocus();
    // Model indexes count from zero: row 2 is record 3, and column 1 is the column GETCOLUMN(2)
    // returns.
    grid_->setCurrentIndex(grid_->model()->index(2, 1));
  }
  // Trailing blanks are cut so the field compares equal to a short literal.
  std::string titleOnDisk(uint32_t recno) {
    xbase::DBSERVER reader(table(), true);
    reader.GOTO(recno);
    return text::trimRight(kelfixture::text(reader.FIELDGET("TITLE")));
  }
  // Null when no editor is open, but also when the editor is another widget; tests that expect no
  // editor at all therefore ask cellEditor() itself.
  QLineEdit* lineEditor() { return qobject_cast<QLineEdit*>(grid_->cellEditor()); }
};

TEST_F(CellEditing, TypingOpensTheEditorAndEnterWritesTheRecord) {
  QTest::keyClick(grid_, 'A');
  ASSERT_NE(lineEditor(), nullptr);
  EXPECT_EQ(lineEditor()->text(), "A") << "the keystroke is typed into the editor";
  EXPECT_EQ(lineEditor()->geometry().topLeft(), grid_->visualRect(grid_->currentIndex()).topLeft());
  // While the editor is open the focus cell does not move.
  QTest::keyClicks(lineEditor(), "bc");
  QTest::keyClick(grid_, Qt::Key_Down);
  EXPECT_EQ(grid_->currentRow(), 2);
  QTest::keyClick(lineEditor(), Qt::Key_Return);
  EXPECT_EQ(grid_->cellEditor(), nullptr);
  EXPECT_EQ(titleOnDisk(3), "Abc");
  EXPECT_EQ(grid_->model()->data(grid_->model()->index(2, 1)).toString(), "Abc");
  EXPECT_TRUE(server_->table()->lockedRecords().empty()) << "the edit's lock is given back";
  // After the edit the focus moves again.
  QTest::keyClick(grid_, Qt::Key_Down);
  EXPECT_EQ(grid_->currentRow(), 3);
}

TEST_F(CellEditing, EscapeAndAnUnchangedEditorWriteNothing) {
  grid_->BEGINEDITFIELD();
  ASSERT_NE(lineEditor(), nullptr);
  // BEGINEDITFIELD starts from the stored value, whereas a typed key replaces it, as "A" does
  // above.
  EXPECT_EQ(lineEditor()->text(), "Note 3");
  QTest::keyClicks(lineEditor(), "xyz");
  QTest::keyClick(lineEditor(), Qt::Key_Escape);
  EXPECT_EQ(titleOnDisk(3), "Note 3");
  grid_->BEGINEDITFIELD();
  QTest::keyClick(lineEditor(), Qt::Key_Return);
  EXPECT_EQ(titleOnDisk(3), "Note 3");
  // A read-only grid opens no editor.
  grid_->SETREADONLY(true);
  QTest::keyClick(grid_, Qt::Key_B);
  EXPECT_EQ(grid_->cellEditor(), nullptr);
}

TEST_F(CellEditing, TakingHoldOfTheSplitBarEndsTheEditAndKeepsItsValue) {
  grid_->ENABLEVERTICALSPLIT(true, 2, 120);
  grid_->BEGINEDITFIELD();
  ASSERT_NE(lineEditor(), nullptr);
  QTest::keyClicks(lineEditor(), " moved");
  // No Return is sent: the drag alone has to store the text. It is relative, so the bar goes from
  // 120 to 160.
  browsefixture::dragBar(*grid_, 40);
  EXPECT_EQ(grid_->cellEditor(), nullptr) << "no editor left over a cell that moved";
  EXPECT_EQ(titleOnDisk(3), "Note 3 moved");
  EXPECT_EQ(grid_->GETSPLITBARPOSITION(), 160);
}

TEST_F(CellEditing, TheValueGoesToTheRecordTheEditBeganOnOrNowhere) {
  grid_->BEGINEDITFIELD();
  QTest::keyClicks(lineEditor(), " changed");
  // The server moves while the editor is open (another grid, a seek).
  server_->GOTO(7);
  QTest::keyClick(lineEditor(), Qt::Key_Return);
  EXPECT_EQ(titleOnDisk(3), "Note 3 changed");
  EXPECT_EQ(titleOnDisk(7), "Note 7");
  EXPECT_EQ(server_->RECNO(), 7u) << "the server stays where it was moved";

  // The record held by another handle: nothing is written and the user is told.
  xbase::DBSERVER other(table(), true);
  // This lock lasts to the end of the test; titleOnDisk can still read the record.
  ASSERT_TRUE(other.RLOCK(3));
  // The server was left on record 7, so the cell is chosen again to begin the second edit on
  // record 3.
  grid_->setCurrentIndex(grid_->model()->index(2, 1));
  grid_->BEGINEDITFIELD();
  QTest::keyClicks(lineEditor(), "!");
  QTest::keyClick(lineEditor(), Qt::Key_Return);
  EXPECT_EQ(titleOnDisk(3), "Note 3 changed");
  ASSERT_FALSE(app_.events.empty());
  EXPECT_EQ(app_.events.back().kind, "ERR24");
}

TEST_F(CellEditing, ComboAndCheckBoxEditorsWriteTheirChoice) {
  KELDATACOLUMN* title = grid_->GETCOLUMN(2);
  EXPECT_EQ(title->CONTROLSYM(), "SINGLELINEEDIT");
  EXPECT_EQ(title->CHECKBOXCAPTION, "Title") << "the caption by default";
  title->CONTROLSYM("COMBOBOX", std::vector<std::string>{"Alpha", "Beta"});
  grid_->BEGINEDITFIELD();
  auto* combo = qobject_cast<QComboBox*>(grid_->cellEditor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  // The combo box is 100 pixels taller than its cell, so its geometry differs from the line
  // editor's.
  EXPECT_EQ(combo->height(), grid_->visualRect(grid_->currentIndex()).height() + 100);
  combo->setCurrentIndex(1);
  // The key passed in tells the grid how the edit ended; Return confirms it without a key event.
  grid_->ENDEDITFIELD(Qt::Key_Return);
  EXPECT_EQ(titleOnDisk(3), "Beta");

  grid_->ADDCOLUMN(new KELDATACOLUMN(3, "TAG"));
  grid_->GETCOLUMN(3)->CONTROLSYM("CHECKBOX", std::nullopt, std::string("Tagged"));
  // The added column is the third, hence model column 2.
  grid_->setCurrentIndex(grid_->model()->index(2, 2));
  grid_->BEGINEDITFIELD();
  auto* box = qobject_cast<QCheckBox*>(grid_->cellEditor());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Tagged");
  box->click();
  grid_->ENDEDITFIELD(Qt::Key_Return);
  // titleOnDisk reads only TITLE, so TAG needs its own reader.
  xbase::DBSERVER reader(table(), true);
  reader.GOTO(3);
  EXPECT_EQ(kelfixture::text(reader.FIELDGET("TAG")), "T");
}

TEST_F(CellEditing, TheAlternativeDispatchEditsOnDoubleClickButNotTheCheckBoxColumn) {
  grid_->setZummexDispatch(true);
  grid_->ADDCOLUMN(new DATACOLUMN_CHECKBOX());
  // Row 4 is not the current row, so the double click must also choose the cell it edits.
  const QRect marked = grid_->visualRect(grid_->model()->index(4, 2));
  QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, marked.center());
  EXPECT_EQ(grid_->cellEditor(), nullptr);
  EXPECT_TRUE(host_->clicked.empty()) << "no double-click action in this mode";
  const QRect title = grid_->visualRect(grid_->model()->index(4, 1));
  QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, title.center());
  EXPECT_NE(lineEditor(), nullptr);
}

}  // namespace
