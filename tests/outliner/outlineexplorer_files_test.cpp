// The outliner's drops, templates and drafts on the started application over a small notes
// library: drops as synthesized drag and drop events on the viewports, templates and drafts to
// text files, a new note from a line item, and its size and focus after reopening. What the
// user sees (tree, panel, status bar, boxes), what reached Outlines.dbf and the files written.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QTest>

#include "app/dlgoptions.h"
#include "app/windowmaster.h"
#include "core/window_keys.h"
#include "data/ds_outlines.h"
#include "notes/shell/dlgnotesoutput.h"
#include "tests/outliner/outliner_fixture.h"

namespace {

using testing_outliner::Outliner;
using testing_outliner::OutlinerItems;
using testing_outliner::StoredNode;
using testing_outliner::TreeItems;

// The steps share one tree and build on one another: the note filed first travels with its branch
// into the archive and comes back to the panel in the last step, so their order matters.
TEST_F(Outliner, DropsFileNotesAndFollowTheSectionRules) {
  // This switch lets the deletion at the end run without a box; the question before archiving
  // still comes, as the step for Archives shows.
  app().options().CONFIRMDELETIONS = false;
  data::DS_NOTES notes;
  open(&notes, 2);
  TreeItem* paper = standardOutline(data::DS_OUTLINES::PAPERS);
  TreeItem* theme = paper->childItem(1);

  // A note onto a branch: a note node, the panel without it.
  auto note = noteDrag("000002", "second note");
  dropOnItem(theme, *note);
  // Reads the direct children stored under the branch's code. The two topics were there already
  // and the note is filed after them, which is why back() finds it.
  std::vector<StoredNode> under = storedUnder(theme->node.child);
  ASSERT_EQ(under.size(), 3u) << "two topics and the note";
  const StoredNode& filed = under.back();
  EXPECT_EQ(filed.child[0], 'X');
  // The cargo is the note's code behind an N: 000002 becomes N000002.
  EXPECT_EQ(filed.cargo, "N000002");
  EXPECT_EQ(filed.image, 1);
  EXPECT_EQ(panel(), (std::vector<std::string>{"000001", "000004"}));
  EXPECT_FALSE(outliner()->noteCodeListed("000002"));

  // A note onto a section or onto the panel does nothing.
  auto other = noteDrag("000001", "first note");
  // Both drops use the same drag, so a wrong one would show either as a node stored under Books or
  // as 000001 missing from, or moved in, the panel.
  dropOnItem(section(data::DS_OUTLINES::BOOKS), *other);
  dropOn(*outliner()->list(), QPoint(5, 5), *other);
  EXPECT_EQ(panel(), (std::vector<std::string>{"000001", "000004"}));
  EXPECT_EQ(storedUnder(data::DS_OUTLINES::BOOKS).size(), 0u);

  // A branch onto Fragments is copied there with new codes; it stays in Papers, selected.
  const std::size_t before = stored().size();
  auto branch = treeDrag(theme);
  dropOnItem(section(data::DS_OUTLINES::FRAGMENTS), *branch);
  const std::vector<StoredNode> fragments = storedUnder(data::DS_OUTLINES::FRAGMENTS);
  // Only the top of the copied branch lies directly under Fragments; the rest hangs below it, so
  // this count is 1 while the whole table grows by 8.
  ASSERT_EQ(fragments.size(), 1u);
  EXPECT_EQ(fragments[0].title, "<Section Theme>");
  EXPECT_NE(fragments[0].child, theme->node.child);
  EXPECT_EQ(stored().size(), before + 8u)
      << "the theme, two topics, two subjects, two notes branches and the note node";
  // Compared by code, not by title: the copy has the same title, and only the code tells that the
  // selection stayed on the original.
  EXPECT_EQ(tree().selectedItem()->node.child, theme->node.child);

  // Within one outline a branch moves without a question.
  TreeItem* conclusion = paper->childItem(3);
  // The outline has four children here. Taking the last one away leaves index 0 pointing at the
  // same target before and after the drop, and the count goes from 4 to 3, so it was moved and not
  // copied.
  auto move = treeDrag(conclusion);
  dropOnItem(paper->childItem(0), *move);
  EXPECT_EQ(storedUnder(paper->childItem(0)->node.child).size(), 1u);
  EXPECT_EQ(paper->childItemCount(), 3);

  // Onto Archives the whole outline goes, after a question.
  {
    // The answer has to be arranged before the drop, because the question is asked while the drop
    // is handled. The branch dragged is a child, yet the question names its outline, in capitals.
    auto message = confirmAsk4();
    auto archive = treeDrag(paper->childItem(1));
    dropOnItem(section(data::DS_OUTLINES::ARCHIVES), *archive);
    EXPECT_EQ(*message, "Archive <NEW PAPER: RENAME, ADD, DELETE SECTIONS>?");
  }
  EXPECT_EQ(storedUnder(data::DS_OUTLINES::PAPERS).size(), 0u);
  EXPECT_EQ(storedUnder(data::DS_OUTLINES::ARCHIVES).size(), 1u);
  EXPECT_EQ(tree().selectedItem(), tree().ROOTITEM);

  // Deleting the archived outline gives its note back to the panel, once.
  TreeItem* archived = section(data::DS_OUTLINES::ARCHIVES)->childItem(0);
  // The outline is looked up again under its new section. The panel is compared whole: the note
  // returns at the end of the list, not to its old place, and a second 000002 would fail.
  tree().SELECTITEMEX(archived);
  run(OutlinerItems::BRANCHDELETE);
  EXPECT_EQ(panel(), (std::vector<std::string>{"000001", "000004", "000002"}));
  EXPECT_TRUE(outliner()->noteCodeListed("000002"));
}

TEST_F(Outliner, TemplateExportReadsBackInTheShapeShown) {
  open(nullptr, 1);
  // The export writes this ID into the header, and the refused file further down carries the same
  // one, so that file differs by the level of its first item.
  app().QIVFILEID = "HB4K-PL92-ZD71-QE8M";
  TreeItem* outline = standardOutline(data::DS_OUTLINES::BOOKS);
  // Move the conclusion under the introduction: its stored level stays "2", its depth is 3.
  auto move = treeDrag(outline->childItem(3));
  dropOnItem(outline->childItem(0), *move);
  const std::string path = data_ + "OTF_Book.txt";
  ASSERT_TRUE(tree().exportTo(outline, path));
  const std::string written = readBytes(path);
  EXPECT_EQ(written.substr(0, 3), "***");
  EXPECT_NE(written.find("File ID: HB4K-PL92-ZD71-QE8M (Do NOT Remove!)\r\n"), std::string::npos);
  // Levels are counted from the exported item, which is 01. Conclusion now sits below
  // Introduction, so it is written as 03; its stored level would have given 02.
  EXPECT_NE(
      written.find("XPT01 <NEW BOOK: Rename, Add, Delete Chapters>\r\nXPT02 Introduction\r\nXPT03 Conclusion\r\n"),
      std::string::npos)
      << written;

  tree().TVTEMPLATEIMPORT(path, section(data::DS_OUTLINES::REPORTS));
  // The import leaves the new outline selected, which is how the test gets hold of it.
  TreeItem* copy = tree().selectedItem();
  ASSERT_EQ(copy->parentItem(), section(data::DS_OUTLINES::REPORTS));
  ASSERT_TRUE(tree().exportTo(copy, data_ + "again.txt"));
  // The whole text is compared, so header, order, levels and titles must all survive the way out,
  // in and out again.
  EXPECT_EQ(readBytes(data_ + "again.txt"), written);

  // A file whose first item is not level 01 is refused whole.
  {
    // The block closes the stream, so the text is on disk before the import reads it.
    std::ofstream bad(data_ + "OTF_Bad.txt", std::ios::binary);
    bad << "*** x ***\r\nFile ID: HB4K-PL92-ZD71-QE8M (Do NOT Remove!)\r\n\r\nXPT02 Deep\r\n";
  }
  const std::size_t before = stored().size();
  // Must stand before the import, which shows its error box before it returns.
  ModalDriver user({""});
  tree().TVTEMPLATEIMPORT(data_ + "OTF_Bad.txt", section(data::DS_OUTLINES::REPORTS));
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].caption, "TEMPLATE IMPORT ERROR");
  EXPECT_EQ(stored().size(), before);
}

