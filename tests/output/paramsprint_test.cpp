/*
 * Drives PARAMSPRINT through whole runs: FILEOPEN starts collecting lines in a temporary file in
 * the reports folder, WRITE and WRITEMEMO add to it, and FILECLOSE delivers the result to a text
 * file or the printer. An AppRecorder stands in for the user interface, giving queued answers and
 * recording the boxes, questions, messages and print jobs that the checks read afterwards.
 * Delivery problems therefore show in the result of FILECLOSE and in the recorder, while FILEOPEN
 * may already have succeeded. Many tests end by checking that the reports folder holds no leftover
 * temporary file.
 */
#include "output/paramsprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "core/keldate.h"
#include "tests/output/writer_fixture.h"
#include "tests/support/app_recorder.h"

namespace {

// Tests that loop over cases make a recorder of their own inside the loop and read that one
// instead of app, so its counts start from zero on each pass.
class OutputWriterTest : public WriterFixture {
 protected:
  AppRecorder app;
};

TEST_F(OutputWriterTest, NewTextTargetGetsHeadersLinesAndOneEmptyLineThenTheOfferToOpenIt) {
  auto w = writer(dir / "Notes.txt");
  w->HEADER = "QIV Notes OUTPUT";
  w->HEADERSUB = "ALL RECORDS";
  // Answers count buttons from 1, so 1 picks buttons[0] in the checks below.
  app.infoBoxAnswers = {1};  // "&OPEN"
  EXPECT_TRUE(run(*w, {"first", "second line", ""}));
  // Of the two empty lines at the end, the first is the "" passed to run and the second is the one
  // the writer adds when it closes a text target.
  EXPECT_EQ(readBytes(dir / "Notes.txt"), "QIV Notes OUTPUT\r\nALL RECORDS\r\nfirst\r\nsecond line\r\n\r\n\r\n");
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].text, "WRITING is complete.  OPEN File?");
  EXPECT_EQ(app.boxes[0].caption, "QIV Notes OUTPUT");
  ASSERT_EQ(app.boxes[0].buttons.size(), 2u);
  EXPECT_EQ(app.boxes[0].buttons[0].caption, "&OPEN");
  EXPECT_EQ(app.boxes[0].buttons[0].tooltip, "OPEN will launch your Word Processor with your Notes");
  EXPECT_EQ(app.boxes[0].buttons[1].caption, "&CANCEL");
  ASSERT_EQ(app.of("showFile").size(), 1u);
  EXPECT_EQ(app.of("showFile")[0].text, dir / "Notes.txt");
  EXPECT_TRUE(reportsLeft().empty()) << "the temporary file is erased";
}

TEST_F(OutputWriterTest, ExistingTargetIsAppendedOverwrittenOrLeftAsTheUserAnswers) {
  struct Case {
    int answer;  // 1 append, 2 overwrite, 0 cancel
    std::string expected;
    bool delivered;
  };
  const std::string old = "old line\r\n";
  // Appending puts the new text straight after the old bytes with no separator, and the closing
  // empty line comes only after the new text.
  for (const Case& c : {Case{1, old + "new\r\n\r\n", true}, Case{2, "new\r\n\r\n", true}, Case{0, old, false}}) {
    SCOPED_TRACE(c.answer);
    writeBytes(dir / "out.TXT", old);
    AppRecorder local;
    local.optionsAnswers = {c.answer};
    local.infoBoxAnswers = {2};  // no opening
    auto w = writer(dir / "out.TXT");
    EXPECT_EQ(run(*w, {"new"}), c.delivered);
    EXPECT_EQ(readBytes(dir / "out.TXT"), c.expected);
    ASSERT_EQ(local.options.size(), 1u);
    EXPECT_EQ(local.options[0].groupCaption, "File already exists");
    EXPECT_EQ(local.of("infoBox").size(), c.answer == 0 ? 0u : 1u) << "a cancel makes no offer";
    EXPECT_TRUE(local.of("showFile").empty());
    EXPECT_TRUE(reportsLeft().empty());
  }
}

