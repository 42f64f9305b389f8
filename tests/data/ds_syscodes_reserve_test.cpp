// Blocks of record codes taken at once for work that makes many records (a branch copy, an
// outline from a template).
#include "data/ds_syscodes.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime_settings.h"
#include "tests/data/system_tables_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"

namespace {

using data::DS_SYSCODES;
using systables::onDisk;

class ReserveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wasHidden = runtime::setDeletedHidden(true);
    systables::makeSysCodes(dir.path());
  }
  void TearDown() override { runtime::setDeletedHidden(wasHidden); }

  std::string file() const { return dir / "SysCodes.DBF"; }

  TempFolder dir;
  AppRecorder recorder;
  DataAppDouble app;
  bool wasHidden = true;
};

TEST_F(ReserveTest, BlocksOfSeveralCountersAreTakenAtOnceAndFollowedByPtrNext) {
  systables::addRows(file(), {{{"PTRDEFINE", std::string("2")}, {"PTRCODE", std::string("000040")}, {"PTRLEN", 6.0}},
                              {{"PTRDEFINE", std::string("4")}, {"PTRCODE", std::string("0099")}, {"PTRLEN", 4.0}}});
  DS_SYSCODES codes(dir.path(), true);
  EXPECT_EQ(codes.PTRRESERVE({{"2", 3}, {"X", 1000}, {"4", 2}, {"2", 5}}),
            (std::vector<std::string>{"000041", "000001", "0100", "000044"}));
  EXPECT_EQ(onDisk(file(), 1, "PTRCODE"), "000048    ");
  EXPECT_EQ(onDisk(file(), 2, "PTRCODE"), "0101      ");
  EXPECT_EQ(onDisk(file(), 3, "PTRDEFINE"), "X");
  EXPECT_EQ(onDisk(file(), 3, "PTRCODE"), "001000    ");
  // One-by-one codes go on after the blocks, from another handle too.
  DS_SYSCODES other(dir.path(), true);
  EXPECT_EQ(other.PTRNEXT("X"), "001001");
  EXPECT_EQ(codes.PTRNEXT("2"), "000049");
}

TEST_F(ReserveTest, ABlockWithoutRoomOrALockedTableReservesNothing) {
  systables::addRows(file(), {{{"PTRDEFINE", std::string("3")}, {"PTRCODE", std::string("999998")}, {"PTRLEN", 6.0}},
                              {{"PTRDEFINE", std::string("5")}, {"PTRCODE", std::string("000007")}, {"PTRLEN", 6.0}}});
  DS_SYSCODES codes(dir.path(), true);
  EXPECT_TRUE(codes.PTRRESERVE({{"5", 1}, {"3", 2}}).empty());
  EXPECT_EQ(onDisk(file(), 2, "PTRCODE"), "000007    ") << "the first block is not taken either";
  EXPECT_EQ(codes.PTRRESERVE({{"3", 1}}), (std::vector<std::string>{"999999"}));
  EXPECT_TRUE(codes.PTRRESERVE({{"5", 0}}).empty());

  DS_SYSCODES other(dir.path(), true);
  ASSERT_TRUE(other.RLOCK(2));
  EXPECT_TRUE(codes.PTRRESERVE({{"5", 1}}).empty()) << "a counter row held by another station";
  other.UNLOCK();
  EXPECT_EQ(codes.PTRRESERVE({{"5", 1}}), (std::vector<std::string>{"000008"}));
  EXPECT_EQ(systables::recordCount(file()), 2u);
}

}  // namespace
