// The notes panel's list: the whole view of a notes server, wherever the server stands.
#include "data/notes_panel.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/string_functions.h"
#include "platform/runtime/runtime_settings.h"
#include "platform/runtime/text_basics.h"
#include "tests/data/app_tables_fixture.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using apptables::noteRow;

class NotesPanelTest : public apptables::AppTablesTest {};

// Joins code and line into one string per listed note, so a single comparison checks order, count
// and text together.
std::vector<std::string> shown(const data::PanelNotes& notes) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < notes.size(); ++i)
    out.push_back(std::string(notes.code(i)) + " " + std::string(notes.text(i)));
  return out;
}

// Record 3 is of type 2, so it is enciphered and must be missing from the list although the view
// holds it. The first memo shows the joining to one line: "Second\r\nline  two" becomes "Second
// line two", the break and the double blank each turned into one blank.
TEST_F(NotesPanelTest, TheWholeViewIsListedFromItsFirstNoteWhereverTheServerStands) {
  apptables::makeNotes(
      data, {noteRow("000001", "Beta", "Second\r\nline  two"), noteRow("000002", "Alpha", std::string(100, 'a')),
             noteRow("000003", "Gamma", "secret", 0, {}, {}, " ", 2), noteRow("000004", "Delta", "last")});
  apptables::makeLinks(data, {});
  data::DS_NOTES notes("", true);
  ASSERT_TRUE(notes.USED());
  ASSERT_TRUE(notes.SETORDER("Source"));
  // Standing on the view's last record shows that the list is made from the top: a listing that
  // began at the current record would miss Alpha and Beta.
  ASSERT_TRUE(notes.GOBOTTOM());
  const uint32_t standing = notes.RECNO();
  EXPECT_EQ(shown(data::notesPanelList(notes, 80)),
            (std::vector<std::string>{"000002 " + std::string(80, 'a'), "000001 Second line two", "000004 last"}))
      << "in the view's order, without the enciphered note, cut to the width";
  EXPECT_EQ(notes.RECNO(), standing);

  // A filter of the view is kept.
  notes.FILTERSOURCE = "D";
  // FILTERSET without an argument puts FILTERSOURCE to work, so it has to follow the assignment.
  // "D" then leaves Delta alone of the four sources.
  notes.FILTERSET();
  notes.GOBOTTOM();
  EXPECT_EQ(shown(data::notesPanelList(notes, 80)), (std::vector<std::string>{"000004 last"}));
}

// The oracle: the view walked record by record, as the panel was once made.
std::vector<std::string> walkedCodes(data::DS_NOTES& notes) {
  std::vector<std::string> codes;
  // Both the result of the move and EOF end the walk, so an empty view gives no codes. The walk
  // leaves the server at the end of the view, and callers must place it again before they note
  // where it stands.
  for (bool more = notes.GOTOP(); more && !notes.EOF(); more = notes.SKIP())
    if (!notes.ISENCRYPTED()) codes.push_back(text::trim(xbase::textOf(notes.FIELDGET("NOTECODE"))));
  return codes;
}

std::vector<std::string> listedCodes(const data::PanelNotes& notes) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < notes.size(); ++i) out.emplace_back(notes.code(i));
  return out;
}

