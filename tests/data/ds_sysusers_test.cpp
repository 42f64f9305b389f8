/*
 * Checks DS_SYSUSERS on a three-row SysUsers.DBF made afresh for each test: the name shown for a
 * user code, the number of users online, and the reset of the online marks under a table lock. The
 * tests move to a chosen record first and expect to stand there afterwards. Stored marks are read
 * through onDisk, and a second server on the same file plays the other user whose lock is in the
 * way.
 */
#include "data/ds_sysusers.h"

#include <gtest/gtest.h>

#include "tests/data/system_tables_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"

namespace {

using data::DS_SYSUSERS;
using systables::onDisk;

systables::Row user(const std::string& code, const std::string& name, bool online, const std::string& handle) {
  return {{"USERCODE", code}, {"USERNAME", name}, {"USERONLINE", online}, {"USERHANDLE", handle}};
}

class SysUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    systables::makeSysUsers(dir.path());
    // Record order differs from code order, so a kept position is told from a reset one.
    systables::addRows(file(), {user("KEL", "  Kay Ellison  ", true, ""), user("ABC", "Ann Bell", false, " Annie "),
                                user("ZED", "Zed Zola", true, "Z")});
  }
  std::string file() const { return dir / "SysUsers.DBF"; }

  TempFolder dir;
  AppRecorder recorder;
  DataAppDouble app;
};

TEST_F(SysUsersTest, HandleIsTheShortNameOrElseTheFullNameOfExactlyThatCode) {
  DS_SYSUSERS users(dir.path(), true);
  ASSERT_TRUE(users.USED());
  ASSERT_TRUE(users.GOTO(3));
  // Ann Bell's short name comes back trimmed; KEL has none, so the full name is given, trimmed
  // too.
  EXPECT_EQ(users.HANDLEGET("ABC"), "Annie");
  EXPECT_EQ(users.HANDLEGET("KEL"), "Kay Ellison");
  EXPECT_EQ(users.HANDLEGET("XYZ"), "<Unknown person>");
  // KE is only the beginning of KEL, and KELL runs past it.
  EXPECT_EQ(users.HANDLEGET("KE"), "<Unknown person>");
  EXPECT_EQ(users.HANDLEGET("KELL"), "<Unknown person>");
  EXPECT_EQ(users.RECNO(), 3u);
}

TEST_F(SysUsersTest, OnlineCountKeepsThePosition) {
  DS_SYSUSERS users(dir.path(), true);
  ASSERT_TRUE(users.GOTO(2));
  EXPECT_EQ(users.NETONLINECOUNT(), 2u);
  EXPECT_EQ(users.RECNO(), 2u);
}

TEST_F(SysUsersTest, ResetLogOffLeavesTheGivenUserAndChangesNothingWithoutTheTableLock) {
  DS_SYSUSERS users(dir.path(), true);
  {
    xbase::DBSERVER other(file(), true);
    // A lock on one record is enough to deny the table lock. It goes when this block ends, which
    // lets the second attempt succeed.
    ASSERT_TRUE(other.GOTO(3) && other.RLOCK());
    EXPECT_FALSE(users.RESETLOGOFF("KEL"));
    EXPECT_EQ(onDisk(file(), 3, "USERONLINE"), "T");
  }
  ASSERT_TRUE(users.GOTO(2));
  EXPECT_TRUE(users.RESETLOGOFF("KEL"));
  // KEL, the user given, stays online while ZED is logged off, so the count falls from 2 to 1.
  EXPECT_EQ(onDisk(file(), 1, "USERONLINE"), "T");
  EXPECT_EQ(onDisk(file(), 3, "USERONLINE"), "F");
  EXPECT_EQ(users.NETONLINECOUNT(), 1u);
  EXPECT_EQ(users.RECNO(), 2u);
  // The table lock is released again.
  xbase::DBSERVER other(file(), true);
  EXPECT_TRUE(other.FLOCK());
}

}  // namespace
