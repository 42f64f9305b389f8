#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/data/app_tables_fixture.h"
#include "tests/data/system_tables_fixture.h"
#include "tests/support/checkout_path.h"
#include "data/ds_syscodes.h"
#include "data/ds_outlines.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using apptables::AppTablesTest;
using data::DS_OUTLINES;
namespace tree = data::tree;

using DsOutlinesTest = AppTablesTest;

TEST_F(DsOutlinesTest, OpensTheDataFoldersOutlineTableInParentOrder) {
  apptables::makeOutlines(data, {{{"PARENT", std::string("0000001")}, {"CHILD", std::string("X000002")}},
                                 {{"PARENT", std::string(tree::ROOT_PARENT)}, {"CHILD", std::string("0000001")}}});
  // Whatever folder the caller names, the table of the data folder is the one opened.
  DS_OUTLINES outline(tmp.path() + "elsewhere/", true);
  ASSERT_TRUE(outline.USED()) << outline.LASTERROR();
  EXPECT_EQ(outline.NAME(), "DS_OUTLINES");
  EXPECT_EQ(outline.FILESPEC().PATH(), data);
  EXPECT_EQ(apptables::text(outline.ORDERINFO(xbase::DBOI_NAME)), "PARENT");
  ASSERT_TRUE(outline.GOTOP());
  EXPECT_EQ(apptables::text(outline.FIELDGET("PARENT")), "!!!ROOT");  // "!" sorts before the digits
  EXPECT_GT(outline.FIELDPOS("CARGO"), 0);
  // Shared: a second server opens beside it.
  DS_OUTLINES second("", true);
  EXPECT_TRUE(second.USED());
}

TEST_F(DsOutlinesTest, TreeFieldMeanings) {
  EXPECT_TRUE(tree::isNoteNode("X000123"));
  EXPECT_FALSE(tree::isNoteNode("0000123"));
  EXPECT_FALSE(tree::isNoteNode(""));
  EXPECT_EQ(tree::noteCargo("000123"), "N000123");
  EXPECT_EQ(tree::noteCodeOfCargo("N000123   "), "000123");
  EXPECT_EQ(tree::noteCodeOfCargo("T000123"), "");
  EXPECT_EQ(tree::noteCodeOfCargo(""), "");

  // Each level character has its own counter; a failed counter gives no name.
  dataApp.nextCodes["1"] = 41;
  EXPECT_EQ(tree::newChild('0'), "0000001");
  EXPECT_EQ(tree::newChild('1'), "1000041");
  EXPECT_EQ(tree::newChild('X'), "X000001");
  EXPECT_EQ(tree::newChild('0'), "0000002");
  dataApp.nextCodes["9"] = 1000000;
  EXPECT_EQ(tree::newChild('9'), "");
  EXPECT_EQ(tree::newChild('A'), "");
  EXPECT_EQ(dataApp.codesGiven, (std::vector<std::string>{"0:000001", "1:000041", "X:000001", "0:000002", "9:ERROR"}));
}

// The tree table has no order on CHILD: a new node's name is checked against the nodes the
// table holds. The reference outline (another engine's file) has top-level codes up to 40,
// level-1 codes up to 49 and note nodes up to 52; each level's counter hands out a name none of
// them has, whatever it stood at.
TEST_F(DsOutlinesTest, ANewNodeNeverTakesANameTheTreeHoldsAlready) {
  const char* env = std::getenv("XBASE_REFERENCE_DIR");
  const std::filesystem::path reference = env && *env ? env : checkoutPath("tests/fixtures/xbase");
  for (const char* ext : {".dbf", ".cdx"}) {
    std::filesystem::copy_file(reference / ("Outlines" + std::string(ext)), data + "Outlines" + ext);
    std::filesystem::permissions(data + "Outlines" + ext,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  const std::string sys = tmp.path() + "sys/";
  std::filesystem::create_directories(sys);
  systables::makeSysCodes(sys);
  systables::addRows(sys + "SysCodes.DBF",
                     {{{"PTRDEFINE", std::string("1")}, {"PTRCODE", std::string("000049")}, {"PTRLEN", 6.0}},
                      {{"PTRDEFINE", std::string("X")}, {"PTRCODE", std::string("000010")}, {"PTRLEN", 6.0}}});
  data::DS_SYSCODES counters(sys, true);
  dataApp.codeSource = [&](const std::string& name, const data::CodeHolder* holder) {
    return counters.PTRNEXT(name, holder);
  };
  DS_OUTLINES outline("", true);
  ASSERT_TRUE(outline.USED()) << outline.LASTERROR();
  EXPECT_EQ(tree::newChild('0', &outline), "0000041");  // a new counter, past 0000040
  EXPECT_EQ(tree::newChild('1', &outline), "1000050");  // free: the counter's own next code
  EXPECT_EQ(tree::newChild('X', &outline), "X000053");  // X000011 is held: past X000052
  EXPECT_EQ(tree::newChild('X', &outline), "X000054");
  EXPECT_EQ(systables::onDisk(sys + "SysCodes.DBF", 2, "PTRCODE"), "000054    ");
  EXPECT_EQ(apptables::text(outline.ORDERINFO(xbase::DBOI_NAME)), "PARENT");
}

}  // namespace
