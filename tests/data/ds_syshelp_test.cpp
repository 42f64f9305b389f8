/*
 * Exercises the help table's two jobs, answering a text for a code and filling itself from a list
 * of files, on a fresh table for each test. Lookups run against an empty and then a two-row table;
 * the fill runs twice from one list while the files change in between.
 */
#include "data/ds_syshelp.h"

#include <gtest/gtest.h>

#include "tests/data/system_tables_fixture.h"
#include "tests/support/app_recorder.h"
#include "tests/support/data_app_double.h"
#include "tests/support/temp_folder.h"

namespace {

using data::DS_SYSHELP;

class SysHelpTest : public ::testing::Test {
 protected:
  void SetUp() override { systables::makeSysHelp(dir.path()); }
  std::string file() const { return dir / "SysHelp.DBF"; }

  TempFolder dir;
  TempFolder sources;
  AppRecorder recorder;
  DataAppDouble app;
};

TEST_F(SysHelpTest, UnknownCodeAnswersTheFirstRowsTextAndAnEmptyTableNothing) {
  {
    DS_SYSHELP help(dir.path(), true);
    ASSERT_TRUE(help.USED());
    EXPECT_EQ(help.HELPGET("01"), "");
  }
  systables::addRows(file(), {{{"HELPCODE", std::string("01")}, {"HELPMEMO", std::string("<p>default</p>")}},
                              {{"HELPCODE", std::string("07")}, {"HELPMEMO", std::string("<p>topics</p>")}}});
  DS_SYSHELP help(dir.path(), true);
  EXPECT_EQ(help.HELPGET("07"), "<p>topics</p>");
  EXPECT_EQ(help.HELPGET("36"), "<p>default</p>");
  EXPECT_EQ(help.HELPGET("0"), "<p>default</p>");  // no code merely begins with it
}

TEST_F(SysHelpTest, FillAddsOnlyCodesWhoseFileWasReadAndALaterFillAddsTheRest) {
  // Any byte survives: help texts go to the memo exactly as the file holds them.
  const std::string defaultText = std::string("<html>\r\n\x01\xe9\x1a\0end</html>", 22);
  writeBytes(sources / "Default.html", defaultText);
  writeBytes(sources / "Empty.html", "");
  const std::vector<DS_SYSHELP::HelpSource> list{
      {"01", sources / "Default.html"}, {"03", sources / "ToolTips.html"}, {"04", sources / "Empty.html"}};
  {
    DS_SYSHELP help(dir.path(), true);
    // "01" and "04" get rows, the latter from an empty file that still counts as read; "03" has no
    // file yet and gets none.
    EXPECT_EQ(help.INITDATA(list), 2u);
    EXPECT_FALSE(help.hasCode("03"));
  }
  EXPECT_EQ(systables::recordCount(file()), 2u);

  writeBytes(sources / "ToolTips.html", "<p>tips</p>");
  writeBytes(sources / "Default.html", "changed later");
  DS_SYSHELP help(dir.path(), true);
  EXPECT_EQ(help.INITDATA(list), 1u);  // only the missing code; rows present are kept
  EXPECT_EQ(systables::recordCount(file()), 3u);
  // Still the first text, although the file now says "changed later".
  EXPECT_EQ(help.HELPGET("01"), defaultText);
  EXPECT_EQ(help.HELPGET("03"), "<p>tips</p>");
  // The row of "04" exists with an empty text; without that row the answer would be the text of
  // "01".
  EXPECT_EQ(help.HELPGET("04"), "");
  EXPECT_EQ(help.INITDATA(list), 0u);
}

}  // namespace
