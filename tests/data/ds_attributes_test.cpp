#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/data/app_tables_fixture.h"
#include "tests/data/system_tables_fixture.h"
#include "data/ds_systables.h"
#include "data/ds_attributes.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using apptables::AppTablesTest;
using apptables::link;
using data::DS_ATTRIBUTES;

using DsAttributesTest = AppTablesTest;

std::vector<std::string> links(const std::string& data) {
  return apptables::liveRows(data + "Attribs.dbf", {"NOTECODE", "SYSCODE"});
}

TEST_F(DsAttributesTest, GroupDeletesTouchOnlyTheirOwnRows) {
  // Note 000001 has three topics; 000002 sorts directly after it, 000010 shares its prefix.
  apptables::makeLinks(data, {link("000002", "000003"), link("000001", "000003"), link("000010", "000004"),
                              link("000001", "000004"), link("000001", "000005"), link("000002", "000005")});
  DS_ATTRIBUTES attributes;
  ASSERT_TRUE(attributes.USED()) << attributes.LASTERROR();
  EXPECT_EQ(attributes.NAME(), "DS_ATTRIBUTES");
  EXPECT_EQ(attributes.DELETEGROUP("000001"), 3u);
  attributes.COMMIT();
  EXPECT_EQ(links(data), (std::vector<std::string>{"000002|000003", "000010|000004", "000002|000005"}));
  EXPECT_EQ(attributes.DELETEGROUP("000009"), 0u);
  EXPECT_EQ(attributes.DELETEGROUP(""), 0u);

  EXPECT_EQ(attributes.DELETEATTRIBUTE("000005"), 1u);  // commits itself
  EXPECT_EQ(links(data), (std::vector<std::string>{"000002|000003", "000010|000004"}));
  EXPECT_EQ(attributes.DELETEATTRIBUTE("      "), 0u);
  EXPECT_EQ(apptables::text(attributes.ORDERINFO(xbase::DBOI_NAME)), "NOTECODE");
}

TEST_F(DsAttributesTest, ReportArrayCountsKnownTopicsInCodeOrder) {
  const std::string sys = tmp.path() + "system/";
  std::filesystem::create_directories(sys);
  systables::makeSysTable(sys);
  auto entry = [](const std::string& type, const std::string& code, const std::string& description) {
    return systables::Row{{"SYSTYPE", type}, {"SYSCODE", code}, {"SYSDESC", description}};
  };
  systables::addRows(sys + "SysTable.DBF", {entry("AT", "000005", "Books"), entry("AT", "000002", "Animals"),
                                            entry("CA", "000007", "Not a topic")});
  data::DS_SYSTABLES tables(sys);
  ASSERT_TRUE(tables.USED());
  dataApp.tables = &tables;
  // 000007 is no topic and 000009 is in no code table; the deleted row does not count.
  apptables::makeLinks(data,
                       {link("000003", "000005"), link("000001", "000002"), link("000001", "000007"),
                        link("000002", "000002"), link("000004", "000009"), link("000006", "000002")},
                       {6});
  DS_ATTRIBUTES attributes;
  const std::vector<std::pair<std::string, std::string>> report = attributes.REPORTARRAY("AT");
  EXPECT_EQ(report, (std::vector<std::pair<std::string, std::string>>{{"Animals", "2"}, {"Books", "1"}}));
  EXPECT_EQ(apptables::text(attributes.ORDERINFO(xbase::DBOI_NAME)), "NOTECODE");
  EXPECT_TRUE(attributes.DBFILTER().empty());

  // The report waits for nobody: a table locked elsewhere gives an empty report.
  xbase::DBSERVER other(data + "Attribs.dbf", true);
  ASSERT_TRUE(other.GOTO(1));
  ASSERT_TRUE(other.RLOCK());
  EXPECT_TRUE(attributes.REPORTARRAY("AT").empty());
}

TEST_F(DsAttributesTest, SysCodeReplaceMergesWithoutDuplicateLinks) {
  // Note 000001 carries both topics, 000002 the old one twice (an old duplicate), 000003 the
  // old one only, 000004 the new one only.
  apptables::makeLinks(data, {link("000001", "000002"), link("000001", "000005"), link("000002", "000002"),
                              link("000002", "000002"), link("000003", "000002"), link("000004", "000005")});
  {
    DS_ATTRIBUTES attributes;
    EXPECT_EQ(attributes.SYSCODEREPLACE("000002", "000002"), 0);
    EXPECT_EQ(attributes.SYSCODEREPLACE("000009", "000005"), 0);
    EXPECT_EQ(attributes.SYSCODEREPLACE("", "000005"), 0);
    EXPECT_EQ(links(data).size(), 6u);

    EXPECT_EQ(attributes.SYSCODEREPLACE("000002", "000005"), 4);
    EXPECT_EQ(apptables::text(attributes.ORDERINFO(xbase::DBOI_NAME)), "NOTECODE");
    // Committed and unlocked: another server reads it and can take the table.
    xbase::DBSERVER other(data + "Attribs.dbf", true);
    EXPECT_TRUE(other.FLOCK());
  }
  std::vector<std::string> rows = links(data);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"000001|000005", "000002|000005", "000003|000005", "000004|000005"}));

  // A refused table lock changes nothing.
  xbase::DBSERVER other(data + "Attribs.dbf", true);
  ASSERT_TRUE(other.FLOCK());
  DS_ATTRIBUTES attributes;
  EXPECT_EQ(attributes.SYSCODEREPLACE("000005", "000002"), 0);
  EXPECT_EQ(links(data).size(), 4u);
  EXPECT_EQ(links(data)[0], "000001|000005");
}

}  // namespace
