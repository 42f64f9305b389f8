/*
 * Drives table servers over small tables built in a test's own folder and checks the state they
 * must keep or put back: record pointer, order, scope, filter, locks and tag marks. Where locking
 * matters, two servers open the same file, and one must be refused what the other holds. Fixtures
 * derived from KelServerTest override rows() to have its SetUp build a table with other records.
 * Server subclasses override FILTERCOMPLEX, the condition FILTERSET puts on the view, which
 * tagging and text search then follow. Errors, boxes and window posts collect in recorder and app,
 * which are new for each test.
 */
#include "data/kelserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/runtime/text_basics.h"
#include "platform/table/file_handle.h"

#include "tests/data/kelserver_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"
#include "core/window_keys.h"

namespace {

using data::KELSERVER;
using kelfixture::note;
using kelfixture::Row;
using kelfixture::text;

class KelServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::makeTable(dir.path(), "Notes", kelfixture::noteFields(), kelfixture::noteTags(), rows());
  }
  // Called from SetUp, when the derived fixture is complete, so an override takes effect; called
  // from the base constructor, the base version would run.
  virtual std::vector<Row> rows() { return kelfixture::notes(10); }
  std::string file() const { return dir / "Notes.DBF"; }
  std::string title(KELSERVER& s) { return text::trim(text(s.FIELDGET("TITLE"))); }
  std::string order(KELSERVER& s) { return text(s.ORDERINFO(xbase::DBOI_NAME)); }

  TempFolder dir;
  AppRecorder recorder;
  DataAppDouble app;
  kelfixture::DeletedHidden hidden;
};

// ---------------------------------------------------------------- opening