TEST_F(Outliner, SizeAndFocusAreRememberedForTheNextOpening) {
  open(nullptr, 1);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::PAPERS);
  TreeItem* theme = outline->childItem(2);
  // The remembered focus is a key made of two codes, the outline's and the selected branch's.
  const std::string focus = data::TREEVIEWSERVER::key(outline->node.child, theme->node.child);
  tree().SELECTITEMEX(theme);

  // 600 by 350 is too small in both directions and is remembered as 670 by 400; 700 by 420 is
  // above that floor and is kept as it is.
  outliner()->setFrameSize(QSize(600, 350));
  outliner()->WINDOWSIZESAVE();
  EXPECT_EQ(app().OUTLINERSIZE, QSize(670, 400));
  outliner()->setFrameSize(QSize(700, 420));
  outliner()->WINDOWSIZESAVE();
  EXPECT_EQ(app().OUTLINERSIZE, QSize(700, 420));

  ASSERT_TRUE(outliner()->closeWindow());
  QApplication::processEvents();
  EXPECT_EQ(app().OUTLINERFOCUS, focus);
  EXPECT_FALSE(shell().mainMenu()->isChecked(782)) << "the Outliner button is released";
  open(nullptr, 4);
  ASSERT_NE(outliner(), nullptr);
  EXPECT_EQ(tree().selectedItem()->node.child, theme->node.child);
  // The size saved last is the one restored.
  EXPECT_EQ(outliner()->frameSize(), QSize(700, 420));
}

