/*
 * Drives the register of network locks, a table in the system folder, through two stations that
 * share it, and then the table server's NETLOCK and NETUNLOCK on top of it. The registers share
 * one application double that tells them which station and user is acting, so a test calls as() or
 * use() when it switches stations. The default time-out of 0 makes a refusal come at once, and the
 * recorder answers and keeps the message boxes.
 */
#include "data/ds_syslocks.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/kelserver.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/tables.h"
#include "tests/support/temp_folder.h"

namespace {

using data::DS_SYSLOCKS;
using data::KELSERVER;

const std::string kShared = "SHARED    ";  // ALIASROOT of Shared.dbf
const std::string kOther = "OTHER     ";

// Two stations on one system folder, each with its own register (its own handle, so the engine
// keeps them apart as it keeps two processes apart). The user code is the station's own.
class SysLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::makeSystemTable(dir.path(), "SysLocks");
    testkit::makeSystemTable(dir.path(), "SysUsers");
    testkit::addRows(dir / "SysUsers.DBF", {{{"USERCODE", std::string("ANN")}, {"USERNAME", std::string("Ann Bell")}},
                                            {{"USERCODE", std::string("BOB")}, {"USERNAME", std::string("Bob Dole")}}});
    app.pathSys = dir.path();
  }

  // A register of station "1" (user ANN) or "2" (user BOB).
  std::unique_ptr<DS_SYSLOCKS> station(const std::string& number, double timeout = 0) {
    // The new station becomes the current one, so a test that makes station 2 last must call
    // as("1") before station 1 acts again.
    as(number);
    auto locks = std::make_unique<DS_SYSLOCKS>(dir.path(), "00", timeout, &app, true);
    EXPECT_TRUE(locks->USED()) << locks->LASTERROR();
    return locks;
  }
  // Makes the station the one the application object names (the user is read at every write).
  void as(const std::string& number) {
    app.stationId = number;
    app.logger = number == "1" ? "ANN" : "BOB";
  }

  // The rows that hold a lock: "table|key|site|user|activity", in record order.
  std::vector<std::string> rows() {
    // A released row stays in the table with its table name and key blanked; it reads as "||" at
    // the front and is left out here.
    std::vector<std::string> out;
    for (const std::string& row :
         testkit::liveRows(dir / "SysLocks.DBF", {"NETALIAS", "NETLOCKNO", "NETSITE", "NETPER", "NETMSG"}))
      if (row.rfind("||", 0) != 0) out.push_back(row);
    return out;
  }

  TempFolder dir;
  AppRecorder recorder;
  DataAppDouble app;
};

// A step of one station: lock (TIMEDLOCK with time-out 0: one attempt) or unlock (UNLOCKNET).
struct Step {
  int station;  // 1 or 2
  bool lock;
  std::string table;
  std::string key;
  bool expected;
  int failByFile = -1;  // for a refused lock: 0 or 1 expected in FAILBYFILE; -1 not checked
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> rowsAfter;
};

