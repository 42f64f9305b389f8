// Record, table, exclusive and append locking between two handles of one process and
// between processes, and seeing what another handle committed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/dbserver.h"
#include "platform/table/wait_policy.h"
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

// Another process holds the table lock, which covers every record's lock: an append is refused
// before anything is written, with the reason, and no blank keyless record stays behind,
// whichever comes first afterwards, the holder's release or the appender's commit. Once the
// lock is free the append goes through.
TEST_F(Locks, AnAppendUnderAnotherProcesssTableLockIsRefusedAndWritesNothing) {
  // The appender's own short lock for the commit gives up soon while the holder keeps the table.
  const SeamsInForce shortWait(std::chrono::milliseconds(50));
  for (bool commitFirst : {true, false}) {
    SCOPED_TRACE(commitFirst ? "commit, then the holder unlocks" : "the holder unlocks, then commit");
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      char c = 0;
      DBSERVER holder(path_, true);
      c = holder.USED() && holder.FLOCK() ? 'L' : 'F';
      if (write(fromChild[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(1);
      holder.UNLOCK();
      c = 'U';
      if (write(fromChild[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(1);
      _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    auto release = [&] {
      char u = 'u';
      ASSERT_EQ(write(toChild[1], &u, 1), 1);
      ASSERT_EQ(read(fromChild[0], &u, 1), 1);
      ASSERT_EQ(u, 'U');
    };
    DBSERVER db(path_, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    ASSERT_TRUE(db.SETORDER("Code"));
    const uint32_t before = db.LASTREC();
    const auto size = std::filesystem::file_size(path_);
    EXPECT_FALSE(db.APPEND());
    EXPECT_TRUE(NetErr());
    EXPECT_NE(db.LASTERROR().find("no record was appended"), std::string::npos) << db.LASTERROR();
    EXPECT_EQ(db.LASTREC(), before);
    // A batch's appends would get their keys at its end, past records the holder has: refused too.
    EXPECT_FALSE(db.BATCHBEGIN());
    EXPECT_NE(db.LASTERROR().find("no records can be appended"), std::string::npos) << db.LASTERROR();
    if (commitFirst) {
      EXPECT_TRUE(db.COMMIT()) << db.LASTERROR();
      EXPECT_TRUE(db.UNLOCK());
      release();
    } else {
      release();
      EXPECT_TRUE(db.UNLOCK());
      EXPECT_TRUE(db.COMMIT()) << db.LASTERROR();
    }
    char done = 'x';
    ASSERT_EQ(write(toChild[1], &done, 1), 1);
    EXPECT_EQ(waitFor(pid), 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);

    EXPECT_EQ(std::filesystem::file_size(path_), size);
    {
      // The table walked through its tag: every record once, one key each.
      DBSERVER check(path_, true);
      ASSERT_TRUE(check.SETORDER("Code"));
      EXPECT_EQ(check.LASTREC(), before);
      EXPECT_EQ(check.table()->orderEntries(1).size(), before);
      std::vector<uint32_t> seen = walk(check);
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(seen.size(), before);
      EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
      EXPECT_TRUE(check.LASTERROR().empty()) << check.LASTERROR();
    }
    // Free now: the append goes through and its record has its key.
    ASSERT_TRUE(db.APPEND()) << db.LASTERROR();
    EXPECT_FALSE(NetErr());
    ASSERT_TRUE(db.FIELDPUT("CODE", std::string(commitFirst ? "A00001" : "A00002")));
    ASSERT_TRUE(db.COMMIT() && db.UNLOCK());
    EXPECT_EQ(db.LASTREC(), before + 1);
    EXPECT_EQ(db.table()->orderEntries(1).size(), before + 1);
  }
}

}  // namespace

namespace {

// Another process's table lock and a batch, in both orders: the one that comes second is
// refused, and a batch that ends well has its records' keys in the index file.
TEST_F(Locks, ABatchAndAnotherProcesssTableLockExcludeEachOther) {
  for (bool batchFirst : {false, true}) {
    SCOPED_TRACE(batchFirst ? "the batch first" : "the table lock first");
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    // The child answers each byte it is sent with 'L' or 'F' (its table lock granted or
    // refused), and with 'U' for a 'u' (unlocked); it ends at end of input.
    const pid_t pid = fork();
    if (pid == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      DBSERVER holder(path_, true);
      char c = 0;
      while (read(toChild[0], &c, 1) == 1) {
        if (c == 'u') {
          holder.UNLOCK();
          c = 'U';
        } else {
          c = holder.USED() && holder.FLOCK() ? 'L' : 'F';
        }
        if (write(fromChild[1], &c, 1) != 1) _exit(1);
      }
      _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    auto ask = [&](char c) {
      char answer = 0;
      EXPECT_EQ(write(toChild[1], &c, 1), 1);
      EXPECT_EQ(read(fromChild[0], &answer, 1), 1);
      return answer;
    };
    DBSERVER db(path_, true);
    ASSERT_TRUE(db.USED()) << db.LASTERROR();
    ASSERT_TRUE(db.SETORDER("Code"));
    const uint32_t before = db.LASTREC();
    if (!batchFirst) {
      ASSERT_EQ(ask('l'), 'L');
      EXPECT_FALSE(db.BATCHBEGIN());
      EXPECT_TRUE(NetErr());
      EXPECT_NE(db.LASTERROR().find("no records can be appended"), std::string::npos) << db.LASTERROR();
      EXPECT_EQ(ask('u'), 'U');
    }
    ASSERT_TRUE(db.BATCHBEGIN()) << db.LASTERROR();
    // The batch's records get their keys at its end: nobody may hold the table till then.
    EXPECT_EQ(ask('l'), 'F');
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(db.APPEND()) << db.LASTERROR();
      ASSERT_TRUE(db.FIELDPUT("CODE", std::string("B0000") + char('0' + i)));
    }
    EXPECT_EQ(ask('l'), 'F');
    ASSERT_TRUE(db.BATCHEND()) << db.LASTERROR();
    EXPECT_FALSE(NetErr());
    {
      // What the file holds, read by a handle that adds no keys of its own.
      DBSERVER check(path_, true, true);
      ASSERT_TRUE(check.SETORDER("Code"));
      EXPECT_EQ(check.LASTREC(), before + 3);
      EXPECT_EQ(check.table()->orderEntries(1).size(), before + 3);
    }
    // Over: the table lock is granted again, and this handle's own locks are unaffected.
    EXPECT_EQ(ask('l'), 'L');
    EXPECT_EQ(ask('u'), 'U');
    EXPECT_TRUE(db.FLOCK());
    EXPECT_TRUE(db.UNLOCK());
    for (int fd : {toChild[1], fromChild[0]}) close(fd);
    EXPECT_EQ(waitFor(pid), 0);
  }
}

// This handle's own table lock taken and given up inside a batch leaves the batch's hold in
// place: another process's table lock is still refused until the batch ends.
TEST_F(Locks, ATableLockGivenUpInsideABatchKeepsTheBatchsHold) {
  DBSERVER db(path_, true);
  ASSERT_TRUE(db.USED()) << db.LASTERROR();
  ASSERT_TRUE(db.BATCHBEGIN()) << db.LASTERROR();
  ASSERT_TRUE(db.FLOCK());
  ASSERT_TRUE(db.UNLOCK());
  auto otherGetsTable = [&] {
    return inChild([&] {
      DBSERVER other(path_, true);
      return other.USED() && other.FLOCK() ? 0 : 1;
    });
  };
  EXPECT_EQ(otherGetsTable(), 1);
  ASSERT_TRUE(db.APPEND());
  ASSERT_TRUE(db.FIELDPUT("CODE", std::string("B00001")));
  ASSERT_TRUE(db.BATCHEND()) << db.LASTERROR();
  EXPECT_EQ(otherGetsTable(), 0);
}

}  // namespace