TEST_F(KelServerTest, OpensWithItsLabelAndKnowsItsTagOrderAndMemo) {
  KELSERVER named(file(), true, false, "", "DS_NOTES");
  ASSERT_TRUE(named.USED());
  EXPECT_EQ(named.NAME(), "DS_NOTES");
  EXPECT_EQ(named.ALIAS(), "NOTES");
  EXPECT_TRUE(named.HASTAGORDER);
  EXPECT_TRUE(named.HASMEMO);
  EXPECT_EQ(named.MEMONAME(), "MEMO");
  EXPECT_EQ(named.APP, &app);
  EXPECT_EQ(named.BINARYSTATE.state(), 0);

  // Braces are needed: with round brackets this line would declare a function named plain instead
  // of opening a server.
  KELSERVER plain{xbase::DBFILESPEC(file())};
  ASSERT_TRUE(plain.USED());
  EXPECT_EQ(plain.NAME(), "KELServer");
  EXPECT_EQ(plain.ALIAS(), "NOTES_1") << "a second open of the same table";
  EXPECT_EQ(plain.ALIASROOT(), "NOTES     ");

  const std::vector<std::string> all = plain.FIELDNAMESGET();
  const std::vector<std::string> noMemo = plain.FIELDNAMESGET(false);
  EXPECT_EQ(all.size(), 9u);
  EXPECT_EQ(all.back(), "MEMO");
  EXPECT_EQ(noMemo, std::vector<std::string>(all.begin(), all.end() - 1));
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(KelServerTest, EmptyFileNameIsReportedAndLeavesTheServerClosed) {
  KELSERVER server("");
  EXPECT_FALSE(server.USED());
  ASSERT_FALSE(recorder.errors().empty());
  EXPECT_EQ(recorder.errors().back().text, "KELServer Init() Error");
  EXPECT_EQ(recorder.errors().back().sound, "ALERT");
}

// SetExclusive changes a runtime-wide setting, so the former value is kept and put back. The inner
// block closes the exclusive server before the two shared ones open the same file.
TEST_F(KelServerTest, SharedByDefaultUnlessTheRuntimeOpensExclusively) {
  const bool was = SetExclusive(true);
  {
    KELSERVER exclusive(file());
    ASSERT_TRUE(exclusive.USED());
    KELSERVER second(file(), true);
    EXPECT_FALSE(second.USED()) << "held exclusively by the first";
  }
  SetExclusive(false);
  KELSERVER a(file());
  KELSERVER b(file());
  EXPECT_TRUE(a.USED());
  EXPECT_TRUE(b.USED());
  SetExclusive(was);
}

// A final underscore goes together with the digits after it, if there are some: NOTES_ becomes
// NOTES, but AB_CD keeps its letters, and A_1_12 loses only _12. The result is then cut or padded
// to ten characters.
TEST(KelServerAlias, RootDropsTheDuplicateOpenSuffixAndKeepsTenCharacters) {
  struct Case {
    const char* alias;
    const char* root;
  };
  for (const Case& c : {Case{"NOTEKEEP_2", "NOTEKEEP  "}, Case{"AB_CD", "AB_CD     "}, Case{"NOTES_", "NOTES     "},
                        Case{"ABCDEFGHIJKL", "ABCDEFGHIJ"}, Case{"A_1_12", "A_1       "}, Case{"NOTES", "NOTES     "}})
    EXPECT_EQ(KELSERVER::aliasRoot(c.alias), c.root) << c.alias;
}

// The cases fit whole-number division by 10 from 1001 to 5000, by 50 up to 10000 and by 100 above
// that: 5001 / 50 = 100, 250000 / 100 = 2500. Up to 1000 the step is 1, so it is not 0 even for an
// empty table.
TEST(KelServerInterval, ProgressStepGrowsWithTheTable) {
  struct Case {
    uint32_t records, interval;
  };
  for (const Case& c : {Case{0, 1}, Case{1000, 1}, Case{1001, 100}, Case{5000, 500}, Case{5001, 100}, Case{10000, 200},
                        Case{10001, 100}, Case{250000, 2500}})
    EXPECT_EQ(KELSERVER::indexIntervalFor(c.records), c.interval) << c.records;
}

TEST_F(KelServerTest, ExtensionNamesWithAndWithoutDotAreTheSameAndTempIndexIsBuiltAfresh) {
  KELSERVER s(file());
  EXPECT_EQ(s.EXTNAMEGET("TMP"), dir / "Notes.TMP");
  EXPECT_EQ(s.EXTNAMEGET(".TMP"), dir / "Notes.TMP");

  // A leftover file must be replaced, not opened. The notes' bodies are all blank, so in the new
  // index the code alone decides and 000001 comes first.
  writeBytes(dir / "Notes.IDX", "stale bytes of an earlier run");
  ASSERT_TRUE(s.INDEXTMPCREATE("IDX", "BYBODY", "UPPER(BODY)+CODE", false));
  EXPECT_EQ(order(s), "BYBODY");
  EXPECT_NE(readBytes(dir / "Notes.IDX"), "stale bytes of an earlier run");
  s.GOTOP();
  EXPECT_EQ(text(s.FIELDGET("CODE")), "000001");
}

// ---------------------------------------------------------------- orders, scopes, positions

TEST_F(KelServerTest, OrderMemoryIsOneLevelDeep) {
  KELSERVER s(file());
  s.SETORDER("Code");
  s.ORDERSAVE("title");
  EXPECT_EQ(order(s), "TITLE");
  // This second save replaces CODE by TITLE in CURRENTORDERNAME, so CODE is forgotten.
  // ORDERRESTORE empties the memory, which is why a second one leaves the order chosen since.
  // ORDERSAVEINIT fills the memory by name without an earlier ORDERSAVE.
  s.ORDERSAVE("tag");
  EXPECT_EQ(s.CURRENTORDERNAME, "TITLE");
  s.ORDERRESTORE();
  EXPECT_EQ(order(s), "TITLE") << "the order active before the second save";
  EXPECT_EQ(s.CURRENTORDERNAME, "");
  s.SETORDER("Code");
  s.ORDERRESTORE();
  EXPECT_EQ(order(s), "CODE") << "a second restore changes nothing";

  s.ORDERSAVEINIT("Title");
  s.SETORDER("Code");
  s.ORDERRESTORE();
  EXPECT_EQ(order(s), "TITLE") << "the default order comes back without a save";
}

// Natural order has an empty name, and an empty CURRENTORDERNAME also stands for nothing saved.
// The server has to tell the two apart, or the restore here would leave TITLE active.
TEST_F(KelServerTest, RestoreAfterASaveFromNaturalOrderGoesBackToNaturalOrder) {
  KELSERVER s(file());
  s.SETORDER(0);
  s.ORDERSAVE("Title");
  EXPECT_EQ(order(s), "TITLE");
  s.ORDERRESTORE();
  EXPECT_EQ(order(s), "");
}

// ORDERNATURAL fills CURRENTINDEXNAME and ORDERRESTORE empties it again. The scope must return
// with the order, so the final walk again sees just Note 1 and Note 10.
TEST_F(KelServerTest, NaturalOrderAndBackKeepsOrderAndScope) {
  KELSERVER s(file());
  s.SETORDER("Title");
  s.SETSCOPE("NOTE 1");  // Note 1 and Note 10
  s.ORDERNATURAL();
  EXPECT_EQ(order(s), "");
  EXPECT_FALSE(s.CURRENTINDEXNAME.empty());
  s.GOBOTTOM();
  EXPECT_EQ(s.RECNO(), 10u);
  s.ORDERRESTORE();
  EXPECT_EQ(order(s), "TITLE");
  EXPECT_TRUE(s.CURRENTINDEXNAME.empty());
  std::vector<std::string> seen;
  for (bool more = s.GOTOP(); more && !s.EOF(); more = s.SKIP()) seen.push_back(title(s));
  EXPECT_EQ(seen, (std::vector<std::string>{"Note 1", "Note 10"}));
}

// One argument limits the view to keys that start with it; two give the first and the last. The
// answer is the former lower value alone, so after NOTE 3 to NOTE 5 it is NOTE 3. Clearing with
// SETSCOPE moves the pointer, while SETSCOPESTILL leaves it.
TEST_F(KelServerTest, ScopeLimitsTheViewAndClearingAnswersThePreviousValue) {
  KELSERVER s(file());
  s.SETORDER("Title");
  EXPECT_EQ(s.SETSCOPE("NOTE 1"), "");
  std::vector<uint32_t> seen;
  for (bool more = s.GOTOP(); more && !s.EOF(); more = s.SKIP()) seen.push_back(s.RECNO());
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 10}));

  EXPECT_EQ(s.SETSCOPE("NOTE 3", "NOTE 5"), "NOTE 1");
  s.GOBOTTOM();
  EXPECT_EQ(s.RECNO(), 5u);
  s.GOTO(4);
  EXPECT_EQ(s.SETSCOPESTILL("NOTE 2", "NOTE 9"), "NOTE 3");
  EXPECT_EQ(s.RECNO(), 4u) << "the record stays";
  EXPECT_EQ(s.SETSCOPE(""), "NOTE 2");
  EXPECT_EQ(s.RECNO(), 1u) << "first record of the whole order";
  EXPECT_EQ(s.CURRENTSCOPE, "");
}

