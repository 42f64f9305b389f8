// Two stations in network mode: two processes, each with a settings store of its own and a
// station number ("InstallNode") of its own, on one installation root. Each station starts as
// the application does (data set-up with SYSFILES, log-on) and then takes and releases locks
// on a shared table when the test tells it to; the retry boxes it shows travel to the test,
// which answers them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/usermaster.h"
#include "data/datamaster.h"
#include "data/kelserver.h"
#include "data/qivtables.h"
#include "platform/system/file_system.h"
#include "platform/system/forked_process.h"
#include "tests/support/tables.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_app.h"

namespace {

using Lines = sys::ForkedProcess::Lines;

// The next line; "<gone>" when the other side closed its end.
std::string nextLine(Lines& lines) { return lines.receive().value_or("<gone>"); }

// The station's application object: its boxes go to the test, which answers with the button.
class StationApp : public TestApp {
 public:
  explicit StationApp(Lines& channel) : channel_(channel) {}
  int infoBox(const core::InfoBoxRequest& box) override {
    channel_.send("box " + box.caption + "|" + box.text);
    return std::atoi(nextLine(channel_).c_str());
  }

 private:
  Lines& channel_;
};

// The station process: starts, says "ready" (or "refused" when its start failed), then serves
// "lock KEY ACTIVITY" (KEY a record number, positioned on first, or FILE) with "held" or
// "refused", "unlock KEY" with "ok" or "failed", and "quit".
void runStation(Lines& channel, const std::string& root, const std::string& node, const std::string& user) {
  Installation install(root);
  install.recordRoot();
  install.setAppValue("InstallNode", node);
  StationApp app(channel);
  app.SETUPRUNTIME();
  setUpMasters(app);
  app.NETWORK(true);
  if (!data::QivTables::DATASETUP(*app.DATAMASTER, "")) {
    channel.send("refused");
    return;
  }
  app.USERMASTER->SETUP(0);
  app.USERMASTER->LOGON();
  app.USERMASTER->LOGGER = user;  // two people at two stations
  data::KELSERVER shared(install.data() + "Shared.dbf");
  channel.send(shared.USED() ? "ready" : "no table");
  for (;;) {
    const std::string command = nextLine(channel);
    char key[16] = {};
    int activity = 0;
    if (std::sscanf(command.c_str(), "lock %15s %d", key, &activity) == 2) {
      if (std::string(key) != "FILE") shared.GOTO(static_cast<uint32_t>(std::atoi(key)));
      channel.send(shared.NETLOCK(key, activity) ? "held" : "refused");
    } else if (std::sscanf(command.c_str(), "unlock %15s", key) == 1) {
      channel.send(shared.NETUNLOCK(key) ? "ok" : "failed");
    } else {
      shared.CLOSE();
      channel.send("bye");
      return;
    }
  }
}

// A station process seen from the test.
class Station {
 public:
  Station(const std::string& root, const std::string& node, const std::string& user)
      : process_([&](Lines& channel) {
          // The station's own temporary folders (its settings store) lie in the test's, so that
          // a killed station leaves nothing behind the test.
          const std::string scratch = sys::makeTemporaryFolder("tmp-", root + "../");
          setenv("TMPDIR", scratch.c_str(), 1);
          runStation(channel, root, node, user);
          return 0;
        }) {}
  ~Station() {
    if (running_) {
      process_.lines().send("quit");
      next();
    }
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  std::string next() { return process_.started() ? nextLine(process_.lines()) : "<no process>"; }
  void answer(int button) { process_.lines().send(std::to_string(button)); }
  std::string ask(const std::string& command) {
    process_.lines().send(command);
    return next();
  }
  // Ends the process at once, as a crash or a power cut does: nothing is released.
  void kill() {
    process_.kill();
    running_ = false;
  }
  void ended() { running_ = false; }

 private:
  bool running_ = true;
  sys::ForkedProcess process_;
};

class NetworkTwoStations : public ::testing::Test {
 protected:
  void SetUp() override {
    // A process that runs Qt already has threads of its own, which a forked copy would lack.
    if (QCoreApplication::instance())
      GTEST_SKIP() << "the stations are forked: run this suite in a process of its own, as ctest does";
    std::filesystem::create_directories(root() + "system");
    std::filesystem::create_directories(root() + "data");
    testkit::makeSystemTable(root() + "system/", "SysUsers");
    testkit::addRows(root() + "system/SysUsers.DBF",
                     {{{"USERCODE", std::string("ANN")}, {"USERNAME", std::string("Ann Bell")}},
                      {{"USERCODE", std::string("BOB")}, {"USERNAME", std::string("Bob Dole")}}});
    testkit::makeTable(root() + "data/", "Shared", {{"NAME", 'C', 10, 0}}, {{"Name", "NAME"}},
                       {{{"NAME", std::string("a")}}, {{"NAME", std::string("b")}}, {{"NAME", std::string("c")}}});
  }