TEST_F(SysLocksTest, TheRegistersCases) {
  // In the first case station 1 holds 1520 and station 2 asks for 152. A seek by the beginning of
  // the key would meet 1520 and refuse; sought whole, 152 is granted and released, and the row of
  // 1520 remains. In the fourth, record 7 gets no row because the station's FILE row covers it,
  // yet its lock and unlock both answer true.
  const std::vector<Case> cases = {
      {"a record key is sought whole: 152 is not 1520",
       {{1, true, kShared, "1520", true}, {2, true, kShared, "152", true}, {2, false, kShared, "152", true}},
       {"SHARED|1520|1|ANN|-15"}},
      {"a table lock refuses every station, its holder too",
       {{1, true, kShared, "FILE", true}, {1, true, kShared, "FILE", false, 1}, {2, true, kShared, "FILE", false, 1}},
       {"SHARED|FILE|1|ANN|-15"}},
      {"a record lock refuses the table lock, not by file",
       {{1, true, kShared, "152", true}, {2, true, kShared, "FILE", false, 0}, {1, true, kShared, "FILE", false, 0}},
       {"SHARED|152|1|ANN|-15"}},
      {"the table lock's station locks records without rows; others are refused by file",
       {{1, true, kShared, "FILE", true},
        {1, true, kShared, "7", true},
        {2, true, kShared, "7", false, 1},
        {1, false, kShared, "7", true}},
       {"SHARED|FILE|1|ANN|-15"}},
      {"a station releases only its own row",
       {{1, true, kShared, "152", true}, {2, false, kShared, "152", false}, {2, false, kShared, "15", false}},
       {"SHARED|152|1|ANN|-15"}},
      {"a lock never registered is not released",
       {{1, false, kShared, "9", false}, {1, false, kShared, "FILE", false}},
       {}},
      {"the same record of another table is another lock",
       {{1, true, kShared, "1", true}, {2, true, kOther, "1", true}, {2, true, kShared, "1", false, 0}},
       {"SHARED|1|1|ANN|-15", "OTHER|1|2|BOB|-15"}},
      {"a released lock can be taken by the other station",
       {{1, true, kShared, "3", true}, {1, false, kShared, "3", true}, {2, true, kShared, "3", true}},
       {"SHARED|3|2|BOB|-15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto one = station("1");
      auto two = station("2");
      for (const Step& step : c.steps) {
        SCOPED_TRACE(step.key);
        as(step.station == 1 ? "1" : "2");
        DS_SYSLOCKS& locks = step.station == 1 ? *one : *two;
        // Set before the attempt, because the row takes its NETMSG from it; tests that leave it
        // alone find -1 there.
        locks.MSGCODE = -15;
        const bool answer = step.lock ? locks.TIMEDLOCK(step.table, step.key) : locks.UNLOCKNET(step.table, step.key);
        EXPECT_EQ(answer, step.expected);
        // FAILREASON is -15 whoever holds the row, since every step registers with that activity.
        if (step.failByFile >= 0) {
          EXPECT_EQ(locks.FAILBYFILE, step.failByFile == 1);
          EXPECT_EQ(locks.FAILREASON, -15);
        }
      }
      EXPECT_EQ(rows(), c.rowsAfter);
    }
    // The next case starts on an empty register.
    auto alone = station("1");
    ASSERT_TRUE(alone->RESETNETLOCKS());
  }
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(SysLocksTest, ReleasedRowsAreReusedBeforeTheTableGrows) {
  auto one = station("1");
  ASSERT_TRUE(one->TIMEDLOCK(kShared, "1"));
  ASSERT_TRUE(one->TIMEDLOCK(kShared, "2"));
  ASSERT_TRUE(one->UNLOCKNET(kShared, "1"));
  auto two = station("2");
  // Record 1 was released and record 2 is held, so the lock on 5 goes into record 1: two records
  // in all, with the row of 5 ahead of that of 2.
  ASSERT_TRUE(two->TIMEDLOCK(kShared, "5"));
  EXPECT_EQ(testkit::recordCount(dir / "SysLocks.DBF"), 2u);
  EXPECT_EQ(rows(), (std::vector<std::string>{"SHARED|5|2|BOB|-1", "SHARED|2|1|ANN|-1"}));
  EXPECT_TRUE(two->ISLOCKED(kShared));
  EXPECT_TRUE(two->LOCKBYRECEXISTS(kShared));
  EXPECT_FALSE(two->ISLOCKED(kOther));
}

TEST_F(SysLocksTest, ARowTakenBetweenTheSeekAndTheWriteIsNotOverwritten) {
  auto one = station("1");
  auto two = station("2");
  as("1");
  // Leaves the register with one released row, the blank one both stations will want.
  ASSERT_TRUE(one->TIMEDLOCK(kShared, "1"));
  ASSERT_TRUE(one->UNLOCKNET(kShared, "1"));
  // Station 1 finds the blank row; before it writes, station 2 takes that very row.
  ASSERT_TRUE(one->SEEKBLANK());
  as("2");
  ASSERT_TRUE(two->TIMEDLOCK(kShared, "2"));
  as("1");
  // The position from SEEKBLANK is out of date by now, so the write has to check the row again: it
  // answers false and the row of 2 stays.
  EXPECT_FALSE(one->NETWRITE(kShared, "3"));
  EXPECT_EQ(rows(), std::vector<std::string>{"SHARED|2|2|BOB|-1"});
}

TEST_F(SysLocksTest, ARegistrationWaitsForTheRegistersLockAndSaysSoWhenItNeverComes) {
  auto one = station("1");
  xbase::DBSERVER holder(dir / "SysLocks.DBF", true);
  // The guard record is locked through a separate handle, so no registration can start; with
  // time-out 0 the register gives up after one attempt and answers false, having written nothing.
  ASSERT_TRUE(holder.RLOCK(DS_SYSLOCKS::GUARD_RECORD));
  EXPECT_FALSE(one->TIMEDLOCK(kShared, "1"));
  EXPECT_TRUE(rows().empty());
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, "SYSTEM NETWORK ERROR in netRecLock().");
  EXPECT_EQ(app.logEntries, std::vector<std::string>{"SYSLOCKS UnLock NetErr of some sort - See NetLocksLoop"});
  holder.UNLOCK();
  EXPECT_TRUE(one->TIMEDLOCK(kShared, "1"));
}

TEST_F(SysLocksTest, AStationRunsOnceAndClearsWhatItsEarlierRunLeft) {
  {
    // STATIONOPEN marks the station as running for as long as its register object lives; leaving
    // the scope ends the mark but not the rows.
    auto killed = station("1");
    ASSERT_TRUE(killed->STATIONOPEN());
    ASSERT_TRUE(killed->TIMEDLOCK(kShared, "4"));
    ASSERT_TRUE(killed->TIMEDLOCK(kOther, "FILE"));
    // Closed without releasing anything: what a killed run leaves behind.
  }
  auto again = station("1");
  ASSERT_TRUE(again->STATIONOPEN());
  EXPECT_TRUE(rows().empty());

  auto second = station("1");
  EXPECT_FALSE(second->STATIONOPEN());
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].caption, "SYSTEM NETLOCKS");
  EXPECT_NE(recorder.boxes[0].text.find("Station \"1\" is already running"), std::string::npos);
}