TEST_F(KelServerTest, OrderSeekLeavesThePointerWhereTheSeekPutIt) {
  KELSERVER s(file());
  s.SETORDER("Title");
  EXPECT_TRUE(s.ORDERSEEK(xbase::Value(std::string("000007")), "Code"));
  EXPECT_EQ(s.RECNO(), 7u);
  EXPECT_EQ(order(s), "TITLE");
  EXPECT_FALSE(s.ORDERSEEK(xbase::Value(std::string("999999")), "Code"));
}

// SERVERTHAW undoes the moves made since SERVERFREEZE, and neither those moves nor the return may
// reach the observer.
TEST_F(KelServerTest, FreezeAndThawComeBackToRecordAndOrderWithoutTellingTheWindows) {
  KELSERVER s(file());
  kelfixture::Observer window;
  s.REGISTERCLIENT(&window);
  s.SETORDER("Title");
  s.GOTO(6);
  window.codes.clear();
  s.SERVERFREEZE("Tag");
  EXPECT_EQ(order(s), "TAG");
  s.GOTOP();
  s.SKIP(3);
  s.SERVERTHAW();
  EXPECT_TRUE(window.codes.empty());
  EXPECT_EQ(s.RECNO(), 6u);
  EXPECT_EQ(order(s), "TITLE");
  s.SKIP();
  EXPECT_FALSE(window.codes.empty()) << "notification is back on";
  s.UNREGISTERCLIENT(&window);

  s.GOTO(2);
  EXPECT_EQ(s.RECNORESTORE(), 2u) << "nothing saved: stays";
  // Saved positions form a stack: saves on 2, 3 and 3 come back as 3, 3 and 2. The same record
  // saved twice takes two places, so each save needs its own restore.
  s.RECNOSAVE();
  s.GOTO(3);
  s.RECNOSAVE();
  s.RECNOSAVE();
  s.GOTO(9);
  EXPECT_EQ(s.RECNORESTORE(), 3u);
  EXPECT_EQ(s.RECNORESTORE(), 3u);
  EXPECT_EQ(s.RECNORESTORE(), 2u);
  EXPECT_EQ(s.RECNO(), 2u);
}

// Rows match on the whole table name regardless of case: notes counts, NOTESX does not. Rows not
// marked shown are left out, and each pair holds the description and the tag name in capitals.
TEST_F(KelServerTest, IndexOrdersComeFromTheCatalogueRowsMarkedShown) {
  app.pathSys = dir / "sys/";
  std::filesystem::create_directories(app.pathSys);
  {
    // The folder exists but holds no SysCDXs yet, so the answer is empty and one box appears. The
    // count at the end shows that the later calls add none.
    KELSERVER s(file());
    EXPECT_TRUE(s.INDEXORDERS().empty());
    EXPECT_EQ(app.boxTexts(), std::vector<std::string>{"NULL OBJECT: Unable to Open SysCDXs"});
  }
  auto row = [](const std::string& table, const std::string& tag, bool show, const std::string& desc) {
    return Row{{"CDXNAME", table}, {"TAGNAME", tag}, {"TAGSHOW", show},
               {"TAGUNIQ", false}, {"TAGEXPR", tag}, {"TAGDESC", desc}};
  };
  testkit::makeSystemTable(app.pathSys, "SysCDXs");
  testkit::addRows(app.pathSys + "SysCDXs.DBF",
                   {row("OTHER", "X", true, "Other"), row("NOTES", "Code", true, "By Code"),
                    row("NOTES", "Deleted", false, "hidden"), row("notes", "title", true, "By Title"),
                    row("NOTESX", "Y", true, "Longer name")});
  KELSERVER first(file());
  KELSERVER second(file());  // alias NOTES_1: the catalogue knows the table as NOTES
  using Orders = std::vector<std::pair<std::string, std::string>>;
  const Orders expected{{"By Code", "CODE"}, {"By Title", "TITLE"}};
  EXPECT_EQ(first.INDEXORDERS(), expected);
  EXPECT_EQ(second.INDEXORDERS(), expected);
  EXPECT_EQ(app.errorBoxes.size(), 1u);
}

// ---------------------------------------------------------------- locks

