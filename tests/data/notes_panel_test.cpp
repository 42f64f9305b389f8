// The notes panel's list: the whole view of a notes server, wherever the server stands.
#include "data/notes_panel.h"

#include <gtest/gtest.h>

#include "core/string_functions.h"
#include "tests/data/app_tables_fixture.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using apptables::noteRow;

class NotesPanelTest : public apptables::AppTablesTest {};

std::vector<std::string> shown(const std::vector<data::PanelNote>& notes) {
  std::vector<std::string> out;
  for (const data::PanelNote& n : notes) out.push_back(n.code + " " + n.text);
  return out;
}

TEST_F(NotesPanelTest, TheWholeViewIsListedFromItsFirstNoteWhereverTheServerStands) {
  apptables::makeNotes(data, {noteRow("000001", "Beta", "Second\r\nline  two"),
                              noteRow("000002", "Alpha", std::string(100, 'a')),
                              noteRow("000003", "Gamma", "secret", 0, {}, {}, " ", 2),
                              noteRow("000004", "Delta", "last")});
  apptables::makeLinks(data, {});
  data::DS_NOTES notes("", true);
  ASSERT_TRUE(notes.USED());
  ASSERT_TRUE(notes.SETORDER("Source"));
  ASSERT_TRUE(notes.GOBOTTOM());
  const uint32_t standing = notes.RECNO();
  EXPECT_EQ(shown(data::notesPanelList(notes, 80)),
            (std::vector<std::string>{"000002 " + std::string(80, 'a'), "000001 Second line two", "000004 last"}))
      << "in the view's order, without the enciphered note, cut to the width";
  EXPECT_EQ(notes.RECNO(), standing);

  // A filter of the view is kept.
  notes.FILTERSOURCE = "D";
  notes.FILTERSET();
  notes.GOBOTTOM();
  EXPECT_EQ(shown(data::notesPanelList(notes, 80)), (std::vector<std::string>{"000004 last"}));
}

TEST(NotesPanelLine, IsTheMemoInOneLineCutToTheWidthWhereverTheCutFalls) {
  // Memos whose line breaks, blanks and the 0x8D breaks of other editors fall at every place
  // around the cut of a long memo.
  const std::string breaks[] = {"\r\n", "\r\n\r\n", "  ", "   ", "\x8D", "\n", " \r\n ", "\r"};
  std::vector<std::string> memos = {"", "   ", "  short  ", "\r\n\r\nlead", std::string(500, ' ') + "late start"};
  for (const std::string& mark : breaks)
    for (std::size_t run = 1; run <= 90; ++run) {
      std::string memo = "  ";
      while (memo.size() < 400) memo += std::string(run % 7 + 1, 'w') + mark;
      memos.push_back(memo);
      memos.push_back(std::string(run, 'x') + std::string(400, mark[0]) + "tail");
    }
  for (const std::string& memo : memos)
    for (std::size_t width : {1u, 6u, 80u}) {
      const std::string whole = NOTEFORMAT(memo).substr(0, width);
      ASSERT_EQ(data::panelLine(memo, width), whole) << "width " << width << ", memo \"" << memo << "\"";
    }
}

}  // namespace
