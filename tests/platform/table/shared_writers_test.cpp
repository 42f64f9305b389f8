// Two processes writing one shared table: a write without the caller's lock takes the old
// keys from the record as it is on disk, not from what this handle read before the other
// process changed it; and adding an index, which moves the lock offsets, is refused while
// another process has the table open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

// One byte through a pipe: the two processes take turns.
struct Turn {
  int fds[2];
  Turn() { EXPECT_EQ(pipe(fds), 0); }
  ~Turn() {
    close(fds[0]);
    close(fds[1]);
  }
  void give() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  bool take() {
    char c;
    return read(fds[0], &c, 1) == 1;
  }
};

class SharedWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = temp_.path() + "Counts.dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(path_, {{"NAME", 'C', 8, 0}, {"N", 'N', 6, 0}}));
  }
  void addTags() {
    DBSERVER db(path_, false);
    ASSERT_TRUE(db.CREATEORDER("N", "", "N")) << db.LASTERROR();
    ASSERT_TRUE(db.CREATEORDER("Name", "", "Upper(Name)")) << db.LASTERROR();
  }
  void appendRows(int rows) {
    DBSERVER db(path_, false);
    for (int i = 0; i < rows; ++i) {
      ASSERT_TRUE(db.APPEND());
      ASSERT_TRUE(db.FIELDPUT("NAME", std::string("row") + std::to_string(i)));
      ASSERT_TRUE(db.FIELDPUT("N", 0.0));
    }
    ASSERT_TRUE(db.COMMIT());
  }

  TempDir temp_;
  std::string path_;
};

TEST_F(SharedWriters, AWriteWithoutALockTakesTheOldKeysFromTheDiskRecord) {
  addTags();
  appendRows(3);
  Turn toChild, toParent;
  pid_t pid = fork();
  if (pid == 0) {
    // The other process: changes record 1 while the parent holds a stale copy of it.
    DBSERVER db(path_, true);
    if (!toChild.take()) _exit(1);
    bool ok = db.GOTO(1) && db.FIELDPUT("N", 5.0) && db.FIELDPUT("NAME", std::string("other")) && db.UNLOCK();
    toParent.give();
    _exit(ok ? 0 : 2);
  }
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.GOTO(1));  // reads N = 0, NAME = row0
  toChild.give();
  ASSERT_TRUE(toParent.take());
  // Written without RLOCK: the engine's own short lock; the old keys are those of "other", 5.
  ASSERT_TRUE(db.FIELDPUT("N", 1.0)) << db.LASTERROR();
  ASSERT_TRUE(db.UNLOCK()) << db.LASTERROR();
  EXPECT_EQ(waitFor(pid), 0);
  EXPECT_EQ(db.table()->indexRepairs(), 0);
  db.CLOSE();
  expectTagsAgree(path_);
}

// Both processes increment the same few records without locking, many times over: updates
// are lost (nobody locked), keys never are.
TEST_F(SharedWriters, UnlockedIncrementsFromTwoProcessesKeepEveryTagExact) {
  addTags();
  appendRows(4);
  auto increment = [&](int seed) {
    DBSERVER db(path_, true);
    if (!db.USED()) return 1;
    for (int i = 0; i < 250; ++i) {
      uint32_t recno = 1 + uint32_t((i * 7 + seed) % 4);
      if (!db.GOTO(recno)) return 2;
      double n = std::get<double>(db.FIELDGET("N"));
      if (!db.FIELDPUT("N", n + 1) || !db.UNLOCK()) return 3;
    }
    return db.table()->indexRepairs() == 0 ? 0 : 4;
  };
  pid_t pid = fork();
  if (pid == 0) _exit(increment(1));
  EXPECT_EQ(increment(2), 0);
  EXPECT_EQ(waitFor(pid), 0);
  expectTagsAgree(path_);
}

TEST_F(SharedWriters, AddingAnIndexIsRefusedWhileAnotherProcessHasTheTableOpen) {
  constexpr int kEach = 300;
  Turn toChild, toParent;
  pid_t pid = fork();
  if (pid == 0) {
    DBSERVER db(path_, true);
    toParent.give();
    if (!toChild.take()) _exit(1);
    for (int i = 0; i < kEach; ++i) {
      if (!db.APPEND() || !db.FIELDPUT("NAME", "B" + std::to_string(i)) || !db.UNLOCK()) _exit(2);
    }
    _exit(db.COMMIT() ? 0 : 3);
  }
  DBSERVER db(path_, true);
  ASSERT_TRUE(toParent.take());
  EXPECT_FALSE(db.CREATEORDER("Name", "", "Upper(Name)"));
  EXPECT_NE(db.LASTERROR().find("open elsewhere"), std::string::npos) << db.LASTERROR();
  toChild.give();
  for (int i = 0; i < kEach; ++i) {
    ASSERT_TRUE(db.APPEND());
    ASSERT_TRUE(db.FIELDPUT("NAME", "A" + std::to_string(i)));
    ASSERT_TRUE(db.UNLOCK());
  }
  EXPECT_EQ(waitFor(pid), 0);
  EXPECT_EQ(db.LASTREC(), 2u * kEach);
  std::set<std::string> names;
  for (db.GOTOP(); !db.EOF(); db.SKIP()) names.insert(std::get<std::string>(db.FIELDGET("NAME")));
  EXPECT_EQ(names.size(), 2u * kEach);
  EXPECT_FALSE(std::filesystem::exists(temp_.path() + "Counts.cdx"));
  // Alone with it, the same handle may.
  ASSERT_TRUE(db.CREATEORDER("Name", "", "Upper(Name)")) << db.LASTERROR();
  EXPECT_EQ(db.table()->orderEntries(1).size(), 2u * kEach);
}

}  // namespace
