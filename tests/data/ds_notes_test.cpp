/*
 * Checks the note table's server against small tables built on disk for the test at hand: what its
 * filter shows, the text it makes of a note, the counts it returns and what its deletions leave
 * behind. A test writes notes and topic links first and opens DS_NOTES on them afterwards. Results
 * are read back through the server, from the files, or through a second server whose locks stand
 * for another window. The category and topic lists, the archive path, the confirmation switch and
 * the list of destroyed names live in the shared dataApp, while messages, errors and boxes are
 * collected in app.
 */
#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/date.h"
#include "core/string_functions.h"
#include "output/paramsprint.h"
#include "tests/data/app_tables_fixture.h"
#include "data/ds_notes.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using apptables::AppTablesTest;
using apptables::link;
using apptables::noteRow;
using data::DS_NOTES;

// Fills with blanks up to the width; resize would also cut a longer string, so the width must not
// be below the length of the text.
std::string padded(const std::string& s, std::size_t width) {
  std::string p = s;
  p.resize(width, ' ');
  return p;
}

// Adds the lookup lists that the server needs to turn category bits and topic codes into names.
class DsNotesTest : public AppTablesTest {
 protected:
  void SetUp() override {
    AppTablesTest::SetUp();
    // A note stores its categories as a number whose bits follow this list: 3 gives the first two,
    // "Work, Home". The name ends at the colon and loses its outer blanks, so the last entry must
    // come out as "Misc"; "Study" shows that the colon may be absent.
    dataApp.categoryArray = {"Work: the job", "Home: house and garden", "Study", "  Misc : odds"};
    // The second string starts with the six-character code that the link rows store; the two
    // characters after it are not part of a link.
    dataApp.attributesArray = {
        {padded("Animals", 40), "000002MM"}, {padded("Books", 40), "000005MD"}, {padded("Cooking", 40), "000007MW"}};
  }

  // The codes of the notes the server lets through, sorted.
  static std::vector<std::string> visible(DS_NOTES& notes) {
    // Sorting takes the server's current order out of the comparison, so the expected lists can be
    // written by code.
    std::vector<std::string> codes;
    // The return value alone does not end the walk: GOTOP also succeeds on a view without notes,
    // where EOF is what tells that there is nothing to read.
    for (bool more = notes.GOTOP(); more && !notes.EOF(); more = notes.SKIP())
      codes.push_back(apptables::text(notes.FIELDGET("NOTECODE")));
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  // With the error code passed in, a folder that does not exist gives an empty list instead of an
  // exception. Sorting is needed because directory iteration has no defined order.
  std::vector<std::string> archiveFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataApp.pathArc, ec))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Read once per test object, so the dates a test derives from it agree with each other.
  const ::Date today = ::Date::today();
};

// ---------------------------------------------------------------- the query view's filter