TEST_F(KelServerTest, TableLockIsOneAttemptAndItsReleaseDropsRecordLocksToo) {
  KELSERVER mine(file());
  KELSERVER other(file());
  mine.GOTO(3);
  ASSERT_TRUE(mine.NETLOCK("3", -15));
  other.GOTO(3);
  EXPECT_FALSE(other.NETLOCK("3", -15));
  EXPECT_FALSE(other.NETLOCK("FILE", -3));
  mine.GOTO(5);
  EXPECT_TRUE(mine.NETLOCK("999", -15)) << "the key's number is not looked at: the current record is locked";
  other.GOTO(5);
  EXPECT_FALSE(other.NETLOCK("5", -15));
  // The locks mine already has on 3 and 5 do not stand in the way of its table lock, and NETUNLOCK
  // of FILE gives up all three.
  EXPECT_TRUE(mine.NETLOCK("FILE", -3));
  EXPECT_TRUE(mine.NETUNLOCK("FILE"));
  EXPECT_TRUE(other.NETLOCK("FILE", -3)) << "every lock of the first server is gone";
  EXPECT_TRUE(other.NETUNLOCK("FILE"));
  mine.GOTO(3);
  EXPECT_TRUE(mine.NETLOCK("3", -15));
  EXPECT_TRUE(mine.NETUNLOCK("3"));
  other.GOTO(3);
  EXPECT_TRUE(other.NETLOCK("3", -15));
  EXPECT_FALSE(mine.ISLOCKED()) << "no lock register without network mode";
}

TEST_F(KelServerTest, DeleteUnderLockRefusedLeavesTheRecord) {
  KELSERVER mine(file());
  KELSERVER other(file());
  other.GOTO(4);
  ASSERT_TRUE(other.NETLOCK("4", -15));
  mine.GOTO(4);
  EXPECT_FALSE(mine.DELETEMSGLOCK(1));
  EXPECT_FALSE(mine.DELETED());
  other.NETUNLOCK("4");
  mine.GOTO(4);
  EXPECT_TRUE(mine.DELETEMSGLOCK(1));
  EXPECT_EQ(mine.RECNO(), 3u) << "moved one record back";
  EXPECT_TRUE(mine.DBRLOCKLIST().empty()) << "its lock released";
  // Deleted records are hidden, so GOTO may refuse record 4; the check holds either way and fails
  // only if 4 is reached and not deleted.
  EXPECT_FALSE(mine.GOTO(4) && !mine.DELETED());
  EXPECT_TRUE(recorder.events.empty());
}

// ---------------------------------------------------------------- tagging

class TagTest : public KelServerTest {
 protected:
  // Posts for a record are keyed by PTRID followed by the value of the SYMPTRFIELD field, so
  // record 2 gives N000002.
  void prepare(KELSERVER& s) {
    s.PTRID = "N";
    s.SYMPTRFIELD = "CODE";
  }
  // Reads through a server of its own, so it sees what reached the file and leaves the pointer of
  // the server under test alone. TAG is one character: X or a blank.
  std::string tagOf(uint32_t recno) {
    KELSERVER reader(file());
    reader.GOTO(recno);
    return text(reader.FIELDGET("TAG"));
  }
};

// The argument picks who is told: true posts to the window keyed by the record, false to the query
// view. The lock taken for the write must be gone afterwards.
TEST_F(TagTest, ToggleTwiceLeavesTheMarkAndPostsToTheRecordWindowOrTheQueryView) {
  KELSERVER s(file());
  prepare(s);
  s.GOTO(2);
  ASSERT_TRUE(s.TAGTOGGLE(true));
  EXPECT_EQ(tagOf(2), "X");
  ASSERT_TRUE(s.TAGTOGGLE(false));
  EXPECT_EQ(tagOf(2), " ");
  ASSERT_EQ(app.posts.size(), 2u);
  EXPECT_EQ(app.posts[0].key, "N000002");
  EXPECT_EQ(app.posts[0].bit, 1);
  EXPECT_EQ(app.posts[1].key, windowkeys::N_QUERY);
  EXPECT_TRUE(s.DBRLOCKLIST().empty());
}

TEST_F(TagTest, MarkIsWrittenOnlyUnderItsLock) {
  KELSERVER s(file());
  KELSERVER editor(file());
  prepare(s);
  editor.GOTO(2);
  ASSERT_TRUE(editor.NETLOCK("2", -15));
  s.GOTO(2);
  EXPECT_FALSE(s.TAGWRITE(true, true));
  EXPECT_EQ(tagOf(2), " ");
  EXPECT_TRUE(app.posts.empty());
  ASSERT_EQ(recorder.errors().size(), 1u);
  EXPECT_EQ(recorder.errors()[0].text, "Record# 2 is in use: its Tag was not changed");
}

// TAGWRITE must release only a lock it took itself. Dropping the caller's lock here would let
// other in halfway through an edit.
TEST_F(TagTest, TaggingARecordThisServerHoldsForAnEditKeepsTheEditLock) {
  KELSERVER s(file());
  KELSERVER other(file());
  prepare(s);
  s.GOTO(3);
  ASSERT_TRUE(s.NETLOCK("3", -15));
  ASSERT_TRUE(s.TAGWRITE(true, false));
  EXPECT_EQ(tagOf(3), "X");
  other.GOTO(3);
  EXPECT_FALSE(other.NETLOCK("3", -15)) << "the edit's lock is still held";
}

class FirstCharFilter : public KELSERVER {
 public:
  using KELSERVER::KELSERVER;
  // Lets through the records whose code ends with an odd digit.
  bool FILTERCOMPLEX() override {
    const std::string code = kelfixture::text(FIELDGET("CODE"));
    return !code.empty() && (code.back() - '0') % 2 == 1;
  }
};