// Runs the delivery on a thread of its own, as the application does, and cancels it as soon as
// it has done a part of its work.
class CancellingApp : public AppRecorder {
 public:
  std::uint64_t doneAtEnd = 0;
  std::uint64_t total = 0;
  std::vector<core::ProgressRequest> requests;
  // Waits until the delivery reports some progress, then cancels it. The worker uses work and
  // finished by reference, so it must be joined before this method returns.
  void runInBackground(const core::ProgressRequest& request, runtime::JobControl& control,
                       const std::function<void()>& work) override {
    requests.push_back(request);
    // Ends the wait below if the work returns without reporting progress; otherwise that loop
    // would never stop. It is atomic because the worker sets it while this thread reads it.
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      work();
      finished = true;
    });
    while (!finished && control.done() == 0) std::this_thread::yield();
    control.cancel();
    worker.join();
    // Read after the join, when the worker can no longer move the counters.
    doneAtEnd = control.done();
    total = control.total();
  }
};

TEST_F(OutputWriterTest, ADeliveryCancelledPartWayLeavesTheTargetAsItWas) {
  const std::string old = "the old content\r\n";
  for (const int mode : {1, 2}) {  // append, overwrite
    SCOPED_TRACE(mode);
    writeBytes(dir / "big.txt", old);
    CancellingApp local;
    auto w = writer(dir / "big.txt");
    ASSERT_TRUE(w->FILEOPEN(static_cast<uint16_t>(mode)));
    // This makes more than 8 MB of text, so that the cancel arrives while the delivery is still
    // under way. With a short output the work could finish first, and the check that less than the
    // total was done would fail.
    for (int i = 0; i < 200000; ++i) w->WRITE("line " + std::to_string(i) + " of a long output to a text file");
    EXPECT_FALSE(w->FILECLOSE());
    EXPECT_GT(local.doneAtEnd, 0u);
    EXPECT_LT(local.doneAtEnd, local.total) << "cancelled part-way";
    ASSERT_EQ(local.requests.size(), 1u);
    EXPECT_EQ(local.requests[0].caption, "QIV Notes OUTPUT");
    EXPECT_EQ(local.requests[0].label, "Writing big.txt");
    EXPECT_EQ(readBytes(dir / "big.txt"), old);
    EXPECT_EQ(local.messages().back().text, "Output cancelled: nothing was written to " + (dir / "big.txt") + ".");
    EXPECT_TRUE(local.of("infoBox").empty()) << "nothing is offered";
    std::vector<std::string> names;
    // Lists the target's own folder, since a temporary file could also be left beside the target
    // and reportsLeft would not be the place to see it. The names are sorted because a directory
    // iterator promises no order.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.txt", "reports"})) << "no temporary file is left";
    EXPECT_TRUE(reportsLeft().empty());
  }
}

TEST_F(OutputWriterTest, EveryLineOfATextTargetEndsWithCrLfWhateverTheTextHeld) {
  // The first line ends exactly where the writer's first block of 64 KB does: its CR closes
  // that block and its LF opens the next.
  const std::string longLine(64 * 1024 - 1, 'x');
  auto w = writer(dir / "ends.txt");
  w->FILESHOW = false;
  // A line feed gets a carriage return only where none stands before it: "lone\nfeed" becomes two
  // CRLF lines, "pair\r\nend" is not doubled, and the carriage return alone in "cr\rinside" stays
  // as it is.
  EXPECT_TRUE(run(*w, {longLine, "lone\nfeed", "cr\rinside", "pair\r\nend"}, 2));
  EXPECT_EQ(readBytes(dir / "ends.txt"), longLine + "\r\nlone\r\nfeed\r\ncr\rinside\r\npair\r\nend\r\n\r\n");
}

