// The bus-error guard beside the program's other handling of SIGBUS: a signal someone sends is
// no fault in a mapping of ours and goes where it would have gone without the guard (the
// default action ends the process, a handler runs with its own mask); the guard stays in place
// after it, and goes back in front of a handler installed after it. Each case runs in a fresh
// process of its own, since the guard is installed once per process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/table/dbserver.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

volatile sig_atomic_t handlerCalls = 0;
volatile sig_atomic_t handlerMaskHeld = 1;

// The program's own handler: counts the signals sent to it, checks the mask it was installed
// with, and ends the process when a fault reaches it (which the guard should have taken).
void programHandler(int, siginfo_t* info, void*) {
  if (info->si_code > 0) _exit(3);
  handlerCalls = handlerCalls + 1;
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  if (sigismember(&now, SIGUSR1) != 1) handlerMaskHeld = 0;
}

void installProgramHandler() {
  struct sigaction action {};
  action.sa_sigaction = programHandler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGUSR1);
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGBUS, &action, nullptr);
}

// The table's data file cut to nothing under the open handle: the access that meets it must
// be reported, not end the process.
bool cutIsReported(DBSERVER& db, const std::string& path) {
  std::filesystem::resize_file(path, 0);
  db.LASTREC();
  return db.LASTERROR().find("cut short") != std::string::npos;
}

// A handler installed while a table is open replaces the guard until the guard next maps or
// gives up a mapping (another table opened, or closed): then it goes in front again and the
// engine's reporter hears of the replacement once; the open table's cut is then reported.
int replacedCase(const std::string& mode, const std::string& first, const std::string& second) {
  static int notices = 0;
  DBSERVER::setErrorReporter([](const std::string& message) {
    if (message.find("replaced the table engine's guard") != std::string::npos) ++notices;
  });
  DBSERVER db(first, true);
  std::unique_ptr<DBSERVER> other;
  if (mode == "replaced-close") other = std::make_unique<DBSERVER>(second, true);
  if (!db.USED()) return 10;
  installProgramHandler();
  if (mode == "replaced-close") {
    other->CLOSE();
  } else {
    DBSERVER opened(second, true);
    if (!opened.USED()) return 10;
  }
  if (notices != 1) return 8;
  if (!cutIsReported(db, first)) return 6;
  return notices == 1 ? 0 : 9;
}

// 0 when the case went as it should, else what went wrong; killed by SIGBUS where it should be.
int runCase(const std::string& mode, const std::string& dir) {
  const std::string first = dir + "First.dbf", second = dir + "Second.dbf";
  if (mode.rfind("replaced", 0) == 0) return replacedCase(mode, first, second);
  if (mode == "default") signal(SIGBUS, SIG_DFL);
  if (mode == "ignore") signal(SIGBUS, SIG_IGN);
  if (mode == "handler") installProgramHandler();
  DBSERVER db(first, true);
  if (!db.USED()) return 10;
  if (mode == "later") {
    installProgramHandler();
    DBSERVER other(second, true);
    if (!other.USED()) return 10;
    if (!cutIsReported(other, second)) return 6;
  }
  raise(SIGBUS);
  if (mode == "default") return 7;  // the process should have ended
  if (mode != "ignore" && handlerCalls != 1) return 4;
  if (!handlerMaskHeld) return 5;
  return cutIsReported(db, first) ? 0 : 6;
}

}  // namespace

// Run by the test below in a process of its own, with the case in QIV_GUARD_CASE.
TEST(MappingGuard, DISABLED_OneCase) {
  const char* mode = std::getenv("QIV_GUARD_CASE");
  const char* dir = std::getenv("QIV_GUARD_DIR");
  ASSERT_TRUE(mode && dir);
  _exit(runCase(mode, dir));
}

TEST(MappingGuard, ASentSignalGoesWhereItWouldHaveGoneAndTheGuardStays) {
  struct Case {
    const char* mode;
    const char* what;
    int expected;  // exit code, or -SIGBUS for the end by the signal
  };
  const Case cases[] = {
      {"default", "the default action ends the process", -SIGBUS},
      {"ignore", "an ignored signal is ignored, and a cut file is still reported", 0},
      {"handler", "the earlier handler runs once with its own mask, and a cut file is still reported", 0},
      {"later", "a handler installed after the guard gets the sent signal, not the fault", 0},
      {"replaced-open", "a table opened after a handler replaced the guard puts it back, and says so", 0},
      {"replaced-close", "a table closed after a handler replaced the guard puts it back, and says so", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const char* name : {"First.dbf", "Second.dbf"}) {
      DBFILESPEC spec;
      ASSERT_TRUE(spec.CREATE(dir.path() + name, {{"NAME", 'C', 8, 0}})) << spec.LASTERROR();
    }
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QIV_GUARD_CASE", c.mode, 1);
      setenv("QIV_GUARD_DIR", dir.path().c_str(), 1);
      execl("/proc/self/exe", "mapping_guard_case", "--gtest_filter=MappingGuard.DISABLED_OneCase",
            "--gtest_also_run_disabled_tests", "--gtest_brief=1", static_cast<char*>(nullptr));
      _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.expected < 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == -c.expected) << "status " << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), c.expected);
    }
  }
}