// The filter leaves records 1, 3, 5, 7 and 9, so there are five marks and five posts but one
// notice to the observer. Once the filter is cleared, mode 0 unmarks the whole table.
TEST_F(TagTest, TagAllMarksOnlyTheFilteredViewAndComesBackToRecordAndOrder) {
  FirstCharFilter s(file());
  prepare(s);
  kelfixture::Observer window;
  s.REGISTERCLIENT(&window);
  s.SETORDER("Title");
  s.FILTERSET();
  s.GOTO(5);
  window.codes.clear();
  ASSERT_TRUE(s.TAGACTIONALL(1));
  EXPECT_EQ(window.codes, std::vector<int>{xbase::NotifyFileChange}) << "told once";
  EXPECT_EQ(s.RECNO(), 5u);
  EXPECT_EQ(order(s), "TITLE");
  for (uint32_t r = 1; r <= 10; ++r) EXPECT_EQ(tagOf(r), r % 2 == 1 ? "X" : " ") << r;
  EXPECT_EQ(app.posts.size(), 5u);
  EXPECT_EQ(app.posts.front().key, "N000001");
  EXPECT_EQ(app.posts.back().key, "N000009");
  EXPECT_TRUE(s.DBRLOCKLIST().empty());

  s.FILTERCLEAR();
  ASSERT_TRUE(s.TAGACTIONALL(0));
  for (uint32_t r = 1; r <= 10; ++r) EXPECT_EQ(tagOf(r), " ") << r;
  s.UNREGISTERCLIENT(&window);
}

// Tag All over a table of many records: one lock of the table and one commit for the run (the
// index is held once, not locked and written for each record), every mark and the Tag order
// exact afterwards.
class ManyTagTest : public TagTest {
 protected:
  std::vector<Row> rows() override { return kelfixture::notes(300); }
};

TEST_F(ManyTagTest, TagAllLocksOnceAndCommitsOnceForTheWholeRun) {
  KELSERVER s(file());
  prepare(s);
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    const uint64_t locks = xbase::ioCounters().locks, syncs = xbase::ioCounters().syncs;
    ASSERT_TRUE(s.TAGACTIONALL(mode));
    EXPECT_LT(xbase::ioCounters().locks - locks, 12u);
    EXPECT_LE(xbase::ioCounters().syncs - syncs, 3u) << "one commit: the records, then their index";
    KELSERVER reader(file());
    ASSERT_TRUE(reader.SETORDER("Tag"));
    uint32_t tagged = 0;
    // In Tag order the marked records stand together: the seek finds the first X and the walk ends
    // at the first other value. An index that had missed a mark would make the count differ from
    // 300 or, after mode 0, from 0.
    for (bool more = reader.SEEK(xbase::Value(std::string("X")));
         more && !reader.EOF() && text(reader.FIELDGET("TAG")) == "X"; more = reader.SKIP())
      ++tagged;
    EXPECT_EQ(tagged, mode == 1 ? 300u : 0u);
    EXPECT_EQ(tagOf(150), mode == 1 ? "X" : " ");
  }
  EXPECT_EQ(app.posts.size(), 600u);
}

// One record held by other is enough to refuse the table lock, and the call must then stop before
// the first mark, not tag the other nine.
TEST_F(TagTest, TagAllWithTheTableLockRefusedChangesNothing) {
  KELSERVER s(file());
  KELSERVER other(file());
  other.GOTO(7);
  ASSERT_TRUE(other.NETLOCK("7", -15));
  EXPECT_FALSE(s.TAGACTIONALL(1));
  for (uint32_t r = 1; r <= 10; ++r) EXPECT_EQ(tagOf(r), " ") << r;
  EXPECT_EQ(recorder.errors().size(), 1u);
}

// ---------------------------------------------------------------- filters

// The filter a notes table applies: text-search hits, categories (every bit asked must be set),
// a date range, the start of the source, and topics through a topic-link table (all or any).
class NoteFilterServer : public KELSERVER {
 public:
  // links_ is a server of its own, so topic seeks do not move the pointer of the notes table. It
  // must stay in NoteCode order, whose key is the note code followed by the topic.
  NoteFilterServer(const std::string& file, const std::string& links) : KELSERVER(file), links_(links) {
    links_.SETORDER("NoteCode");
  }
  // At these starting values no condition is active: 0, an empty date, an empty text or an empty
  // list means do not test.
  int category = 0;
  Date from, to;
  std::string source;
  std::vector<std::string> topics;
  bool allTopics = true;