  std::string root() const { return temp.path() + "QIV/"; }
  std::unique_ptr<Station> start(const std::string& node, const std::string& user) {
    return std::make_unique<Station>(root(), node, user);
  }
  // The register's rows that hold a lock: "table|key|station|user", in record order.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const std::string& row :
         testkit::liveRows(root() + "system/SysLocks.DBF", {"NETALIAS", "NETLOCKNO", "NETSITE", "NETPER"}))
      if (row.rfind("||", 0) != 0) out.push_back(row);
    return out;
  }

  // Ann at station 1 and Bob at station 2, both started.
  void startBoth() {
    ann = start("1", "ANN");
    ASSERT_EQ(ann->next(), "ready");
    bob = start("2", "BOB");
    ASSERT_EQ(bob->next(), "ready");
  }

  TempFolder temp;
  std::unique_ptr<Station> ann;  // the stations end before their folder goes
  std::unique_ptr<Station> bob;
};

const std::string kBusy = "SHARED FILE IS CURRENTLY BUSY...";

TEST_F(NetworkTwoStations, AHeldLockRefusesTheOtherStationByNameAndActivityUntilItIsReleased) {
  ASSERT_NO_FATAL_FAILURE(startBoth());

  // A record lock refuses the same record and the table lock; cancelling leaves no row.
  ASSERT_EQ(ann->ask("lock 2 -15"), "held");
  EXPECT_EQ(bob->ask("lock 2 -3"), "box " + kBusy + "|Ann Bell is updating data.  Retry?");
  bob->answer(2);
  EXPECT_EQ(bob->next(), "refused");
  EXPECT_EQ(bob->ask("lock FILE -3"), "box " + kBusy + "|Ann Bell is updating data.  Retry?");
  bob->answer(2);
  EXPECT_EQ(bob->next(), "refused");
  EXPECT_EQ(rows(), std::vector<std::string>{"SHARED|2|1|ANN"});
  EXPECT_EQ(bob->ask("lock 3 -3"), "held");
  ASSERT_EQ(ann->ask("unlock 2"), "ok");
  ASSERT_EQ(bob->ask("unlock 3"), "ok");
  EXPECT_TRUE(rows().empty());

  // A table lock refuses a record; a retry after its release gets it.
  ASSERT_EQ(ann->ask("lock FILE -2"), "held");
  EXPECT_EQ(bob->ask("lock 1 -15"), "box " + kBusy + "|Ann Bell is accessing PTR Code.  Retry?");
  ASSERT_EQ(ann->ask("unlock FILE"), "ok");
  bob->answer(1);
  EXPECT_EQ(bob->next(), "held");
  EXPECT_EQ(rows(), std::vector<std::string>{"SHARED|1|2|BOB"});
}

// A killed station blocks nobody until it starts again: the other station meets its row, finds
// its station lock free, and clears every row it left.
TEST_F(NetworkTwoStations, AKilledStationsRowsAreClearedByTheOtherStation) {
  ASSERT_NO_FATAL_FAILURE(startBoth());
  ASSERT_EQ(ann->ask("lock 3 -15"), "held");
  ASSERT_EQ(bob->ask("lock 1 -15"), "held");
  ann->kill();

  EXPECT_EQ(bob->ask("lock 3 -3"), "held");
  std::vector<std::string> left = rows();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"SHARED|1|2|BOB", "SHARED|3|2|BOB"}));

  auto again = start("1", "ANN");
  ASSERT_EQ(again->next(), "ready");
  EXPECT_EQ(again->ask("lock 2 -15"), "held");
}

TEST_F(NetworkTwoStations, ASecondProcessOfTheSameStationIsRefused) {
  ann = start("1", "ANN");
  ASSERT_EQ(ann->next(), "ready");
  ASSERT_EQ(ann->ask("lock 2 -15"), "held");

  auto twin = start("1", "ANN");
  const std::string box = twin->next();
  EXPECT_EQ(box.rfind("box SYSTEM NETLOCKS|Station \"1\" is already running on the data in ", 0), 0u) << box;
  twin->answer(1);
  EXPECT_EQ(twin->next(), "refused");
  twin->ended();

  // The station that runs keeps its lock and its row.
  EXPECT_EQ(rows(), std::vector<std::string>{"SHARED|2|1|ANN"});
  EXPECT_EQ(ann->ask("unlock 2"), "ok");
}

}  // namespace
