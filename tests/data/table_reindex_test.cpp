/*
 * Runs a reindex over the five data tables of a test installation and checks the files it leaves,
 * the outcomes it returns and its closing status line. The tags to build come from the rows of
 * SysCDXs, so a test changes the outcome by replacing those rows, holding a file open, damaging it
 * or taking away write permission. The run goes through NoteKeep, Attribs, Outlines, QLists and
 * Projects in that order, which decides what a stop leaves undone. A table that is passed over
 * keeps its files and is named with a reason; aborting at a failed tag is different, as it removes
 * that table's index.
 */
#include "data/table_reindex.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/kelserver.h"
#include "platform/system/user_account.h"
#include "platform/table/write_bar.h"
#include "tests/data/app_tables_fixture.h"
#include "tests/data/database_functions_fixture.h"
#include "tests/support/damaged_tables.h"

namespace {

using apptables::link;
using apptables::noteRow;
using data::reindexTables;
using dbfunctions::kNoteTags;
using dbfunctions::TableHolder;
using dbfunctions::tagDef;

// Puts three records each into NoteKeep and Attribs, out of key order, and one into Projects;
// Outlines and QLists stay empty. The progress counts below depend on these numbers.
class TableReindex : public dbfunctions::DatabaseFunctionsTest {
 protected:
  void SetUp() override {
    DatabaseFunctionsTest::SetUp();
    testkit::addRows(dataFile("NoteKeep"), {noteRow("000003", "zebra", "z"), noteRow("000001", "Apple", "a"),
                                            noteRow("000002", "mango", "m", 0, ::Date(2024, 3, 1))});
    testkit::addRows(dataFile("Attribs"),
                     {link("000002", "000009"), link("000001", "000007"), link("000002", "000001")});
    testkit::addRows(dataFile("Projects"), {apptables::project("Essay", "N000001")});
  }

