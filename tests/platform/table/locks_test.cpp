// Record, table, exclusive and append locking between two handles of one process and
// between processes, and seeing what another handle committed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "test_support.h"

using namespace xbase;
using namespace xbase_test;

namespace {

class Locks : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = temp_.path() + "Notes.dbf";
    DBFILESPEC spec;
    ASSERT_TRUE(spec.CREATE(path_, {{"CODE", 'C', 6, 0}, {"TEXT", 'M', 10, 0}}));
    DBSERVER db(path_, false);
    ASSERT_TRUE(db.CREATEORDER("Code", "", "Code")) << db.LASTERROR();
    for (int i = 1; i <= 5; ++i) {
      ASSERT_TRUE(db.APPEND());
      ASSERT_TRUE(db.FIELDPUT("CODE", std::string("00000") + char('0' + i)));
    }
    ASSERT_TRUE(db.COMMIT());
  }

  // Runs `body` in a child process; answers its exit code.
  static int inChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  }

  TempDir temp_;
  std::string path_;
};

TEST_F(Locks, RecordLocksExcludeOtherHandlesAndOneHandleHoldsMany) {
  DBSERVER a(path_, true), b(path_, true);
  ASSERT_TRUE(a.USED() && b.USED());
  EXPECT_TRUE(a.RLOCK(1));
  EXPECT_TRUE(a.RLOCK(3));  // the first lock stays
  EXPECT_FALSE(b.RLOCK(1));
  EXPECT_TRUE(NetErr());
  EXPECT_FALSE(b.RLOCK(3));
  EXPECT_TRUE(b.RLOCK(2));
  EXPECT_FALSE(NetErr());
  EXPECT_FALSE(a.RLOCK(2));
  EXPECT_TRUE(a.UNLOCK(1));
  EXPECT_TRUE(b.RLOCK(1));
  EXPECT_FALSE(b.RLOCK(3));
  EXPECT_TRUE(a.UNLOCK());
  EXPECT_TRUE(b.RLOCK(3));
}

TEST_F(Locks, TableLockExcludesRecordLocksBothWays) {
  DBSERVER a(path_, true), b(path_, true);
  EXPECT_TRUE(a.FLOCK());
  EXPECT_FALSE(b.RLOCK(4));
  EXPECT_FALSE(b.FLOCK());
  EXPECT_TRUE(a.UNLOCK());
  EXPECT_TRUE(b.RLOCK(4));
  EXPECT_FALSE(a.FLOCK());
  b.UNLOCK(4);
  EXPECT_TRUE(a.FLOCK());
}

TEST_F(Locks, ExclusiveOpeningExcludesEveryOtherHandle) {
  {
    DBSERVER ex(path_, false);
    ASSERT_TRUE(ex.USED());
    DBSERVER shared(path_, true);
    EXPECT_FALSE(shared.USED());
    EXPECT_NE(shared.LASTERROR().find("exclusively"), std::string::npos) << shared.LASTERROR();
    EXPECT_EQ(inChild([&] { return DBSERVER(path_, true).USED() ? 1 : 0; }), 0);
  }
  DBSERVER shared(path_, true);
  ASSERT_TRUE(shared.USED());
  EXPECT_FALSE(DBSERVER(path_, false).USED());
  EXPECT_EQ(inChild([&] { return DBSERVER(path_, false).USED() ? 1 : 0; }), 0);
}

TEST_F(Locks, AnotherProcessSeesRecordAndTableLocks) {
  DBSERVER a(path_, true);
  ASSERT_TRUE(a.RLOCK(2));
  EXPECT_EQ(inChild([&] {
              DBSERVER b(path_, true);
              return (!b.RLOCK(2) && b.RLOCK(3) && !b.FLOCK()) ? 0 : 1;
            }),
            0);
  a.UNLOCK();
  ASSERT_TRUE(a.FLOCK());
  EXPECT_EQ(inChild([&] {
              DBSERVER b(path_, true);
              return !b.RLOCK(5) ? 0 : 1;
            }),
            0);
}

TEST_F(Locks, AWriteWithoutALockWaitsForTheHolderAndGivesUpCleanly) {
  DBSERVER a(path_, true), b(path_, true);
  ASSERT_TRUE(a.RLOCK(1));
  ASSERT_TRUE(b.GOTO(1));
  ASSERT_TRUE(b.FIELDPUT("CODE", std::string("999999")));
  EXPECT_FALSE(b.COMMIT());
  EXPECT_NE(b.LASTERROR().find("locked by another user"), std::string::npos) << b.LASTERROR();
  ASSERT_TRUE(a.GOTO(1));
  EXPECT_EQ(std::get<std::string>(a.FIELDGET("CODE")), "000001");
  a.UNLOCK();
  // Once the lock is free the engine's own short lock lets an unlocked write through.
  ASSERT_TRUE(b.GOTO(2));
  ASSERT_TRUE(b.FIELDPUT("CODE", std::string("888888")));
  ASSERT_TRUE(b.COMMIT());
  ASSERT_TRUE(a.GOTO(2));
  EXPECT_EQ(std::get<std::string>(a.FIELDGET("CODE")), "888888");
}

TEST_F(Locks, AppendsFromTwoProcessesNeverShareARecord) {
  constexpr int kEach = 150;
  auto appendMany = [&](char tag) {
    DBSERVER db(path_, true);
    if (!db.USED()) return 1;
    for (int i = 0; i < kEach; ++i) {
      if (!db.APPEND()) return 2;
      char code[8];
      std::snprintf(code, sizeof code, "%c%05d", tag, i);
      if (!db.FIELDPUT("CODE", std::string(code)) || !db.FIELDPUT("TEXT", std::string(code) + " memo")) return 3;
      if (!db.UNLOCK()) return 4;
    }
    return db.COMMIT() ? 0 : 5;
  };
  pid_t pid = fork();
  if (pid == 0) _exit(appendMany('B'));
  EXPECT_EQ(appendMany('A'), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  DBSERVER db(path_, true);
  EXPECT_EQ(db.LASTREC(), 5u + 2 * kEach);
  std::vector<KeyEntry> keys = db.table()->orderEntries(1);
  EXPECT_EQ(keys.size(), 5u + 2 * kEach);
  int a = 0, b = 0;
  db.SETORDER(0);
  for (db.GOTOP(); !db.EOF(); db.SKIP()) {
    std::string code = std::get<std::string>(db.FIELDGET("CODE"));
    EXPECT_EQ(std::get<std::string>(db.FIELDGET("TEXT")), db.RECNO() <= 5 ? "" : code + " memo");
    a += code[0] == 'A';
    b += code[0] == 'B';
  }
  EXPECT_EQ(a, kEach);
  EXPECT_EQ(b, kEach);
}

TEST_F(Locks, WhatAnotherHandleCommittedIsSeenAtTheNextMove) {
  DBSERVER a(path_, true), b(path_, true);
  ASSERT_TRUE(b.SETORDER("CODE"));
  b.GOTOP();
  ASSERT_TRUE(a.APPEND());
  ASSERT_TRUE(a.FIELDPUT("CODE", std::string("000000")));
  ASSERT_TRUE(a.COMMIT());
  a.UNLOCK();
  b.GOTOP();
  EXPECT_EQ(b.RECNO(), 6u);
  EXPECT_TRUE(b.SEEK(std::string("000000")));
  EXPECT_EQ(b.LASTREC(), 6u);
}

}  // namespace