  bool FILTERCOMPLEX() override {
    // An empty SEARCHARRAY means no search is in force, not a search without hits.
    if (!SEARCHARRAY.empty() && std::find(SEARCHARRAY.begin(), SEARCHARRAY.end(), RECNO()) == SEARCHARRAY.end())
      return false;
    if (category > 0) {
      const int have = static_cast<int>(std::get<double>(FIELDGET("CATEGORY")));
      // Only the lowest four bits count. Asking 20 leaves 20 & 15 = 4: a note with 7 passes as 7 &
      // 4 = 4, one with 8 fails.
      if ((have & category & 15) != (category & 15)) return false;
    }
    const xbase::Date d = std::get<xbase::Date>(FIELDGET("DATENOTE"));
    if (!from.empty() && d.julian() < from.julian()) return false;
    if (!to.empty() && d.julian() > to.julian()) return false;
    // A result of 0 from rfind(source, 0) means the field starts with source. Only the field is
    // put in capitals, so source must be given in capitals.
    if (!source.empty() && text::upper(kelfixture::text(FIELDGET("SOURCE"))).rfind(source, 0) != 0) return false;
    bool ok = true;
    for (const std::string& topic : topics) {
      ok = links_.SEEK(xbase::Value(kelfixture::text(FIELDGET("CODE")) + topic));
      // Stops as soon as the answer is settled: at the first miss when all topics are asked, at
      // the first hit when one is enough. For C or A on note 1, C misses and the loop goes on,
      // then A hits and ok is true. Without topics ok stays true.
      if (ok != allTopics) break;
    }
    return ok;
  }

 private:
  KELSERVER links_;
};

class FilterTest : public KelServerTest {
 protected:
  std::vector<Row> rows() override {
    // The days 1, 5, 10, 15 and 20 put records exactly on the range ends the date cases use, which
    // shows that both ends are included.
    auto row = [](const std::string& code, int cat, int day, const std::string& src) {
      return Row{{"CODE", code},
                 {"TITLE", "T" + code},
                 {"CATEGORY", double(cat)},
                 {"DATENOTE", xbase::Date::fromYmd(2024, 3, day)},
                 {"SOURCE", src}};
    };
    return {row("000001", 1, 1, "Book of cats"), row("000002", 3, 5, "book of dogs"), row("000003", 7, 10, "Web"),
            row("000004", 8, 15, "BOOKLET"), row("000005", 15, 20, "Web page")};
  }
  void SetUp() override {
    KelServerTest::SetUp();
    // Topic links: note 1 has A and B, note 2 has A, note 3 has B, note 5 has A, B and C.
    std::vector<Row> links;
    for (const auto& [code, topic] : std::vector<std::pair<std::string, std::string>>{{"000001", "TOPICA"},
                                                                                      {"000001", "TOPICB"},
                                                                                      {"000002", "TOPICA"},
                                                                                      {"000003", "TOPICB"},
                                                                                      {"000005", "TOPICA"},
                                                                                      {"000005", "TOPICB"},
                                                                                      {"000005", "TOPICC"}})
      links.push_back({{"NOTECODE", code}, {"SYSCODE", topic}});
    testkit::makeTable(dir.path(), "Attribs", {{"NOTECODE", 'C', 6, 0}, {"SYSCODE", 'C', 6, 0}},
                       {{"NoteCode", "NOTECODE+SYSCODE"}}, links);
  }
  std::vector<uint32_t> view(KELSERVER& s) {
    std::vector<uint32_t> seen;
    for (bool more = s.GOTOP(); more && !s.EOF(); more = s.SKIP()) seen.push_back(s.RECNO());
    return seen;
  }
  using List = std::vector<uint32_t>;
};

TEST_F(FilterTest, FilterSetInstallsTheServerAndClearRemovesEverything) {
  NoteFilterServer s(file(), dir / "Attribs.DBF");
  s.FILTERFIELDPOS = 3;
  s.FILTERSET();
  EXPECT_EQ(s.DBFILTER(), "FilterComplex()");
  EXPECT_TRUE(s.BINARYSTATE.EXISTS(KELSERVER::STATE_FILTER));
  EXPECT_TRUE(s.SEARCHARRAY.empty());
  EXPECT_EQ(view(s), (List{1, 2, 3, 4, 5}));

  s.FILTERSET(List{2, 4});
  EXPECT_EQ(view(s), (List{2, 4}));
  s.FILTERPOSSET("SOURCE");
  EXPECT_EQ(s.FILTERFIELDPOS, 7);
  s.GOTO(4);
  s.FILTERCLEAR();
  EXPECT_EQ(s.DBFILTER(), "");
  EXPECT_FALSE(s.BINARYSTATE.EXISTS(KELSERVER::STATE_FILTER));
  EXPECT_TRUE(s.SEARCHARRAY.empty());
  EXPECT_EQ(s.FILTERFIELDPOS, 0);
  EXPECT_EQ(s.FILTERSEARCH.asText(), "");
  EXPECT_EQ(s.RECNO(), 1u);

  // SEARCHARRAY is set by hand because FILTERCOMPLEXSET, unlike FILTERSET and FILTERCLEAR, leaves
  // it as it is. With 0 the condition is taken off the view, so all five records show again
  // whatever the list holds.
  s.SEARCHARRAY = {3};
  s.GOTO(5);
  s.FILTERCOMPLEXSET(1, ::Value(std::string("web")));
  EXPECT_EQ(s.RECNO(), 5u) << "the position does not move";
  EXPECT_EQ(s.FILTERSEARCH.asText(), "web");
  EXPECT_EQ(view(s), (List{3})) << "SEARCHARRAY stays";
  s.FILTERCOMPLEXSET(0, ::Value());
  EXPECT_EQ(s.DBFILTER(), "");
  EXPECT_FALSE(s.BINARYSTATE.EXISTS(KELSERVER::STATE_FILTER));
  EXPECT_EQ(view(s), (List{1, 2, 3, 4, 5}));
}