TEST_F(OutputWriterTest, TheLastAnswerToTheOfferCarriesOverToTheNextRun) {
  auto w = writer(dir / "a.txt");
  app.infoBoxAnswers = {2};  // "&CANCEL"
  EXPECT_TRUE(run(*w, {"one"}, 2));
  // Declining the offer clears FILESHOW on the writer itself, which is why the second run on the
  // same object asks nothing.
  EXPECT_FALSE(w->FILESHOW);
  // Mode 2 overwrites without a question, so the file ends up with "two" alone and the first run's
  // offer remains the only recorded event.
  EXPECT_TRUE(run(*w, {"two"}, 2));
  EXPECT_EQ(app.of("infoBox").size(), 1u) << "no second offer";
  EXPECT_EQ(readBytes(dir / "a.txt"), "two\r\n\r\n");
  EXPECT_FALSE(w->FILECLOSE()) << "a second close does nothing";
  EXPECT_EQ(app.events.size(), 1u);
}

TEST_F(OutputWriterTest, APrintingRunPrintsTheCollectedLinesAndSaysItIsComplete) {
  auto w = writer("");
  ASSERT_TRUE(w->FILEOPEN(5));
  EXPECT_FALSE(w->OUTFILE) << "a printout names no file";
  w->WRITE("first");
  w->WRITE("second");
  EXPECT_TRUE(w->FILECLOSE());
  ASSERT_EQ(app.printed.size(), 1u);
  // One heading and the two written lines: a printout gets no closing empty line, unlike a text
  // target.
  ASSERT_EQ(app.printed[0].size(), 3u);
  // Without a HEADER the first line names the program and the moment.
  EXPECT_EQ(app.printed[0][0].rfind("QIV Notes - " + KELDATE().SAYDATEWITHDAY(), 0), 0u) << app.printed[0][0];
  EXPECT_EQ(app.printed[0][1], "first");
  EXPECT_EQ(app.of("printLines").at(0).text, "QIV Notes OUTPUT") << "the job is named after the output";
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_EQ(app.messages().at(0).text, "PRINTING is complete.");
  EXPECT_TRUE(app.boxes.empty()) << "no offer to open anything";
  EXPECT_TRUE(app.of("showFile").empty());
  // The heading made up for the printout is not stored in HEADER, so a later run on the same
  // writer does not inherit its old date.
  EXPECT_TRUE(w->HEADER.empty());
  EXPECT_TRUE(reportsLeft().empty());

  w->HEADER = "REPORT";
  ASSERT_TRUE(w->FILEOPEN(5));
  EXPECT_TRUE(w->FILECLOSE());
  // A run without any WRITE still prints, with the heading as its only line.
  EXPECT_EQ(app.printed.at(1), std::vector<std::string>{"REPORT"});
}

TEST_F(OutputWriterTest, APrintingRunThatPrintedNothingIsNotComplete) {
  app.printerValid = false;
  auto w = writer("");
  ASSERT_TRUE(w->FILEOPEN(5));
  w->WRITE("line");
  EXPECT_FALSE(w->FILECLOSE());
  // The job did reach printLines, so the false result comes from the printing step and not from a
  // run that stopped earlier.
  EXPECT_EQ(app.of("printLines").size(), 1u);
  EXPECT_TRUE(app.messages().empty()) << "no \"PRINTING is complete.\"";
  EXPECT_TRUE(reportsLeft().empty());
}

