/*
 * Runs real programs (printf, sh, sleep) through the two ways of starting one: runProgram waits
 * for the end or the time limit, while startProgram returns at once and childEnded is then asked
 * until it answers true. Children and tests meet through files in a TempFolder: output, a signal
 * to go on, a process number. The polling loops have deadlines, so a child that never ends fails
 * the test instead of hanging it.
 */
#include "platform/system/child_process.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

TEST(ChildProcessTest, ArgumentsReachTheProgramAsTheyAreAndItsOutputLandsInTheFile) {
  TempFolder dir;
  // Blanks, quotes and shell characters are plain argument text: no shell reads them.
  const sys::ChildResult run =
      sys::runProgram("printf", {"[%s]\\n", "two words", "$HOME", "a;b", "'q'"}, 10s, dir / "out.txt");
  EXPECT_TRUE(run.succeeded());
  // The printf program turns \n into a line end itself and reuses its format until the arguments
  // run out: four arguments, four lines. Splitting "two words" would give a fifth.
  EXPECT_EQ(readBytes(dir / "out.txt"), "[two words]\n[$HOME]\n[a;b]\n['q']\n");
}

TEST(ChildProcessTest, ExitCodesAndMissingProgramsAreTold) {
  const sys::ChildResult failed = sys::runProgram("sh", {"-c", "exit 7"}, 10s);
  EXPECT_TRUE(failed.started);
  EXPECT_EQ(failed.exitCode, 7);
  EXPECT_FALSE(failed.succeeded());

  const sys::ChildResult missing = sys::runProgram("no-such-program-here", {}, 10s);
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error, 0);
  EXPECT_EQ(sys::findProgram("no-such-program-here"), "");
  EXPECT_EQ(sys::findProgram("sh").back(), 'h');
}

TEST(ChildProcessTest, AStartedProgramRunsOnItsOwnAndItsEndIsToldOnce) {
  // sh hands the argument after the -c script to it as $0, so the path needs no quoting inside the
  // script text.
  TempFolder dir;
  // Runs until the test lets it end, then reports 3.
  const sys::StartedChild child =
      sys::startProgram("sh", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done; exit 3", dir / "go"});
  ASSERT_TRUE(child.started);
  int code = 99;
  EXPECT_FALSE(sys::childEnded(child.pid, code));
  writeBytes(dir / "go", "");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ended = sys::childEnded(child.pid, code);
    if (!ended) std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(sys::childEnded(child.pid, code));  // reaped: no child of this process any more
  EXPECT_EQ(code, -1);

  const sys::StartedChild missing = sys::startProgram("no-such-program-here", {});
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error, 0);
}

TEST(ChildProcessTest, AtTheTimeLimitTheProgramAndItsHelpersAreKilled) {
  TempFolder dir;
  const auto started = std::chrono::steady_clock::now();
  const sys::ChildResult run =
      sys::runProgram("sh", {"-c", "sleep 30 & echo $! > " + dir / "helper.pid" + "; sleep 30"}, 300ms);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.timedOut);
  EXPECT_FALSE(run.succeeded());
  // Both sleeps last 30 s, so an end within 10 s shows that neither was waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  const std::string pid = readBytes(dir / "helper.pid");
  ASSERT_FALSE(pid.empty());
  const std::string proc = "/proc/" + pid.substr(0, pid.find('\n')) + "/stat";
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Gone, or a zombie waiting for init to reap it.
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string stat = readBytes(proc);
    // In /proc/<pid>/stat the state letter follows the program's name in parentheses, hence ") Z"
    // for a zombie.
    if (stat.empty() || stat.find(") Z") != std::string::npos) return;
    std::this_thread::sleep_for(10ms);
  }
  ADD_FAILURE() << "the helper outlived the time limit";
}

}  // namespace
