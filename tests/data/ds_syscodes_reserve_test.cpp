// Blocks of record codes taken at once for work that makes many records (a branch copy, an
// outline from a template).
#include "data/ds_syscodes.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime_settings.h"
#include "tests/data/system_tables_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/tables.h"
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

// A table restored from elsewhere may hold codes past its counters. Given that table, no block
// takes a code it holds: a counter whose blocks would start past its highest code in use, found
// by a scan of the codes (a tree table's CHILD after the level character) or by their order (a
// topic's type in front); the other counters keep their places.
TEST_F(ReserveTest, BlocksNeverTakeACodeTheirTableHolds) {
  systables::addRows(file(), {{{"PTRDEFINE", std::string("2")}, {"PTRCODE", std::string("000004")}, {"PTRLEN", 6.0}},
                              {{"PTRDEFINE", std::string("5")}, {"PTRCODE", std::string("000001")}, {"PTRLEN", 6.0}},
                              {{"PTRDEFINE", std::string("T")}, {"PTRCODE", std::string("000001")}, {"PTRLEN", 6.0}}});
  TempFolder trees;
  auto node = [](const std::string& parent, const std::string& child) -> testkit::Row {
    return {{"PARENT", parent}, {"CHILD", child}};
  };
  testkit::makeAppTable(trees.path(), "Outlines",
                        {node("!!!ROOT", "01PAPER"), node("01PAPER", "2000007"), node("01PAPER", "2000005"),
                         node("2000005", "3000009"), node("2000005", "5ERROR")});
  data::KELSERVER tree(trees / "Outlines.DBF", true);
  ASSERT_TRUE(tree.USED());
  const data::CodeHolder children{&tree, "", "", "CHILD"};
  TempFolder topicsDir;
  systables::makeSysTable(topicsDir.path());
  systables::addRows(topicsDir / "SysTable.DBF",
                     {{{"SYSTYPE", std::string("AT")}, {"SYSCODE", std::string("000003")}},
                      {{"SYSTYPE", std::string("CA")}, {"SYSCODE", std::string("000009")}}});
  data::KELSERVER topics(topicsDir / "SysTable.DBF", true);
  const data::CodeHolder topicCodes{&topics, "TypeCode", "A", ""};

  DS_SYSCODES codes(dir.path(), true);
  // "2": its blocks (5 to 7) meet 5 and 7, so they start after 7; "3" is new and starts after the
  // 9 the tree holds, since its siblings show in code order; "5" takes 2 to 4, which sort after
  // every code of the level ("5ERROR" is no code and none of digits sorts after it).
  EXPECT_EQ(codes.PTRRESERVE({{"2", 2}, {"3", 1}, {"2", 1}, {"5", 3}}, &children),
            (std::vector<std::string>{"000008", "000010", "000010", "000002"}));
  EXPECT_EQ(onDisk(file(), 1, "PTRCODE"), "000010    ");
  EXPECT_EQ(onDisk(file(), 2, "PTRCODE"), "000004    ");
  EXPECT_EQ(onDisk(file(), 4, "PTRCODE"), "000010    ");
  // Repairs of the counters' own: the repair log has them, the error log (what is mailed) not.
  EXPECT_TRUE(app.logEntries.empty());
  ASSERT_EQ(app.repairEntries.size(), 2u);
  EXPECT_NE(app.repairEntries[0].find("Counter 2 was behind its table"), std::string::npos) << app.repairEntries[0];
  EXPECT_NE(app.repairEntries[1].find("Counter 3 was behind its table"), std::string::npos) << app.repairEntries[1];

  // By the order: the topics' block (2 and 3) meets 3; another type's codes do not count.
  EXPECT_EQ(codes.PTRRESERVE({{"T", 2}}, &topicCodes), (std::vector<std::string>{"000004"}));
  EXPECT_EQ(onDisk(file(), 3, "PTRCODE"), "000005    ");
  EXPECT_EQ(codes.PTRRESERVE({{"T", 1}}, &topicCodes), (std::vector<std::string>{"000006"}));
}

// A tree's counter starts past the seeded codes of letters by design (a fresh installation's
// quick lists: "05TODOS" makes the first new list "0600000"): no repair is logged for it, one
// code at a time or in blocks. A code of digits past the counter is one it fell behind: that
// stays a repair.
TEST_F(ReserveTest, MovingPastSeededCodesOfLettersIsNoRepairACodeOfDigitsIs) {
  systables::addRows(file(), {{{"PTRDEFINE", std::string("0")}, {"PTRCODE", std::string("000000")}, {"PTRLEN", 6.0}}});
  TempFolder trees;
  auto node = [](const std::string& child) -> testkit::Row {
    return {{"PARENT", std::string("!!!ROOT")}, {"CHILD", child}};
  };
  testkit::makeAppTable(trees.path(), "QLists", {node("01NOTES"), node("02EMAIL"), node("05TODOS")});
  data::KELSERVER tree(trees / "QLists.DBF", true);
  ASSERT_TRUE(tree.USED());
  const data::CodeHolder level{&tree, "", "0", "CHILD"};
  const data::CodeHolder children{&tree, "", "", "CHILD"};
  DS_SYSCODES codes(dir.path(), true);
  EXPECT_EQ(codes.PTRNEXT("0", &level), "600000");
  codes.PTRSET("0", "000000");
  EXPECT_EQ(codes.PTRRESERVE({{"0", 2}}, &children), (std::vector<std::string>{"600000"}));
  EXPECT_TRUE(app.repairEntries.empty()) << app.repairEntries.front();
  EXPECT_TRUE(app.logEntries.empty());

  // A list another installation made, restored here past the counter.
  ASSERT_TRUE(tree.APPEND() && tree.FIELDPUT("PARENT", xbase::Value(std::string("!!!ROOT"))) &&
              tree.FIELDPUT("CHILD", xbase::Value(std::string("0600007"))) && tree.COMMIT());
  EXPECT_EQ(codes.PTRNEXT("0", &level), "600008");
  ASSERT_EQ(app.repairEntries.size(), 1u);
  EXPECT_NE(app.repairEntries[0].find("Counter 0 was behind its table"), std::string::npos) << app.repairEntries[0];
  EXPECT_TRUE(app.logEntries.empty());
}

}  // namespace