// A status-bar line alone goes unseen behind the dialog that started the run.
TEST_F(OutputWriterTest, ARunWhoseTemporaryFileCannotBeMadeSaysWhyInABoxAndDeliversNothing) {
  struct Case {
    std::string target;
    const char* nothing;
  };
  for (const Case& c : {Case{"", "Nothing was printed."}, Case{dir / "out.txt", "Nothing was written."}}) {
    SCOPED_TRACE(c.nothing);
    // A plain file under the folder's name keeps the folder from being made, so no temporary file
    // can be created in it.
    writeBytes(dir / "reports", "a file where the reports folder should be");
    AppRecorder local;
    auto w = writer(c.target);
    // Both kinds of run must fail here, and only the closing sentence of the box differs between
    // printing and writing.
    EXPECT_FALSE(run(*w, {"line"}));
    ASSERT_EQ(local.boxes.size(), 1u);
    const std::string& text = local.boxes[0].text;
    EXPECT_EQ(local.boxes[0].caption, "QIV Notes OUTPUT");
    EXPECT_EQ(
        text.rfind("The output could not be collected: its temporary file in " + reports() + " could not be made.", 0),
        0u)
        << text;
    EXPECT_NE(text.find(dir / "reports is not a folder"), std::string::npos) << text;
    EXPECT_NE(text.find(c.nothing), std::string::npos) << text;
    EXPECT_TRUE(local.printed.empty());
    EXPECT_TRUE(local.of("printLines").empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
    EXPECT_EQ(readBytes(dir / "reports"), "a file where the reports folder should be");
  }
}

TEST_F(OutputWriterTest, ATextTargetThatCannotBeOpenedIsNeitherOfferedNorOpened) {
  writeBytes(dir / "blocker", "a file where a folder should be");
  auto w = writer(dir / "blocker/out.txt");
  // Opening succeeds although the target's parent is a file: collecting needs only the reports
  // folder, and the bad path matters first at FILECLOSE.
  ASSERT_TRUE(w->FILEOPEN(5));
  w->WRITE("line");
  EXPECT_FALSE(w->FILECLOSE());
  EXPECT_FALSE(app.errors().empty()) << "the file says why";
  EXPECT_TRUE(app.boxes.empty());
  EXPECT_TRUE(app.of("showFile").empty());
  EXPECT_TRUE(reportsLeft().empty());
}

TEST_F(OutputWriterTest, KindsTheWriterCannotMakeAreRefusedInEveryModeAndNothingIsOpened) {
  for (const char* name : {"Report.pdf", "Report.WPD", "Report.html", "Report"}) {
    for (const uint16_t mode : {uint16_t{2}, uint16_t{3}, uint16_t{5}}) {
      for (const bool exists : {false, true}) {
        SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode) + (exists ? " existing" : " new"));
        const std::string target = dir / name;
        // Clears what the previous pass left; removing a path that does not exist is no error.
        std::filesystem::remove(target);
        if (exists) writeBytes(target, "%OLD");
        AppRecorder local;
        // An overwrite answer is queued, yet it must stay unused: the kind of target is refused
        // before the question about an existing file.
        local.optionsAnswers = {2};
        auto w = writer(target);
        ASSERT_TRUE(w->FILEOPEN(mode));
        w->WRITE("text");
        EXPECT_FALSE(w->FILECLOSE());
        ASSERT_EQ(local.boxes.size(), 1u);
        // rfind with position 0 can match only at the start, so a result of 0 means that the text
        // begins with this prefix.
        EXPECT_EQ(local.boxes[0].text.rfind("UNKNOWN FILETYPE (", 0), 0u);
        EXPECT_EQ(local.boxes[0].colourKind, 7);
        EXPECT_TRUE(local.options.empty()) << "nothing to ask about";
        EXPECT_TRUE(local.of("showFile").empty());
        EXPECT_TRUE(local.errors().empty());
        EXPECT_EQ(std::filesystem::exists(target), exists);
        if (exists) {
          EXPECT_EQ(readBytes(target), "%OLD");
        }
        EXPECT_TRUE(reportsLeft().empty());
      }
    }
  }
  AppRecorder local;
  auto w = writer(dir / "Report.pdf");
  ASSERT_TRUE(w->FILEOPEN(5));
  w->FILECLOSE();
  // The extension is shown in capitals, ".PDF" for a target named "Report.pdf".
  EXPECT_EQ(local.boxes.at(0).text,
            "UNKNOWN FILETYPE (.PDF) defined to QIV Notes.  Only action allowed is to OVERWRITE existing File.  "
            "Use generic TEXT output and import into your Word Processor program.");
}