TEST_F(Outliner, DraftOfAnOutlineGoesToATextFile) {
  data::DS_NOTES notes;
  open(&notes, 2);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::PAPERS);
  auto note = noteDrag("000002", "second note");
  dropOnItem(outline->childItem(0), *note);
  tree().SELECTITEMEX(outline);
  // Handlers are set before the action that shows their box: this one before the print command,
  // the inner one before the click on write. A failed ASSERT inside leaves only the handler, not
  // the test.
  testing_gui::onNextModal(
      [](QWidget* box) {
        auto* dialog = qobject_cast<DLGNOTESOUTPUT*>(box);
        ASSERT_NE(dialog, nullptr);
        dialog->notesSelectionSet("_RB_Option1");
        dialog->_CBOX_FILENAME->setEditText("Skeleton.txt");
        testing_gui::onNextModal([](QWidget* offer) { offer->close(); });
        testing_gui::clickNamed(dialog, "_PB_WRITE");
      },
      10000, "DLGNOTESOUTPUT");
  run(OutlinerItems::BRANCHPRINT);
  const std::string written = readBytes(app().DATAMASTER->PATHRPT() + "Skeleton.txt");
  // Each level is indented by four more spaces, and a filed note appears as an item of its own, by
  // its title and not its code.
  EXPECT_NE(written.find("<NEW PAPER: Rename, Add, Delete Sections>\r\n    Introduction\r\n        second note\r\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("Items printed ***"), std::string::npos);
}

TEST_F(Outliner, ANewNoteFromALineItemLeavesNoHandOverWhenItsWindowIsOpen) {
  open(nullptr, 1);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::PAPERS);
  tree().SELECTITEMEX(outline->childItem(0));
  outliner()->ADDSPECIALNOTE();
  // SIBFIND answers 0 when no window has the key; otherwise the number is the window's place among
  // the siblings, used again at the end.
  const uint16_t added = app().WINDOWMASTER->SIBFIND(windowkeys::N_ADDNEW);
  ASSERT_GT(added, 0) << "the new note window opened";
  EXPECT_FALSE(app().handOver().isArray()) << "the new note window took the hand-over";

  // The second request comes from another item while the window is still open. It is refused in
  // the status bar, and its text must be dropped too, or the next new note would receive it.
  tree().SELECTITEMEX(outline->childItem(3));
  outliner()->ADDSPECIALNOTE();
  EXPECT_EQ(run_.status(), "ADD NEW Note Window is already opened.  New Note CANNOT be inserted.");
  EXPECT_FALSE(app().handOver().isArray()) << "no stale text for the next new note";
  dynamic_cast<KELCREATOR*>(app().WINDOWMASTER->siblings().windowAt(added))->RECORDCANCEL();
}

