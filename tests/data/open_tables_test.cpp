/*
 * Checks that the tables this process holds open are reported under the names asked for, each with
 * its number of open servers. Three servers are opened on two of three tables and let go in
 * stages, and the report is compared after each stage.
 */
#include "data/open_tables.h"

#include <gtest/gtest.h>

#include "data/kelserver.h"
#include "tests/support/tables.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::string> described(const std::vector<data::OpenTable>& tables) {
  std::vector<std::string> out;
  for (const data::OpenTable& t : tables) out.push_back(t.name + " " + std::to_string(t.servers));
  return out;
}

TEST(OpenTables, NamesTheListedTablesThisProcessHoldsWithTheirServers) {
  TempFolder dir;
  for (const char* base : {"NoteKeep", "Attribs", "Projects"}) testkit::makeAppTable(dir.path(), base);
  const std::vector<std::string> names{"NOTEKEEP", "ATTRIBS", "PROJECTS"};
  {
    data::KELSERVER query(dir / "NoteKeep.dbf", true);
    // Another spelling of the same file: it counts towards NOTEKEEP, which therefore has two
    // servers and one entry.
    data::KELSERVER detail(dir / "notekeep.DBF", true);
    data::KELSERVER links(dir / "Attribs.dbf", true);
    EXPECT_EQ(described(data::tablesOpenHere(names)), (std::vector<std::string>{"NOTEKEEP 2", "ATTRIBS 1"}));
    links.CLOSE();
    EXPECT_EQ(described(data::tablesOpenHere(names)), std::vector<std::string>{"NOTEKEEP 2"});
  }
  EXPECT_TRUE(data::tablesOpenHere(names).empty());
}

}  // namespace