// A killed station's rows block nobody until it starts again: the first station whose lock
// meets one of them finds that station's own lock free and clears every row of it. A station
// that runs keeps its rows.
TEST_F(SysLocksTest, AKilledStationsRowsAreClearedByTheStationThatMeetsThem) {
  {
    auto killed = station("1");
    ASSERT_TRUE(killed->STATIONOPEN());
    ASSERT_TRUE(killed->TIMEDLOCK(kShared, "4"));
    ASSERT_TRUE(killed->TIMEDLOCK(kOther, "FILE"));
  }
  auto two = station("2");
  ASSERT_TRUE(two->STATIONOPEN());
  ASSERT_TRUE(two->TIMEDLOCK(kShared, "8"));
  // Key 4 carries a row of station 1, whose register is gone. Its running mark is free, so both of
  // its rows are cleared, OTHER|FILE included, and key 4 goes to station 2 in the same call.
  EXPECT_TRUE(two->TIMEDLOCK(kShared, "4"));
  std::vector<std::string> left = rows();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"SHARED|4|2|BOB|-1", "SHARED|8|2|BOB|-1"}));
  EXPECT_NE(std::find(app.logEntries.begin(), app.logEntries.end(),
                      "SYSLOCKS: the locks of station 1, which no longer runs, were cleared"),
            app.logEntries.end());
  EXPECT_TRUE(two->TIMEDLOCK(kOther, "FILE")) << "its table lock went with it";

  auto one = station("1");
  ASSERT_TRUE(one->STATIONOPEN());
  ASSERT_TRUE(one->TIMEDLOCK(kShared, "5"));
  as("2");
  EXPECT_FALSE(two->TIMEDLOCK(kShared, "5")) << "station 1 runs: its row stands";
  // Station 2 holds 4, 8 and OTHER|FILE, station 1 holds 5: four rows, none cleared by the refused
  // attempt.
  EXPECT_EQ(rows().size(), 4u);
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(SysLocksTest, AResetNeedsEveryOtherStationGoneAndKeepsTheStationsOwnLock) {
  auto one = station("1");
  ASSERT_TRUE(one->STATIONOPEN());
  ASSERT_TRUE(one->TIMEDLOCK(kShared, "1"));
  {
    auto two = station("2");
    ASSERT_TRUE(two->STATIONOPEN());
    as("1");
    EXPECT_FALSE(one->RESETNETLOCKS());
    EXPECT_EQ(rows().size(), 1u);
  }
  recorder.boxes.clear();
  EXPECT_TRUE(one->RESETNETLOCKS());
  EXPECT_TRUE(rows().empty());
  // The reset cleared the rows but must not give up station 1's own running mark, or a second copy
  // of station 1 could start now.
  auto second = station("1");
  EXPECT_FALSE(second->STATIONOPEN());
}

// ---- the table server's locks in network mode

class NetworkLockTest : public SysLocksTest {
 protected:
  void SetUp() override {
    // The base goes first, as it makes the register tables and sets the system path. Shared.dbf
    // then gets three records, and the keys "1" to "3" used below are their record numbers.
    SysLocksTest::SetUp();
    testkit::makeTable(dir.path(), "Shared", {{"NAME", 'C', 10, 0}}, {{"Name", "NAME"}},
                       {{{"NAME", std::string("a")}}, {{"NAME", std::string("b")}}, {{"NAME", std::string("c")}}});
    app.network = true;
  }
  // The station's server on Shared.dbf, its register the application's.
  void use(DS_SYSLOCKS& locks, const std::string& number) {
    as(number);
    app.netLocks = &locks;
  }
};