TEST_F(OutputWriterTest, KindOfTargetFromItsExtension) {
  struct Case {
    const char* name;
    uint16_t type;
  };
  // Case does not matter, but the extension must match as a whole, so "a.docx" is not taken for
  // ".doc". A dot in a folder name does not count: "dir.txt/a" has no extension and gives 0. A
  // nonzero type does not mean that the writer can make it, as types 3 and 4 are refused in the
  // test above.
  for (const Case& c :
       {Case{"a.txt", 1}, Case{"a.Log", 1}, Case{"a.TX", 1}, Case{"a.err", 1}, Case{"a.tmp", 1}, Case{"a.doc", 2},
        Case{"a.WPD", 3}, Case{"a.pdf", 4}, Case{"a.html", 0}, Case{"a.docx", 0}, Case{"a", 0}, Case{"dir.txt/a", 0}})
    EXPECT_EQ(PARAMSPRINT::fileTypeOf(dir / c.name), c.type) << c.name;
}

TEST_F(OutputWriterTest, TemporaryFileTakesTheFirstFreeUniqName) {
  writeBytes(reports() + "UNIQ_00001.TMP", "someone else's");
  auto w = writer(dir / "x.txt");
  ASSERT_TRUE(w->FILEOPEN(2));
  // Read while the run is open, because FILECLOSE erases the temporary file.
  EXPECT_EQ(std::filesystem::path(w->TEMPFILE->FULLPATH()).filename(), "UNIQ_00002.TMP");
  w->FILESHOW = false;
  w->FILECLOSE();
  EXPECT_EQ(readBytes(reports() + "UNIQ_00001.TMP"), "someone else's");
  // The one file left is the foreign UNIQ_00001.TMP; the writer removes only its own.
  EXPECT_EQ(reportsLeft().size(), 1u);
}

TEST_F(OutputWriterTest, MemoTextIsWrappedTrimmedIndentedAndCounted) {
  auto w = writer(dir / "m.txt");
  w->FILESHOW = false;
  ASSERT_TRUE(w->FILEOPEN(2));
  // The width of 10 leaves out the indent of 2: "three four" is exactly 10 characters and still
  // fits, while "one two three" would be 13 and breaks after "two". The leading blanks and the
  // empty line of the memo are dropped.
  w->WRITEMEMO("  one two three four\r\n\r\nfive six", 10, 3, true, 2);
  w->WRITEMEMO("x", 10, 3, true, 0);
  // COUNT goes up once per WRITEMEMO call, not per line: two calls here make four lines of text.
  EXPECT_EQ(w->COUNT, 2u);
  ASSERT_TRUE(w->FILECLOSE());
  EXPECT_EQ(readBytes(dir / "m.txt"), "  one two\r\n  three four\r\n  five six\r\nx\r\n\r\n");
}

TEST_F(OutputWriterTest, AccessorsAnswerThePreviousValue) {
  PARAMSPRINT w(reports(), "QIV");
  // A call with an argument stores it and returns the value held before. The 300 is cut to 254, as
  // the next call without an argument shows.
  EXPECT_EQ(w.MEMOWIDTH(300), 40);
  EXPECT_EQ(w.MEMOWIDTH(), 254);
  EXPECT_EQ(w.WIDTH(), 80);
  EXPECT_EQ(w.DETAIL(1), 0);
  EXPECT_EQ(w.CODEWORDADD(2), 3);
  EXPECT_EQ(w.CODETYPE("3"), "");
  EXPECT_EQ(w.CODETYPE(), "3");

  const Date today = Date::today();
  EXPECT_FALSE(w.DATEVALID(Date()));
  EXPECT_TRUE(w.DATEVALID(today));
  // Passing 0 only reads the limit, so the date can be fetched without moving it.
  const Date maxPast = w.DATESTARTLIMIT(0);
  EXPECT_EQ(w.DATESTARTLIMIT(), maxPast) << "0 changes nothing";
  // The limit itself is still valid and the day before it is not.
  EXPECT_TRUE(w.DATEVALID(maxPast));
  EXPECT_FALSE(w.DATEVALID(maxPast - 1));
  // A nonzero argument does move the limit, here far enough back for the day just refused to
  // become valid.
  w.DATESTARTLIMIT(3);
  EXPECT_TRUE(w.DATEVALID(maxPast - 1));
}

}  // namespace