TEST_F(FilterTest, CategoriesDatesSourceAndTopicsNarrowTheView) {
  struct Case {
    const char* what;
    int category;
    int fromDay, toDay;
    const char* source;
    std::vector<std::string> topics;
    bool all;
    List expected;
  };
  const std::vector<Case> cases{
      {"category 1", 1, 0, 0, "", {}, true, {1, 2, 3, 5}},
      {"categories 1 and 2", 3, 0, 0, "", {}, true, {2, 3, 5}},
      {"category 8", 8, 0, 0, "", {}, true, {4, 5}},
      {"bits above 8 not looked at", 16 + 4, 0, 0, "", {}, true, {3, 5}},
      {"from the 5th", 0, 5, 0, "", {}, true, {2, 3, 4, 5}},
      {"up to the 10th", 0, 0, 10, "", {}, true, {1, 2, 3}},
      {"5th to 15th", 0, 5, 15, "", {}, true, {2, 3, 4}},
      {"source begins with BOOK", 0, 0, 0, "BOOK", {}, true, {1, 2, 4}},
      {"topic A", 0, 0, 0, "", {"TOPICA"}, true, {1, 2, 5}},
      {"topics A and B", 0, 0, 0, "", {"TOPICA", "TOPICB"}, true, {1, 5}},
      {"topic A or C", 0, 0, 0, "", {"TOPICC", "TOPICA"}, false, {1, 2, 5}},
      {"topic B or C", 0, 0, 0, "", {"TOPICB", "TOPICC"}, false, {1, 3, 5}},
      {"everything at once", 1, 1, 20, "BOOK", {"TOPICA"}, true, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoteFilterServer s(file(), dir / "Attribs.DBF");
    s.category = c.category;
    s.from = c.fromDay ? Date(2024, 3, c.fromDay) : Date();
    s.to = c.toDay ? Date(2024, 3, c.toDay) : Date();
    s.source = c.source;
    s.topics = c.topics;
    s.allTopics = c.all;
    s.FILTERSET();
    EXPECT_EQ(view(s), c.expected);
  }
}

// ---------------------------------------------------------------- text search

class SearchTest : public FilterTest {
 protected:
  // In catalogue, cat is only part of a word, while the full stop, brackets and hyphen in the
  // others bound whole words. Record 4 has its two words in different fields, and record 6 has
  // neither title nor body.
  std::vector<Row> rows() override {
    return {note("000001", "the cat.", ""), note("000002", "catalogue", "dog"), note("000003", "CAT and DOG", ""),
            note("000004", "Cat", "dog"),   note("000005", "(cat)", "hot-dog"), note("000006", "", "")};
  }
};

// For all words, record 3 alone qualifies: its title holds both, whereas in record 4 cat is in
// TITLE and dog in BODY. Empty words are passed over, and a list with nothing else finds no
// record. The search must also give the pointer back, hence the check for record 3.
TEST_F(SearchTest, WordsAnyOrAllInOneFieldWithCaseAndWholeWords) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    bool all, caseSensitive, whole;
    List expected;
  };
  const std::vector<Case> cases{
      {"any word", {"CAT", "DOG"}, false, false, false, {1, 2, 3, 4, 5}},
      {"all words in one field", {"CAT", "DOG"}, true, false, false, {3}},
      {"whole word", {"CAT"}, false, false, true, {1, 3, 4, 5}},
      {"whole word after a delimiter", {"DOG"}, false, false, true, {2, 3, 4, 5}},
      {"case-sensitive", {"cat"}, false, true, false, {1, 2, 5}},
      {"case-sensitive whole", {"Cat"}, false, true, true, {4}},
      {"no words", {}, false, false, false, {}},
      {"only empty words", {"", ""}, false, false, false, {}},
      {"an empty word among others", {"", "DOG"}, false, false, false, {2, 3, 4, 5}},
  };
  KELSERVER s(file());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.GOTO(3);
    EXPECT_EQ(s.FILESEARCH(c.words, {"TITLE", "BODY"}, c.all, c.caseSensitive, c.whole), c.expected);
    EXPECT_EQ(s.RECNO(), 3u);
  }
}

// The same texts in the memo field, which is searched in bulk before the walk through the view:
// every case finds what it finds in the character field, blanks around the text and deleted
// records included.
class MemoSearchTest : public SearchTest {
 protected:
  std::vector<Row> rows() override {
    std::vector<Row> rows = SearchTest::rows();
    for (Row& row : rows) {
      std::string body = kelfixture::text(row[2].second);
      row.push_back({"MEMO", body.empty() ? body : "  " + body + "  "});
    }
    rows.push_back({{"CODE", "000007"}, {"TITLE", "x"}, {"BODY", "DOG"}, {"MEMO", "DOG"}});
    return rows;
  }
};