TEST_F(DsNotesTest, FilterComplexAppliesEveryConditionInTurn) {
  // Record numbers equal the note codes here, because the rows are written in code order. Note
  // 000004 has no date, which tells the start bound from the end bound.
  const ::Date d9(2024, 3, 9), d10(2024, 3, 10), d11(2024, 3, 11), d12(2024, 3, 12);
  // 000007 would pass every condition, and the link of 000004 every topic test, but both are
  // deleted.
  apptables::makeNotes(data,
                       {noteRow("000001", "ABC", "", 5, d10), noteRow("000002", "ab x", "", 7, d11),
                        noteRow("000003", "XAB", "", 13, d12), noteRow("000004", "Other", "", 15, {}),
                        noteRow("000005", "Zed", "", 4, d10), noteRow("000006", "Why", "", 1, d9),
                        noteRow("000007", "ABC", "", 15, d10)},
                       {7});
  // The 5 in the last argument is the position of the deleted link, counted from 1: the one from
  // 000004 to 000002.
  apptables::makeLinks(
      data,
      {link("000001", "000002"), link("000001", "000005"), link("000002", "000002"), link("000003", "000005"),
       link("000004", "000002"), link("000007", "000002"), link("000007", "000005")},
      {5});

  // One filter setting with the notes it must leave visible; the function sets the server's filter
  // fields before FILTERSET runs.
  struct Case {
    const char* name;
    std::function<void(DS_NOTES&)> set;
    std::vector<uint32_t> hits;  // word-search result, empty: none
    std::vector<std::string> expected;
  };
  // Categories must contain all the bits asked for. For 5, that is bits 4 and 1: notes with 5, 7,
  // 13 and 15 pass, while 4 and 1 have one bit each and fail. The source is compared from its
  // start without regard to case, so "AB" finds "ABC" and "ab x" but not "XAB".
  const std::vector<Case> cases{
      {"no condition", [](DS_NOTES&) {}, {}, {"000001", "000002", "000003", "000004", "000005", "000006"}},
      {"categories 5", [](DS_NOTES& n) { n.FILTERCATEGORY = 5; }, {}, {"000001", "000002", "000003", "000004"}},
      {"start date", [&](DS_NOTES& n) { n.FILTERDATESTART = d10; }, {}, {"000001", "000002", "000003", "000005"}},
      {"end date", [&](DS_NOTES& n) { n.FILTERDATEEND = d10; }, {}, {"000001", "000004", "000005", "000006"}},
      {"one day",
       [&](DS_NOTES& n) {
         // Both bounds include their own day. The note without a date passes the end bound alone,
         // as the case before shows, but fails once there is a start bound.
         n.FILTERDATESTART = d10;
         n.FILTERDATEEND = d10;
       },
       {},
       {"000001", "000005"}},
      {"source prefix", [](DS_NOTES& n) { n.FILTERSOURCE = "AB"; }, {}, {"000001", "000002"}},
      {"all topics",
       [](DS_NOTES& n) {
         // 000001 alone has live links to both topics among the notes that are not deleted; 000002
         // and 000003 have one each.
         n.FILTERATTRIBUTES = {"000002MM", "000005MD"};
         n.FILTERTYPE = "AND";
       },
       {},
       {"000001"}},
      {"any topic",
       [](DS_NOTES& n) {
         // One live link is enough, and 000001 with two is still listed once. 000004 stays out
         // because a deleted link does not count.
         n.FILTERATTRIBUTES = {"000002MM", "000005MD"};
         n.FILTERTYPE = "OR";
       },
       {},
       {"000001", "000002", "000003"}},
      {"topic nobody has",
       [](DS_NOTES& n) {
         // Gives a view without notes, so the checks below also run on an empty walk.
         n.FILTERATTRIBUTES = {"000007MW"};
         n.FILTERTYPE = "OR";
       },
       {},
       {}},
      {"search hits", [](DS_NOTES&) {}, {2, 5}, {"000002", "000005"}},
      {"search hits and categories", [](DS_NOTES& n) { n.FILTERCATEGORY = 5; }, {2, 5}, {"000002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case keeps filter fields set by one case from reaching the next.
    DS_NOTES notes;
    ASSERT_TRUE(notes.USED()) << notes.LASTERROR();
    c.set(notes);
    // An empty hit list in the table stands for no search at all, so the overload without hits is
    // called, not a search that found nothing.
    if (c.hits.empty()) {
      notes.FILTERSET();
    } else {
      notes.FILTERSET(c.hits);
    }
    EXPECT_TRUE(notes.BINARYSTATE.EXISTS(DS_NOTES::STATE_FILTER));
    // Taken after FILTERSET, so reads made while the filter is set up are not charged to the walk.
    const uint64_t read = notes.RECORDSREAD();
    EXPECT_EQ(visible(notes), c.expected);
    // The search's hits are known by their numbers: a walk of the view reads no other note.
    if (!c.hits.empty()) {
      // The bound is the number of hits, not of visible notes: hits 2 and 5 with categories 5 show
      // one note but may cost two reads, as record 5 has to be rejected.
      EXPECT_LE(notes.RECORDSREAD() - read, c.hits.size());
    }
    // Collected in bulk, the view holds the same notes in the same order, and its first note is
    // the one GOTOP finds, in either order.
    for (const char* order : {"DateNote", "Source"}) {
      SCOPED_TRACE(order);
      ASSERT_TRUE(notes.SETORDER(std::string_view(order)));
      // Kept unsorted, unlike visible(), because the bulk results must match the order as well as
      // the content.
      std::vector<uint32_t> walked;
      for (bool more = notes.GOTOP(); more && !notes.EOF(); more = notes.SKIP()) walked.push_back(notes.RECNO());
      ASSERT_TRUE(notes.GOTOP());
      const uint32_t top = notes.RECNO();
      const bool eof = notes.EOF(), bof = notes.BOF();
      // No value means that the view was not collected in bulk; an empty list is a real answer, a
      // view without notes.
      const std::optional<std::vector<uint32_t>> bulk = notes.viewInBulk();
      EXPECT_EQ(bulk.has_value(), notes.filterReadsRecord());
      if (bulk) {
        EXPECT_EQ(*bulk, walked);
      }
      if (!c.hits.empty()) {
        // Hits that fail the other conditions must drop out here too: with categories 5, hits 2
        // and 5 come back as 2 alone.
        EXPECT_EQ(notes.viewOrderOf(c.hits), walked);
      }
      // Moves away from the first note, so that goTopOfView cannot pass just by leaving the
      // position as it was.
      ASSERT_TRUE(notes.GOBOTTOM());
      notes.goTopOfView();
      EXPECT_EQ(notes.RECNO(), top);
      EXPECT_EQ(notes.EOF(), eof);
      EXPECT_EQ(notes.BOF(), bof);
      // The filter is the view's own again: the walk after it is the walk before it.
      std::vector<uint32_t> again;
      for (bool more = notes.GOTOP(); more && !notes.EOF(); more = notes.SKIP()) again.push_back(notes.RECNO());
      EXPECT_EQ(again, walked);
    }
  }
}

// The query view's conditions on a library of hundreds: the view's first note, its collected
// notes and a word search's hits within it are found without reading the notes one by one.
TEST_F(DsNotesTest, AFilterWithConditionsFindsItsNotesWithoutReadingEachNote) {
  std::vector<testkit::Row> rows;
  for (int i = 1; i <= 400; ++i) {
    char code[8];
    // Six digits and the closing zero take seven of the eight bytes.
    std::snprintf(code, sizeof code, "%06d", i);
    // Three notes carry every category, the oldest ones, which come last newest first.
    const bool every = i <= 3;
    // Adding i days makes a higher record newer. Categories 3 lack two of the bits in 15, so the
    // filter below rejects records 4 to 400.
    rows.push_back(noteRow(code, every ? "Quote book" : "Essay", "a quote", every ? 15 : 3, ::Date(2020, 1, 1) + i));
  }
  apptables::makeNotes(data, rows);
  DS_NOTES notes;
  ASSERT_TRUE(notes.USED()) << notes.LASTERROR();
  // Newest first puts record 400 at the top, with 397 rejected notes ahead of record 3. Reading
  // them one by one would show in the counter.
  ASSERT_TRUE(notes.SETORDER(std::string_view("DateNote")));
  notes.FILTERCATEGORY = 15;
  notes.FILTERSET();
  uint64_t read = notes.RECORDSREAD();
  notes.goTopOfView();
  EXPECT_EQ(apptables::text(notes.FIELDGET("NOTECODE")), "000003");
  // The one read allowed covers the note's own record, including the field fetched just above.
  EXPECT_LE(notes.RECORDSREAD() - read, 1u);
  read = notes.RECORDSREAD();
  EXPECT_EQ(notes.viewInBulk(), (std::vector<uint32_t>{3, 2, 1}));
  // The memo of every note holds the word, so it is the filter that cuts the result to three,
  // returned in the view's order.
  EXPECT_EQ(notes.FILESEARCH({"quote"}, {"SOURCE", "NOTEMEMO"}, false, false, false), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(notes.RECORDSREAD(), read);

  // Nothing passes: the view is at its end, found by the records' numbers alone.
  notes.FILTERSOURCE = "NOBODY";
  read = notes.RECORDSREAD();
  notes.goTopOfView();
  EXPECT_TRUE(notes.EOF());
  // An empty view reports both ends at once.
  EXPECT_TRUE(notes.BOF());
  EXPECT_EQ(notes.RECORDSREAD(), read);
}

// ---------------------------------------------------------------- lines and columns

TEST_F(DsNotesTest, DescribesCategoriesTopicsMemoAndDates) {
  // The first two lines take 20 characters with their line ends, so a cut at 100 keeps 80 of the
  // 120 z's. The cut comes before the formatting; formatting first would shift the place where the
  // text ends.
  const std::string longMemo = "Line one\r\nline  two\n" + std::string(120, 'z');
  apptables::makeNotes(data, {noteRow("000001", "  Src  ", longMemo, 15, ::Date(2024, 7, 4), ::Date(2025, 1, 2)),
                              noteRow("000002", "Plain", "secret", 0, {}, {}, " ", 6),
                              noteRow("000003", "Odd", "x", 3, {}, {}, " ", 5)});
  // 000009 is a topic the lookup list no longer knows.
  apptables::makeLinks(
      data, {link("000001", "000005"), link("000001", "000002"), link("000001", "000009"), link("000002", "000007")},
      {4});
  DS_NOTES notes;
  ASSERT_TRUE(notes.USED());
  ASSERT_TRUE(notes.GOTO(1));
  EXPECT_EQ(notes.SAYCATEGORIES(), "Categories: Work, Home, Study, Misc");
  // Animals comes first although the link to Books is stored first, and the unknown 000009 is left
  // out instead of showing as a bare code.
  EXPECT_EQ(notes.SAYATTRIBUTES(), "    Topics: Animals / Books");
  EXPECT_FALSE(notes.ISENCRYPTED());
  EXPECT_EQ(notes.MEMOGET(), NOTEFORMAT(longMemo.substr(0, 100)));
  EXPECT_EQ(notes.QUERYDATE(), "07/04");
  // This is the expiration date, with the year; QUERYDATE above takes the note's own date and
  // gives month and day.
  EXPECT_EQ(notes.DATETRIM(), "01/02/25");

  ASSERT_TRUE(notes.GOTO(2));
  EXPECT_EQ(notes.SAYCATEGORIES(), "Categories: None");
  EXPECT_EQ(notes.SAYATTRIBUTES(), "    Topics: None");  // its only link is deleted
  EXPECT_TRUE(notes.ISENCRYPTED());                      // type 6: bit 2 beside bit 4
  EXPECT_EQ(notes.MEMOGET(), " *** <ENCRYPTED> ***");
  EXPECT_EQ(notes.DATETRIM(), "");

  ASSERT_TRUE(notes.GOTO(3));
  EXPECT_FALSE(notes.ISENCRYPTED());  // type 5: bits 4 and 1
  EXPECT_EQ(notes.SAYCATEGORIES(), "Categories: Work, Home");
}

// ---------------------------------------------------------------- positions and counts

TEST_F(DsNotesTest, RecnoFromCodeAndInfoGetLeaveTheServerWhereItWas) {
  const ::Date yesterday = today - 1;
  // Codes are out of step with record numbers on purpose: 000010 is record 1 and 000002 is record
  // 3, so a code mistaken for a position would be noticed.
  apptables::makeNotes(data,
                       {noteRow("000010", "B", "", 0, {}, yesterday, "X"), noteRow("000001", "C", "", 0, {}, today),
                        noteRow("000002", "A", "", 0, {}, yesterday), noteRow("000003", "D", "", 0, {}, {}, "X")});
  DS_NOTES notes;
  // Starts from record 2, in the middle of the Source order, so a lookup that fails to restore the
  // position is caught.
  ASSERT_TRUE(notes.SEEK(xbase::Value(std::string("C"))));
  const uint32_t here = notes.RECNO();
  EXPECT_EQ(notes.RECNOFROMCODE("000002"), 3);
  EXPECT_EQ(notes.RECNOFROMCODE("000010"), 1);
  EXPECT_EQ(notes.RECNOFROMCODE("000004"), -1);
  EXPECT_EQ(notes.RECNOFROMCODE("00001"), -1);  // a prefix is no code
  EXPECT_EQ(notes.RECNOFROMCODE(""), -1);
  EXPECT_EQ(notes.RECNO(), here);
  // The lookup by code must also hand back the order that was active before it.
  EXPECT_EQ(apptables::text(notes.ORDERINFO(xbase::DBOI_NAME)), "SOURCE");

  // Tagged are 000010 and 000003. Expired are 000010 and 000002, dated yesterday; a note without
  // an expiration date does not count as expired.
  const std::array<uint32_t, 3> all = notes.INFOGET();
  EXPECT_EQ(all[DS_NOTES::INFO_ALL], 4u);
  EXPECT_EQ(all[DS_NOTES::INFO_TAGGED], 2u);
  EXPECT_EQ(all[DS_NOTES::INFO_EXPIRED], 2u);  // today's note has not expired yet
  EXPECT_EQ(notes.RECNO(), here);

  notes.FILTERSOURCE = "B";
  notes.FILTERSET();
  const std::array<uint32_t, 3> filtered = notes.INFOGET();
  // The counts follow the filter: source "B" leaves 000010, which is both tagged and expired.
  EXPECT_EQ(filtered[DS_NOTES::INFO_ALL], 1u);
  EXPECT_EQ(filtered[DS_NOTES::INFO_TAGGED], 1u);
  EXPECT_EQ(filtered[DS_NOTES::INFO_EXPIRED], 1u);
}

// ---------------------------------------------------------------- detail output

TEST_F(DsNotesTest, PrintDetailWritesHeadingLinesByLevelAndThePrefix) {
  dataApp.categoryArray = {"Work:", "Home:", "Study:", "Misc:"};
  apptables::makeNotes(data, {noteRow("000001", "Source A", "alpha beta\r\n\r\ngamma", 1)});
  apptables::makeLinks(data, {link("000001", "000005")});
  struct Case {
    uint16_t level;
    uint16_t indent;
    std::string expected;
  };
  // The level works as bits: 1 adds the source line, 2 the categories and topics, 3 both, and 0
  // leaves the memo alone. The indent goes before each line written, but the prefix appears once,
  // after the indent of the first line. The memo's blank line is dropped, and one blank line
  // closes the note.
  const std::vector<Case> cases{
      {0, 0, "> alpha beta\r\ngamma\r\n\r\n"},
      {1, 2, "  >    Source: Source A\r\n  alpha beta\r\n  gamma\r\n\r\n"},
      {2, 0, ">Categories: Work\r\n    Topics: Books\r\nalpha beta\r\ngamma\r\n\r\n"},
      {3, 1, " >    Source: Source A\r\n Categories: Work\r\n     Topics: Books\r\n alpha beta\r\n gamma\r\n\r\n"},
  };
  DS_NOTES notes;
  ASSERT_TRUE(notes.GOTOP());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string target = tmp.path() + "out" + std::to_string(c.level) + ".txt";
    notes.PRINTPARAMS = data::newOutputWriter();
    // Refers to the writer held by notes, so it must not be used after the reset below.
    PARAMSPRINT& out = *notes.PRINTPARAMS;
    out.SOURCE(target);
    out.FILESHOW = false;
    out.DETAIL(c.level);
    out.MEMOWIDTH(250);
    ASSERT_TRUE(out.FILEOPEN(KELFILESPEC::MODE_OVERWRITE));
    notes.PRINTDETAIL(c.indent, true, c.level == 0 ? "> " : ">");
    EXPECT_EQ(out.COUNT, 1u);
    ASSERT_TRUE(out.FILECLOSE());
    notes.PRINTPARAMS.reset();
    // The text target may end with line ends of its own after the collected lines.
    const std::string written = readBytes(target);
    EXPECT_EQ(written.substr(0, c.expected.size()), c.expected);
    // Searching from the end of the expected text finds nothing if only line ends follow.
    EXPECT_EQ(written.find_first_not_of("\r\n", c.expected.size()), std::string::npos);
  }
}

// The cipher bytes of an enciphered note are no text: output says the note is enciphered.
TEST_F(DsNotesTest, PrintDetailOfAnEncipheredNoteWritesTheEncryptedLine) {
  const std::string cipherBytes = "\xE2\xDE\xE5\xA2\xFD\xCC\xAB\xF4\xE0\x10\x13\xBC\xA5\x20";
  // The last argument, 2, is the type bit that marks the note as enciphered; the server goes by it
  // and not by the look of the bytes.
  apptables::makeNotes(data, {noteRow("000001", "Hidden", cipherBytes, 0, {}, {}, " ", 2)});
  apptables::makeLinks(data, {});
  DS_NOTES notes;
  ASSERT_TRUE(notes.GOTOP());
  const std::string target = tmp.path() + "hidden.txt";
  notes.PRINTPARAMS = data::newOutputWriter();
  PARAMSPRINT& out = *notes.PRINTPARAMS;
  out.SOURCE(target);
  out.FILESHOW = false;
  out.DETAIL(1);
  out.MEMOWIDTH(250);
  ASSERT_TRUE(out.FILEOPEN(KELFILESPEC::MODE_OVERWRITE));
  notes.PRINTDETAIL(0, true, "");
  ASSERT_TRUE(out.FILECLOSE());
  notes.PRINTPARAMS.reset();
  const std::string written = readBytes(target);
  EXPECT_TRUE(written.starts_with("    Source: Hidden\r\n*** <ENCRYPTED> ***\r\n\r\n")) << written;
  // The first cipher byte lies outside ASCII and so cannot come from the expected text; finding it
  // would mean that the memo leaked into the output.
  EXPECT_EQ(written.find('\xE2'), std::string::npos);
}

// ---------------------------------------------------------------- the sweep

TEST_F(DsNotesTest, ExpiredSweepArchivesAndDeletesOnlyNotesPastTheirDate) {
  const ::Date yesterday = today - 1;
  // Expiration dates cover yesterday, today, none and long ago. A note counts as expired from the
  // day after its date, so the first and the last are swept.
  apptables::makeNotes(
      data, {noteRow("000001", "Old note", "First line\r\n\r\n   Second line   \r\n", 3, {}, yesterday),
             noteRow("000002", "Today", "stays", 0, {}, today), noteRow("000003", "Forever", "stays", 0, {}, {}),
             noteRow("000004", "Ancient", "x", 0, {}, ::Date(2000, 1, 1), "X", 2)});
  apptables::makeLinks(
      data, {link("000001", "000002"), link("000001", "000005"), link("000002", "000005"), link("000003", "000002")});
  {
    DS_NOTES notes;
    // E picks notes by expiration date, T in the later tests by tag; Y archives them before
    // deletion and N does not.
    ASSERT_TRUE(notes.DELETEGROUP("EY"));
    // In Source order "Forever" comes before "Today", so record 3 is first although record 2 has
    // the lower number.
    EXPECT_EQ(notes.RECNO(), 3u);  // the first record left in the server's order: "Forever"
    EXPECT_EQ(apptables::text(notes.ORDERINFO(xbase::DBOI_NAME)), "SOURCE");
    // The names are the server's PTRID "N" followed by the note code. They do not come in Source
    // order, where "Ancient" would precede "Old note"; the archive below has the same sequence.
    EXPECT_EQ(dataApp.destroyed, (std::vector<std::string>{"N000001", "N000004"}));
    ASSERT_FALSE(app.messages().empty());
    EXPECT_EQ(app.messages().front().text, "CHECKING Expiration Date 1 of 4");
    EXPECT_EQ(app.messages().back().text, "COMPLETED: 4 Notes checked for Expiration Date");
    EXPECT_EQ(apptables::liveRows(data + "NoteKeep.dbf", {"NOTECODE"}), (std::vector<std::string>{"000002", "000003"}));
    EXPECT_EQ(apptables::liveRows(data + "Attribs.dbf", {"NOTECODE", "SYSCODE"}),
              (std::vector<std::string>{"000002|000005", "000003|000002"}));

    // The deletion reached the Deleted tag: the next new note reuses the first swept record.
    ASSERT_TRUE(notes.APPENDFROMDELETED());
    EXPECT_EQ(notes.RECNO(), 1u);
  }
  EXPECT_EQ(archiveFiles(), std::vector<std::string>{"ARC00001.TXT"});
  // Memo lines lose their outer blanks and blank lines go. An enciphered memo is kept as base64 of
  // its stored bytes, so that it is not lost with the note: the single byte "x", hex 78, gives
  // "eA==".
  EXPECT_EQ(readBytes(dataApp.pathArc + "ARC00001.TXT"),
            "    Source: Old note\r\n"
            "Categories: Work, Home\r\n"
            "    Topics: Animals / Books\r\n"
            "First line\r\n"
            "Second line\r\n"
            "\r\n"
            "    Source: Ancient\r\n"
            "Categories: None\r\n"
            "    Topics: None\r\n"
            "*** <ENCRYPTED> *** stored text, base64:\r\n"
            "eA==\r\n"
            "\r\n");
}

// Runs three sweeps on the same tables, each through a new server, so tags stored in the table
// carry over while filter settings do not.
TEST_F(DsNotesTest, TaggedSweepWithoutHitsLeavesNoArchiveAndHonoursTheFilter) {
  apptables::makeNotes(data, {noteRow("000001", "Alpha", "a"), noteRow("000002", "Beta", "b")});
  apptables::makeLinks(data, {});
  {
    DS_NOTES notes;
    // Finding nothing to sweep is a success, not a failure, and must not leave an empty archive
    // behind.
    ASSERT_TRUE(notes.DELETEGROUP("TY"));
  }
  EXPECT_TRUE(archiveFiles().empty());

  // Tag both, then sweep only what the filter lists: the next archive takes ARC00001 again.
  {
    DS_NOTES notes;
    // Both notes are tagged before the filter is set, so it is the filter alone that saves "Alpha"
    // in the next sweep.
    ASSERT_TRUE(notes.TAGACTIONALL(1));
    notes.FILTERSOURCE = "BETA";
    notes.FILTERSET();
    ASSERT_TRUE(notes.DELETEGROUP("TY"));
  }
  EXPECT_EQ(archiveFiles(), std::vector<std::string>{"ARC00001.TXT"});
  EXPECT_EQ(readBytes(dataApp.pathArc + "ARC00001.TXT"),
            "    Source: Beta\r\nCategories: None\r\n    Topics: None\r\nb\r\n\r\n");
  EXPECT_EQ(apptables::liveRows(data + "NoteKeep.dbf", {"NOTECODE"}), std::vector<std::string>{"000001"});

  // Without archiving nothing is written to the archives folder.
  {
    DS_NOTES notes;
    // "Alpha" still has its tag from the block above, and this server has no filter to hold it
    // back.
    ASSERT_TRUE(notes.DELETEGROUP("TN"));
  }
  EXPECT_EQ(archiveFiles(), std::vector<std::string>{"ARC00001.TXT"});
  EXPECT_TRUE(apptables::liveRows(data + "NoteKeep.dbf", {"NOTECODE"}).empty());
}

// The three refusals come from the notes table, the link table and the archive, in that order.
// Both notes are long expired, so a row missing at the end would mean that a refused sweep had
// deleted it.
TEST_F(DsNotesTest, SweepOfABusyTableDeletesNothingAndLeavesNoLockOrFileBehind) {
  apptables::makeNotes(data, {noteRow("000001", "Alpha", "a", 0, {}, ::Date(2001, 1, 1)),
                              noteRow("000002", "Beta", "b", 0, {}, ::Date(2001, 1, 1))});
  apptables::makeLinks(data, {link("000001", "000002")});

  // A detail window edits note 2 through another server: it holds the record's lock.
  {
    xbase::DBSERVER editor(data + "NoteKeep.dbf", true);
    ASSERT_TRUE(editor.GOTO(2));
    // The lock covers record 2 alone. Record 1 could be deleted, but the sweep takes the whole
    // table or nothing.
    ASSERT_TRUE(editor.RLOCK());
    DS_NOTES notes;
    EXPECT_FALSE(notes.DELETEGROUP("EY"));
    ASSERT_EQ(app.errors().size(), 1u);
    EXPECT_EQ(app.errors()[0].text, "Notes file is in use: no Note was deleted");
  }
  // The topics window holds the link table.
  {
    xbase::DBSERVER topics(data + "Attribs.dbf", true);
    ASSERT_TRUE(topics.FLOCK());
    DS_NOTES notes;
    EXPECT_FALSE(notes.DELETEGROUP("EY"));
    // Errors pile up over the test, so the newest one is checked from here on.
    EXPECT_EQ(app.errors().back().text, "Topics file is in use: no Note was deleted");
    // The notes table lock taken first was given back.
    xbase::DBSERVER other(data + "NoteKeep.dbf", true);
    EXPECT_TRUE(other.FLOCK());
  }
  // No archive folder: the sweep cannot archive and deletes nothing.
  dataApp.pathArc.clear();
  {
    DS_NOTES notes;
    EXPECT_FALSE(notes.DELETEGROUP("EY"));
    EXPECT_EQ(app.errors().back().text, "Archive file could not be created: no Note was deleted");
    // By the time the archive fails, the link table has been locked as well; notes is still open
    // here, so the lock must have been given back by the sweep itself.
    xbase::DBSERVER other(data + "Attribs.dbf", true);
    EXPECT_TRUE(other.FLOCK());
  }
  EXPECT_FALSE(std::filesystem::exists(tmp.path() + "archives"));
  EXPECT_EQ(apptables::liveRows(data + "NoteKeep.dbf", {"NOTECODE"}), (std::vector<std::string>{"000001", "000002"}));
  EXPECT_EQ(apptables::liveRows(data + "Attribs.dbf", {"NOTECODE"}), std::vector<std::string>{"000001"});
  EXPECT_TRUE(dataApp.destroyed.empty());
}

// ---------------------------------------------------------------- deleting one note

TEST_F(DsNotesTest, RecordDeleteAsksLocksAndTakesTheTopicLinksAlong) {
  apptables::makeNotes(data, {noteRow("000001", "  First  ", "a"), noteRow("000002", "Second", "b")});
  apptables::makeLinks(data, {link("000001", "000002"), link("000001", "000005"), link("000002", "000002")});
  DS_NOTES notes;
  ASSERT_TRUE(notes.GOTO(1));

  // Answers are button positions counted from 1: 1 deletes, 2 cancels.
  app.infoBoxAnswers = {2};  // "&CANCEL"
  EXPECT_FALSE(notes.RECORDDELETE());
  ASSERT_EQ(app.boxes.size(), 1u);
  const core::InfoBoxRequest& box = app.boxes[0];
  // The source is stored with blanks around it and shown without them.
  EXPECT_EQ(box.text, "Delete Record for First?");
  EXPECT_EQ(box.caption, "RECORD DELETION");
  ASSERT_EQ(box.buttons.size(), 2u);
  EXPECT_EQ(box.buttons[0].caption, "DE&LETE");
  EXPECT_EQ(box.buttons[1].caption, "&CANCEL");
  EXPECT_EQ(box.icon, "Icon_Delete");
  EXPECT_FALSE(apptables::deletedOnDisk(data + "NoteKeep.dbf", 1));

  // Another server edits the note: the deletion is refused and the user told.
  {
    xbase::DBSERVER editor(data + "NoteKeep.dbf", true);
    ASSERT_TRUE(editor.GOTO(1));
    ASSERT_TRUE(editor.RLOCK());
    // Confirmed this time, so the refusal can only come from the editor's record lock. The single
    // error below also shows that cancelling reported none.
    app.infoBoxAnswers = {1};
    EXPECT_FALSE(notes.RECORDDELETE());
    ASSERT_EQ(app.errors().size(), 1u);
    EXPECT_EQ(app.errors()[0].text, "Record# 1 is in use: the Note was not deleted");
    EXPECT_FALSE(apptables::deletedOnDisk(data + "NoteKeep.dbf", 1));
  }

  app.infoBoxAnswers = {1};
  EXPECT_TRUE(notes.RECORDDELETE());
  EXPECT_TRUE(apptables::deletedOnDisk(data + "NoteKeep.dbf", 1));
  // One entry after three attempts: neither the cancelled nor the refused deletion destroyed
  // anything.
  EXPECT_EQ(dataApp.destroyed, std::vector<std::string>{"N000001"});
  EXPECT_EQ(apptables::liveRows(data + "Attribs.dbf", {"NOTECODE", "SYSCODE"}),
            std::vector<std::string>{"000002|000002"});
  // The lock was given back: another server can take the table.
  xbase::DBSERVER other(data + "NoteKeep.dbf", true);
  EXPECT_TRUE(other.FLOCK());
  // This server lives to the end of the test, and its table lock would block the deletion that
  // follows.
  other.UNLOCK();

  // Without confirmations nothing is asked.
  dataApp.confirmDeletions = false;
  const std::size_t boxes = app.boxes.size();
  // Found in capitals although the note's source is stored as "Second".
  ASSERT_TRUE(notes.SEEK(xbase::Value(std::string("SECOND"))));
  EXPECT_TRUE(notes.RECORDDELETE());
  EXPECT_EQ(app.boxes.size(), boxes);
  EXPECT_TRUE(apptables::liveRows(data + "Attribs.dbf", {"NOTECODE"}).empty());
}

TEST_F(DsNotesTest, CloseClosesTheTopicLinkServerToo) {
  apptables::makeNotes(data, {noteRow("000001", "A", "a")});
  apptables::makeLinks(data, {});
  DS_NOTES notes;
  ASSERT_TRUE(notes.ATTRIBUTESERVER && notes.ATTRIBUTESERVER->USED());
  EXPECT_EQ(apptables::text(notes.ATTRIBUTESERVER->ORDERINFO(xbase::DBOI_NAME)), "NOTECODE");
  EXPECT_EQ(notes.PTRID, "N");
  EXPECT_EQ(notes.NAME(), "DS_NOTES");
  // Set so that the check after CLOSE has something to see cleared.
  notes.FILTERATTRIBUTES = {"000001"};
  EXPECT_TRUE(notes.CLOSE());
  EXPECT_FALSE(notes.USED());
  // CLOSE drops the link server altogether, so the pointer must be tested before use once the
  // notes are closed.
  EXPECT_EQ(notes.ATTRIBUTESERVER, nullptr);
  EXPECT_TRUE(notes.FILTERATTRIBUTES.empty());
  // Both tables are free again.
  xbase::DBSERVER n(data + "NoteKeep.dbf", false), a(data + "Attribs.dbf", false);
  EXPECT_TRUE(n.USED());
  EXPECT_TRUE(a.USED());
}

}  // namespace