TEST_F(NetworkLockTest, ARefusedLockNamesTheHolderAndItsActivityAndACancelLeavesNoRow) {
  auto one = station("1");
  auto two = station("2");
  KELSERVER first(dir / "Shared.dbf", true);
  KELSERVER second(dir / "Shared.dbf", true);
  use(*one, "1");
  ASSERT_TRUE(first.GOTO(2));
  ASSERT_TRUE(first.NETLOCK("2", -15));
  EXPECT_TRUE(first.ISLOCKED());

  use(*two, "2");
  ASSERT_TRUE(second.GOTO(2));
  // The numbers pick a button by position. The first refusal opens a box, the retry is refused as
  // well and opens the second, and the cancel there ends the attempts.
  recorder.infoBoxAnswers = {1, 2};  // retry once, then cancel
  EXPECT_FALSE(second.NETLOCK("2", 9));
  ASSERT_EQ(recorder.boxes.size(), 2u);
  EXPECT_EQ(recorder.boxes[0].caption, "SHARED FILE IS CURRENTLY BUSY...");
  EXPECT_EQ(recorder.boxes[0].text, "Ann Bell is updating data.  Retry?");
  ASSERT_EQ(recorder.boxes[0].buttons.size(), 2u);
  EXPECT_EQ(recorder.boxes[0].buttons[0].caption, "&RETRY");
  EXPECT_EQ(recorder.boxes[0].buttons[1].caption, "&CANCEL");
  EXPECT_EQ(rows(), std::vector<std::string>{"SHARED|2|1|ANN|-15"});
  // Asks about this handle's own lock: the first server still has record 2 locked here, yet the
  // result is false.
  EXPECT_FALSE(second.table()->isLocked(2));

  use(*one, "1");
  ASSERT_TRUE(first.NETUNLOCK("2"));
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(first.ISLOCKED());
  use(*two, "2");
  EXPECT_TRUE(second.NETLOCK("2", 9));
  EXPECT_EQ(rows(), std::vector<std::string>{"SHARED|2|2|BOB|9"});
  for (const std::string& entry : app.logEntries) EXPECT_EQ(entry.find("SYSLOCK Error"), std::string::npos) << entry;
}

TEST_F(NetworkLockTest, AnEngineRefusalAfterTheRegisterGrantedTakesTheRowBackAndKeepsTheServersOtherLocks) {
  auto one = station("1");
  use(*one, "1");
  KELSERVER server(dir / "Shared.dbf", true);
  ASSERT_TRUE(server.GOTO(1));
  ASSERT_TRUE(server.NETLOCK("1", -15));
  // A handle outside the register holds record 3.
  xbase::DBSERVER outsider(dir / "Shared.dbf", true);
  ASSERT_TRUE(outsider.RLOCK(3));

  ASSERT_TRUE(server.GOTO(3));
  recorder.infoBoxAnswers = {2};
  // The register grants 3 and writes its row, then the engine refuses because of the outsider. No
  // row names another holder, hence the unknown error. The cancel removes the row of 3 again,
  // while record 1 keeps its row and its engine lock, which releasing everything would have lost.
  EXPECT_FALSE(server.NETLOCK("3", -15));
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, "UNKNOWN NETWORK ERROR OCCURRED!  Retry?");
  EXPECT_EQ(rows(), std::vector<std::string>{"SHARED|1|1|ANN|-15"});
  EXPECT_TRUE(server.table()->isLocked(1));
}

TEST_F(NetworkLockTest, WithoutARegisterNothingIsLockedAndAReleaseThatFindsNoRowIsLogged) {
  KELSERVER server(dir / "Shared.dbf", true);
  ASSERT_TRUE(server.GOTO(1));
  // The application has no register assigned yet, so the call fails instead of falling back to an
  // engine lock alone.
  EXPECT_FALSE(server.NETLOCK("1", -15));
  EXPECT_FALSE(server.table()->isLocked(1));

  auto one = station("1");
  use(*one, "1");
  ASSERT_TRUE(server.RLOCK());
  // The missing row is logged but does not fail the call, and the engine lock taken by RLOCK is
  // still released.
  EXPECT_TRUE(server.NETUNLOCK("1"));
  EXPECT_EQ(app.logEntries, std::vector<std::string>{"SYSLOCK Error: could not unlock SHARED, RecNo# 1"});
  EXPECT_FALSE(server.table()->isLocked(1));
}

}  // namespace