// The character field serves as the measure: eight option combinations with five word lists give
// 40 comparisons. Record 7 holds DOG in both BODY and MEMO but is deleted and hidden, so the bulk
// search of the memo must treat it just as the search of BODY does.
TEST_F(MemoSearchTest, AMemoFieldFindsWhatTheSameTextFindsInACharacterField) {
  KELSERVER s(file());
  ASSERT_TRUE(s.GOTO(7));
  ASSERT_TRUE(s.DELETE());
  bool shown = SetDeleted(true);
  for (bool all : {false, true})
    for (bool caseSensitive : {false, true})
      for (bool whole : {false, true})
        for (const std::vector<std::string>& words :
             std::vector<std::vector<std::string>>{{"CAT", "DOG"}, {"dog"}, {"Cat"}, {"", "DOG"}, {"HOT-DOG"}}) {
          SCOPED_TRACE(::testing::Message() << all << caseSensitive << whole << words.size());
          EXPECT_EQ(s.FILESEARCH(words, {"TITLE", "MEMO"}, all, caseSensitive, whole),
                    s.FILESEARCH(words, {"TITLE", "BODY"}, all, caseSensitive, whole));
        }
  SetDeleted(shown);
}

// The fields are searched in bulk: of a table of many records, only those that hold the word
// are read one by one, to place them in the view's order (here by title, within a scope).
class ManyNotesSearchTest : public KelServerTest {
 protected:
  std::vector<Row> rows() override {
    std::vector<Row> rows = kelfixture::notes(400);
    // Record numbers start at 1 and the vector at 0. Record 7 also holds the word but lies outside
    // the scope used below, so it must not be among the hits.
    for (uint32_t recno : {7u, 123u, 250u, 399u}) rows[recno - 1].push_back({"MEMO", "a zebra crossing"});
    rows[300 - 1].push_back({"BODY", "ZEBRA"});
    return rows;
  }
};

// The upper limit also works as a beginning, so NOTE 399 is inside NOTE 3. At most 8 of the 400
// records may be read, and Title order puts the four hits as 123, 250, 300, 399.
TEST_F(ManyNotesSearchTest, OnlyTheRecordsHoldingTheWordsAreReadAndTheyComeInTheViewsOrder) {
  KELSERVER s(file());
  ASSERT_TRUE(s.SETORDER("Title"));
  s.SETSCOPE("NOTE 1", "NOTE 3");  // titles "Note 1..." to "Note 3...": not "Note 7"
  const uint64_t read = s.RECORDSREAD();
  const std::vector<uint32_t> hits = s.FILESEARCH({"zebra"}, {"TITLE", "BODY", "MEMO"}, false, false, true);
  EXPECT_EQ(hits, (std::vector<uint32_t>{123, 250, 300, 399}));
  EXPECT_LE(s.RECORDSREAD() - read, 8u);
}

// A word most notes hold: in a view whose filter needs no record, the hits are placed in the
// view's order and scope from the order's index, none read one by one; a hit deleted since
// drops out of the placed list.
class CommonWordSearchTest : public KelServerTest {
 protected:
  std::vector<Row> rows() override {
    std::vector<Row> rows = kelfixture::notes(400);
    for (uint32_t recno = 1; recno <= 400; ++recno)
      if (recno % 10 != 0) rows[recno - 1].push_back({"MEMO", "a common word"});
    return rows;
  }
};

TEST_F(CommonWordSearchTest, TheHitsArePlacedFromTheIndexInTheViewsOrder) {
  KELSERVER s(file());
  ASSERT_TRUE(s.SETORDER("Title"));
  s.SETSCOPE("NOTE 1", "NOTE 3");
  std::vector<uint32_t> expected;
  // The scope holds 333 titles, 111 for each leading digit (1, 10 to 19, 100 to 199 and so on). Of
  // these, 33 numbers are divisible by ten and lack the word, so 300 hits are expected.
  for (bool more = s.GOTOP(); more && !s.EOF(); more = s.SKIP(1))
    if (s.RECNO() % 10 != 0) expected.push_back(s.RECNO());
  ASSERT_GT(expected.size(), 100u);
  ASSERT_TRUE(s.GOTO(5));
  const uint64_t read = s.RECORDSREAD();
  const std::vector<uint32_t> hits = s.FILESEARCH({"common"}, {"TITLE", "BODY", "MEMO"}, false, false, true);
  EXPECT_EQ(hits, expected);
  EXPECT_EQ(s.RECORDSREAD() - read, 0u);
  EXPECT_EQ(s.RECNO(), 5u);

  // In title order the hits start 1, 101, 102, 103, so this is record 103. It is still in hits
  // after the deletion, and viewOrderOf has to leave it out.
  const uint32_t gone = expected[3];
  ASSERT_TRUE(s.GOTO(gone));
  ASSERT_TRUE(s.DELETE());
  expected.erase(expected.begin() + 3);
  EXPECT_EQ(s.viewOrderOf(hits), expected);
}

// The first search is limited by the odd-code filter. In the second the argument is evaluated
// first, while notes still has no filter, so the search covers the whole table and its hits then
// become the filter.
TEST_F(SearchTest, SearchRunsOverTheViewAndItsHitsBecomeTheFilter) {
  FirstCharFilter s(file());
  s.FILTERSET();
  const List hits = s.FILESEARCH({"CAT"}, {"TITLE"}, false, false, false);
  EXPECT_EQ(hits, (List{1, 3, 5})) << "record 2 and 4 are not in the view";
  NoteFilterServer notes(file(), dir / "Attribs.DBF");
  notes.FILTERSET(notes.FILESEARCH({"DOG"}, {"BODY"}, false, false, true));
  EXPECT_EQ(view(notes), (List{2, 4, 5}));
}

}  // namespace