TEST_F(Outliner, TheNumberedDraftAsksItsLabellingAndACancelWritesNothing) {
  open(nullptr, 1);
  TreeItem* outline = standardOutline(data::DS_OUTLINES::BOOKS);
  tree().SELECTITEMEX(outline);
  // Only arranges the answers; the boxes come with the print command, so it is called anew before
  // each run. The captured pointers outlive the call because literals are passed.
  auto chooseNumbered = [](const char* file, const char* labelling) {
    testing_gui::onNextModal(
        [file, labelling](QWidget* box) {
          auto* dialog = qobject_cast<DLGNOTESOUTPUT*>(box);
          ASSERT_NE(dialog, nullptr);
          dialog->notesSelectionSet("_RB_Option3");
          dialog->_CBOX_FILENAME->setEditText(file);
          testing_gui::onNextModal([labelling](QWidget* question) {
            if (*labelling == '\0') {
              // Leaves the labelling question by its exit button and returns before a handler for
              // the closing offer is set, since no file is written.
              testing_gui::clickNamed(question, "_PB_EXIT");
              return;
            }
            auto* options = qobject_cast<DLGOPTIONS*>(question);
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(options->windowTitle().toStdString(), "OUTLINER - Output Branch Labeling");
            EXPECT_FALSE(options->_ICON_OPTIONS->pixmap().isNull()) << "the paper icon";
            // Choice 2 is taken for "roman" and choice 1 for the other labelling.
            options->choice(std::string(labelling) == "roman" ? 2 : 1)->setChecked(true);
            testing_gui::onNextModal([](QWidget* offer) { offer->close(); });
            testing_gui::clickNamed(question, "_PB_OK");
          });
          testing_gui::clickNamed(dialog, "_PB_WRITE");
        },
        10000, "DLGNOTESOUTPUT");
  };
  chooseNumbered("Roman.txt", "roman");
  run(OutlinerItems::BRANCHPRINT);
  const std::string roman = readBytes(app().DATAMASTER->PATHRPT() + "Roman.txt");
  EXPECT_NE(roman.find("NUMBERED OUTLINE FORM\r\n"), std::string::npos) << roman;
  // Each level counts for itself in its own style: the first topic of chapter II is plain A.
  EXPECT_NE(roman.find("    I. Introduction\r\n    II. <Chapter Theme>\r\n        A. <Add Topic>\r\n"),
            std::string::npos)
      << roman;
  chooseNumbered("Legal.txt", "legal");
  run(OutlinerItems::BRANCHPRINT);
  const std::string legal = readBytes(app().DATAMASTER->PATHRPT() + "Legal.txt");
  // Here a label carries its parent's number: the first topic of chapter 2 is [2.1].
  EXPECT_NE(legal.find("    [1] Introduction\r\n    [2] <Chapter Theme>\r\n        [2.1] <Add Topic>\r\n"),
            std::string::npos)
      << legal;
  // A file name of its own, so that the two drafts written above cannot affect the check.
  chooseNumbered("None.txt", "");
  run(OutlinerItems::BRANCHPRINT);
  EXPECT_FALSE(std::filesystem::exists(app().DATAMASTER->PATHRPT() + "None.txt"));
}

}  // namespace