  // The tables' status after a run: their tags as the index has them and what the tag check
  // finds.
  void expectRebuilt(const std::string& base, const std::vector<std::string>& tags) {
    SCOPED_TRACE(base);
    // Each entry holds the tag's name and its expression, so a tag of the right name over the
    // wrong key fails here too.
    EXPECT_EQ(testkit::tagsOf(dataFile(base)), tags);
    EXPECT_EQ(testkit::indexProblems(dataFile(base)), std::vector<std::string>{});
  }
  // Replaces the catalogue's rows of one table.
  void catalogue(const std::string& table, const std::vector<data::TagDef>& tags) {
    // Changes what the next run will build, not an index on disk. An empty `tags` takes the table
    // out of the catalogue. The name is compared exactly after trimming, so callers give it in
    // capitals. The table is opened shared, hence the file lock before rows are deleted or
    // appended.
    xbase::DBSERVER rows(install.system() + "SysCDXs.DBF", true);
    ASSERT_TRUE(rows.FLOCK());
    for (rows.GOTOP(); !rows.EOF(); rows.SKIP())
      if (testkit::trimmed(rows.FIELDGET("CDXNAME")) == table) rows.DELETE();
    for (const data::TagDef& tag : tags) {
      ASSERT_TRUE(rows.APPEND());
      rows.FIELDPUT("CDXNAME", table);
      rows.FIELDPUT("TAGNAME", tag.tag);
      rows.FIELDPUT("TAGEXPR", tag.key);
      rows.FIELDPUT("TAGUNIQ", tag.unique);
    }
    ASSERT_TRUE(rows.COMMIT());
  }
  std::vector<std::string> errorTexts() const { return install.app.boxTexts(); }
  // The tests take the last event as the run's closing line, so a message sent after it would
  // break them. Without events the text is empty.
  std::string lastStatus() const {
    const auto& events = install.recorder.events;
    return events.empty() ? std::string() : events.back().kind + ": " + events.back().text;
  }
};

TEST_F(TableReindex, EveryTableGetsExactlyItsCataloguedTagsBuiltFromItsRecords) {
  // An index with a tag the catalogue does not list is made again from the catalogue.
  {
    // The block closes the table before the run, which has to open it itself; a table still held
    // would be reported as in use.
    data::KELSERVER notes(dataFile("NoteKeep"), false);
    ASSERT_TRUE(notes.CREATEORDER("Extra", "", "NOTECODE+SOURCE"));
  }
  const data::ReindexResult result = reindexTables(*master, progress);
  EXPECT_TRUE(result.complete());
  EXPECT_EQ(lastStatus(), "MSG24: INDEXING complete");
  expectRebuilt("NoteKeep", kNoteTags);
  expectRebuilt("Attribs", {"NOTECODE NoteCode+SysCode", "SYSCODE SysCode+NoteCode", "DELETED Deleted()"});
  expectRebuilt("Projects",
                {"PROJNAME Upper(ProjName)", "NOTECODE NoteCode+Upper(PadR(ProjName,5))", "DELETED Deleted()"});
  expectRebuilt("Outlines", {"PARENT Parent+Child", "DELETED Deleted()"});
  // One stretch of progress per tag, each as long as its table.
  EXPECT_EQ(progress.begins, (std::vector<uint32_t>{3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 1, 1, 1}));
  // Fifteen tags in run order: five of NoteKeep and three of Attribs over 3 records, two each of
  // Outlines and QLists over none, three of Projects over 1. That makes 15 + 9 + 3 = 27 steps; an
  // empty table still begins a stretch for each tag.
  EXPECT_EQ(progress.advanced, 5u * 3 + 3 * 3 + 3 * 1);
  EXPECT_TRUE(errorTexts().empty());
}

TEST_F(TableReindex, ATableAnotherProcessHoldsOpenKeepsItsIndexAndIsNamed) {
  const std::string before = bytesOf("Attribs", {".dbf", ".cdx"});
  // A table in use costs only itself: the run goes on to the tables behind it, and both the result
  // and the closing line tell that one was passed over.
  TableHolder holder(dataFile("Attribs"));
  ASSERT_TRUE(holder.holding());
  const data::ReindexResult result = reindexTables(*master, progress);
  EXPECT_FALSE(result.complete());
  EXPECT_EQ(bytesOf("Attribs", {".dbf", ".cdx"}), before);
  expectRebuilt("NoteKeep", kNoteTags);
  expectRebuilt("Projects",
                {"PROJNAME Upper(ProjName)", "NOTECODE NoteCode+Upper(PadR(ProjName,5))", "DELETED Deleted()"});
  EXPECT_EQ(lastStatus(), "ERR24: INDEXING incomplete, not rebuilt: ATTRIBS (in use).");
}

TEST_F(TableReindex, ATagThatFailsIsReportedAndContinuingBuildsTheOthers) {
  // The failing tag stands between two good ones, so the test shows that the tag after the failure
  // is built as well.
  catalogue("NOTEKEEP", {tagDef("NoteCode", "NoteCode"), tagDef("Source", "Nosuch(Source)"), tagDef("Tag", "Tag")});
  install.app.breakAnswers = {false};  // "&CONTINUE"
  reindexTables(*master, progress);
  const std::string index = sys::resolvePath(dataFile("NoteKeep", ".cdx"));
  EXPECT_EQ(errorTexts(), std::vector<std::string>{"FAILURE ON INDEX CREATION\r\nIndex " + index + " of " +
                                                   sys::resolvePath(dataFile("NoteKeep")) +
                                                   "\r\nFailed on tag Source, expr: Nosuch(Source)"});
  expectRebuilt("NoteKeep", {"NOTECODE NoteCode", "TAG Tag"});
  expectRebuilt("Attribs", {"NOTECODE NoteCode+SysCode", "SYSCODE SysCode+NoteCode", "DELETED Deleted()"});
  EXPECT_EQ(lastStatus(), "ERR24: INDEXING incomplete, not rebuilt: NOTEKEEP (tag Source failed).");
}

TEST_F(TableReindex, AbortingAtAFailedTagDropsTheHalfIndexStopsTheRunAndTheNextStartMakesItWhole) {
  // NoteCode comes first and can be built; Bad fails because its expression ends in a plus sign.
  // Aborting then removes the index file, finished tag included, so that the next start finds no
  // index and makes a full one.
  catalogue("ATTRIBS", {tagDef("NoteCode", "NoteCode+SysCode"), tagDef("Bad", "SysCode+")});
  const std::string projects = bytesOf("Projects", {".dbf", ".cdx"});
  install.app.breakAnswers = {true};  // "&ABORT"
  const data::ReindexResult result = reindexTables(*master, progress);
  ASSERT_EQ(errorTexts().size(), 1u);
  expectRebuilt("NoteKeep", kNoteTags);
  EXPECT_FALSE(sys::fileExists(dataFile("Attribs", ".cdx")));
  EXPECT_EQ(bytesOf("Projects", {".dbf", ".cdx"}), projects);
  EXPECT_EQ(lastStatus(),
            "ERR24: INDEXING incomplete, not rebuilt: ATTRIBS (stopped at tag Bad; its index is made again at the next "
            "start), OUTLINES (not reached), QLISTS (not reached), PROJECTS (not reached).");

  // The next start: define the tables, set up, then open them. The new index has the three
  // standard tags, not the two put into the catalogue above, and the three records are still
  // there.
  auto next = install.newMaster();
  data::QivTables::DEFINE(*next);
  ASSERT_TRUE(next->SETUP(false));
  ASSERT_TRUE(next->DBFOPENALL());
  expectRebuilt("Attribs", {"NOTECODE NoteCode+SysCode", "SYSCODE SysCode+NoteCode", "DELETED Deleted()"});
  EXPECT_EQ(testkit::liveRows(dataFile("Attribs"), {"NOTECODE", "SYSCODE"}).size(), 3u);
}

TEST_F(TableReindex, TablesTheCatalogueDoesNotListAndTablesAfterAStopKeepTheirIndex) {
  catalogue("PROJECTS", {});
  const std::string projects = bytesOf("Projects", {".dbf", ".cdx"});
  const std::string outlines = bytesOf("Outlines", {".dbf", ".cdx"});
  progress.stopAfter = 3;  // asked before NOTEKEEP, ATTRIBS, then OUTLINES
  const data::ReindexResult result = reindexTables(*master, progress);
  expectRebuilt("NoteKeep", kNoteTags);
  EXPECT_EQ(bytesOf("Projects", {".dbf", ".cdx"}), projects);
  EXPECT_EQ(bytesOf("Outlines", {".dbf", ".cdx"}), outlines);
  EXPECT_EQ(lastStatus(),
            "ERR24: INDEXING incomplete, not rebuilt: OUTLINES (stopped before it), QLISTS (stopped before it), "
            "PROJECTS (stopped before it).");

  // Zero lets the run go to its end. Projects was first listed as stopped before it was looked at;
  // now its own reason comes out, and its index is still kept.
  progress.stopAfter = 0;
  reindexTables(*master, progress);
  EXPECT_EQ(bytesOf("Projects", {".dbf", ".cdx"}), projects);
  EXPECT_EQ(lastStatus(), "ERR24: INDEXING incomplete, not rebuilt: PROJECTS (no tags in SysCDXs).");
}

TEST_F(TableReindex, ADamagedIndexIsRebuiltFromItsTableAndADamagedTableIsLeftAsItIs) {
  // The undamaged files, put back before each case so that one kind of damage is not added to
  // another.
  std::map<std::string, std::string> healthy;
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    healthy[sys::resolvePath(dataFile("NoteKeep", ext))] = readBytes(sys::resolvePath(dataFile("NoteKeep", ext)));
  for (const damage::Case& c : damage::cases()) {
    if (c.kind == damage::Kind::MemoPastEnd) continue;  // the table opens: its index is rebuilt as usual
    SCOPED_TRACE(c.name);
    for (const auto& [file, bytes] : healthy) writeBytes(file, bytes);
    ASSERT_TRUE(damage::apply(sys::resolvePath(dataFile("NoteKeep")), c.kind));
    install.recorder.events.clear();
    install.app.logEntries.clear();
    const std::string damaged = bytesOf("NoteKeep");
    // As the start leaves it: barred from every open for writing.
    xbase::WriteBar::bar(dataFile("NoteKeep"), "found damaged at the start");

    const data::ReindexResult result = reindexTables(*master, progress);
    // An index can be made again from its table, so damage there is mended and the run lifts the
    // bar itself. In the other cases the table cannot be opened, and both its files and the bar
    // stay as they were.
    if (c.kind == damage::Kind::IndexScrambled) {
      EXPECT_TRUE(result.complete()) << lastStatus();
      EXPECT_EQ(xbase::WriteBar::reasonFor(dataFile("NoteKeep")), "") << "mended, the table may be written again";
      EXPECT_EQ(lastStatus(), "MSG24: INDEXING complete");
      expectRebuilt("NoteKeep", kNoteTags);
      data::KELSERVER notes(dataFile("NoteKeep"), true);
      ASSERT_TRUE(notes.USED());
      ASSERT_TRUE(notes.SETORDER("NoteCode"));
      // A lookup through the rebuilt index must reach the right record: 000002 was added last and
      // has the source mango.
      EXPECT_TRUE(notes.SEEK(xbase::Value(std::string("000002"))));
      EXPECT_EQ(testkit::trimmed(notes.FIELDGET("SOURCE")), "mango");
      // Why the index was made anew is in the error log.
      EXPECT_FALSE(install.app.logEntries.empty());
      continue;
    }
    ASSERT_EQ(result.tables.size(), 5u);
    EXPECT_FALSE(result.tables[0].rebuilt);
    EXPECT_EQ(result.tables[0].why.rfind("could not be opened: ", 0), 0u) << result.tables[0].why;
    EXPECT_GT(result.tables[0].why.size(), std::string("could not be opened: ").size());
    EXPECT_EQ(lastStatus(), "ERR24: INDEXING incomplete, not rebuilt: NOTEKEEP (" + result.tables[0].why + ").");
    // Compared inside EXPECT_TRUE so that a failure does not print the binary content of the
    // files.
    EXPECT_TRUE(bytesOf("NoteKeep") == damaged) << "a damaged table is never written";
    EXPECT_EQ(xbase::WriteBar::reasonFor(dataFile("NoteKeep")), "found damaged at the start");
    // The run keeps the bar, so the test takes it off itself and leaves nothing behind for the
    // next case or test.
    xbase::WriteBar::lift(dataFile("NoteKeep"));
    expectRebuilt("Attribs", {"NOTECODE NoteCode+SysCode", "SYSCODE SysCode+NoteCode", "DELETED Deleted()"});
  }
}

// REINDEX as a user who may not write what it would replace. A read-only table, memo or index
// file is left byte for byte and named with its mode and owner, and the other tables are
// rebuilt; a data folder of mode 0555 stops the run before anything is erased, in a box with
// the reason and the mend (it said "could not delete" and neither). Nothing not rebuilt is
// called rebuilt.
TEST_F(TableReindex, WhatThisUserMayNotWriteIsNamedWithItsCauseAndLeftAsItIs) {
  if (sys::runsAsSuperuser())
    GTEST_SKIP() << "as root every permission check passes, so no refusal can be made; CI runs this suite as an "
                    "ordinary user too";
  const std::string user = sys::loginName();
  const std::string folder = install.data().substr(0, install.data().size() - 1);
  const std::vector<std::string> tables{"NoteKeep", "Attribs", "Projects", "Outlines", "QLists"};
  struct Case {
    std::string file;
    unsigned mode;
  };
  // The first three cases make one NoteKeep file read-only at a time; each is enough to keep the
  // table from being rebuilt. The fourth takes write permission from the folder, without which
  // files in it can be neither created nor deleted.
  const std::vector<Case> cases{{sys::resolvePath(dataFile("NoteKeep", ".dbf")), 0444},
                                {sys::resolvePath(dataFile("NoteKeep", ".cdx")), 0444},
                                {sys::resolvePath(dataFile("NoteKeep", ".fpt")), 0444},
                                {folder, 0555}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const bool wholeFolder = c.file == folder;
    std::map<std::string, std::string> before;
    // Taken anew for each case, because earlier cases have rebuilt the other tables.
    for (const std::string& table : tables) before[table] = bytesOf(table);
    install.app.errorBoxes.clear();
    install.recorder.events.clear();
    std::filesystem::permissions(c.file, std::filesystem::perms(c.mode));
    const data::ReindexResult result = reindexTables(*master, progress);
    // The mode is put back before the first check: a failed ASSERT leaves the test at once and
    // would otherwise leave a folder that cannot be cleared.
    std::filesystem::permissions(c.file, std::filesystem::perms(wholeFolder ? 0755 : 0644));

    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", c.mode);
    const std::string refusal =
        c.file + " may not be written by " + user + ": it is mode " + mode + ", owned by " + user;
    ASSERT_EQ(result.tables.size(), 5u);
    EXPECT_FALSE(result.complete());
    EXPECT_FALSE(result.tables[0].rebuilt);
    EXPECT_EQ(lastStatus().rfind("ERR24: INDEXING incomplete, not rebuilt: NOTEKEEP (", 0), 0u) << lastStatus();
    // A folder that may not be written concerns every table, so the run stops with one box and
    // leaves all five as they were. A single read-only file brings no box: the reason stands in
    // that table's outcome, and the other four are rebuilt.
    if (wholeFolder) {
      ASSERT_EQ(errorTexts().size(), 1u);
      EXPECT_EQ(errorTexts()[0], "System could not rebuild " + sys::resolvePath(dataFile("NoteKeep", ".cdx")) + ": " +
                                     refusal +
                                     ".\r\nNothing was erased: the index stays as it was.  Give yourself the "
                                     "permission it lacks (chmod u+w " +
                                     folder + ") and run REINDEX again.");
      EXPECT_EQ(result.tables[0].why, "its folder may not be written");
      for (const data::ReindexOutcome& table : result.tables) EXPECT_FALSE(table.rebuilt) << table.name;
      for (const std::string& table : tables) EXPECT_TRUE(bytesOf(table) == before[table]) << table;
    } else {
      EXPECT_TRUE(errorTexts().empty()) << testing::PrintToString(errorTexts());
      EXPECT_EQ(result.tables[0].why, refusal);
      EXPECT_TRUE(bytesOf("NoteKeep") == before["NoteKeep"]) << "the table is left byte for byte";
      for (std::size_t i = 1; i < result.tables.size(); ++i)
        EXPECT_TRUE(result.tables[i].rebuilt) << result.tables[i].name;
      expectRebuilt("Attribs", {"NOTECODE NoteCode+SysCode", "SYSCODE SysCode+NoteCode", "DELETED Deleted()"});
    }
  }
  // Given back, the run rebuilds every table.
  install.recorder.events.clear();
  EXPECT_TRUE(reindexTables(*master, progress).complete()) << lastStatus();
}

TEST_F(TableReindex, WithoutTheCatalogueNothingIsRebuiltAndTheRunSaysSo) {
  const std::string notes = bytesOf("NoteKeep");
  // Opened with false, the catalogue is held by this handle alone, so the run cannot read which
  // tags to build. It then gives one closing line for the whole run instead of a list of tables.
  xbase::DBSERVER holder(install.system() + "SysCDXs.DBF", false);
  ASSERT_TRUE(holder.USED());
  const data::ReindexResult result = reindexTables(*master, progress);
  EXPECT_FALSE(result.catalogueOpened);
  EXPECT_EQ(bytesOf("NoteKeep"), notes);
  EXPECT_EQ(lastStatus(),
            "ERR24: INDEXING incomplete: the index catalogue SysCDXs could not be opened; nothing was rebuilt.");
}

}  // namespace