// Each view is listed twice, by the walk and by the panel. The walk is also held against codes
// written out by hand, so a fault shared by both ways would still show.
TEST_F(NotesPanelTest, EveryViewIsListedAsItsWalkShowsItWithoutReadingANoteAtATime) {
  // Records 3 and 6 deleted; 4 and 7 enciphered (types 2 and 6), 5 of type 5 is not.
  std::vector<testkit::Row> rows;
  // The sources are out of alphabetical order while the dates rise with the record number, so
  // natural order, Source order and DateNote order each give a different sequence.
  const char* sources[] = {"Kilo", "Alpha", "Echo", "Bravo", "Delta", "Golf", "Charlie", "Hotel", "Foxtrot", "India"};
  const int types[] = {0, 0, 0, 2, 5, 0, 6, 4, 0, 0};
  for (int i = 0; i < 10; ++i)
    rows.push_back(noteRow("00000" + std::to_string(i), sources[i], std::string("memo ") + sources[i], 0,
                           ::Date(2024, 1, 1 + i), {}, " ", types[i]));
  // These are record numbers, which start at 1, while the codes start at 000000: deleting records
  // 3 and 6 removes codes 000002 and 000005.
  apptables::makeNotes(data, rows, {3, 6});
  apptables::makeLinks(data, {});
  struct Case {
    const char* name;
    bool hideDeleted;
    std::function<void(data::DS_NOTES&)> set;
    std::vector<std::string> expected;  // the codes listed
    bool bulk;                          // the filter needs no record: no note read one at a time
  };
  const std::vector<Case> cases = {
      {"natural order, deleted shown",
       false,
       [](data::DS_NOTES& n) { n.SETORDER(0); },
       {"000000", "000001", "000002", "000004", "000005", "000007", "000008", "000009"},
       true},
      {"natural order, deleted hidden",
       true,
       [](data::DS_NOTES& n) { n.SETORDER(0); },
       {"000000", "000001", "000004", "000007", "000008", "000009"},
       true},
      {"newest first",
       true,
       [](data::DS_NOTES& n) { n.SETORDER("DateNote"); },
       {"000009", "000008", "000007", "000004", "000001", "000000"},
       true},
      {"sources in a scope",
       true,
       [](data::DS_NOTES& n) {
         n.SETORDER("Source");
         // The upper end takes in every source that begins with F. Bravo, Charlie, Delta, Echo and
         // Foxtrot are in the scope; Bravo and Charlie are enciphered and Echo is deleted, which
         // leaves 000004 and 000008.
         n.SETSCOPE("B", "F");
       },
       {"000004", "000008"},
       true},
      {"a search's hits",
       true,
       [](data::DS_NOTES& n) {
         n.SETORDER("Source");
         // The hits are record numbers, listed in Source order and not as given. Record 3 is
         // deleted and 4 enciphered, so 2, 10 and 1 remain: Alpha, India, Kilo.
         n.FILTERSET(std::vector<uint32_t>{1, 2, 3, 4, 10});
       },
       {"000001", "000009", "000000"},
       true},
      {"a source filter reads the records",
       true,
       [](data::DS_NOTES& n) {
         n.SETORDER("Source");
         n.FILTERSOURCE = "H";
         n.FILTERSET();
       },
       {"000007"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting belongs to the process and not to one server, so the earlier value is kept and
    // put back once the case's server is closed.
    const bool wasHidden = runtime::setDeletedHidden(c.hideDeleted);
    {
      data::DS_NOTES notes("", true);
      ASSERT_TRUE(notes.USED());
      c.set(notes);
      const std::vector<std::string> walked = walkedCodes(notes);
      EXPECT_EQ(walked, c.expected);
      // The walk ran past the last record; this gives the server a real record to come back to.
      notes.GOBOTTOM();
      const uint32_t standing = notes.RECNO();
      // Taken after the walk and the move, so that only the reads of the listing itself are
      // counted.
      const uint64_t read = notes.RECORDSREAD();
      EXPECT_EQ(listedCodes(data::notesPanelList(notes, 80)), walked);
      if (c.bulk) {
        // The bound is fixed, whatever the length of the list: the first case lists eight notes
        // within the same two reads.
        EXPECT_LE(notes.RECORDSREAD() - read, 2u) << "records read one at a time";
      }
      EXPECT_EQ(notes.RECNO(), standing);
    }
    runtime::setDeletedHidden(wasHidden);
  }
}

TEST(NotesPanelLine, IsTheMemoInOneLineCutToTheWidthWhereverTheCutFalls) {
  // Memos whose line breaks, blanks and the 0x8D breaks of other editors fall at every place
  // around the cut of a long memo.
  const std::string breaks[] = {"\r\n", "\r\n\r\n", "  ", "   ", "\x8D", "\n", " \r\n ", "\r"};
  // Memos with little or nothing to show. The last one has its first word after 500 blanks, far
  // beyond the widest cut, so looking at only the first 80 bytes would give an empty line.
  std::vector<std::string> memos = {"", "   ", "  short  ", "\r\n\r\nlead", std::string(500, ' ') + "late start"};
  for (const std::string& mark : breaks)
    for (std::size_t run = 1; run <= 90; ++run) {
      // The words are 1 to 7 letters long by run, so the breaks shift against the cut: run 6 gives
      // seven letters before each break, run 7 gives one.
      std::string memo = "  ";
      while (memo.size() < 400) memo += std::string(run % 7 + 1, 'w') + mark;
      memos.push_back(memo);
      // Only the mark's first byte is repeated, so "\r\n" gives 400 bare carriage returns. With
      // run from 1 to 90, the filler starts before, at and after the cut at 80.
      memos.push_back(std::string(run, 'x') + std::string(400, mark[0]) + "tail");
    }
  for (const std::string& memo : memos)
    for (std::size_t width : {1u, 6u, 80u}) {
      // The expected line formats the entire memo and cuts afterwards, the plain but costly way
      // that appendPanelLine has to match byte for byte.
      const std::string whole = NOTEFORMAT(memo).substr(0, width);
      std::string line;
      data::appendPanelLine(line, memo, width);
      ASSERT_EQ(line, whole) << "width " << width << ", memo \"" << memo << "\"";
    }
}

}  // namespace
