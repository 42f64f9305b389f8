// The notes panel's list: the whole view of a notes server, wherever the server stands.
#include "data/notes_panel.h"

#include <gtest/gtest.h>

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

}  // namespace
