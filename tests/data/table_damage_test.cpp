// How a table that could not be opened is named: one held by another program (or by another
// copy of this one) is in use, not damaged, and gets no advice to put it back from its backup.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/table_damage.h"
#include "platform/table/table_error.h"
#include "platform/table/wait_policy.h"
#include "tests/data/app_tables_fixture.h"
#include "data/ds_projects.h"  // last: the table header withdraws the C library's EOF macro

namespace {

using TableDamageTest = apptables::AppTablesTest;

TEST_F(TableDamageTest, ATableHeldElsewhereIsInUseNotDamaged) {
  apptables::makeProjects(data, {});
  // The running copy holds its projects table exclusively, as the application does.
  data::DS_PROJECTS running;
  ASSERT_TRUE(running.USED());
  const std::string reason = data::tableOpenFailure(data + "Projects.dbf");
  ASSERT_NE(reason.find("opened exclusively elsewhere"), std::string::npos) << reason;

  const std::string held = data::damageReport({{"Projects.dbf", reason}});
  EXPECT_EQ(held,
            "FILES IN USE: 1 table could not be opened.\r\nProjects.dbf: the table is opened exclusively elsewhere\r\n"
            "A table held by another program is not damaged: nothing has been written to it.  Close the other "
            "program (or the other copy of this one) and start again.");
  // Beside a table that is damaged, each gets its own advice.
  const std::string both =
      data::damageReport({{"Projects.dbf", reason}, {"NOTEKEEP.DBF", "NOTEKEEP.DBF: record 8 is missing"}});
  EXPECT_EQ(both.rfind("DAMAGED FILES: 2 tables could not be opened.", 0), 0u) << both;
  EXPECT_NE(both.find("is not damaged"), std::string::npos) << both;
  EXPECT_NE(both.find("put back from its backup"), std::string::npos) << both;

  // Another program still in the middle of changing a table when the engine's wait ended.
  std::string pastTheWait;
  try {
    xbase::throwHeldPastTheWait("NOTEKEEP.DBF");
  } catch (const xbase::TableError& error) {
    pastTheWait = error.what();
  }
  const std::string changing = data::damageReport({{"NOTEKEEP.DBF", pastTheWait}});
  EXPECT_EQ(changing.rfind("FILES IN USE: 1 table could not be opened.", 0), 0u) << changing;
  EXPECT_EQ(changing.find("put back from its backup"), std::string::npos) << changing;
}

}  // namespace
